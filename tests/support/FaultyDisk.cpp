#include "support/FaultyDisk.h"

#include <dlfcn.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <stdexcept>
#include <string>

namespace wendle::test {
namespace {

struct State {
    bool registered = false;
    sqlite3_vfs* base = nullptr;
    int nth = 0;
    FaultyDisk::Failure failure = FaultyDisk::Failure::IoError;
    FaultyDisk::Lasting lasting = FaultyDisk::Lasting::Once;
    std::string log;
    int failed = 0;
    // Journal opens, counted apart from the calls above.
    int journalNth = 0;
    FaultyDisk::Lasting journalLasting = FaultyDisk::Lasting::Once;
    int journalOpens = 0;
    int journalOpensFailed = 0;
    // Reads and opens for writing of database files, counted apart as well.
    int readNth = 0;
    FaultyDisk::Lasting readLasting = FaultyDisk::Lasting::Once;
    int databaseReads = 0;
    int databaseReadsFailed = 0;
    int readOnlyNth = 0;
    int databaseOpens = 0;
    int databaseOpensMadeReadOnly = 0;
};

State state;

// Counts one call that changes the disk; the engine's answer when it is to fail, else 0.
int failure(char kind, int ioErrorCode) {
    state.log += kind;
    const int call = static_cast<int>(state.log.size());
    const bool fails =
        state.nth > 0 && (call == state.nth ||
                          (state.lasting == FaultyDisk::Lasting::FromThenOn && call > state.nth));
    if (!fails) {
        return SQLITE_OK;
    }
    ++state.failed;
    return state.failure == FaultyDisk::Failure::DiskFull ? SQLITE_FULL : ioErrorCode;
}

// Counts one open of a journal; true when it is to fail.
bool journalOpenFails(int flags) {
    if ((flags & SQLITE_OPEN_MAIN_JOURNAL) == 0) {
        return false;
    }
    const int call = ++state.journalOpens;
    const bool fails =
        state.journalNth > 0 &&
        (call == state.journalNth ||
         (state.journalLasting == FaultyDisk::Lasting::FromThenOn && call > state.journalNth));
    state.journalOpensFailed += fails ? 1 : 0;
    return fails;
}

// Counts one read of a database file; true when it is to fail.
bool databaseReadFails() {
    const int call = ++state.databaseReads;
    const bool fails =
        state.readNth > 0 &&
        (call == state.readNth ||
         (state.readLasting == FaultyDisk::Lasting::FromThenOn && call > state.readNth));
    state.databaseReadsFailed += fails ? 1 : 0;
    return fails;
}

// Counts one open of a database file for writing; true when it is to open for reading only.
bool databaseOpenMadeReadOnly(int flags) {
    if ((flags & SQLITE_OPEN_MAIN_DB) == 0 || (flags & SQLITE_OPEN_READWRITE) == 0) {
        return false;
    }
    const bool readOnly = ++state.databaseOpens == state.readOnlyNth;
    state.databaseOpensMadeReadOnly += readOnly ? 1 : 0;
    return readOnly;
}

// Our file, with the default VFS's file right behind it.
struct File {
    sqlite3_file base;
    sqlite3_file* real;
    bool database;  // a database file rather than a journal
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
const sqlite3_io_methods* realMethods(sqlite3_file* f) { return real(f)->pMethods; }

int fileClose(sqlite3_file* f) { return realMethods(f)->xClose(real(f)); }
int fileRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    if (reinterpret_cast<File*>(f)->database && databaseReadFails()) {
        return SQLITE_IOERR_READ;
    }
    return realMethods(f)->xRead(real(f), buffer, amount, offset);
}
int fileWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    if (const int rc = failure('w', SQLITE_IOERR_WRITE)) {
        return rc;
    }
    return realMethods(f)->xWrite(real(f), buffer, amount, offset);
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (const int rc = failure('t', SQLITE_IOERR_TRUNCATE)) {
        return rc;
    }
    return realMethods(f)->xTruncate(real(f), size);
}
// Nothing a test writes has to outlive the machine, and what the engine does next depends
// only on the answer: a sync that is to succeed returns at once, and the sweeps run at the
// speed of memory rather than of the disk.
int fileSync(sqlite3_file*, int) { return failure('s', SQLITE_IOERR_FSYNC); }
int fileSize(sqlite3_file* f, sqlite3_int64* size) {
    return realMethods(f)->xFileSize(real(f), size);
}
int fileLock(sqlite3_file* f, int level) { return realMethods(f)->xLock(real(f), level); }
int fileUnlock(sqlite3_file* f, int level) { return realMethods(f)->xUnlock(real(f), level); }
int fileCheckReservedLock(sqlite3_file* f, int* out) {
    return realMethods(f)->xCheckReservedLock(real(f), out);
}
int fileControl(sqlite3_file* f, int op, void* arg) {
    return realMethods(f)->xFileControl(real(f), op, arg);
}
int fileSectorSize(sqlite3_file* f) { return realMethods(f)->xSectorSize(real(f)); }
int fileDeviceCharacteristics(sqlite3_file* f) {
    return realMethods(f)->xDeviceCharacteristics(real(f));
}
int fileShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return realMethods(f)->xShmMap(real(f), page, size, extend, out);
}
int fileShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return realMethods(f)->xShmLock(real(f), offset, n, flags);
}
void fileShmBarrier(sqlite3_file* f) { realMethods(f)->xShmBarrier(real(f)); }
int fileShmUnmap(sqlite3_file* f, int deleteFlag) {
    return realMethods(f)->xShmUnmap(real(f), deleteFlag);
}
int fileFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return realMethods(f)->xFetch(real(f), offset, amount, out);
}
int fileUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
    return realMethods(f)->xUnfetch(real(f), offset, p);
}

