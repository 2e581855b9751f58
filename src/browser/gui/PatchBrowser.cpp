// The browser's controls, its filter menus, and how Enter and the focus behave.
#include "browser/gui/PatchBrowser.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <algorithm>

#include "database/DataSource.h"
#include "database/DbError.h"
#include "database/PatchDatabase.h"
#include "database/Schema.h"
#include "platform/Dialogs.h"
#include "platform/gui/KeyboardAccess.h"
#include "platform/gui/LayoutFont.h"
#include "platform/gui/TextBox.h"

using wendle::database::DataSource;
using wendle::database::DbError;
using wendle::database::PatchDatabase;
using wendle::database::Query;
using wendle::database::Settings;
using wendle::platform::Dialogs;
using wendle::platform::nameControl;
using wendle::platform::TextBox;
using wendle::platform::useLayoutFont;
namespace field = wendle::database::field;

namespace wendle::browser {
namespace {

// The gap kept from the body's edges. It sets where the button row starts, the left edge of the
// level grid, the detail row and the text boxes. Subtracting it from both sides gives fullWidth.
constexpr int kMargin = 8;

// What a level box's one letter means, for a screen reader, which reads the box by its level.
const QString kLevelCodes = QStringLiteral(
    "Y: applicable for manual fitting. L: applicable and included in issues of Loadpatch for "
    "this revision. I: incorporated into the software. Empty: not applicable to this revision.");

// Places a label at a fixed position, 16 pixels high unless told otherwise. Its translucent
// background lets the window's own fill show through, because the body widget does not fill
// itself.
QLabel* label(QWidget* parent, const QString& text, int x, int y, int w, int h = 16) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
}

// A single-line box that is display only, 24 pixels high by default. The level and detail boxes
// are filled by their bindings and never by typing.
QLineEdit* lineBox(QWidget* parent, const QString& name, int x, int y, int w, int h = 24) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(x, y, w, h);
    box->setReadOnly(true);
    return box;
}

// Multi-line boxes are read-only unless readOnly is false. Only the counter passes false, so it is
// the one that takes typing.
TextBox* textBox(QWidget* parent, const QString& name, int x, int y, int w, int h,
                 bool readOnly = true) {
    auto* box = new TextBox(parent);
    box->setObjectName(name);
    box->setGeometry(x, y, w, h);
    box->setReadOnly(readOnly);
    return box;
}

}  // namespace

// m_filter is set in the initialiser list before buildControls runs, because the level grid and
// the detail row are laid out from m_filter.table().
PatchBrowser::PatchBrowser(const BrowserTable& table, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), m_dialogs(dialogs), m_filter(table) {
    // A fixed form that cannot be maximised.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    useLayoutFont(*this);
    buildControls();

    // After showAndStartTimer shows the window, the single-shot 10 ms timeout runs CmdReset_Click
    // once from the event loop. So the first Reset, and any error box it raises, comes with the
    // window already on screen.
    Timer1 = named(new QTimer(this), QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        CmdReset_Click();
    });
}

// The destructor is defined here, where PatchDatabase is a complete type, so that m_db's
// unique_ptr can delete it.
PatchBrowser::~PatchBrowser() = default;

