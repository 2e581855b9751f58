#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace wendle::test {

// The three header lines of a check report naming the fixtures' support address
// (help@example.com) and the given report path, as the report names it.
inline QByteArray checkReportHeader(const QString& reportPath) {
    return "This part of the program is new.  If you experience any difficulties or anomolies "
           "can you please advise me.\r\n"
           "Please email me the details or any comments to help@example.com   Thank you. \r\n"
           "This is the status of the patches.  This list is in \"" +
           QFile::encodeName(reportPath) + "\"\r\n";
}

}  // namespace wendle::test
