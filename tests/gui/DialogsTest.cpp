#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "platform/gui/QtDialogs.h"
#include "support/ScriptedDialogs.h"

using namespace wendle;
using namespace wendle::platform;

namespace {

// Presses Cancel on the modal dialog as soon as it shows.
void cancelNextDialog() {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

}  // namespace

// Handlers test "empty" only, but a null and an empty text differ where a value goes on to
// the database (null is no value); the scripted Cancel must give what the real one gives.
TEST(Dialogs, CancelGivesTheSameEmptyTextAsTheRealDialogs) {
    QtDialogs real;
    ScriptedDialogs scripted;

    cancelNextDialog();
    const QString realInput =
        real.inputBox(QStringLiteral("prompt"), QStringLiteral("title"), QStringLiteral("x"));
    const QString scriptedInput =
        scripted.inputBox(QStringLiteral("prompt"), QStringLiteral("title"), QStringLiteral("x"));
    EXPECT_TRUE(realInput.isEmpty());
    EXPECT_EQ(scriptedInput, realInput);
    EXPECT_EQ(scriptedInput.isNull(), realInput.isNull());

    cancelNextDialog();
    const QString realFile = real.openFile({});
    const QString scriptedFile = scripted.openFile({});
    EXPECT_TRUE(realFile.isEmpty());
    EXPECT_EQ(scriptedFile.isNull(), realFile.isNull());
}

TEST(Dialogs, ScriptedProgressIsCancelledWhereTheTestSays) {
    ScriptedDialogs dialogs;
    EXPECT_TRUE(dialogs.progress(QStringLiteral("copying"), 500, 1000));
    dialogs.cancelProgressAt(600);
    EXPECT_TRUE(dialogs.progress(QStringLiteral("copying"), 599, 1000));
    EXPECT_FALSE(dialogs.progress(QStringLiteral("copying"), 600, 1000));
    EXPECT_EQ(dialogs.progressCalls(), 3);
}
