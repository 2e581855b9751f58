#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <iosfwd>
#include <memory>
#include <vector>

#include "platform/Error.h"

namespace wendle {

class PatchDatabase;
class Settings;

namespace cli {

// A failure the user caused or can mend; printed as "wendle-cli: " and the message, exit 2.
class CliError : public Error {
public:
    explicit CliError(const QString& message) : Error(message) {}
};

// What every command gets: the parsed global options and the streams to write to.
struct Context {
    std::ostream& out;
    std::ostream& err;
    QString dbPath;    // --db, or the DatabasePath setting
    QString password;  // WENDLE_DB_PASSWORD, or the DatabasePassword setting
    const Settings& settings;
    bool errIsTerminal = false;

    std::unique_ptr<PatchDatabase> openDatabase() const;
};

// Pulls options out of a command's arguments; whatever is left are the operands.
class Args {
public:
    explicit Args(QStringList args) : m_args(std::move(args)) {}
    bool flag(const QString& name);
    // The value after --name; throws when --name is last. Empty when absent.
    QString value(const QString& name);
    QStringList values(const QString& name);
    // Throws on anything left that looks like an option.
    QStringList operands();

private:
    QStringList m_args;
};

class Command {
public:
    virtual ~Command() = default;
    virtual QString name() const = 0;
    virtual QString usage() const = 0;  // one line after "wendle-cli "
    virtual int execute(Args& args, Context& context) = 0;
};

std::vector<std::unique_ptr<Command>> allCommands();

// Runs one command line (without the program name); returns the exit status.
int run(const QStringList& arguments, std::ostream& out, std::ostream& err, bool errIsTerminal);

// Writes UTF-8 to a byte stream.
void write(std::ostream& out, const QString& text);

}  // namespace cli
}  // namespace wendle
