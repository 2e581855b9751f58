/*
 * Checks the demo generators by parsing what they produce with DocumentScan. Each generated
 * document must scan back to exactly as many records as it was asked for, and every field must lie
 * in its allowed set. Generation is driven by a seed. The old patch document, the loadpatch rows
 * and the current patch document are compared when they share an entry count and a seed, and the
 * firmware rows are checked on their own for card names and reason lengths.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <string_view>

#include "database/SoftwareLevel.h"
#include "demo/DemoData.h"
#include "update/DocumentScan.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::update;

namespace {

std::string_view bytes(const QByteArray& document) {
    // The view does not own the bytes, so the QByteArray must outlive the scan that reads it.
    return {document.constData(), static_cast<size_t>(document.size())};
}

// The thirteen statuses the scanner may return; any run of at least 13 entries must use each of
// them.
const QSet<QString> kStatuses = {"RELEASED", "W/D",     "STALLED", "UNTRIED",  "LIMITED",
                                 "S/C",      "n/i",     "n/r",     "OBSOLETE", "RESTRCTD",
                                 "EXPORT",   "EX-UNTR", "EX-LIM"};

}  // namespace

TEST(DemoData, DocumentReadsBackEntryForEntry) {
    // The counts range from an empty document up to 25000 entries, and all use seed 42.
    for (const int entries : {0, 1, 13, 300, 25000}) {
        SCOPED_TRACE(entries);
        const QByteArray document = demo::generatePatchDocument(entries, 42);
        DocumentScan scan(bytes(document));
        std::vector<PatchRecord> records;
        const ScanResult result =
            scan.run([&records](const PatchRecord& r) { records.push_back(r); });
        ASSERT_TRUE(scan.date().found);
        // The date found in the document must be eight characters long.
        EXPECT_EQ(scan.date().date.size(), 8);
        EXPECT_EQ(records.size(), size_t(entries));
        EXPECT_EQ(result.shortEntries, 0);
        EXPECT_EQ(result.missingLines, 0);

        QSet<QString> statuses;
        QSet<QString> numbers;
        for (const PatchRecord& r : records) {
            SCOPED_TRACE(r.patchNumber.toStdString());
            // numbers are unique; plain ones carry no leading zero, as listings look them up
            EXPECT_FALSE(numbers.contains(r.patchNumber));
            numbers.insert(r.patchNumber);
            EXPECT_FALSE(r.patchNumber.startsWith('0'));
            EXPECT_LE(r.patchNumber.size(), 5);
            // Because the issue is a single character, comparing it as a string with "1" and "9"
            // is the same as checking for a digit from 1 to 9.
            EXPECT_TRUE(r.issue.size() == 1 && r.issue >= "1" && r.issue <= "9");
            EXPECT_EQ(r.patchClass.size(), 1);
            EXPECT_TRUE(r.recommended == "R" || r.recommended == " ");
            EXPECT_TRUE(kStatuses.contains(r.status)) << r.status.toStdString();
            statuses.insert(r.status);
            EXPECT_FALSE(r.description.isEmpty());
            EXPECT_FALSE(r.description.contains("  "));
            // hyphen joins leave no hyphen at a piece's seam
            EXPECT_FALSE(r.description.contains(" -") || r.description.endsWith('-'));
            EXPECT_FALSE(r.application.isEmpty());
            const bool replaced = r.status == "OBSOLETE" || r.status == "S/C" || r.status == "W/D";
            // A replacement number is present exactly when the status is OBSOLETE, S/C or W/D.
            EXPECT_EQ(!r.replacement.isEmpty(), replaced);
            for (const QString& cell : r.levels) {
                EXPECT_TRUE(cell.isEmpty() || cell == "L" || cell == "Y" || cell == "I");
            }
            EXPECT_TRUE(r.product.isEmpty() || r.product == "L/T" || r.product == "S/M" ||
                        r.product == "ZEL");
        }
        // Fewer than 13 entries cannot cover all thirteen statuses, so only the longer runs check
        // that every status occurs.
        if (entries >= 13) {
            EXPECT_EQ(statuses.size(), kStatuses.size());
        }
    }
}

TEST(DemoData, BigDocumentCarriesEveryKindOfField) {
    // 2000 entries with seed 5 are expected to produce every kind of level cell, flag, product and
    // marker in the description.
    const QByteArray document = demo::generatePatchDocument(2000, 5);
    DocumentScan scan(bytes(document));
    QSet<QString> cells, flags, products;
    int hashWords = 0, starWords = 0, recommended = 0;
    scan.run([&](const PatchRecord& r) {
        for (const QString& c : r.levels) {
            cells.insert(c);
        }
        flags.insert(r.flags);
        products.insert(r.product);
        // A bool added to an int counts as 1, so these lines count the matching records.
        hashWords += r.description.contains(" Hash");
        starWords += r.description.contains(" Star");
        recommended += r.recommended == "R";
    });
    EXPECT_EQ(cells, (QSet<QString>{"", "L", "Y", "I"}));
    EXPECT_TRUE(flags.contains(""));
    EXPECT_TRUE(flags.contains(" SCTY"));
    EXPECT_TRUE(flags.contains("PSTN"));
    EXPECT_EQ(products, (QSet<QString>{"", "L/T", "S/M", "ZEL"}));
    EXPECT_GT(hashWords, 0);
    EXPECT_GT(starWords, 0);
    EXPECT_GT(recommended, 0);
}

TEST(DemoData, OldDocumentReadsBackWithoutExportEntries) {
    const int entries = 500;
    const QByteArray document = demo::generateOldPatchDocument(entries, 9);
    DocumentScan scan(bytes(document));
    ASSERT_TRUE(scan.date().found);
    std::vector<OldPatchRecord> records;
    const ScanResult result =
        scan.runOld([&records](const OldPatchRecord& r) { records.push_back(r); });
    // Each entry ends up either as a record or as a dropped entry, and at least one entry must be
    // dropped.
    EXPECT_EQ(result.records + result.droppedEntries, entries);
    EXPECT_GT(result.droppedEntries, 0);
    // The scanned records must equal the records the generator builds for the same count and seed,
    // field for field and in the same order.
    EXPECT_EQ(records, demo::generateOldPatches(entries, 9));
    QSet<QString> products;
    for (const OldPatchRecord& r : records) {
        products.insert(r.product);
    }
    EXPECT_EQ(products, (QSet<QString>{"", "NyvoL ", "Nyvo-S", "NyvoL Nyvo-S"}));

    // Old patches are current patches too, so the old window finds their status.
    const QByteArray current = demo::generatePatchDocument(entries, 9);
    QSet<QString> currentNumbers;
    DocumentScan(bytes(current)).run([&](const PatchRecord& r) {
        currentNumbers.insert(r.patchNumber);
    });
    for (const OldPatchRecord& r : records) {
        EXPECT_TRUE(currentNumbers.contains(r.patchNumber)) << r.patchNumber.toStdString();
    }
}

TEST(DemoData, SameSeedSameBytes) {
    EXPECT_EQ(demo::generatePatchDocument(200, 3), demo::generatePatchDocument(200, 3));
    EXPECT_NE(demo::generatePatchDocument(200, 3), demo::generatePatchDocument(200, 4));
    // Firmware rows are also reproducible: the same row count and seed give equal rows.
    EXPECT_EQ(demo::generateFirmwareRows(50, 3), demo::generateFirmwareRows(50, 3));
}

TEST(DemoData, LoadpatchRowsMatchThePatches) {
    const int entries = 400;
    QHash<QString, int> issues;
    // This maps each patch number to its issue, taken from a patch document with the same count
    // and seed as the rows.
    DocumentScan(bytes(demo::generatePatchDocument(entries, 11))).run([&](const PatchRecord& r) {
        issues.insert(r.patchNumber, r.issue.toInt());
    });
    const auto rows = demo::generateLoadpatchRows(entries, 11);
    ASSERT_FALSE(rows.empty());
    QSet<QString> prefixes;
    for (const demo::LoadpatchRow& row : rows) {
        ASSERT_TRUE(issues.contains(row.patchNumber)) << row.patchNumber.toStdString();
        EXPECT_GE(row.issue.toInt(), 1);
        // A loadpatch row's issue runs from 1 up to the issue of its patch.
        EXPECT_LE(row.issue.toInt(), issues.value(row.patchNumber));
        EXPECT_TRUE(row.software.endsWith(" NYVO"));
        // section(0, 1) keeps the first two dot-separated parts. For example, "6.3.x NYVO" gives
        // "6.3" and then "6.3." once the point is added.
        prefixes.insert(row.software.section('.', 0, 1) + '.');
    }
    for (const char* level : {"2.1.", "2.3.", "2.4.", "3.1.", "6.3.", "3.7."}) {
        EXPECT_TRUE(prefixes.contains(level)) << level;
    }
    // Every row belongs to a level: its name begins with a caption and a point.
    for (const demo::LoadpatchRow& row : rows) {
        bool known = false;
        for (auto levels : {currentLevels(), oldLevels()}) {
            for (const SoftwareLevel& l : levels) {
                // A row is known when its software name starts with the caption of any current or
                // old level followed by a point.
                known = known || row.software.startsWith(l.captionText() + '.');
            }
        }
        EXPECT_TRUE(known) << row.software.toStdString();
    }
}

TEST(DemoData, FirmwareRowsNameEveryCardWithLongReasons) {
    const auto rows = demo::generateFirmwareRows(120, 1);
    ASSERT_EQ(rows.size(), 120u);
    QSet<QString> cards;
    int longReasons = 0;
    for (const auto& row : rows) {
        cards.insert(row[0]);
        for (const QString& field : row) {
            EXPECT_FALSE(field.isEmpty());
        }
        // row[9] is counted as a long reason when it has more than 100 characters.
        longReasons += row[9].size() > 100;
    }
    EXPECT_GE(cards.size(), 18);
    EXPECT_GT(longReasons, 10);
    // some card names hold another card's name
    int nested = 0;
    for (const QString& a : cards) {
        for (const QString& b : cards) {
            // This counts ordered pairs of distinct card names where one contains the other; at
            // least three such pairs must exist.
            nested += a != b && a.contains(b);
        }
    }
    EXPECT_GE(nested, 3);
}
