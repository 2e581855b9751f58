#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "database/PatchDatabase.h"
#include "database/Schema.h"
#include "database/Sqlite.h"
#include "support/CliRun.h"
#include "support/FixtureDb.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::test;

namespace {

// Leaves the database as a writer killed during its commit leaves it: some pages of a
// transaction written and its hot journal beside the file.
void leaveHotJournal(const QString& path, const QString& password) {
    QTemporaryDir scratch;
    const QString journal = path + QStringLiteral("-journal");
    {
        Database db(path, password);
        db.exec("PRAGMA cache_size = 10");  // a small cache spills pages to the file early
        db.exec("BEGIN IMMEDIATE");
        Statement insert(db, "INSERT INTO \"FULL OUT\" (DESCRIPTION) VALUES (?1)");
        for (int i = 0; i < 500; ++i) {
            insert.reset();
            insert.bind(1, QString(400, QLatin1Char('x')));
            insert.step();
        }
        ASSERT_TRUE(QFile::copy(path, scratch.filePath(QStringLiteral("db"))));
        ASSERT_TRUE(QFile::copy(journal, scratch.filePath(QStringLiteral("journal"))));
    }  // closing rolls back; the copies keep the state of the kill
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(scratch.filePath(QStringLiteral("db")), path));
    ASSERT_TRUE(QFile::copy(scratch.filePath(QStringLiteral("journal")), journal));
    QFile j(journal);
    ASSERT_TRUE(j.open(QIODevice::ReadOnly));
    ASSERT_EQ(j.read(8), QByteArray::fromHex("d9d505f920a163d7"));  // a synced, hot journal
}

QProcessEnvironment withPassword() {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WENDLE_DB_PASSWORD"), FixtureDb::kPassword);
    return env;
}

class CreateForce : public ::testing::Test {
protected:
    void SetUp() override {
        fx.addPatch(patchRow("101", "old row"));
        fx.close();
    }
    QStringList base() const {
        return {QStringLiteral("--config"), fx.iniPath(), QStringLiteral("--db"), fx.path()};
    }
    FixtureDb fx;
};

}  // namespace

TEST_F(CreateForce, NoJournalOfTheOldFileIsLeftBesideTheNewOne) {
    leaveHotJournal(fx.path(), FixtureDb::kPassword);

    const CliResult created =
        runCli(base() << QStringLiteral("create") << QStringLiteral("--force"));
    ASSERT_EQ(created.status, 0) << created.err;
    EXPECT_FALSE(QFileInfo::exists(fx.path() + QStringLiteral("-journal")));

    const CliResult dump = runCli(base() << QStringLiteral("dump"));
    EXPECT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(std::count(dump.out.begin(), dump.out.end(), '\n'), 1);  // the field names only
}

// The journal a killed writer left belongs to the old file: rolled back into it before the
// new file is built, so a swap that then fails (here a folder has taken the old file's
// place) leaves the old database whole, and nothing of the new one behind. Removing the
// journal first left the old file holding half of the killed transaction.
TEST_F(CreateForce, AFailedSwapLeavesTheOldDatabaseWholeDespiteAHotJournal) {
    leaveHotJournal(fx.path(), FixtureDb::kPassword);
    const QString aside = fx.path() + QStringLiteral(".aside");
    try {
        PatchDatabase::replace(fx.path(), FixtureDb::kPassword, [&](PatchDatabase&) {
            ASSERT_TRUE(QFile::rename(fx.path(), aside));
            ASSERT_TRUE(QDir(fx.dir()).mkdir(QStringLiteral("full.db")));
        });
        ADD_FAILURE() << "replaced a folder";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("'%1' was not replaced: Is a directory; the old database is as "
                                 "it was.")
                      .arg(fx.path()));
    }
    ASSERT_TRUE(QDir(fx.dir()).rmdir(QStringLiteral("full.db")));
    ASSERT_TRUE(QFile::rename(aside, fx.path()));
    EXPECT_EQ(QDir(fx.dir()).entryList({QStringLiteral("*.new-*")}, QDir::Files), QStringList());

    PatchDatabase kept(fx.path(), FixtureDb::kPassword);
    Statement check(kept.db(), "PRAGMA integrity_check");
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.text(0), QStringLiteral("ok"));
    EXPECT_EQ(kept.rowCount(table::FullOut), 1);
}

