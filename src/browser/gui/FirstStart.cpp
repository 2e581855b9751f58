/*
 * Shown when no patch database exists at the configured path, this dialog offers to build one from
 * a patch document, from generated demo data or from a Jet database, or to adopt an existing file.
 * The three building choices share build, which creates and fills the database under a busy
 * pointer, turns a stop, a database error or any other Error into a message box, and accepts only
 * on success. Choosing an existing file opens it as a check and remembers its path.
 * offerFirstStart runs the dialog only when the file is missing and reports whether the program
 * may go on.
 */
#include "browser/gui/FirstStart.h"

#include <QCommandLinkButton>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "browser/gui/Wendle.h"
#include "database/DbError.h"
#include "database/MdbImport.h"
#include "database/PatchDatabase.h"
#include "database/Schema.h"
#include "database/Settings.h"
#include "demo/DemoDatabase.h"
#include "platform/BusyPointer.h"
#include "platform/Dialogs.h"
#include "platform/FileError.h"
#include "platform/gui/KeyboardAccess.h"
#include "update/UpdateRun.h"

using wendle::database::DbError;
using wendle::database::importMdb;
using wendle::database::MdbImportResult;
using wendle::database::MdbProgress;
using wendle::database::PatchDatabase;
using wendle::database::Settings;
using wendle::platform::BusyPointer;
using wendle::platform::Dialogs;
using wendle::platform::Error;
using wendle::platform::kProgramTitle;
using wendle::platform::nameControl;
namespace table = wendle::database::table;

namespace wendle::browser {
namespace {

const QString kNothingMade = QStringLiteral("\r\n\r\nNo database has been made.");

// The user stopped a long build at its progress dialog.
class Stopped : public Error {
public:
    // Thrown from the progress callbacks when the user stops; build shows nothing for it, so its
    // message never reaches the user.
    Stopped() : Error(QStringLiteral("Stopped.")) {}
};

// A choice of the dialog. The desktop style draws a command link flat, without a frame, so
// where the focus is would not show: the focused choice draws a frame of its own.
class Choice : public QCommandLinkButton {
public:
    Choice(const QString& text, const QString& description, QWidget* parent)
        : QCommandLinkButton(text, description, parent) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        QCommandLinkButton::paintEvent(event);
        if (!hasFocus()) {
            return;
        }
        QPainter painter(this);
        QPen pen(palette().color(QPalette::Highlight));
        pen.setWidth(2);
        painter.setPen(pen);
        // A 2-pixel pen drawn on a rectangle inset by one pixel keeps the whole frame inside the
        // button.
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
};

QCommandLinkButton* linkButton(QWidget* parent, const QString& text, const QString& description,
                               const QString& name) {
    auto* button = new Choice(text, description, parent);
    // The accessible name drops the access-key marker: "&Import a Patch Document..." is read as
    // "Import a Patch Document...".
    button->setObjectName(name);
    // A screen reader reads the choice and, after it, what it does.
    nameControl(button, QString(text).remove(QLatin1Char('&')), description);
    // Enter acts on the focused choice.
    button->setAutoDefault(true);
    return button;
}

// A database that may be opened but that the window could show nothing of.
void requirePatches(PatchDatabase& db, const QString& source) {
    // A missing table and an empty one are refused alike; the message names the file with the
    // platform's separators.
    if (!db.hasTable(table::FullOut) || db.rowCount(table::FullOut) == 0) {
        throw Error(QStringLiteral("'%1' holds no patches (its FULL OUT table is missing or "
                                   "empty).")
                        .arg(QDir::toNativeSeparators(source)));
    }
}

}  // namespace

FirstStart::FirstStart(Settings& settings, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("dlgFirstStart"));
    setWindowTitle(kProgramTitle);

    lblMissing = new QLabel(
        QStringLiteral("There is no patch database at\n%1\n\nWendle needs one to start. Make one "
                       "there, or choose a database you already have:")
            .arg(QDir::toNativeSeparators(m_settings.databasePath())),
        this);
    lblMissing->setObjectName(QStringLiteral("lblMissing"));
    lblMissing->setWordWrap(true);
    lblMissing->setTextInteractionFlags(Qt::TextSelectableByMouse);

