#pragma once

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

namespace wendle::test {

// Points HOME at an empty folder for the life of the object, so the fixed paths that map
// into the home folder (the report, the default list file, the work file) stay in the test.
class ScratchHome {
public:
    ScratchHome() : m_old(qgetenv("HOME")) { qputenv("HOME", QFile::encodeName(m_dir.path())); }
    ~ScratchHome() { qputenv("HOME", m_old); }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

}  // namespace wendle::test
