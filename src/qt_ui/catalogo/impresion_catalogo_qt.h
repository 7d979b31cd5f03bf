#pragma once
// Where the catalogue screens hand their lists to the report pipeline: one call per list.
// Each draws the report and opens its preview (print, PDF, mail, share), or tells why not.

#include "database/fila.h"

#include <QString>

class Database;
class QWidget;

// Whether this build can draw and show reports; the print buttons exist only when it can.
bool hay_reportes();

void imprimir_inventario(QWidget *padre, Database &db, const QString &subtitulo, const Filas &filas,
                         bool con_caducidad);
void imprimir_compras(QWidget *padre, Database &db, const QString &filtro, const Filas &filas);
void imprimir_lista_compra(QWidget *padre, Database &db, const Fila &lista, const Filas &items);
