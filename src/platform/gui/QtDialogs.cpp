/*
 * Shows the program's dialogs with Qt: each call builds a modal dialog, runs it, and turns its
 * result into the plain values the Dialogs interface returns, with empty text for Cancel. An
 * Opener made at the start of each call records the active window, parents the dialog to it and
 * gives it the keyboard back afterwards. The progress dialog is the only one kept between calls:
 * progress builds it on first use and endProgress removes it.
 */
#include "platform/gui/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProgressDialog>

namespace wendle::platform {
namespace {

// A dialog belongs to the window that asked for it: it opens over that window, and once it
// has gone that window has the keyboard again. Left to the window manager, the keyboard went
// now and then to another window of the program (the main one, where the next Alt+F, X
// would end the program).
class Opener {
public:
    // Taken before the dialog exists, so it names the window that asked, not the dialog.
    Opener() : m_window(QApplication::activeWindow()) {}
    ~Opener() {
        // The QPointer is null if the window was deleted while the dialog ran; a hidden window is
        // not activated.
        if (m_window && m_window->isVisible()) {
            m_window->activateWindow();
        }
    }
    Opener(const Opener&) = delete;
    Opener& operator=(const Opener&) = delete;

    QWidget* window() const { return m_window; }

private:
    QPointer<QWidget> m_window;
};

}  // namespace

void QtDialogs::messageBox(const QString& text, const QString& title, Icon icon) {
    const Opener opener;
    QMessageBox box(opener.window());
    box.setWindowTitle(title.isEmpty() ? kProgramTitle : title);
    // CR LF becomes LF so each pair makes one line break in the box.
    box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    switch (icon) {
        case Icon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case Icon::Exclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case Icon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case Icon::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

QString QtDialogs::inputBox(const QString& prompt, const QString& title,
                            const QString& defaultText) {
    const Opener opener;
    bool ok = false;
    const QString answer =
        QInputDialog::getText(opener.window(), title,
                              QString(prompt).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                              QLineEdit::Normal, defaultText, &ok);
    // Cancel gives empty, not null, text, as chosen does for the file dialogs.
    return ok ? answer : QString(QLatin1String(""));
}

QStringList QtDialogs::qtFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts alternate name and patterns; an odd name left at the end has no patterns and is
    // dropped. Example: "Text (*.txt;*.lis)|*.txt;*.lis" gives "Text (*.txt *.lis)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // "*.*" meant every file on the old platform, dotted or not.
        patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        QString name = parts.at(i);
        const qsizetype paren = name.indexOf(QLatin1Char('('));
        // The name's own pattern list is replaced by the converted one; a name starting with '('
        // is kept whole.
        if (paren > 0) {
            name = name.left(paren).trimmed();
        }
        out << name + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out;
}

namespace {

// The old dialog's filter, filter index and default extension on a Qt file dialog.
void useOptions(QFileDialog& dialog, const Dialogs::OpenFileOptions& options) {
    const QStringList filters = QtDialogs::qtFilters(options.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // The old index counts from 1; out-of-range values are clamped, so 0 picks the first
        // filter and 5 of 2 picks the second.
        const int index = qBound(1, options.filterIndex, static_cast<int>(filters.size()));
        dialog.selectNameFilter(filters.at(index - 1));
    }
    QString ext = options.defaultExtension;
    if (ext.startsWith(QLatin1Char('.'))) {
        ext = ext.mid(1);
    }
    // "*" or nothing means no extension is added to a typed name; ".txt" becomes txt.
    if (!ext.isEmpty() && ext != QStringLiteral("*")) {
        dialog.setDefaultSuffix(ext);
    }
}

// What the user chose, or the empty text (not a null one) for Cancel.
QString chosen(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString(QLatin1String(""));
    }
    return dialog.selectedFiles().first();
}

}  // namespace

QString QtDialogs::openFile(const OpenFileOptions& options) {
    const Opener opener;
    QFileDialog dialog(opener.window(), options.title);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    useOptions(dialog, options);
    return chosen(dialog);
}

QString QtDialogs::saveFile(const OpenFileOptions& options, const QString& suggested) {
    const Opener opener;
    QFileDialog dialog(opener.window(), options.title);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    useOptions(dialog, options);
    dialog.selectFile(suggested);
    return chosen(dialog);
}

QString QtDialogs::chooseFolder(const QString& title, const QString& start) {
    const Opener opener;
    QFileDialog dialog(opener.window(), title, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return chosen(dialog);
}

void QtDialogs::beep() { QApplication::beep(); }

void QtDialogs::setBusy(bool busy) {
    if (busy) {
        // Qt keeps override cursors on a stack, so each setBusy(true) needs its own setBusy(false)
        // to bring the cursor back.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

bool QtDialogs::progress(const QString& label, qint64 done, qint64 total) {
    if (!m_progress) {
        m_progress = new QProgressDialog(QApplication::activeWindow());
        m_progress->setWindowTitle(kProgramTitle);
        // Window-modal over the window active at its first use; it appears only if the work lasts
        // past 300 ms.
        m_progress->setWindowModality(Qt::WindowModal);
        m_progress->setMinimumDuration(300);
        // Reaching the maximum neither closes nor resets it; it stays until endProgress.
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
    }
    m_progress->setLabelText(label);
    // QProgressDialog takes int; scale large totals down.
    const int scale = total > 1000000 ? static_cast<int>(total / 1000000 + 1) : 1;
    m_progress->setMaximum(static_cast<int>(std::max<qint64>(total, 1) / scale));
    // done is capped at the total and a zero total counts as 1, so the value never passes the
    // maximum.
    m_progress->setValue(static_cast<int>(std::min(done, std::max<qint64>(total, 1)) / scale));
    // Lets the dialog paint between the caller's steps without delivering keyboard or mouse input.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return !m_progress->wasCanceled();
}

void QtDialogs::endProgress() {
    if (m_progress) {
        m_progress->close();
        // deleteLater rather than delete, as the dialog may still have events queued; clearing the
        // pointer makes the next progress call build a new dialog.
        m_progress->deleteLater();
        m_progress = nullptr;
    }
}

}  // namespace wendle::platform
