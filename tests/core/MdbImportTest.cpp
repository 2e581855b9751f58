/*
 * Checks importing tables from Jet (Access .mdb) files into the patch database, both by calling
 * importMdb directly and by running wendle-cli. Before each test the fixture makes a fresh patch
 * database and an all-default ini in a temporary folder. Helpers make altered copies of the data
 * files (bytes replaced, overwritten or cut short) and read back fields, rows or a whole-database
 * snapshot. Failed and cancelled imports are judged by comparing snapshots taken before and after
 * them. Some tests run a copied wendle-cli as a separate process beside a shell script that
 * answers with bytes built by JetFrameWriter.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <ostream>
#include <sstream>

#include "CliCommand.h"
#include "database/JetFrameWriter.h"
#include "database/MdbImport.h"
#include "database/PatchDatabase.h"
#include "database/Schema.h"
#include "database/Settings.h"
#include "database/Sqlite.h"
#include "support/FaultyRead.h"

using namespace wendle;
using namespace wendle::database;

// Failure messages show texts rather than bytes.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// WENDLE_TEST_DATA comes from the build; the name is appended after a slash with no check that the
// file exists.
QString fixture(const QString& name) { return QStringLiteral(WENDLE_TEST_DATA "/") + name; }

// Uses EXPECT rather than ASSERT because ASSERT cannot be used in a function that returns a value;
// if the open fails, the failure is recorded and an empty array comes back.
QByteArray readAll(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// A failed ASSERT here leaves only writeAll, so the caller keeps running. Truncate makes a
// rewritten file hold only the new bytes, which matters where one file is rewritten for each case.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class MdbImportTest : public ::testing::Test {
protected:
    // The ini has to exist before cliPassword reads Settings from it. The database is created with
    // the password the command line would use, so cli::run and the separate wendle-cli processes
    // can open the same patch.db.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        writeAll(ini(), QByteArray());  // all defaults
        m_db = PatchDatabase::create(path(QStringLiteral("patch.db")), cliPassword());
    }

    QString ini() const { return path(QStringLiteral("wendle.ini")); }
    // The password wendle-cli opens the database with.
    QString cliPassword() const {
        // A non-empty environment value wins; an empty one counts as unset, and the ini's password
        // is used instead.
        const QString envPassword = qEnvironmentVariable("WENDLE_DB_PASSWORD");
        return envPassword.isEmpty() ? Settings(ini()).databasePassword() : envPassword;
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A copy of a fixture with every occurrence of some bytes replaced by as many others.
    QString patchedCopy(const QString& name,
                        const std::vector<std::pair<QByteArray, QByteArray>>& replacements) {
        // Replacements run in order, each on the result of the ones before, and
        // QByteArray::replace changes every occurrence. Equal lengths keep every other byte at its
        // offset. The checks are EXPECTs, so a bad pair is reported but the copy is still written.
        QByteArray bytes = readAll(fixture(name));
        for (const auto& [from, to] : replacements) {
            EXPECT_EQ(from.size(), to.size());
            EXPECT_TRUE(bytes.contains(from)) << from.toStdString();
            bytes.replace(from, to);
        }
        const QString copy = path(QStringLiteral("patched-") + name);
        writeAll(copy, bytes);
        return copy;
    }

    // A copy of a fixture with the bytes at offset overwritten.
    QString overwrittenCopy(const QString& name, qint64 offset, const QByteArray& bytes) {
        // The offset is part of the copy's name, so two copies of one fixture overwritten at
        // different offsets do not overwrite each other.
        QByteArray all = readAll(fixture(name));
        EXPECT_LE(offset + bytes.size(), all.size());
        all.replace(offset, bytes.size(), bytes);
        const QString copy = path(QStringLiteral("at-%1-").arg(offset) + name);
        writeAll(copy, all);
        return copy;
    }

    // The size is part of the name for the same reason: two cuts of nwind.mdb can exist at once.
    QString truncatedCopy(const QString& name, qint64 size) {
        const QString copy = path(QStringLiteral("cut-%1-").arg(size) + name);
        writeAll(copy, readAll(fixture(name)).left(size));
        return copy;
    }

    // No row is stepped; the names come from the prepared SELECT alone, which gives the columns in
    // table order.
    QStringList fields(const QString& table) {
        Statement st(m_db->db(), QStringLiteral("SELECT * FROM ") + quoteIdentifier(table));
        QStringList names;
        for (int c = 0; c < st.columnCount(); ++c) {
            names << st.columnName(c);
        }
        return names;
    }

    // ORDER BY rowid gives the rows in the order they were inserted, so tests can index rows such
    // as the seventh row of Order Details. Tests rely on text() giving a null QString for SQL
    // NULL.
    std::vector<QStringList> rows(const QString& table) {
        Statement st(m_db->db(), QStringLiteral("SELECT * FROM ") + quoteIdentifier(table) +
                                     QStringLiteral(" ORDER BY rowid"));
        std::vector<QStringList> out;
        while (st.step()) {
            QStringList row;
            for (int c = 0; c < st.columnCount(); ++c) {
                row << st.text(c);
            }
            out.push_back(row);
        }
        return out;
    }

    // Every table with its fields and rows, NULL told apart from text.
    QString snapshot() {
        // Tables are sorted by name, so two snapshots of the same content are equal. Each table
        // gives a header line of its fields and then a line per row; "<null>|" keeps NULL apart
        // from an empty text, which would give just "|".
        Statement st(m_db->db(), "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
        QStringList tables;
        while (st.step()) {
            tables << st.text(0);
        }
        QString out;
        for (const QString& t : tables) {
            out += t + QLatin1Char('|') + fields(t).join(QLatin1Char('|')) + QLatin1Char('\n');
            for (const QStringList& row : rows(t)) {
                for (const QString& v : row) {
                    out += v.isNull() ? QStringLiteral("<null>|") : v + QLatin1Char('|');
                }
                out += QLatin1Char('\n');
            }
        }
        return out;
    }

    // The Loadpatch insert gives no column list, so it needs the created table to have exactly
    // three columns.
    void seed() {
        m_db->db().exec("INSERT INTO Loadpatch VALUES ('AB12', 'C', '3.1.0 issue 4')");
        m_db->db().exec("INSERT INTO \"FULL OUT\" (\"PATCH NUMBER\", ISSUE) VALUES ('X1', 'A')");
    }

    // Members are destroyed in reverse order, so m_db closes the database before the temporary
    // folder holding it is removed.
    QTemporaryDir m_dir;
    // Tests that run wendle-cli as another process reset this first, so the file is not open
    // twice.
    std::unique_ptr<PatchDatabase> m_db;
};

using Tables = std::vector<std::pair<QString, int64_t>>;

// The names asked for differ in case from the file's names. The result reports the file's spelling
// and the row counts, in the order asked.
TEST_F(MdbImportTest, CopiesJet3TablesNamedInAnyLetterCase) {
    const MdbImportResult result =
        importMdb(*m_db, fixture(QStringLiteral("nwind.mdb")),
                  {QStringLiteral("order details"), QStringLiteral("UMSÄTZE")});
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.tables,
              (Tables{{QStringLiteral("Order Details"), 2155}, {QStringLiteral("Umsätze"), 830}}));

    EXPECT_EQ(fields(QStringLiteral("Order Details")),
              QStringList({"OrderID", "ProductID", "UnitPrice", "Quantity", "Discount"}));
    const auto details = rows(QStringLiteral("Order Details"));
    ASSERT_EQ(details.size(), 2155u);
    EXPECT_EQ(details[0], QStringList({"10248", "11", "14", "12", "0"}));
    // A Single of 0.15 and a Currency of 42.40, without the digits they do not need.
    EXPECT_EQ(details[6], QStringList({"10250", "51", "42.4", "35", "0.15"}));

    EXPECT_EQ(fields(QStringLiteral("Umsätze")),
              QStringList({"OrderID", "CustomerID", "EmployeeID", "OrderDate", "RequiredDate",
                           "ShippedDate", "ShipVia", "Freight", "ShipName", "ShipAddress",
                           "ShipCity", "ShipRegion", "ShipPostalCode", "ShipCountry"}));
    const auto sales = rows(QStringLiteral("Umsätze"));
    ASSERT_EQ(sales.size(), 830u);
    // Only the first ten fields are compared. Dates come out as dd/mm/yyyy text.
    EXPECT_EQ(sales[0].mid(0, 10), QStringList({"10330", "LILAS", "3", "16/11/1994", "14/12/1994",
                                                "28/11/1994", "1", "12.75", "LILA-Supermercado",
                                                "Carrera 52 con Ave. Bolívar #65-98 Llano Largo"}));
    EXPECT_TRUE(sales[1][11].isNull());  // ShipRegion of order 10331
    EXPECT_EQ(sales[2][8], QStringLiteral("Mère Paillarde"));
    EXPECT_EQ(sales[2][11], QStringLiteral("Québec"));
}

TEST_F(MdbImportTest, Jet3TextIsWindows1252AndYesNoIsTrueOrFalse) {
    // 0x80 is the euro sign in Windows-1252 and a control character in Latin-1.
    const QString file = patchedCopy(QStringLiteral("nwind.mdb"),
                                     {{"Chef Anton's Gumbo Mix", "Chef Anton\x80s Gumbo Mix"}});
    // Products is copied from the patched file. The last field is the Yes/No column, which the
    // name of this test says comes out as "True" or "False".
    importMdb(*m_db, file, {QStringLiteral("Products")});
    const auto products = rows(QStringLiteral("Products"));
    ASSERT_EQ(products.size(), 77u);
    EXPECT_EQ(products[0], QStringList({"1", "Chai", "1", "1", "10 boxes x 20 bags", "18", "39",
                                        "0", "10", "False"}));
    // Row index 4 holds product 5, whose name carries the patched byte; it must come out as the
    // euro sign.
    EXPECT_EQ(products[4], QStringList({"5", "Chef Anton€s Gumbo Mix", "2", "2", "36 boxes",
                                        "21.35", "0", "0", "0", "True"}));
}

TEST_F(MdbImportTest, MemoAndOleValuesArriveWhole) {
    importMdb(*m_db, fixture(QStringLiteral("nwind.mdb")),
              {QStringLiteral("Employees"), QStringLiteral("Categories")});
    const auto employees = rows(QStringLiteral("Employees"));
    ASSERT_EQ(employees.size(), 9u);
    const QStringList& nancy = employees[0];
    EXPECT_EQ(nancy[5], QStringLiteral("08/12/1948"));  // BirthDate
    // The memo keeps its CR LF line break as stored.
    EXPECT_EQ(nancy[7], QStringLiteral("507 - 20th Ave. E.\r\nApt. 2A"));
    const QStringList& andrew = employees[1];
    const QString notes = andrew[15];
    // Only length, start and end are compared instead of all 448 characters.
    EXPECT_EQ(notes.size(), 448);
    EXPECT_TRUE(notes.startsWith(QStringLiteral("Andrew received his BTS commercial in 19")));
    EXPECT_TRUE(notes.endsWith(QStringLiteral("Pacific Rim Importers Association.")));
    EXPECT_TRUE(andrew[16].isNull());  // ReportsTo: a Long Integer without a value

    const auto categories = rows(QStringLiteral("Categories"));
    ASSERT_EQ(categories.size(), 8u);
    // The OLE value arrives as hex text, two characters per byte: 10746 bytes give 21492
    // characters, checked at both ends.
    const QString picture = categories[0][3];
    EXPECT_EQ(picture.size(), 21492);  // 10746 bytes spread over several pages
    EXPECT_TRUE(picture.startsWith(QStringLiteral("151C2F00020000000D000E0014002100")));
    EXPECT_TRUE(picture.endsWith(QStringLiteral("00000000C7AD05FE")));
}

TEST_F(MdbImportTest, CopiesJet4Table) {
    const MdbImportResult result =
        importMdb(*m_db, fixture(QStringLiteral("DateTest.mdb")), {QStringLiteral("datetest")});
    EXPECT_EQ(result.tables, (Tables{{QStringLiteral("DateTest"), 6}}));
    EXPECT_EQ(
        fields(QStringLiteral("DateTest")),
        QStringList({"IDCol", "DateTimeCol", "DateCol", "TimeCol", "LongTextCol", "ShortTextCol"}));
    // The three date columns all print as dd/mm/yyyy, and years below 1000 keep four digits
    // ("0632"). In row 5 the C++ text "\\r\\n" is a literal backslash, r, backslash, n; in row 6
    // the break is a real CR LF.
    const std::vector<QStringList> expected = {
        {"1", "02/12/2021", "02/12/2021", "02/12/2021", "Hello", "Hello"},
        {"2", "01/01/9999", "01/01/9999", "01/01/9999", "Year 9999", "Year 1999"},
        {"3", "01/01/1898", "01/01/1899", "01/01/1900", "Pre-1900 years", "Pre-1900 years"},
        {"4", "01/01/0632", "01/01/0633", "01/01/0634", "Pre-1000 years", "Pre-1000 years"},
        {"5", "02/12/2021", "02/12/2021", "02/12/2021", "Escaped new line \\r\\n in field",
         "Escaped new line \\r\\n in field"},
        {"6", "02/12/2021", "02/12/2021", "02/12/2021", "New line\r\nin field", "No new line"},
    };
    EXPECT_EQ(rows(QStringLiteral("DateTest")), expected);
}

TEST_F(MdbImportTest, Jet4CompressedTextKeepsNonAscii) {
    // Jet 4 stores mostly-Latin text one byte a character after an FF FE mark; 0xE4 is "ä".
    const QString file =
        patchedCopy(QStringLiteral("DateTest.mdb"),
                    {{QByteArray("\xFF\xFEHello"), QByteArray("\xFF\xFEH\xE4llo")}});
    importMdb(*m_db, file, {QStringLiteral("DateTest")});
    const auto got = rows(QStringLiteral("DateTest"));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0][4], QStringLiteral("Hällo"));  // memo
    EXPECT_EQ(got[0][5], QStringLiteral("Hällo"));  // text
}

TEST_F(MdbImportTest, WithoutNamesCopiesThoseOfOurTablesTheFileHolds) {
    seed();
    // nwind with two tables renamed: one to "FULL OUT", one to "loadpatch".
    const QString file = patchedCopy(QStringLiteral("nwind.mdb"),
                                     {{"Products", "FULL OUT"}, {"Customers", "loadpatch"}});
    // Taken before the import, to show afterwards that a table missing from the file is left as it
    // was.
    const QString oldFullOut = QStringList(fields(table::OldFullOut)).join(QLatin1Char('|'));

    // Without names, the import takes just those tables of our schema whose names the file holds,
    // here the two renamed ones; each renamed name has the same length as the one it replaces, as
    // patchedCopy requires.
    const MdbImportResult result = importMdb(*m_db, file);
    EXPECT_EQ(result.tables, (Tables{{table::FullOut, 77}, {table::Loadpatch, 91}}));

    // The copies keep the file's fields; our spelling of the table name wins.
    EXPECT_EQ(fields(table::FullOut).first(), QStringLiteral("ProductID"));
    EXPECT_EQ(fields(table::Loadpatch).size(), 11);
    // SQLite's LIKE ignores ASCII case, so this finds the table whatever its spelling, and the
    // check below shows the stored name is ours.
    Statement names(m_db->db(), "SELECT name FROM sqlite_master WHERE name LIKE 'loadpatch'");
    ASSERT_TRUE(names.step());
    EXPECT_EQ(names.text(0), table::Loadpatch);
    EXPECT_EQ(rows(table::Loadpatch)[0][0], QStringLiteral("ALFKI"));
    // Tables the file does not hold stay as they were.
    EXPECT_EQ(fields(table::OldFullOut).join(QLatin1Char('|')), oldFullOut);
    EXPECT_EQ(fields(table::Firmware), firmwareFields());
}

// Shippers has 3 rows and Order Details 2155, so rowsTotal is 2158 from the first call on.
// Returning true lets the import go on.
TEST_F(MdbImportTest, ProgressCountsTheRowsOfAllTables) {
    std::vector<MdbProgress> calls;
    importMdb(*m_db, fixture(QStringLiteral("nwind.mdb")),
              {QStringLiteral("Shippers"), QStringLiteral("Order Details")},
              [&](const MdbProgress& p) {
                  calls.push_back(p);
                  return true;
              });
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().table, QStringLiteral("Shippers"));
    EXPECT_EQ(calls.front().rowsCopied, 0);
    EXPECT_EQ(calls.back().rowsCopied, 2158);
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].rowsTotal, 2158);
        if (i > 0) {
            EXPECT_GE(calls[i].rowsCopied, calls[i - 1].rowsCopied);
        }
        // Past 3 rows copied, Shippers must be done, so only Order Details can be reported.
        if (calls[i].rowsCopied > 3) {
            EXPECT_EQ(calls[i].table, QStringLiteral("Order Details"));
        }
    }
}

TEST_F(MdbImportTest, CancelLeavesTheDatabaseAsItWas) {
    seed();
    const QString before = snapshot();
    // The callback returns false once 1000 rows are copied, which happens inside Order Details,
    // after Shippers has finished. The unchanged snapshot shows Shippers was undone as well.
    const MdbImportResult result =
        importMdb(*m_db, fixture(QStringLiteral("nwind.mdb")),
                  {QStringLiteral("Shippers"), QStringLiteral("Order Details")},
                  [](const MdbProgress& p) { return p.rowsCopied < 1000; });
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.tables.empty());
    EXPECT_EQ(snapshot(), before);
}

// Each case is run twice: through importMdb, which must throw MdbImportError with the expected
// text, and through cli::run, which must exit with status 2. The snapshot is compared after each.
TEST_F(MdbImportTest, FailuresLeaveTheDatabaseAsItWas) {
    const QString textFile = path(QStringLiteral("notes.txt"));
    writeAll(textFile, "Standard Jet DB? No, just text.\r\n");
    const QString emptyFile = path(QStringLiteral("empty.mdb"));
    writeAll(emptyFile, QByteArray());
    // A folder given an .mdb name gives the "not a file" case.
    QDir(m_dir.path()).mkdir(QStringLiteral("folder.mdb"));

    struct Case {
        QString file;
        QStringList tables;
        QString messagePart;
    };
    const std::vector<Case> cases = {
        {fixture(QStringLiteral("nwind.mdb")),
         {QStringLiteral("Order Details"), QStringLiteral("No Such Table")},
         QStringLiteral("no table named \"No Such Table\"")},
        {fixture(QStringLiteral("DateTest.mdb")), {}, QStringLiteral("holds none of the tables")},
        {path(QStringLiteral("missing.mdb")), {}, QStringLiteral("does not exist")},
        {path(QStringLiteral("folder.mdb")), {}, QStringLiteral("not a file")},
        {textFile, {}, QStringLiteral("is not a Jet")},
        {emptyFile, {}, QStringLiteral("is not a Jet")},
        // Cut inside a page: libmdb would never finish reading it.
        {truncatedCopy(QStringLiteral("nwind.mdb"), 1500000),
         {QStringLiteral("Orders")},
         QStringLiteral("incomplete")},
        // Cut at a page boundary, inside the catalog's reach.
        {truncatedCopy(QStringLiteral("nwind.mdb"), 760 * 2048),
         {QStringLiteral("Shippers"), QStringLiteral("Umsätze")},
         QStringLiteral("is cut short")},
        // One byte of the catalog changed: libmdb's catalog reading crashes on it.
        {overwrittenCopy(QStringLiteral("nwind.mdb"), 4131, "\xff"),
         {QStringLiteral("Customers")},
         QStringLiteral(
             "could not be read as a Jet database: the reader stopped (segmentation fault)")},
        // The next two end at one of the reader's limits; which one comes first (memory,
        // processor time, or on a busy machine the clock) depends on the machine.
        // Whole pages, so the page check passes; libmdb's memory grows without bound.
        {truncatedCopy(QStringLiteral("nwind.mdb"), 1523712),
         {QStringLiteral("Products")},
         QStringLiteral("could not be read as a Jet database: the reader ")},
        // A length of 2^31 - 1: libmdb loops, warning on every turn.
        {overwrittenCopy(QStringLiteral("DateTest.mdb"), 72015, "\xff\xff\xff\x7f"),
         {QStringLiteral("DateTest")},
         QStringLiteral("could not be read as a Jet database: the reader ")},
    };
    // Seeded after the cases are built, so the snapshot holds rows that any partial import would
    // have to leave alone.
    seed();
    const QString before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        QString message;
        try {
            // Any return from importMdb counts as a failure.
            importMdb(*m_db, c.file, c.tables);
            ADD_FAILURE() << "no error";
        } catch (const MdbImportError& e) {
            message = e.message();
            EXPECT_TRUE(message.contains(c.messagePart)) << message.toStdString();
        }
        EXPECT_EQ(snapshot(), before);

        // The command line fails with one such message.
        QStringList command = {QStringLiteral("--config"),   ini(),
                               QStringLiteral("--db"),       path(QStringLiteral("patch.db")),
                               QStringLiteral("import-mdb"), c.file};
        if (!c.tables.isEmpty()) {
            command << QStringLiteral("--tables") << c.tables.join(QLatin1Char(','));
        }
        std::ostringstream out, err;
        // With false, no progress text goes to err, as the later command-line test shows; err must
        // then hold exactly one line naming the file.
        EXPECT_EQ(cli::run(command, out, err, false), 2);
        EXPECT_EQ(out.str(), "");
        const QString said = QString::fromStdString(err.str());
        EXPECT_TRUE(said.startsWith(QStringLiteral("wendle-cli: ")) && said.endsWith('\n') &&
                    said.count(QLatin1Char('\n')) == 1 && said.contains(c.messagePart) &&
                    said.contains(c.file))
            << err.str();
        EXPECT_EQ(snapshot(), before);
    }
}

// A copy of the fixture is used so that its permissions can be changed.
TEST_F(MdbImportTest, UnreadableFilesAreNotCalledDamaged) {
    const QString file = path(QStringLiteral("copy.mdb"));
    writeAll(file, readAll(fixture(QStringLiteral("nwind.mdb"))));
    seed();
    const QString before = snapshot();
    const auto failure = [&] {
        try {
            importMdb(*m_db, file, {QStringLiteral("Employees")});
        } catch (const MdbImportError& e) {
            return e.message();
        }
        return QStringLiteral("no error");
    };
    {
        // The first read of the file fails, then one in the middle, as a failing disk would.
        for (int nth : {1, 2}) {
            // The fault lasts while disk exists, and disk is destroyed at the end of each turn, so
            // the second case starts with a readable file.
            const test::FaultyRead disk(file, nth);
            EXPECT_EQ(failure(), QStringLiteral("Cannot read '%1': Input/output error.").arg(file));
        }
    }
    EXPECT_EQ(snapshot(), before);
    if (geteuid() != 0) {  // the superuser reads whatever the permissions say
        // Only the owner's write permission remains, so nobody may read the file.
        QFile(file).setPermissions(QFileDevice::WriteOwner);
        EXPECT_EQ(failure(), QStringLiteral("Cannot read '%1': Permission denied.").arg(file));
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(MdbImportTest, WithoutItsReaderTheProgramSaysSo) {
    // wendle-cli alone in a folder: neither libexec/wendle above it nor the reader beside it.
    const QString alone = path(QStringLiteral("bin/wendle-cli"));
    // Under bin, the folder that holds libexec/wendle is the temporary folder, and the message
    // names that path.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("bin")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(WENDLE_CLI_PATH), alone));
    m_db.reset();  // another process may not open it meanwhile
    QProcess cli;
    cli.start(alone, {QStringLiteral("--config"), ini(), QStringLiteral("--db"),
                      path(QStringLiteral("patch.db")), QStringLiteral("import-mdb"),
                      fixture(QStringLiteral("nwind.mdb"))});
    // Twenty seconds; like cli::run, a failed import ends with status 2.
    ASSERT_TRUE(cli.waitForFinished(20000));
    EXPECT_EQ(cli.exitCode(), 2);
    EXPECT_EQ(cli.readAllStandardError().toStdString(),
              QStringLiteral("wendle-cli: '%1' could not be read: the Jet reader wendle-jet-reader "
                             "is not installed in %2 or beside the program.\n")
                  .arg(fixture(QStringLiteral("nwind.mdb")), path(QStringLiteral("libexec/wendle")))
                  .toStdString());
}

// wendle-cli beside a stand-in for the reader that answers with the bytes given, whatever it
// is asked: the program believes none of it that breaks the stream's rules.
TEST_F(MdbImportTest, AReaderThatAnswersNonsenseIsNotBelieved) {
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("bin")));
    const QString cliCopy = path(QStringLiteral("bin/wendle-cli"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(WENDLE_CLI_PATH), cliCopy));
    const QString answer = path(QStringLiteral("answer"));
    // The script prints the answer file and then reads its input to the end, so whatever
    // wendle-cli sends is taken in even though the answer ignores it.
    writeAll(path(QStringLiteral("bin/wendle-jet-reader")),
             QStringLiteral("#!/bin/sh\ncat '%1'\ncat >/dev/null\n").arg(answer).toUtf8());
    // The owner may read and run the script; a shell script needs both.
    QFile(path(QStringLiteral("bin/wendle-jet-reader")))
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    m_db.reset();  // another process may not open it meanwhile

    // Each case begins with a catalog that lists only Shippers, the table asked for.
    const auto catalog = [] {
        JetFrameWriter w;
        w.catalog({"Shippers"});
        return w;
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* said;
    };
    std::vector<Case> cases;
    {
        JetFrameWriter w = catalog();
        // The script exits normally after the catalog, so the message reports exit status 0.
        cases.push_back({"nothing after the catalog", w.bytes(), "ended early (exit status 0)"});
    }
    { cases.push_back({"not frames", "Standard Jet DB", "that is not a Jet reader's answer"}); }
    {
        JetFrameWriter w = catalog();
        w.table("Orders", 1, {"OrderID"});
        cases.push_back({"a table not asked for", w.bytes(), "a table that was not asked for"});
    }
    {
        JetFrameWriter w = catalog();
        // Two fields are declared but the row gives one value.
        w.table("Shippers", 1, {"ShipperID", "CompanyName"});
        w.beginRow(1);
        w.value(JetValueKind::Text, "1");
        w.endRow();
        cases.push_back({"a row of the wrong width", w.bytes(), "a row that does not fit"});
    }
    {
        JetFrameWriter w = catalog();
        w.table("Shippers", 1, {"ShipperID"});
        w.beginRow(1);
        w.value(JetValueKind::Text, "1");
        w.endRow();
        // One row is sent, but the table end claims two.
        w.tableEnd(2);
        cases.push_back({"rows miscounted", w.bytes(), "miscounted the rows"});
    }
    {
        JetFrameWriter w = catalog();
        w.table("Shippers", 0, {"ShipperID"});
        w.tableEnd(0);
        w.done();
        // A second Done follows the first.
        w.done();
        cases.push_back({"more after Done", w.bytes(), "sent more than its answer"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The script reads the file only when it runs, so rewriting it sets up each case.
        writeAll(answer, QByteArray::fromStdString(c.bytes));
        QProcess cli;
        cli.start(cliCopy, {QStringLiteral("--config"), ini(), QStringLiteral("--db"),
                            path(QStringLiteral("patch.db")), QStringLiteral("import-mdb"),
                            fixture(QStringLiteral("nwind.mdb")), QStringLiteral("--tables"),
                            QStringLiteral("Shippers")});
        // Thirty seconds for each run.
        ASSERT_TRUE(cli.waitForFinished(30000));
        EXPECT_EQ(cli.exitCode(), 2);
        const QString said = QString::fromUtf8(cli.readAllStandardError());
        EXPECT_TRUE(said.startsWith(QStringLiteral("wendle-cli: '%1' could not be read as a Jet "
                                                   "database: the reader ")
                                        .arg(fixture(QStringLiteral("nwind.mdb")))) &&
                    said.contains(QLatin1String(c.said)))
            << said.toStdString();
    }
    // No table was copied.
    m_db = std::make_unique<PatchDatabase>(path(QStringLiteral("patch.db")), cliPassword());
    Statement copied(m_db->db(), "SELECT count(*) FROM sqlite_master WHERE name = 'Shippers'");
    ASSERT_TRUE(copied.step());
    // The count comes back as text.
    EXPECT_EQ(copied.text(0), QStringLiteral("0"));
}

TEST_F(MdbImportTest, CommandLinePrintsEachTableCopied) {
    m_db.reset();
    const QString dbPath = path(QStringLiteral("cli.db"));
    // The returned database is a temporary and is destroyed at the end of this statement, which
    // closes the file before cli::run opens it.
    PatchDatabase::create(dbPath, cliPassword());
    // The list has a space after the comma and lower-case "shippers"; the output gives the file's
    // spelling, in the order asked.
    const QStringList command = {
        QStringLiteral("--config"),   ini(),
        QStringLiteral("--db"),       dbPath,
        QStringLiteral("import-mdb"), fixture(QStringLiteral("nwind.mdb")),
        QStringLiteral("--tables"),   QStringLiteral("Order Details, shippers")};
    {
        std::ostringstream out, err;
        EXPECT_EQ(cli::run(command, out, err, false), 0);
        EXPECT_EQ(out.str(), "Order Details: 2155 rows\nShippers: 3 rows\n");
        EXPECT_EQ(err.str(), "");
    }
    {
        std::ostringstream out, err;
        // With true, progress goes to err and ends with the combined total of 3 + 2155 rows.
        EXPECT_EQ(cli::run(command, out, err, true), 0);
        EXPECT_EQ(out.str(), "Order Details: 2155 rows\nShippers: 3 rows\n");
        EXPECT_NE(err.str().find("2158 of 2158 rows"), std::string::npos) << err.str();
    }
    {
        std::ostringstream out, err;
        QStringList missing = command;
        // The last element is the value of --tables.
        missing.last() = QStringLiteral("Shippers,Nope");
        EXPECT_EQ(cli::run(missing, out, err, false), 2);
        EXPECT_EQ(out.str(), "");
        // rfind from position 0 finds the text only at the start, so this checks the prefix.
        EXPECT_EQ(err.str().rfind("wendle-cli: ", 0), 0u) << err.str();
        EXPECT_NE(err.str().find("\"Nope\""), std::string::npos) << err.str();
    }
}

}  // namespace
