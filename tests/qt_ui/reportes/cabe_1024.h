#pragma once
// The dialogs of the report output and of the counter screens on the counter's smallest screen.
#include "qt_ui/comun/cabe_en_pantalla.h"

inline void comprobar_que_cabe(QWidget *ventana)
{
    ConPantalla pantalla(NETBOOK);
    EXPECT_TRUE(cabe_en_pantalla(ventana, NETBOOK)) << ventana->windowTitle().toStdString();
}
