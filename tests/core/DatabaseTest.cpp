/*
 * Tests how a patch database is opened and locked, the order of its schema fields, the DataSource
 * cursor, identifier quoting, and transactions. Each test builds its own FixtureDb with the known
 * password. Tests that need the file free close the fixture and reopen the path themselves.
 * Cross-process behaviour is checked by running the wendle-cli binary with WENDLE_DB_PASSWORD set,
 * so that only the lock can make it fail, and then reading its exit code and standard error.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <memory>

#include "database/DataSource.h"
#include "database/DbError.h"
#include "database/PatchDatabase.h"
#include "database/Schema.h"
#include "database/Sqlite.h"
#include "support/FixtureDb.h"

using namespace wendle;
using namespace wendle::database;
using wendle::test::FixtureDb;
using wendle::test::patchRow;

TEST(PatchDatabase, WrongPasswordFailsTheOpen) {
    FixtureDb fx;
    // The fixture is closed first, so the only handle that opens the file is the one with the
    // wrong password.
    fx.close();
    try {
        PatchDatabase db(fx.path(), QStringLiteral("wrong"));
        FAIL() << "opened with a wrong password";
    } catch (const DbError& e) {
        // 26 is SQLite's result code for a file that is encrypted or not a database.
        EXPECT_EQ(e.code(), 26);
        // The file, and the two causes the engine cannot tell apart.
        EXPECT_EQ(e.message(),
                  QStringLiteral("file is encrypted or is not a database: '%1'. The password may "
                                 "be wrong (the DatabasePassword setting, or WENDLE_DB_PASSWORD "
                                 "when it is set), or the file is not a Wendle database.")
                      .arg(fx.path()));
    }
}

TEST(PatchDatabase, MissingFileIsNotCreated) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("absent.db"));
    // The object is a temporary, so the open is attempted and thrown away; the following check
    // shows that the failed open created no file.
    EXPECT_THROW(PatchDatabase(path, QStringLiteral("x")), DbError);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(PatchDatabase, SchemaHasTheFourTablesInFieldOrder) {
    FixtureDb fx;
    Statement st(fx.db().db(), "SELECT * FROM \"FULL OUT\"");
    // The columns are checked by index, so this catches both the column count and their order,
    // including the per-level columns near the end.
    ASSERT_EQ(st.columnCount(), 28);
    EXPECT_EQ(st.columnName(0), QStringLiteral("PATCH NUMBER"));
    EXPECT_EQ(st.columnName(6), QStringLiteral("SCTY/PRVN/SFTY/PSTN"));
    EXPECT_EQ(st.columnName(10), QStringLiteral("3 2 201"));
    EXPECT_EQ(st.columnName(17), QStringLiteral("3 7 201"));
    EXPECT_EQ(st.columnName(18), QStringLiteral("3 7 002"));
    EXPECT_EQ(st.columnName(27), QStringLiteral("6 4"));
    EXPECT_EQ(oldFullOutFields().size(), 24);
    EXPECT_EQ(oldFullOutFields().at(7), QStringLiteral("2 1"));
    EXPECT_EQ(firmwareFields().size(), 10);
    EXPECT_EQ(firmwareFields().at(9), QStringLiteral("Reason for change"));
    for (const QString& t :
         {table::FullOut, table::OldFullOut, table::Loadpatch, table::Firmware}) {
        EXPECT_TRUE(fx.db().hasTable(t)) << t.toStdString();
    }
}

// A second process must not get the file while this one holds it; windows of this process
// may still open their own handles.
TEST(PatchDatabase, ExclusiveBetweenProcessesSharedWithinOne) {
    FixtureDb fx;
    // A second handle in the same process is allowed, and the process holding the lock does not
    // count as another process.
    PatchDatabase second(fx.path(), FixtureDb::kPassword);  // same process: fine
    EXPECT_FALSE(PatchDatabase::inUseByAnotherProcess(fx.path()));

    QProcess cli;
    // The lambda is called at once to build an environment that carries the password, so the child
    // fails on the lock and not on the password.
    cli.setProcessEnvironment([] {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WENDLE_DB_PASSWORD"), FixtureDb::kPassword);
        return env;
    }());
    cli.start(QStringLiteral(WENDLE_CLI_PATH),
              {QStringLiteral("--db"), fx.path(), QStringLiteral("dump")});
    ASSERT_TRUE(cli.waitForFinished(20000));
    EXPECT_EQ(cli.exitCode(), 2);
    EXPECT_TRUE(QString::fromUtf8(cli.readAllStandardError())
                    .startsWith(QStringLiteral("wendle-cli: ERROR #5: Could not use")))
        << cli.readAllStandardError().toStdString();
}

TEST(PatchDatabase, ReleasedWhenTheLastHandleCloses) {
    FixtureDb fx;
    // Closing the fixture drops the last handle in this process; the child's exit status 0 shows
    // that the lock went with it.
    fx.close();
    QProcess cli;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WENDLE_DB_PASSWORD"), FixtureDb::kPassword);
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(WENDLE_CLI_PATH),
              {QStringLiteral("--db"), fx.path(), QStringLiteral("dump")});
    ASSERT_TRUE(cli.waitForFinished(20000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
}

class DataSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Three rows numbered "1" to "3", so that the first, the last and the moves beyond each
        // end can be told apart.
        for (const char* n : {"1", "2", "3"}) {
            fx.addPatch(
                patchRow(QString::fromLatin1(n), QStringLiteral("row ") + QLatin1String(n)));
        }
    }
    FixtureDb fx;
};

TEST_F(DataSourceTest, MovesAtBothEnds) {
    DataSource ds(fx.db().db(), QStringLiteral("Data1"));
    ds.setRecordSource(Query::wholeTable(table::FullOut));
    // After refresh the cursor stands on the first record, which is why isBOF is false before any
    // move.
    ds.refresh();
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_FALSE(ds.isBOF());
    EXPECT_EQ(ds.field(QStringLiteral("patch number")), QStringLiteral("1"));  // case ignored
    ds.moveLast();
    EXPECT_EQ(ds.field(field::PatchNumber), QStringLiteral("3"));
    // Moving past the last record reaches EOF with no current record; a further moveNext throws,
    // and so does reading a field.
    ds.moveNext();
    EXPECT_TRUE(ds.isEOF());
    EXPECT_FALSE(ds.hasCurrent());
    try {
        ds.moveNext();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No current record."));
    }
    EXPECT_THROW(ds.field(field::PatchNumber), DbError);
    // From EOF, movePrevious goes back to the last record.
    ds.movePrevious();
    EXPECT_EQ(ds.field(field::PatchNumber), QStringLiteral("3"));
    ds.moveFirst();
    // Moving before the first record reaches BOF, where another movePrevious throws; moveNext then
    // returns to the first record.
    ds.movePrevious();
    EXPECT_TRUE(ds.isBOF());
    EXPECT_THROW(ds.movePrevious(), DbError);
    ds.moveNext();
    EXPECT_EQ(ds.field(field::PatchNumber), QStringLiteral("1"));
    EXPECT_TRUE(ds.field(field::Product).isNull());  // no value, not empty text
    EXPECT_THROW(ds.field(QStringLiteral("NO SUCH FIELD")), DbError);
}

TEST_F(DataSourceTest, EmptyResultIsBothEndsAndRefusesMoves) {
    DataSource ds(fx.db().db(), QStringLiteral("Data1"));
    Query q = Query::wholeTable(table::FullOut);
    // ?1 is bound from q.params; "nothing" matches no patch number, so the result is empty.
    q.where = QStringLiteral("wlike(?1, \"PATCH NUMBER\")");
    q.params << QStringLiteral("nothing");
    ds.setRecordSource(q);
    ds.refresh();
    EXPECT_EQ(ds.recordCount(), 0);
    EXPECT_TRUE(ds.isBOF());
    EXPECT_TRUE(ds.isEOF());
    // Pointers to member functions let the one loop check that each of the four moves throws on
    // the empty result.
    for (auto move : {&DataSource::moveFirst, &DataSource::moveLast, &DataSource::moveNext,
                      &DataSource::movePrevious}) {
        EXPECT_THROW((ds.*move)(), DbError);
    }
}

TEST_F(DataSourceTest, FailedRefreshKeepsThePreviousResult) {
    DataSource ds(fx.db().db(), QStringLiteral("Data1"));
    ds.setRecordSource(Query::wholeTable(table::FullOut));
    ds.refresh();
    ds.moveLast();
    // The table does not exist, so refresh throws; the rows already loaded and the position on the
    // last record must survive that.
    ds.setRecordSource(Query::wholeTable(QStringLiteral("NO SUCH TABLE")));
    EXPECT_THROW(ds.refresh(), DbError);
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.field(field::PatchNumber), QStringLiteral("3"));
}

// A double-quoted name that matches no field is read by the engine as a text; a name in
// square brackets never is, so a statement naming a missing field fails.
TEST(QuoteIdentifier, ANameNeverReadsAsAText) {
    FixtureDb fx;
    fx.addPatch(patchRow("101", "Routing fault"));
    EXPECT_EQ(quoteIdentifier(QStringLiteral("FULL OUT")), QStringLiteral("[FULL OUT]"));
    // Inside the brackets, a double quote and an opening bracket are kept as they stand.
    EXPECT_EQ(quoteIdentifier(QStringLiteral("a\"b[c")), QStringLiteral("[a\"b[c]"));
    Statement found(fx.db().db(), QStringLiteral("SELECT ") + quoteIdentifier(field::PatchNumber) +
                                      QStringLiteral(" FROM ") + quoteIdentifier(table::FullOut));
    ASSERT_TRUE(found.step());
    EXPECT_EQ(found.text(0), QStringLiteral("101"));
    try {
        // The statement is prepared in its constructor, so the missing column makes the
        // construction itself throw.
        Statement missing(fx.db().db(), QStringLiteral("SELECT ") +
                                            quoteIdentifier(QStringLiteral("NO SUCH FIELD")) +
                                            QStringLiteral(" FROM ") +
                                            quoteIdentifier(table::FullOut));
        FAIL() << "a missing field was read as a text";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("no such column: NO SUCH FIELD"));
    }
    // Square brackets have no escape: a name that holds the closing one is refused.
    try {
        quoteIdentifier(QStringLiteral("FULL] OUT"));
        FAIL() << "a name with a closing bracket was quoted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("'FULL] OUT' cannot be a table or field name: it holds ']'."));
    }
}

// The handle may close while a transaction is still open (a fixture closed inside one, a
// window closed mid-run): the engine rolls back and the transaction's end touches nothing
// that has gone. The sanitizer build catches the freed connection being written.
TEST(TransactionTest, DatabaseClosedInsideATransactionRollsBackAndEndsCleanly) {
    FixtureDb fx;
    fx.addPatch(patchRow("101", "Routing fault"));
    const QString path = fx.path();
    fx.close();
    {
        // The handle is held through a unique_ptr so that it can be destroyed while tx is still in
        // scope.
        auto db = std::make_unique<Database>(path, FixtureDb::kPassword);
        Transaction tx(*db);
        db->exec(QStringLiteral("DELETE FROM ") + quoteIdentifier(table::FullOut));
        db.reset();
        // The handle has gone, so commit throws, and tx's destructor must not write to the freed
        // connection.
        EXPECT_THROW(tx.commit(), DbError);
    }
    Database reopened(path, FixtureDb::kPassword);
    Statement count(reopened,
                    QStringLiteral("SELECT count(*) FROM ") + quoteIdentifier(table::FullOut));
    ASSERT_TRUE(count.step());
    // A count of 1 shows that the uncommitted DELETE was rolled back when the handle closed.
    EXPECT_EQ(count.int64(0), 1);
    // The reset lets the same statement be stepped again after the next transaction.
    count.reset();
    // A transaction that outlives nothing still works as before on the new handle.
    {
        Transaction tx(reopened, Transaction::Kind::Deferred);
        reopened.exec(QStringLiteral("DELETE FROM ") + quoteIdentifier(table::FullOut));
        tx.commit();
    }
    count.reset();
    ASSERT_TRUE(count.step());
    // Here the DELETE was committed, so the table is empty.
    EXPECT_EQ(count.int64(0), 0);
}
