/*
 * Shows the firmware table in a modeless window, one at a time. showFrom builds the window, has
 * load fill the grid from the whole table and size the columns, then adopts and shows it; a later
 * call finds the open window through a static pointer. Each Cards item and Find gives Data1 a new
 * query through runQuery. runQuery refreshes the source and reloads the model, or shows the
 * failure box and leaves the grid as it was. Sizes are kept in 1/1440 inch and converted to pixels
 * at fifteen to one.
 */
#include "firmware/gui/frmFirmware.h"

#include <QAction>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>
#include <QTableView>
#include <algorithm>

#include "database/DataSource.h"
#include "database/DbError.h"
#include "database/PatchDatabase.h"
#include "firmware/FirmwareModel.h"
#include "firmware/FirmwareQueries.h"
#include "platform/Dialogs.h"
#include "platform/gui/KeyboardAccess.h"
#include "platform/gui/LayoutFont.h"
#include "platform/gui/RaiseOrOpen.h"
#include "platform/gui/WindowOwner.h"

using wendle::database::DataSource;
using wendle::database::DbError;
using wendle::database::PatchDatabase;
using wendle::database::Query;
using wendle::database::Settings;
using wendle::platform::closesOnEscape;
using wendle::platform::Dialogs;
using wendle::platform::nameControl;
using wendle::platform::raiseOrOpen;
using wendle::platform::useLayoutFont;
using wendle::platform::WindowOwner;
using wendle::platform::withAccessKey;

namespace wendle::firmware {

QString firmwareCaption() {
    return QStringLiteral(
        "Firmware.  This database should be used as an indicator.  If you requre firmware call "
        "or order via the Nyvo intranet page. ");
}

namespace {

// Layout sizes are given in 1/1440 inch; the windows are laid out at 96 dots an inch.
int pixels(int twips) { return qRound(twips / 15.0); }

// At fifteen to one, the grid sits 8 pixels down and is at most 766 by 513 pixels.
constexpr int kGridTop = 120;
constexpr int kGridWidth = 11490;
constexpr int kGridHeight = 7695;

// The QPointer turns null when the window is destroyed, which WA_DeleteOnClose causes on close, so
// a later showFrom finds no open window.
QPointer<frmFirmware>& openWindow() {
    static QPointer<frmFirmware> window;  // one firmware window at a time, as the form was
    return window;
}

}  // namespace

frmFirmware::frmFirmware(PatchDatabase& db, const Settings& settings, Dialogs& dialogs,
                         QWidget* parent)
    : QMainWindow(parent), m_db(db), m_dialogs(dialogs), m_cards(settings.firmwareCards()) {
    setObjectName(QStringLiteral("frmFirmware"));
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(firmwareCaption());
    useLayoutFont(*this);
    closesOnEscape(*this);

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("body"));
    setCentralWidget(body);

    Data1 = new DataSource(m_db.db(), QStringLiteral("Data1"), this);
    Data1->setObjectName(QStringLiteral("Data1"));
    Data1->setRecordSource(firmwareTableQuery());
    Data1->setReadOnly(false);  // shared and writable as it always was; nothing writes