// Every method forwards to the real file's own. The engine calls only as far as a table's
// version reaches, so ours takes the version of the real file's table.
sqlite3_io_methods withVersion(int version) {
    sqlite3_io_methods m{};
    m.iVersion = version;
    m.xClose = fileClose;
    m.xRead = fileRead;
    m.xWrite = fileWrite;
    m.xTruncate = fileTruncate;
    m.xSync = fileSync;
    m.xFileSize = fileSize;
    m.xLock = fileLock;
    m.xUnlock = fileUnlock;
    m.xCheckReservedLock = fileCheckReservedLock;
    m.xFileControl = fileControl;
    m.xSectorSize = fileSectorSize;
    m.xDeviceCharacteristics = fileDeviceCharacteristics;
    m.xShmMap = fileShmMap;
    m.xShmLock = fileShmLock;
    m.xShmBarrier = fileShmBarrier;
    m.xShmUnmap = fileShmUnmap;
    m.xFetch = fileFetch;
    m.xUnfetch = fileUnfetch;
    return m;
}

const sqlite3_io_methods kMethods[] = {withVersion(1), withVersion(2), withVersion(3)};

const sqlite3_io_methods* ourMethodsFor(const sqlite3_io_methods* realOnes) {
    const int newest = static_cast<int>(std::size(kMethods));
    return &kMethods[std::clamp(realOnes->iVersion, 1, newest) - 1];
}

int vfsOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->real->pMethods = nullptr;
    file->database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    if (journalOpenFails(flags)) {
        file->base.pMethods = nullptr;
        return SQLITE_CANTOPEN;
    }
    if (databaseOpenMadeReadOnly(flags)) {
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    const int rc = state.base->xOpen(state.base, name, file->real, flags, outFlags);
    // The engine closes a file whose open failed only when it has methods.
    file->base.pMethods = file->real->pMethods ? ourMethodsFor(file->real->pMethods) : nullptr;
    return rc;
}
int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) {
    if (const int rc = failure('d', SQLITE_IOERR_DELETE)) {
        return rc;
    }
    return state.base->xDelete(state.base, name, syncDir);
}
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return state.base->xAccess(state.base, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return state.base->xFullPathname(state.base, name, size, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name) { return state.base->xDlOpen(state.base, name); }
void vfsDlError(sqlite3_vfs*, int size, char* out) { state.base->xDlError(state.base, size, out); }
void (*vfsDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return state.base->xDlSym(state.base, handle, symbol);
}
void vfsDlClose(sqlite3_vfs*, void* handle) { state.base->xDlClose(state.base, handle); }
int vfsRandomness(sqlite3_vfs*, int size, char* out) {
    return state.base->xRandomness(state.base, size, out);
}
int vfsSleep(sqlite3_vfs*, int microseconds) {
    return state.base->xSleep(state.base, microseconds);
}
int vfsCurrentTime(sqlite3_vfs*, double* out) { return state.base->xCurrentTime(state.base, out); }
int vfsGetLastError(sqlite3_vfs*, int size, char* out) {
    return state.base->xGetLastError(state.base, size, out);
}
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return state.base->xCurrentTimeInt64(state.base, out);
}

sqlite3_vfs vfs{};

// The calls on files written beside the engine, counted and failed as armFiles() says.
struct FileCalls {
    int nth = 0;
    FaultyDisk::Lasting lasting = FaultyDisk::Lasting::Once;
    std::string log;
    int failed = 0;
};

FileCalls fileCalls;

// Counts one such call while a FaultyDisk lives; the errno it is to fail with, else 0.
int fileCallFailure(char kind, int error) {
    if (!state.registered) {
        return 0;
    }
    fileCalls.log += kind;
    const int call = static_cast<int>(fileCalls.log.size());
    const bool fails =
        fileCalls.nth > 0 &&
        (call == fileCalls.nth ||
         (fileCalls.lasting == FaultyDisk::Lasting::FromThenOn && call > fileCalls.nth));
    if (!fails) {
        return 0;
    }
    ++fileCalls.failed;
    return error;
}

