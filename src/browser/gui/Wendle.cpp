#include "browser/gui/Wendle.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include "database/DataSource.h"
#include "database/DbError.h"
#include "database/PatchDatabase.h"
#include "database/Schema.h"
#include "database/Settings.h"
#include "database/SoftwareLevel.h"
#include "platform/Dialogs.h"
#include "platform/gui/TextBox.h"

namespace wendle {

QString mainWindowCaption() {
    return QStringLiteral("Nyvo Wendle") + QString(8, QLatin1Char(' ')) +
           QStringLiteral("Details displayed may be in commercial confidence.") +
           QString(6, QLatin1Char(' ')) + QStringLiteral(WENDLE_VERSION_LABEL);
}

namespace {

constexpr int kMargin = 8;

template <typename T>
T* named(T* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

QLabel* label(QWidget* parent, const QString& text, int x, int y, int w, int h = 16) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
}

QLineEdit* lineBox(QWidget* parent, const QString& name, int x, int y, int w, int h = 24) {
    auto* box = named(new QLineEdit(parent), name);
    box->setGeometry(x, y, w, h);
    box->setReadOnly(true);
    return box;
}

TextBox* textBox(QWidget* parent, const QString& name, int x, int y, int w, int h,
                 bool readOnly = true) {
    auto* box = named(new TextBox(parent), name);
    box->setGeometry(x, y, w, h);
    box->setReadOnly(readOnly);
    return box;
}

}  // namespace

Wendle::Wendle(Settings& settings, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), m_settings(settings), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("Wendle"));
    setWindowTitle(mainWindowCaption());
    // A fixed form that cannot be maximised.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 255, 255));
    setPalette(pal);
    setAutoFillBackground(true);

    buildControls();
    buildMenus();

    Timer1 = named(new QTimer(this), QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        CmdReset_Click();
    });
}

Wendle::~Wendle() = default;

void Wendle::buildControls() {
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
    std::array<QPushButton*, 8> made{};
    int x = kMargin;
    for (size_t i = 0; i < buttons.size(); ++i) {
        const int w = i == 1 ? 104 : 64;
        made[i] = named(new QPushButton(QString::fromLatin1(buttons[i].second), body),
                        QString::fromLatin1(buttons[i].first));
        made[i]->setGeometry(x, kMargin, w, 28);
        made[i]->setAutoDefault(false);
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
    cmdFirst->setDefault(true);
    cmdtest0 = named(new QPushButton(QStringLiteral("test0"), body), QStringLiteral("cmdtest0"));
    cmdtest1 = named(new QPushButton(QStringLiteral("test1"), body), QStringLiteral("cmdtest1"));
    cmdtest0->setEnabled(false);
    cmdtest0->hide();
    cmdtest1->hide();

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
    txtcounter = textBox(body, QStringLiteral("txtcounter"), right, 54, 256, 76, false);

    // Two rows of nine level boxes, each under its caption.
    const auto levels = currentLevels();
    for (size_t i = 0; i < levels.size(); ++i) {
        const int row = static_cast<int>(i) / 9;
        const int col = static_cast<int>(i) % 9;
        const int lx = kMargin + col * 76;
        const int ly = 44 + row * 44;
        levelLabels[i] = label(body, levels[i].captionText(), lx, ly, 72);
        levelLabels[i]->setObjectName(QStringLiteral("lbl") + levels[i].digits());
        levelLabels[i]->setAlignment(Qt::AlignHCenter);
        levelBoxes[i] = lineBox(body, QStringLiteral("txt") + levels[i].digits(), lx, ly + 16, 72);
        levelBoxes[i]->setAlignment(Qt::AlignCenter);
    }

    // The detail row.
    struct Detail {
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
        label(body, QString::fromLatin1(d.caption), x, 134, d.width);
        *d.box = lineBox(body, QString::fromLatin1(d.name), x, 150, d.width);
        x += d.width + 6;
    }

    const int fullWidth = 960;
    label(body, QStringLiteral("Description"), kMargin, 180, 200);
    txtDescription = textBox(body, QStringLiteral("txtDescription"), kMargin, 196, fullWidth, 84);
    label(body, QStringLiteral("Application and components"), kMargin, 284, 300);
    txtApplication =
        textBox(body, QStringLiteral("txtApplication"), kMargin, 300, fullWidth / 2 - 4, 64);
    label(body, QStringLiteral("Replacement"), kMargin + fullWidth / 2 + 4, 284, 200);
    txtReplacement = textBox(body, QStringLiteral("txtReplacement"), kMargin + fullWidth / 2 + 4,
                             300, fullWidth / 2 - 4, 64);
    label(body, QStringLiteral("Loadpatch"), kMargin, 368, 200);
    txtLoadpatch = textBox(body, QStringLiteral("txtLoadpatch"), kMargin, 384, fullWidth, 48);
    txtSearch = textBox(body, QStringLiteral("txtSearch"), kMargin, 440, fullWidth, 52);

    connect(cmdReset, &QPushButton::clicked, this, &Wendle::CmdReset_Click);
    connect(cmdSearchDatabase, &QPushButton::clicked, this, &Wendle::cmdSearchDatabase_Click);
    connect(cmdFind, &QPushButton::clicked, this, &Wendle::cmdFind_Click);
    connect(cmdNext, &QPushButton::clicked, this, &Wendle::cmdNext_Click);
    connect(cmdPrevious, &QPushButton::clicked, this, &Wendle::cmdPrevious_Click);
    connect(cmdFirst, &QPushButton::clicked, this, &Wendle::cmdFirst_Click);
    connect(cmdLast, &QPushButton::clicked, this, &Wendle::cmdLast_Click);
    connect(cmdExit, &QPushButton::clicked, this, &Wendle::exitProgram);

    // Enter presses the focused button, or else the default button, F&irst.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        connect(enter, &QShortcut::activated, this, [this] {
            auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
            QPushButton* target = focused && focused->window() == this ? focused : cmdFirst;
            if (target->isEnabled() && target->isVisible()) {
                target->click();
            }
        });
    }
}

