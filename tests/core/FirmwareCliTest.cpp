/*
 * Drives the firmware command of wendle-cli against a fixture database and ini file and reads the
 * answer back as tab-separated rows. SetUp loads the firmware rows before each test. pwaCodes runs
 * the command, keeps its exit status, error text and header line in members, and returns only the
 * PWA CODE column. The tests then compare row order for the card and find options, error statuses
 * for bad choices, and the handling of card lists stored in the settings.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <sstream>

#include "CliCommand.h"
#include "support/FirmwareRows.h"

using namespace wendle;
using namespace wendle::test;

namespace {

class FirmwareCli : public ::testing::Test {
protected:
    // Rows are added first and the fixture is closed after; each command then reaches the database
    // through fx.path().
    void SetUp() override {
        addFirmwareRows(fx);
        fx.close();
    }
    // Runs wendle-cli firmware with the options; the PWA CODE column of the answer.
    QStringList pwaCodes(const QStringList& options) {
        std::ostringstream out;
        std::ostringstream err;
        status = cli::run(QStringList{QStringLiteral("--config"), fx.iniPath(),
                                      QStringLiteral("--db"), fx.path(), QStringLiteral("firmware")}
                              << options,
                          out, err, false);
        error = QString::fromStdString(err.str());
        // Empty lines are dropped and the first remaining line is taken as the column header; with
        // no output at all, header keeps its value from an earlier call.
        QStringList lines = QString::fromStdString(out.str()).split('\n', Qt::SkipEmptyParts);
        if (!lines.isEmpty()) {
            header = lines.takeFirst();
        }
        QStringList codes;
        for (const QString& line : lines) {
            // Field 1 of each tab-separated row is the PWA CODE column.
            codes << line.section('\t', 1, 1);
        }
        return codes;
    }

    FixtureDb fx;
    // Stays -1 until the first command runs.
    int status = -1;
    QString error;
    QString header;
};

}  // namespace

TEST_F(FirmwareCli, RowsOfTheWindowForEachChoice) {
    struct Case {
        QStringList options;
        QStringList pwa;
    };
    const std::vector<Case> cases = {
        {{}, firmwareTableOrder()},
        {{"--card", "CPU"}, {"PWA 1002-01", "PWA 1001-02", "PWA 1001-01"}},
        {{"--card", "Analogue Line Card"}, {"PWA 2020-02", "PWA 2021-01"}},
        {{"--card", "dti"}, {"pwa 3000-01", "PWA 3000-02", "PWA 3030-01"}},
        {{"--card", "ALL"}, firmwareAllCardsOrder()},
        {{"--find", "ring cadence"}, {"PWA 2020-02"}},
        {{"--find", "#"},  // a digit anywhere in the seven fields, not the word "Hash"
         {"PWA 0000-01", "PWA 1001-01", "PWA 1001-02", "PWA 1002-01", "PWA 2016-01", "PWA 2020-02",
          "PWA 2021-01", "PWA 2029-01", "PWA 2030-01", "PWA 2038-01", "pwa 3000-01", "PWA 3000-02",
          "PWA 3030-01"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pwaCodes(c.options), c.pwa) << c.options.join(' ').toStdString();
        EXPECT_EQ(status, 0) << error.toStdString();
        EXPECT_EQ(header, QStringLiteral("CARD\tPWA CODE\tFIRMWARE\tFIRM VERSION\tPROM\t"
                                         "PROM VERSION\tID\tDATE\tENTERED BY\tReason for change"));
    }
}

TEST_F(FirmwareCli, CardCaptionsComeFromTheSettings) {
    QStringList list;
    // Sixteen CAPTION|PATTERN entries replace the shipped menu, so CPU stops being a card choice
    // and later answers with status 2.
    for (int i = 0; i < 16; ++i) {
        list << QStringLiteral("Card %1|RING").arg(i);
    }
    list[3] = QStringLiteral("Ringers|RIN#");  // no digit follows "RIN" in any card
    // The temporary QSettings writes the value to the ini file when it is destroyed at the end of
    // this statement, before the command reads it.
    QSettings(fx.iniPath(), QSettings::IniFormat).setValue(QStringLiteral("FirmwareCards"), list);
    EXPECT_EQ(pwaCodes({"--card", "Card 0"}), QStringList{"PWA RING-A"});
    EXPECT_TRUE(pwaCodes({"--card", "Ringers"}).isEmpty());
    EXPECT_EQ(status, 0);
    pwaCodes({"--card", "CPU"});
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(error.startsWith(QStringLiteral("wendle-cli: no card entry CPU")))
        << error.toStdString();
}

// A setting that cannot be read once became the shipped menu without a word: the menu is
// still the shipped one, and the warning names the setting, its file and the entry.
TEST_F(FirmwareCli, AMalformedCardListIsNamedAndTheShippedOneUsed) {
    QStringList list;
    for (int i = 0; i < 16; ++i) {
        list << QStringLiteral("Card %1|RING").arg(i);
    }
    const QString settingIn =
        QStringLiteral("wendle-cli: warning: The FirmwareCards setting in '%1' ").arg(fx.iniPath());
    const QString shipped =
        QStringLiteral("; the Cards menu shows the shipped card list instead.\n");
    // List index 4 is reported in the warning as entry 5, since the warning counts entries from
    // one.
    QStringList withoutBar = list;
    withoutBar[4] = QStringLiteral("Card 4 RING");
    struct Case {
        QStringList stored;
        QString warning;
    };
    const std::vector<Case> cases = {
        {withoutBar,
         settingIn +
             QStringLiteral("is not read: entry 5, \"Card 4 RING\", is not CAPTION|PATTERN") +
             shipped},
        {list.mid(0, 15),
         settingIn + QStringLiteral("is not read: it holds 15 entries, and the menu has 16") +
             shipped},
        {list, QString()},
    };
    for (const Case& c : cases) {
        QSettings(fx.iniPath(), QSettings::IniFormat)
            .setValue(QStringLiteral("FirmwareCards"), c.stored);
        // With a malformed list, CPU succeeds only because the shipped list is in use; the valid
        // list is checked with its own Card 0 caption instead.
        pwaCodes({"--card", c.warning.isEmpty() ? "Card 0" : "CPU"});
        EXPECT_EQ(status, 0) << error.toStdString();
        EXPECT_EQ(error, c.warning);
    }
}

TEST_F(FirmwareCli, BadChoicesAreErrors) {
    // An unknown card, --card together with --find, --find without its text, and a stray argument:
    // each prints no rows, exits with 2 and starts its error with the program name.
    const std::vector<QStringList> cases = {
        {"--card", "Nothing Like It"},
        {"--card", "CPU", "--find", "x"},
        {"--find"},
        {"extra"},
    };
    for (const QStringList& options : cases) {
        EXPECT_TRUE(pwaCodes(options).isEmpty());
        EXPECT_EQ(status, 2) << options.join(' ').toStdString();
        EXPECT_TRUE(error.startsWith(QStringLiteral("wendle-cli: "))) << error.toStdString();
    }
}
