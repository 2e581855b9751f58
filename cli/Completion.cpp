/*
 * Generates a bash completion script for wendle-cli from the command list and its option tables.
 * bashCompletion walks every command and collects three things: the command names, one case arm
 * per command with its options and operand completer, and a map from each value-taking option to
 * its kind. It then fills the @-markers of a fixed script template with those arms and with quoted
 * word lists of levels, applications, statuses, cards, formats and tables. The helpers turn words
 * into bash $'...' literals, options into space-separated names, and value kinds into shell
 * commands that fill COMPREPLY.
 */
#include "Completion.h"

#include <map>
#include <stdexcept>

#include "Commands.h"
#include "database/Schema.h"
#include "database/Settings.h"
#include "firmware/FirmwareQueries.h"

using wendle::browser::currentTable;
using wendle::browser::oldTable;
using wendle::database::CardEntry;
using wendle::database::Settings;
using wendle::firmware::allCardsCaption;
namespace table = wendle::database::table;

namespace wendle::cli {
namespace {

// A bash word list in $'...' quoting, one word a line: the words may hold blanks.
QString wordList(const QStringList& words) {
    QString quoted;
    for (const QString& w : words) {
        // Backslashes are doubled before quotes are escaped, so the backslash added for a quote is
        // not doubled again. Words are joined by the two characters \n, which $'...' turns into a
        // newline. For example, a'b and c give $'a\'b\nc', and an empty list gives $''.
        QString word = w;
        word.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('\''), QStringLiteral("\\'"));
        quoted += (quoted.isEmpty() ? QString() : QStringLiteral("\\n")) + word;
    }
    return QStringLiteral("$'") + quoted + QLatin1Char('\'');
}

QString optionNames(const std::vector<Option>& options) {
    QStringList names;
    for (const Option& o : options) {
        // Value-taking options get a trailing '=', so --card becomes --card=. The script then sets
        // nospace on such a match so the value can follow directly.
        names << (o.takesValue() ? o.name + QLatin1Char('=') : o.name);
    }
    return names.join(QLatin1Char(' '));
}

// What completes a value of this kind: a shell command that fills COMPREPLY.
QString completer(ValueKind kind) {
    switch (kind) {
        case ValueKind::File:
            return QStringLiteral("_filedir");
        case ValueKind::JetFile:
            return QStringLiteral("_filedir \"@(mdb|MDB)\"");
        case ValueKind::Level:
            return QStringLiteral("_wendle_cli_words \"$levels\"");
        case ValueKind::Application:
            return QStringLiteral("_wendle_cli_words \"$applications\"");
        case ValueKind::Status:
            return QStringLiteral("_wendle_cli_words \"$statuses\"");
        case ValueKind::Card:
            return QStringLiteral("_wendle_cli_words \"$cards\"");
        case ValueKind::Format:
            return QStringLiteral("_wendle_cli_words \"$formats\"");
        case ValueKind::Table:
            return QStringLiteral("_wendle_cli_words \"$tables\"");
        case ValueKind::Text:
        case ValueKind::None:
            break;
    }
    // Text and None end here with ':', bash's no-op, so those values and operands get no
    // suggestions.
    return QStringLiteral(":");
}

// The captions of the default firmware cards, with the all-cards caption appended last, as the
// card-completion word list.
QStringList cardCaptions() {
    QStringList captions;
    for (const CardEntry& card : Settings::defaultFirmwareCards()) {
        captions << card.caption;
    }
    return captions << allCardsCaption();
}

}  // namespace

