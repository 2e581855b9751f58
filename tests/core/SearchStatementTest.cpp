/*
 * Checks that SearchFilter's menu state, the texts it shows and the statements it builds stay in
 * step, by running each statement over a small fixture table and comparing the patch numbers it
 * returns. The fixture rows each differ in one condition, so a missing or extra number points at
 * one clause. click() replays a short script of menu actions on a fresh filter, state() flattens
 * the filter into one line, and run() lists what a statement finds in its own order. A derived
 * fixture repeats the cases over the old table, where filters on fields that table lacks must have
 * no effect.
 */
#include <gtest/gtest.h>

#include "browser/SearchFilter.h"
#include "database/DataSource.h"
#include "database/Schema.h"
#include "support/FixtureDb.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::browser;
using namespace wendle::test;

// Reaches a state of the filter that no click leaves behind.
namespace wendle::browser {
struct SearchFilterTestAccess {
    // Clears the All flag without ticking any item, a combination toggleStatus never leaves
    // behind, as the S0 S1 S0 S1 case shows.
    static void untickStatusAll(SearchFilter& f) { f.m_statusAll = false; }
};
}  // namespace wendle::browser

namespace {

// Rows that each set one condition apart from the others.
class SearchStatement : public ::testing::Test {
protected:
    // P5 has a null recommended value and the summary record has none at all, so neither appears
    // in any searchQuery case here, while resetQuery, which has no recommended test, lists both.
    void SetUp() override {
        // The summary record: no patch number, no recommended value.
        fx.addPatch({{field::Description, QStringLiteral("Data obtained from full.out dated x")},
                     {field::Application, QStringLiteral("The updated access database")}});
        // P1 is the only recommended row, so the R case finds P1 alone; its Y cell in column 3 2
        // 201 admits it under level L0.
        fx.addPatch(patchRow(
            "P1", "Routing fault",
            {{field::Recommended, "R"}, {field::Application, "DPNSS routing"}, {"3 2 201", "Y"}}));
        fx.addPatch(patchRow("P2", "it's a quote", {{field::Status, "W/D"}, {"3 2 201", "I"}}));
        fx.addPatch(
            patchRow("P3", "ACD queue",
                     {{field::Status, "STALLED"}, {field::Application, "acd"}, {"3 2 201", "L"}}));
        // Status is stored in lower case and the flags cell starts with a blank, so the S5 status
        // test and the T:scty search must match whatever the case and position.
        fx.addPatch(
            patchRow("P4", "Console lamp",
                     {{field::Status, "s/c"}, {field::Product, "L/T"}, {field::Flags, " SCTY"}}));
        fx.addPatch(patchRow("P5", "Digit 7 in text", {{field::Recommended, QString()}}));
        // Find's answer "#" shows as "Hash" in the search text and matches only this row, while
        // "P#" matches every listed row.
        fx.addPatch(patchRow("P6", "Hash # sign Hash", {{field::Status, "EXPORT"}}));
        // A null application must not drop the row while no application is chosen, so P7 stays in
        // every all list.
        fx.addPatch(patchRow("P7", "no application", {{field::Application, QString()}}));
    }

    // Builds a fresh DataSource over the statement and walks it record by record in the
    // statement's own order, so each expected list also checks the order; a null patch number
    // marks the summary record.
    QStringList run(const Query& q) {
        DataSource ds(fx.db().db(), QStringLiteral("Data1"));
        ds.setRecordSource(q);
        ds.refresh();
        QStringList numbers;
        for (int i = 0; i < ds.recordCount(); ++i) {
            if (i == 0) {
                ds.moveFirst();
            } else {
                ds.moveNext();
            }
            const QString n = ds.field(field::PatchNumber);
            numbers << (n.isNull() ? QStringLiteral("(summary)") : n);
        }
        return numbers;
    }

