#pragma once

#include <QMainWindow>
#include <QPointer>

class QAction;

namespace wendle {

class TextBox;

// The report window of the patch list check: the report file in a fixed-pitch font.
class frmBlank : public QMainWindow {
    Q_OBJECT

public:
    // Takes the owner's position and size; closes when the owner goes away.
    explicit frmBlank(QWidget* owner);

    // Fills the text box with the report file and brings the window to the front. A report
    // that cannot be read shows why instead.
    void showReport(const QString& path);

    TextBox* Text1 = nullptr;
    QAction* mnuExit = nullptr;
};

}  // namespace wendle
