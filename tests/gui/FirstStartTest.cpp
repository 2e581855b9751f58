// The first start: no database at the DatabasePath yet.
#include <QCommandLinkButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>

#include "browser/gui/FirstStart.h"
#include "database/PatchDatabase.h"
#include "database/Schema.h"
#include "demo/DemoData.h"
#include "platform/TextFile.h"
#include "support/WindowFixture.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::platform;
using namespace wendle::browser;
using namespace wendle::test;

namespace {

// Each test sees a first start. The fixture database is closed and its file removed before the
// FirstStart dialog is built, so the dialog finds nothing at the settings' path. ScriptedDialogs
// answers file dialogs, records messages and counts progress and busy calls in place of the user.
class FirstStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture closes its database before the file is removed.
        fx.close();
        // If the file stayed, no test here would see a first start, so a failed removal stops the
        // test at once.
        ASSERT_TRUE(QFile::remove(fx.path()));
        dialog = std::make_unique<FirstStart>(fx.settings(), dialogs);
        dialog->show();
    }

    // Looks the button up by object name and clicks it. A failed ASSERT in this void helper
    // returns only from the helper, so the click is skipped and the test carries on with the name
    // in the failure.
    void click(const char* name) {
        auto* button = dialog->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    // Writes the bytes under the given name in the fixture's directory and returns the full path,
    // for documents and Jet copies alike.
    QString file(const QString& name, const QByteArray& bytes) const {
        const QString path = fx.dir() + QLatin1Char('/') + name;
        writeFileBytes(path, bytes);
        return path;
    }
    // The sample Jet file with tables renamed, as a vendor's full.mdb would name them.
    QString jetFile(const QString& name,
                    const std::vector<std::pair<QByteArray, QByteArray>>& renames) {
        QFile in(QStringLiteral(WENDLE_TEST_DATA "/nwind.mdb"));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        for (const auto& [from, to] : renames) {
            // Every occurrence is replaced in the raw bytes. Each pair used here has equal length,
            // e.g. "Products" and "FULL OUT" both have 8, so the file keeps its size and every
            // offset.
            bytes.replace(from, to);
        }
        return file(name, bytes);
    }
    // The dialog ended with a database at the path: the main window opens on it and shows
    // its rows.
    void expectMainWindowWithRows(int rows) {
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(dialog->isVisible());
        // A fresh main window on the same settings shows that what the dialog left at the path is
        // what the program then loads.
        Wendle window(fx.settings(), dialogs);
        ASSERT_TRUE(window.load());
        // The counter texts are read only after Timer1 has stopped.
        ASSERT_TRUE(waitFor([&] { return !window.Timer1->isActive(); }));
        // With 251 rows the counter reads "Patch 0 of 251 found."
        EXPECT_EQ(window.txtcounter->text(), QStringLiteral("Patch 0 of %1 found.").arg(rows));
        EXPECT_EQ(window.txtCount->text(), QString::number(rows));
        window.close();
    }
    // The dialog is still there to choose again, and nothing was made.
    void expectNothingMade() {
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(QFile::exists(fx.path()));
        // Nor the file it was being built in.
        EXPECT_EQ(QDir(fx.dir()).entryList({QFileInfo(fx.path()).fileName() + QLatin1Char('*')},
                                           QDir::Files | QDir::System),
                  QStringList());
        // Every busy state begun during the attempt has been ended.
        EXPECT_EQ(dialogs.busyDepth(), 0);
    }
    // Expects exactly one message. On none it returns an empty string rather than read from an
    // empty list, so the caller's check fails cleanly.
    QString onlyMessage() const {
        const auto shown = dialogs.messages();
        EXPECT_EQ(shown.size(), 1u);
        return shown.empty() ? QString() : shown.back().text;
    }

    FixtureDb fx;
    ScriptedDialogs dialogs;
    // Declared last, the dialog is destroyed first, before dialogs and fx, which were passed to
    // it.
    std::unique_ptr<FirstStart> dialog;
};

}  // namespace

TEST_F(FirstStartTest, SaysWhereTheDatabaseIsMissingAndOffersEveryWay) {
    // The label names the missing path with the platform's separators.
    EXPECT_TRUE(dialog->lblMissing->text().contains(QDir::toNativeSeparators(fx.path())));
    EXPECT_EQ(dialog->cmdImportDocument->text(), QStringLiteral("&Import a Patch Document..."));
    EXPECT_EQ(dialog->cmdDemoData->text(), QStringLiteral("Open the &Demo Data"));
    EXPECT_EQ(dialog->cmdConvertJet->text(), QStringLiteral("&Convert a Jet Database..."));
    EXPECT_EQ(dialog->cmdChooseDatabase->text(),
              QStringLiteral("C&hoose Another Database File..."));
    EXPECT_EQ(dialog->cmdQuit->text(), QStringLiteral("&Quit"));
    // Import is the default button, the choice taken by Enter when no other button has the focus.
    EXPECT_TRUE(dialog->cmdImportDocument->isDefault());
}