    FixtureDb fx;
};

// Menu clicks, blank-separated: "L3" level item 3, "L-" level "&All", "A0" / "A-" the same
// for applications, "S1" / "S-" for statuses, "R" Recommended, "I" Incorporated, "T:text"
// Find's answer (up to the next blank), "X" Reset.
void click(SearchFilter& f, const QString& clicks) {
    // Splitting on blanks means a Find answer can hold no blank, and a bare "T:" sets an empty
    // text.
    for (const QString& c : clicks.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A "-" after the letter means the All item, -1; otherwise the rest is read as a number,
        // which for R, I, X and T is empty or text, gives 0 and goes unused.
        const int index = c.mid(1) == QStringLiteral("-") ? -1 : c.mid(1).toInt();
        switch (c.at(0).toLatin1()) {
            case 'L':
                f.selectLevel(index);
                break;
            case 'A':
                f.selectApplication(index);
                break;
            case 'S':
                f.toggleStatus(index);
                break;
            case 'R':
                f.setRecommended(!f.recommended());
                break;
            case 'I':
                f.setIncorporated(!f.incorporated());
                break;
            case 'T':
                f.setSearchText(c.mid(2));
                break;
            case 'X':
                f.reset();
                break;
            default:
                ADD_FAILURE() << "unknown click " << c.toStdString();
        }
    }
}

// What a filter shows after the clicks: ticks, then texts, then whether First counts it
// as the default state.
QString state(const SearchFilter& f) {
    QStringList ticked;
    for (size_t i = 0; i < f.statuses().size(); ++i) {
        if (f.statuses()[i]) {
            ticked << QString::number(i);
        }
    }
    // Ticks come first, then the seven texts, then the default verdict; a new filter gives "L-1
    // A-1 SAll I | All | All | * | All | All |  | default". The five single-argument arg calls
    // fill %1 to %5 and the six-string call fills %6 to %11 in order, leaving %12 for the last
    // call.
    return QStringLiteral("L%1 A%2 S%3%4%5 | %6 | %7 | %8 | %9 | %10 | %11 | %12")
        .arg(f.level())
        .arg(f.application())
        .arg(f.statusAll() ? QStringLiteral("All") : ticked.join(QLatin1Char(',')))
        .arg(f.recommended() ? QStringLiteral(" R") : QString())
        .arg(f.incorporated() ? QStringLiteral(" I") : QString())
        .arg(f.levelReference(), f.levelName(), f.applicationKeyword(), f.applicationCaption(),
             f.statusText(), f.searchString())
        .arg(f.isDefault() ? QStringLiteral("default") : QStringLiteral("changed"));
}

struct ChangeCase {
    const char* clicks;
    const char* state;
    QStringList rows;
};

}  // namespace

