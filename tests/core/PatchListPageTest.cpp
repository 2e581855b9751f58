/*
 * Fills list pages from a DataSourceResult over the whole patch table and checks the padded column
 * texts, the page note and where the cursor stays. The result asks its callback for the chosen
 * software level on each use, so changing chosen between calls changes the caption and the
 * Software column. fillPage reads from the result's current row, and moveFirst sends it back to
 * the start. A result whose DataSource is destroyed reads as empty.
 */
#include <gtest/gtest.h>

#include "database/DataSource.h"
#include "database/Schema.h"
#include "database/SoftwareLevel.h"
#include "lists/DataSourceResult.h"
#include "lists/PatchListPage.h"
#include "support/FixtureDb.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::lists;
using namespace wendle::test;

namespace {

// Index 16 of currentLevels is the level captioned 6.3.
const SoftwareLevel* level63() { return &currentLevels()[16]; }

TEST(ListPage, RowTexts) {
    FixtureDb fx;
    const QString long150 = QString(150, QLatin1Char('d'));
    fx.addPatch(patchRow("101", long150, {{"6 3", "Y"}, {field::Class, "B"}}));
    // Only the first line of the description, up to its CRLF, is listed.
    fx.addPatch(patchRow("102", "Twenty characters ok\r\nsecond line", {{field::Status, "W/D"}}));
    // A bare LF does not end the description's line.
    fx.addPatch(patchRow("103", "Lone\nline feed kept", {{field::Issue, "3"}}));
    DataSource source(fx.db().db(), QStringLiteral("Data1"));
    source.setRecordSource(Query::wholeTable(table::FullOut));
    source.refresh();

    const SoftwareLevel* chosen = level63();
    DataSourceResult result(source, [&chosen] { return chosen; });
    EXPECT_EQ(result.levelCaption(), QStringLiteral("6.3"));
    const ListPage page = fillPage(result, kFirstPageNote);
    EXPECT_TRUE(result.atEnd());  // ran off the end: no note
    EXPECT_EQ(page.rows, 3);
    EXPECT_EQ(ListPage::columnText(page.patch), QStringLiteral("101\r\n102\r\n103"));
    // Issue, class and status texts each carry two leading blanks, and the rows are joined by
    // CRLF.
    EXPECT_EQ(ListPage::columnText(page.issue), QStringLiteral("  1\r\n  1\r\n  3"));
    EXPECT_EQ(ListPage::columnText(page.patchClass), QStringLiteral("  B\r\n  A\r\n  A"));
    EXPECT_EQ(ListPage::columnText(page.status),
              QStringLiteral("  RELEASED\r\n  W/D\r\n  RELEASED"));
    // A cell without a value leaves the five blanks alone.
    EXPECT_EQ(ListPage::columnText(page.software), QStringLiteral("     Y\r\n     \r\n     "));
    // The 150-character description is cut to 100 characters, and each row shows only its first
    // CRLF-ended line.
    EXPECT_EQ(page.descriptionText(),
              QString(100, QLatin1Char('d')) +
                  QStringLiteral("\r\nTwenty characters ok\r\nLone\nline feed kept"));

    // With "All" the Software column stays empty and the header has no caption.
    chosen = nullptr;
    EXPECT_EQ(result.levelCaption(), QString());
    result.moveFirst();
    EXPECT_TRUE(fillPage(result, kFirstPageNote).software.isEmpty());
}

TEST(ListPage, AFullPageCarriesItsNoteAndKeepsTheCursorOnItsLastRow) {
    FixtureDb fx;
    // With 36 patches, 35 fill the page and the 36th is left over.
    for (int i = 1; i <= 36; ++i) {
        fx.addPatch(patchRow(QString::number(i), QStringLiteral("d")));
    }
    DataSource source(fx.db().db(), QStringLiteral("Data1"));
    source.setRecordSource(Query::wholeTable(table::FullOut));
    source.refresh();
    DataSourceResult result(source, {});
    const ListPage page = fillPage(result, kMorePageNote);
    EXPECT_EQ(page.rows, 35);
    EXPECT_EQ(page.note, kMorePageNote);
    // The note follows the last description after a blank line.
    EXPECT_TRUE(page.descriptionText().endsWith(
        QStringLiteral("d\r\n\r\n35 patches listed press more for next page of patches.")));
    // The cursor stays on the page's last row, patch 35, rather than moving past it.
    EXPECT_EQ(result.patchNumber(), QStringLiteral("35"));
}

TEST(ListPage, AResultWhoseSourceIsGoneReadsAsEmpty) {
    FixtureDb fx;
    fx.addPatch(patchRow("101", "d"));
    auto source = std::make_unique<DataSource>(fx.db().db(), QStringLiteral("Data1"));
    source->setRecordSource(Query::wholeTable(table::FullOut));
    source->refresh();
    DataSourceResult result(*source, {});
    EXPECT_FALSE(result.atEnd());
    // Once the DataSource is destroyed the result reads as at its end, and moveFirst throws.
    source.reset();
    EXPECT_TRUE(result.atEnd());
    EXPECT_ANY_THROW(result.moveFirst());
}

}  // namespace
