#include "platform/ProtectedFiles.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <map>
#include <mutex>
#include <optional>

#include "platform/FileError.h"
#include "platform/FileName.h"

namespace wendle::platform {
namespace {

struct Protected {
    QString path;
    QString reason;
    QStringList companionSuffixes;
    QString companionReason;
};

struct Registry {
    std::mutex mutex;
    std::map<int, Protected> files;
    int nextId = 0;
};

Registry& registry() {
    static Registry r;
    return r;
}

struct Identity {
    dev_t dev;
    ino_t ino;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identity(const QString& path) {
    struct stat st {};
    if (::stat(encodeFileName(path).constData(), &st) != 0) {
        return std::nullopt;
    }
    return Identity{st.st_dev, st.st_ino};
}

// A file by what it is where it exists, and by its folder and name where it may come to be.
struct Place {
    std::optional<Identity> file;
    std::optional<Identity> folder;
    QString name;

    explicit Place(const QString& path) {
        const QFileInfo info(path);
        file = identity(path);
        folder = identity(info.absolutePath());
        name = info.fileName();
    }
    bool sameAs(const Place& other) const {
        if (file && other.file) {
            return *file == *other.file;
        }
        return folder && other.folder && *folder == *other.folder && name == other.name;
    }
};

}  // namespace

QString followLinks(const QString& path) {
    QFileInfo info(path);
    // A loop of links leads nowhere; the path is then used as it is and fails on its own.
    for (int depth = 0; info.isSymLink(); ++depth) {
        if (depth == 128) {
            return path;
        }
        info.setFile(info.symLinkTarget());
    }
    return info.filePath();
}

ProtectedFile::ProtectedFile(const QString& path, const QString& reason,
                             const QStringList& companionSuffixes, const QString& companionReason) {
    Registry& r = registry();
    std::lock_guard guard(r.mutex);
    m_id = r.nextId++;
    r.files[m_id] =
        Protected{QFileInfo(path).absoluteFilePath(), reason, companionSuffixes, companionReason};
}

ProtectedFile::~ProtectedFile() {
    Registry& r = registry();
    std::lock_guard guard(r.mutex);
    r.files.erase(m_id);
}

QString protectedFileClash(const QString& target) {
    const Place place(followLinks(target));
    Registry& r = registry();
    std::lock_guard guard(r.mutex);
    for (const auto& [id, file] : r.files) {
        // The engine names its journals after the file a link leads to; the name as given
        // is guarded as well, in case it does not.
        QStringList bases{file.path};
        const QString resolved = followLinks(file.path);
        if (resolved != file.path) {
            bases << resolved;
        }
        for (const QString& base : bases) {
            if (place.sameAs(Place(base))) {
                return file.reason;
            }
            for (const QString& suffix : file.companionSuffixes) {
                if (place.sameAs(Place(base + suffix))) {
                    return file.companionReason;
                }
            }
        }
    }
    return QString();
}

void refuseProtectedOutput(const QString& target) {
    if (const QString clash = protectedFileClash(target); !clash.isEmpty()) {
        throw fileFailure(target, FileAccess::Write, fileerr::PathFileAccess, clash);
    }
}

}  // namespace wendle::platform
