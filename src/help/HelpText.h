#pragma once

#include <QString>

namespace wendle::help {

// The fixed help texts: lines joined by CR LF, with no line end after the last line.
QString mainHelpText();  // frmhelp, 84 lines
QString oldHelpText();   // frmOldHelp, 70 lines

// The main window's Support and About boxes; the addresses and the name are settings.
QString supportTitle();
QString supportMessage(const QString& supportEmail);
QString aboutTitle();
QString aboutMessage(const QString& authorName, const QString& supportEmail);

}  // namespace wendle::help