    m_model = new FirmwareModel(this);
    grdFirmware = new QTableView(body);
    grdFirmware->setObjectName(QStringLiteral("grdFirmware"));
    nameControl(grdFirmware, QStringLiteral("Firmware"),
                QStringLiteral("The firmware issues of the cards, one row to an issue."));
    grdFirmware->setModel(m_model);
    grdFirmware->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdFirmware->setTabKeyNavigation(false);  // Tab leaves the grid; the arrows move in it
    grdFirmware->verticalHeader()->hide();
    grdFirmware->verticalHeader()->setDefaultSectionSize(grdFirmware->fontMetrics().height() + 6);
    grdFirmware->setWordWrap(false);
    // Every column starts at 975 twips, which is 65 pixels; SetColWidth replaces this once the
    // rows are in.
    grdFirmware->horizontalHeader()->setDefaultSectionSize(pixels(kInitialColumnWidth));
    placeGrid();

    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    mnuExit = file->addAction(QStringLiteral("&Exit"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);

    QMenu* cards = bar->addMenu(QStringLiteral("&Cards"));
    cards->setObjectName(QStringLiteral("mnuCards"));
    QString taken;
    // Seventeen items: the 16 card captions pass through withAccessKey, sharing one taken string,
    // and "ALL" at index 16 is added as is. Each lambda keeps its own copy of the index.
    for (int i = 0; i < static_cast<int>(mnuCards.size()); ++i) {
        const QString caption =
            i == kAllCardsIndex ? allCardsCaption()
                                : withAccessKey(m_cards.at(static_cast<size_t>(i)).caption, taken);
        mnuCards[i] = cards->addAction(caption);
        mnuCards[i]->setObjectName(i == kAllCardsIndex ? QStringLiteral("mnuCardAll")
                                                       : QStringLiteral("mnuCard%1").arg(i));
        connect(mnuCards[i], &QAction::triggered, this, [this, i] { mnuCard_Click(i); });
    }

    // Find and Help sit on the menu bar itself and act when chosen, with no drop-down menu.
    mnuFind = bar->addAction(QStringLiteral("Fi&nd"));
    mnuFind->setObjectName(QStringLiteral("mnuFind"));
    connect(mnuFind, &QAction::triggered, this, &frmFirmware::mnuFind_Click);
    mnuHelp = bar->addAction(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    connect(mnuHelp, &QAction::triggered, this, &frmFirmware::mnuHelp_Click);
}

frmFirmware::~frmFirmware() = default;

frmFirmware* frmFirmware::showFrom(WindowOwner& owner, const Settings& settings, Dialogs& dialogs) {
    return raiseOrOpen(openWindow(), [&]() -> frmFirmware* {
        // Without an open database, no window is made and nothing is shown.
        if (!owner.database()) {
            return nullptr;
        }
        QWidget& opener = owner.ownerWindow();
        auto* window = new frmFirmware(*owner.database(), settings, dialogs, &opener);
        // A failed load has already shown its box; the window is deleted before it is adopted or
        // shown.
        if (!window->load(&opener)) {
            delete window;
            return nullptr;
        }
        owner.adopt(window);
        window->show();
        // A problem with the card list is reported only after the window has been shown.
        if (const QString problem = settings.firmwareCardsProblem(); !problem.isEmpty()) {
            dialogs.messageBox(problem, QString(), Dialogs::Icon::Exclamation);
        }
        return window;
    });
}

bool frmFirmware::load(QWidget* opener) {
    setGeometry(opener->geometry());
    if (!runQuery(firmwareTableQuery())) {
        return false;  // an empty grid would look like an empty table
    }
    // Widths are set after the rows are loaded, since neededWidth measures the loaded values.
    SetColWidth();
    return true;
}

void frmFirmware::SetColWidth() {
    for (int c = 0; c < m_model->columnCount(); ++c) {
        // For column 0, 975 twips times 1.9 is 1852 twips, or 123 pixels. Column 9 gets 9750
        // twips, or 650 pixels. Columns 6 and 8 come out as 0 and are hidden, and any column past
        // the tenth keeps 975.
        const int twips = firmwareColumnWidth(c, kInitialColumnWidth);
        grdFirmware->setColumnHidden(c, twips == 0);
        if (twips != 0) {
            // The described widths were made for the old platform's font: a column keeps
            // its width where its header and a typical value fit, and widens where not.
            grdFirmware->setColumnWidth(c, qMax(pixels(twips), neededWidth(c)));
        }
    }
}

// The header's width, or that of a typical value, nine in ten of the column's values being
// no wider: one long note does not push the other columns out of sight.
int frmFirmware::neededWidth(int column) const {
    const QFontMetrics metrics = grdFirmware->fontMetrics();
    // The cell's margins either side of the text, and the grid line.
    const int margin =
        2 * (grdFirmware->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grdFirmware) +
             1) +
        1;
    std::vector<int> widths;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QString& value = m_model->row(r).at(column);
        // Empty cells are left out, so a mostly empty column is sized by its filled cells and its
        // header.
        if (!value.isEmpty()) {
            widths.push_back(metrics.horizontalAdvance(value) + margin);
        }
    }
    int typical = 0;
    if (!widths.empty()) {
        // The index is (n-1)*9/10 in integer division: ten values pick index 8, the ninth
        // smallest, and one value picks index 0. nth_element only partly sorts the widths, which
        // is enough to find that value.
        const auto nth = widths.begin() + static_cast<long>((widths.size() - 1) * 9 / 10);
        std::nth_element(widths.begin(), nth, widths.end());
        typical = *nth;
    }
    // The header's size hint keeps the title readable even when every value is narrower or the
    // column is empty.
    return qMax(grdFirmware->horizontalHeader()->sectionSizeHint(column), typical);
}

bool frmFirmware::runQuery(const Query& query) {
    try {
        // Data1 takes the new query before the refresh. When the refresh or the model load throws,
        // the box shows the DbError's code and message, and the model keeps its rows.
        Data1->setRecordSource(query);
        Data1->refresh();
        m_model->load(*Data1);
        return true;
    } catch (const DbError& e) {
        m_dialogs.messageBox(firmwareFailureText(e.code(), e.message()), QString(),
                             Dialogs::Icon::Exclamation);
        return false;
    }
}

// The result is not needed here: a failure has already shown its box, and the grid still lists the
// previous rows.
void frmFirmware::mnuCard_Click(int index) { runQuery(firmwareCardQuery(m_cards, index)); }

void frmFirmware::mnuFind_Click() {
    const QString answer =
        m_dialogs.inputBox(QStringLiteral("Please enter the string you want to search for "),
                           QStringLiteral("Search"));
    // An empty answer runs no search and keeps the current list.
    if (answer.isEmpty()) {
        return;
    }
    runQuery(firmwareFindQuery(answer));
}

void frmFirmware::mnuHelp_Click() {
    m_dialogs.messageBox(
        QStringLiteral("File\tClose this part of the program using the Exit option.\r\n"
                       "Cards\tThis option allows the user to display all cards or only one type "
                       "of card.\r\n"
                       "Find\tThe user can search for a particular string."),
        QStringLiteral("Help for the Firmware listings. "), Dialogs::Icon::None);
}

void frmFirmware::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    placeGrid();
}

void frmFirmware::placeGrid() {
    // The grid keeps its size while the window has room for it, and shrinks with a smaller
    // window so that its scroll bars stay in sight.
    const QSize room = centralWidget()->size();
    // With a room of 700 by 400, the grid gets width 700 and height 392 (400 less its top of 8). A
    // room under 8 pixels high gives height 0.
    const int top = pixels(kGridTop);
    grdFirmware->setGeometry(0, top, qMin(pixels(kGridWidth), room.width()),
                             qMax(0, qMin(pixels(kGridHeight), room.height() - top)));
}

}  // namespace wendle::firmware