template <typename Fn>
Fn systemCall(const char* name) {
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

int syncCall(char kind, int fd, const char* name) {
    if (const int error = fileCallFailure(kind, EIO)) {
        errno = error;
        return -1;
    }
    if (state.registered) {
        return 0;  // nothing a test writes has to outlive the machine
    }
    static const auto real = systemCall<int (*)(int)>(name);
    return real(fd);
}

}  // namespace

FaultyDisk::FaultyDisk() {
    if (state.registered) {
        throw std::logic_error("one FaultyDisk at a time");
    }
    if (state.base == nullptr) {
        state.base = sqlite3_vfs_find(nullptr);
        if (state.base == nullptr || state.base->iVersion < 2) {
            throw std::runtime_error("no default VFS to wrap");
        }
        vfs.iVersion = 2;  // system-call overrides (version 3) are for the engine's own tests
        vfs.szOsFile = static_cast<int>(sizeof(File)) + state.base->szOsFile;
        vfs.mxPathname = state.base->mxPathname;
        vfs.zName = "wendle-faulty-disk";
        vfs.xOpen = vfsOpen;
        vfs.xDelete = vfsDelete;
        vfs.xAccess = vfsAccess;
        vfs.xFullPathname = vfsFullPathname;
        vfs.xDlOpen = vfsDlOpen;
        vfs.xDlError = vfsDlError;
        vfs.xDlSym = vfsDlSym;
        vfs.xDlClose = vfsDlClose;
        vfs.xRandomness = vfsRandomness;
        vfs.xSleep = vfsSleep;
        vfs.xCurrentTime = vfsCurrentTime;
        vfs.xGetLastError = vfsGetLastError;
        vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    }
    arm(0);
    armFiles(0);
    armJournalOpens(0);
    armDatabaseReads(0);
    armDatabaseOpensReadOnly(0);
    if (sqlite3_vfs_register(&vfs, 1) != SQLITE_OK) {
        throw std::runtime_error("cannot register the faulty disk");
    }
    state.registered = true;
}

// Connections opened through it may outlive it: they keep working, passing every call on.
FaultyDisk::~FaultyDisk() {
    sqlite3_vfs_unregister(&vfs);  // the one it wraps is the default again
    arm(0);
    armFiles(0);
    armJournalOpens(0);
    armDatabaseReads(0);
    armDatabaseOpensReadOnly(0);
    state.registered = false;
}

void FaultyDisk::arm(int nth, Failure failure, Lasting lasting) {
    state.nth = nth;
    state.failure = failure;
    state.lasting = lasting;
    state.log.clear();
    state.failed = 0;
}

void FaultyDisk::armJournalOpens(int nth, Lasting lasting) {
    state.journalNth = nth;
    state.journalLasting = lasting;
    state.journalOpens = 0;
    state.journalOpensFailed = 0;
}

int FaultyDisk::journalOpens() const { return state.journalOpens; }
int FaultyDisk::journalOpensFailed() const { return state.journalOpensFailed; }

void FaultyDisk::armDatabaseReads(int nth, Lasting lasting) {
    state.readNth = nth;
    state.readLasting = lasting;
    state.databaseReads = 0;
    state.databaseReadsFailed = 0;
}

int FaultyDisk::databaseReadsFailed() const { return state.databaseReadsFailed; }

void FaultyDisk::armDatabaseOpensReadOnly(int nth) {
    state.readOnlyNth = nth;
    state.databaseOpens = 0;
    state.databaseOpensMadeReadOnly = 0;
}

int FaultyDisk::databaseOpensMadeReadOnly() const { return state.databaseOpensMadeReadOnly; }

const std::string& FaultyDisk::log() const { return state.log; }
int FaultyDisk::failed() const { return state.failed; }

void FaultyDisk::armFiles(int nth, Lasting lasting) { fileCalls = FileCalls{nth, lasting, {}, 0}; }

const std::string& FaultyDisk::fileLog() const { return fileCalls.log; }
int FaultyDisk::filesFailed() const { return fileCalls.failed; }

}  // namespace wendle::test

// The system's calls, taken over for the whole test program: the code under test, Qt and the
// engine reach them through these.
extern "C" {

int fsync(int fd) { return wendle::test::syncCall('f', fd, "fsync"); }

int fdatasync(int fd) { return wendle::test::syncCall('a', fd, "fdatasync"); }

int fchmod(int fd, mode_t mode) noexcept {
    if (const int error = wendle::test::fileCallFailure('m', EPERM)) {
        errno = error;
        return -1;
    }
    static const auto real = wendle::test::systemCall<int (*)(int, mode_t)>("fchmod");
    return real(fd, mode);
}

}  // extern "C"
