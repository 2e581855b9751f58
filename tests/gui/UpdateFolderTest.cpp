#include <QDir>

#include "database/Schema.h"
#include "support/WindowFixture.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::test;

namespace {

class UpdateFromAFolder : public WindowTest {
protected:
    void fill(FixtureDb& db) override { db.addPatch(patchRow("OLD1", "before the update")); }
};

}  // namespace

// A folder named as the document once gave "Permission denied", which sent the user looking
// at file rights.
TEST_F(UpdateFromAFolder, SaysItIsAFolderAndLeavesTheTable) {
    const QString folder = fx.dir() + QStringLiteral("/FULLOUT");
    ASSERT_TRUE(QDir().mkpath(folder));
    dialogs.answerInput(folder);
    action("mnuUpdate")->trigger();

    const auto shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.toStdString(),
              ("Cannot read '" + folder + "': It is a folder, not a file").toStdString());
    EXPECT_EQ(window->database()->rowCount(table::FullOut), 1);
    EXPECT_EQ(dialogs.busyDepth(), 0);
}
