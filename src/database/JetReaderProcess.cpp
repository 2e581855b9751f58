#include "database/JetReaderProcess.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <csignal>
#include <cstring>

namespace wendle::database {
namespace {

constexpr qsizetype ErrorBytesKept = 4096;
constexpr int WaitSliceMs = 100;
constexpr uint64_t MiB = 1024 * 1024;

QString programDir() {
    if (QCoreApplication::instance()) {
        return QCoreApplication::applicationDirPath();
    }
    // Tests run the core without an application object.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

QString signalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return QStringLiteral("segmentation fault");
        case SIGBUS:
            return QStringLiteral("bus error");
        case SIGFPE:
            return QStringLiteral("arithmetic error");
        case SIGILL:
            return QStringLiteral("illegal instruction");
        case SIGABRT:
        case SIGTRAP:
            return QStringLiteral("aborted");
        case SIGXCPU:
            return QStringLiteral("out of processor time");
        case SIGKILL:
            return QStringLiteral("killed");
        default:
            return QStringLiteral("signal %1").arg(signal);
    }
}

}  // namespace

JetReaderLimits JetReaderLimits::forFileSize(int64_t fileSize) {
    const auto size = static_cast<uint64_t>(std::max<int64_t>(fileSize, 0));
    JetReaderLimits limits{};
    // The reader holds the whole file; libmdb needs far less than a gigabyte beside it.
    limits.addressSpace = 1024 * MiB + size;
    // libmdb reads a megabyte in well under a tenth of a second.
    limits.cpuSeconds = 3 + static_cast<int>(size / MiB);
    // A busy machine gives the reader only part of a processor; a reader that waits on
    // nothing but us should not take much longer than its processor time.
    limits.wallSeconds = 2 * limits.cpuSeconds + 4;
    // A value can be no longer than the file, three bytes of UTF-8 or two hex digits a byte.
    limits.maxFrame = 3 * size + MiB;
    return limits;
}

QString jetReaderProgram() {
    const QString dir = programDir();
    for (const QString& candidate :
         {dir + QStringLiteral("/" WENDLE_JET_READER_FROM_BINDIR "/wendle-jet-reader"),
          dir + QStringLiteral("/wendle-jet-reader")}) {
        if (QFileInfo(candidate).isExecutable()) {
            return QDir::cleanPath(candidate);
        }
    }
    return QString();
}

JetReaderProcess::JetReaderProcess(const QString& file, int64_t fileSize)
    : m_limits(JetReaderLimits::forFileSize(fileSize)),
      m_process(std::make_unique<QProcess>()),
      m_frames(m_limits.maxFrame) {
    const QString program = jetReaderProgram();
    if (program.isEmpty()) {
        throw JetReaderUnavailable(
            QStringLiteral("wendle-jet-reader is not installed in %1 or beside the program")
                .arg(QDir::toNativeSeparators(QDir::cleanPath(
                    programDir() + QStringLiteral("/" WENDLE_JET_READER_FROM_BINDIR)))));
    }
    const JetReaderLimits limits = m_limits;
    m_process->setChildProcessModifier([limits] {
        // Between fork and exec: only calls that are safe there.
        rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        rlimit memory{limits.addressSpace, limits.addressSpace};
        setrlimit(RLIMIT_AS, &memory);
        const auto cpu = static_cast<rlim_t>(limits.cpuSeconds);
        rlimit time{cpu, cpu + 1};
        setrlimit(RLIMIT_CPU, &time);
        // It writes no file.
        setrlimit(RLIMIT_FSIZE, &none);
    });
    m_deadline = QDeadlineTimer(std::chrono::seconds(limits.wallSeconds));
    m_process->start(program, {file});
    if (!m_process->waitForStarted()) {
        throw JetReaderUnavailable(QStringLiteral("wendle-jet-reader could not be started: %1")
                                       .arg(m_process->errorString()));
    }
}

JetReaderProcess::~JetReaderProcess() {
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

void JetReaderProcess::drainErrors() {
    const QByteArray more = m_process->readAllStandardError();
    if (m_errors.size() < ErrorBytesKept) {
        m_errors += more.left(ErrorBytesKept - m_errors.size());
    }
}

QString JetReaderProcess::howItEnded() {
    m_process->waitForFinished(std::max<qint64>(m_deadline.remainingTime(), 0));
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
        return QStringLiteral("did not finish within %1 seconds").arg(m_limits.wallSeconds);
    }
    if (m_process->exitStatus() == QProcess::CrashExit) {
        return QStringLiteral("stopped (%1)").arg(signalName(m_process->exitCode()));
    }
    if (m_process->exitCode() == JetReaderOutOfMemory) {
        return QStringLiteral("stopped (out of memory)");
    }
    return QStringLiteral("ended early (exit status %1)").arg(m_process->exitCode());
}

void JetReaderProcess::stopped(const QString& why) {
    drainErrors();
    const QString errors = QString::fromUtf8(m_errors);
    QString first;
    for (const QString& line : errors.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty()) {
            first = line.trimmed();
            break;
        }
    }
    // glib ends the process when an allocation fails, saying so first.
    if (first.contains(QLatin1String("failed to allocate"))) {
        throw JetReaderStopped(QStringLiteral("stopped (out of memory)"), first);
    }
    throw JetReaderStopped(why, first);
}

JetFrame JetReaderProcess::next() {
    for (;;) {
        try {
            if (std::optional<JetFrame> frame = m_frames.next()) {
                return *std::move(frame);
            }
        } catch (const JetFrameError& e) {
            m_process->kill();
            m_process->waitForFinished(5000);
            stopped(QStringLiteral("sent something that is not a Jet reader's answer (%1)")
                        .arg(e.message()));
        }
        if (m_process->bytesAvailable() > 0) {
            const QByteArray bytes = m_process->readAllStandardOutput();
            m_frames.append(bytes.constData(), static_cast<size_t>(bytes.size()));
            continue;
        }
        drainErrors();
        if (m_process->state() == QProcess::NotRunning) {
            stopped(howItEnded());
        }
        if (m_deadline.hasExpired()) {
            stopped(howItEnded());
        }
        // Short waits, so that a flood on standard error is dropped as it comes.
        m_process->waitForReadyRead(
            static_cast<int>(std::min<qint64>(WaitSliceMs, m_deadline.remainingTime())));
    }
}

void JetReaderProcess::choose(const QList<int>& indexes) {
    QByteArray lines;
    for (int index : indexes) {
        lines += QByteArray::number(index) + '\n';
    }
    m_process->write(lines);
    m_process->closeWriteChannel();
}

void JetReaderProcess::finish() {
    // Done is its last frame; anything after it is not ours.
    const QString how = howItEnded();
    if (m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0) {
        const QByteArray rest = m_process->readAllStandardOutput();
        if (m_frames.partial() || !rest.isEmpty()) {
            stopped(QStringLiteral("sent more than its answer"));
        }
        return;
    }
    stopped(how);
}

}  // namespace wendle::database
