#pragma once

#include <QString>

namespace wendle::database {
class PatchDatabase;
}  // namespace wendle::database

namespace wendle::demo {

struct DemoSize {
    int patches = 600;  // entries in the generated patch document
    int oldPatches = 300;
    unsigned seed = 20240312;
};

// Fills the four tables of a new database with deterministic demo data. FULL OUT goes
// through the same reader and storage as an update run, so it follows the same conventions.
void fillDemoDatabase(database::PatchDatabase& db, const DemoSize& size,
                      const QString& supportPageAddress);

}  // namespace wendle::demo
