#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <vector>

#include "database/Schema.h"
#include "database/Sqlite.h"
#include "platform/FileName.h"
#include "platform/TextFile.h"
#include "support/FixtureDb.h"

namespace wendle::test {

// A folder of switch listings against a small patch table, and the register it gives: one
// switch for each finding, one that cannot be read, and files that are no switch at all.
namespace switchfolder {

// A patch line: number in positions 1-5, issue in 7-8, blanks at 6, 9, 11 and 12.
inline QByteArray patchLine(const char* number, const char* issue) {
    return QByteArray(number) + " " + issue + " A  fitted 01/02/03\r\n";
}

// The time every listing carries, and as the register shows it.
inline QDateTime listingTime() { return QDateTime(QDate(2026, 3, 1), QTime(9, 30)); }
inline const QString kListingDate = QStringLiteral("2026-03-01 09:30");

inline void fillTable(FixtureDb& fx) {
    const auto row = [](const char* number, const char* issue, const char* status,
                        const FixtureDb::Row& extra = {}) {
        FixtureDb::Row r = patchRow(QString::fromLatin1(number), QStringLiteral("Fault"), extra);
        r.insert(database::field::Issue, QString::fromLatin1(issue));
        r.insert(database::field::Status, QString::fromLatin1(status));
        return r;
    };
    database::Transaction tx(fx.db().db());
    fx.addPatch(
        {{database::field::Description, "Summary"}, {database::field::Application, "Summary"}});
    fx.addPatch(row("101", "1", "RELEASED"));
    fx.addPatch(row("101", "2", "RELEASED"));
    fx.addPatch(row("102", "3", "W/D", {{database::field::Replacement, "Use 150"}}));
    fx.addPatch(row("103", "1", "RELEASED"));
    fx.addPatch(row("103", "2", "n/r"));
    fx.addPatch(row("104", "1", "RELEASED"));
    // Two rows at one issue, both withdrawn: two report lines for one listed patch.
    fx.addPatch(row("105", "1", "S/C"));
    fx.addPatch(row("105", "1", "W/D", {{database::field::Replacement, "Use 160"}}));
    // Stored with a leading zero: the check, which looks up "106", never finds it.
    fx.addPatch(row("0106", "1", "RELEASED"));
    tx.commit();
}

// Written by the name's bytes (platform/FileName.h), so that a name that is not UTF-8 can be
// made; Qt's own file classes would write U+FFFD in its place.
inline void writeListing(const QString& folder, const QString& file, const QByteArray& bytes) {
    const QByteArray path = platform::encodeFileName(QDir(folder).filePath(file));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    const timespec when{time_t(listingTime().toSecsSinceEpoch()), 0};
    const timespec times[2] = {when, when};
    EXPECT_EQ(::futimens(fd, times), 0);
    ::close(fd);
}

inline void writeFolder(const QString& folder) {
    QDir().mkpath(folder);
    writeListing(folder, QStringLiteral("alpha.txt"),
                 "Switch alpha\r\n" + patchLine("  101", "02") + patchLine("00104", " 1"));
    // 555 is not in the table: listed, but no finding.
    writeListing(folder, QStringLiteral("bravo.lst"),
                 patchLine("  101", "01") + patchLine("  104", "01") + patchLine("  555", "01"));
    writeListing(
        folder, QStringLiteral("charlie.txt"),
        "LPAT\r\nheader\r\nline\r\nline\r\n" + patchLine("  102", "03") + patchLine("  101", "02"));
    writeListing(folder, QStringLiteral("delta.txt"), patchLine("  103", "01"));
    writeListing(folder, QStringLiteral("foxtrot.txt"), "no patch lines here\r\n");
    writeListing(folder, QStringLiteral(".hidden.txt"), patchLine("  102", "03"));
    QDir(folder).mkdir(QStringLiteral("sub"));
    writeListing(folder + QStringLiteral("/sub"), QStringLiteral("golf.txt"),
                 patchLine("  102", "03"));
    // A listing on a share that has gone.
    QFile::link(folder + QStringLiteral("/gone/echo.txt"),
                QDir(folder).filePath(QStringLiteral("echo.txt")));
}

// The register of that folder, in attention order, as the window shows it and the command
// line prints it; no update is recorded, so "Changed by the last update" and "Changed since
// the listing" are empty (null). The columns: switch, date, listed, up to date, update,
// withdrawn, higher issue, not in the table, changed, changed since, attention.
inline std::vector<QStringList> expectedRows() {
    const QString d = kListingDate;
    const QString none;
    return {
        {"charlie", d, "2", "1", "0", "1", "0", "0", none, none, "withdrawn"},
        {"bravo", d, "3", "1", "1", "0", "0", "1", none, none, "update, not in the table"},
        {"delta", d, "1", "0", "0", "0", "1", "0", none, none, "higher issue"},
        {"echo", QString(), none, none, none, none, none, none, none, none,
         "cannot be checked: file not found"},
        {"alpha", d, "2", "2", "0", "0", "0", "0", none, none, "none"},
    };
}

}  // namespace switchfolder
}  // namespace wendle::test
