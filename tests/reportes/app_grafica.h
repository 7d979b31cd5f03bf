#pragma once
// Drawing text needs a QGuiApplication; the core tests have none of their own, so the report
// tests make one (offscreen) the first time they need it.
#include <QGuiApplication>

inline void asegurar_app_grafica()
{
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char nombre[] = "pruebas_nucleo";
    static char *argv[] = {nombre, nullptr};
    static QGuiApplication app(argc, argv);
}
