#include "CliCommand.h"

#include <QProcessEnvironment>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "database/DbError.h"
#include "database/PatchDatabase.h"
#include "database/Settings.h"

namespace wendle::cli {

std::unique_ptr<PatchDatabase> Context::openDatabase() const {
    return std::make_unique<PatchDatabase>(dbPath, password);
}

bool Args::flag(const QString& name) { return m_args.removeAll(name) > 0; }

QString Args::value(const QString& name) {
    const qsizetype i = m_args.indexOf(name);
    if (i < 0) {
        return QString();
    }
    if (i + 1 >= m_args.size()) {
        throw CliError(name + QStringLiteral(" needs a value"));
    }
    const QString v = m_args.at(i + 1);
    m_args.remove(i, 2);
    return v;
}

QStringList Args::values(const QString& name) {
    QStringList out;
    while (m_args.contains(name)) {
        out << value(name);
    }
    return out;
}

QStringList Args::operands() {
    for (const QString& a : m_args) {
        if (a.startsWith(QStringLiteral("--"))) {
            throw CliError(QStringLiteral("unknown option ") + a);
        }
    }
    return m_args;
}

void write(std::ostream& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    out.write(utf8.constData(), utf8.size());
}

namespace {

void printUsage(std::ostream& out, const std::vector<std::unique_ptr<Command>>& commands) {
    write(out, QStringLiteral("usage: wendle-cli [--db PATH] [--config FILE] COMMAND ...\n"));
    for (const auto& c : commands) {
        write(out, QStringLiteral("  wendle-cli ") + c->usage() + QLatin1Char('\n'));
    }
    write(out, QStringLiteral("  wendle-cli --help | --version\n"));
}

int dispatch(const QStringList& arguments, std::ostream& out, std::ostream& err,
             bool errIsTerminal) {
    const auto commands = allCommands();
    try {
        QStringList args = arguments;
        QString dbPath;
        QString config;
        // Global options stand before the command.
        while (!args.isEmpty() && args.first().startsWith(QStringLiteral("--"))) {
            const QString opt = args.takeFirst();
            if (opt == QStringLiteral("--help")) {
                printUsage(out, commands);
                return 0;
            }
            if (opt == QStringLiteral("--version")) {
                write(out, QStringLiteral("wendle-cli " WENDLE_VERSION "\n"));
                return 0;
            }
            if (opt != QStringLiteral("--db") && opt != QStringLiteral("--config")) {
                throw CliError(QStringLiteral("unknown option ") + opt);
            }
            if (args.isEmpty()) {
                throw CliError(opt + QStringLiteral(" needs a value"));
            }
            // An empty value, as from an unset shell variable, must not mean the default:
            // that would be the user's own database.
            const QString value = args.takeFirst();
            if (value.isEmpty()) {
                throw CliError(opt + QStringLiteral(" was given an empty value"));
            }
            (opt == QStringLiteral("--db") ? dbPath : config) = value;
        }
        if (!config.isEmpty()) {
            const QString problem = Settings::fileProblem(config);
            if (!problem.isEmpty()) {
                throw CliError(problem);
            }
        }
        if (args.isEmpty()) {
            printUsage(err, commands);
            return 2;
        }
        const QString name = args.takeFirst();
        for (const auto& command : commands) {
            if (command->name() != name) {
                continue;
            }
            Settings settings(config);
            const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            const QString envPassword = env.value(QStringLiteral("WENDLE_DB_PASSWORD"));
            Context context{out,
                            err,
                            dbPath.isEmpty() ? settings.databasePath() : dbPath,
                            envPassword.isEmpty() ? settings.databasePassword() : envPassword,
                            settings,
                            errIsTerminal};
            Args commandArgs(args);
            return command->execute(commandArgs, context);
        }
        throw CliError(QStringLiteral("unknown command ") + name);
    } catch (const DbError& e) {
        write(err, QStringLiteral("wendle-cli: ERROR #%1: %2\n").arg(e.code()).arg(e.message()));
    } catch (const Error& e) {
        write(err, QStringLiteral("wendle-cli: ") + e.message() + QLatin1Char('\n'));
    } catch (const std::exception& e) {
        err << "wendle-cli: " << e.what() << '\n';
    }
    return 2;
}

}  // namespace

int run(const QStringList& arguments, std::ostream& out, std::ostream& err, bool errIsTerminal) {
    const int status = dispatch(arguments, out, err, errIsTerminal);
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
        return 2;
    }
    return status;
}

}  // namespace wendle::cli
