/*
 * Builds a top-level window that holds one read-only, fixed-pitch text box filling it edge to
 * edge. setReport and report pass text straight to and from that box, so a caller sets the report
 * after construction and may read it back.
 */
#include "update/gui/ChangeReportWindow.h"

#include <QFontDatabase>
#include <QVBoxLayout>

#include "platform/gui/TextBox.h"

namespace wendle {

ChangeReportWindow::ChangeReportWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("ChangeReportWindow"));
    setWindowTitle(QStringLiteral("What Changed in the Last Update"));
    // The window deletes itself when closed, so a caller's pointer to it is dangling once the user
    // closes it.
    setAttribute(Qt::WA_DeleteOnClose);
    txtReport = new TextBox(this);
    txtReport->setObjectName(QStringLiteral("txtReport"));
    txtReport->setReadOnly(true);
    txtReport->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Columns only line up on unbroken lines.
    txtReport->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(txtReport);
}

void ChangeReportWindow::setReport(const QString& text) { txtReport->setText(text); }

QString ChangeReportWindow::report() const { return txtReport->text(); }

}  // namespace wendle
