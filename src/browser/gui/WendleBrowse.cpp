// The main window's own steps on top of the browser's.
#include "browser/gui/Wendle.h"

namespace wendle::browser {

void Wendle::rowLookups() { loadpatchLookup(Data2); }

void Wendle::mnuDisplay_Click() {
    if (filterChangedSinceSearch()) {
        cmdSearchDatabase_Click();
    }
    showPatchList();
}

}  // namespace wendle::browser
