// The main window's own steps on top of the browser's.
#include "browser/gui/Wendle.h"
#include "platform/gui/TextBox.h"

namespace wendle {

void Wendle::rowLookups() { loadpatchLookup(Data2); }

void Wendle::mnuDisplay_Click() {
    if (txtcounter->text().contains(QStringLiteral("to reset search parameters."),
                                    Qt::CaseInsensitive)) {
        cmdSearchDatabase_Click();
    }
    showPatchList();
}

}  // namespace wendle
