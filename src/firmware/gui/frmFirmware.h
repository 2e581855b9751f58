#pragma once

#include <QMainWindow>
#include <array>
#include <vector>

#include "database/Settings.h"

class QAction;
class QTableView;

namespace wendle::database {
class DataSource;
class PatchDatabase;
struct Query;
}  // namespace wendle::database
namespace wendle::platform {
class Dialogs;
class WindowOwner;
}  // namespace wendle::platform

namespace wendle::firmware {

class FirmwareModel;

// The card firmware list: UK FIRMWARE in a read-only grid, narrowed by card or by a search
// string. Modeless and independent of the main window's search.
class frmFirmware : public QMainWindow {
    Q_OBJECT

public:
    frmFirmware(database::PatchDatabase& db, const database::Settings& settings,
                platform::Dialogs& dialogs, QWidget* parent = nullptr);
    ~frmFirmware() override;

    // The main window's "Fir&mware": loads and shows the firmware window over the main
    // window, adopted by it, or brings the open one forward. Null when the table cannot be
    // read (the box saying so has been shown).
    static frmFirmware* showFrom(platform::WindowOwner& main, const database::Settings& settings,
                                 platform::Dialogs& dialogs);

    // Takes the opener's place and size, lists the whole table and sets the column widths.
    // When the table cannot be read, shows why and returns false.
    bool load(QWidget* opener);

    void mnuCard_Click(int index);  // 0 to 15 the card entries, 16 "ALL"
    void mnuFind_Click();
    void mnuHelp_Click();
    void SetColWidth();

    // The width every column starts with, before SetColWidth (1/1440 inch).
    static constexpr int kInitialColumnWidth = 975;

    database::DataSource* Data1 = nullptr;
    QTableView* grdFirmware = nullptr;
    QAction* mnuExit = nullptr;
    std::array<QAction*, 17> mnuCards{};  // the 16 entries, then "ALL"
    QAction* mnuFind = nullptr;
    QAction* mnuHelp = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool runQuery(const database::Query& query);
    int neededWidth(int column) const;
    void placeGrid();

    database::PatchDatabase& m_db;
    platform::Dialogs& m_dialogs;
    std::vector<database::CardEntry> m_cards;
    FirmwareModel* m_model = nullptr;
};

// The caption of the firmware window.
QString firmwareCaption();

}  // namespace wendle::firmware
