// Every multi-statement write of the command line, run again and again with one call that
// changes the disk made to fail: each run must leave the database wholly as it was or wholly
// as a run without the fault leaves it, and say which.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>

#include "database/PatchDatabase.h"
#include "database/Sqlite.h"
#include "demo/DemoData.h"
#include "platform/TextFile.h"
#include "support/CliRun.h"
#include "support/FaultyDisk.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::platform;
using namespace wendle::test;

namespace {

// A raw key: the engine takes it as it is instead of deriving one from a password, which
// would take most of each run's time. The runs are many; the key's form changes no write.
const QString kKey =
    QStringLiteral("x'2DD29CA851E7B56E4697B0E1F08507293D761A05CE4D1B628663F411A8086D99'");

const QString kIoError = QStringLiteral("disk I/O error");
const QString kDiskFull = QStringLiteral("database or disk is full");

// A folder with a settings file, a database and the files a command reads. The database is
// put back to a saved state before every run.
class Workbench {
public:
    Workbench() {
        QSettings ini(file(QStringLiteral("wendle.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("DatabasePassword"), kKey);
        ini.setValue(QStringLiteral("SupportPageAddress"),
                     QStringLiteral("http://support.example"));
    }

    QString file(const QString& name) const { return m_dir.filePath(name); }
    QString db() const { return file(QStringLiteral("full.db")); }

    QString write(const QString& name, const QByteArray& bytes) const {
        QFile f(file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return f.fileName();
    }

    CliResult run(const QStringList& command) const {
        return runCli(QStringList{QStringLiteral("--config"), file(QStringLiteral("wendle.ini")),
                                  QStringLiteral("--db"), db()}
                      << command);
    }

    // What the database file is now becomes the state every run starts from.
    void save() {
        m_saved = QFileInfo::exists(db());
        QFile::remove(file(QStringLiteral("saved.db")));
        if (m_saved) {
            ASSERT_TRUE(QFile::copy(db(), file(QStringLiteral("saved.db"))));
        }
    }
    void restore() const {
        for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files)) {
            if (name.startsWith(QStringLiteral("full.db"))) {
                QFile::remove(file(name));
            }
        }
        if (m_saved) {
            QFile::copy(file(QStringLiteral("saved.db")), db());
        }
    }

    // The files of the folder, leaving out the database's journal: after a failed write the
    // engine may leave one that holds nothing to roll back, which it ignores and removes at
    // its next commit.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files, QDir::Name)) {
            if (name != QStringLiteral("full.db-journal")) {
                names.push_back(name.toStdString());
            }
        }
        return names;
    }

