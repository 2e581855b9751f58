#pragma once

#include <QString>

namespace wendle::cli {

// The bash completion of wendle-cli: commands, options, and the values the options and
// operands take (levels, applications, statuses, cards, formats, tables, files), made from
// the same tables the program parses its arguments with.
QString bashCompletion();

}  // namespace wendle::cli
