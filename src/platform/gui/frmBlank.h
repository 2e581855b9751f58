#pragma once

#include <QMainWindow>
#include <QPointer>

class QAction;

namespace wendle::platform {

class TextBox;

// The report window: the patch list check's report file, or the change report of the last
// update, in a fixed-pitch font so that columns line up.
class frmBlank : public QMainWindow {
    Q_OBJECT

public:
    // Takes the owner's position and size; closes when the owner goes away.
    explicit frmBlank(QWidget* owner);

    // Fills the text box with the report file and brings the window to the front. A report
    // that cannot be read shows why instead; of one longer than kShownReportLimit bytes the
    // box shows the lines that fit, and where the whole report is.
    void showReport(const QString& path);
    static constexpr qint64 kShownReportLimit = qint64(4) << 20;
    // Fills the text box with a report already in hand and brings the window to the front.
    void showText(const QString& text);

    TextBox* Text1 = nullptr;
    QAction* mnuExit = nullptr;
};

}  // namespace wendle::platform
