#pragma once

#include <QString>
#include <array>
#include <span>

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

// A browser window's filter: the menus' tick marks and the texts kept beside them.
struct SearchFilter {
    QString searchString;
    QString levelReference = QStringLiteral("All");  // only Reset puts "All" back
    QString levelName = QStringLiteral("All");
    QString applicationKeyword = QStringLiteral("*");
    QString applicationCaption = QStringLiteral("All");
    QString statusText = QStringLiteral("All");

    int level = -1;        // ticked level item (index into the window's level set), -1 for "All"
    int application = -1;  // ticked application item, -1 for "All"
    std::array<bool, kStatusCount> statuses{};
    bool statusAll = true;
    bool recommended = false;
    bool incorporated = true;

    // Reset's values; Incorporated is left as it is.
    void reset();
    // True with no search string (or one blank), no level reference, all applications and
    // all statuses; Recommended and Incorporated play no part.
    bool isDefault() const;
    // "All", or the ticked statuses' keywords in menu order joined by ", ".
    QString computeStatusText() const;
    // The two or three lines of the search-parameter text.
    QString searchParameterText() const;
    // Reset's failure path shows this in place of the search-parameter text.
    QString resetFailureText() const;

    // The search statement over FULL OUT.
    Query searchQuery() const;
    // Every row of FULL OUT with the search string in one of four fields.
    static Query resetQuery(const QString& searchString);

    // The old patches window's statements over OLD FULL OUT: no flags, status or
    // recommended test, and a level counts "Y" or "L" only. level indexes oldLevels().
    Query oldSearchQuery() const;
    static Query oldResetQuery(const QString& searchString);
};

// The text the counter shows between a filter change and the next search.
QString searchPrompt();
// "Patch N of M found."
QString counterText(int position, int count);

}  // namespace wendle
