// The bash completion of wendle-cli, run in bash with bash-completion loaded.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "database/SoftwareLevel.h"

using namespace wendle;
using namespace wendle::database;

namespace {

// The main bash-completion script, sourced before the wendle completion file so that its helper
// functions exist when _wendle_cli runs; the test asserts that it is installed before running any
// case.
const QString kBashCompletion = QStringLiteral("/usr/share/bash-completion/bash_completion");

// What bash offers for the command line up to the cursor at its end: COMPREPLY, one a line.
// words are the line as bash splits it ("=" is a word of its own there).
QStringList complete(const QString& line, const QStringList& words) {
    // The script sources both files and exits with 3 if either fails. It puts the cursor at the
    // end of the line, drops the first three positional arguments so that the rest become
    // COMP_WORDS, and completes the last word. For example, "wendle-cli im" gives
    // COMP_WORDS=(wendle-cli im) and COMP_CWORD=1.
    const QString script = QStringLiteral(
        "source \"$1\" && source \"$2\" || exit 3\n"
        "COMP_LINE=$3\n"
        "COMP_POINT=${#COMP_LINE}\n"
        "shift 3\n"
        "COMP_WORDS=(\"$@\")\n"
        "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
        "_wendle_cli\n"
        "printf '%s\\n' \"${COMPREPLY[@]}\"\n");
    QProcess bash;
    // The word after the script becomes $0, so $1 is the bash-completion path, $2 the wendle
    // completion file, $3 the whole line, and the words follow.
    bash.start(QStringLiteral("bash"),
               QStringList{QStringLiteral("-c"), script, QStringLiteral("bash"), kBashCompletion,
                           QStringLiteral(WENDLE_COMPLETION_PATH), line}
                   << words);
    // These are EXPECT rather than ASSERT checks because gtest's ASSERT macros return void and
    // cannot be used in a function that returns a list.
    EXPECT_TRUE(bash.waitForFinished(20000));
    EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
    // When COMPREPLY is empty, printf still prints a single newline; SkipEmptyParts turns that
    // into an empty list, which is what the "--text " case expects.
    return QString::fromUtf8(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// A line split at blanks, as bash does where no "=" is typed.
QStringList complete(const QString& line) {
    // A trailing blank leaves an empty last word, which is the word being completed. For example,
    // "search --level " ends in "".
    QStringList words = line.split(QLatin1Char(' '));
    return complete(line, words);
}

}  // namespace

TEST(Completion, OffersCommandsOptionsAndTheirValues) {
    ASSERT_TRUE(QFile::exists(kBashCompletion)) << "bash-completion is not installed";
    QStringList levels;
    // The expected level captions come from the same level lists the program uses, with "All"
    // appended after them.
    for (const SoftwareLevel& level : currentLevels()) {
        levels << level.captionText();
    }
    QStringList oldCaptions;
    for (const SoftwareLevel& level : oldLevels()) {
        oldCaptions << level.captionText();
    }
    struct Case {
        QString line;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"wendle-cli im", {"import", "import-mdb"}},
        {"wendle-cli --db my.db se", {"search"}},
        {"wendle-cli --", {"--db=", "--config=", "--version", "--help"}},
        {"wendle-cli help ch", {"changes", "check"}},
        {"wendle-cli create --", {"--sample", "--force", "--if-missing", "--help"}},
        {"wendle-cli search --exc", {"--exclude-incorporated"}},
        {"wendle-cli check site.txt --le", {"--level="}},
        {"wendle-cli search --level ", levels + QStringList{"All"}},
        {"wendle-cli search --old --level ", oldCaptions + QStringList{"All"}},
        {"wendle-cli list --level 6.", {"6.0", "6.1.101", "6.1.201", "6.2.001", "6.3", "6.4"}},
        {"wendle-cli search --application Ba", {"Basic\\ Rate"}},
        {"wendle-cli search --status s", {"s/c"}},
        {"wendle-cli list --format ", {"patches", "lpat", "status"}},
        {"wendle-cli firmware --card Di", {"Digital\\ Line\\ Card"}},
        {"wendle-cli dump OLD", {"OLD\\ FULL\\ OUT"}},
        {"wendle-cli import-mdb --tables Lo", {"Loadpatch"}},
        {"wendle-cli search --text ", {}},
        {"wendle-cli changes --", {"--report", "--list", "--since=", "--help"}},
        {"wendle-cli hi", {"history"}},
        {"wendle-cli history --", {"--help"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(complete(c.line), c.expected) << c.line.toStdString();
    }
    // "--level=6.": bash makes "=" a word of its own.
    EXPECT_EQ(complete(QStringLiteral("wendle-cli search --level=6.3"),
                       {"wendle-cli", "search", "--level", "=", "6.3"}),
              QStringList{"6.3"});
}
