#include "platform/gui/KeyboardAccess.h"

#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QWidget>

namespace wendle {

void nameControl(QWidget* control, const QString& name, const QString& description,
                 QLabel* caption) {
    control->setAccessibleName(name);
    if (!description.isEmpty()) {
        control->setAccessibleDescription(description);
    }
    if (caption) {
        caption->setBuddy(control);
    }
}

void nameControl(QWidget* control, const QString& name, QLabel* caption) {
    nameControl(control, name, QString(), caption);
}

void closesOnEscape(QWidget& window) {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    escape->setObjectName(QStringLiteral("escapeCloses"));
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, &window, &QWidget::close);
}

}  // namespace wendle
