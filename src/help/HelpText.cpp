/*
 * Builds the fixed help texts and the Support and About messages as Qt strings. The main text is a
 * table of lines, each a key, a run of tabs and an explanation, and each entry becomes one string;
 * those strings are joined with CR LF. The old window's text is built from ranges of the same
 * table, a few lines of its own and two lines given fewer tabs. Support and About take the email
 * address and the author's name as arguments, so only those parts change.
 */
#include "help/HelpText.h"

#include <QStringList>
#include <array>

namespace wendle::help {
namespace {

// One line of help: what stands before the tabs, how many tabs, and what follows them.
// A line that begins with a tab has no key; a plain line has no tabs and no explanation.
struct Line {
    // Read with fromLatin1, so each byte becomes the character of the same code.
    const char* key;
    // The number of tab characters between key and explanation. The window's tab stops line these
    // up in columns, so changing a count moves the explanation by one column.
    int tabs;
    const char* explanation;
};

// The main help text, line for line. The old window's text is made from it below.
constexpr std::array<Line, 84> kMainLines{{
    /* 1 */ {"The Nyvo/Tarsel Wendle program allows the user to search for a patch or text.", 0,
             ""},
    {"", 0, ""},
    {"Toolbar Menu", 0, ""},
    {"Software Level.", 1,
     "The search can be reduced to a single software or use the default option of all "
     "softwares."},
    /* 5 */ {"Application.", 1, "The search can be applied to an application.  "},
    {"Status.", 2, "The search can be narrowed to any combination of patch issue states."},
    {"Recommended.", 2, "Select recommended patches only."},
    {"Incorporated.", 2, "Do not include Incorporated patches in the search."},
    {"Firmware.", 2,
     "Nyvo firmware.  From this form you can search for various Nyvo cards/firmwares. "},
    /* 10 */ {"Update.", 2, "Update the database from the document supplied from Brontel."},
    {"Old Patches.", 1, "This option allows you to search for older patches."},
    {"Display Patch List.  Opens another window and a list of the selected patches are given.", 0,
     ""},
    {"", 1,
     "From this new window you can see the Patch, Issue, Class, Status\\software and short "
     "Description."},
    {"", 1,
     "The software level and status will only be shown when a particular software level has "
     "been chosen."},
    /* 15 */ {"", 1, "A list of the Patches can be saved to a file by using the Save option."},
    {"", 1,
     "Only 35 patches can be displayed at a time and to view the next page select the More "
     "option."},
    {"Help  There are three options", 0, ""},
    {"", 1, "1.  Help The option that you just selected."},
    {"", 1, "2.  Support If support was required how to contact the author of this program."},
    /* 20 */ {"", 1, "3.  About A short message giving the authors name and email address."},
    {"", 0, ""},
    {"", 0, ""},
    {"Buttons", 0, ""},
    {"Reset button resets the program to the default settings.", 0, ""},
    /* 25 */
    {"Search Database button searches the database for patches that match the settings in the "
     "search pattern box.",
     0, ""},
    {"Find button allows user to enter a string to search for.", 0, ""},
    {"Next button steps to the next patch that meets your search criteria.  ", 0, ""},
    {"Previous button steps back to the previous patch that was viewed.", 0, ""},
    {"First button moves to first patch that meets search criteria.", 0, ""},
    /* 30 */ {"Last button moves to last patch that meets search criteria.", 0, ""},
    {"Exit button closes the Program.", 0, ""},
    {"", 0, ""},
    {"The Total number of Patches that is in the database is given in the top right corner of "
     "the window.",
     0, ""},
    {"", 0, ""},
    /* 35 */
    {"Below is the number of patches that meet the search pattern and an indication of your "
     "position in the list.",
     0, ""},
    {"", 0, ""},
    {"The boxes underneath the software levels will either be blank or contain either a Y, L "
     "or I.",
     0, ""},
    {"Blank", 1, "not applicable to this revision."},
    {"Y", 1, "applicable for manual fitting."},
    /* 40 */ {"L", 1, "applicable and included in issue(s) of Loadpatch for this revision."},
    {"I", 1, "patch incorporated into the software."},
    {"", 0, ""},
    {"Patch Number, Issue and Class are self explanatory.", 0, ""},
    {"", 0, ""},
    /* 45 */ {"Status.", 3, "The possible status are below: -"},
    {"n/i", 3, "Not issued - This Patch is still in the design state."},
    {"UNTRIED   EX-UNTR", 1,
     "The patch has been assessed for approval requirement but has not been fitted to any "
     "site."},
    {"LIMITED    EX-LIM", 2,
     "Fitted on site(s) but still undergoing approval requirement on one or more Territories."},
    {"RELEASED   EXPORT", 1, "Patch released with full approval on all applicable territories."},
    /* 50 */ {"OBSOLETE", 2, "Patch is applicable to obsolete software issues/Loads only."},
    {"n/r", 3, "Not Released - The patch is internal to Engineering."},
    {"W/D", 3,
     "Withdrawn, Not To Be Used, must be removed FROM any sites WHERE it has been fitted."},
    {"STALLED", 2, "An inactive Patch, no test procedure LPCH after 1 year."},
    {"RESTRCTD", 2, "A Diagnostic/Tool, unapproved, restricted emergency use only."},
    /* 55 */
    {"note: Patches with a status prefixed \"EX-\" or \"EXPORT\" are NOT for use in UK.", 0, ""},
    {"", 0, ""},
    {"", 0, ""},
    {"Product - The product row is left blank if the patch is applicable to ALL products to "
     "which the",
     0, ""},
    {"software row revisions apply.  Otherwise, there is a list of the product(s) to  which the "
     "patch is restricted.",
     0, ""},
    /* 60 */ {"L/T", 1, "Large systems: YAV,Nyvo,Nyvo-L,Nyvo-T."},
    {"S/M", 1, "Small systems: Nyvo-S,Nyvo-M,Nyvo-Micro."},
    {"ZEL", 1, "Modular system."},
    {"", 0, ""},
    {"", 0, ""},
    /* 65 */ {"SCTY/PRVN/SCTY/PSTN.", 0, ""},
    {"PSTN      Patch affects Public Switched Trunk Network working.", 0, ""},
    {"PRVN      Patch affects Private Network working.", 0, ""},
    {"SCTY      Patch affects the Security aspects of the system.", 0, ""},
    {"SFTY      Patch affects the Safety aspects of the system.", 0, ""},
    /* 70 */ {"", 0, ""},
    {"Description - Description of patch.", 0, ""},
    {"", 0, ""},
    {"Application and components - Additional information about the patch.", 0, ""},
    {"", 0, ""},
    /* 75 */ {"Replacement - If a suitable replacement exists it is noted here.", 0, ""},
    {"", 0, ""},
    {"Loadpatch - If the patch is incorporated in a version of loadpatch it is noted here.", 0, ""},
    {"If the software level is displayed only when the patch is applicable to all Nyvo types.  "
     "Otherwise the software level is followed with either NYVO, NYVO-S or ZEL.",
     0, ""},
    {"", 0, ""},
    /* 80 */ {"The Search pattern is given in the area below the Replacement text.", 0, ""},
    {"", 0, ""},
    {"", 0, ""},
    {"", 0, ""},
    {"END OF HELP NOTES.", 0, ""},
}};

// Key, then `tabs` tab characters, then the explanation. For example {"Y", 1, "applicable for
// manual fitting."} gives "Y\tapplicable for manual fitting.", and {"", 0, ""} gives an empty
// string, which becomes a blank line once the lines are joined.
QString text(const Line& line) {
    return QString::fromLatin1(line.key) + QString(line.tabs, QLatin1Char('\t')) +
           QString::fromLatin1(line.explanation);
}

// Line n (counting from 1) of the main text, optionally with another number of tabs.
QString mainLine(int n, int tabs = -1) {
    // Copied by value, so overriding the tab count never touches the constant table. at() throws
    // std::out_of_range for any n outside 1 to 84 instead of reading past the array.
    Line line = kMainLines.at(static_cast<size_t>(n - 1));
    // The default of -1 keeps the table's count. Zero is a valid override and gives a line with no
    // tabs.
    if (tabs >= 0) {
        line.tabs = tabs;
    }
    return text(line);
}

// Appends lines first to last inclusive, counted from 1. Nothing is added when first is greater
// than last.
void appendMainLines(QStringList& out, int first, int last) {
    for (int n = first; n <= last; ++n) {
        out << mainLine(n);
    }
}

// The separator placed between help lines, as the header promises: a carriage return and a line
// feed, not a bare newline.
const QString kCrLf = QStringLiteral("\r\n");

}  // namespace

QString mainHelpText() {
    QStringList lines;
    // The whole table in order, so the main text has all 84 lines.
    appendMainLines(lines, 1, static_cast<int>(kMainLines.size()));
    // join puts the separator only between entries, so no CR LF follows the last line.
    return lines.join(kCrLf);
}

// Selects ranges of the main table by line number, so inserting or removing a table entry shifts
// every range below it, and these ranges must be changed with it.
QString oldHelpText() {
    // The old window has no Recommended, Incorporated, Firmware, Update, Support or About,
    // no SCTY/PRVN/SFTY/PSTN block and no Loadpatch box; it reads two tables, which is slow.
    QStringList lines;
    appendMainLines(lines, 1, 6);
    lines << QStringLiteral("Latest Patches.\tThis option returns you to the Latest Patch window.");
    lines << mainLine(12)
          << QStringLiteral(
                 "\tThis procedure is looking at two database tables and may seem "
                 "slow.  This is not a fault.");
    appendMainLines(lines, 13, 14);
    lines << QStringLiteral("\tThe Status is obtained from the current full.out database.");
    appendMainLines(lines, 15, 16);
    lines << QStringLiteral("Help") << mainLine(18);
    appendMainLines(lines, 21, 44);
    lines << mainLine(45, 2) << mainLine(46, 2);
    appendMainLines(lines, 47, 63);
    appendMainLines(lines, 71, 76);
    appendMainLines(lines, 80, 84);
    // 70 lines in all, joined without a final CR LF.
    return lines.join(kCrLf);
}

QString supportTitle() { return QStringLiteral("Support for the Nyvo Wendle "); }

// Ten entries joined with CR LF. The QString() entries become empty lines, and the email address
// is appended to the last entry.
QString supportMessage(const QString& supportEmail) {
    return QStringList{
        QStringLiteral("Support should not be required as the program is self explanetary."),
        QStringLiteral("Basic explination of the buttons are given in the Help menu item."),
        QStringLiteral("If you do experience difficulties using this program and you still have "
                       "problems after reading the help please email me at the address given "
                       "below."),
        QStringLiteral("Please include as much information as you can as well as a contact "
                       "telephone number."),
        QString(),
        QString(),
        QStringLiteral("The Author of this of this program willingly accepts"),
        QStringLiteral("any constructive comments and can be contacted by email."),
        QString(),
        QStringLiteral("My email address is ") + supportEmail,
    }
        .join(kCrLf);
}

QString aboutTitle() { return QStringLiteral("Nyvo Wendle"); }

QString aboutMessage(const QString& authorName, const QString& supportEmail) {
    // The About text carries its CR LF pairs inside its literals: a title line, an empty line, the
    // author line and the email line.
    return QStringLiteral("Nyvo Wendle Program\r\n\r\nWritten by ") + authorName +
           QStringLiteral("\r\nemail ") + supportEmail;
}

}  // namespace wendle::help
