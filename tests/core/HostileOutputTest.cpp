// Output aimed at files that must not be harmed, through the real program, so the exit
// status, the message and the files afterwards are exactly what a user gets.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <map>

#include "database/Schema.h"
#include "database/Sqlite.h"
#include "platform/FileError.h"
#include "support/FixtureDb.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::platform;
using namespace wendle::test;

namespace {

// One entry of a folder as it lies on disk, links not followed.
struct Entry {
    char type = '?';  // f file, d folder, l link, p FIFO
    QByteArray bytes;
    mode_t mode = 0;
    QString linkTarget;
    bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<QString, Entry>;

Snapshot snapshot(const QString& folder) {
    Snapshot shot;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        Entry e;
        e.mode = st.st_mode & 07777;
        if (S_ISLNK(st.st_mode)) {
            e.type = 'l';
            e.linkTarget = QFile::symLinkTarget(path);
        } else if (S_ISDIR(st.st_mode)) {
            e.type = 'd';
        } else if (S_ISFIFO(st.st_mode)) {
            e.type = 'p';
        } else if (S_ISREG(st.st_mode)) {
            e.type = 'f';
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            e.bytes = f.readAll();
        }
        shot[QDir(folder).relativeFilePath(path)] = e;
    }
    return shot;
}

std::string describe(const Snapshot& shot) {
    std::string text;
    for (const auto& [name, e] : shot) {
        text += name.toStdString() + " " + e.type + " " + std::to_string(e.mode) + " " +
                std::to_string(e.bytes.size()) + "B " + e.linkTarget.toStdString() + "\n";
    }
    return text;
}

struct Outcome {
    int status;
    QString err;
};

// Root may write anywhere, so as root the program runs as nobody: a read-only folder is
// then read-only for it, and no slip can replace a device node.
constexpr uid_t kNobody = 65534;

// Whether nobody can reach into folder: every folder on the way must let others through.
bool othersCanReach(const QString& folder) {
    for (QDir d(folder);;) {
        struct stat st {};
        if (::stat(QFile::encodeName(d.absolutePath()).constData(), &st) != 0 ||
            (st.st_mode & S_IXOTH) == 0) {
            return false;
        }
        if (d.isRoot() || !d.cdUp()) {
            return true;
        }
    }
}

class HostileOutput : public ::testing::Test {
protected:
    void SetUp() override {
        {
            Transaction tx(fx.db().db());
            fx.addPatch(patchRow("101", "Routing fault"));
            fx.addPatch(patchRow("102", "Lamp stays lit"));
            tx.commit();
        }
        fx.close();
        dir = fx.dir();
        // nobody must reach both the fixture and the program it runs.
        for (const QString& needed : {dir, QStringLiteral(WENDLE_CLI_PATH)}) {
            if (::geteuid() == 0 && !othersCanReach(QFileInfo(needed).absolutePath())) {
                GTEST_SKIP() << "as root these cases run as nobody, who cannot reach "
                             << needed.toStdString();
            }
        }
        listing = put(QStringLiteral("switch.lis"), "00101  1 A  x\r\n");
        kept = put(QStringLiteral("kept.txt"), "an old list\r\n");
        ASSERT_TRUE(QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner));
        ASSERT_TRUE(QFile::link(fx.path(), path("db-link")));
        ASSERT_TRUE(QFile::link(fx.path() + QStringLiteral("-journal"), path("journal-link")));
        ASSERT_TRUE(QFile::link(kept, path("kept-link")));
        ASSERT_EQ(::link(QFile::encodeName(fx.path()).constData(),
                         QFile::encodeName(path("db-hard")).constData()),
                  0);
        ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("ro")));
        ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0666), 0);
        // Open to nobody (see kNobody), except the read-only folder.
        for (const QString& name :
             {QString(), QStringLiteral("full.db"), QStringLiteral("wendle.ini"),
              QStringLiteral("fifo"), QStringLiteral("switch.lis")}) {
            ASSERT_EQ(
                ::chmod(QFile::encodeName(path(name)).constData(), name.isEmpty()          ? 0777
                                                                   : name.endsWith(".ini") ? 0644
                                                                                           : 0666),
                0);
        }
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(kept).constData(), kNobody, kNobody), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(path("ro")).constData(), 0555), 0);
    }

    QString path(const QString& name) const {
        return name.isEmpty() ? dir : dir + QLatin1Char('/') + name;
    }
    QString put(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path(name);
    }

    // Runs wendle-cli on the fixture; fileSizeLimit makes every write past it fail, as a
    // full disk does.
    Outcome run(const QStringList& args, rlim_t fileSizeLimit = RLIM_INFINITY) const {
        QProcess cli;
        auto env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("WENDLE_DB_PASSWORD"));
        // The system's reasons come in the locale's language; the cases name the English ones.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        cli.setProcessEnvironment(env);
        cli.setChildProcessModifier([fileSizeLimit] {
            if (fileSizeLimit != RLIM_INFINITY) {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{fileSizeLimit, fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 ||
                                     ::setuid(kNobody) != 0)) {
                ::_exit(99);
            }
        });
        cli.start(
            QStringLiteral(WENDLE_CLI_PATH),
            QStringList{QStringLiteral("--config"), fx.iniPath(), QStringLiteral("--db"), fx.path()}
                << args);
        EXPECT_TRUE(cli.waitForFinished(20000)) << args.join(' ').toStdString();
        return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardError())};
    }

    FixtureDb fx;
    QString dir;
    QString listing;
    QString kept;
};