QAction* Wendle::addFilterAction(QMenu* menu, const QString& text, const QString& objectName) {
    QAction* action = menu->addAction(text);
    action->setObjectName(objectName);
    action->setCheckable(true);
    return action;
}

void Wendle::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));

    QMenu* file = named(bar->addMenu(QStringLiteral("&File")), QStringLiteral("mnuFile"));
    mnuCheckPatch =
        named(file->addAction(QStringLiteral("&Check Patch List For Later Released Patches.")),
              QStringLiteral("mnuCheckPatch"));
    mnuCheckPatch->setCheckable(true);
    mnuCheckPatch->setChecked(false);
    mnuImportDatabase = named(file->addAction(QStringLiteral("Import Existing Database...")),
                              QStringLiteral("mnuImportDatabase"));
    mnuLastUpdateChanges =
        named(file->addAction(QStringLiteral("What &Changed in the Last Update...")),
              QStringLiteral("mnuLastUpdateChanges"));
    file->addSeparator();
    mnuExit = named(file->addAction(QStringLiteral("E&xit")), QStringLiteral("mnuExit"));

    QMenu* software =
        named(bar->addMenu(QStringLiteral("&Software Level")), QStringLiteral("mnuSoftwareLevel"));
    const auto levels = currentLevels();
    for (size_t i = 0; i < levels.size(); ++i) {
        mnuLevels[i] = addFilterAction(software, levels[i].captionText(),
                                       QStringLiteral("mnu") + levels[i].digits());
        connect(mnuLevels[i], &QAction::triggered, this,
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
        name.remove(QLatin1Char(' '));
        mnuApplications[i] =
            addFilterAction(application, apps[i].menuText(), QStringLiteral("mnu") + name);
        connect(mnuApplications[i], &QAction::triggered, this,
                [this, i] { onApplication(static_cast<int>(i)); });
    }
    mnuApplicationAll =
        addFilterAction(application, QStringLiteral("&All"), QStringLiteral("mnuApplicationAll"));
    connect(mnuApplicationAll, &QAction::triggered, this, [this] { onApplication(-1); });

    QMenu* status = named(bar->addMenu(QStringLiteral("&Status")), QStringLiteral("mnuStatus"));
    const auto statuses = statusItems();
    for (size_t i = 0; i < statuses.size(); ++i) {
        mnuStatuses[i] = addFilterAction(status, QString::fromLatin1(statuses[i].caption),
                                         QString::fromLatin1(statuses[i].objectName));
        connect(mnuStatuses[i], &QAction::triggered, this,
                [this, i] { onStatus(static_cast<int>(i)); });
    }
    mnuStatusAll = addFilterAction(status, QStringLiteral("&All"), QStringLiteral("mnuStatusAll"));
    connect(mnuStatusAll, &QAction::triggered, this, [this] { onStatus(-1); });

    QMenu* recommended =
        named(bar->addMenu(QStringLiteral("Re&commended")), QStringLiteral("mnuRecommendedMenu"));
    mnuRecommended = addFilterAction(recommended, QStringLiteral("Reco&mmended Patches Only"),
                                     QStringLiteral("mnuRecommended"));
    connect(mnuRecommended, &QAction::triggered, this, [this] {
        m_filter.recommended = !m_filter.recommended;
        syncFilterTicks();
        cmdSearch_Click();
    });

    QMenu* incorporated =
        named(bar->addMenu(QStringLiteral("I&ncorporated")), QStringLiteral("mnuIncorporatedMenu"));
    mnuIncorporated = addFilterAction(incorporated, QStringLiteral("I&ncorporated"),
                                      QStringLiteral("mnuIncorporated"));
    // Takes effect at the next search; nothing else changes now.
    connect(mnuIncorporated, &QAction::triggered, this, [this] {
        m_filter.incorporated = !m_filter.incorporated;
        syncFilterTicks();
    });

    mnuOldPatches =
        named(bar->addAction(QStringLiteral("&Old Patches")), QStringLiteral("mnuOldPatches"));
    mnuFirmware = named(bar->addAction(QStringLiteral("Fir&mware")), QStringLiteral("mnuFirmware"));
    mnuUpdate = named(bar->addAction(QStringLiteral("&Update")), QStringLiteral("mnuUpdate"));
    mnuDisplay =
        named(bar->addAction(QStringLiteral("&Display Patch List")), QStringLiteral("mnuDisplay"));
    connect(mnuDisplay, &QAction::triggered, this, &Wendle::mnuDisplay_Click);

    QMenu* help = named(bar->addMenu(QStringLiteral("&Help")), QStringLiteral("mnuHelpMenu"));
    mnuHelp = named(help->addAction(QStringLiteral("&Help")), QStringLiteral("mnuHelp"));
    mnuSupport = named(help->addAction(QStringLiteral("&Support")), QStringLiteral("mnuSupport"));
    mnuAbout = named(help->addAction(QStringLiteral("&About")), QStringLiteral("mnuAbout"));

    connect(mnuExit, &QAction::triggered, this, &Wendle::exitProgram);
    // Windows that come with later work: harmless until then.
    connect(mnuCheckPatch, &QAction::triggered, this, [this] {
        mnuCheckPatch->setChecked(false);
        placeholder(QStringLiteral("The patch list check"));
    });
    connect(mnuImportDatabase, &QAction::triggered, this, &Wendle::mnuImportDatabase_Click);
    connect(mnuLastUpdateChanges, &QAction::triggered, this, &Wendle::mnuLastUpdateChanges_Click);
    connect(mnuOldPatches, &QAction::triggered, this,
            [this] { placeholder(QStringLiteral("The old patches window")); });
    connect(mnuFirmware, &QAction::triggered, this,
            [this] { placeholder(QStringLiteral("The firmware window")); });
    connect(mnuUpdate, &QAction::triggered, this, &Wendle::mnuUpdate_Click);
    connect(mnuHelp, &QAction::triggered, this, [this] { placeholder(QStringLiteral("Help")); });
    connect(mnuSupport, &QAction::triggered, this,
            [this] { placeholder(QStringLiteral("Support")); });
    connect(mnuAbout, &QAction::triggered, this, [this] { placeholder(QStringLiteral("About")); });

    mnuIncorporated->setChecked(true);
    syncFilterTicks();
    setFixedSize(976, 500 + menuBar()->sizeHint().height());
}

