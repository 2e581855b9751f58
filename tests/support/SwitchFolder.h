#pragma once

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <vector>

#include "database/Schema.h"
#include "database/Sqlite.h"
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
        r.insert(field::Issue, QString::fromLatin1(issue));
        r.insert(field::Status, QString::fromLatin1(status));
        return r;
    };
    Transaction tx(fx.db().db());
    fx.addPatch({{field::Description, "Summary"}, {field::Application, "Summary"}});
    fx.addPatch(row("101", "1", "RELEASED"));
    fx.addPatch(row("101", "2", "RELEASED"));
    fx.addPatch(row("102", "3", "W/D", {{field::Replacement, "Use 150"}}));
    fx.addPatch(row("103", "1", "RELEASED"));
    fx.addPatch(row("103", "2", "n/r"));
    fx.addPatch(row("104", "1", "RELEASED"));
    tx.commit();
}

inline void writeListing(const QString& folder, const QString& file, const QByteArray& bytes) {
    const QString path = QDir(folder).filePath(file);
    writeFileBytes(path, bytes);
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    f.setFileTime(listingTime(), QFileDevice::FileModificationTime);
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
// the listing" are empty (null).
inline std::vector<QStringList> expectedRows(const QString& folder) {
    const QString d = kListingDate;
    const QString none;
    return {
        {"charlie", d, "2", "1", "0", "1", "0", none, none, "withdrawn"},
        {"bravo", d, "3", "1", "1", "0", "0", none, none, "update"},
        {"delta", d, "1", "0", "0", "0", "1", none, none, "higher issue"},
        {"echo", QString(), none, none, none, none, none, none, none,
         QStringLiteral("cannot be checked: Cannot read '%1/echo.txt': File not found")
             .arg(QDir::toNativeSeparators(folder))},
        {"alpha", d, "2", "2", "0", "0", "0", none, none, "none"},
    };
}

}  // namespace switchfolder
}  // namespace wendle::test
