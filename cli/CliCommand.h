#pragma once

#include <QString>
#include <QStringList>
#include <iosfwd>
#include <map>
#include <memory>
#include <vector>

#include "platform/Error.h"

namespace wendle {

namespace database {
class PatchDatabase;
class Settings;
}  // namespace database

namespace cli {

// A failure the user caused or can mend; printed as "wendle-cli: " and the message, exit 2.
class CliError : public platform::Error {
public:
    explicit CliError(const QString& message) : platform::Error(message) {}
};

// What every command gets: the parsed global options and the streams to read and write.
struct Context {
    std::ostream& out;
    std::ostream& err;
    QString dbPath;    // --db, or the DatabasePath setting
    QString password;  // WENDLE_DB_PASSWORD, or the DatabasePassword setting
    const database::Settings& settings;
    bool errIsTerminal = false;
    std::istream* in = nullptr;  // standard input, for an operand "-"

    std::unique_ptr<database::PatchDatabase> openDatabase() const;
};

// What an option's value, or a command's operand, is: for the shell completion.
enum class ValueKind { None, Text, File, JetFile, Level, Application, Status, Card, Format, Table };

// One option of a command, as its help lists it and the parser takes it.
struct Option {
    QString name;       // "--level"
    QString valueName;  // "CAPTION"; empty for an option that takes no value
    QString help;       // one line: what it does
    ValueKind kind = ValueKind::None;
    bool repeatable = false;

    bool takesValue() const { return !valueName.isEmpty(); }
};

// A command's arguments, parsed the GNU way against the options it declares: "--name value"
// and "--name=value"; "--" ends the options; "-" alone is an operand; -h and --help ask for
// the command's help. Unknown options, a missing value, a value for an option that takes
// none and a once-only option given twice are CliErrors.
class Args {
public:
    // AtFirstOperand: the options before a command; the command name and everything after
    // it are left as the operands.
    enum class Stop { AtEnd, AtFirstOperand };
    Args(const QStringList& args, const std::vector<Option>& options, Stop stop = Stop::AtEnd);

    bool helpAsked() const { return m_help; }
    // True when the option was given (with any value).
    bool flag(const QString& name) const;
    // The option's value; empty when it was not given.
    QString value(const QString& name) const;
    QStringList values(const QString& name) const;
    // The same, refusing an empty value: one from an unset shell variable must not quietly
    // mean the default (the user's own database, standard output).
    QString nonEmptyValue(const QString& name) const;
    QStringList operands() const { return m_operands; }

private:
    const QStringList& given(const QString& name) const;

    std::map<QString, QStringList> m_given;  // every declared option, with its values in order
    QStringList m_operands;
    bool m_help = false;
};

class Command {
public:
    virtual ~Command() = default;
    virtual QString name() const = 0;
    virtual QString usage() const = 0;    // one line after "wendle-cli "
    virtual QString summary() const = 0;  // one line: what the command does
    virtual std::vector<Option> options() const { return {}; }
    // What the operands are, for the shell completion.
    virtual ValueKind operandKind() const { return ValueKind::None; }
    virtual int execute(Args& args, Context& context) = 0;
};

std::vector<std::unique_ptr<Command>> allCommands();

// The options before the command, as the top-level help lists them.
std::vector<Option> globalOptions();
// A command's help: its usage, what it does and one line per option.
QString commandHelp(const Command& command);

// Runs one command line (without the program name); returns the exit status.
int run(const QStringList& arguments, std::istream& in, std::ostream& out, std::ostream& err,
        bool errIsTerminal);
// The same with nothing on standard input.
int run(const QStringList& arguments, std::ostream& out, std::ostream& err, bool errIsTerminal);

// Writes UTF-8 to a byte stream.
void write(std::ostream& out, const QString& text);

// "no software level 9.9 (the Software Level menu has: 3.2.201, ..., All)": a value that is
// not one of the choices, with the choices.
CliError notAChoice(const QString& what, const QString& value, const QString& menu,
                    const QStringList& choices);

}  // namespace cli
}  // namespace wendle
