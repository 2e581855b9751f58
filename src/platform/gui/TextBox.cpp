#include "platform/gui/TextBox.h"

namespace wendle::platform {

TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent) {
    // No box of the program is a place to type tabs: Tab moves on to the next control, so
    // the keyboard never stays caught in one.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_setting) {
            m_text = toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        }
    });
}

void TextBox::setText(const QString& text) {
    m_text = text;
    m_setting = true;
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(shown);
    m_setting = false;
}

}  // namespace wendle::platform
