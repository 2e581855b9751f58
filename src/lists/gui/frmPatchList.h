#pragma once

#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "lists/ListFiles.h"
#include "lists/ListedResult.h"

class QAction;
class QLabel;
class QMenu;

namespace wendle::platform {
class Dialogs;
class TextBox;
}  // namespace wendle::platform

namespace wendle::lists {

struct ListPage;

// The patch list window: the result of the window that opened it, 35 rows to a page, and
// the Save menu. It owns no result: every move goes through the ListedResult it is given,
// which is that window's cursor.
class frmPatchList : public QMainWindow {
    Q_OBJECT

public:
    // How a list over another browser window differs.
    struct Options {
        RepeatRule repeatRule = RepeatRule::DropRepeats;
        bool statusAndDescriptionItem = true;  // the third Save item
        // A page after the first begins with the row that ended the page before it.
        bool nextPageRepeatsLastRow = true;
    };

    // The six columns under their headers: 16 pixels of headers, then 521 of columns.
    static constexpr int kColumnTop = 16;
    static constexpr int kColumnHeight = 521;
    static constexpr QSize kBodySize{248 + 545, kColumnTop + kColumnHeight};

    // owner: the window whose position and size the list takes and which it repaints on
    // closing. The list closes itself when the owner goes away.
    frmPatchList(std::unique_ptr<ListedResult> result, platform::Dialogs& dialogs, QWidget* owner,
                 Options options);
    frmPatchList(std::unique_ptr<ListedResult> result, platform::Dialogs& dialogs, QWidget* owner)
        : frmPatchList(std::move(result), dialogs, owner, Options{}) {}
    ~frmPatchList() override;

    // Opening: the owner's position and size, then the first page.
    void load();
    virtual void mnuMore_Click();
    void mnuExit_Click();
    void mnuPatchList_Click() { save(ListFormat::Patches); }
    void mnuLPAT_Click() { save(ListFormat::Lpat); }
    void mnuPatchStatusDescrip_Click() { save(ListFormat::StatusAndDescription); }

    // The owner is going: let go of its result untouched and close. Closing, More and the
    // Save items then move nothing.
    void closeWithOwner();

    platform::TextBox* txtPatch = nullptr;
    platform::TextBox* txtIssue = nullptr;
    platform::TextBox* txtClass = nullptr;
    platform::TextBox* txtStatus = nullptr;
    platform::TextBox* txtSoftware = nullptr;
    platform::TextBox* txtDescription = nullptr;
    QLabel* lblPatch = nullptr;
    QLabel* lblIss = nullptr;
    QLabel* lblClass = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblSoftware = nullptr;
    QLabel* lblDescription = nullptr;

    QAction* mnuExit = nullptr;
    QMenu* mnuSave = nullptr;
    QAction* mnuPatchList = nullptr;
    QAction* mnuLPAT = nullptr;
    QAction* mnuPatchStatusDescrip = nullptr;
    QAction* mnuMore = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Closing: the owner's result back on its first row, the owner repainted.
    virtual void unload();
    // The owner's result back on its first row, where Exit, closing and every save leave
    // it. Throws DbError where the move fails.
    virtual void backToFirstRow();

    ListedResult* result() const { return m_result.get(); }
    platform::Dialogs& dialogs() const { return m_dialogs; }
    void showPage(const ListPage& page);
    void clearColumns();

private:
    void buildControls();
    void buildMenus();
    void save(ListFormat format);

    std::unique_ptr<ListedResult> m_result;
    platform::Dialogs& m_dialogs;
    QPointer<QWidget> m_owner;
    Options m_options;
    // Whether a page showed the cursor's row. A list whose pages follow on starts the next
    // page after that row; a save puts the cursor back on the first row, unlisted, so the
    // next More begins with the first patch instead of passing over it.
    bool m_currentRowListed = false;
};

}  // namespace wendle::lists
