#pragma once

#include "database/Schema.h"
#include "support/FixtureDb.h"

namespace wendle::test {

// UK FIRMWARE rows for the firmware window and wendle-cli firmware, stored out of PWA CODE
// order. Every PWA CODE is different, so a list of them names the rows and their order.
// Matched by the default card list: "CPU" also finds "CPU-MP"; "Analogue Line Card" finds
// "Ana. Line. Card" and "Ana. Line. Card-E" but not the card written out in full. One PWA CODE
// is in lower case; one row has no card; the RING row has no digit in the seven searched
// fields, only in its date; one reason holds a quote.
inline void addFirmwareRows(FixtureDb& fx) {
    struct Row {
        const char* card;
        const char* pwa;
        const char* firmware;
        const char* version;
        const char* prom;
        const char* date;
        const char* reason;
    };
    const Row rows[] = {
        {"SLC8", "PWA 2038-01", "SLC CTRL", "V1.0", "27C256", "01/02/1996", "Initial release."},
        {"CPU-MP", "PWA 1002-01", "MP BOOT", "V1.0", "27C010", "03/04/1996", "Initial release."},
        {"DTI", "PWA 3000-02", "DTI FRAMER", "V2.1", "27C512", "05/06/1997",
         "Fixes the operator's console alarm."},
        {"CPU", "PWA 1001-02", "CPU BOOT", "V2.0", "27C512", "07/08/1997",
         "Adds the new memory map."},
        {"SLC", "PWA 2030-01", "SLC CTRL", "V1.0", "27C256", "09/10/1996", "Initial release."},
        {"DTI30", "PWA 3030-01", "DTI FRAMER", "V1.0", "27C010", "11/12/1996", "Initial release."},
        {"Ana. Line. Card", "PWA 2020-02", "ALC CTRL", "V2.0", "27C256", "13/01/1998",
         "Corrects the ring cadence."},
        {"CPU", "PWA 1001-01", "CPU BOOT", "V1.0", "27C512", "15/02/1996", "Initial release."},
        {"DTI", "pwa 3000-01", "DTI FRAMER", "V1.0", "27C512", "17/03/1996", "Initial release."},
        {"Ana. Line. Card-E", "PWA 2021-01", "ALCE CTRL", "V1.0", "27C512", "19/04/1996",
         "Initial release."},
        {nullptr, "PWA 0000-01", "NONE", "V0.0", "27C000", "21/05/1996",
         "Spare slot filler, never named."},
        {"Analogue Line Card", "PWA 2029-01", "ALC CTRL", "V1.0", "27C256", "23/06/1996",
         "Written out in full, which no entry matches."},
        {"RING", "PWA RING-A", "RING GEN", "VA", "PAL", "25/07/1999",
         "Hash sums on the ringer board."},
        {"Dig. Line Card 16", "PWA 2016-01", "DLC CTRL", "V1.0", "27C256", "27/08/1996",
         "Initial release."},
    };
    int id = 0;
    for (const Row& r : rows) {
        FixtureDb::Row row{
            {database::field::PwaCode, QString::fromLatin1(r.pwa)},
            {database::field::FirmwareName, QString::fromLatin1(r.firmware)},
            {database::field::FirmVersion, QString::fromLatin1(r.version)},
            {database::field::Prom, QString::fromLatin1(r.prom)},
            {database::field::PromVersion, QString::fromLatin1(r.version).replace('V', 'P')},
            {QStringLiteral("ID"), QString::number(++id)},
            {QStringLiteral("DATE"), QString::fromLatin1(r.date)},
            {QStringLiteral("ENTERED BY"), QStringLiteral("J. Smith")},
            {database::field::ReasonForChange, QString::fromLatin1(r.reason)}};
        if (r.card) {
            row.insert(database::field::Card, QString::fromLatin1(r.card));
        }
        fx.add(database::table::Firmware, row);
    }
}

// PWA CODE of the rows above in table order, and as "ALL" lists them (by CARD, no letter
// case; the row without a card left out).
inline QStringList firmwareTableOrder() {
    return {"PWA 2038-01", "PWA 1002-01", "PWA 3000-02", "PWA 1001-02", "PWA 2030-01",
            "PWA 3030-01", "PWA 2020-02", "PWA 1001-01", "pwa 3000-01", "PWA 2021-01",
            "PWA 0000-01", "PWA 2029-01", "PWA RING-A",  "PWA 2016-01"};
}
inline QStringList firmwareAllCardsOrder() {
    return {"PWA 2020-02", "PWA 2021-01", "PWA 2029-01", "PWA 1001-02", "PWA 1001-01",
            "PWA 1002-01", "PWA 2016-01", "PWA 3000-02", "pwa 3000-01", "PWA 3030-01",
            "PWA RING-A",  "PWA 2030-01", "PWA 2038-01"};
}

}  // namespace wendle::test
