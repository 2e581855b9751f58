#include <gtest/gtest.h>

#include <vector>

#include "database/DbError.h"
#include "database/Schema.h"
#include "database/Sqlite.h"
#include "support/FixtureDb.h"

using namespace wendle;
using namespace wendle::database;
using wendle::test::FixtureDb;
using wendle::test::storedStatement;
using wendle::test::tableText;

// Each name is one name whatever it holds, and the engine keeps the statement as written but
// for IF NOT EXISTS, so a table made either way reads the same as in earlier databases.
TEST(CreateTable, TheEngineKeepsTheStatementAsWritten) {
    struct Case {
        QString table;
        std::vector<ColumnDeclaration> columns;
        TableCreation creation;
        QString stored;
    };
    const Case cases[] = {
        {"A b/c", textColumns({"SCTY/PRVN/SFTY/PSTN", "Reason for change"}), TableCreation::New,
         "CREATE TABLE [A b/c] ([SCTY/PRVN/SFTY/PSTN] TEXT, [Reason for change] TEXT)"},
        {"LAST UPDATE CHANGES", textColumns({"KIND", "OLD VALUE"}), TableCreation::IfMissing,
         "CREATE TABLE [LAST UPDATE CHANGES] ([KIND] TEXT, [OLD VALUE] TEXT)"},
        {"PATCH LAST CHANGED",
         {{"PATCH NUMBER", "TEXT PRIMARY KEY"}, {"UPDATE NUMBER", "INTEGER"}},
         TableCreation::New,
         "CREATE TABLE [PATCH LAST CHANGED] ([PATCH NUMBER] TEXT PRIMARY KEY, [UPDATE NUMBER] "
         "INTEGER)"},
        {"say \"x\" [y", textColumns({"a\"b[c", " lead"}), TableCreation::IfMissing,
         "CREATE TABLE [say \"x\" [y] ([a\"b[c] TEXT, [ lead] TEXT)"},
    };
    FixtureDb fx;
    Database& db = fx.db().db();
    for (const Case& c : cases) {
        createTable(db, c.table, c.columns, c.creation);
        EXPECT_EQ(storedStatement(db, c.table), c.stored) << c.table.toStdString();
        Statement columns(db, QStringLiteral("SELECT * FROM ") + quoteIdentifier(c.table));
        ASSERT_EQ(size_t(columns.columnCount()), c.columns.size()) << c.table.toStdString();
        for (size_t i = 0; i < c.columns.size(); ++i) {
            EXPECT_EQ(columns.columnName(int(i)), c.columns[i].name) << c.table.toStdString();
        }
    }
}

// The tables of a new database as every earlier one declared them.
TEST(CreateTable, ANewDatabaseDeclaresItsTablesAsBefore) {
    FixtureDb fx;
    const Database& db = fx.db().db();
    EXPECT_EQ(storedStatement(db, table::Loadpatch),
              "CREATE TABLE [Loadpatch] ([PATCH NUMBER] TEXT, [ISSUE] TEXT, [software] TEXT)");
    EXPECT_EQ(storedStatement(db, table::Firmware),
              "CREATE TABLE [UK FIRMWARE] ([CARD] TEXT, [PWA CODE] TEXT, [FIRMWARE] TEXT, "
              "[FIRM VERSION] TEXT, [PROM] TEXT, [PROM VERSION] TEXT, [ID] TEXT, [DATE] TEXT, "
              "[ENTERED BY] TEXT, [Reason for change] TEXT)");
    EXPECT_TRUE(storedStatement(db, table::FullOut)
                    .startsWith("CREATE TABLE [FULL OUT] ([PATCH NUMBER] TEXT, [ISSUE] TEXT, "))
        << storedStatement(db, table::FullOut).toStdString();
    EXPECT_TRUE(storedStatement(db, table::FullOut).endsWith(", [6 3] TEXT, [6 4] TEXT)"));
}

// IfMissing leaves a table of that name, in any letter case, with its own fields and rows;
// New refuses it.
TEST(CreateTable, IfMissingLeavesTheTableThatIsThere) {
    FixtureDb fx;
    fx.addLoadpatch("100", "2", "3.2.201");
    Database& db = fx.db().db();
    const QString before = storedStatement(db, table::Loadpatch);
    createTable(db, "LOADPATCH", textColumns({"OTHER"}), TableCreation::IfMissing);
    EXPECT_EQ(storedStatement(db, table::Loadpatch), before);
    EXPECT_EQ(tableText(db, table::Loadpatch), QStringList{"100|2|3.2.201"});
    EXPECT_THROW(createTable(db, table::Loadpatch, textColumns({"OTHER"})), DbError);
    EXPECT_EQ(storedStatement(db, table::Loadpatch), before);
}

// A name that holds ']' cannot be bracketed: nothing is made.
TEST(CreateTable, ANameWithAClosingBracketMakesNothing) {
    FixtureDb fx;
    Database& db = fx.db().db();
    EXPECT_THROW(createTable(db, "a]b", textColumns({"x"})), DbError);
    EXPECT_THROW(createTable(db, "ab", textColumns({"x", "y]"})), DbError);
    EXPECT_FALSE(hasTable(db, "a]b"));
    EXPECT_FALSE(hasTable(db, "ab"));
}
