#pragma once
// Module-level rules of customer credit: the payment methods of a later payment, the date key by
// which accounts of both kinds are ordered, and the split of one payment over several accounts.

#include "nucleo/registro.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Methods of a payment made after the sale; only "Efectivo" reaches the drawer.
inline const QStringList METODOS_PAGO_ABONO = {
    QStringLiteral("Efectivo"), QStringLiteral("Tarjeta"), QStringLiteral("Transferencia")};

// The text by which account dates compare: trimmed, cut to 19 characters, and a bare day
// completed with " 00:00:00". A null text gives "".
QString fecha_para_ordenar(const QString &fecha);

// An amount of a payment in whole cents (× 100, nearest, exact ties to even). Raises
// ErrorValidacion when it is not a number or is not at least one cent.
qint64 _centavos_del_abono(const QVariant &monto);

// Spreads `monto` over `cuentas` (records with `tipo`, `id`, `fecha`, `saldo`), oldest first,
// prior debts before sales on the same date key, then by id, in whole cents. Returns a copy of
// every account that receives money, in the order filled, with `aplicado` in pesos. Touches no
// table. Raises ErrorValidacion for a bad amount, nothing owed, or more than is owed.
QList<Registro> repartir_al_total(const QList<Registro> &cuentas, const QVariant &monto);
