// A payment collected in the street for a notebook debt, also one captured in the same tray.
#include "red/bandeja/cobro.h"

namespace sincronizacion::bandeja {

// First settles which debt is meant, by its shop id or by the uuid of its capture, and then
// follows the same path as a payment on a sale.
Desenlace abono_deuda(Importacion &imp, const Operacion &op)
{
    const QString &uuid = op.uuid;
    const json &datos = op.datos;
    const json *cuanto_dado = miembro_de(datos, "monto");
    // The debt is resolved before the amount is checked, so the early refusals report the amount
    // as it came, or 0 when it is not a number.
    const Registro cuanto_como_vino = cuanto_dado && cuanto_dado->is_number()
                                          ? Registro::parse(cuanto_dado->dump())
                                          : Registro(0);
    std::optional<qint64> id = entero_json_de(datos, "deuda_id");
    const json *dado = miembro_de(datos, "deuda_id");
    const QString captura = texto_tal_cual_de(datos, "deuda_uuid");
    // The capture's uuid counts only when deuda_id is missing or null. A deuda_id that is present
    // but not an integer is not replaced by it and ends as a nonexistent debt.
    if ((!dado || dado->is_null()) && !captura.isEmpty()) {
        // Captures known to this import are consulted first; the database is asked only about the
        // others.
        if (imp.capturas.contains(captura))
            id = imp.capturas.value(captura);
        else
            id = imp.db.sync_deuda_de_la_captura(captura);
        if (!id) {
            const auto registro = imp.db.sync_operacion(captura);
            // Tells two cases apart: a capture recorded as applied whose debt can no longer be
            // found makes the refusal final, while one not recorded as applied leaves the payment
            // open.
            const bool se_aplico =
                registro &&
                registro->texto(QStringLiteral("tipo")) == QLatin1String("deuda_nueva") &&
                registro->texto(QStringLiteral("resultado")) == QLatin1String("aplicada");
            const Registro sin_deuda(nullptr);
            if (se_aplico)
                return abono_negado(QStringLiteral("rechazada"), uuid, Registro(nullptr),
                                    &sin_deuda, cuanto_como_vino, QString(),
                                    QStringLiteral("Ese abono es de una deuda que se capturó "
                                                   "en el teléfono y que ya no está en la "
                                                   "tienda (se quitó o se borró el "
                                                   "historial). No se le acreditó a nadie."));
            // Kept open: once the tray with the capture comes in, this payment applies.
            return abono_negado(QStringLiteral("invalida"), uuid, Registro(nullptr), &sin_deuda,
                                cuanto_como_vino, QString(),
                                QStringLiteral("Ese abono es de una deuda que se capturó en el "
                                               "teléfono y no vino en esta entrega. Importa el "
                                               "archivo que la trae y vuelve a intentarlo."));
        }
    }
    if (auto malo = revisar_monto(uuid, datos))
        return *malo;
    const double cuanto = *monto(datos, "monto");
    // The resolved id takes precedence, so a payment that named only a capture is reported under
    // the shop's number. Otherwise the value is reported as received, or null when there was none.
    const Registro deuda_id =
        id ? Registro(*id) : (dado ? Registro::parse(dado->dump()) : Registro(nullptr));
    std::optional<Fila> deuda;
    if (id)
        deuda = imp.db.sync_saldo_de_deuda_inicial(*id);
    if (!deuda)
        return abono_negado(
            QStringLiteral("rechazada"), uuid, Registro(nullptr), &deuda_id, cuanto, QString(),
            QStringLiteral("La deuda anterior #%1 no existe en la tienda.")
                .arg(id ? QString::number(*id) : como_llego(datos, "deuda_id")));
    const QString cliente = deuda->texto(QStringLiteral("nombre_cliente"));
    const double saldo = deuda->numero(QStringLiteral("saldo_pendiente"));
    // The same half-cent margin as for sales: 0.004 left is settled, and NaN is refused as well.
    if (!(saldo > 0.005))
        return abono_negado(QStringLiteral("rechazada"), uuid, Registro(nullptr), &deuda_id,
                            cuanto, cliente,
                            QStringLiteral("Esa deuda ya quedó saldada en la tienda; "
                                           "probablemente le cobraron mientras el teléfono "
                                           "andaba fuera."));
    // By now id is set, since a debt is only looked up with one. The lambda writes the payment
    // against the old debt instead of a sale.
    return cobrar(uuid, cuanto, saldo, Registro(nullptr), &deuda_id, cliente,
                  QStringLiteral("Deuda anterior #%1").arg(*id), [&](double parte) {
                      return imp.db.registrar_abono_deuda_inicial(
                          *id, parte, QStringLiteral("Efectivo"), imp.usuario);
                  });
}

} // namespace sincronizacion::bandeja
