#pragma once
// The payment's rules without a window: which methods ask an amount, the texts of the totals
// and of the change, and the checks and question before a sale is recorded.

#include "caja/caja_comun.h"

#include <QString>
#include <optional>

namespace pago_comun {

bool a_credito(const QString &metodo);
// Cash and credit ask how much is handed over now.
bool pide_monto(const QString &metodo);

// The total line and the savings line over the cart's totals.
struct LineasTotal
{
    QString total;
    QString ahorro;
};
LineasTotal lineas_total(const caja_comun::Totales &t, double descuento_porcentaje);

// The change line for what the field holds against the total.
QString linea_cambio(double recibido, double total, bool credito);

// The labels that follow the method.
QString etiqueta_cliente(const QString &metodo);
QString etiqueta_monto(const QString &metodo);

// What confirming a sale needs: the refusal that stops it, the question of a credit sale
// without advance, and the confirmation's text with the amount received and the change.
struct Cobro
{
    std::optional<caja_comun::Aviso> error;
    std::optional<caja_comun::Aviso> sin_anticipo;
    double recibido = 0.0;
    double cambio = 0.0;
    QString confirmacion;
};
// `cliente` is the customer box's text; `registrado` whether it names a registered customer.
Cobro preparar_cobro(const QString &metodo, const QString &cliente, bool registrado,
                     double campo, double total);

// The tail of a recording failure when a terminal charge had already been approved.
QString cola_cobro_aprobado();

} // namespace pago_comun
