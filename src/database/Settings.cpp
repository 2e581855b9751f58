/*
 * Reads and writes the program's settings in an INI file, either one the caller names or the
 * per-user file. Each reader falls back to a built-in value when its key is absent. Separate
 * problem functions check the file, a path setting or the card list, returning empty text when all
 * is well and a message otherwise, so callers can report trouble while the readers themselves
 * never fail. Writes go through remember, which syncs at once and reports a failed write.
 */
#include "database/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "platform/FileError.h"

using wendle::platform::specialFileKind;

namespace wendle::database {

// m_named records whether a file was given: problem() checks a named file even when it does not
// exist, the per-user file only when it does.
Settings::Settings(const QString& iniFile) : m_named(!iniFile.isEmpty()) {
    if (iniFile.isEmpty()) {
        m_settings =
            std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                        QStringLiteral("Wendle"), QStringLiteral("Wendle"));
    } else {
        m_settings = std::make_unique<QSettings>(iniFile, QSettings::IniFormat);
    }
}

Settings::~Settings() = default;

QString Settings::value(const char* key, const QString& fallback) const {
    return m_settings->value(QLatin1String(key), fallback).toString();
}

QString Settings::fileProblem(const QString& iniFile) {
    const QString shown = QDir::toNativeSeparators(iniFile);
    const QFileInfo info(iniFile);
    if (!info.exists()) {
        return QStringLiteral("settings file '%1' does not exist").arg(shown);
    }
    if (info.isDir()) {
        return QStringLiteral("settings file '%1' is a folder").arg(shown);
    }
    // specialFileKind gives empty text for an ordinary file; otherwise its kind goes into the
    // message.
    if (const QString kind = specialFileKind(iniFile); !kind.isEmpty()) {
        return QStringLiteral("settings file '%1' is %2, not a file").arg(shown, kind);
    }
    QFile file(iniFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("settings file '%1' cannot be read: %2")
            .arg(shown, file.errorString());
    }
    // The INI reader takes almost any bytes for settings that set nothing; a text file holds
    // no control characters but tabs and line ends.
    const QByteArray bytes = file.readAll();
    int line = 1;
    for (const char c : bytes) {
        if (c == '\n') {
            ++line;
        } else if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r') || c == 0x7f) {
            return QStringLiteral(
                       "settings file '%1' is not a settings (INI) file: line %2 "
                       "holds binary data")
                .arg(shown)
                .arg(line);
        }
    }
    // Only after the byte test does the INI reader judge the text; any status but NoError means it
    // could not be parsed.
    const QSettings settings(iniFile, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        return QStringLiteral("settings file '%1' is not a settings (INI) file").arg(shown);
    }
    return QString();
}

QString Settings::problem() const {
    const QString file = m_settings->fileName();
    // A per-user file not yet written is no problem, since every reader then uses its fallback.
    return m_named || QFileInfo::exists(file) ? fileProblem(file) : QString();
}

QString Settings::controlCharacterProblem(const char* key, const QString& text) const {
    for (const QChar c : text) {
        // Other_Control covers characters such as line feed and tab, so a tab in a path is refused
        // too.
        if (c.category() == QChar::Other_Control) {
            return QStringLiteral(
                       "the %1 setting in '%2' holds a control character "
                       "(such as a line break), which no file name should hold")
                .arg(QLatin1String(key), QDir::toNativeSeparators(m_settings->fileName()));
        }
    }
    return QString();
}

QString Settings::notTextProblem(const char* key) const {
    const QVariant stored = m_settings->value(QLatin1String(key));
    // An absent key, or one read back as text, is no problem: the path readers then take it as a
    // name.
    if (!stored.isValid() || stored.typeId() == QMetaType::QString) {
        return QString();
    }
    const QString file = QDir::toNativeSeparators(m_settings->fileName());
    // Read as anything but text, the value would silently become an empty name.
    if (stored.typeId() == QMetaType::QStringList) {
        return QStringLiteral(
                   "the %1 setting in '%2' is a list, not a name (it holds a comma outside "
                   "double quotes): put the name in double quotes")
            .arg(QLatin1String(key), file);
    }
    return QStringLiteral(
               "the %1 setting in '%2' is not text (it holds a stored %3 value): "
               "write the name there as plain text")
        .arg(QLatin1String(key), file, QString::fromLatin1(stored.typeName()));
}

std::optional<int> Settings::changeHistoryUpdates(int fallback, int least, int most,
                                                  QString& problem) const {
    // The fallback goes in as text, so an absent key yields fallback, which must still fall in
    // range; spaces around the number are trimmed. With least 1 and most 50, " 12 " gives 12,
    // while "0" or "ten" sets problem and gives nullopt.
    const QString text = value("ChangeHistoryUpdates", QString::number(fallback)).trimmed();
    bool ok = false;
    const int n = text.toInt(&ok);
    if (ok && n >= least && n <= most) {
        return n;
    }
    problem = QStringLiteral(
                  "The setting ChangeHistoryUpdates in '%1' is '%2': it must be a whole "
                  "number from %3 to %4.")
                  .arg(QDir::toNativeSeparators(m_settings->fileName()), text)
                  .arg(least)
                  .arg(most);
    return std::nullopt;
}

QString Settings::databasePathProblem() const {
    // The type check comes first: a list or other stored value read as text would reach the
    // control-character test as an empty name.
    if (const QString problem = notTextProblem("DatabasePath"); !problem.isEmpty()) {
        return problem;
    }
    return controlCharacterProblem("DatabasePath", databasePath());
}

