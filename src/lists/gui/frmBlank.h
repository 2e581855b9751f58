#pragma once

#include <QMainWindow>
#include <QPointer>

class QAction;

namespace wendle {

class TextBox;

// The report window: the patch list check's report file, or the change report of the last
// update, in a fixed-pitch font so that columns line up.
class frmBlank : public QMainWindow {
    Q_OBJECT

public:
    // Takes the owner's position and size; closes when the owner goes away.
    explicit frmBlank(QWidget* owner);

    // Fills the text box with the report file and brings the window to the front. A report
    // that cannot be read shows why instead.
    void showReport(const QString& path);
    // Fills the text box with a report already in hand and brings the window to the front.
    void showText(const QString& text);

    TextBox* Text1 = nullptr;
    QAction* mnuExit = nullptr;
};

}  // namespace wendle
