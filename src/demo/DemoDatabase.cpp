/*
 * Fills a new database in a fixed order. The generated patch document goes through the full-out
 * rebuild that an update run uses, and the old-levels document goes through the old rebuild. The
 * Loadpatch and firmware rows are then written straight into their tables inside one transaction.
 * Every generator gets the same seed, so a given DemoSize always yields the same contents.
 */
#include "demo/DemoDatabase.h"

#include "database/PatchDatabase.h"
#include "database/Schema.h"
#include "database/TableWriter.h"
#include "demo/DemoData.h"
#include "update/UpdateRun.h"

using wendle::database::firmwareFields;
using wendle::database::loadpatchFields;
using wendle::database::PatchDatabase;
using wendle::database::TableWriter;
using wendle::database::Transaction;
namespace table = wendle::database::table;

namespace wendle::demo {

void fillDemoDatabase(PatchDatabase& db, const DemoSize& size, const QString& supportPageAddress) {
    const QByteArray document = generatePatchDocument(size.patches, size.seed);
    update::UpdateOptions options;
    options.supportPageAddress = supportPageAddress;
    update::rebuildFullOut(db.db(), std::string_view(document.constData(), document.size()),
                           options, {});
    const QByteArray oldDocument = generateOldPatchDocument(size.oldPatches, size.seed);
    update::rebuildOldFullOut(
        db.db(), std::string_view(oldDocument.constData(), oldDocument.size()), {}, {});

    Transaction tx(db.db());
    TableWriter loadpatch(db.db(), table::Loadpatch, loadpatchFields());
    for (const LoadpatchRow& row : generateLoadpatchRows(size.patches, size.seed)) {
        loadpatch.write({row.patchNumber, row.issue, row.software});
    }
    TableWriter firmware(db.db(), table::Firmware, firmwareFields());
    // The firmware table gets 120 rows whatever the DemoSize; only the seed changes their
    // contents.
    for (const auto& row : generateFirmwareRows(120, size.seed)) {
        QStringList values;
        for (const QString& v : row) {
            // Empty generated values are written as null QStrings rather than empty ones.
            values << (v.isEmpty() ? QString() : v);
        }
        firmware.write(values);
    }
    tx.commit();
}

}  // namespace wendle::demo
