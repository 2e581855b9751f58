#include <gtest/gtest.h>

#include "browser/SearchFilter.h"
#include "database/DataSource.h"
#include "database/Schema.h"
#include "support/FixtureDb.h"

using namespace wendle;
using namespace wendle::test;

namespace {

// Rows that each set one condition apart from the others.
class SearchStatement : public ::testing::Test {
protected:
    void SetUp() override {
        // The summary record: no patch number, no recommended value.
        fx.addPatch({{field::Description, QStringLiteral("Data obtained from full.out dated x")},
                     {field::Application, QStringLiteral("The updated access database")}});
        fx.addPatch(patchRow(
            "P1", "Routing fault",
            {{field::Recommended, "R"}, {field::Application, "DPNSS routing"}, {"3 2 201", "Y"}}));
        fx.addPatch(patchRow("P2", "it's a quote", {{field::Status, "W/D"}, {"3 2 201", "I"}}));
        fx.addPatch(
            patchRow("P3", "ACD queue",
                     {{field::Status, "STALLED"}, {field::Application, "acd"}, {"3 2 201", "L"}}));
        fx.addPatch(
            patchRow("P4", "Console lamp",
                     {{field::Status, "s/c"}, {field::Product, "L/T"}, {field::Flags, " SCTY"}}));
        fx.addPatch(patchRow("P5", "Digit 7 in text", {{field::Recommended, QString()}}));
        fx.addPatch(patchRow("P6", "Hash # sign Hash", {{field::Status, "EXPORT"}}));
        fx.addPatch(patchRow("P7", "no application", {{field::Application, QString()}}));
    }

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

struct FilterCase {
    const char* what;
    std::function<void(SearchFilter&)> set;
    QStringList expected;
};

}  // namespace

TEST_F(SearchStatement, FiltersAgainstRows) {
    const QStringList all{"P1", "P2", "P3", "P4", "P6", "P7"};
    const std::vector<FilterCase> cases = {
        {"defaults leave out rows without a recommended value", [](SearchFilter&) {}, all},
        {"text in the description", [](SearchFilter& f) { f.searchString = "ROUTING"; }, {"P1"}},
        {"text in the flags", [](SearchFilter& f) { f.searchString = "scty"; }, {"P4"}},
        {"text in the product", [](SearchFilter& f) { f.searchString = "L/T"; }, {"P4"}},
        {"a quote is searched for", [](SearchFilter& f) { f.searchString = "it's"; }, {"P2"}},
        {"one blank", [](SearchFilter& f) { f.searchString = " "; }, all},
        {"a hash is any digit", [](SearchFilter& f) { f.searchString = "P#"; }, all},
        {"token text", [](SearchFilter& f) { f.searchString = "Hash"; }, {"P6"}},
        {"application keyword, letter case ignored",
         [](SearchFilter& f) { f.applicationKeyword = f.applicationCaption = "ACD"; },
         {"P3"}},
        {"recommended only", [](SearchFilter& f) { f.recommended = true; }, {"P1"}},
        {"level with incorporated", [](SearchFilter& f) { f.level = 0; }, {"P1", "P2", "P3"}},
        {"level without incorporated",
         [](SearchFilter& f) {
             f.level = 0;
             f.incorporated = false;
         },
         {"P1", "P3"}},
        {"incorporated alone changes nothing", [](SearchFilter& f) { f.incorporated = false; },
         all},
        {"two statuses",
         [](SearchFilter& f) {
             f.statusAll = false;
             f.statuses[0] = f.statuses[1] = true;  // RELEASED, W/D
         },
         {"P1", "P2", "P7"}},
        {"superseded keyword finds upper case too... and the stored lower case",
         [](SearchFilter& f) {
             f.statusAll = false;
             f.statuses[5] = true;
         },
         {"P4"}},
        {"no status ticked and not all: nothing", [](SearchFilter& f) { f.statusAll = false; }, {}},
        {"no match", [](SearchFilter& f) { f.searchString = "zzz"; }, {}},
    };
    for (const FilterCase& c : cases) {
        SearchFilter filter;
        c.set(filter);
        EXPECT_EQ(run(filter.searchQuery()), c.expected) << c.what;
    }
}

TEST_F(SearchStatement, ResetListsEveryRowWithTheSummaryFirst) {
    EXPECT_EQ(run(SearchFilter::resetQuery(QString())),
              (QStringList{"(summary)", "P1", "P2", "P3", "P4", "P5", "P6", "P7"}));
    // The flags field is not searched by Reset's statement.
    EXPECT_EQ(run(SearchFilter::resetQuery(QStringLiteral("SCTY"))), QStringList{});
}

TEST(SearchFilterText, ParameterTextAndDefaultState) {
    SearchFilter f;
    EXPECT_EQ(f.searchParameterText(),
              QStringLiteral("Search Parameters : Software = \"All\" Application = \"All\"\r\n"
                             "Status = \"All\" "));
    EXPECT_TRUE(f.isDefault());
    f.statusAll = false;
    f.statuses[0] = f.statuses[1] = true;
    f.statusText = f.computeStatusText();
    f.searchString = QStringLiteral("a \"b\"");
    f.recommended = true;
    f.levelName = QStringLiteral("3 2 201");
    f.applicationCaption = QStringLiteral("DPNSS");
    EXPECT_EQ(
        f.searchParameterText(),
        QStringLiteral("Search Parameters : Software = \"3 2 201\" Application = \"DPNSS\"\r\n"
                       "Status = \"RELEASED, W/D\"\r\nSearch String = \"a \"b\"\" and "
                       "Recommended Patches Only"));
    EXPECT_FALSE(f.isDefault());

    SearchFilter blank;
    blank.searchString = QStringLiteral(" ");
    EXPECT_TRUE(blank.isDefault());
    blank.levelReference = QStringLiteral("[3 2 201]");
    EXPECT_FALSE(blank.isDefault());
    EXPECT_EQ(blank.resetFailureText(),
              QStringLiteral("Search Parameters : Software = \"[3 2 201]\" & \"*\""));
}
