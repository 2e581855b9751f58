#include "database/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "platform/FileError.h"

namespace wendle {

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
    const QSettings settings(iniFile, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        return QStringLiteral("settings file '%1' is not a settings (INI) file").arg(shown);
    }
    return QString();
}

QString Settings::problem() const {
    const QString file = m_settings->fileName();
    return m_named || QFileInfo::exists(file) ? fileProblem(file) : QString();
}

QString Settings::controlCharacterProblem(const char* key, const QString& text) const {
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control) {
            return QStringLiteral(
                       "the %1 setting in '%2' holds a control character "
                       "(such as a line break), which no file name should hold")
                .arg(QLatin1String(key), QDir::toNativeSeparators(m_settings->fileName()));
        }
    }
    return QString();
}

std::optional<int> Settings::changeHistoryUpdates(int fallback, int least, int most,
                                                  QString& problem) const {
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
    return controlCharacterProblem("DatabasePath", databasePath());
}

QString Settings::switchListingsFolderProblem() const {
    return controlCharacterProblem("SwitchListingsFolder", switchListingsFolder());
}

QString Settings::switchListingsFolder() const {
    return value("SwitchListingsFolder",
                 QFileInfo(databasePath()).absolutePath() + QStringLiteral("/switches"));
}

QString Settings::rememberSwitchListingsFolder(const QString& folder) {
    return remember(QStringLiteral("SwitchListingsFolder"), folder);
}

QString Settings::defaultDatabasePath() {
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
    if (m_settings->status() != QSettings::NoError) {
        return QStringLiteral("The settings file '%1' could not be written.")
            .arg(QDir::toNativeSeparators(m_settings->fileName()));
    }
    return QString();
}

QString Settings::databasePassword() const {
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
    // Stored as a list of "caption|pattern" texts; anything unreadable falls back to the
    // shipped list rather than leaving the Cards menu short.
    const QStringList stored = m_settings->value(QStringLiteral("FirmwareCards")).toStringList();
    std::vector<CardEntry> cards;
    for (const QString& item : stored) {
        const qsizetype bar = item.indexOf(QLatin1Char('|'));
        if (bar <= 0) {
            return defaultFirmwareCards();
        }
        cards.push_back({item.left(bar), item.mid(bar + 1)});
    }
    if (cards.size() != 16) {
        return defaultFirmwareCards();
    }
    return cards;
}

}  // namespace wendle
