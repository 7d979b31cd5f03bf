#pragma once
// What a return gives back, asked of the store itself: its own recording runs inside a
// transaction that is always rolled back, so the figure shown before confirming is exactly the
// one the store will record.

#include "nucleo/registro.h"

#include <QList>

class Database;

namespace devolucion_comun {

struct Reembolso
{
    double total = 0.0;       // what the return is worth
    double al_saldo = 0.0;    // what comes off a credit sale's balance
    double en_efectivo = 0.0; // what leaves the drawer
};

// The store's refund for these return lines of the sale. Throws the store's ErrorValidacion
// exactly as recording would; writes nothing.
Reembolso reembolso_previsto(Database &db, qint64 venta_id, const QList<Registro> &items);

// "Se van a devolver …" with the refund's parts.
QString pregunta_confirmar(int renglones, qint64 venta_id, const Reembolso &r);

} // namespace devolucion_comun
