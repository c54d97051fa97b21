/*
 * Runs the report tests on Qt's offscreen platform, chosen before QApplication reads it, with a
 * substitute for MS Sans Serif.
 */
#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Reports are drawn without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
