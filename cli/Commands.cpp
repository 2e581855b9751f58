/*
 * Gathers one freshly made instance of each command into a vector the caller owns. bashCompletion
 * walks this same vector for its command names and per-command cases, so a command left out here
 * gets no completion.
 */
#include "Commands.h"

#include "CliCommand.h"

namespace wendle::cli {

// Every command of wendle-cli, in the order the usage lists them.
std::vector<std::unique_ptr<Command>> allCommands() {
    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back(makeCreateCommand());
    commands.push_back(makeDumpCommand());
    commands.push_back(makeImportCommand());
    commands.push_back(makeChangesCommand());
    commands.push_back(makeHistoryCommand());
    commands.push_back(makeSearchCommand());
    commands.push_back(makeListCommand());
    commands.push_back(makeCheckCommand());
    commands.push_back(makeSwitchesCommand());
    commands.push_back(makeImportMdbCommand());
    commands.push_back(makeFirmwareCommand());
    return commands;
}

}  // namespace wendle::cli
