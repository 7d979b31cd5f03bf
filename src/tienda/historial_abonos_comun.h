#pragma once
// The payment history without windows: the table rows with the running balance "Resta" of each
// account, the total still owed on the accounts listed, the rows of the corrections made to a
// customer's prior debts, and the report's file name.

#include "database/fila.h"
#include "nucleo/registro.h"

#include <QList>
#include <QString>
#include <utility>

namespace historial_abonos {

// `pagos` are the store's history rows, newest first. "Resta" is walked from the oldest payment
// to the newest over the rows given; the rows keep their order. Also the sum of the balance today
// of the distinct accounts listed.
std::pair<QList<Registro>, double> filas_del_historial(const Filas &pagos);

// The sum of the balance today of the distinct accounts among the rows.
double pendiente_de(const QList<Registro> &filas);

// The rows of the period from rows already walked over every payment of their accounts, so a
// payment before the period still counts in "Resta". Bounds are "yyyy-MM-dd", inclusive; empty
// bounds keep everything.
QList<Registro> del_periodo(const QList<Registro> &filas, const QString &desde, const QString &hasta);

// `cuentas` are the customer's current accounts, to name a debt as the receivables window does.
QList<Registro> filas_de_correcciones(const Filas &correcciones, const QList<Registro> &cuentas = {});

// "historial_pagos_<stamp>.pdf" for everybody, else "historial_<name words>_<stamp>.pdf", the name
// kept to a-z, 0-9 and "_" (names arrive from phones and never reach outside the folder).
QString nombre_del_archivo(const QString &cliente, bool de_un_cliente, const QString &sello);

} // namespace historial_abonos