TEST_F(FirstStartTest, ImportingAPatchDocument) {
    const QString document =
        file(QStringLiteral("FULLYAV.OUT"), demo::generatePatchDocument(250, 3));
    dialogs.answerOpenFile(document);
    click("cmdImportDocument");
    // Exactly one dialog was shown: the open-file dialog for the document.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    // The update's own file dialog.
    const auto& options = dialogs.shown()[0].fileOptions;
    EXPECT_EQ(options.defaultExtension, QStringLiteral(".*"));
    EXPECT_EQ(options.filter, QStringLiteral("All Files (*.*)|*.*|Text Files (*.txt)|*.txt"));
    EXPECT_EQ(options.filterIndex, 1);
    EXPECT_GE(dialogs.progressCalls(), 2);  // every 100 passes of the reading
    // The progress was ended exactly once, however many times it was updated.
    EXPECT_EQ(dialogs.progressEnds(), 1);
    EXPECT_EQ(dialogs.busyDepth(), 0);
    expectMainWindowWithRows(251);  // the summary record and the 250 entries
}

TEST_F(FirstStartTest, ADocumentThatCannotBeImportedMakesNothing) {
    // A null answer queues no file, so the file dialog ends unanswered. An empty message means no
    // message is expected. cancelAt of -1 never cancels the progress.
    struct Case {
        const char* what;
        QString answer;
        QString message;  // empty: none
        qint64 cancelAt = -1;
    };
    const QString empty = file(QStringLiteral("empty.out"), QByteArray());
    const QString missing = fx.dir() + QStringLiteral("/absent.out");
    const QString document = file(QStringLiteral("full.out"), demo::generatePatchDocument(250, 3));
    const QString huge = fx.dir() + QStringLiteral("/huge.out");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // (1 << 30) + 1 is 1073741825 bytes, one byte over 1 GiB, so it is refused for its size
        // alone.
        ASSERT_TRUE(f.resize((qint64(1) << 30) + 1));  // sparse: no room taken on the disk
    }
    const std::vector<Case> cases = {
        {"cancelled dialog", QString(), QString()},
        {"missing file", missing, "Cannot read '" + missing + "': File not found"},
        {"no patch entries", empty,
         QStringLiteral("The document holds no patch entries; nothing was imported.\r\n\r\nNo "
                        "database has been made.")},
        {"stopped at its progress", document, QString(), 1},
        {"over the size limit", huge,
         "The document '" + huge +
             "' is larger than 1 GiB, the most the update reads; nothing was imported."},
    };
    for (const Case& c : cases) {
        // Cleared on each pass, so the counts and messages checked belong to this case only.
        dialogs.clear();
        // Setting this on every pass undoes a cancel point left by an earlier case.
        dialogs.cancelProgressAt(c.cancelAt);
        if (!c.answer.isNull()) {
            dialogs.answerOpenFile(c.answer);
        }
        click("cmdImportDocument");
        // The trace names the case in the failure text of every check after it in this pass.
        SCOPED_TRACE(c.what);
        expectNothingMade();
        const auto shown = dialogs.messages();
        if (c.message.isEmpty()) {
            // gtest streams the message only when the check fails, that is when the list is not
            // empty, so front() is valid there.
            EXPECT_TRUE(shown.empty()) << shown.front().text.toStdString();
        } else {
            ASSERT_EQ(shown.size(), 1u);
            // Only the start is compared, since the message may go on with more text.
            EXPECT_TRUE(shown[0].text.startsWith(c.message)) << shown[0].text.toStdString();
        }
    }
    // And the dialog still works.
    dialogs.cancelProgressAt(-1);
    dialogs.answerOpenFile(document);
    click("cmdImportDocument");
    expectMainWindowWithRows(251);
}

TEST_F(FirstStartTest, OpeningTheDemoData) {
    click("cmdDemoData");
    EXPECT_EQ(dialogs.busyDepth(), 0);
    EXPECT_TRUE(dialogs.messages().empty());
    // The demo data gives 601 rows.
    expectMainWindowWithRows(601);
    // The demo database is opened with the fixture's password and holds both patch and firmware
    // rows.
    PatchDatabase db(fx.path(), FixtureDb::kPassword);
    EXPECT_GT(db.rowCount(table::Loadpatch), 0);
    EXPECT_GT(db.rowCount(table::Firmware), 0);
}

