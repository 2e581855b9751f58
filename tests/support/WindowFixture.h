#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "browser/gui/Wendle.h"
#include "old/gui/frmOldWendle.h"
#include "platform/gui/TextBox.h"
#include "support/FixtureDb.h"
#include "support/ScriptedDialogs.h"

namespace wendle::test {

// Runs the event loop until the condition holds or the time is up.
template <typename Condition>
bool waitFor(Condition condition, int ms = 3000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms) {
            return false;
        }
        QTest::qWait(5);
    }
    return true;
}

// A window the program opened besides the main one, found by its objectName while shown.
template <typename T = QWidget>
T* shownWindow(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->objectName() == QLatin1String(name)) {
            return qobject_cast<T*>(w);
        }
    }
    return nullptr;
}

// A main window over a fixture database, past its start-up Reset.
class WindowTest : public ::testing::Test {
protected:
    // Fills the database; called before the window opens.
    virtual void fill(FixtureDb&) {}

    void SetUp() override {
        fill(fx);
        window = std::make_unique<browser::Wendle>(fx.settings(), dialogs);
        window->setOldPatchesOpener(&old::frmOldWendle::openFrom);
        ASSERT_TRUE(window->load());
        ASSERT_TRUE(waitFor([this] { return !window->Timer1->isActive(); }));
    }

    template <typename T = QWidget>
    T* child(const char* name) const {
        return childOf<T>(window.get(), name);
    }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    QAction* action(const char* name) const { return child<QAction>(name); }
    QString box(const char* name) const { return boxOf(window.get(), name); }
    // Next, Last, Previous, First enabled states in that order, as "NLPF" with "-" for off.
    QString navigation() const { return navigationOf(window.get()); }
    QString focused() const {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }

    // The same for another window of the program.
    template <typename T = QWidget>
    static T* childOf(const QWidget* root, const char* name) {
        T* c = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static QString boxOf(const QWidget* root, const char* name) {
        if (auto* line = root->findChild<QLineEdit*>(QString::fromLatin1(name))) {
            return line->text();
        }
        return childOf<platform::TextBox>(root, name)->text();
    }
    // A multi-line box's lines (CR LF between them); none for an empty box.
    static QStringList linesOf(const QWidget* root, const char* name) {
        const QString text = boxOf(root, name);
        return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
    }
    static QString navigationOf(const QWidget* root) {
        QString s;
        s += childOf<QPushButton>(root, "cmdNext")->isEnabled() ? 'N' : '-';
        s += childOf<QPushButton>(root, "cmdLast")->isEnabled() ? 'L' : '-';
        s += childOf<QPushButton>(root, "cmdPrevious")->isEnabled() ? 'P' : '-';
        s += childOf<QPushButton>(root, "cmdFirst")->isEnabled() ? 'F' : '-';
        return s;
    }

    FixtureDb fx;
    ScriptedDialogs dialogs;
    std::unique_ptr<browser::Wendle> window;
};

}  // namespace wendle::test
