#pragma once
// The cash shift as the counter shows it: the breakdown of the cash count, the sales of the
// shift's time window, the difference line and the texts of the closing question.

#include "database/fila.h"
#include "nucleo/registro.h"

#include <QList>
#include <QString>
#include <cmath>

class Database;

namespace turno_comun {

// The opening amount as the settings key `monto_caja_inicial` keeps it ("500.0", "1234.5").
QString texto_monto_inicial(double monto);

// One row of the breakdown: its label and the amount shown without sign (the sign is in the
// label); `total` marks the expected amount, which keeps its sign.
struct RenglonCorte
{
    QString etiqueta;
    double monto = 0.0;
    bool total = false;
};

// The rows, in order, that add up to the count's `monto_esperado`; components that are zero and
// may be left out are left out.
QList<RenglonCorte> desglose(const Registro &corte);

// What was sold in the count's window (from `fecha_apertura` to `fecha_hasta`, both included),
// all methods, and whether any of it was a credit sale. A failed read counts as nothing sold.
struct VentasDelTurno
{
    double totales = 0.0;
    double no_efectivo = 0.0;
    bool con_credito = false;
};
// A failed read throws: it is shown as a failure, never as a shift that sold nothing.
VentasDelTurno ventas_del_turno(Database &db, const Registro &corte);

// The note under "Vendido en el turno": what did not go into the drawer and how it was paid.
QString nota_no_efectivo(const VentasDelTurno &ventas);

// Counted minus expected, and whether they match within half a cent.
inline double diferencia(double contado, double esperado) { return contado - esperado; }
inline bool cuadra(double contado, double esperado)
{
    return std::abs(diferencia(contado, esperado)) < 0.005;
}

// The difference line: its text and its palette colour.
struct LineaDiferencia
{
    QString texto;
    QString color;
};
LineaDiferencia linea_diferencia(double contado, double esperado);

// Who opened `turno`, as the closing question names them: the account's full name, else its
// user name (an account since erased), else empty.
QString quien_abrio(Database &db, const Fila &turno);

// The question asked before closing a shift that does not match; `quien` is who opened it.
QString pregunta_no_cuadra(double contado, double esperado, const QString &quien);

} // namespace turno_comun
