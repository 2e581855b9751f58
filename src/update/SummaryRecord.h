#pragma once

#include <QDate>
#include <QString>

#include "database/PatchRecord.h"
#include "update/DocumentReader.h"

// The first record each update adds: where the data came from and when, with advice texts.
namespace wendle::update {

// DESCRIPTION of FULL OUT's summary record. Without a date line it names today's date
// (dd/mm/yyyy) instead of the document's.
QString summaryDescription(const DocumentDate& date, const QDate& today);
// APPLICATION AND COMPONENTS of FULL OUT's summary record.
QString summaryApplication(const QString& supportPageAddress);
// The record with only those two fields set.
database::PatchRecord buildSummaryRecord(const DocumentDate& date, const QDate& today,
                                         const QString& supportPageAddress);

// DESCRIPTION of OLD FULL OUT's summary record: the document date, no advice. Only a
// document with a date line is imported into that table.
QString oldSummaryDescription(const DocumentDate& date);
database::OldPatchRecord buildOldSummaryRecord(const DocumentDate& date);

}  // namespace wendle::update
