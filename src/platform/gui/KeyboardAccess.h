#pragma once

class QLabel;
class QString;
class QWidget;

namespace wendle {

// What a screen reader says for a control: its name (the caption it stands under, as the user
// reads it) and, where the caption alone does not say it, a description. A caption beside the
// control becomes its buddy, so the two are related (labelled-by) as well. Nothing drawn
// changes.
void nameControl(QWidget* control, const QString& name, const QString& description,
                 QLabel* caption = nullptr);
void nameControl(QWidget* control, const QString& name, QLabel* caption = nullptr);

// Escape closes the window, as its File, Exit does. A dialog the window opened holds the
// keyboard while it is open, so its own Escape never reaches the window.
void closesOnEscape(QWidget& window);

}  // namespace wendle
