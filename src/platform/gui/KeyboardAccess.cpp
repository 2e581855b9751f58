/*
 * Keyboard and screen-reader helpers for the windows: naming controls, Escape to close, and access
 * keys for captions built at run time.
 */
#include "platform/gui/KeyboardAccess.h"

#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QWidget>

namespace wendle::platform {

void nameControl(QWidget* control, const QString& name, const QString& description,
                 QLabel* caption) {
    control->setAccessibleName(name);
    // An empty description leaves any description already set untouched.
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
    // WindowShortcut makes Escape work from any control inside the window.
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, &window, &QWidget::close);
}

QString withAccessKey(const QString& caption, QString& taken) {
    const auto shown = [](QString text) {
        return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    };
    // Keys compare in lower case, so F and f are one key. Example: "File" with nothing taken gives
    // "&File" and taken "f"; "Find" next gives "F&ind" and taken "fi".
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar key = caption.at(i).toLower();
        if (key.isLetterOrNumber() && !taken.contains(key)) {
            taken += key;
            // Both halves have their own & doubled: "A&B" with "a" taken gives "A&&&B".
            return shown(caption.left(i)) + QLatin1Char('&') + shown(caption.mid(i));
        }
    }
    return shown(caption);
}

}  // namespace wendle::platform