TEST_F(FirstStartTest, ConvertingAJetDatabase) {
    // The sample's Products table becomes FULL OUT, the table counted below with 77 rows.
    const QString jet = jetFile(QStringLiteral("full.mdb"), {{"Products", "FULL OUT"}});
    dialogs.answerOpenFile(jet);
    click("cmdConvertJet");
    EXPECT_EQ(dialogs.shown()[0].fileOptions.defaultExtension, QStringLiteral(".mdb"));
    EXPECT_EQ(dialogs.busyDepth(), 0);
    EXPECT_EQ(dialogs.progressEnds(), 1);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // All 77 rows are copied into the new database at the settings' path.
    EXPECT_EQ(PatchDatabase(fx.path(), FixtureDb::kPassword).rowCount(table::FullOut), 77);
    // The sample's table has other fields than a patch table: the main window opens on the
    // new database and names what the table lacks, rather than show 77 empty patches.
    dialogs.clear();
    Wendle window(fx.settings(), dialogs);
    ASSERT_TRUE(window.load());
    ASSERT_TRUE(waitFor([&] { return !window.Timer1->isActive(); }));
    EXPECT_TRUE(onlyMessage().startsWith(QStringLiteral(
        "Item not found in this collection: table 'FULL OUT' has no fields 'PATCH NUMBER', ")))
        << onlyMessage().toStdString();
    window.close();
}

TEST_F(FirstStartTest, AJetDatabaseWithoutPatchesMakesNothing) {
    // The sample as it is; the second copy renames Customers to Loadpatch and is still refused as
    // holding no patches.
    const QString noTables = QStringLiteral(WENDLE_TEST_DATA "/nwind.mdb");
    const QString noPatches =
        jetFile(QStringLiteral("loadpatch.mdb"), {{"Customers", "Loadpatch"}});
    for (const QString& jet : {noTables, noPatches}) {
        dialogs.clear();
        dialogs.answerOpenFile(jet);
        click("cmdConvertJet");
        expectNothingMade();
        const QString message = onlyMessage();
        EXPECT_TRUE(message.endsWith(QStringLiteral("No database has been made.")))
            << message.toStdString();
    }
    // The loop clears the dialogs on each pass, so this reads the last case, the Loadpatch copy.
    EXPECT_TRUE(onlyMessage().startsWith(QStringLiteral("'%1' holds no patches").arg(noPatches)))
        << onlyMessage().toStdString();
}

TEST_F(FirstStartTest, ChoosingAnotherDatabaseRemembersIt) {
    // A second database elsewhere, holding one patch, for the dialog to choose.
    FixtureDb other;
    other.addPatch(patchRow(QStringLiteral("101"), QStringLiteral("Elsewhere")));
    other.close();
    dialogs.answerOpenFile(other.path());
    click("cmdChooseDatabase");
    EXPECT_TRUE(dialogs.messages().empty());
    // Read straight from the ini file, so the choice is shown to be saved to disk and not only
    // held in memory.
    EXPECT_EQ(QSettings(fx.iniPath(), QSettings::IniFormat)
                  .value(QStringLiteral("DatabasePath"))
                  .toString(),
              other.path());
    EXPECT_EQ(fx.settings().databasePath(), other.path());
    // Nothing is made at the old path; the main window then opens the chosen database through the
    // changed setting and shows its 1 row.
    EXPECT_FALSE(QFile::exists(fx.path()));
    expectMainWindowWithRows(1);
}

TEST_F(FirstStartTest, AFileThatIsNoUsableDatabaseIsRefused) {
    FixtureDb empty;  // as wendle-cli create leaves it
    empty.close();
    const QString text = file(QStringLiteral("notes.db"), "not a database\n");
    struct Case {
        QString file;
        QString message;
    };
    // A database without patches, a text file, and a cancelled choice with no message.
    const std::vector<Case> cases = {
        {empty.path(), QStringLiteral("'%1' holds no patches").arg(empty.path())},
        {text,
         QStringLiteral("'%1' cannot be used as the patch database.\r\n\r\nERROR #26: ").arg(text)},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        dialogs.clear();
        // An empty path queues no answer, so the file dialog ends unanswered.
        if (!c.file.isEmpty()) {
            dialogs.answerOpenFile(c.file);
        }
        click("cmdChooseDatabase");
        expectNothingMade();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs.messages().empty());
        } else {
            EXPECT_TRUE(onlyMessage().startsWith(c.message)) << onlyMessage().toStdString();
        }
        // A refused file never replaces the saved DatabasePath.
        EXPECT_EQ(QSettings(fx.iniPath(), QSettings::IniFormat)
                      .value(QStringLiteral("DatabasePath"))
                      .toString(),
                  fx.path());
    }
}

