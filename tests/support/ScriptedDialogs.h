#pragma once

#include <deque>
#include <vector>

#include "platform/Dialogs.h"

namespace wendle {

// Dialogs for tests: answers come from queues the test fills, and everything shown is
// recorded. An input box or file dialog with no queued answer behaves as Cancel, and gives
// the same empty text as the real dialog. Progress goes on until the test cancels it.
class ScriptedDialogs : public platform::Dialogs {
public:
    struct Shown {
        enum Kind { Message, Input, OpenFile, SaveFile, Folder } kind;
        QString text;  // message text or prompt
        QString title;
        Icon icon = Icon::None;
        QString defaultText;  // an input box's default; a file or folder dialog's start
        OpenFileOptions fileOptions;
    };

    void messageBox(const QString& text, const QString& title, Icon icon) override;
    QString inputBox(const QString& prompt, const QString& title,
                     const QString& defaultText) override;
    QString openFile(const OpenFileOptions& options) override;
    QString saveFile(const OpenFileOptions& options, const QString& suggested) override;
    QString chooseFolder(const QString& title, const QString& start) override;
    void beep() override { ++m_beeps; }
    void setBusy(bool busy) override;
    bool progress(const QString& label, qint64 done, qint64 total) override;
    void endProgress() override { ++m_progressEnds; }

    void answerInput(const QString& answer) { m_inputs.push_back(answer); }
    void answerOpenFile(const QString& path) { m_files.push_back(path); }
    void answerSaveFile(const QString& path) { m_saveFiles.push_back(path); }
    void answerFolder(const QString& path) { m_folders.push_back(path); }
    // The user presses Cancel on the progress dialog once done reaches this value.
    void cancelProgressAt(qint64 done) { m_cancelAt = done; }

    const std::vector<Shown>& shown() const { return m_shown; }
    std::vector<Shown> messages() const;
    int beeps() const { return m_beeps; }
    int busyDepth() const { return m_busyDepth; }
    // How often progress was reported, and how often a progress dialog was closed.
    int progressCalls() const { return m_progressCalls; }
    int progressEnds() const { return m_progressEnds; }
    void clear();

private:
    std::vector<Shown> m_shown;
    std::deque<QString> m_inputs;
    std::deque<QString> m_files;
    std::deque<QString> m_saveFiles;
    std::deque<QString> m_folders;
    int m_beeps = 0;
    int m_busyDepth = 0;
    qint64 m_cancelAt = -1;
    int m_progressCalls = 0;
    int m_progressEnds = 0;
};

}  // namespace wendle