// The bytes each command writes for the fixture.
const QByteArray kListBytes = "101\r\n102\r\n";

}  // namespace

TEST_F(HostileOutput, RefusedOrFailedOutputLeavesEveryFileAsItWas) {
    struct Case {
        QString output;
        QString reason;
        rlim_t fileSizeLimit = RLIM_INFINITY;
    };
    const QString db = fx.path();
    const QString openDb = QStringLiteral("It is the open patch database '%1'").arg(db);
    const std::vector<Case> cases = {
        {db, openDb},
        {path("db-link"), openDb},
        {path("db-hard"), openDb},
        {db + QStringLiteral("-journal"),
         QStringLiteral("It is a journal file of the open patch database '%1'").arg(db)},
        {db + QStringLiteral("-wal"),
         QStringLiteral("It is a journal file of the open patch database '%1'").arg(db)},
        {path("journal-link"),
         QStringLiteral("It is a journal file of the open patch database '%1'").arg(db)},
        {QStringLiteral("/dev/full"), QStringLiteral("No space left on device")},
        {path("ro/list.txt"), QStringLiteral("Permission denied")},
        {path("no/such/list.txt"), QStringLiteral("Folder '%1' not found").arg(path("no/such"))},
        // A line break in a name is shown as the shell quotes it, not as a second line.
        {path("no\nsuch/list.txt"),
         QStringLiteral("Folder '%1' not found").arg(quotedPath(path("no\nsuch")))},
        {path("fifo"), QStringLiteral("No process is reading from the FIFO")},
        {path("ro"), QStringLiteral("It is a folder, not a file")},
        {kept, QStringLiteral("File too large"), 4},
        {path("kept-link"), QStringLiteral("File too large"), 4},
    };
    const std::vector<QStringList> commands = {
        {"list", "--format", "patches", "--output"},
        {"check", listing, "--output"},
    };
    for (const Case& c : cases) {
        for (const QStringList& command : commands) {
            const Snapshot before = snapshot(dir);
            const Outcome r = run(QStringList(command) << c.output, c.fileSizeLimit);
            const std::string what = (command.first() + ' ' + c.output).toStdString();
            EXPECT_EQ(r.status, 2) << what;
            EXPECT_EQ(r.err.toStdString(), QStringLiteral("wendle-cli: Cannot write '%1': %2\n")
                                               .arg(quotedPath(c.output), c.reason)
                                               .toStdString())
                << what;
            const Snapshot after = snapshot(dir);
            EXPECT_TRUE(after == before) << what << "\nbefore:\n"
                                         << describe(before) << "after:\n"
                                         << describe(after);
        }
    }
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A report never takes the place of a listing it reports on, under any name that leads to
// the listing; the message names both.
TEST_F(HostileOutput, AReportNeverReplacesAListingItChecks) {
    const QString other = put(QStringLiteral("other.lis"), "00102  1 A  x\r\n");
    ASSERT_TRUE(QFile::link(listing, path("listing-link")));
    ASSERT_EQ(::link(QFile::encodeName(listing).constData(),
                     QFile::encodeName(path("listing-hard")).constData()),
              0);
    struct Case {
        QStringList args;
        QString output;
        QString input;
    };
    const std::vector<Case> cases = {
        {{"check", listing}, listing, listing},
        {{"check", listing}, path("listing-link"), listing},
        {{"check", listing}, path("listing-hard"), listing},
        {{"check", path("listing-link")}, listing, path("listing-link")},
        {{"check", "--summary", other, listing}, listing, listing},
        {{"check", "--summary", other, listing}, other, other},
    };
    for (const Case& c : cases) {
        const QStringList args = QStringList(c.args) << QStringLiteral("--output") << c.output;
        const std::string what = args.join(' ').toStdString();
        const Snapshot before = snapshot(dir);
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 2) << what;
        EXPECT_EQ(r.err.toStdString(),
                  QStringLiteral("wendle-cli: Cannot write '%1': It is the switch listing '%2' "
                                 "being checked\n")
                      .arg(c.output, c.input)
                      .toStdString())
            << what;
        EXPECT_TRUE(snapshot(dir) == before) << what;
    }
}

// A link is followed, as other programs follow it: the file it leads to gets the new bytes
// and keeps its permissions, and the link stays a link.
TEST_F(HostileOutput, ThroughALinkTheFileItLeadsToIsReplaced) {
    Snapshot expected = snapshot(dir);
    expected[QStringLiteral("kept.txt")].bytes = kListBytes;
    const Outcome r = run({"list", "--format", "patches", "--output", path("kept-link")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QString());
    const Snapshot after = snapshot(dir);
    EXPECT_TRUE(after == expected) << describe(after);
}

// A FIFO is a stream to another program: the bytes go to its reader and it stays a FIFO.
TEST_F(HostileOutput, AFifoWithAReaderGetsTheBytes) {
    const int reader = ::open(QFile::encodeName(path("fifo")).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const Snapshot before = snapshot(dir);
    const Outcome r = run({"list", "--format", "patches", "--output", path("fifo")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    char buffer[64] = {};
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_EQ(QByteArray(buffer, int(std::max<ssize_t>(n, 0))), kListBytes);
    EXPECT_TRUE(snapshot(dir) == before);
}
