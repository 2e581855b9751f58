#pragma once

#include <string>

namespace wendle::test {

// A disk that fails when told to: a VFS over the engine's default one, made the default for
// as long as the object lives, so every connection the code under test opens goes through
// it. It counts the calls that change what is on disk (write, sync, truncate and delete, of
// the database file and its journal alike) and fails the chosen one, once or from then on,
// the way a failing disk (EIO) or a full one (ENOSPC) answers. A sync that is to succeed
// returns at once: nothing a test writes has to outlive the machine. One at a time.
class FaultyDisk {
public:
    enum class Failure {
        IoError,   // SQLITE_IOERR_WRITE, _FSYNC, _TRUNCATE or _DELETE, as the call is
        DiskFull,  // SQLITE_FULL, whatever the call
    };
    enum class Lasting { Once, FromThenOn };

    FaultyDisk();
    ~FaultyDisk();
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    // Counts calls from here on, from 1; the nth fails (with FromThenOn, every one after it
    // as well). 0: none fails, the calls are only counted.
    void arm(int nth, Failure failure = Failure::IoError, Lasting lasting = Lasting::Once);
    // The calls counted since arm(), one letter each: w write, s sync, t truncate, d delete.
    const std::string& log() const;
    // Calls made to fail since arm().
    int failed() const;

    // The same for the files written beside the engine (outputs, through the system's own
    // calls): every fsync, fdatasync and fchmod of the process is counted from armFiles() on
    // and the nth fails, once or from then on, as a failing disk answers a sync (EIO) and a
    // file system that keeps no permissions answers a change of them (EPERM). A sync that is
    // to succeed returns at once, as above. Apart from arm(): each keeps its own count.
    void armFiles(int nth, Lasting lasting = Lasting::Once);
    // The calls counted since armFiles(), one letter each: f fsync, a fdatasync, m fchmod.
    const std::string& fileLog() const;
    int filesFailed() const;
    // Opens of a database's journal, counted on their own from here on, from 1 (arm() neither
    // counts nor resets them): the nth fails as a journal that cannot be made does
    // (SQLITE_CANTOPEN), once or from then on. 0: none fails.
    void armJournalOpens(int nth, Lasting lasting = Lasting::Once);
    // Journal opens counted since armJournalOpens(), and how many of them were made to fail.
    int journalOpens() const;
    int journalOpensFailed() const;

    // Reads of a database file (not of its journal), counted on their own from here on: the
    // nth fails as a failing disk answers (SQLITE_IOERR_READ), once or from then on. 0: none.
    void armDatabaseReads(int nth, Lasting lasting = Lasting::Once);
    int databaseReadsFailed() const;
    // Opens of a database file for writing, counted on their own: the nth opens it for
    // reading only, as the engine does when the system refuses the open for writing.
    void armDatabaseOpensReadOnly(int nth);
    int databaseOpensMadeReadOnly() const;
};

}  // namespace wendle::test
