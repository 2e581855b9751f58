#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "platform/Cp1252.h"
#include "platform/FixedPath.h"
#include "platform/TextFile.h"

using namespace wendle;

TEST(SplitLines, AcceptsEveryLineEnding) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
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
    const QString text = fromCp1252(all);
    EXPECT_EQ(text.at(0x80), QChar(0x20AC));  // euro sign
    EXPECT_EQ(text.at(0xE9), QChar(0xE9));
    EXPECT_EQ(toCp1252(text), all);
    EXPECT_EQ(toCp1252(QStringLiteral("a\u4E2Db")), QByteArray("a?b"));
}

TEST(TextFile, WritesWindows1252WithCrLfAndReadsItBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    writeTextLines(path,
                   {QStringLiteral("LPAT 0101"), QStringLiteral("caf\u00e9 \u20ac"), QString()});
    EXPECT_EQ(readFileBytes(path), QByteArray("LPAT 0101\r\ncaf\xe9 \x80\r\n\r\n"));
    EXPECT_EQ(readTextLines(path), (QStringList{QStringLiteral("LPAT 0101"),
                                                QStringLiteral("caf\u00e9 \u20ac"), QString()}));
    try {
        readFileBytes(dir.filePath(QStringLiteral("absent.txt")));
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("File not found"));
    }
    EXPECT_THROW(writeTextLines(dir.filePath(QStringLiteral("no/such/dir/x.txt")), {}), FileError);
}

TEST(TextFile, OpenFailuresCarryTheOldPlatformsNumber) {
    QTemporaryDir dir;
    struct Case {
        QString path;
        int code;
        QString message;
    };
    const std::vector<Case> cases = {
        {dir.filePath(QStringLiteral("absent.txt")), fileerr::FileNotFound,
         QStringLiteral("File not found")},
        {dir.filePath(QStringLiteral("no/such/folder/x.txt")), fileerr::PathNotFound,
         QStringLiteral("Path not found")},
        {dir.path(), fileerr::PathFileAccess,
         QStringLiteral("'%1' is a folder, not a file.").arg(dir.path())},
    };
    for (const Case& c : cases) {
        try {
            readFileBytes(c.path);
            ADD_FAILURE() << c.path.toStdString();
        } catch (const FileError& e) {
            EXPECT_EQ(e.code(), c.code) << c.path.toStdString();
            EXPECT_EQ(e.message().toStdString(), c.message.toStdString());
        }
    }
}

TEST(FixedPath, MapsTheDriveToTheHomeFolder) {
    EXPECT_EQ(mapFixedPath(QStringLiteral("C:\\patchlst.txt"), QStringLiteral("/home/eng")),
              QStringLiteral("/home/eng/patchlst.txt"));
    EXPECT_EQ(mapFixedPath(QStringLiteral("c:\\ZELINFO\\FULLOUT\\FULLYAV.OUT"),
                           QStringLiteral("/home/eng/")),
              QStringLiteral("/home/eng/ZELINFO/FULLOUT/FULLYAV.OUT"));
    EXPECT_EQ(mapFixedPath(QStringLiteral("/already/here.txt"), QStringLiteral("/home/eng")),
              QStringLiteral("/already/here.txt"));
}