QString bashCompletion() {
    const auto commands = allCommands();
    QStringList names;
    // Every option that takes a value completes the same way wherever it appears.
    std::map<QString, ValueKind> valueKinds;
    // Each arm sets options, the word list offered after a '-', and operands, the completer that
    // the script evals for any other word.
    QString commandCases;
    // The value arms match on $prev alone, so bash sees only the option name and not the command.
    // A name that two commands declare with different kinds therefore throws logic_error instead
    // of producing an ambiguous script. Global options are noted first.
    const auto noteKinds = [&](const std::vector<Option>& options) {
        for (const Option& o : options) {
            if (!o.takesValue()) {
                continue;
            }
            const auto [it, added] = valueKinds.emplace(o.name, o.kind);
            if (!added && it->second != o.kind) {
                throw std::logic_error("two kinds of value for " + o.name.toStdString());
            }
        }
    };
    noteKinds(globalOptions());
    for (const auto& c : commands) {
        names << c->name();
        noteKinds(c->options());
        // For example, import's arm sets operands='_filedir' from its File operand kind, and
        // dump's sets operands='_wendle_cli_words "$tables"'.
        commandCases += QStringLiteral(
                            "        %1)\n            options='%2'\n"
                            "            operands='%3'\n            ;;\n")
                            .arg(c->name(), optionNames(c->options()), completer(c->operandKind()));
    }
    QString valueCases;
    // std::map iterates in name order, so the $prev arms come out sorted; each one runs the
    // completer and returns, for example --card) _wendle_cli_words "$cards".
    for (const auto& [name, kind] : valueKinds) {
        valueCases +=
            QStringLiteral("        %1)\n            %2\n            return\n            ;;\n")
                .arg(name, completer(kind));
    }

    // The raw string lets bash's quotes and backslashes pass as written, and each @NAME@ marker is
    // replaced below. Any --old among the words swaps in the old levels. The command search skips
    // only the values of --db and --config, so a value given to any other global option would be
    // taken for the command.
    QString script = QStringLiteral(
        R"bash(# bash completion for wendle-cli                          -*- shell-script -*-
# Made by the build from the program's own tables of commands, options and values.

# COMPREPLY: the words (one a line) that begin with the word being completed, quoted for
# the command line.
_wendle_cli_words()
{
    local IFS=$'\n' word typed
    typed=$(dequote "$cur")
    COMPREPLY=()
    for word in $1; do
        [[ $word == "$typed"* ]] && COMPREPLY+=("$(printf '%q' "$word")")
    done
}

_wendle_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    local levels=@LEVELS@
    local oldlevels=@OLDLEVELS@
    local applications=@APPLICATIONS@
    local statuses=@STATUSES@
    local cards=@CARDS@
    local formats=@FORMATS@
    local tables=@TABLES@
    # The old patches have their own levels.
    local word
    for word in "${words[@]}"; do
        [[ $word == --old ]] && levels=$oldlevels
    done

    case $prev in
@VALUES@    esac
    $split && return

    # The command is the first word that is neither a global option nor its value.
    local i command=
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --db | --config) ((i++)) ;;
            -*) ;;
            *)
                command=${words[i]}
                break
                ;;
        esac
    done
    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W '@GLOBAL@ --help' -- "$cur"))
            [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        else
            COMPREPLY=($(compgen -W '@COMMANDS@ help' -- "$cur"))
        fi
        return
    fi

    local options= operands=
    case $command in
@COMMANDCASES@        help)
            ((i == cword - 1)) && COMPREPLY=($(compgen -W '@COMMANDS@' -- "$cur"))
            return
            ;;
        *)
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    eval "$operands"
} &&
    complete -F _wendle_cli wendle-cli
)bash");
    // levelCaptions omits "All", so it is appended to both level lists here. The tables are the
    // four fixed table names. QString::replace replaces every occurrence, which fills both uses of
    // @COMMANDS@.
    QStringList formats = listFormats();
    script
        .replace(QStringLiteral("@LEVELS@"),
                 wordList(levelCaptions(currentTable()) << QStringLiteral("All")))
        .replace(QStringLiteral("@OLDLEVELS@"),
                 wordList(levelCaptions(oldTable()) << QStringLiteral("All")))
        .replace(QStringLiteral("@APPLICATIONS@"), wordList(applicationKeywords()))
        .replace(QStringLiteral("@STATUSES@"), wordList(statusKeywords()))
        .replace(QStringLiteral("@CARDS@"), wordList(cardCaptions()))
        .replace(QStringLiteral("@FORMATS@"), wordList(formats))
        .replace(QStringLiteral("@TABLES@"),
                 wordList({table::FullOut, table::OldFullOut, table::Loadpatch, table::Firmware}))
        .replace(QStringLiteral("@VALUES@"), valueCases)
        .replace(QStringLiteral("@GLOBAL@"), optionNames(globalOptions()))
        .replace(QStringLiteral("@COMMANDS@"), names.join(QLatin1Char(' ')))
        .replace(QStringLiteral("@COMMANDCASES@"), commandCases);
    return script;
}

}  // namespace wendle::cli
