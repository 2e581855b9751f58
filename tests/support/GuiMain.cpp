#include <gtest/gtest.h>

#include <QApplication>

// Widget tests need one QApplication for the whole run.
int main(int argc, char** argv) {
    // Window tests never need a display; test discovery runs this without CTest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
