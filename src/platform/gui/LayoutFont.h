#pragma once

#include <QFont>
#include <QStringList>

class QWidget;

namespace wendle::platform {

// The windows' positions and sizes are the old platform's pixels, laid out for its narrow
// dialog font; today's wider desktop fonts run their captions over the edges of the controls.
// The windows therefore carry a font of their own with the old widths: a sans-serif metric
// compatible with that platform's (Liberation Sans, from the font package the program
// depends on) at a fixed pixel size, so neither the desktop's font nor its dots per inch
// change what fits where.
QFont layoutFont();

// The same choice among the given families: the first installed one at the layout's size;
// when none is, the desktop's sans-serif at the largest size whose letters are no wider than
// the layout's font, so the layout still holds, only smaller.
QFont layoutFont(const QStringList& families);

// Gives a window the layout font; its controls take it from the window.
void useLayoutFont(QWidget& window);

}  // namespace wendle::platform
