#pragma once
// What a payment to a sale and a payment to a notebook debt share: the amount checked, the part
// that fits the balance paid, and the refused entry.

#include "red/bandeja/importacion.h"

#include "nucleo/errores.h"
#include "nucleo/numeros.h"

#include <algorithm>

namespace sincronizacion::bandeja {

// The refused payment entry: no sale or the sale, the debt when it is one.
inline Desenlace abono_negado(const QString &resultado, const QString &uuid,
                              const Registro &venta_id, const Registro *deuda_id,
                              const Registro &cuanto, const QString &cliente,
                              const QString &motivo)
{
    Registro e = Registro::object();
    e["uuid"] = a_std(uuid);
    e["venta_id"] = venta_id;
    if (deuda_id)
        e["deuda_id"] = *deuda_id;
    e["monto"] = cuanto;
    if (!cliente.isEmpty())
        e["cliente"] = a_std(cliente);
    e["motivo"] = a_std(motivo);
    return negado(resultado, motivo, "abonos_rechazados", std::move(e));
}


// A payment's amount, checked; the refusal when it is no amount or not above zero.
inline std::optional<Desenlace> revisar_monto(const QString &uuid, const json &datos)
{
    const std::optional<double> cuanto = monto(datos, "monto");
    if (!cuanto)
        return invalida(uuid, QStringLiteral("El monto del abono no es un número: ") +
                                  como_llego(datos, "monto"));
    if (!(*cuanto > 0))
        return invalida(uuid,
                        QStringLiteral("El monto del abono debe ser mayor a cero (venía $") +
                            cifra(*cuanto) + QLatin1Char(')'));
    return std::nullopt;
}

// The part of a payment that fits the balance, paid; the outcome of a sale's or a debt's.
template <typename Pagar>
Desenlace cobrar(const QString &uuid, double cuanto, double saldo, const Registro &venta_id,
                 const Registro *deuda_id, const QString &cliente, const QString &linea,
                 Pagar pagar)
{
    const double parte = redondear2(std::min(cuanto, saldo));
    const double sobrante = redondear2(cuanto - parte);
    double restante = 0;
    try {
        restante = pagar(parte);
    } catch (const ErrorValidacion &e) {
        return abono_negado(QStringLiteral("rechazada"), uuid, venta_id, deuda_id, cuanto,
                            cliente, e.mensaje());
    }
    Registro e = Registro::object();
    e["uuid"] = a_std(uuid);
    e["venta_id"] = venta_id;
    if (deuda_id)
        e["deuda_id"] = *deuda_id;
    e["cliente"] = a_std(cliente);
    if (sobrante > 0.005) {
        e["monto_cobrado"] = cuanto;
        e["monto_aplicado"] = parte;
        e["sobrante"] = sobrante;
        e["saldo_restante"] = restante;
        return hecho(QStringLiteral("parcial"),
                     QStringLiteral("Se aplicaron $%1 de $%2; sobraron $%3")
                         .arg(cifra(parte), cifra(cuanto), cifra(sobrante)),
                     std::nullopt, "abonos_parciales", std::move(e));
    }
    e["monto"] = parte;
    e["saldo_restante"] = restante;
    return hecho(QStringLiteral("aplicada"), linea + QStringLiteral(" — $") + cifra(parte),
                 std::nullopt, "abonos_aplicados", std::move(e));
}

} // namespace sincronizacion::bandeja
