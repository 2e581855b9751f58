/*
 * Checks the firmware screen's helpers against the default card settings, demo data and a fixture
 * database. firmwareColumnWidth scales a stored width per column. Each default card entry's
 * pattern is matched through containsPattern and jetLike against demo card names, and cardIndexOf
 * maps captions to menu positions. FirmwareModelTest loads query results into a DataSource and
 * then into FirmwareModel, and checks that a failed reload leaves the shown rows unchanged.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "database/DataSource.h"
#include "database/DbError.h"
#include "database/JetLike.h"
#include "database/Schema.h"
#include "database/Settings.h"
#include "database/Sqlite.h"
#include "demo/DemoData.h"
#include "firmware/FirmwareModel.h"
#include "firmware/FirmwareQueries.h"
#include "support/FirmwareRows.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::firmware;
using namespace wendle::test;

// The expected values fit a factor per column: column 0 gives 975 × 1.9 = 1852.5, which rounds to
// the even 1852, while 1909.5 rounds up to 1910. Columns 6 and 8 give 0, columns 7 and 10 keep the
// width, and column 9 multiplies by ten.
TEST(FirmwareColumns, FactorsRoundHalvesToEven) {
    struct Case {
        int column;
        int before;
        int after;
    };
    const Case cases[] = {
        {0, 975, 1852},   // 1852.5: down to the even neighbour
        {0, 1005, 1910},  // 1909.5: up to the even neighbour
        {1, 975, 1462},  {2, 1005, 1508}, {3, 1000, 1500}, {4, 975, 2242},  // 2242.5
        {4, 985, 2266},                                                     // 2265.5
        {5, 975, 1365},  {5, 1001, 1401},                                   // 1401.4
        {6, 975, 0},     {7, 975, 975},   {8, 975, 0},     {9, 975, 9750},
        {10, 975, 975},  // the grid is laid out for ten columns only
    };
    // The streamed message names the column and input, so a failing case can be told apart from
    // the rest of the table.
    for (const Case& c : cases) {
        EXPECT_EQ(firmwareColumnWidth(c.column, c.before), c.after)
            << "column " << c.column << " from " << c.before;
    }
}

TEST(FirmwareCards, DefaultListMatchesTheDemoCards) {
    const std::vector<CardEntry> cards = Settings::defaultFirmwareCards();
    ASSERT_EQ(cards.size(), size_t(kCardEntryCount));
    QSet<QString> demoCards;
    // Column 0 of each demo row is the card name, so the set holds each distinct card once.
    for (const auto& row : demo::generateFirmwareRows(120, 20240312)) {
        demoCards.insert(row[0]);
    }
    // Every entry lists something, and every demo card is on some entry's list.
    QSet<QString> listed;
    for (const CardEntry& entry : cards) {
        int matches = 0;
        for (const QString& card : demoCards) {
            // Each entry's pattern is wrapped by containsPattern before jetLike matches it, so one
            // entry can cover several cards that contain its text.
            if (jetLike(containsPattern(entry.pattern), card)) {
                ++matches;
                listed.insert(card);
            }
        }
        EXPECT_GT(matches, 0) << entry.caption.toStdString();
    }
    // Equality in both directions: no demo card is left off every list, and no card is counted
    // that the demo data lacks.
    EXPECT_EQ(listed, demoCards);

    // Two patterns are abbreviations of their captions: one word cut to three letters and a
    // full stop; in one of them another word also ends in a full stop.
    int abbreviated = 0;
    int trailingStops = 0;
    for (const CardEntry& entry : cards) {
        // Entries whose pattern equals their caption are plain and take no part in the
        // abbreviation count.
        if (entry.pattern == entry.caption) {
            continue;
        }
        ++abbreviated;
        const QStringList words = entry.caption.split(' ');
        const QStringList short_ = entry.pattern.split(' ');
        ASSERT_EQ(words.size(), short_.size()) << entry.pattern.toStdString();
        int cut = 0;
        for (qsizetype i = 0; i < words.size(); ++i) {
            // For example, "Analogue" shortened to "Ana." counts as cut, and "Line" written as
            // "Line." counts as a trailing stop. The length check keeps a word of three letters or
            // fewer from counting as cut.
            if (short_[i] == words[i].left(3) + '.' && words[i].size() > 3) {
                ++cut;
            } else if (short_[i] == words[i] + '.') {
                ++trailingStops;
            } else {
                EXPECT_EQ(short_[i], words[i]) << entry.pattern.toStdString();
            }
        }
        EXPECT_EQ(cut, 1) << entry.pattern.toStdString();
    }
    EXPECT_EQ(abbreviated, 2);
    EXPECT_EQ(trailingStops, 1);
}

TEST(FirmwareCards, CaptionsFindTheirMenuIndex) {
    const std::vector<CardEntry> cards = Settings::defaultFirmwareCards();
    // The lookup goes by caption, not pattern: "All" gives kAllCardsIndex instead of a list
    // position, the abbreviated pattern finds nothing, and the prefix "CP" does not match "CPU".
    EXPECT_EQ(cardIndexOf(cards, QStringLiteral("CPU")), 0);
    EXPECT_EQ(cardIndexOf(cards, QStringLiteral("analogue line card")), 3);
    EXPECT_EQ(cardIndexOf(cards, QStringLiteral("All")), kAllCardsIndex);
    EXPECT_EQ(cardIndexOf(cards, QStringLiteral("Ana. Line. Card")), std::nullopt);  // a pattern
    EXPECT_EQ(cardIndexOf(cards, QStringLiteral("CP")), std::nullopt);
}

namespace {

// SetUp fills the fixture database before any test runs. source reads table "Data1" through the
// fixture's connection, so it must be declared after fx.
class FirmwareModelTest : public ::testing::Test {
protected:
    void SetUp() override { addFirmwareRows(fx); }

    // PWA CODE of every row the model holds, in order.
    QStringList pwaCodes() const {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r) {
            // Column 1 holds the PWA CODE, so this list identifies the rows the model shows, in
            // order.
            out << model.data(model.index(r, 1)).toString();
        }
        return out;
    }
    // The order matters: the query is set and refreshed on the source first, and only then does
    // the model copy the source's results.
    void load(const Query& q) {
        source.setRecordSource(q);
        source.refresh();
        model.load(source);
    }

    FixtureDb fx;
    DataSource source{fx.db().db(), QStringLiteral("Data1")};
    FirmwareModel model;
};

}  // namespace

TEST_F(FirmwareModelTest, HoldsEveryFieldOfTheResultUnderItsName) {
    load(firmwareTableQuery());
    ASSERT_EQ(model.columnCount(), 10);
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), firmwareFields().at(c));
    }
    EXPECT_EQ(model.rowCount(), 14);
    EXPECT_EQ(model.row(0).at(0), QStringLiteral("SLC8"));
    EXPECT_EQ(model.row(4).at(9), QStringLiteral("Initial release."));
    // A row without a card keeps a null value rather than an empty string.
    EXPECT_TRUE(model.row(10).at(0).isNull());  // the row with no card
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(source.hasCurrent());
    EXPECT_EQ(source.field(field::PwaCode), QStringLiteral("PWA 2038-01"));
}

// The drop makes the reload throw DbError inside load. The model must still show the card-0 rows
// loaded before.
TEST_F(FirmwareModelTest, AFailedRefreshKeepsTheRowsShown) {
    load(firmwareCardQuery(Settings::defaultFirmwareCards(), 0));
    const QStringList before = pwaCodes();
    fx.db().db().exec("DROP TABLE \"UK FIRMWARE\"");
    EXPECT_THROW(load(firmwareTableQuery()), DbError);
    EXPECT_EQ(pwaCodes(), before);
}
