#pragma once

#include <QString>
#include <array>
#include <span>

#include "browser/BrowserTable.h"
#include "database/Query.h"

namespace wendle::browser {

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

// A browser window's filter: the menus' tick marks, as a click on each item leaves them. The
// texts shown and searched for (level name, application keyword and caption, status text)
// follow from the ticks, so they cannot drift apart from them.
class SearchFilter {
public:
    explicit SearchFilter(const BrowserTable& table = currentTable());

    const QString& searchString() const { return m_searchString; }
    // The ticked level's column reference; "&All" keeps the last one, only Reset puts "All"
    // back.
    const QString& levelReference() const { return m_levelReference; }
    // The ticked level's column name, or "All".
    QString levelName() const;
    // The ticked application's keyword, or "*"; its caption is the keyword, or "All".
    QString applicationKeyword() const;
    QString applicationCaption() const;
    // The ticked statuses' keywords joined by ", ", or "All".
    QString statusText() const;

    int level() const { return m_level; }              // index into the levels, -1 for "All"
    int application() const { return m_application; }  // ticked item, -1 for "All"
    const std::array<bool, kStatusCount>& statuses() const { return m_statuses; }
    bool statusAll() const { return m_statusAll; }
    bool recommended() const { return m_recommended; }
    bool incorporated() const { return m_incorporated; }

    const BrowserTable& table() const { return *m_table; }
    // The ticked level, or null for "All".
    const database::SoftwareLevel* chosenLevel() const {
        return m_level < 0 ? nullptr : &m_table->levels[static_cast<size_t>(m_level)];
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
    database::Query searchQuery() const;
    // Reset's: every row of the table with the search string in one of four fields.
    database::Query resetQuery() const;

private:
    // Lets the statement tests build a state that no click leaves behind.
    friend struct SearchFilterTestAccess;

    const BrowserTable* m_table;
    QString m_searchString;
    QString m_levelReference = QStringLiteral("All");
    int m_level = -1;
    int m_application = -1;
    std::array<bool, kStatusCount> m_statuses{};
    bool m_statusAll = true;
    bool m_recommended = false;
    bool m_incorporated = true;
};

// Item indexes by the keyword a script gives ("DPNSS", "s/c"; letter case ignored), or -1.
int applicationIndex(const QString& keyword);
int statusIndex(const QString& keyword);

// The text the counter shows between a filter change and the next search.
QString searchPrompt();
// "Patch N of M found."
QString counterText(int position, int count);

}  // namespace wendle::browser