    cmdImportDocument = linkButton(
        this, QStringLiteral("&Import a Patch Document..."),
        QStringLiteral("Build the database from the vendor's patch document (FULLYAV.OUT)."),
        QStringLiteral("cmdImportDocument"));
    cmdDemoData = linkButton(this, QStringLiteral("Open the &Demo Data"),
                             QStringLiteral("Try Wendle out on generated patches."),
                             QStringLiteral("cmdDemoData"));
    cmdConvertJet =
        linkButton(this, QStringLiteral("&Convert a Jet Database..."),
                   QStringLiteral("Copy the tables of an existing Access database (full.mdb)."),
                   QStringLiteral("cmdConvertJet"));
    cmdChooseDatabase = linkButton(
        this, QStringLiteral("C&hoose Another Database File..."),
        QStringLiteral("Use a Wendle database kept elsewhere; Wendle remembers the choice."),
        QStringLiteral("cmdChooseDatabase"));
    cmdQuit = new QPushButton(QStringLiteral("&Quit"), this);
    cmdQuit->setObjectName(QStringLiteral("cmdQuit"));
    // Enter on Quit quits, rather than pressing the default choice.
    cmdQuit->setAutoDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMissing);
    for (QCommandLinkButton* b :
         {cmdImportDocument, cmdDemoData, cmdConvertJet, cmdChooseDatabase}) {
        layout->addWidget(b);
    }
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(cmdQuit);
    layout->addLayout(bottom);

    connect(cmdImportDocument, &QPushButton::clicked, this, &FirstStart::importDocument);
    connect(cmdDemoData, &QPushButton::clicked, this, &FirstStart::openDemoData);
    connect(cmdConvertJet, &QPushButton::clicked, this, &FirstStart::convertJetDatabase);
    connect(cmdChooseDatabase, &QPushButton::clicked, this, &FirstStart::chooseDatabase);
    connect(cmdQuit, &QPushButton::clicked, this, &QDialog::reject);

    // Wide enough for a usual path on one line.
    setMinimumWidth(fontMetrics().averageCharWidth() * 64);
    // Import is the default choice and holds the first focus, so Enter at once starts an import.
    cmdImportDocument->setDefault(true);
    cmdImportDocument->setFocus();
}

void FirstStart::keyPressEvent(QKeyEvent* event) {
    // Escape is swallowed rather than passed to QDialog, which would reject the dialog, so a stray
    // Escape cannot end it as Quit does.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FirstStart::refuse(const QString& message) {
    m_dialogs.messageBox(message, QString(), Dialogs::Icon::Exclamation);
}

// fill runs inside createFilled, so whatever it throws lands in the handlers below; only a fill
// that returns normally reaches accept.
void FirstStart::build(const std::function<void(PatchDatabase&)>& fill) {
    try {
        {
            // The busy pointer lives in this inner block, so it is gone before endProgress closes
            // the progress dialog.
            BusyPointer busy(m_dialogs);
            PatchDatabase::createFilled(m_settings.databasePath(), m_settings.databasePassword(),
                                        fill);
        }
        m_dialogs.endProgress();
    } catch (const Stopped&) {
        m_dialogs.endProgress();
        return;
    } catch (const DbError& e) {
        m_dialogs.endProgress();
        refuse(QStringLiteral("ERROR #%1: %2").arg(e.code()).arg(e.message()) + kNothingMade);
        return;
    } catch (const Error& e) {
        m_dialogs.endProgress();
        refuse(e.message() + kNothingMade);
        return;
    }
    // Reached only when createFilled returned, so offerFirstStart sees the dialog accepted.
    accept();
}

