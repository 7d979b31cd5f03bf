#pragma once
// What the balance screen shows, read from the store, and the texts of its tables. No widgets:
// the screen only arranges what it gets here.
#include "database/fila.h"
#include "nucleo/registro.h"

#include <QString>

class Database;

// Half a cent: a smaller difference in a cash count counts as balanced.
inline constexpr double TOLERANCIA = 0.005;

// Everything one refresh of the balance screen shows.
struct LecturaDelBalance
{
    Registro resumen;        // resumen_periodo
    Registro inventario;     // valor_inventario
    bool turno_abierto = false;
    Filas mas_vendidos, menos_vendidos, stock_bajo, ventas, turnos, abonos;
    // The screen lists the lowest page of the low stock; true when there is more of it.
    bool mas_stock_bajo = false;
    Registro resumen_abonos; // resumen_abonos_periodo
};

// The ten reads of a refresh, in one read transaction so that a sale recorded meanwhile by a
// register or a phone shows in all of them or in none. Empty bounds: the whole history.
// Raises on any failure; nothing is half read.
LecturaDelBalance leer_balance(Database &db, const QString &desde, const QString &hasta);

// The dictionary the balance report reads: the period summaries merged, with the inventory
// value and the opening cash setting.
Registro datos_del_balance(Database &db, const QString &desde, const QString &hasta);

// "$1,234.50", a negative amount "$-12.00"; nothing counts as 0.
QString _pesos(const QVariant &monto);
QString texto_de_pago(const Fila &venta);
QString texto_de_cuenta(const Fila &abono);
// "—" before the count, "cuadró", "faltaron $x" or "sobraron $x".
QString texto_de_diferencia(const Fila &turno);
// Whether a counted shift came out unbalanced (its row gets the warning background).
bool turno_descuadrado(const Fila &turno);
QString nombre_de_la_variante(const Fila &fila);
