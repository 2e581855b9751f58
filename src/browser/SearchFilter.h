#pragma once

#include <QString>
#include <array>
#include <span>

#include "browser/BrowserTable.h"
#include "database/DataSource.h"

namespace wendle {

// An item of the Application menu: its caption, the access key and the keyword searched for.
struct ApplicationItem {
    const char* caption;
    char accessKey;
    const char* keyword;
    QString menuText() const;  // caption with "&" before its access key
};
std::span<const ApplicationItem> applicationItems();  // the 18, in menu order

// An item of the Status menu: caption with its access-key marker, and the keyword.
struct StatusItem {
    const char* caption;
    const char* keyword;
    const char* objectName;
};
std::span<const StatusItem> statusItems();  // the 10, in menu order
inline constexpr int kStatusCount = 10;

// A browser window's filter: the menus' tick marks and the texts kept beside them. Read the
// members freely; change them only through the methods, which do what a click on the menu
// item does, so the ticks and the texts never drift apart.
struct SearchFilter {
    explicit SearchFilter(const BrowserTable& table = currentTable());

    QString searchString;
    QString levelReference = QStringLiteral("All");  // only Reset puts "All" back
    QString levelName = QStringLiteral("All");
    QString applicationKeyword = QStringLiteral("*");
    QString applicationCaption = QStringLiteral("All");
    QString statusText = QStringLiteral("All");

    int level = -1;        // ticked level item (index into the table's levels), -1 for "All"
    int application = -1;  // ticked application item, -1 for "All"
    std::array<bool, kStatusCount> statuses{};
    bool statusAll = true;
    bool recommended = false;
    bool incorporated = true;

    const BrowserTable& table() const { return *m_table; }
    // The ticked level, or null for "All".
    const SoftwareLevel* chosenLevel() const {
        return level < 0 ? nullptr : &m_table->levels[static_cast<size_t>(level)];
    }

    // A level item (-1: "&All", which names no level but keeps the column reference).
    void selectLevel(int index);
    // An application item (-1: "&All").
    void selectApplication(int index);
    // A status item turned over (-1: "&All", which unticks the ten). Unticking the last
    // ticked item ticks "&All" again. A table without status filters ignores it, as it
    // ignores the two setters below.
    void toggleStatus(int index);
    void setRecommended(bool on);
    void setIncorporated(bool on);
    // Find's answer: "#", "**" and the like become their tokens; Cancel (a null text) and an
    // empty answer both clear the search string.
    void setSearchText(const QString& answer);
    // Reset's values; Incorporated is left as it is.
    void reset();

    // True with no search string (or one blank), no level reference, all applications and
    // all statuses; Recommended and Incorporated play no part.
    bool isDefault() const;
    // The two or three lines of the search-parameter text.
    QString searchParameterText() const;
    // Reset's failure path shows this in place of the search-parameter text.
    QString resetFailureText() const;

    // Search Database's statement over the table.
    Query searchQuery() const;
    // Reset's: every row of the table with the search string in one of four fields.
    Query resetQuery() const;

private:
    void updateStatusText();

    const BrowserTable* m_table;
};

// Item indexes by the keyword a script gives ("DPNSS", "s/c"; letter case ignored), or -1.
int applicationIndex(const QString& keyword);
int statusIndex(const QString& keyword);

// The text the counter shows between a filter change and the next search.
QString searchPrompt();
// "Patch N of M found."
QString counterText(int position, int count);

}  // namespace wendle
