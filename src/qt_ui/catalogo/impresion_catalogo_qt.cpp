#include "qt_ui/catalogo/impresion_catalogo_qt.h"

bool hay_reportes()
{
    return false;
}

void imprimir_inventario(QWidget *, Database &, const QString &, const Filas &, bool) {}

void imprimir_compras(QWidget *, Database &, const QString &, const Filas &) {}

void imprimir_lista_compra(QWidget *, Database &, const Fila &, const Filas &) {}
