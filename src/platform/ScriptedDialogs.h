#pragma once

#include "platform/Dialogs.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace wendle {

// Dialogs for tests: answers come from queues the test fills, and everything shown is
// recorded. An input box or file dialog with no queued answer behaves as Cancel.
class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        enum Kind { Message, Input, OpenFile } kind;
        QString text;   // message text or prompt
        QString title;
        Icon icon = Icon::None;
        QString defaultText;
        OpenFileOptions fileOptions;
    };

    void messageBox(const QString& text, const QString& title, Icon icon) override;
    QString inputBox(const QString& prompt, const QString& title,
                     const QString& defaultText) override;
    QString openFile(const OpenFileOptions& options) override;
    void beep() override { ++m_beeps; }
    void setBusy(bool busy) override;
    bool progress(const QString& label, qint64 done, qint64 total) override;

    void answerInput(const QString& answer) { m_inputs.push_back(answer); }
    void answerOpenFile(const QString& path) { m_files.push_back(path); }
    // Runs when the next message box shows, e.g. to check the window's state at that moment.
    void onMessage(std::function<void(const Shown&)> hook) { m_messageHook = std::move(hook); }
    void stopProgressAfter(int calls) { m_stopProgressAfter = calls; }

    const std::vector<Shown>& shown() const { return m_shown; }
    std::vector<Shown> messages() const;
    int beeps() const { return m_beeps; }
    int busyDepth() const { return m_busyDepth; }
    int busyEntries() const { return m_busyEntries; }
    int progressCalls() const { return m_progressCalls; }
    QStringList progressLabels() const { return m_progressLabels; }
    void clear();

private:
    std::vector<Shown> m_shown;
    std::deque<QString> m_inputs;
    std::deque<QString> m_files;
    std::function<void(const Shown&)> m_messageHook;
    int m_beeps = 0;
    int m_busyDepth = 0;
    int m_busyEntries = 0;
    int m_progressCalls = 0;
    int m_stopProgressAfter = -1;
    QStringList m_progressLabels;
};

}  // namespace wendle
