#pragma once

#include <QByteArray>
#include <vector>

namespace wendle::switches {

struct SwitchRow;

// The table for a spreadsheet: UTF-8, a header line, CR LF line ends, fields quoted where
// they hold a comma, a quote or a line end. A cell that a spreadsheet would take for a
// formula gets a leading "'"; an undecodable byte of a name is written "\xNN".
QByteArray csv(const std::vector<SwitchRow>& rows);

}  // namespace wendle::switches
