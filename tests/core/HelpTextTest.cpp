/*
 * Checks the help texts and the Support and About messages. Each help text must match its
 * reference file byte for byte and use CR LF line breaks only, ending on a fixed last line. The
 * main-window and old-window texts must differ only in their menu entries, status layout and
 * main-only sections.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "help/HelpText.h"

using namespace wendle;
using namespace wendle::help;

namespace {

// The help texts as the users have always read them, kept byte for byte in tests/data.
QString expected(const char* name) {
    // fromLatin1 maps each byte to one character, so the comparison stays exact even for bytes
    // outside ASCII.
    QFile file(QStringLiteral(WENDLE_TEST_DATA "/") + QLatin1String(name));
    // EXPECT is used rather than ASSERT because the function returns a value. A file that fails to
    // open gives an empty string, so the comparison then fails as well.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromLatin1(file.readAll());
}

const QString kCrLf = QStringLiteral("\r\n");

}  // namespace

TEST(HelpText, BothTextsAreExactToTheByte) {
    EXPECT_EQ(mainHelpText(), expected("help-main.txt"));
    EXPECT_EQ(oldHelpText(), expected("help-old.txt"));
}

TEST(HelpText, LineCountsAndTheLastLine) {
    struct Case {
        QString text;
        qsizetype lines;
    };
    // Because neither text ends with CR LF, splitting gives exactly 84 and 70 pieces, and the last
    // piece is the closing line rather than an empty string.
    for (const Case& c : {Case{mainHelpText(), 84}, Case{oldHelpText(), 70}}) {
        const QStringList lines = c.text.split(kCrLf);
        EXPECT_EQ(lines.size(), c.lines);
        EXPECT_EQ(lines.last(), QStringLiteral("END OF HELP NOTES."));
        // With 84 lines, pieces 80 to 82 must be empty and piece 83 is the closing line, so three
        // blank lines come before it.
        EXPECT_EQ(lines.mid(lines.size() - 4, 3), (QStringList{"", "", ""}));
        EXPECT_FALSE(c.text.endsWith(kCrLf));
        // The pattern matches any LF preceded by a character other than CR.
        EXPECT_FALSE(c.text.contains(QRegularExpression("[^\r]\n")));  // CR LF only
    }
}

TEST(HelpText, WhatDiffersBetweenTheTwoWindows) {
    const QStringList main = mainHelpText().split(kCrLf);
    const QStringList old = oldHelpText().split(kCrLf);
    // Menu entries: the main window's five, the old window's way back.
    for (const char* line : {"Recommended.\t\t", "Incorporated.\t\t", "Firmware.\t\t",
                             "Update.\t\t", "Old Patches.\t"}) {
        // filter matches substrings. The trailing tabs keep a word such as "Update." in running
        // text from counting as the menu entry.
        EXPECT_EQ(main.filter(QLatin1String(line)).size(), 1) << line;
        EXPECT_TRUE(old.filter(QLatin1String(line)).isEmpty()) << line;
    }
    EXPECT_TRUE(old.contains(
        QStringLiteral("Latest Patches.\tThis option returns you to the Latest Patch window.")));
    // Support and About are the main window's; so are the flags block and Loadpatch.
    for (const char* word : {"Support", "About", "SCTY/PRVN/SCTY/PSTN.", "Loadpatch - "}) {
        EXPECT_FALSE(main.filter(QLatin1String(word)).isEmpty()) << word;
        EXPECT_TRUE(old.filter(QLatin1String(word)).isEmpty()) << word;
    }
    // Piece 16 is the main window's Help heading line, which the old text has only as the bare
    // word "Help".
    EXPECT_EQ(main.at(16), QStringLiteral("Help  There are three options"));
    EXPECT_TRUE(old.contains(QStringLiteral("Help")));
    // The same status heading differs only in its tab count, three in the main text and two in the
    // old.
    EXPECT_TRUE(main.contains(QStringLiteral("Status.\t\t\tThe possible status are below: -")));
    EXPECT_TRUE(old.contains(QStringLiteral("Status.\t\tThe possible status are below: -")));
    EXPECT_TRUE(
        old.contains(QStringLiteral("n/i\t\tNot issued - This Patch is still in the "
                                    "design state.")));
    EXPECT_TRUE(
        old.contains(QStringLiteral("\tThe Status is obtained from the current full.out "
                                    "database.")));
    // Every status of the list is named once in each.
    for (const char* status :
         {"n/i\t", "UNTRIED   EX-UNTR\t", "LIMITED    EX-LIM\t", "RELEASED   EXPORT\t",
          "OBSOLETE\t", "n/r\t", "W/D\t", "STALLED\t", "RESTRCTD\t"}) {
        for (const QStringList* text : {&main, &old}) {
            int count = 0;
            for (const QString& line : *text) {
                // A bool adds as 0 or 1, so count is the number of lines starting with the status.
                // Each status must begin exactly one line in both texts.
                count += line.startsWith(QLatin1String(status));
            }
            EXPECT_EQ(count, 1) << status;
        }
    }
}

TEST(HelpText, SupportAndAboutCarryTheSettings) {
    // The title keeps its trailing space.
    EXPECT_EQ(supportTitle(), QStringLiteral("Support for the Nyvo Wendle "));
    // The supplied address appears only at the very end, after the fixed CR LF text.
    EXPECT_EQ(supportMessage(QStringLiteral("me@example.com")),
              QStringLiteral(
                  "Support should not be required as the program is self explanetary.\r\n"
                  "Basic explination of the buttons are given in the Help menu item.\r\n"
                  "If you do experience difficulties using this program and you still have "
                  "problems after reading the help please email me at the address given "
                  "below.\r\n"
                  "Please include as much information as you can as well as a contact telephone "
                  "number.\r\n\r\n\r\n"
                  "The Author of this of this program willingly accepts\r\n"
                  "any constructive comments and can be contacted by email.\r\n\r\n"
                  "My email address is me@example.com"));
    EXPECT_EQ(aboutTitle(), QStringLiteral("Nyvo Wendle"));
    EXPECT_EQ(aboutMessage(QStringLiteral("A. Author"), QStringLiteral("me@example.com")),
              QStringLiteral("Nyvo Wendle Program\r\n\r\nWritten by A. Author\r\n"
                             "email me@example.com"));
}
