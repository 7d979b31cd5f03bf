// The widget tests run inside one QApplication (offscreen under CTest).
#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery runs the executable without CTest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The shop's number forms: "1,000.50".
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    return RUN_ALL_TESTS();
}
