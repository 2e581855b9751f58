// Preloaded into a program (LD_PRELOAD) to make one read of one file fail with EIO, the way a
// failing disk answers. WENDLE_FAULTY_READ_FILE names the file, WENDLE_FAULTY_READ_NTH which
// of the reads of it fails (counted from 1, over every descriptor open on it). See FaultyRead.h.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

ssize_t (*realRead)(int, void*, size_t);
int known;
dev_t device;
ino_t inode;
long nth;
long count;

bool isTheFile(int fd) {
    if (!known) {
        const char* path = std::getenv("WENDLE_FAULTY_READ_FILE");
        const char* n = std::getenv("WENDLE_FAULTY_READ_NTH");
        struct stat st;
        known = path && n && stat(path, &st) == 0 ? 1 : -1;
        if (known == 1) {
            device = st.st_dev;
            inode = st.st_ino;
            nth = std::atol(n);
        }
    }
    struct stat st;
    return known == 1 && fstat(fd, &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
    if (!realRead) {
        realRead = reinterpret_cast<ssize_t (*)(int, void*, size_t)>(dlsym(RTLD_NEXT, "read"));
    }
    if (isTheFile(fd) && ++count == nth) {
        errno = EIO;
        return -1;
    }
    return realRead(fd, buffer, size);
}
