#pragma once

#include <QMainWindow>
#include <QPointer>

#include "platform/gui/RaiseOrOpen.h"
#include "platform/gui/WindowOwner.h"

class QAction;

namespace wendle::platform {
class TextBox;
}  // namespace wendle::platform

namespace wendle::help {

// A help window: a fixed text in a read-only box that fills the window, and File → Exit.
// It opens at the place and size of the window that opened it.
class HelpWindow : public QMainWindow {
    Q_OBJECT

public:
    // Takes the opener's top, width, left and height, then fills the box.
    void load(QWidget* opener);

    platform::TextBox* txtHelp = nullptr;
    QAction* mnuExit = nullptr;

protected:
    HelpWindow(const QString& name, QString text, QWidget* parent);

    // One window of each kind at a time, as the forms were: choosing Help again brings the
    // open window forward without building it again. A new one opens over `opener` and
    // belongs to the main window, which closes it when it closes.
    template <typename W>
    static W* showOver(platform::WindowOwner& main, QWidget& opener, QPointer<W>& open) {
        return platform::raiseOrOpen(open, [&] {
            auto* window = new W(&main.ownerWindow());
            window->load(&opener);
            main.adopt(window);
            window->show();
            return window;
        });
    }

private:
    QString m_text;
};

}  // namespace wendle::help
