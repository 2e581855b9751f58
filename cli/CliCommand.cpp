/*
 * Implements the command-line front end. run calls dispatch, which parses the global options up to
 * the command name, finds the command and parses that command's own options with Args. dispatch
 * then loads and checks the Settings, builds a Context and calls execute. Any failure thrown along
 * that path becomes one "wendle-cli:" line on the error stream and exit status 2. run then flushes
 * the output and also turns a failed write into status 2. Help text is built from each command's
 * name, summary and declared options, and openDatabase adds a hint on how to make a database when
 * none exists at the path.
 */
#include "CliCommand.h"

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "database/DbError.h"
#include "database/PatchDatabase.h"
#include "database/Settings.h"

using wendle::database::DbError;
using wendle::database::PatchDatabase;
using wendle::database::Settings;
using wendle::platform::Error;

namespace wendle::cli {

std::unique_ptr<PatchDatabase> Context::openDatabase() const {
    try {
        return std::make_unique<PatchDatabase>(dbPath, password);
    } catch (const DbError& e) {
        // The hint is added only when nothing is at dbPath; a dangling symlink fails exists() but
        // passes isSymLink(), so that error is rethrown unchanged.
        if (QFileInfo(dbPath).exists() || QFileInfo(dbPath).isSymLink()) {
            throw;
        }
        // A fresh machine has no database yet: say how to make one.
        throw DbError(e.code(),
                      e.message() + QStringLiteral(" 'wendle-cli create' makes an empty one "
                                                   "('create --sample' one with demo data); "
                                                   "'wendle-cli import --create DOCUMENT' makes "
                                                   "one from a patch document."));
    }
}

Args::Args(const QStringList& args, const std::vector<Option>& options, Stop stop) {
    for (const Option& o : options) {
        // Every declared option gets an empty entry, so given() can tell an undeclared name, which
        // is a logic error, from one that was simply not given.
        m_given[o.name];
    }
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // A lone "-" and anything without a leading dash are operands, as is everything after
        // "--". With AtFirstOperand the first operand and all that follows are kept untouched, so
        // a command's own options are not parsed with the global ones.
        if (optionsEnded || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-'))) {
            if (stop == Stop::AtFirstOperand) {
                m_operands = args.mid(i);
                return;
            }
            m_operands << arg;
            continue;
        }
        // The "--" itself is dropped and is never an operand.
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Help ends the parse at once, so later arguments, even unknown options, are not checked.
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            m_help = true;
            return;
        }
        // "=" splits only long options; e.g. "--since=2026-12-01" gives the name "--since" and the
        // value "2026-12-01", while "-x=1" is looked up whole.
        const qsizetype equals =
            arg.startsWith(QLatin1String("--")) ? arg.indexOf(QLatin1Char('=')) : -1;
        const QString name = equals > 0 ? arg.left(equals) : arg;
        const auto option = std::find_if(options.begin(), options.end(),
                                         [&](const Option& o) { return o.name == name; });
        if (option == options.end()) {
            // A file name that begins with a dash is an operand only after "--".
            const bool shortForm = !name.startsWith(QLatin1String("--"));
            // An unknown short option among a command's arguments may be a file name, so the hint
            // suggests "--".
            QString hint = shortForm && stop == Stop::AtEnd
                               ? QStringLiteral(" (put -- before an operand that begins with -)")
                               : QString();
            // A global option given after the command replaces the hint; e.g. "changes --db x"
            // reports "unknown option --db (global options come before the command: wendle-cli
            // --db PATH COMMAND ...)".
            for (const Option& global : globalOptions()) {
                if (stop == Stop::AtEnd && global.name == name) {
                    hint = QStringLiteral(
                               " (global options come before the command: wendle-cli %1 "
                               "COMMAND ...)")
                               .arg(global.takesValue() ? name + QLatin1Char(' ') + global.valueName
                                                        : name);
                }
            }
            throw CliError(QStringLiteral("unknown option ") + name + hint);
        }
        QStringList& values = m_given[name];
        // A repeated option is refused unless it is declared repeatable.
        if (!option->repeatable && !values.isEmpty()) {
            throw CliError(name + QStringLiteral(" may be given only once"));
        }
        if (!option->takesValue()) {
            if (equals > 0) {
                throw CliError(name + QStringLiteral(" takes no value"));
            }
            // An option without a value records an empty string, so flag() sees it as given.
            values << QString();
        } else if (equals > 0) {
            values << arg.mid(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken as the value even if it starts with a dash; e.g. "--since
            // --list" gives --since the value "--list".
            values << args.at(++i);
        } else {
            throw CliError(name + QStringLiteral(" needs a value"));
        }
    }
}