void PatchBrowser::buildControls() {
    auto* body = named(new QWidget(this), QStringLiteral("body"));
    setCentralWidget(body);
    body->setAutoFillBackground(false);

    // Buttons along the top, left to right.
    const std::array<std::pair<const char*, const char*>, 8> buttons{{
        {"cmdReset", "&Reset"},
        {"cmdSearchDatabase", "S&earch Database"},
        {"cmdFind", "Fi&nd"},
        {"cmdNext", "&Next"},
        {"cmdPrevious", "&Previous"},
        {"cmdFirst", "F&irst"},
        {"cmdLast", "&Last"},
        {"cmdExit", "E&xit"},
    }};
    // Kept in the order of buttons: indexes 0 to 7 are handed to the named members below, so
    // changing that table means changing those assignments too.
    std::array<QPushButton*, 8> made{};
    int x = kMargin;
    for (size_t i = 0; i < buttons.size(); ++i) {
        // Search Database is 104 wide and the others 64, with 4-pixel gaps. Left edges therefore
        // run 8, 76, 184, 252 and so on, and Exit ends at 588, short of the frame at 712.
        const int w = i == 1 ? 104 : 64;
        made[i] = named(new QPushButton(QString::fromLatin1(buttons[i].second), body),
                        QString::fromLatin1(buttons[i].first));
        made[i]->setGeometry(x, kMargin, w, 28);
        // No button becomes the default by taking the focus, because Enter is handled by the
        // shortcuts below. The filter lets eventFilter see each button's access key.
        made[i]->setAutoDefault(false);
        made[i]->installEventFilter(this);
        x += w + 4;
    }
    cmdReset = made[0];
    cmdSearchDatabase = made[1];
    cmdFind = made[2];
    cmdNext = made[3];
    cmdPrevious = made[4];
    cmdFirst = made[5];
    cmdLast = made[6];
    cmdExit = made[7];
    // pressDefaultButton clicks this button, and settleFocus falls back to it.
    cmdFirst->setDefault(true);

    // Total and counter at the top right.
    const int right = 712;
    auto* frame = named(new QGroupBox(body), QStringLiteral("fraTotal"));
    frame->setGeometry(right, 2, 256, 48);
    auto* totalLabel =
        label(frame, QStringLiteral("Total Number of Patches In Database is"), 6, 4, 244, 16);
    totalLabel->setObjectName(QStringLiteral("lblTotal"));
    txtCount = lineBox(frame, QStringLiteral("txtCount"), 170, 22, 80, 20);
    txtCount->setFrame(false);
    txtCount->setAlignment(Qt::AlignRight);
    QPalette white = txtCount->palette();
    white.setColor(QPalette::Base, Qt::white);
    txtCount->setPalette(white);
    nameControl(txtCount, QStringLiteral("Total Number of Patches In Database"), totalLabel);
    // The one editable box. Its event filter turns Enter into a press of First.
    txtcounter = textBox(body, QStringLiteral("txtcounter"), right, 54, 256, 76, false);
    txtcounter->installEventFilter(this);
    nameControl(txtcounter, QStringLiteral("Counter"),
                QStringLiteral("Which patch of the result is shown, or what to do to search."));

    // Two rows of level boxes, nine on the first, each under its caption.
    const auto levels = m_filter.table().levels;
    // Nine boxes make a row, each column 76 apart (72 wide plus 4). For example, index 10 gives
    // row 1 and column 1, so its caption sits at x 84, y 88, with its box 16 pixels lower.
    for (size_t i = 0; i < levels.size(); ++i) {
        const int row = static_cast<int>(i) / 9;
        const int col = static_cast<int>(i) % 9;
        const int lx = kMargin + col * 76;
        const int ly = 44 + row * 44;
        QLabel* caption = label(body, levels[i].captionText(), lx, ly, 72);
        caption->setObjectName(QStringLiteral("lbl") + levels[i].digits());
        caption->setAlignment(Qt::AlignHCenter);
        levelLabels.push_back(caption);
        QLineEdit* box = lineBox(body, QStringLiteral("txt") + levels[i].digits(), lx, ly + 16, 72);
        box->setAlignment(Qt::AlignCenter);
        nameControl(box, QStringLiteral("Level ") + levels[i].captionText(), kLevelCodes, caption);
        levelBoxes.push_back(box);
    }

    // The detail row; the SCTY marks only where the table has them.
    struct Detail {
        // Points at the member itself, so the loop can store each new box in its named field.
        QLineEdit** box;
        const char* name;
        const char* caption;
        int width;
    };
    const std::array<Detail, 7> details{{
        {&txtPatch, "txtPatch", " Patch Number", 96},
        {&txtIssue, "txtIssue", "Issue", 48},
        {&txtClass, "txtClass", "Class", 48},
        {&txtRecommended, "txtRecommended", "Recommended", 104},
        {&txtStatus, "txtStatus", "Status", 96},
        {&txtProduct, "txtProduct", "Product", 96},
        {&txtSCTY, "txtSCTY", "SCTY/PRVN/SFTY/PSTN", 200},
    }};
    x = kMargin;
    for (const Detail& d : details) {
        // When the table has no status filters, no SCTY box is made: txtSCTY stays null and x does
        // not advance. startBrowsing binds it only under the same condition.
        if (d.box == &txtSCTY && !m_filter.table().statusFilters) {
            continue;
        }
        QLabel* caption = label(body, QString::fromLatin1(d.caption), x, 134, d.width);
        *d.box = lineBox(body, QString::fromLatin1(d.name), x, 150, d.width);
        // Trimmed so that the leading space in " Patch Number", there for the layout, stays out of
        // the accessible name.
        nameControl(*d.box, caption->text().trimmed(), caption);
        x += d.width + 6;
    }

    // 976 − 16 = 960. Each half box is 476 wide: Application spans 8 to 484 and Replacement starts
    // at 492, leaving an 8-pixel gap.
    const int fullWidth = kBodySize.width() - 2 * kMargin;
    QLabel* caption = label(body, QStringLiteral("Description"), kMargin, 180, 200);
    txtDescription = textBox(body, QStringLiteral("txtDescription"), kMargin, 196, fullWidth, 100);
    nameControl(txtDescription, caption->text(), caption);
    caption = label(body, QStringLiteral("Application and components"), kMargin, 300, 300);
    txtApplication =
        textBox(body, QStringLiteral("txtApplication"), kMargin, 316, fullWidth / 2 - 4, 80);
    nameControl(txtApplication, caption->text(), caption);
    caption = label(body, QStringLiteral("Replacement"), kMargin + fullWidth / 2 + 4, 300, 200);
    txtReplacement = textBox(body, QStringLiteral("txtReplacement"), kMargin + fullWidth / 2 + 4,
                             316, fullWidth / 2 - 4, 80);
    nameControl(txtReplacement, caption->text(), caption);
    caption = label(body, QStringLiteral("Loadpatch"), kMargin, 400, 200);
    txtLoadpatch = textBox(body, QStringLiteral("txtLoadpatch"), kMargin, 416, fullWidth, 48);
    nameControl(txtLoadpatch, caption->text(),
                QStringLiteral("The Loadpatch issues that include the shown patch."), caption);
    // Fills what is left of the body: 540 − 8 − 472 = 60 pixels high.
    txtSearch = textBox(body, QStringLiteral("txtSearch"), kMargin, 472, fullWidth,
                        kBodySize.height() - kMargin - 472);
    nameControl(txtSearch, QStringLiteral("Search Parameters"),
                QStringLiteral("The filter of the next or last search."));

    connect(cmdReset, &QPushButton::clicked, this, &PatchBrowser::CmdReset_Click);
    connect(cmdSearchDatabase, &QPushButton::clicked, this, &PatchBrowser::cmdSearchDatabase_Click);
    connect(cmdFind, &QPushButton::clicked, this, &PatchBrowser::cmdFind_Click);
    connect(cmdNext, &QPushButton::clicked, this, &PatchBrowser::cmdNext_Click);
    connect(cmdPrevious, &QPushButton::clicked, this, &PatchBrowser::cmdPrevious_Click);
    connect(cmdFirst, &QPushButton::clicked, this, &PatchBrowser::cmdFirst_Click);
    connect(cmdLast, &QPushButton::clicked, this, &PatchBrowser::cmdLast_Click);

    // Enter presses the focused button, or else the default button, F&irst.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        connect(enter, &QShortcut::activated, this, [this] {
            // A focused button in another window is ignored and First is pressed. A focused button
            // of this window that is disabled or hidden makes Enter do nothing, rather than fall
            // back to First.
            auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
            if (focused && focused->window() == this) {
                if (focused->isEnabled() && focused->isVisible()) {
                    focused->click();
                }
                return;
            }
            pressDefaultButton();
        });
    }
}