// A replacement killed part way leaves NAME.new-XXXXXXXX behind. The next open removes those
// that no process holds and that have lain untouched for a minute, and nothing else.
TEST_F(CreateForce, LeftoverNewFilesAreRemovedAtTheNextOpen) {
    struct Leftover {
        const char* name;
        bool old;
        bool locked;
        bool removed;
    };
    const std::vector<Leftover> leftovers = {
        {"full.db.new-0badf00d", true, false, true},
        {"full.db.new-0badf00d-journal", true, false, true},
        {"full.db.new-12345678", false, false, false},  // may be being made right now
        {"full.db.new-9abcdef0", true, true, false},    // a replacement still at work
        {"full.db.new-mine", true, false, false},       // not a name a replacement gives
        {"other.db.new-0badf00d", true, false, false},
    };
    std::vector<int> locks;
    for (const Leftover& l : leftovers) {
        const QString path = fx.dir() + QLatin1Char('/') + QLatin1String(l.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half a database");
        f.close();
        if (l.old) {
            const utimbuf twoMinutesAgo{::time(nullptr) - 120, ::time(nullptr) - 120};
            ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &twoMinutesAgo), 0);
        }
        if (l.locked) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            locks.push_back(fd);
        }
    }
    { PatchDatabase opened(fx.path(), FixtureDb::kPassword); }
    for (const int fd : locks) {
        ::close(fd);
    }
    for (const Leftover& l : leftovers) {
        EXPECT_EQ(QFileInfo::exists(fx.dir() + QLatin1Char('/') + QLatin1String(l.name)),
                  !l.removed)
            << l.name;
    }
}

// Another command started while the file is being replaced gets the "in use" error rather
// than writing into the file that is about to go.
TEST_F(CreateForce, TheOldFileStaysLockedUntilTheNewOneIsInPlace) {
    int status = -1;
    QString message;
    PatchDatabase::replace(fx.path(), FixtureDb::kPassword, [&](PatchDatabase&) {
        QProcess cli;
        cli.setProcessEnvironment(withPassword());
        cli.start(QStringLiteral(WENDLE_CLI_PATH),
                  {QStringLiteral("--db"), fx.path(), QStringLiteral("dump")});
        ASSERT_TRUE(cli.waitForFinished(20000));
        status = cli.exitCode();
        message = QString::fromUtf8(cli.readAllStandardError());
    });
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(message.contains(QStringLiteral("already in use"))) << message.toStdString();

    PatchDatabase replaced(fx.path(), FixtureDb::kPassword);
    EXPECT_EQ(replaced.rowCount(table::FullOut), 0);
}

TEST_F(CreateForce, RefusedWhileAnotherProcessHasTheFile) {
    PatchDatabase held(fx.path(), FixtureDb::kPassword);
    QProcess cli;
    cli.setProcessEnvironment(withPassword());
    cli.start(QStringLiteral(WENDLE_CLI_PATH),
              QStringList{QStringLiteral("--db"), fx.path(), QStringLiteral("create"),
                          QStringLiteral("--force")});
    ASSERT_TRUE(cli.waitForFinished(20000));
    EXPECT_EQ(cli.exitCode(), 2);
    EXPECT_TRUE(QString::fromUtf8(cli.readAllStandardError()).contains(QStringLiteral("in use")));
    EXPECT_EQ(held.rowCount(table::FullOut), 1);
}

// Through a link the file the link leads to is replaced, so the old data does not live on
// in it; the link stays a link, and a file its owner kept private stays private.
TEST_F(CreateForce, ThroughALinkReplacesTheFileItLeadsToAndKeepsItsMode) {
    const QString link = fx.dir() + QStringLiteral("/link.db");
    ASSERT_TRUE(QFile::link(fx.path(), link));
    ASSERT_EQ(::chmod(QFile::encodeName(fx.path()).constData(), 0600), 0);
    // A file that happens to bear a name the replacement could have used is not touched.
    const QString neighbour = fx.path() + QStringLiteral(".new");
    ASSERT_TRUE(QFile(neighbour).open(QIODevice::WriteOnly));

    const CliResult r = runCli({QStringLiteral("--config"), fx.iniPath(), QStringLiteral("--db"),
                                link, QStringLiteral("create"), QStringLiteral("--force")});
    ASSERT_EQ(r.status, 0) << r.err;

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), fx.path());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fx.path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_TRUE(QFileInfo::exists(neighbour));
    EXPECT_EQ(QDir(fx.dir()).entryList(QDir::Files | QDir::System).size(), 4)
        << QDir(fx.dir()).entryList(QDir::Files | QDir::System).join(' ').toStdString();
    PatchDatabase replaced(fx.path(), FixtureDb::kPassword);
    EXPECT_EQ(replaced.rowCount(table::FullOut), 0);
}