    // Every table, field and row, seen by a connection of its own (which rolls back whatever
    // a failed run left in the journal); "no database" when there is no file.
    std::string state() const {
        if (!QFileInfo::exists(db())) {
            return "no database";
        }
        PatchDatabase open(db(), kKey);
        Database& d = open.db();
        Statement check(d, "PRAGMA integrity_check");
        QString out = check.step() ? check.text(0) : QStringLiteral("no answer");
        Statement tables(d, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        while (tables.step()) {
            out += QLatin1Char('\n') + tables.text(0) + QLatin1Char(':');
            Statement rows(d, QStringLiteral("SELECT * FROM ") + quoteIdentifier(tables.text(0)) +
                                  QStringLiteral(" ORDER BY rowid"));
            for (int c = 0; c < rows.columnCount(); ++c) {
                out += QLatin1Char('|') + rows.columnName(c);
            }
            while (rows.step()) {
                out += QLatin1Char('\n');
                for (int c = 0; c < rows.columnCount(); ++c) {
                    out += rows.isNull(c) ? QStringLiteral("<null>|") : rows.text(c) + u'|';
                }
            }
        }
        return out.toStdString();
    }

private:
    QTemporaryDir m_dir;
    bool m_saved = false;
};

// What a command says when it did nothing: {db} for the database's name, {reason} for the
// engine's reason and {code} for its error number.

// Which calls of a run to fail, given the calls a run without a fault makes ("wsd…" for
// write, sync, delete…).
using Choice = std::function<std::vector<int>(const std::string& calls)>;

std::vector<int> everyCall(const std::string& calls) {
    std::vector<int> all;
    for (int n = 1; n <= static_cast<int>(calls.size()); ++n) {
        all.push_back(n);
    }
    return all;
}

// Runs the command with each chosen call failing, from the saved database each time. failed:
// what the command says when it did nothing.
void runSweep(FaultyDisk& disk, Workbench& bench, const QStringList& command, const QString& failed,
              const Choice& choose) {
    SCOPED_TRACE(command.join(QLatin1Char(' ')).toStdString());
    bench.restore();
    const std::string before = bench.state();
    const std::vector<std::string> filesBefore = bench.files();

    bench.restore();
    disk.arm(0);
    const CliResult clean = bench.run(command);
    const std::string calls = disk.log();
    ASSERT_EQ(clean.status, 0) << clean.err;
    const std::string after = bench.state();
    ASSERT_NE(before, after);
    ASSERT_FALSE(calls.empty());

    using F = FaultyDisk::Failure;
    using L = FaultyDisk::Lasting;
    int failedRuns = 0;
    for (const int n : choose(calls)) {
        // Each call fails once and for good; the two kinds of failure take turns.
        const bool fullFirst = n % 2 == 0;
        for (const auto& [failure, lasting] :
             {std::pair{fullFirst ? F::DiskFull : F::IoError, L::Once},
              std::pair{fullFirst ? F::IoError : F::DiskFull, L::FromThenOn}}) {
            const bool full = failure == F::DiskFull;
            const std::string at = "call " + std::to_string(n) + " of " +
                                   std::to_string(calls.size()) + " (" + calls[n - 1] + ")" +
                                   (full ? ", disk full" : ", I/O error") +
                                   (lasting == L::Once ? ", once" : ", from then on");
            bench.restore();
            disk.arm(n, failure, lasting);
            const CliResult r = bench.run(command);
            const int failures = disk.failed();
            disk.arm(0);
            ASSERT_GE(failures, 1) << at;
            const std::string state = bench.state();
            ASSERT_TRUE(state.rfind("ok\n", 0) == 0 || state == before)
                << at << ": " << state.substr(0, 200);
            if (r.status == 0) {
                EXPECT_EQ(state, after) << at << ": reported done";
                EXPECT_EQ(r.err, "") << at;
            } else {
                ++failedRuns;
                EXPECT_EQ(r.status, 2) << at;
                EXPECT_EQ(state, before) << at << ": reported not done: " << r.err;
                QString said = failed;
                said.replace(QStringLiteral("{reason}"), full ? kDiskFull : kIoError)
                    .replace(QStringLiteral("{db}"), bench.db())
                    .replace(QStringLiteral("{code}"),
                             QString::number(full ? SQLITE_FULL : SQLITE_IOERR));
                EXPECT_EQ(r.err, "wendle-cli: " + said.toStdString() + "\n") << at;
            }
            // Nothing is left behind once the database has been opened again.
            EXPECT_EQ(bench.files(), filesBefore) << at;
            if (::testing::Test::HasFailure()) {
                return;  // one fault explained is worth more than a thousand lines of them
            }
        }
    }
    EXPECT_GT(failedRuns, 0);
}

QByteArray redated(QByteArray doc) {
    const qsizetype dateLine = doc.indexOf("501");
    const qsizetype lineStart = doc.lastIndexOf('\n', dateLine) + 1;
    doc.replace(lineStart + 11, 8, "01/01/99");
    return doc;
}

class DiskFault : public ::testing::Test {
protected:
    // A database holding an earlier document in both patch tables, with its change set.
    void previousDocuments(int patches) {
        ASSERT_EQ(bench.run({QStringLiteral("create")}).status, 0);
        const QString doc =
            bench.write(QStringLiteral("previous.out"), demo::generatePatchDocument(patches, 1));
        const QString old =
            bench.write(QStringLiteral("previous.fs"), demo::generateOldPatchDocument(patches, 1));
        ASSERT_EQ(bench.run({QStringLiteral("import"), doc}).status, 0);
        ASSERT_EQ(bench.run({QStringLiteral("import"), QStringLiteral("--old"), old}).status, 0);
        bench.save();
    }

