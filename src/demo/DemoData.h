#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "database/PatchRecord.h"

// Made-up but realistic data for the demo database, the tests and the benchmarks. Everything
// is a pure function of its arguments: the same arguments give the same bytes on every
// compiler and machine.
namespace wendle::demo {

// A patch document in the vendor's layout: CR LF lines, a header of one to four lines with
// the "501" date line among them, pages of entries under "Patch  Overall" blocks, blank and
// other lines between. Every status occurs (the first thirteen entries take one each).
QByteArray generatePatchDocument(int entries, uint32_t seed);

// The old-levels document in its own layout, always with a date line. Its export entries
// (EX-UNTR, EXPORT, EX-LIM) are not imported by the update. Patch numbers and issues are
// those of generatePatchDocument(entries, seed), so the old window finds their status.
QByteArray generateOldPatchDocument(int entries, uint32_t seed);

struct LoadpatchRow {
    QString patchNumber;
    QString issue;
    QString software;
};

// Loadpatch rows for the patches of both documents of (entries, seed): a row for Loadpatch
// marks of a level, with a software name that begins with that level's caption ("6.3.3.04
// NYVO"), some for old levels ("2.1.", "2.3.", "2.4.", "3.1." ...); issues at most the patch's.
std::vector<LoadpatchRow> generateLoadpatchRows(int entries, uint32_t seed);

// The records the update imports from generateOldPatchDocument(entries, seed), without the
// summary record: fewer than entries, since export entries are left out.
std::vector<database::OldPatchRecord> generateOldPatches(int entries, uint32_t seed);

// Rows of UK FIRMWARE, fields in table order: CARD, PWA CODE, FIRMWARE, FIRM VERSION, PROM,
// PROM VERSION, ID, DATE, ENTERED BY, Reason for change. About twenty cards, some named
// within another's name ("CPU" in "CPU-MP"), each with several issues; every entry of the
// default card list matches at least one of them.
std::vector<std::array<QString, 10>> generateFirmwareRows(int rows, uint32_t seed);

}  // namespace wendle::demo