TEST_F(SearchStatement, MenuClicksKeepTicksTextsAndStatementInStep) {
    // Every row but the summary and P5, which lack a recommended value.
    const QStringList all{"P1", "P2", "P3", "P4", "P6", "P7"};
    const std::vector<ChangeCase> cases = {
        {"", "L-1 A-1 SAll I | All | All | * | All | All |  | default", all},
        {"L0",
         "L0 A-1 SAll I | [3 2 201] | 3 2 201 | * | All | All |  | changed",
         {"P1", "P2", "P3"}},
        // "All" names no level, yet keeps the reference that First's test reads.
        {"L0 L-", "L-1 A-1 SAll I | [3 2 201] | All | * | All | All |  | changed", all},
        {"L0 I", "L0 A-1 SAll | [3 2 201] | 3 2 201 | * | All | All |  | changed", {"P1", "P3"}},
        {"I", "L-1 A-1 SAll | All | All | * | All | All |  | default", all},
        {"A0", "L-1 A0 SAll I | All | All | ACD | ACD | All |  | changed", {"P3"}},
        {"A0 A-", "L-1 A-1 SAll I | All | All | * | All | All |  | default", all},
        {"A17", "L-1 A17 SAll I | All | All | qel | qel | All |  | changed", {}},
        {"S0 S1",
         "L-1 A-1 S0,1 I | All | All | * | All | RELEASED, W/D |  | changed",
         {"P1", "P2", "P7"}},
        {"S0 S1 S0", "L-1 A-1 S1 I | All | All | * | All | W/D |  | changed", {"P2"}},
        // Unticking the last ticked status brings "All" back.
        {"S0 S1 S0 S1", "L-1 A-1 SAll I | All | All | * | All | All |  | default", all},
        {"S7 S8 S-", "L-1 A-1 SAll I | All | All | * | All | All |  | default", all},
        {"S7 S8 S- S2", "L-1 A-1 S2 I | All | All | * | All | STALLED |  | changed", {"P3"}},
        // The stored "s/c" and an upper-case "S/C" both match the keyword.
        {"S5", "L-1 A-1 S5 I | All | All | * | All | s/c |  | changed", {"P4"}},
        {"R", "L-1 A-1 SAll R I | All | All | * | All | All |  | default", {"P1"}},
        {"T:ROUTING", "L-1 A-1 SAll I | All | All | * | All | All | ROUTING | changed", {"P1"}},
        {"T:scty", "L-1 A-1 SAll I | All | All | * | All | All | scty | changed", {"P4"}},
        {"T:L/T", "L-1 A-1 SAll I | All | All | * | All | All | L/T | changed", {"P4"}},
        {"T:it's", "L-1 A-1 SAll I | All | All | * | All | All | it's | changed", {"P2"}},
        {"T:P#", "L-1 A-1 SAll I | All | All | * | All | All | P# | changed", all},
        {"T:#", "L-1 A-1 SAll I | All | All | * | All | All | Hash | changed", {"P6"}},
        {"T:zzz", "L-1 A-1 SAll I | All | All | * | All | All | zzz | changed", {}},
        {"T:zzz T:", "L-1 A-1 SAll I | All | All | * | All | All |  | default", all},
        // Reset leaves Incorporated as it was.
        {"L3 A8 S0 R I T:x X", "L-1 A-1 SAll | All | All | * | All | All |  | default", all},
    };
    // A fresh filter per case, so no click carries over; the clicks string is printed with a
    // failure to name the case.
    for (const ChangeCase& c : cases) {
        SearchFilter filter;
        click(filter, QString::fromLatin1(c.clicks));
        EXPECT_EQ(state(filter), QString::fromLatin1(c.state)) << c.clicks;
        EXPECT_EQ(run(filter.searchQuery()), c.rows) << c.clicks;
    }
}

TEST_F(SearchStatement, OneBlankSearchesForABlankYetCountsAsDefault) {
    SearchFilter filter;
    filter.setSearchText(QStringLiteral(" "));
    EXPECT_TRUE(filter.isDefault());
    // Every row has a blank in a searched field, but the summary lacks a recommended value.
    EXPECT_EQ(run(filter.searchQuery()), (QStringList{"P1", "P2", "P3", "P4", "P6", "P7"}));
}

TEST_F(SearchStatement, NoStatusTickedAdmitsNothing) {
    // A state no click leaves behind: an unticked item tests for a blank, which no status holds.
    SearchFilter filter;
    SearchFilterTestAccess::untickStatusAll(filter);
    EXPECT_EQ(run(filter.searchQuery()), QStringList{});
}

TEST_F(SearchStatement, ResetListsEveryRowWithTheSummaryFirst) {
    SearchFilter filter;
    // resetQuery has no recommended test, so P5 and the summary row come back too.
    EXPECT_EQ(run(filter.resetQuery()),
              (QStringList{"(summary)", "P1", "P2", "P3", "P4", "P5", "P6", "P7"}));
    // The flags field is not searched by Reset's statement.
    filter.setSearchText(QStringLiteral("SCTY"));
    EXPECT_EQ(run(filter.resetQuery()), QStringList{});
}

