/*
 * Copies chosen tables of a Jet file into the patch database through a reader process that answers
 * in typed frames: a Catalog, then a Table frame for each chosen table, then each table's Row
 * frames closed by a TableEnd, then Done, with a Failure frame possible in their place. MdbSource
 * starts the reader, and importMdb takes it over once. copyTables checks every frame against what
 * was asked and writes rows inside one transaction that is committed only after Done and a last
 * progress call. Database errors and a reader that strays from this order are turned into
 * MdbImportError messages that name the file.
 */
#include "database/MdbImport.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

#include "database/JetFrame.h"
#include "database/JetReaderProcess.h"
#include "database/PatchDatabase.h"
#include "database/Schema.h"
#include "database/Sqlite.h"
#include "database/TableWriter.h"
#include "platform/FileError.h"

using wendle::platform::FileAccess;
using wendle::platform::openFailure;
using wendle::platform::quotedPath;
using wendle::platform::transferFailure;

namespace wendle::database {
namespace {

// The check uses the running total over all tables, so calls come at rows 256, 512 and so on,
// wherever a table boundary falls.
constexpr int64_t ProgressEvery = 256;  // rows between progress calls

QString shown(const QString& file) { return quotedPath(file); }

[[noreturn]] void fail(const QString& message) { throw MdbImportError(message); }

// "A", "A" or "B", "A", "B" or "C"
QString quotedList(const QStringList& names, const QString& lastJoin) {
    QStringList quoted;
    for (const QString& name : names) {
        quoted << QLatin1Char('"') + name + QLatin1Char('"');
    }
    // takeLast needs at least one name; callers pass the four defaults or a non-empty missing
    // list. For example, {"A","B","C"} with " or " gives "A", "B" or "C".
    const QString last = quoted.takeLast();
    return quoted.isEmpty() ? last : quoted.join(QStringLiteral(", ")) + lastJoin + last;
}

// libmdb's own words, quoted once at the end of our message.
QString quoting(const QString& warning) {
    return warning.isEmpty() ? QString() : QStringLiteral(" (libmdb: \"%1\")").arg(warning);
}

// The reader's Failure frame as a message.
[[noreturn]] void failWith(const JetFrame& frame, const QString& file) {
    // value() gives an empty string when the frame has fewer texts, and quoting() then adds
    // nothing.
    const QString& detail = frame.texts.value(0);
    const QString& table = frame.texts.value(1);
    // fail() never returns, so no case falls through; Damaged and any value not listed reach the
    // generic message after the switch.
    switch (frame.failure) {
        case JetFailure::OpenFailed:
            fail(openFailure(file, FileAccess::Read, detail).message() + QLatin1Char('.'));
        case JetFailure::ReadFailed:
            fail(transferFailure(file, FileAccess::Read, detail).message() + QLatin1Char('.'));
        case JetFailure::Changed:
            fail(QStringLiteral("'%1' changed while it was being read; nothing was imported.")
                     .arg(shown(file)));
        case JetFailure::NotJet:
            fail(QStringLiteral("'%1' is not a Jet (Access .mdb) database.").arg(shown(file)));
        case JetFailure::Version:
            fail(QStringLiteral("'%1' is a Jet database of a version that cannot be read.")
                     .arg(shown(file)));
        case JetFailure::NotWholePages:
            fail(QStringLiteral("'%1' is incomplete or damaged: it does not end on a whole page.")
                     .arg(shown(file)));
        case JetFailure::CutShort:
            fail(QStringLiteral("'%1' is cut short: it ends before data it refers to%2.")
                     .arg(shown(file), quoting(detail)));
        case JetFailure::TableDamaged:
            fail(QStringLiteral("Table \"%1\" in '%2' cannot be read; the file is damaged%3.")
                     .arg(table, shown(file), quoting(detail)));
        case JetFailure::Damaged:
            break;
    }
    fail(QStringLiteral("'%1' is damaged and cannot be read%2.").arg(shown(file), quoting(detail)));
}

// The next frame, which must be of the type expected; a Failure frame becomes its message.
JetFrame expect(JetReaderProcess& reader, JetFrameType type, const QString& file) {
    // Any other frame type than the one asked for means the stream is out of step. It is thrown as
    // JetReaderStopped so that importMdb reports how far the reader had got.
    JetFrame frame = reader.next();
    if (frame.type == JetFrameType::Failure) {
        failWith(frame, file);
    }
    if (frame.type != type) {
        throw JetReaderStopped(QStringLiteral("sent its answer out of order"));
    }
    return frame;
}

// Returns our spelling of a default table name that matches without regard to case, otherwise the
// Jet name unchanged.
QString ourName(const QString& jetName) {
    for (const QString& known : defaultMdbTables()) {
        if (jetName.compare(known, Qt::CaseInsensitive) == 0) {
            return known;
        }
    }
    return jetName;
}

// The indexes into the catalog of the tables to copy, in copy order.
QList<int> chooseTables(const QStringList& catalog, const QString& file, const QStringList& named) {
    // Returns the first catalog index whose name matches without regard to case, or -1.
    const auto find = [&](const QString& name) {
        for (int i = 0; i < catalog.size(); ++i) {
            if (catalog[i].compare(name, Qt::CaseInsensitive) == 0) {
                return i;
            }
        }
        return -1;
    };
    QList<int> chosen;
    QStringList missing;
    // The copy follows the order of the names, not of the catalog. A name given twice in different
    // case is copied once. Defaults the file lacks are skipped, while every named table must
    // exist.
    for (const QString& name : named.isEmpty() ? defaultMdbTables() : named) {
        const int found = find(name);
        if (found < 0) {
            missing << name;
        } else if (!chosen.contains(found)) {
            chosen << found;
        }
    }
    // With no names given, at least one default table must be present.
    if (named.isEmpty() && chosen.empty()) {
        fail(QStringLiteral("'%1' holds none of the tables %2.")
                 .arg(shown(file), quotedList(defaultMdbTables(), QStringLiteral(" and "))));
    }
    if (!named.isEmpty() && !missing.isEmpty()) {
        fail(QStringLiteral("'%1' has no table named %2.")
                 .arg(shown(file), quotedList(missing, QStringLiteral(" or "))));
    }
    return chosen;
}

// One table of the Jet file chosen for the copy.
struct SourceTable {
    // The name in our database, from ourName().
    QString name;  // in our database
    // The name as spelled in the file, used in messages about it.
    QString jetName;
    // The row count from the file's table definition: it seeds the progress total and is checked
    // against the rows received.
    int64_t recordedRows;
    QStringList fields;
};

}  // namespace

QStringList defaultMdbTables() {
    // Also sets the copy order when no names are given.
    return {table::FullOut, table::OldFullOut, table::Loadpatch, table::Firmware};
}

namespace {

MdbImportResult copyTables(PatchDatabase& database, JetReaderProcess& reader, const QString& file,
                           const QStringList& tables,
                           const std::function<bool(const MdbProgress&)>& progress,
                           int& tablesRead) {
    // The reader sends the catalog, then waits for choose() to learn which indexes to read. All
    // Table frames arrive before any rows, in the chosen order.
    const QStringList catalog = expect(reader, JetFrameType::Catalog, file).texts;
    const QList<int> chosen = chooseTables(catalog, file, tables);
    reader.choose(chosen);

    std::vector<SourceTable> sources;
    MdbProgress state;
    for (int index : chosen) {
        JetFrame frame = expect(reader, JetFrameType::Table, file);
        // count is unsigned; values above INT64_MAX are refused so that the cast below cannot
        // overflow.
        if (frame.name != catalog[index] || frame.count > INT64_MAX) {
            throw JetReaderStopped(QStringLiteral("sent a table that was not asked for"));
        }
        if (frame.texts.isEmpty()) {
            fail(
                QStringLiteral("Table \"%1\" in '%2' has no fields.").arg(frame.name, shown(file)));
        }
        sources.push_back(
            {ourName(frame.name), frame.name, static_cast<int64_t>(frame.count), frame.texts});
        // The total is summed before any row is copied, so the first progress call already has it.
        state.rowsTotal += sources.back().recordedRows;
    }
    // With no callback, the copy never cancels.
    const auto report = [&] { return !progress || progress(state); };

    MdbImportResult result;
    Database& db = database.db();
    // Every return before commit() leaves the transaction uncommitted, so a cancel replaces no
    // table.
    Transaction transaction(db);
    for (SourceTable& source : sources) {
        state.table = source.name;
        // Reports at each table start, before the table is replaced, so a cancel here costs
        // nothing.
        if (!report()) {
            return MdbImportResult{{}, true};
        }
        // Replaces any table of this name inside the transaction, with the Jet field names.
        recreateTable(db, source.name, source.fields);
        TableWriter writer(db, source.name, source.fields);
        int64_t rows = 0;
        for (;;) {
            const JetFrame frame = reader.next();
            if (frame.type == JetFrameType::TableEnd) {
                // The reader's own count must match the rows received; a mismatch means rows were
                // lost in the stream.
                if (frame.count != static_cast<uint64_t>(rows)) {
                    throw JetReaderStopped(QStringLiteral("miscounted the rows it sent"));
                }
                break;
            }
            if (frame.type == JetFrameType::Failure) {
                failWith(frame, file);
            }
            // A row must carry exactly one value for each field.
            if (frame.type != JetFrameType::Row || frame.texts.size() != source.fields.size()) {
                throw JetReaderStopped(QStringLiteral("sent a row that does not fit its table"));
            }
            writer.write(frame.texts);
            ++rows;
            ++state.rowsCopied;
            // More rows than recorded raise the total, for example 1,001 copied against 1,000
            // recorded gives a total of 1,001, so progress never passes its total.
            state.rowsTotal = std::max(state.rowsTotal, state.rowsCopied);
            if (state.rowsCopied % ProgressEvery == 0 && !report()) {
                return MdbImportResult{{}, true};
            }
        }
        // libmdb ends a table quietly at a page it cannot read; the count in the table's
        // definition tells a complete copy from a cut-off one.
        if (rows < source.recordedRows) {
            // Fewer rows than recorded is an error, while more rows are accepted.
            fail(QStringLiteral("Only %1 of the %2 rows of table \"%3\" in '%4' could be read; "
                                "the file is damaged.")
                     .arg(QString::number(rows), QString::number(source.recordedRows),
                          source.jetName, shown(file)));
        }
        result.tables.emplace_back(source.name, rows);
        // Passed by reference so the JetReaderStopped handler in importMdb can say how many tables
        // were done.
        ++tablesRead;
    }
    // Done must follow the last TableEnd, and finish() runs before the last report and the commit.
    expect(reader, JetFrameType::Done, file);
    reader.finish();
    // The final report shows the copy as complete.
    state.rowsTotal = state.rowsCopied;
    if (!report()) {
        return MdbImportResult{{}, true};
    }
    // Reached only after every table was read in full and the last report did not cancel.
    transaction.commit();
    return result;
}

}  // namespace

// Keeps the path beside the process so that messages can name the file after importMdb moves the
// Reader out of its source.
struct MdbSource::Reader {
    Reader(const QString& f, int64_t size) : file(f), process(f, size) {}
    QString file;
    JetReaderProcess process;
};

// Refuses a missing path or a non-file before starting any process.
MdbSource::MdbSource(const QString& file) {
    const QFileInfo info(file);
    if (!info.exists()) {
        fail(QStringLiteral("Cannot open '%1': the file does not exist.").arg(shown(file)));
    }
    if (!info.isFile()) {
        fail(QStringLiteral("Cannot open '%1': it is not a file.").arg(shown(file)));
    }
    try {
        // A reader that cannot be started becomes an MdbImportError that names the file.
        m_reader = std::make_unique<Reader>(file, info.size());
    } catch (const JetReaderUnavailable& e) {
        fail(QStringLiteral("'%1' could not be read: the Jet reader %2.")
                 .arg(shown(file), e.message()));
    }
}

// Defined here, where Reader is complete; destroying an unused source destroys its reader process.
MdbSource::~MdbSource() = default;

MdbImportResult importMdb(PatchDatabase& database, const QString& file, const QStringList& tables,
                          const std::function<bool(const MdbProgress&)>& progress) {
    MdbSource source(file);
    return importMdb(database, source, tables, progress);
}

MdbImportResult importMdb(PatchDatabase& database, MdbSource& source, const QStringList& tables,
                          const std::function<bool(const MdbProgress&)>& progress) {
    // m_reader is null once an earlier import has taken it, so a source serves one import only.
    if (!source.m_reader) {
        throw std::logic_error("importMdb: the source has been used");
    }
    // Moved out before the copy, so the source is spent even when the copy throws.
    const std::unique_ptr<MdbSource::Reader> reader = std::move(source.m_reader);
    const QString& file = reader->file;
    int tablesRead = 0;
    try {
        return copyTables(database, reader->process, file, tables, progress, tablesRead);
    } catch (const DbError& e) {
        // The transaction has been rolled back by now: no table was replaced.
        fail(QStringLiteral("The import into '%1' did not happen: %2.")
                 .arg(shown(database.path()), writeFailureReason(e, database.path())));
    } catch (const JetReaderStopped& e) {
        // For example, 0 gives "before it had read a table", 1 gives "after 1 table" and 3 gives
        // "after 3 tables".
        const QString when = tablesRead == 0   ? QStringLiteral("before it had read a table")
                             : tablesRead == 1 ? QStringLiteral("after 1 table")
                                               : QStringLiteral("after %1 tables").arg(tablesRead);
        fail(QStringLiteral("'%1' could not be read as a Jet database: the reader %2 %3%4.")
                 .arg(shown(file), e.message(), when, quoting(e.firstWarning())));
    }
}

}  // namespace wendle::database
