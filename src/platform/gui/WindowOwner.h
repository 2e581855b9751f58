#pragma once

class QWidget;

namespace wendle::database {
class PatchDatabase;
}  // namespace wendle::database

namespace wendle::platform {

// What a secondary window needs of the main window, and all it may know of it: the open
// database, the window it opens over, and that it closes with that window. The main window
// implements it; the windows it opens take it instead of the main window's own header.
class WindowOwner {
public:
    // The database the owner holds open; null before it has been opened.
    virtual database::PatchDatabase* database() const = 0;
    // The owner as a window: the parent of what it opens, and where that opens.
    virtual QWidget& ownerWindow() = 0;
    // The window closes when the owner closes, after those adopted before it.
    virtual void adopt(QWidget* window) = 0;

protected:
    ~WindowOwner() = default;
};

}  // namespace wendle::platform
