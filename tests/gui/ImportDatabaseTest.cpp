/*
 * Tests the main window's Import Existing Database item on a fixture database that holds one
 * patch, KEEP. The cases are a cancelled file dialog, a Jet file with no patch tables, a file that
 * is no Jet database, a Jet file with one catalog byte changed so that the reader crashes, a
 * progress cancelled midway, and a completed copy. Each refusal must leave the single row and the
 * shown patch as they were, close the progress and end every busy state. jetFileWithPatchTables
 * makes the Jet copy with FULL OUT and Loadpatch tables that the later cases use.
 */
#include <QFile>

#include "database/Schema.h"
#include "support/WindowFixture.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::platform;
using namespace wendle::test;

namespace {

class ImportDatabase : public WindowTest {
protected:
    // The one seeded row is counted in table::FullOut, so a row count of 1 afterwards shows that
    // the import changed nothing.
    void fill(FixtureDb& db) override { db.addPatch(patchRow("KEEP", "kept")); }

    // The sample Jet file with two of its tables renamed to FULL OUT (77 rows) and
    // Loadpatch (91 rows), names of equal length.
    QString jetFileWithPatchTables() {
        QFile in(QStringLiteral(WENDLE_TEST_DATA "/nwind.mdb"));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        // Each replacement is as long as the name it replaces, so the copy keeps the sample's size
        // and every byte offset.
        bytes.replace("Products", "FULL OUT").replace("Customers", "Loadpatch");
        // The copy is written into the fixture's own directory, next to the database.
        const QString copy = fx.dir() + QStringLiteral("/patches.mdb");
        QFile out(copy);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return copy;
    }
};

}  // namespace

TEST_F(ImportDatabase, CancelledDialogChangesNothing) {
    action("mnuImportDatabase")->trigger();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    // No answer is queued, so the open-file dialog ends with no file chosen.
    EXPECT_EQ(dialogs.shown()[0].kind, ScriptedDialogs::Shown::OpenFile);
    EXPECT_EQ(dialogs.shown()[0].fileOptions.defaultExtension, QStringLiteral(".mdb"));
    EXPECT_EQ(window->database()->rowCount(table::FullOut), 1);
}

TEST_F(ImportDatabase, AFileWithoutPatchTablesIsRefusedAndNothingChanges) {
    dialogs.answerOpenFile(QStringLiteral(WENDLE_TEST_DATA "/nwind.mdb"));
    action("mnuImportDatabase")->trigger();
    const auto shown = dialogs.messages();
    ASSERT_GE(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.endsWith(QStringLiteral("Nothing has been changed.")))
        << shown[0].text.toStdString();
    EXPECT_EQ(shown[0].icon, Dialogs::Icon::Exclamation);
    EXPECT_EQ(window->database()->rowCount(table::FullOut), 1);
    // The counter text is unchanged: 0 of the 1 patch.
    EXPECT_EQ(box("txtcounter"), QStringLiteral("Patch 0 of 1 found."));
    EXPECT_EQ(dialogs.busyDepth(), 0);
}

TEST_F(ImportDatabase, NotAJetFile) {
    dialogs.answerOpenFile(fx.path());  // our own database is no Jet file
    action("mnuImportDatabase")->trigger();
    ASSERT_GE(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].icon, Dialogs::Icon::Exclamation);
    EXPECT_EQ(window->database()->rowCount(table::FullOut), 1);
}

TEST_F(ImportDatabase, AFileThatCrashesTheReaderLeavesTheWindowUp) {
    // One byte of the catalog changed: libmdb's catalog reading crashes on it.
    const QString file = jetFileWithPatchTables();
    // The file is opened read-write and one byte is overwritten in place, so the file keeps its
    // size.
    QFile jet(file);
    ASSERT_TRUE(jet.open(QIODevice::ReadWrite));
    ASSERT_TRUE(jet.seek(4131));
    ASSERT_EQ(jet.write("\xff", 1), 1);
    jet.close();
    dialogs.answerOpenFile(file);
    action("mnuImportDatabase")->trigger();

    const auto shown = dialogs.messages();
    ASSERT_GE(shown.size(), 1u);
    // The crash comes back as a message naming the signal, and the window stays visible, so the
    // reader's crash does not end the program.
    EXPECT_EQ(shown[0].text,
              QStringLiteral("'%1' could not be read as a Jet database: the reader stopped "
                             "(segmentation fault) before it had read a table.\r\n\r\n"
                             "Nothing has been changed.")
                  .arg(file));
    EXPECT_EQ(shown[0].icon, Dialogs::Icon::Exclamation);
    EXPECT_TRUE(window->isVisible());
    // The database and the shown patch are unchanged after the crash.
    EXPECT_EQ(window->database()->rowCount(table::FullOut), 1);
    EXPECT_EQ(box("txtPatch"), QStringLiteral("KEEP"));
    EXPECT_EQ(dialogs.busyDepth(), 0);
}

TEST_F(ImportDatabase, CancelledProgressChangesNothing) {
    dialogs.answerOpenFile(jetFileWithPatchTables());
    dialogs.cancelProgressAt(77);  // when FULL OUT is copied and Loadpatch is next
    action("mnuImportDatabase")->trigger();

    const auto shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 1u);
    // On cancel, the only message is this one; no per-table report is shown.
    EXPECT_EQ(shown[0].text, QStringLiteral("The import was cancelled. Nothing has been changed."));
    EXPECT_GE(dialogs.progressCalls(), 2);
    EXPECT_EQ(dialogs.progressEnds(), 1);  // the progress dialog is closed
    EXPECT_EQ(dialogs.busyDepth(), 0);
    EXPECT_EQ(window->database()->rowCount(table::FullOut), 1);
    EXPECT_EQ(box("txtPatch"), QStringLiteral("KEEP"));
}

TEST_F(ImportDatabase, CompletedCopyReportsEachTable) {
    dialogs.answerOpenFile(jetFileWithPatchTables());
    action("mnuImportDatabase")->trigger();
    const auto shown = dialogs.messages();
    // The first message is the copy report and the second comes from Reset on the new FULL OUT
    // table.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].text.endsWith(QStringLiteral("FULL OUT: 77 rows\r\nLoadpatch: 91 rows")))
        << shown[0].text.toStdString();
    EXPECT_EQ(window->database()->rowCount(table::FullOut), 77);
    // The copied table has other fields than a patch table: Reset says so rather than show
    // its rows in boxes that stay empty.
    EXPECT_TRUE(shown[1].text.startsWith(QStringLiteral(
        "Item not found in this collection: table 'FULL OUT' has no fields 'PATCH NUMBER', ")))
        << shown[1].text.toStdString();
    // The list of missing fields ends with '6 4', after the field names that precede it.
    EXPECT_TRUE(shown[1].text.endsWith(QStringLiteral(", '6 4'."))) << shown[1].text.toStdString();
}