TEST_F(FirstStartTest, QuitEndsItAndEscapeDoesNot) {
    // Escape leaves the dialog open; only Quit ends it, rejected, with no file made and no dialog
    // shown.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    click("cmdQuit");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(QFile::exists(fx.path()));
    EXPECT_TRUE(dialogs.shown().empty());
}

// Enter acts on the button the focus is on; Enter on Quit quits rather than pressing the
// default choice.
TEST_F(FirstStartTest, EnterActsOnTheFocusedButton) {
    struct Case {
        const char* button;
        const char* asks;  // the title of the file dialog it opens; null: the dialog ends
    };
    // Key events reach the dialog only once it is the active window.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    for (const Case& c :
         {Case{"cmdChooseDatabase", "Choose the Patch Database"},
          Case{"cmdConvertJet", "Convert a Jet Database"}, Case{"cmdQuit", nullptr}}) {
        dialogs.clear();
        auto* button = dialog->findChild<QAbstractButton*>(QString::fromLatin1(c.button));
        // The focus is given as a Tab would give it.
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Return);
        // Choose and Convert each open their own titled file dialog and keep the dialog up; Quit
        // opens none and rejects the dialog.
        if (c.asks) {
            ASSERT_EQ(dialogs.shown().size(), 1u) << c.button;
            EXPECT_EQ(dialogs.shown()[0].fileOptions.title, QString::fromLatin1(c.asks));
            EXPECT_TRUE(dialog->isVisible()) << c.button;
        } else {
            EXPECT_TRUE(dialogs.shown().empty()) << c.button;
            EXPECT_EQ(dialog->result(), QDialog::Rejected);
            EXPECT_FALSE(dialog->isVisible());
        }
    }
}

// A keyboard user sees which choice has the focus; a screen reader reads what each does.
TEST_F(FirstStartTest, TheFocusedChoiceShowsAndEveryChoiceSaysWhatItDoes) {
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    for (QCommandLinkButton* choice : {dialog->cmdImportDocument, dialog->cmdDemoData,
                                       dialog->cmdConvertJet, dialog->cmdChooseDatabase}) {
        // Quit takes the focus first, so the first image shows the choice without focus.
        dialog->cmdQuit->setFocus(Qt::TabFocusReason);
        const QImage without = choice->grab().toImage();
        choice->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(choice->hasFocus());
        // The picture must change when the choice gains focus, so the focus can be seen.
        EXPECT_TRUE(choice->grab().toImage() != without) << qPrintable(choice->objectName());
        // A screen reader hears each choice's description text; its name has no '&' access-key
        // mark.
        EXPECT_EQ(choice->accessibleDescription(), choice->description());
        EXPECT_FALSE(choice->accessibleName().contains(QLatin1Char('&')));
    }
}

TEST(OfferFirstStart, OnlyWhenTheDatabaseFileIsMissing) {
    // A database made empty by wendle-cli create opens as it always has.
    FixtureDb fx;
    fx.close();
    ScriptedDialogs dialogs;
    // An existing database, even an empty one, opens with no FirstStart dialog shown.
    EXPECT_TRUE(offerFirstStart(fx.settings(), dialogs));
    EXPECT_EQ(shownWindow("dlgFirstStart"), nullptr);
    Wendle window(fx.settings(), dialogs);
    EXPECT_TRUE(window.load());
    window.close();

    // A missing one: the dialog, modal, until a way succeeds or the user quits.
    QFile::remove(fx.path());
    for (const char* button : {"cmdQuit", "cmdDemoData"}) {
        bool clicked = false;
        // A zero-time timer runs once the event loop turns, here inside the modal dialog's loop
        // started by offerFirstStart, and clicks the button while the dialog is shown.
        QTimer::singleShot(0, [&] {
            if (auto* shown = shownWindow<QDialog>("dlgFirstStart")) {
                shown->findChild<QAbstractButton*>(QString::fromLatin1(button))->click();
                clicked = true;
            }
        });
        const bool open = offerFirstStart(fx.settings(), dialogs);
        EXPECT_TRUE(clicked) << button;
        // Only the demo data ends with a database to open: Quit returns false and makes no file,
        // while Demo Data returns true and makes it.
        EXPECT_EQ(open, QByteArray(button) == "cmdDemoData") << button;
        EXPECT_EQ(QFile::exists(fx.path()), open) << button;
    }
}
