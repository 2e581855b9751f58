#include <QFileInfo>
#include <algorithm>
#include <future>
#include <memory>
#include <ostream>
#include <string>

#include "Commands.h"
#include "database/PatchDatabase.h"
#include "database/Schema.h"
#include "database/Settings.h"
#include "update/UpdateRun.h"

using wendle::database::PatchDatabase;
namespace table = wendle::database::table;

namespace wendle::cli {
namespace {

// "[#########                ] 37%": the share of the document read, redrawn in place.
void drawProgress(std::ostream& err, size_t read, size_t total) {
    const int percent =
        total == 0 ? 100 : static_cast<int>(std::min<size_t>(100, read * 100 / total));
    const int filled = percent / 4;
    err << "\r[" << std::string(static_cast<size_t>(filled), '#')
        << std::string(static_cast<size_t>(25 - filled), ' ') << "] " << percent << "% read"
        << std::flush;
}

class ImportCommand : public Command {
public:
    QString name() const override { return QStringLiteral("import"); }
    QString usage() const override { return QStringLiteral("import [--old] [--create] DOCUMENT"); }
    QString summary() const override {
        return QStringLiteral("rebuild FULL OUT from a patch document, all or nothing");
    }
    std::vector<Option> options() const override {
        return {{QStringLiteral("--old"), QString(),
                 QStringLiteral("rebuild OLD FULL OUT from an old-levels document instead")},
                {QStringLiteral("--create"), QString(),
                 QStringLiteral("make the database first when there is none (it appears only "
                                "with the document in it)")}};
    }
    ValueKind operandKind() const override { return ValueKind::File; }
    int execute(Args& args, Context& context) override {
        const bool old = args.flag(QStringLiteral("--old"));
        const QStringList operands = args.operands();
        if (operands.size() != 1) {
            throw CliError(QStringLiteral("import needs one document"));
        }
        const QString path = operands.first();
        if (path == QLatin1String("-")) {
            // The document is read whole before the run, and a second time for the progress
            // line: it must be a file.
            throw CliError(QStringLiteral(
                "import reads the patch document from a named file, not from standard input: "
                "give the document's file name"));
        }
        // Read whole before the run writes anything: a document cut or rewritten by another
        // program meanwhile is reported, never read past its end. It is read while the
        // database opens (the key derivation takes as long), and its own error comes first.
        std::future<QByteArray> reading =
            std::async(std::launch::async, [path] { return update::readPatchDocument(path); });
        const QFileInfo dbFile(context.dbPath);
        if (args.flag(QStringLiteral("--create")) && !dbFile.exists() && !dbFile.isSymLink()) {
            const QByteArray bytes = reading.get();
            update::UpdateOutcome outcome;
            // All or nothing: the database appears only once the document is in it.
            PatchDatabase::createFilled(context.dbPath, context.password, [&](PatchDatabase& db) {
                outcome = importInto(db, bytes, old, context);
            });
            report(outcome, old, context);
            return 0;
        }
        std::unique_ptr<PatchDatabase> db;
        try {
            db = context.openDatabase();
        } catch (...) {
            reading.get();
            throw;
        }
        report(importInto(*db, reading.get(), old, context), old, context);
        return 0;
    }

private:
    static update::UpdateOutcome importInto(PatchDatabase& db, const QByteArray& bytes, bool old,
                                            Context& context) {
        // One run, and the process ends: each page is read or written once, so a cache
        // that keeps them all would only cost memory. Pages written go to the file as the
        // cache fills, once the journal is safely on disk, as at the commit.
        db.db().exec("PRAGMA cache_size = 2000");
        const std::string_view document(bytes.constData(), static_cast<size_t>(bytes.size()));

        // A progress line on a terminal only; scripts get the summary alone.
        int errors = 0;
        update::UpdateCallbacks callbacks;
        if (context.errIsTerminal) {
            callbacks.documentRead = [&context](size_t read, size_t total) {
                drawProgress(context.err, read, total);
            };
        }
        // The same allowance as the window, then the run ends.
        callbacks.error = [&](const QString& message) {
            write(context.err,
                  QStringLiteral("\rwendle-cli: warning: ") + message + QLatin1Char('\n'));
            return ++errors <= update::kErrorsPassedOver;
        };
        update::UpdateOutcome outcome;
        try {
            if (old) {
                outcome = update::rebuildOldFullOut(db.db(), document, {}, callbacks);
            } else {
                const update::UpdateOptions options = update::updateOptions(context.settings);
                outcome = update::rebuildFullOut(db.db(), document, options, callbacks);
            }
        } catch (const update::UpdateAborted& e) {
            if (context.errIsTerminal) {
                context.err << '\n';
            }
            throw CliError(e.message() + QStringLiteral(" (the table is unchanged)"));
        }
        if (context.errIsTerminal) {
            drawProgress(context.err, document.size(), document.size());
            context.err << '\n';
        }
        return outcome;
    }

    static void report(const update::UpdateOutcome& outcome, bool old, Context& context) {
        QString summary =
            QStringLiteral("imported %1 patches into %2, document dated %3")
                .arg(outcome.recordsStored)
                .arg(old ? table::OldFullOut : table::FullOut)
                .arg(outcome.date.found ? outcome.date.date : QStringLiteral("(no date line)"));
        if (outcome.changes) {
            summary += QStringLiteral("; changes: ") + outcome.changes->countsText();
        }
        write(context.out, summary + QLatin1Char('\n'));
    }
};

}  // namespace

std::unique_ptr<Command> makeImportCommand() { return std::make_unique<ImportCommand>(); }

}  // namespace wendle::cli