QString Settings::switchListingsFolderProblem() const {
    if (const QString problem = notTextProblem("SwitchListingsFolder"); !problem.isEmpty()) {
        return problem;
    }
    return controlCharacterProblem("SwitchListingsFolder", switchListingsFolder());
}

QString Settings::switchListingsFolder() const {
    // The default is a switches folder beside the database: /data/w/full.db gives
    // /data/w/switches, and a relative database path is made absolute first.
    return value("SwitchListingsFolder",
                 QFileInfo(databasePath()).absolutePath() + QStringLiteral("/switches"));
}

QString Settings::rememberSwitchListingsFolder(const QString& folder) {
    return remember(QStringLiteral("SwitchListingsFolder"), folder);
}

QString Settings::defaultDatabasePath() {
    // When the platform gives no writable data location, the home folder serves instead.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dir.isEmpty()) {
        dir = QDir::homePath();
    }
    return dir + QStringLiteral("/Wendle/full.db");
}

QString Settings::databasePath() const { return value("DatabasePath", defaultDatabasePath()); }

QString Settings::rememberDatabasePath(const QString& path) {
    return remember(QStringLiteral("DatabasePath"), path);
}

QString Settings::remember(const QString& key, const QString& text) {
    m_settings->setValue(key, text);
    m_settings->sync();  // QSettings writes through a temporary file and renames it
    // Any status but NoError after sync means the file was not written.
    if (m_settings->status() != QSettings::NoError) {
        return QStringLiteral("The settings file '%1' could not be written.")
            .arg(QDir::toNativeSeparators(m_settings->fileName()));
    }
    return QString();
}

QString Settings::databasePassword() const {
    // A password kept out of every file; both programs take it, so a database made with it
    // opens in either.
    const QString fromEnvironment = qEnvironmentVariable("WENDLE_DB_PASSWORD");
    // An empty variable counts as unset and falls through to the setting.
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    // The distributed databases all carry this password; a site may set its own.
    return value("DatabasePassword", QStringLiteral("wfr5"));
}

QString Settings::supportPageAddress() const {
    return value("SupportPageAddress", QStringLiteral("http://nyvo-support.intranet/wendle"));
}

QString Settings::authorName() const {
    return value("AuthorName", QStringLiteral("Wendle maintainers"));
}

QString Settings::supportEmail() const {
    return value("SupportEmail", QStringLiteral("wendle.support@nyvo.example"));
}

std::vector<CardEntry> Settings::defaultFirmwareCards() {
    // The firmware table names two cards in short: the menu shows their full names and
    // matches the short ones. A code also finds its variants ("CPU" finds "CPU-MP").
    const auto same = [](const char* card) {
        // For a card the firmware table names in full, caption and pattern are the same text.
        return CardEntry{QString::fromLatin1(card), QString::fromLatin1(card)};
    };
    return {
        same("CPU"),  {QStringLiteral("Digital Line Card"), QStringLiteral("Dig. Line Card")},
        same("SLC"),  {QStringLiteral("Analogue Line Card"), QStringLiteral("Ana. Line. Card")},
        same("DTI"),  same("PRI"),
        same("BRI"),  same("DPNSS"),
        same("LTU"),  same("ATU"),
        same("MFR"),  same("CONF"),
        same("TONE"), same("RING"),
        same("PSU"),  same("CLK"),
    };
}

std::vector<CardEntry> Settings::firmwareCards() const {
    std::vector<CardEntry> cards;
    // Any problem discards what was read, even a partial list, and gives the shipped cards
    // instead.
    return readFirmwareCards(cards).isEmpty() ? cards : defaultFirmwareCards();
}

QString Settings::firmwareCardsProblem() const {
    std::vector<CardEntry> cards;
    const QString problem = readFirmwareCards(cards);
    if (problem.isEmpty()) {
        return QString();
    }
    return QStringLiteral(
               "The FirmwareCards setting in '%1' %2; the Cards menu shows the "
               "shipped card list instead.")
        .arg(QDir::toNativeSeparators(m_settings->fileName()), problem);
}

QString Settings::readFirmwareCards(std::vector<CardEntry>& cards) const {
    // Stored as a list of "caption|pattern" texts; anything unreadable falls back to the
    // shipped list rather than leaving the Cards menu short.
    const QVariant stored = m_settings->value(QStringLiteral("FirmwareCards"));
    // An absent key is no problem and yields the shipped list.
    if (!stored.isValid()) {
        cards = defaultFirmwareCards();
        return QString();
    }
    // A single text is read as a one-entry list, so it passes the bar test but fails the count
    // check.
    const QStringList items = stored.toStringList();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString& item = items.at(i);
        const qsizetype bar = item.indexOf(QLatin1Char('|'));
        // bar <= 0 catches both no bar (-1) and an empty caption ("|CPU"); an empty pattern after
        // the bar is accepted.
        if (bar <= 0) {
            return QStringLiteral("is not read: entry %1, \"%2\", is not CAPTION|PATTERN")
                .arg(i + 1)
                .arg(item);
        }
        cards.push_back({item.left(bar), item.mid(bar + 1)});
    }
    // Counted only after every entry reads: the Cards menu has 16 places, as the shipped list has
    // 16 entries.
    if (cards.size() != 16) {
        return QStringLiteral("is not read: it holds %1 entries, and the menu has 16")
            .arg(cards.size());
    }
    return QString();
}

}  // namespace wendle::database