    void sweep(const QStringList& command, const QString& failed,
               const Choice& choose = everyCall) {
        runSweep(disk, bench, command, failed, choose);
    }

    FaultyDisk disk;  // from the start: it also spares the set-up waiting for the disk
    Workbench bench;
};

const QString kUpdateNotDone =
    QStringLiteral("The update of '{db}' did not happen: {reason}. (the table is unchanged)");

// For a larger update: its first writes to the journal, and its commit densely, every sync
// and delete with the writes beside them and every seventh write besides.
std::vector<int> firstAndCommitCalls(const std::string& calls) {
    std::vector<int> chosen;
    const size_t commit = calls.find('s');
    for (size_t i = 0; i < calls.size(); ++i) {
        const bool besideOther =
            (i > 0 && calls[i - 1] != 'w') || (i + 1 < calls.size() && calls[i + 1] != 'w');
        if (i < 12 || (i >= commit && (calls[i] != 'w' || besideOther || (i - commit) % 7 == 0))) {
            chosen.push_back(static_cast<int>(i) + 1);
        }
    }
    return chosen;
}

}  // namespace

// The new document differs from the old in every row: the rows go into a fresh table.
TEST_F(DiskFault, UpdateWithAnotherDocument) {
    previousDocuments(12);
    sweep({QStringLiteral("import"),
           bench.write(QStringLiteral("new.out"), demo::generatePatchDocument(12, 2))},
          kUpdateNotDone);
}

// The same patches under a new date: only the summary record is rewritten in place.
TEST_F(DiskFault, UpdateRewritingInPlace) {
    previousDocuments(12);
    sweep({QStringLiteral("import"),
           bench.write(QStringLiteral("new.out"), redated(demo::generatePatchDocument(12, 1)))},
          kUpdateNotDone);
}

TEST_F(DiskFault, OldUpdate) {
    previousDocuments(12);
    sweep({QStringLiteral("import"), QStringLiteral("--old"),
           bench.write(QStringLiteral("new.fs"), demo::generateOldPatchDocument(12, 2))},
          kUpdateNotDone);
}

TEST_F(DiskFault, LargerUpdate) {
    previousDocuments(200);
    sweep({QStringLiteral("import"),
           bench.write(QStringLiteral("new.out"), demo::generatePatchDocument(200, 2))},
          kUpdateNotDone, firstAndCommitCalls);
}

TEST_F(DiskFault, JetConversion) {
    previousDocuments(12);
    QFile jet(QStringLiteral(WENDLE_TEST_DATA "/nwind.mdb"));
    ASSERT_TRUE(jet.open(QIODevice::ReadOnly));
    // Its three shippers stand in for the patch table, which they replace.
    const QString file =
        bench.write(QStringLiteral("patches.mdb"), jet.readAll().replace("Shippers", "FULL OUT"));
    sweep({QStringLiteral("import-mdb"), file, QStringLiteral("--tables"),
           QStringLiteral("FULL OUT")},
          QStringLiteral("The import into '{db}' did not happen: {reason}."));
}

TEST_F(DiskFault, CreateOverAnOldDatabase) {
    previousDocuments(12);
    sweep({QStringLiteral("create"), QStringLiteral("--force")},
          QStringLiteral("ERROR #{code}: '") + bench.db() +
              QStringLiteral("' was not replaced: {reason}; the old database is as it was."));
}

// A journal that cannot be made is no fault of the row being written: passing it over as one
// dropped rows at random and reported success. Every journal open of each rebuild, failed
// once, ends the run with the table as it was and a message naming the journal.
TEST_F(DiskFault, AJournalThatCannotBeMadeEndsTheRun) {
    previousDocuments(12);
    QFile jet(QStringLiteral(WENDLE_TEST_DATA "/nwind.mdb"));
    ASSERT_TRUE(jet.open(QIODevice::ReadOnly));
    const QString journalNotMade =
        QStringLiteral("its journal '%1-journal' could not be made (unable to open database file)")
            .arg(bench.db());
    const QString updateNotDone =
        QStringLiteral("The update of '%1' did not happen: %2. (the table is unchanged)")
            .arg(bench.db(), journalNotMade);
    struct Case {
        QStringList command;
        QString said;
    };
    const std::vector<Case> cases = {
        {{QStringLiteral("import"),
          bench.write(QStringLiteral("new.out"), demo::generatePatchDocument(12, 2))},
         updateNotDone},
        {{QStringLiteral("import"),
          bench.write(QStringLiteral("redated.out"), redated(demo::generatePatchDocument(12, 1)))},
         updateNotDone},
        {{QStringLiteral("import"), QStringLiteral("--old"),
          bench.write(QStringLiteral("new.fs"), demo::generateOldPatchDocument(12, 2))},
         updateNotDone},
        {{QStringLiteral("import-mdb"),
          bench.write(QStringLiteral("patches.mdb"), jet.readAll().replace("Shippers", "FULL OUT")),
          QStringLiteral("--tables"), QStringLiteral("FULL OUT")},
         QStringLiteral("The import into '%1' did not happen: %2.")
             .arg(bench.db(), journalNotMade)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.join(QLatin1Char(' ')).toStdString());
        bench.restore();
        const std::string before = bench.state();
        disk.armJournalOpens(0);
        ASSERT_EQ(bench.run(c.command).status, 0);
        const int opens = disk.journalOpens();
        ASSERT_GE(opens, 1);
        for (int n = 1; n <= opens; ++n) {
            SCOPED_TRACE("journal open " + std::to_string(n) + " of " + std::to_string(opens));
            bench.restore();
            disk.armJournalOpens(n);
            const CliResult r = bench.run(c.command);
            EXPECT_EQ(disk.journalOpensFailed(), 1);
            disk.armJournalOpens(0);
            EXPECT_EQ(r.status, 2) << r.out;
            EXPECT_EQ(r.err, "wendle-cli: " + c.said.toStdString() + "\n");
            EXPECT_EQ(bench.state(), before);
        }
    }
}

// Each transaction's commit ends by deleting its journal: the call after a delete is the
// first write of the next transaction.
std::vector<int> firstCallOfEachLaterTransaction(const std::string& calls) {
    std::vector<int> chosen;
    for (size_t i = 1; i < calls.size(); ++i) {
        if (calls[i - 1] == 'd' && calls[i] != 'd') {
            chosen.push_back(static_cast<int>(i) + 1);
        }
    }
    return chosen;
}

// The demo tables are filled by update runs of their own, each in its own transaction.
TEST_F(DiskFault, CreateWithDemoDataOverAnOldDatabase) {
    previousDocuments(12);
    sweep({QStringLiteral("create"), QStringLiteral("--force"), QStringLiteral("--sample")},
          QStringLiteral("ERROR #{code}: '") + bench.db() +
              QStringLiteral("' was not replaced: {reason}; the old database is as it was."),
          firstCallOfEachLaterTransaction);
}

TEST_F(DiskFault, CreateANewDatabase) {
    bench.save();  // no database at all
    sweep({QStringLiteral("create")}, QStringLiteral("ERROR #{code}: '") + bench.db() +
                                          QStringLiteral("' was not created: {reason}."));
}

// The files written beside the engine: a list or report takes the old file's place only once
// the system says its bytes are on the disk and it has the old file's permissions. Each call
// that syncs the new file or sets its permissions fails in turn, once and from then on: the
// command either did it all (the new bytes, the old permissions, not a word) or nothing (the
// old file as it was, status 2, the file and the reason named), and leaves no other file.
TEST_F(DiskFault, OutputFiles) {
    previousDocuments(12);
    const QString listing = bench.write(QStringLiteral("switch.lis"), "00101  1 A  x\r\n");
    const QString output = bench.file(QStringLiteral("kept.txt"));
    const QByteArray oldBytes = "an old list\r\n";
    const auto putBack = [&] {
        bench.write(QStringLiteral("kept.txt"), oldBytes);
        ASSERT_EQ(::chmod(QFile::encodeName(output).constData(), 0640), 0);
    };
    const auto mode = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(output).constData(), &st), 0);
        return st.st_mode & 07777;
    };
    const auto reasonFor = [](char call) {
        return call == 'm'
                   ? QStringLiteral("Cannot give the new file the old one's permissions: ") +
                         QString::fromLocal8Bit(std::strerror(EPERM))
                   : QString::fromLocal8Bit(std::strerror(EIO));
    };
    for (const QStringList& command :
         {QStringList{"list", "--format", "patches", "--output", output},
          QStringList{"check", listing, "--output", output}}) {
        SCOPED_TRACE(command.join(QLatin1Char(' ')).toStdString());
        putBack();
        const mode_t oldMode = mode();
        disk.armFiles(0);
        const CliResult clean = bench.run(command);
        const std::string calls = disk.fileLog();
        ASSERT_LE(clean.status, 1) << clean.err;
        const QByteArray newBytes = readFileBytes(output);
        ASSERT_NE(newBytes, oldBytes);
        ASSERT_NE(calls.find_first_of("fa"), std::string::npos) << calls;
        ASSERT_NE(calls.find('m'), std::string::npos) << calls;
        putBack();
        const std::vector<std::string> filesBefore = bench.files();

        for (int n = 1; n <= static_cast<int>(calls.size()); ++n) {
            for (const auto lasting :
                 {FaultyDisk::Lasting::Once, FaultyDisk::Lasting::FromThenOn}) {
                const std::string at =
                    "call " + std::to_string(n) + " of " + calls +
                    (lasting == FaultyDisk::Lasting::Once ? ", once" : ", from then on");
                putBack();
                disk.armFiles(n, lasting);
                const CliResult r = bench.run(command);
                const int failures = disk.filesFailed();
                disk.armFiles(0);
                ASSERT_GE(failures, 1) << at;
                EXPECT_EQ(mode(), oldMode) << at;
                EXPECT_EQ(bench.files(), filesBefore) << at;
                if (r.status == clean.status) {
                    EXPECT_EQ(readFileBytes(output), newBytes) << at;
                    EXPECT_EQ(r.err, "") << at;
                } else {
                    EXPECT_EQ(r.status, 2) << at;
                    EXPECT_EQ(readFileBytes(output), oldBytes) << at;
                    EXPECT_EQ(r.err, ("wendle-cli: Cannot write '" + output +
                                      "': " + reasonFor(calls[static_cast<size_t>(n) - 1]) + "\n")
                                         .toStdString())
                        << at;
                }
                // The first sync is the one that says whether the bytes are on the disk.
                if (n == static_cast<int>(calls.find_first_of("fa")) + 1) {
                    EXPECT_EQ(r.status, 2) << at << ": a file never synced was reported written";
                }
                if (::testing::Test::HasFailure()) {
                    return;
                }
            }
        }
    }
}

