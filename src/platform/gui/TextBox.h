#pragma once

#include <QPlainTextEdit>

namespace wendle::platform {

// A multi-line text box that gives back exactly the text it was given, CR LF included
// (the editor underneath keeps paragraphs, not line ends). What the user types reads back
// with CR LF line ends. Tab and Shift+Tab move the focus, as in every other control.
class TextBox : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TextBox(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }

private:
    QString m_text;
    bool m_setting = false;
};

}  // namespace wendle::platform
