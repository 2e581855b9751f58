/*
 * Builds the texts of the summary record that opens each rebuilt table. The current table's record
 * gets a description with the document's date, or today's date when there is none, followed by
 * update advice, plus an application line ending in the support page address. The old table's
 * record gets only the dated description. Line breaks are CR LF.
 */
#include "update/SummaryRecord.h"

using wendle::database::OldPatchRecord;
using wendle::database::PatchRecord;

namespace wendle::update {
namespace {

const QLatin1String kCrLf("\r\n");
const QLatin1String kDated("Data obtained from full.out dated ");

}  // namespace

QString summaryDescription(const DocumentDate& date, const QDate& today) {
    // Without a date line, the text always has three CR LFs before the advice.
    if (!date.found) {
        return QLatin1String("Data obtained from full.out.  Date created ") +
               today.toString(QStringLiteral("dd/MM/yyyy")) + kCrLf + kCrLf + kCrLf +
               QLatin1String("If this database is older than 5 weeks please update.");
    }
    QString text = kDated + date.date + kCrLf + kCrLf;
    // A date further down the header leaves one more line before the advice.
    if (date.dateLine >= 3) {
        text += kCrLf;
    }
    return text + QLatin1String("If the date above is more than 5 weeks ago please update.");
}

QString summaryApplication(const QString& supportPageAddress) {
    return QLatin1String(
               "The updated access database can be downloaded from the Nyvo "
               "Technical Support intranet site.  ") +
           supportPageAddress;
}

PatchRecord buildSummaryRecord(const DocumentDate& date, const QDate& today,
                               const QString& supportPageAddress) {
    PatchRecord r;
    r.description = summaryDescription(date, today);
    r.application = summaryApplication(supportPageAddress);
    return r;
}

// This is the dated prefix and the date only, with no line break or advice.
QString oldSummaryDescription(const DocumentDate& date) { return kDated + date.date; }

OldPatchRecord buildOldSummaryRecord(const DocumentDate& date) {
    OldPatchRecord r;
    r.description = oldSummaryDescription(date);
    return r;
}

}  // namespace wendle::update