const QStringList& Args::given(const QString& name) const {
    const auto it = m_given.find(name);
    if (it == m_given.end()) {
        // A command asked for an option it does not declare: its help and the parser would
        // not know it either.
        throw std::logic_error("option not declared: " + name.toStdString());
    }
    return it->second;
}

bool Args::flag(const QString& name) const { return !given(name).isEmpty(); }

QString Args::value(const QString& name) const {
    const QStringList& values = given(name);
    return values.isEmpty() ? QString() : values.first();
}

QStringList Args::values(const QString& name) const { return given(name); }

// "--db=" is refused here, while an absent --db still gives an empty value that means the default.
QString Args::nonEmptyValue(const QString& name) const {
    if (flag(name) && value(name).isEmpty()) {
        throw CliError(name + QStringLiteral(" was given an empty value"));
    }
    return value(name);
}

void write(std::ostream& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // The UTF-8 bytes are written as they are; no newline is added.
    out.write(utf8.constData(), utf8.size());
}

CliError notAChoice(const QString& what, const QString& value, const QString& menu,
                    const QStringList& choices) {
    return CliError(QStringLiteral("no %1 %2 (the %3 has: %4)")
                        .arg(what, value, menu, choices.join(QStringLiteral(", "))));
}

std::vector<Option> globalOptions() {
    return {
        {QStringLiteral("--db"), QStringLiteral("PATH"),
         QStringLiteral("use the database PATH instead of the DatabasePath setting"),
         ValueKind::File},
        {QStringLiteral("--config"), QStringLiteral("FILE"),
         QStringLiteral("read the settings from FILE instead of the user's settings file"),
         ValueKind::File},
        {QStringLiteral("--version"), QString(),
         QStringLiteral("print the program's name and version and exit")},
    };
}

