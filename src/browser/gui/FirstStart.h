#pragma once

#include <QDialog>
#include <functional>

class QCommandLinkButton;
class QLabel;
class QPushButton;

namespace wendle::platform {
class Dialogs;
}  // namespace wendle::platform
namespace wendle::database {
class PatchDatabase;
class Settings;
}  // namespace wendle::database

namespace wendle::browser {

// Shown instead of the main window when the database file of the DatabasePath setting does
// not exist, as on the first start after installing: the program cannot run without one, so
// the user makes one at that path (from a patch document, from the demo data or from an
// existing Jet database), chooses another database file, which the settings then keep, or
// quits. Every way but Quit ends accepted, with a database holding patches at DatabasePath;
// a way that fails says why and leaves the dialog open, with nothing made.
class FirstStart : public QDialog {
    Q_OBJECT

public:
    FirstStart(database::Settings& settings, platform::Dialogs& dialogs, QWidget* parent = nullptr);

    void importDocument();
    void openDemoData();
    void convertJetDatabase();
    void chooseDatabase();

    QLabel* lblMissing = nullptr;
    QCommandLinkButton* cmdImportDocument = nullptr;
    QCommandLinkButton* cmdDemoData = nullptr;
    QCommandLinkButton* cmdConvertJet = nullptr;
    QCommandLinkButton* cmdChooseDatabase = nullptr;
    QPushButton* cmdQuit = nullptr;

protected:
    // Escape would quit the program: only Quit and the window's close button do that.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Builds the database at DatabasePath with fill and accepts; on a failure shows why.
    void build(const std::function<void(database::PatchDatabase&)>& fill);
    void refuse(const QString& message);

    database::Settings& m_settings;
    platform::Dialogs& m_dialogs;
};

// Before the main window opens: runs the first start when the DatabasePath file does not
// exist. False when the user quit; true when there is a database to open.
bool offerFirstStart(database::Settings& settings, platform::Dialogs& dialogs);

}  // namespace wendle::browser
