#include "platform/CoreDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace wendle::platform {

bool coreDumpsSwitchedOffInThisBuild() {
#ifdef WENDLE_KEEP_CORE_DUMPS
    return false;
#else
    return true;
#endif
}

void switchOffCoreDumps() {
    if (!coreDumpsSwitchedOffInThisBuild()) {
        return;
    }
    // Both: the limit stops the kernel writing a core file, and not being dumpable also
    // stops a core handler (systemd-coredump, apport) that the limit does not reach.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace wendle::platform
