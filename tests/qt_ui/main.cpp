// The widget tests run inside one QApplication (offscreen under CTest).
#include "red/servidores_lan.h"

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
    // The main windows' LAN servers listen on the loopback, on ports of their own: a test run
    // opens nothing on the machine's network, and never takes the shop's ports.
    servidores_lan::escuchar_en({QStringLiteral("127.0.0.1"), 0, 0});
    // The shop's number forms: "1,000.50".
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    return RUN_ALL_TESTS();
}
