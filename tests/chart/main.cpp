#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Rendered pixels must not depend on the display the tests happen to run under.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