// When First is disabled or hidden, Enter does nothing at all.
void PatchBrowser::pressDefaultButton() {
    if (cmdFirst->isEnabled() && cmdFirst->isVisible()) {
        cmdFirst->click();
    }
}

// The counter box takes typing, but Enter there presses First as anywhere else in the
// window; a line break comes with Ctrl+Enter.
bool PatchBrowser::eventFilter(QObject* watched, QEvent* event) {
    // A button's access key puts the focus on it before it is pressed, as a click does, so
    // the next Enter follows on from that button rather than from wherever the focus was.
    if (event->type() == QEvent::Shortcut) {
        // Only enabled buttons take the focus. Returning false lets the button still handle the
        // shortcut and click.
        if (auto* button = qobject_cast<QPushButton*>(watched); button && button->isEnabled()) {
            button->setFocus(Qt::ShortcutFocusReason);
        }
        return false;
    }
    // Returning true keeps the key from the box, so a plain Enter never adds a line.
    if (watched == txtcounter && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ControlModifier) {
                txtcounter->insertPlainText(QStringLiteral("\n"));
            } else {
                pressDefaultButton();
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Overrides what SafeFocus recorded, so that settleFocus judges by this widget rather than by
// where the focus was when the handler began.
void PatchBrowser::focusOn(QWidget* widget) {
    widget->setFocus();
    m_intendedFocus = widget;
}

// Acts only when the intended widget is a button. Focus meant for the counter or another box is
// left alone.
void PatchBrowser::settleFocus() {
    auto* intended = qobject_cast<QPushButton*>(m_intendedFocus.data());
    if (!intended) {
        return;
    }
    // For example, when Next was pressed on the last row and is now disabled, the focus goes to
    // First, or to Find when First is off too.
    QWidget* target = intended->isEnabled() ? intended : cmdFirst->isEnabled() ? cmdFirst : cmdFind;
    if (focusWidget() != target) {
        target->setFocus();
    }
}

// Checkable so the tick shows the filter's state. syncFilterTicks sets every tick again after each
// change.
QAction* PatchBrowser::addFilterAction(QMenu* menu, const QString& text,
                                       const QString& objectName) {
    QAction* action = named(menu->addAction(text), objectName);
    action->setCheckable(true);
    return action;
}

QAction* PatchBrowser::addCommand(const QString& text, const QString& objectName) {
    return named(menuBar()->addAction(text), objectName);
}

void PatchBrowser::addLevelAndApplicationMenus() {
    QMenuBar* bar = menuBar();
    QMenu* software =
        named(bar->addMenu(QStringLiteral("&Software Level")), QStringLiteral("mnuSoftwareLevel"));
    const auto levels = m_filter.table().levels;
    for (size_t i = 0; i < levels.size(); ++i) {
        mnuLevels.push_back(addFilterAction(software, levels[i].captionText(),
                                            QStringLiteral("mnu") + levels[i].digits()));
        // Each item passes its own index, and All passes −1.
        connect(mnuLevels.back(), &QAction::triggered, this,
                [this, i] { onLevel(static_cast<int>(i)); });
    }
    mnuSoftwareAll =
        addFilterAction(software, QStringLiteral("&All"), QStringLiteral("mnuSoftwareAll"));
    connect(mnuSoftwareAll, &QAction::triggered, this, [this] { onLevel(-1); });

    QMenu* application =
        named(bar->addMenu(QStringLiteral("&Application")), QStringLiteral("mnuApplication"));
    const auto apps = applicationItems();
    for (size_t i = 0; i < apps.size(); ++i) {
        QString name = QString::fromLatin1(apps[i].caption);
        // Spaces are dropped from the caption for the object name: a caption "A B" gives "mnuAB".
        name.remove(QLatin1Char(' '));
        mnuApplications.push_back(
            addFilterAction(application, apps[i].menuText(), QStringLiteral("mnu") + name));
        connect(mnuApplications.back(), &QAction::triggered, this,
                [this, i] { onApplication(static_cast<int>(i)); });
    }
    mnuApplicationAll =
        addFilterAction(application, QStringLiteral("&All"), QStringLiteral("mnuApplicationAll"));
    connect(mnuApplicationAll, &QAction::triggered, this, [this] { onApplication(-1); });
    // Safe before addStatusMenus, or without it: mnuStatuses is then empty and mnuStatusAll null,
    // so only the level and application ticks are set.
    syncFilterTicks();
}

void PatchBrowser::addStatusMenus() {
    QMenuBar* bar = menuBar();
    QMenu* status = named(bar->addMenu(QStringLiteral("&Status")), QStringLiteral("mnuStatus"));
    const auto statuses = statusItems();
    for (size_t i = 0; i < statuses.size(); ++i) {
        mnuStatuses.push_back(addFilterAction(status, QString::fromLatin1(statuses[i].caption),
                                              QString::fromLatin1(statuses[i].objectName)));
        connect(mnuStatuses.back(), &QAction::triggered, this,
                [this, i] { onStatus(static_cast<int>(i)); });
    }
    mnuStatusAll = addFilterAction(status, QStringLiteral("&All"), QStringLiteral("mnuStatusAll"));
    connect(mnuStatusAll, &QAction::triggered, this, [this] { onStatus(-1); });

    QMenu* recommended =
        named(bar->addMenu(QStringLiteral("Re&commended")), QStringLiteral("mnuRecommendedMenu"));
    mnuRecommended = addFilterAction(recommended, QStringLiteral("Reco&mmended Patches Only"),
                                     QStringLiteral("mnuRecommended"));
    // Unlike Incorporated, a change here runs the filter-change step at once.
    connect(mnuRecommended, &QAction::triggered, this, [this] {
        m_filter.setRecommended(!m_filter.recommended());
        syncFilterTicks();
        cmdSearch_Click();
    });

    QMenu* incorporated =
        named(bar->addMenu(QStringLiteral("I&ncorporated")), QStringLiteral("mnuIncorporatedMenu"));
    mnuIncorporated = addFilterAction(incorporated, QStringLiteral("I&ncorporated"),
                                      QStringLiteral("mnuIncorporated"));
    // Takes effect at the next search; nothing else changes now.
    connect(mnuIncorporated, &QAction::triggered, this, [this] {
        m_filter.setIncorporated(!m_filter.incorporated());
        syncFilterTicks();
    });
    syncFilterTicks();
}

// Status ticks are matched by position with statusItems, so m_filter.statuses() must hold at least
// one entry per status item.
void PatchBrowser::syncFilterTicks() {
    resetallsoftwarelevels();
    mnuApplicationAllFalse();
    for (size_t i = 0; i < mnuStatuses.size(); ++i) {
        mnuStatuses[i]->setChecked(m_filter.statuses()[i]);
    }
    // addStatusMenus makes All, Recommended and Incorporated together, so this one null check
    // covers all three.
    if (mnuStatusAll) {
        mnuStatusAll->setChecked(m_filter.statusAll());
        mnuRecommended->setChecked(m_filter.recommended());
        mnuIncorporated->setChecked(m_filter.incorporated());
    }
}

// On a failed open, Data1 is never made and the caller gets false.
bool PatchBrowser::startBrowsing(const Settings& settings) {
    try {
        m_db = PatchDatabase::open(settings);
    } catch (const DbError& e) {
        showError(e);
        return false;
    }
    const BrowserTable& table = m_filter.table();
    // Read-only: the browser only shows rows.
    Data1 = addSource(QStringLiteral("Data1"), table.table);
    Data1->setReadOnly(true);
    bind(Data1, txtPatch, field::PatchNumber);
    bind(Data1, txtIssue, field::Issue);
    bind(Data1, txtClass, field::Class);
    bind(Data1, txtProduct, field::Product);
    // Without status filters, Recommended and Status stay unbound by this method.
    if (table.statusFilters) {
        bind(Data1, txtRecommended, field::Recommended);
        bind(Data1, txtStatus, field::Status);
        bind(Data1, txtSCTY, field::Flags);
    }
    bind(Data1, txtDescription, field::Description);
    bind(Data1, txtApplication, field::Application);
    bind(Data1, txtReplacement, field::Replacement);
    // levelBoxes were built from the same level list in buildControls, so index i is the same
    // level in both.
    for (size_t i = 0; i < table.levels.size(); ++i) {
        bind(Data1, levelBoxes[i], table.levels[i].column());
    }
    try {
        Data1->refresh();
    } catch (const DbError&) {
        // A damaged table shows at the first Reset, which reports it.
    }
    // The order is next, last, previous, first. All stay off until Reset gives a result to step
    // through.
    setNavigation(false, false, false, false);
    syncFilterTicks();
    return true;
}

// Parented to this window, so Qt deletes the source with it. The object name matches the name
// given.
DataSource* PatchBrowser::addSource(const QString& name, const QString& table) {
    auto* source = named(new DataSource(m_db->db(), name, this), name);
    source->setRecordSource(Query::wholeTable(table));
    return source;
}

// addSource sets a whole-table source first, then this lookup statement replaces it. The source is
// kept for showAndStartTimer's check.
DataSource* PatchBrowser::addLookupSource(const QString& name, const Query& lookup) {
    DataSource* source = addSource(name, lookup.table);
    source->setRecordSource(lookup);
    m_lookups.push_back(source);
    return source;
}

// A failing lookup is reported in its own box, but the window still opens. The timer starts after
// show, so the first Reset follows.
void PatchBrowser::showAndStartTimer() {
    for (DataSource* lookup : m_lookups) {
        try {
            lookup->verify();
        } catch (const DbError& e) {
            showError(e);
        }
    }
    show();
    Timer1->start();
}

// A code of 5 with message "x" shows "ERROR #5: x".
void PatchBrowser::showError(const DbError& error) {
    m_dialogs.messageBox(QStringLiteral("ERROR #%1: %2").arg(error.code()).arg(error.message()),
                         QStringLiteral("ERROR"), Dialogs::Icon::Exclamation);
}

void PatchBrowser::bind(DataSource* source, QLineEdit* box, const QString& field) {
    addBinding(source, field, [box](const QString& text) { box->setText(text); });
}

void PatchBrowser::bind(DataSource* source, TextBox* box, const QString& field) {
    addBinding(source, field, [box](const QString& text) { box->setText(text); });
}

// A source is connected only at its first binding, so each row change calls showBound once for all
// the boxes on that source. needFields asks the source for the field before it is read.
void PatchBrowser::addBinding(DataSource* source, const QString& field,
                              std::function<void(const QString&)> show) {
    if (std::none_of(m_bindings.begin(), m_bindings.end(),
                     [source](const Binding& b) { return b.source == source; })) {
        connect(source, &DataSource::currentChanged, this, [this, source] { showBound(source); });
    }
    source->needFields({field});
    m_bindings.push_back({source, field, std::move(show)});
}

// Bound boxes show the source's current row, or nothing when there is none.
void PatchBrowser::showBound(DataSource* source) {
    // Every binding of the source calls show, with an empty value when there is no row, no such
    // field or the read throws, so no box keeps the text of an earlier patch.
    for (const Binding& b : m_bindings) {
        if (b.source != source) {
            continue;
        }
        QString value;
        if (source->hasCurrent() && source->hasField(b.field)) {
            try {
                value = source->field(b.field);
            } catch (const DbError&) {
                // A field the engine cannot give (a damaged row) shows empty, as a bound box did.
            }
        }
        b.show(value);
    }
}

}  // namespace wendle::browser
