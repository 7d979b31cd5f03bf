#pragma once
// Where the catalogue screens hand their lists to the report pipeline: one call per list.
// The hoja_… functions draw the sheet (and may raise ErrorReporte); the imprimir_… ones draw it
// and open the preview (print, PDF, mail, share), or say why the sheet could not be drawn.

#include "database/fila.h"
#include "reportes/hoja_reporte.h"

#include <QString>

class Database;
class QWidget;

HojaReporte hoja_de_inventario(Database &db, const QString &subtitulo, const Filas &filas,
                               bool con_caducidad);
HojaReporte hoja_de_compras(Database &db, const QString &filtro, const Filas &filas);
HojaReporte hoja_de_lista_compra(Database &db, const Fila &lista, const Filas &items);

void imprimir_inventario(QWidget *padre, Database &db, const QString &subtitulo, const Filas &filas,
                         bool con_caducidad);
void imprimir_compras(QWidget *padre, Database &db, const QString &filtro, const Filas &filas);
void imprimir_lista_compra(QWidget *padre, Database &db, const Fila &lista, const Filas &items);
