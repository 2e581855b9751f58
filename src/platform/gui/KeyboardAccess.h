#pragma once

class QLabel;
class QString;
class QWidget;

namespace wendle::platform {

// What a screen reader says for a control: its name (the caption it stands under, as the user
// reads it) and, where the caption alone does not say it, a description. A caption beside the
// control becomes its buddy, so the two are related (labelled-by) as well. Nothing drawn
// changes.
void nameControl(QWidget* control, const QString& name, const QString& description,
                 QLabel* caption = nullptr);
void nameControl(QWidget* control, const QString& name, QLabel* caption = nullptr);

// A caption made at run time (from the settings, from a table's columns) with an access key of
// its own: the first letter or digit that no item before it has taken (none when all of them
// are taken). An "&" in the caption itself is shown, not taken as a key.
QString withAccessKey(const QString& caption, QString& taken);

// Escape closes the window, as its File, Exit does. A dialog the window opened holds the
// keyboard while it is open, so its own Escape never reaches the window.
void closesOnEscape(QWidget& window);

}  // namespace wendle::platform
