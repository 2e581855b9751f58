#include <gtest/gtest.h>

#include "database/DataSource.h"
#include "database/Schema.h"
#include "old/StatusLookup.h"
#include "support/FixtureDb.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::old;
using namespace wendle::test;

namespace {

// The first row of FULL OUT for an old patch: each of number, class and issue only has to
// occur in its field.
TEST(StatusLookup, ContainmentOnNumberClassAndIssue) {
    FixtureDb fx;
    fx.addPatch({{field::Description, QStringLiteral("summary")}});
    fx.addPatch(patchRow("123", "a", {{field::Issue, "11"}, {field::Status, "W/D"}}));
    fx.addPatch(patchRow("12", "b", {{field::Class, "B"}, {field::Status, "LIMITED"}}));
    fx.addPatch(patchRow("it's", "c", {{field::Status, "S/C"}}));
    fx.addPatch(patchRow("900", "d", {{field::Class, QString()}, {field::Status, "n/r"}}));

    struct Case {
        const char* number;
        const char* patchClass;
        const char* issue;
        const char* status;  // of the first row found, "" for none
    };
    const std::vector<Case> cases = {
        {"12", "A", "1", "W/D"},      // 123 of issue 11 contains 12 of issue 1
        {"12", "B", "1", "LIMITED"},  // class B passes over 123 (class A)
        {"23", "a", "1", "W/D"},      // any part of the number, letter case ignored
        {"12", "A", "2", ""},        {"12", "C", "1", ""}, {"5", "A", "1", ""},
        {"1#", "A", "1", "W/D"},    // pattern characters keep their meaning
        {"it's", "A", "1", "S/C"},  // a quote is part of the value
        {"12", "", "", "W/D"},      // empty texts admit any value...
        {"900", "", "1", ""},       // ...but never a field without one
    };
    for (const Case& c : cases) {
        DataSource ds(fx.db().db(), QStringLiteral("Data2"));
        ds.setRecordSource(statusLookupQuery(QString::fromLatin1(c.number),
                                             QString::fromLatin1(c.patchClass),
                                             QString::fromLatin1(c.issue)));
        ds.refresh();
        const QString status = ds.hasCurrent() ? ds.field(field::Status) : QString();
        EXPECT_EQ(status, QString::fromLatin1(c.status))
            << c.number << "/" << c.patchClass << "/" << c.issue;
    }
}

}  // namespace