void FirstStart::importDocument() {
    const QString path = m_dialogs.openFile(patchDocumentDialog());
    // An empty path means the file dialog was cancelled; the dialog stays open for another choice.
    if (path.isEmpty()) {
        return;
    }
    QByteArray document;
    // The document is read whole before build runs, so a file that cannot be read is refused
    // without anything being created.
    try {
        document = update::readPatchDocument(path);
    } catch (const Error& e) {
        refuse(e.message());  // it names the file, or the limit it is over
        return;
    }
    int errors = 0;
    update::UpdateCallbacks callbacks;
    // A false answer from the progress dialog throws Stopped, which unwinds the rebuild up to
    // build's handler.
    callbacks.documentRead = [this](size_t read, size_t total) {
        if (!m_dialogs.progress(QStringLiteral("Reading the patch document..."),
                                static_cast<qint64>(read), static_cast<qint64>(total))) {
            throw Stopped();
        }
    };
    // The update's allowance: the same errors are passed over as from the Update item.
    callbacks.error = [this, &errors](const QString& message) {
        // Each error is shown, then counted: the first kErrorsPassedOver calls return true, and
        // the one after returns false.
        m_dialogs.messageBox(message);
        return ++errors <= update::kErrorsPassedOver;
    };
    // document and errors are captured by reference, which holds because build runs fill before
    // importDocument returns.
    build([&](PatchDatabase& db) {
        update::rebuildFullOut(
            db.db(), std::string_view(document.constData(), static_cast<size_t>(document.size())),
            update::updateOptions(m_settings), callbacks);
    });
}

void FirstStart::openDemoData() {
    build([this](PatchDatabase& db) {
        demo::fillDemoDatabase(db, demo::DemoSize{}, m_settings.supportPageAddress());
    });
}

void FirstStart::convertJetDatabase() {
    Dialogs::OpenFileOptions dialog = jetDatabaseDialog();
    dialog.title = QStringLiteral("Convert a Jet Database");
    const QString file = m_dialogs.openFile(dialog);
    if (file.isEmpty()) {
        return;
    }
    build([&](PatchDatabase& db) {
        const MdbImportResult result = importMdb(db, file, {}, [this](const MdbProgress& p) {
            return m_dialogs.progress(QStringLiteral("Copying %1 ...").arg(p.table), p.rowsCopied,
                                      p.rowsTotal);
        });
        // A stop at the progress dialog is read back from result.cancelled and turned into
        // Stopped, so build treats it as it treats a stopped import.
        if (result.cancelled) {
            throw Stopped();
        }
        // A copy without FULL OUT rows throws here, inside fill, so build reports it and does not
        // accept.
        requirePatches(db, file);
    });
}

void FirstStart::chooseDatabase() {
    Dialogs::OpenFileOptions dialog;
    dialog.title = QStringLiteral("Choose the Patch Database");
    dialog.defaultExtension = QStringLiteral(".db");
    dialog.filter = QStringLiteral("Wendle Databases (*.db)|*.db|All Files (*.*)|*.*");
    dialog.filterIndex = 1;
    const QString chosen = m_dialogs.openFile(dialog);
    if (chosen.isEmpty()) {
        return;
    }
    // Made absolute so the remembered path does not depend on the working directory.
    const QString path = QFileInfo(chosen).absoluteFilePath();
    try {
        BusyPointer busy(m_dialogs);
        // Opened only as a test inside the try; requirePatches refuses a file without patches
        // before anything is remembered.
        PatchDatabase db(path, m_settings.databasePassword());
        requirePatches(db, path);
    } catch (const DbError& e) {
        refuse(QStringLiteral("'%1' cannot be used as the patch database.\r\n\r\nERROR #%2: %3")
                   .arg(QDir::toNativeSeparators(path))
                   .arg(e.code())
                   .arg(e.message()));
        return;
    } catch (const Error& e) {
        refuse(e.message());
        return;
    }
    // An empty answer means the path was stored; otherwise the problem is shown, yet the dialog
    // still accepts.
    const QString problem = m_settings.rememberDatabasePath(path);
    if (!problem.isEmpty()) {
        refuse(problem + QStringLiteral(" Wendle uses the chosen database until it ends and asks "
                                        "again at its next start."));
    }
    accept();
}

bool offerFirstStart(Settings& settings, Dialogs& dialogs) {
    if (QFileInfo::exists(settings.databasePath())) {
        return true;  // opened as it is; a failure shows the "ERROR #" box
    }
    FirstStart dialog(settings, dialogs);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace wendle::browser