// Under the usual umask the database would be readable by every local user, and the
// shipped password is no secret: the folder made for it and the file are the owner's alone
// from the first byte, the new file of a replacement included, while a replaced database
// keeps the mode its owner gave it.
TEST(CreateModes, TheDatabaseAndTheFolderMadeForItAreTheOwnersAlone) {
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("made"));
    const QString db = made + QStringLiteral("/for/full.db");
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return st.st_mode & 07777;
    };
    const auto modeOfNewFile = [&] {
        const QFileInfoList fresh =
            QDir(made + QStringLiteral("/for")).entryInfoList({QStringLiteral("full.db.new-*")});
        EXPECT_EQ(fresh.size(), 1);
        return fresh.isEmpty() ? 0u : modeOf(fresh.first().filePath());
    };
    const mode_t umaskBefore = ::umask(022);
    mode_t whileBuilt = 0;
    PatchDatabase::createFilled(db, QStringLiteral("pw"),
                                [&](PatchDatabase&) { whileBuilt = modeOfNewFile(); });
    EXPECT_EQ(whileBuilt, 0600u);
    EXPECT_EQ(modeOf(made), 0700u);
    EXPECT_EQ(modeOf(made + QStringLiteral("/for")), 0700u);
    EXPECT_EQ(modeOf(db), 0600u);
    EXPECT_EQ(modeOf(dir.path()), 0700u);  // QTemporaryDir's own, left as it was

    ASSERT_EQ(::chmod(QFile::encodeName(db).constData(), 0640), 0);
    PatchDatabase::replace(db, QStringLiteral("pw"),
                           [&](PatchDatabase&) { whileBuilt = modeOfNewFile(); });
    EXPECT_EQ(whileBuilt, 0640u);
    EXPECT_EQ(modeOf(db), 0640u);

    const QString plain = made + QStringLiteral("/plain/full.db");
    PatchDatabase::create(plain, QStringLiteral("pw"));
    EXPECT_EQ(modeOf(made + QStringLiteral("/plain")), 0700u);
    EXPECT_EQ(modeOf(plain), 0600u);
    ::umask(umaskBefore);
}

// An empty password once left a 0-byte file that every later command tripped over.
TEST(CreateRefused, AnEmptyPasswordMakesNoFileAndKeepsTheOldOne) {
    QTemporaryDir dir;
    const auto put = [&dir](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QString ini = put("empty.ini", "DatabasePassword=\n");
    const QString old = put("old.db", "the old database");
    const std::vector<QStringList> cases = {
        {"--db", dir.filePath(QStringLiteral("new.db")), "create"},
        {"--db", dir.filePath(QStringLiteral("new.db")), "create", "--force"},
        {"--db", old, "create", "--force"},
    };
    for (const QStringList& c : cases) {
        const CliResult r = runCli(QStringList{QStringLiteral("--config"), ini} << c);
        EXPECT_EQ(r.status, 2) << c.join(' ').toStdString();
        EXPECT_EQ(r.err,
                  "wendle-cli: ERROR #3031: Not a valid password: the database password (the "
                  "DatabasePassword setting) is empty.\n");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"empty.ini", "old.db"}));
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("the old database"));
    }
}

// A create that fails part way (every write past 16 KiB fails, as on a full disk, once the
// tables are made and the demo rows go in) leaves no file behind, and one that was to
// replace a database leaves the old one whole.
TEST_F(CreateForce, AFailedCreateLeavesTheFolderAsItWas) {
    const auto folder = [this] {
        QStringList entries;
        for (const QFileInfo& info : QDir(fx.dir()).entryInfoList(QDir::Files | QDir::System)) {
            QFile f(info.filePath());
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            entries << info.fileName() + QLatin1Char(' ') +
                           QString::fromLatin1(f.readAll().toHex().left(64)) +
                           QString::number(info.size());
        }
        return entries;
    };
    const QStringList before = folder();
    for (const QStringList& args :
         {QStringList{"--db", fx.dir() + QStringLiteral("/new.db"), "create", "--sample"},
          QStringList{"--db", fx.path(), "create", "--force", "--sample"}}) {
        QProcess cli;
        cli.setProcessEnvironment(withPassword());
        cli.setChildProcessModifier([] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{16384, 16384};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        cli.start(QStringLiteral(WENDLE_CLI_PATH), args);
        ASSERT_TRUE(cli.waitForFinished(20000));
        EXPECT_EQ(cli.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_EQ(folder(), before) << args.join(' ').toStdString();
    }
    PatchDatabase kept(fx.path(), FixtureDb::kPassword);
    EXPECT_EQ(kept.rowCount(table::FullOut), 1);
}
