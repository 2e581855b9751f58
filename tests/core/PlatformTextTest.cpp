/*
 * Tests the platform file layer: line splitting, the Windows-1252 code page, text and byte files,
 * the replacing OutputFile, protected files, and the mapping of fixed Windows paths onto a home
 * folder. Read and write failures surface as FileError, and the tests compare its code and
 * message. Each test works in a QTemporaryDir, which is removed when the test ends.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "platform/Cp1252.h"
#include "platform/FixedPath.h"
#include "platform/OutputFile.h"
#include "platform/ProtectedFiles.h"
#include "platform/TextFile.h"

using namespace wendle;
using namespace wendle::platform;

TEST(SplitLines, AcceptsEveryLineEnding) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // A line ends at CRLF, a bare LF or a bare CR. A final ending adds no empty line, while an
    // ending with nothing before it gives one empty line.
    const std::vector<Case> cases = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},  // LF then a lone CR: two endings
        {"\r\n", {""}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (auto line : splitLines(c.bytes)) {
            got.emplace_back(line);
        }
        EXPECT_EQ(got, c.lines) << "input: " << c.bytes.size() << " bytes";
    }
}

TEST(Cp1252, RoundTripsTheWholeCodePage) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all.append(static_cast<char>(b));
    }
    // All 256 bytes round-trip: 0x80 becomes the euro sign, Latin-1 bytes such as 0xE9 keep their
    // code, and a character outside the code page is written as '?'.
    const QString text = fromCp1252(all);
    EXPECT_EQ(text.at(0x80), QChar(0x20AC));  // euro sign
    EXPECT_EQ(text.at(0xE9), QChar(0xE9));
    EXPECT_EQ(toCp1252(text), all);
    EXPECT_EQ(toCp1252(QStringLiteral("a\u4E2Db")), QByteArray("a?b"));
}

TEST(TextFile, WritesWindows1252WithCrLfAndReadsItBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    // Every line, the last and an empty one included, gets CRLF and is stored as Windows-1252;
    // reading gives the same three lines back, with the empty last one kept.
    writeTextLines(path,
                   {QStringLiteral("LPAT 0101"), QStringLiteral("caf\u00e9 \u20ac"), QString()});
    EXPECT_EQ(readFileBytes(path), QByteArray("LPAT 0101\r\ncaf\xe9 \x80\r\n\r\n"));
    EXPECT_EQ(readTextLines(path), (QStringList{QStringLiteral("LPAT 0101"),
                                                QStringLiteral("caf\u00e9 \u20ac"), QString()}));
    // A missing folder makes the write throw.
    EXPECT_THROW(writeTextLines(dir.filePath(QStringLiteral("no/such/dir/x.txt")), {}), FileError);
}

// Each message names the file and the reason; the number tells the reasons apart.
TEST(TextFile, ReadFailuresNameTheFileAndTheReason) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    // A named pipe in the temporary folder, for the not-a-regular-file case.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        QString path;
        int code;
        QString reason;
    };
    const std::vector<Case> cases = {
        {dir.filePath(QStringLiteral("absent.txt")), fileerr::FileNotFound,
         QStringLiteral("File not found")},
        {dir.filePath(QStringLiteral("no/such/folder/x.txt")), fileerr::PathNotFound,
         QStringLiteral("Folder '%1' not found")
             .arg(dir.filePath(QStringLiteral("no/such/folder")))},
        {dir.path(), fileerr::PathFileAccess, QStringLiteral("It is a folder, not a file")},
        // Neither is waited on: a FIFO may never be written to, a device never end.
        {fifo, fileerr::PathFileAccess, QStringLiteral("Not a regular file (a FIFO)")},
        {QStringLiteral("/dev/zero"), fileerr::PathFileAccess,
         QStringLiteral("Not a regular file (a device)")},
    };
    for (const Case& c : cases) {
        try {
            readFileBytes(c.path);
            ADD_FAILURE() << c.path.toStdString();
        } catch (const FileError& e) {
            EXPECT_EQ(e.code(), c.code) << c.path.toStdString();
            EXPECT_EQ(e.message().toStdString(),
                      QStringLiteral("Cannot read '%1': %2").arg(c.path, c.reason).toStdString());
        }
    }
}

// Writes 100 pieces of 1000 bytes twice: once with the writer dropped before commit, and once
// committed.
TEST(OutputFile, WrittenWholeOnCommitAndNotAtAllWithout) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.txt"));
    writeFileBytes(path, "the old report\r\n");
    ASSERT_TRUE(
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // Larger than the writer's buffer, in pieces, as a report is streamed.
    const QByteArray line(1000, 'x');
    {
        OutputFile out(path);
        for (int i = 0; i < 100; ++i) {
            out.write(line);
        }
        // Given up before its commit: the old file stays, and no temporary file is left.
    }
    // Without commit, the old report stays and no other file remains in the folder.
    EXPECT_EQ(readFileBytes(path), QByteArray("the old report\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.txt"});
    {
        OutputFile out(path);
        for (int i = 0; i < 100; ++i) {
            out.write(line);
        }
        out.commit();
        // After commit, further writes throw.
        EXPECT_THROW(out.write(line), FileError);
    }
    // The committed file holds the new bytes and keeps the old file's 0640 mode set above.
    EXPECT_EQ(readFileBytes(path), line.repeated(100));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.txt"});
}

// A protected file is refused under any name that leads to it, and only while protected.
TEST(OutputFile, RefusesAProtectedFileUnderEveryName) {
    // The names tried are the path itself, a symlink to it, a path through sub/.., and the path
    // plus the -journal suffix, which has its own reason.
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("full.db"));
    writeFileBytes(db, "database");
    ASSERT_TRUE(QFile::link(db, dir.filePath(QStringLiteral("link"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QStringList names = {db, dir.filePath(QStringLiteral("link")),
                               dir.filePath(QStringLiteral("sub/../full.db")),
                               dir.filePath(QStringLiteral("full.db-journal"))};
    {
        const ProtectedFile protection(db, QStringLiteral("It is the database"),
                                       {QStringLiteral("-journal")},
                                       QStringLiteral("It is its journal"));
        for (const QString& name : names) {
            EXPECT_THROW(writeFileBytes(name, "list"), FileError) << name.toStdString();
        }
        // protectedFileClash gives the reason for a protected name and an empty string for any
        // other.
        EXPECT_EQ(protectedFileClash(dir.filePath(QStringLiteral("full.db-journal"))),
                  QStringLiteral("It is its journal"));
        EXPECT_EQ(protectedFileClash(dir.filePath(QStringLiteral("full.db-other"))), QString());
        // The refused writes left the database bytes as they were and made no journal file.
        EXPECT_EQ(readFileBytes(db), QByteArray("database"));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("full.db-journal"))));
    }
    // Once the protection's scope has ended, the write through the link succeeds and changes the
    // linked file.
    writeFileBytes(dir.filePath(QStringLiteral("link")), "list");
    EXPECT_EQ(readFileBytes(db), QByteArray("list"));
}

TEST(FixedPath, MapsTheDriveToTheHomeFolder) {
    // A drive letter in either case becomes the home folder and backslashes become slashes; a
    // trailing slash on the home folder is not doubled, and a path starting with a slash is
    // returned as given.
    EXPECT_EQ(mapFixedPath(QStringLiteral("C:\\patchlst.txt"), QStringLiteral("/home/eng")),
              QStringLiteral("/home/eng/patchlst.txt"));
    EXPECT_EQ(mapFixedPath(QStringLiteral("c:\\ZELINFO\\FULLOUT\\FULLYAV.OUT"),
                           QStringLiteral("/home/eng/")),
              QStringLiteral("/home/eng/ZELINFO/FULLOUT/FULLYAV.OUT"));
    EXPECT_EQ(mapFixedPath(QStringLiteral("/already/here.txt"), QStringLiteral("/home/eng")),
              QStringLiteral("/already/here.txt"));
}
