#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <cstdint>
#include <memory>

#include "database/JetFrame.h"
#include "platform/Error.h"

namespace wendle::database {

// Why the reader's stream ended early, in words that follow "the reader ": "stopped
// (segmentation fault)", "did not finish within 12 seconds".
class JetReaderStopped : public platform::Error {
public:
    explicit JetReaderStopped(QString why, QString firstWarning = {})
        : platform::Error(std::move(why)), m_firstWarning(std::move(firstWarning)) {}
    // The first line the reader wrote to its standard error, if any.
    const QString& firstWarning() const { return m_firstWarning; }

private:
    QString m_firstWarning;
};

// The reader could not be run at all: not installed, or not startable. The message says why,
// in words that follow "the Jet reader ".
class JetReaderUnavailable : public platform::Error {
public:
    explicit JetReaderUnavailable(QString why) : platform::Error(std::move(why)) {}
};

// The limits the reader runs under, scaled to the file it reads.
struct JetReaderLimits {
    uint64_t addressSpace;  // bytes
    int cpuSeconds;
    int wallSeconds;
    uint64_t maxFrame;  // bytes of one frame's payload

    static JetReaderLimits forFileSize(int64_t fileSize);
};

// The program that reads Jet files for us: under libexec/wendle beside the installed
// programs, or beside the running program in a build tree. Empty when there is none.
QString jetReaderProgram();

// Runs wendle-jet-reader on one file, with limits on its memory, its time and what it may
// write to its standard error and without a core dump, and hands out its frames. libmdb
// trusts the file it reads; the reader's crash or hang ends only the reader.
class JetReaderProcess {
public:
    // Throws JetReaderUnavailable.
    JetReaderProcess(const QString& file, int64_t fileSize);
    ~JetReaderProcess();  // stops the reader if it still runs
    JetReaderProcess(const JetReaderProcess&) = delete;
    JetReaderProcess& operator=(const JetReaderProcess&) = delete;

    // The next frame. Throws JetReaderStopped when the reader ends, is stopped by a limit,
    // or sends something that is not a frame.
    JetFrame next();
    // Sends the reader the indexes of the tables wanted, and no more.
    void choose(const QList<int>& indexes);
    // The reader's exit once it has sent Done: throws JetReaderStopped unless it was clean.
    void finish();

private:
    [[noreturn]] void stopped(const QString& why);
    void drainErrors();
    QString howItEnded();

    JetReaderLimits m_limits;
    std::unique_ptr<QProcess> m_process;
    JetFrameReader m_frames;
    QDeadlineTimer m_deadline;
    QByteArray m_errors;  // the first few lines of its standard error; the rest dropped
};

}  // namespace wendle::database