namespace {

const QString kGlobalSynopsis = QStringLiteral("wendle-cli [--db PATH] [--config FILE]");
const QString kHelpOption = QStringLiteral("-h, --help");
const QString kHelpHelp = QStringLiteral("print this help and exit");

// Two columns: the left padded to the widest entry.
QString columns(const std::vector<std::pair<QString, QString>>& rows) {
    // The width is that of the widest left entry; each row is two spaces, the left text padded to
    // that width plus two, then the right text.
    qsizetype width = 0;
    for (const auto& [left, right] : rows) {
        width = std::max(width, left.size());
    }
    QString text;
    for (const auto& [left, right] : rows) {
        text += QStringLiteral("  ") + left.leftJustified(width + 2) + right + QLatin1Char('\n');
    }
    return text;
}

QString optionColumns(const std::vector<Option>& options) {
    std::vector<std::pair<QString, QString>> rows;
    for (const Option& o : options) {
        rows.emplace_back(o.takesValue() ? o.name + QLatin1Char(' ') + o.valueName : o.name,
                          o.help);
    }
    // The help row is appended to every option list because Args accepts -h and --help for every
    // command.
    rows.emplace_back(kHelpOption, kHelpHelp);
    return columns(rows);
}

QString topLevelHelp(const std::vector<std::unique_ptr<Command>>& commands) {
    std::vector<std::pair<QString, QString>> rows;
    for (const auto& c : commands) {
        rows.emplace_back(c->name(), c->summary());
    }
    // "help" is handled by dispatch rather than by a Command, so it gets its own row.
    rows.emplace_back(QStringLiteral("help"),
                      QStringLiteral("print the usage and options of a command"));
    return QStringLiteral("usage: ") + kGlobalSynopsis +
           QStringLiteral(
               " COMMAND [ARGUMENT...]\n"
               "Search and maintain a Wendle patch database from the command "
               "line.\n\nCommands:\n") +
           columns(rows) + QStringLiteral("\nGlobal options:\n") + optionColumns(globalOptions()) +
           QStringLiteral(
               "\n'wendle-cli help COMMAND' or 'wendle-cli COMMAND --help' prints a "
               "command's options;\n'man wendle-cli' has the whole manual.\n");
}

// Throws instead of returning null, so callers dereference the result directly.
Command* findCommand(const std::vector<std::unique_ptr<Command>>& commands, const QString& name) {
    for (const auto& c : commands) {
        if (c->name() == name) {
            return c.get();
        }
    }
    throw CliError(QStringLiteral("unknown command %1 ('wendle-cli --help' lists them)").arg(name));
}

// wendle-cli help [COMMAND]
int help(const std::vector<std::unique_ptr<Command>>& commands, const QStringList& args,
         std::ostream& out) {
    // Parsed with no options, so any dash argument other than -h or --help is an unknown option.
    const Args parsed(args, {});
    const QStringList names = parsed.operands();
    if (parsed.helpAsked() || names.isEmpty()) {
        write(out, topLevelHelp(commands));
        return 0;
    }
    if (names.size() > 1) {
        throw CliError(QStringLiteral("help takes one command name"));
    }
    write(out, commandHelp(*findCommand(commands, names.first())));
    return 0;
}

int dispatch(const QStringList& arguments, std::istream& in, std::ostream& out, std::ostream& err,
             bool errIsTerminal) {
    const auto commands = allCommands();
    try {
        // Global options stand before the command.
        const Args global(arguments, globalOptions(), Args::Stop::AtFirstOperand);
        if (global.helpAsked()) {
            write(out, topLevelHelp(commands));
            return 0;
        }
        if (global.flag(QStringLiteral("--version"))) {
            write(out, QStringLiteral("wendle-cli " WENDLE_VERSION "\n"));
            return 0;
        }
        // An empty --db or --config is refused before any command runs.
        const QString dbPath = global.nonEmptyValue(QStringLiteral("--db"));
        const QString config = global.nonEmptyValue(QStringLiteral("--config"));
        QStringList args = global.operands();
        // Without a command the help goes to the error stream with status 2, since nothing was
        // done.
        if (args.isEmpty()) {
            write(err, topLevelHelp(commands));
            return 2;
        }
        const QString name = args.takeFirst();
        if (name == QLatin1String("help")) {
            return help(commands, args, out);
        }
        Command& command = *findCommand(commands, name);
        // The command's options are parsed before the settings are read, so "COMMAND --help" works
        // even with a broken settings file.
        Args commandArgs(args, command.options());
        if (commandArgs.helpAsked()) {
            write(out, commandHelp(command));
            return 0;
        }
        if (!config.isEmpty()) {
            // A file named with --config is checked on its own first and any problem is reported
            // as a CliError.
            const QString problem = Settings::fileProblem(config);
            if (!problem.isEmpty()) {
                throw CliError(problem);
            }
        }
        Settings settings(config);
        // The user's own settings file is held to the same rules as one named here.
        QString problem = settings.problem();
        // The DatabasePath setting is checked only when --db is absent, since an explicit path
        // replaces it.
        if (problem.isEmpty() && dbPath.isEmpty()) {
            problem = settings.databasePathProblem();
        }
        if (!problem.isEmpty()) {
            throw CliError(problem);
        }
        Context context{out,
                        err,
                        dbPath.isEmpty() ? settings.databasePath() : dbPath,
                        settings.databasePassword(),
                        settings,
                        errIsTerminal,
                        &in};
        return command.execute(commandArgs, context);
    } catch (const DbError& e) {
        write(err, QStringLiteral("wendle-cli: ERROR #%1: %2\n").arg(e.code()).arg(e.message()));
    } catch (const Error& e) {
        write(err, QStringLiteral("wendle-cli: ") + e.message() + QLatin1Char('\n'));
    } catch (const std::exception& e) {
        // Any other std::exception's text is written as it is, without conversion.
        err << "wendle-cli: " << e.what() << '\n';
    }
    return 2;
}

}  // namespace

QString commandHelp(const Command& command) {
    QString summary = command.summary();
    // The summary is lowercase as a row of the command list; here it starts with a capital and
    // gets a period after it.
    summary[0] = summary[0].toUpper();
    return QStringLiteral("usage: ") + kGlobalSynopsis + QLatin1Char(' ') + command.usage() +
           QLatin1Char('\n') + summary + QStringLiteral(".\n\nOptions:\n") +
           optionColumns(command.options());
}

int run(const QStringList& arguments, std::istream& in, std::ostream& out, std::ostream& err,
        bool errIsTerminal) {
    const int status = dispatch(arguments, in, out, err, errIsTerminal);
    // Output lost to a full disk or a closed pipe is a failure, whatever the command said.
    errno = 0;
    out.flush();
    if (!out) {
        const int reason = errno;
        write(err, QStringLiteral("wendle-cli: cannot write the output") +
                       (reason != 0
                            ? QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(reason))
                            : QString()) +
                       QLatin1Char('\n'));
        // A failed write gives status 2 even when the command returned 0.
        return 2;
    }
    return status;
}

int run(const QStringList& arguments, std::ostream& out, std::ostream& err, bool errIsTerminal) {
    // An empty stream, so a command reading "-" sees the end of input at once.
    std::istringstream nothing;
    return run(arguments, nothing, out, err, errIsTerminal);
}

}  // namespace wendle::cli
