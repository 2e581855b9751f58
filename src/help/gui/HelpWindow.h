#pragma once

#include <QMainWindow>

class QAction;

namespace wendle {

class Dialogs;
class Settings;
class TextBox;
class WindowOwner;

// A help window: a fixed text in a read-only box that fills the window, and File → Exit.
// It opens at the place and size of the window that opened it.
class HelpWindow : public QMainWindow {
    Q_OBJECT

public:
    // Takes the opener's top, width, left and height, then fills the box.
    void load(QWidget* opener);

    TextBox* txtHelp = nullptr;
    QAction* mnuExit = nullptr;

protected:
    HelpWindow(const QString& name, QString text, QWidget* parent);

private:
    QString m_text;
};

// The main window's help.
class frmhelp : public HelpWindow {
    Q_OBJECT

public:
    explicit frmhelp(QWidget* parent = nullptr);
    // "&Help" of the main window: opens over it, or brings the open one forward.
    static frmhelp* showFrom(WindowOwner& main);
};

// The old patches window's help. It belongs to the main window, so it stays open when the
// old patches window closes first and closes with the main window.
class frmOldHelp : public HelpWindow {
    Q_OBJECT

public:
    explicit frmOldHelp(QWidget* parent = nullptr);
    // "&Help" of the old patches window: opens over `opener` (that window), owned by the
    // main window, or brings the open one forward.
    static frmOldHelp* showFrom(WindowOwner& main, QWidget& opener);
};

// The main window's "&Support" and "&About" boxes.
void showSupport(Dialogs& dialogs, const Settings& settings);
void showAbout(Dialogs& dialogs, const Settings& settings);

}  // namespace wendle
