#pragma once

#include <QWidget>

namespace wendle {

class TextBox;

// A fixed-pitch, read-only window for a report that lines up in columns: what the last
// update changed. Modeless; it closes with the window that opened it.
class ChangeReportWindow : public QWidget {
    Q_OBJECT

public:
    explicit ChangeReportWindow(QWidget* parent = nullptr);

    void setReport(const QString& text);
    QString report() const;

    TextBox* txtReport = nullptr;
};

}  // namespace wendle
