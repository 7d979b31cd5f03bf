#pragma once
// The dialogs of the counter and of the report output on the counter's smallest screen, through
// the one fit check every window test uses.
#include "qt_ui/comun/cabe_en_pantalla.h"

#include <QWidget>

inline void comprobar_que_cabe(QWidget *ventana)
{
    ConPantalla pantalla(NETBOOK);
    EXPECT_TRUE(cabe_en_pantalla(ventana, NETBOOK)) << ventana->windowTitle().toStdString();
}
