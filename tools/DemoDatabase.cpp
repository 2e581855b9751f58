#include "DemoDatabase.h"

#include "database/PatchDatabase.h"

namespace wendle::demo {

void fillDemoDatabase(PatchDatabase&, const DemoSize&, const QString&) {
    // Filled in once the document generator and the update storage are in.
}

}  // namespace wendle::demo
