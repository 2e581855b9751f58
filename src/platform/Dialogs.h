#pragma once

#include <QString>

namespace wendle::platform {

// Every modal interaction of the program goes through this interface, so windows can be
// driven by tests without a dialog ever blocking.
class Dialogs {
public:
    enum class Icon { None, Exclamation, Information, Critical };

    struct OpenFileOptions {
        QString defaultExtension;  // ".*" style, as the old dialog took it
        QString filter;            // "All Files (*.*)|*.*|Text Files (*.txt)|*.txt"
        int filterIndex = 1;       // 1-based
        QString title;
    };

    virtual ~Dialogs() = default;

    // A message box with an OK button. An empty title means the program's title, "Wendle".
    virtual void messageBox(const QString& text, const QString& title = QString(),
                            Icon icon = Icon::None) = 0;
    // Returns the answer, or the empty text when the user cancels.
    virtual QString inputBox(const QString& prompt, const QString& title,
                             const QString& defaultText = QString()) = 0;
    // Returns the chosen path, or the empty text when the user chooses nothing.
    virtual QString openFile(const OpenFileOptions& options) = 0;
    // A file to write, starting at suggested; asks before replacing one. Returns the chosen
    // path, or the empty text when the user cancels.
    virtual QString saveFile(const OpenFileOptions& options, const QString& suggested) = 0;
    // An existing folder, starting at start; the empty text when the user cancels.
    virtual QString chooseFolder(const QString& title, const QString& start) = 0;
    virtual void beep() = 0;
    // Nested: the pointer is the hourglass while any busy section is open.
    virtual void setBusy(bool busy) = 0;
    // Long work reports progress here; returns false when the user asked to stop.
    virtual bool progress(const QString& label, qint64 done, qint64 total) {
        (void)label;
        (void)done;
        (void)total;
        return true;
    }
    virtual void endProgress() {}
};

inline const QString kProgramTitle = QStringLiteral("Wendle");

}  // namespace wendle::platform
