#pragma once

#include "CliCommand.h"
#include "browser/SearchFilter.h"

namespace wendle::cli {

std::unique_ptr<Command> makeCreateCommand();
std::unique_ptr<Command> makeDumpCommand();
std::unique_ptr<Command> makeSearchCommand();
std::unique_ptr<Command> makeImportCommand();
std::unique_ptr<Command> makeImportMdbCommand();
std::unique_ptr<Command> makeFirmwareCommand();
std::unique_ptr<Command> makeListCommand();
std::unique_ptr<Command> makeCheckCommand();
std::unique_ptr<Command> makeChangesCommand();
std::unique_ptr<Command> makeHistoryCommand();
std::unique_ptr<Command> makeSwitchesCommand();

// The filter options shared by search and list.
struct SearchOptions {
    browser::SearchFilter filter;
    bool old = false;
    bool reset = false;
    database::Query query() const;
};
SearchOptions parseSearchOptions(Args& args);
// The choices of the filter menus, as a script names them; "All" last where it is one.
QStringList levelCaptions(const browser::BrowserTable& table);  // without "All"
QStringList applicationKeywords();
QStringList statusKeywords();
// list --format's choices.
QStringList listFormats();

// The options parseSearchOptions reads.
std::vector<Option> filterOptions();
// --output FILE, for the commands that write a file.
Option outputOption();

}  // namespace wendle::cli
