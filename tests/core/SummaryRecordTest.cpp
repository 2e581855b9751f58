/*
 * Checks the summary record's description and application texts, which depend on whether the
 * document gave a date and on which line it stood, and that the old table's summary carries the
 * date alone.
 */
#include <gtest/gtest.h>

#include "update/SummaryRecord.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::update;

namespace {

// A date found on the given line, with the lines consumed and present set to the same number.
DocumentDate dated(int line, const char* date) {
    DocumentDate d;
    d.found = true;
    d.dateLine = line;
    d.date = QString::fromLatin1(date);
    d.linesConsumed = line;
    d.linesPresent = line;
    return d;
}

const QString kAdvice = QStringLiteral("If the date above is more than 5 weeks ago please update.");

}  // namespace

TEST(SummaryRecord, DescriptionDependsOnWhereTheDateStood) {
    const QDate today(2024, 3, 7);
    const QString dated1 =
        QStringLiteral("Data obtained from full.out dated 12/03/24\r\n\r\n") + kAdvice;
    const QString dated3 =
        QStringLiteral("Data obtained from full.out dated 12/03/24\r\n\r\n\r\n") + kAdvice;
    EXPECT_EQ(summaryDescription(dated(1, "12/03/24"), today), dated1);
    EXPECT_EQ(summaryDescription(dated(2, "12/03/24"), today), dated1);
    EXPECT_EQ(summaryDescription(dated(3, "12/03/24"), today), dated3);
    EXPECT_EQ(summaryDescription(dated(4, "12/03/24"), today), dated3);
    // the date is passed on as the document has it
    EXPECT_EQ(summaryDescription(dated(1, " 1/ 2/9"), today),
              QStringLiteral("Data obtained from full.out dated  1/ 2/9\r\n\r\n") + kAdvice);
}

// With no date, today's date is written as day, month and four-digit year, and the advice speaks
// of the database's age instead.
TEST(SummaryRecord, WithoutDateNamesToday) {
    EXPECT_EQ(summaryDescription(DocumentDate{}, QDate(2024, 3, 7)),
              QStringLiteral("Data obtained from full.out.  Date created 07/03/2024\r\n\r\n\r\n"
                             "If this database is older than 5 weeks please update."));
}

TEST(SummaryRecord, CarriesOnlyDescriptionAndApplication) {
    const PatchRecord r = buildSummaryRecord(dated(2, "01/01/25"), QDate(2025, 1, 9),
                                             QStringLiteral("http://support/nyvo"));
    EXPECT_EQ(
        r.application,
        QStringLiteral("The updated access database can be downloaded from the Nyvo Technical "
                       "Support intranet site.  http://support/nyvo"));
    // Clearing the two filled fields must leave a default record, so every other field stays
    // empty, and the recommended value is checked to be null as well.
    PatchRecord rest = r;
    rest.description.clear();
    rest.application.clear();
    EXPECT_EQ(rest, PatchRecord{});
    EXPECT_TRUE(r.recommended.isNull());
}

TEST(SummaryRecord, OldTableGetsTheDateAlone) {
    const OldPatchRecord r = buildOldSummaryRecord(dated(4, "30/11/01"));
    EXPECT_EQ(r.description, QStringLiteral("Data obtained from full.out dated 30/11/01"));
    OldPatchRecord rest = r;
    rest.description.clear();
    EXPECT_EQ(rest, OldPatchRecord{});
}
