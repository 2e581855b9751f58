/*
 * Checks the builders behind saving a list. collectPatchList and collectStatusList walk a result
 * from its cursor, take at most 100 rows, and drop or keep repeated numbers. listFileBytes renders
 * the collection as CRLF lines, and convertToLpat rewrites a saved list through a work file.
 * Result builds a fixture table and opens a cursor on it, so each test controls exactly which
 * patch numbers are visited.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "database/DataSource.h"
#include "database/Schema.h"
#include "database/Sqlite.h"
#include "lists/DataSourceResult.h"
#include "lists/ListFiles.h"
#include "platform/TextFile.h"
#include "support/FixtureDb.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::platform;
using namespace wendle::lists;
using namespace wendle::test;

namespace {

// A result over FULL OUT holding rows with these patch numbers, cursor on the first.
class Result {
public:
    // Rows without a given description get "Fault".
    explicit Result(const QStringList& numbers, const QStringList& descriptions = {}) {
        Transaction tx(m_fx.db().db());  // one write for all rows
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            m_fx.addPatch(patchRow(
                numbers[i], i < descriptions.size() ? descriptions[i] : QStringLiteral("Fault")));
        }
        tx.commit();
        // The data source opens on the fixture's handle over the whole FULL OUT table. refresh
        // loads it, and moveFirst puts the cursor on the first row, where collection starts.
        m_source = std::make_unique<DataSource>(m_fx.db().db(), QStringLiteral("Data1"));
        m_source->setRecordSource(Query::wholeTable(table::FullOut));
        m_source->refresh();
        m_result = std::make_unique<DataSourceResult>(*m_source, DataSourceResult::ChosenLevel{});
        m_result->moveFirst();
    }
    ListedResult& operator*() { return *m_result; }
    FixtureDb& fx() { return m_fx; }

private:
    // Members are destroyed in reverse order, so the result and the data source go before the
    // fixture whose database they use; m_fx must stay declared first.
    FixtureDb m_fx;
    std::unique_ptr<DataSource> m_source;
    std::unique_ptr<DataSourceResult> m_result;
};

// The first repeatFirst numbers are all 1000, and after that row i holds 1000 + i. numbered(150,
// 10) gives ten 1000s, then 1010 to 1149.
QStringList numbered(int count, int repeatFirst = 1) {
    QStringList out;
    for (int i = 0; i < count; ++i) {
        out << QString::number(i < repeatFirst ? 1000 : 1000 + i);
    }
    return out;
}

QStringList fileLines(const ListCollection& c) {
    const QByteArray bytes = listFileBytes(c);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // Every line ends with CRLF; removing the last pair before splitting keeps an empty final
    // entry out of the list.
    return QString::fromLatin1(bytes.chopped(2)).split(QStringLiteral("\r\n"));
}

TEST(ListFiles, CollectionLimitAndRepeats) {
    struct Case {
        const char* name;
        QStringList numbers;
        RepeatRule rule;
        qsizetype lines;
        bool limitNote;
    };
    // Exactly 100 rows already set the limit note, while 99 do not. With the first ten alike, the
    // 100 rows visited are one 1000 plus 1010 to 1099, which makes 91 lines.
    const std::vector<Case> cases = {
        {"99 rows", numbered(99), RepeatRule::DropRepeats, 99, false},
        {"100 rows", numbered(100), RepeatRule::DropRepeats, 100, true},
        {"150 rows", numbered(150), RepeatRule::DropRepeats, 100, true},
        // Repeats count against the limit: 100 rows visited, 91 numbers written.
        {"150 rows, first 10 alike", numbered(150, 10), RepeatRule::DropRepeats, 91, true},
        {"old list keeps repeats", numbered(150, 10), RepeatRule::KeepRepeats, 100, true},
    };
    for (const Case& c : cases) {
        Result r(c.numbers);
        const ListCollection collected = collectPatchList(*r, c.rule);
        const QStringList lines = fileLines(collected);
        EXPECT_EQ(lines.size(), c.lines) << c.name;
        EXPECT_EQ(collected.limitReached(), c.limitNote) << c.name;
        EXPECT_EQ(savePrompt(collected).endsWith(QStringLiteral("\r\nNumber of patches limited "
                                                                "to 100.")),
                  c.limitNote)
            << c.name;
        // The 101st row holds 1100 wherever there is one, and it must never be written.
        EXPECT_FALSE(lines.contains(QStringLiteral("1100"))) << c.name;  // the 101st row
    }
}

TEST(ListFiles, ARepeatIsTheNumberOfTheRowJustBefore) {
    // Only a number equal to the one in the row just before is dropped, so 101 coming back after
    // 102 is written again.
    Result r({"101", "101", "102", "101"});
    EXPECT_EQ(listFileBytes(collectPatchList(*r, RepeatRule::DropRepeats)),
              QByteArray("101\r\n102\r\n101\r\n"));
    (*r).moveFirst();
    EXPECT_EQ(listFileBytes(collectPatchList(*r, RepeatRule::KeepRepeats)),
              QByteArray("101\r\n101\r\n102\r\n101\r\n"));
}

TEST(ListFiles, StatusAndDescriptionLayout) {
    struct Case {
        const char* number;
        const char* status;
        std::string entry;
    };
    // The status is padded to twelve characters. The gap after the number is two spaces for five
    // digits or fewer and one space for more, so the columns shift with the number's length.
    const std::vector<Case> cases = {
        {"12345", "W/D", "12345  W/D         Fault"},  // status at 8, description at 20
        {"123456", "RELEASED", "123456 RELEASED    Fault"},
        {"12", "S/C", "12  S/C         Fault"},
        {"1234567", "n/i", "1234567 n/i         Fault"},
        {"", "", std::string(2 + 10 + 2, ' ') + "Fault"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(statusEntry(QString::fromLatin1(c.number), QString::fromLatin1(c.status),
                              QStringLiteral("Fault"))
                      .toStdString(),
                  c.entry);
    }

    Result r({"12345", "12345", "678"}, {"One line", "Dropped", "First\r\nsecond caf\u00e9"});
    const ListCollection collected = collectStatusList(*r, RepeatRule::DropRepeats);
    // rowsTaken counts the dropped repeat too: three rows are read and two entries written.
    EXPECT_EQ(collected.rowsTaken, 3);
    // A two-line description takes two lines; the file ends with an empty line.
    EXPECT_EQ(listFileBytes(collected), QByteArray("12345  RELEASED    One line\r\n"
                                                   "678  RELEASED    First\r\nsecond caf\xe9\r\n"
                                                   "\r\n"));
}

TEST(ListFiles, LpatConversionGoesThroughTheWorkFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    const QString work = dir.filePath(QStringLiteral("PATCHTMP.TMP"));
    // A Reset result starts with the summary record, whose patch number is empty.
    writeFileBytes(path, QByteArray("\r\n101\r\n102\r\n"));
    // The empty first line is dropped and every number gets "LPAT " in front; the work file is
    // left holding the same converted text.
    convertToLpat(path, work);
    EXPECT_EQ(readFileBytes(path), QByteArray("LPAT 101\r\nLPAT 102\r\n"));
    EXPECT_EQ(readFileBytes(work), QByteArray("LPAT 101\r\nLPAT 102\r\n"));

    // A work file that cannot be made leaves the plain list.
    writeFileBytes(path, QByteArray("101\r\n"));
    // A work file in a directory that does not exist throws FileError, and the list keeps its
    // plain form.
    EXPECT_THROW(convertToLpat(path, dir.filePath(QStringLiteral("no/such/PATCHTMP.TMP"))),
                 FileError);
    EXPECT_EQ(readFileBytes(path), QByteArray("101\r\n"));
}

}  // namespace
