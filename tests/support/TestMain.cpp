// Test entry point shared by every GoogleTest executable.
//
// Tests never touch the real home: XDG_CONFIG_HOME, XDG_DATA_HOME and
// XDG_RUNTIME_DIR point into a temporary folder that lives as long as the
// process. GUI tests default to the offscreen platform so that test discovery
// at build time, which runs without the test's environment, works too.
#include <QTemporaryDir>
#include <QtGlobal>
#include <gtest/gtest.h>

#ifdef DICTIONARY_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include "TestEnvironment.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    test::useTemporaryXdgFolders(home.path());

    TestApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
