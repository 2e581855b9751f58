/*
 * Records each dialog call in m_shown in call order and answers it from queues the test fills
 * beforehand. When a queue is empty the answer is an empty, non-null string, as after Cancel.
 * Message boxes, beeps, busy state and progress need no answers and are only recorded or counted.
 */
#include "support/ScriptedDialogs.h"

using wendle::platform::kProgramTitle;

namespace wendle {

void ScriptedDialogs::messageBox(const QString& text, const QString& title, Icon icon) {
    // An empty title is recorded as the program title; the other dialogs record their title
    // exactly as given.
    m_shown.push_back(
        {Shown::Message, text, title.isEmpty() ? kProgramTitle : title, icon, {}, {}});
}

QString ScriptedDialogs::inputBox(const QString& prompt, const QString& title,
                                  const QString& defaultText) {
    m_shown.push_back({Shown::Input, prompt, title, Icon::None, defaultText, {}});
    if (m_inputs.empty()) {
        return QString(QLatin1String(""));
    }
    QString answer = m_inputs.front();
    m_inputs.pop_front();
    return answer;
}

QString ScriptedDialogs::openFile(const OpenFileOptions& options) {
    m_shown.push_back({Shown::OpenFile, {}, options.title, Icon::None, {}, options});
    if (m_files.empty()) {
        return QString(QLatin1String(""));
    }
    QString path = m_files.front();
    m_files.pop_front();
    return path;
}

namespace {

// Shared by saveFile and chooseFolder: each call takes the oldest queued answer.
QString next(std::deque<QString>& answers) {
    if (answers.empty()) {
        return QString(QLatin1String(""));
    }
    QString answer = answers.front();
    answers.pop_front();
    return answer;
}

}  // namespace

QString ScriptedDialogs::saveFile(const OpenFileOptions& options, const QString& suggested) {
    m_shown.push_back({Shown::SaveFile, {}, options.title, Icon::None, suggested, options});
    return next(m_saveFiles);
}

QString ScriptedDialogs::chooseFolder(const QString& title, const QString& start) {
    m_shown.push_back({Shown::Folder, {}, title, Icon::None, start, {}});
    return next(m_folders);
}

// Nested calls are counted, so each true must be matched by a false to bring the depth back to 0.
void ScriptedDialogs::setBusy(bool busy) { m_busyDepth += busy ? 1 : -1; }

bool ScriptedDialogs::progress(const QString&, qint64 done, qint64) {
    ++m_progressCalls;
    // When m_cancelAt is -1, progress is never cancelled; with it set to 50, a done value of 49
    // continues and 50 cancels.
    return m_cancelAt < 0 || done < m_cancelAt;
}

std::vector<ScriptedDialogs::Shown> ScriptedDialogs::messages() const {
    std::vector<Shown> out;
    for (const Shown& s : m_shown) {
        if (s.kind == Shown::Message) {
            out.push_back(s);
        }
    }
    return out;
}

// Only the record of shown dialogs and the beep count are reset; queued answers, busy depth and
// progress counts remain.
void ScriptedDialogs::clear() {
    m_shown.clear();
    m_beeps = 0;
}

}  // namespace wendle