void Wendle::placeholder(const QString& what) {
    m_dialogs.messageBox(what + QStringLiteral(" is not available in this version."));
}

bool Wendle::load() {
    try {
        m_db = PatchDatabase::open(m_settings);
    } catch (const DbError& e) {
        m_dialogs.messageBox(QStringLiteral("ERROR #%1: %2").arg(e.code()).arg(e.message()),
                             QStringLiteral("ERROR"), Dialogs::Icon::Exclamation);
        exitProgram();
        return false;
    }
    Data1 =
        named(new DataSource(m_db->db(), QStringLiteral("Data1"), this), QStringLiteral("Data1"));
    Data1->setRecordSource(Query::wholeTable(table::FullOut));
    Data1->setReadOnly(true);
    connect(Data1, &DataSource::currentChanged, this, &Wendle::showBoundFields);
    Data2 =
        named(new DataSource(m_db->db(), QStringLiteral("Data2"), this), QStringLiteral("Data2"));
    Data2->setRecordSource(Query::wholeTable(table::Loadpatch));
    try {
        Data1->refresh();
    } catch (const DbError&) {
        // A damaged table shows at the first Reset, which reports it.
    }
    setNavigation(false, false, false, false);
    m_filter.statusAll = true;
    m_filter.applicationKeyword = QStringLiteral("*");
    m_filter.applicationCaption = QStringLiteral("All");
    m_filter.levelName = QStringLiteral("All");
    m_filter.statusText = QStringLiteral("All");
    syncFilterTicks();
    show();
    Timer1->start();
    return true;
}

void Wendle::registerWindow(QWidget* window) { m_windows.emplace_back(window); }

void Wendle::exitProgram() {
    close();
    QCoreApplication::quit();
}

void Wendle::closeEvent(QCloseEvent* event) {
    for (const QPointer<QWidget>& w : m_windows) {
        if (w) {
            w->close();
        }
    }
    m_windows.clear();
    event->accept();
}

void Wendle::syncFilterTicks() {
    for (size_t i = 0; i < mnuLevels.size(); ++i) {
        mnuLevels[i]->setChecked(m_filter.level == static_cast<int>(i));
    }
    mnuSoftwareAll->setChecked(m_filter.level < 0);
    for (size_t i = 0; i < mnuApplications.size(); ++i) {
        mnuApplications[i]->setChecked(m_filter.application == static_cast<int>(i));
    }
    mnuApplicationAll->setChecked(m_filter.application < 0);
    for (size_t i = 0; i < mnuStatuses.size(); ++i) {
        mnuStatuses[i]->setChecked(m_filter.statuses[i]);
    }
    mnuStatusAll->setChecked(m_filter.statusAll);
    mnuRecommended->setChecked(m_filter.recommended);
    mnuIncorporated->setChecked(m_filter.incorporated);
}

}  // namespace wendle
