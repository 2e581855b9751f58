#pragma once

#include "CliCommand.h"

namespace wendle::cli {

std::unique_ptr<Command> makeCreateCommand();
std::unique_ptr<Command> makeDumpCommand();
std::unique_ptr<Command> makeImportMdbCommand();

}  // namespace wendle::cli