TEST(SearchFilterText, ParameterTextAndDefaultState) {
    SearchFilter f;
    // The default text ends with a blank after the status and has no search string or recommended
    // part.
    EXPECT_EQ(f.searchParameterText(),
              QStringLiteral("Search Parameters : Software = \"All\" Application = \"All\"\r\n"
                             "Status = \"All\" "));
    EXPECT_TRUE(f.isDefault());
    // S0 S1 ticks RELEASED and W/D, L0 picks 3 2 201 and A8 picks DPNSS, each named in the text
    // below; R adds the Recommended clause.
    click(f, QStringLiteral("S0 S1 R L0 A8"));
    f.setSearchText(QStringLiteral("a \"b\""));
    // The quotes inside the search text are written as they are, not doubled.
    EXPECT_EQ(
        f.searchParameterText(),
        QStringLiteral("Search Parameters : Software = \"3 2 201\" Application = \"DPNSS\"\r\n"
                       "Status = \"RELEASED, W/D\"\r\nSearch String = \"a \"b\"\" and "
                       "Recommended Patches Only"));
    EXPECT_FALSE(f.isDefault());

    SearchFilter blank;
    blank.setSearchText(QStringLiteral(" "));
    EXPECT_TRUE(blank.isDefault());
    // L- after L0 keeps the bracketed reference, so the filter is no longer default and
    // resetFailureText reports that reference with the * keyword.
    click(blank, QStringLiteral("L0 L-"));
    EXPECT_FALSE(blank.isDefault());
    EXPECT_EQ(blank.resetFailureText(),
              QStringLiteral("Search Parameters : Software = \"[3 2 201]\" & \"*\""));
}

namespace {

// OLD FULL OUT: no status, recommended or SCTY field, and an "I" cell never counts.
class OldSearchStatement : public SearchStatement {
protected:
    // A summary row and three patches, each with a value in column 3 7 002 and O2 also in column 2
    // 1.
    void SetUp() override {
        old({{field::Description, QStringLiteral("Data obtained from full.out dated x")},
             {field::Application, QStringLiteral("The updated access database")}});
        old(oldRow("O1", "Routing fault", {{"3 7 002", "Y"}, {field::Application, "DPNSS"}}));
        old(oldRow("O2", "Lamp", {{"3 7 002", "I"}, {"2 1", "Y"}}));
        old(oldRow("O3", "Queue", {{"3 7 002", "L"}, {field::Product, "L/T"}}));
    }
    void old(const FixtureDb::Row& row) { fx.add(table::OldFullOut, row); }
    // Each old row starts with issue 1 and the Call handling application; extra cells then replace
    // the default of the same field, which is how O1 becomes the only DPNSS row.
    static FixtureDb::Row oldRow(const QString& number, const QString& description,
                                 const FixtureDb::Row& extra) {
        FixtureDb::Row row{{field::PatchNumber, number},
                           {field::Issue, QStringLiteral("1")},
                           {field::Description, description},
                           {field::Application, QStringLiteral("Call handling")}};
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            row.insert(it.key(), it.value());
        }
        return row;
    }
};

}  // namespace

TEST_F(OldSearchStatement, OldLevelsAndNoStatusFilters) {
    const QStringList all{"(summary)", "O1", "O2", "O3"};
    const std::vector<ChangeCase> cases = {
        // Without a recommended test the summary record passes the search too.
        {"", "L-1 A-1 SAll I | All | All | * | All | All |  | default", all},
        // Menu order puts "3.7.002" after "3.7.101", last of the 17.
        {"L16", "L16 A-1 SAll I | [3 7 002] | 3 7 002 | * | All | All |  | changed", {"O1", "O3"}},
        {"L0", "L0 A-1 SAll I | [2 1] | 2 1 | * | All | All |  | changed", {"O2"}},
        {"A8", "L-1 A8 SAll I | All | All | DPNSS | DPNSS | All |  | changed", {"O1"}},
        // The filters the old table lacks do nothing.
        {"S1 R I L16",
         "L16 A-1 SAll I | [3 7 002] | 3 7 002 | * | All | All |  | changed",
         {"O1", "O3"}},
        {"T:l/t", "L-1 A-1 SAll I | All | All | * | All | All | l/t | changed", {"O3"}},
    };
    for (const ChangeCase& c : cases) {
        // Built over the old table, where L0 is 2 1 and L16 is 3 7 002.
        SearchFilter filter(oldTable());
        click(filter, QString::fromLatin1(c.clicks));
        EXPECT_EQ(state(filter), QString::fromLatin1(c.state)) << c.clicks;
        EXPECT_EQ(run(filter.searchQuery()), c.rows) << c.clicks;
        // No case may mention Recommended, not even after R is clicked.
        EXPECT_FALSE(filter.searchParameterText().contains(QStringLiteral("Recommended")));
    }
    SearchFilter reset(oldTable());
    EXPECT_EQ(run(reset.resetQuery()), all);
}
