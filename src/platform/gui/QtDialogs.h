#pragma once

#include <QPointer>

#include "platform/Dialogs.h"

class QProgressDialog;
class QWidget;

namespace wendle::platform {

// The real dialogs, parented to the active window.
class QtDialogs : public Dialogs {
public:
    void messageBox(const QString& text, const QString& title, Icon icon) override;
    QString inputBox(const QString& prompt, const QString& title,
                     const QString& defaultText) override;
    QString openFile(const OpenFileOptions& options) override;
    QString saveFile(const OpenFileOptions& options, const QString& suggested) override;
    QString chooseFolder(const QString& title, const QString& start) override;
    void beep() override;
    void setBusy(bool busy) override;
    bool progress(const QString& label, qint64 done, qint64 total) override;
    void endProgress() override;

    // "All Files (*.*)|*.*|Text Files (*.txt)|*.txt" → Qt's "All Files (*);;Text Files (*.txt)".
    static QStringList qtFilters(const QString& filter);

private:
    QPointer<QProgressDialog> m_progress;
};

}  // namespace wendle::platform
