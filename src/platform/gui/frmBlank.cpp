/*
 * Builds the report window and fills it from a report file or a given text. The constructor makes
 * a read-only, unwrapped, fixed-pitch text box the whole window; showReport reads at most
 * kShownReportLimit bytes of the file and passes the text to showText, which fills the box and
 * brings the window forward.
 */
#include "platform/gui/frmBlank.h"

#include <QAction>
#include <QDir>
#include <QMenuBar>
#include <algorithm>

#include "platform/Cp1252.h"
#include "platform/InputFile.h"
#include "platform/TextFile.h"
#include "platform/gui/KeyboardAccess.h"
#include "platform/gui/SecondaryWindow.h"
#include "platform/gui/TextBox.h"

namespace wendle::platform {

frmBlank::frmBlank(QWidget* owner) {
    makeSecondaryWindow(*this, QStringLiteral("frmBlank"), QStringLiteral("Wendle"));

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    mnuExit = file->addAction(QStringLiteral("E&xit"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);

    Text1 = new TextBox(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    nameControl(Text1, QStringLiteral("Report"));
    Text1->setReadOnly(true);
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QStringLiteral("Courier New"));
    font.setPointSizeF(9.75);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    Text1->setFont(font);
    setCentralWidget(Text1);  // the text box fills the window

    // The destroyed signal closes this window with its owner; as a secondary window it then
    // deletes itself.
    if (owner) {
        setGeometry(owner->geometry());
        connect(owner, &QObject::destroyed, this, &QWidget::close);
    }
}

void frmBlank::showReport(const QString& path) {
    try {
        // The check streams a report of any size to the file; the window shows the head of
        // one too large to hold as text, up to the end of a line, and says where the rest is.
        InputFile file(path);
        // At most 4,194,304 bytes are read; the loop repeats because a read may return fewer bytes
        // than asked.
        QByteArray bytes(std::min(file.size(), kShownReportLimit), Qt::Uninitialized);
        for (qint64 filled = 0; filled < bytes.size();) {
            filled += file.read(bytes.data() + filled, bytes.size() - filled);
        }
        // A file that fits is shown whole, after checkUnchanged; a FileError from it ends in the
        // catch below.
        if (file.size() <= kShownReportLimit) {
            file.checkUnchanged();
            showText(fromCp1252(bytes));
            return;
        }
        // Cut after the last CR LF so no half line shows; without one the whole head stays.
        // Example: a 10,000,000-byte report reads 4,194,304 bytes, and the note gives 10,000,000
        // and the length kept.
        if (const qsizetype lastEnd = bytes.lastIndexOf("\r\n"); lastEnd >= 0) {
            bytes.truncate(lastEnd + 2);
        }
        showText(fromCp1252(bytes) +
                 QStringLiteral("\r\n(The report is longer than this window shows: it holds %1 "
                                "bytes and the window its first %2. The whole report is in %3.)")
                     .arg(file.size())
                     .arg(bytes.size())
                     .arg(QDir::toNativeSeparators(path)));
    } catch (const FileError& e) {
        // The failure shows in the box itself, not in a message box, so the window still opens.
        showText(QStringLiteral("The report ") + path + QStringLiteral(" could not be read: ") +
                 e.message());
    }
}

void frmBlank::showText(const QString& text) {
    Text1->setText(text);
    show();
    raise();
    activateWindow();
}

}  // namespace wendle::platform
