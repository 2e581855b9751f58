#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class QSettings;

namespace wendle::database {

// One entry of the firmware window's Cards menu: what the menu shows and what is matched
// against CARD.
struct CardEntry {
    QString caption;
    QString pattern;
};

// The program's settings, kept in an INI file: the user's own (organisation and
// application "Wendle") or one named on the command line. Missing keys give the defaults;
// the only value ever written back is a database the user chose, so the password never
// lands on disk unless the user put it there.
class Settings {
public:
    explicit Settings(const QString& iniFile = QString());
    ~Settings();

    QString databasePath() const;
    // WENDLE_DB_PASSWORD when it is set and not empty, else the DatabasePassword setting.
    QString databasePassword() const;
    QString supportPageAddress() const;
    QString authorName() const;
    QString supportEmail() const;
    // 16 entries in menu order; the first three list their rows unsorted. The shipped list
    // when the FirmwareCards setting cannot be read.
    std::vector<CardEntry> firmwareCards() const;
    // Why the FirmwareCards setting was not used, naming the settings file and the entry;
    // empty when it was, or when there is none.
    QString firmwareCardsProblem() const;

    // Makes path the DatabasePath from now on, and stores it in the settings file. Returns
    // why the file could not be written (naming it), or the empty text; the new path holds
    // for this run either way.
    QString rememberDatabasePath(const QString& path);

    // Why a settings file named by the user cannot be used (missing, a folder, unreadable,
    // not in the INI format, binary), naming the file; empty when it can. Using it anyway
    // would quietly put the default database and password in its place.
    static QString fileProblem(const QString& iniFile);
    // The same for the file these settings come from: one named on the command line, or the
    // user's own once it exists.
    QString problem() const;
    // Why DatabasePath cannot name a file (it is not text, or it holds a control character,
    // such as a line break pasted with the path), naming the settings file; empty when it can.
    QString databasePathProblem() const;

    // The folder of switch listings the Switches window and `switches` read: one listing per
    // switch. By default "switches" in the database's own folder.
    QString switchListingsFolder() const;
    // Makes folder the SwitchListingsFolder from now on and stores it; returns why the settings
    // file could not be written (naming it), or the empty text.
    QString rememberSwitchListingsFolder(const QString& folder);
    // Why SwitchListingsFolder cannot name a folder (a control character), naming the
    // settings file; empty when it can.
    QString switchListingsFolderProblem() const;

    // ChangeHistoryUpdates: how many updates the change history keeps, fallback when unset. A
    // value that is not a whole number from least to most gives nothing, and problem says so,
    // naming the setting, its value and the settings file.
    std::optional<int> changeHistoryUpdates(int fallback, int least, int most,
                                            QString& problem) const;

    static QString defaultDatabasePath();
    static std::vector<CardEntry> defaultFirmwareCards();

private:
    QString value(const char* key, const QString& fallback) const;
    QString remember(const QString& key, const QString& value);
    QString controlCharacterProblem(const char* key, const QString& value) const;
    // The cards the FirmwareCards setting lists into cards; why it cannot be used, or empty.
    QString readFirmwareCards(std::vector<CardEntry>& cards) const;
    // Why the stored value of key is no name at all (a list, a stored binary value).
    QString notTextProblem(const char* key) const;
    std::unique_ptr<QSettings> m_settings;
    bool m_named = false;
};

}  // namespace wendle::database