// Two faults at the open that the engine takes for something else: a failed read of the
// file's first bytes (the key's salt) for a wrong password, a refused open for writing for a
// read-only file, found only at the first write. A fault that has passed is tried again, and
// the database opens for writing.
TEST(OpenFault, AFaultThatPassesIsNeitherAWrongPasswordNorAReadOnlyFile) {
    FaultyDisk disk;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.db"));
    // A password, not a raw key: the salt is read for the key's derivation.
    const QString password = QStringLiteral("pw");
    PatchDatabase::create(path, password).reset();
    struct Case {
        const char* what;
        std::function<void()> arm;
        std::function<int()> failed;
    };
    const std::vector<Case> cases = {
        // The engine reads the header first, then the key's salt.
        {"the read of the salt", [&] { disk.armDatabaseReads(2); },
         [&] { return disk.databaseReadsFailed(); }},
        {"the open for writing", [&] { disk.armDatabaseOpensReadOnly(1); },
         [&] { return disk.databaseOpensMadeReadOnly(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arm();
        try {
            PatchDatabase db(path, password);
            EXPECT_EQ(c.failed(), 1);
            disk.armDatabaseReads(0);
            disk.armDatabaseOpensReadOnly(0);
            Transaction tx(db.db());
            db.db().exec("INSERT INTO [FULL OUT] ([PATCH NUMBER]) VALUES ('101')");
            tx.commit();
        } catch (const DbError& e) {
            ADD_FAILURE() << e.code() << ": " << e.message().toStdString();
        }
        disk.armDatabaseReads(0);
        disk.armDatabaseOpensReadOnly(0);
    }
    PatchDatabase db(path, password);
    EXPECT_EQ(db.rowCount(QStringLiteral("FULL OUT")), 2);
}

// Which failures inside a transaction say it has ended: those the engine answers by rolling
// it back, or may. Any other leaves it open, to be passed over.
TEST(TransactionFailure, OnlyWhatTheEngineRollsBackEndsTheTransaction) {
    FaultyDisk disk;
    QTemporaryDir dir;
    Database db(dir.filePath(QStringLiteral("t.db")), kKey, Database::Mode::Create);
    db.exec("CREATE TABLE t (v TEXT CHECK (v <> 'refused'))");
    struct Case {
        const char* what;
        QString value;
        std::function<void()> before;
        bool ends;
    };
    const auto stopAtOnce = [](void*) { return 1; };
    const std::vector<Case> cases = {
        {"a value the table refuses", QStringLiteral("refused"), [] {}, false},
        {"a write the disk fails", QStringLiteral("a"), [&] { disk.arm(1); }, true},
        {"a full disk", QStringLiteral("b"), [&] { disk.arm(1, FaultyDisk::Failure::DiskFull); },
         true},
        // Not a disk or memory error: the engine says so only by leaving the transaction.
        {"an interrupted write", QStringLiteral("c"),
         [&] { sqlite3_progress_handler(db.handle(), 1, stopAtOnce, nullptr); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Transaction tx(db);
        Statement insert(db, "INSERT INTO t VALUES (?1)");
        insert.bind(1, c.value);
        c.before();
        bool ended = false;
        try {
            insert.step();
            ADD_FAILURE() << "no error";
        } catch (const TransactionEnded&) {
            ended = true;
        } catch (const DbError&) {
        }
        disk.arm(0);
        sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
        EXPECT_EQ(ended, c.ends);
        if (!ended) {
            insert.reset();
            insert.bind(1, QStringLiteral("kept"));
            insert.step();
            tx.commit();  // the transaction went on
        }
    }
    Statement rows(db, "SELECT group_concat(v) FROM t");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.text(0), QStringLiteral("kept"));

    // Outside a transaction there is none to end.
    disk.arm(1);
    EXPECT_THROW(
        {
            try {
                db.exec("INSERT INTO t VALUES ('alone')");
            } catch (const TransactionEnded&) {
                ADD_FAILURE() << "no transaction was open";
            }
        },
        DbError);
}
