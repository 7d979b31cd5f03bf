// A payment collected in the street for a sale on credit.
#include "red/bandeja/cobro.h"

namespace sincronizacion::bandeja {

// Checks the amount, finds the sale and its balance, and only then hands over to cobrar. Each
// refusal before that point returns without having written a payment.
Desenlace abono(Importacion &imp, const Operacion &op)
{
    const QString &uuid = op.uuid;
    const json &datos = op.datos;
    if (auto malo = revisar_monto(uuid, datos))
        return *malo;
    // Dereferenced without a test, so revisar_monto has to stay ahead of it.
    const double cuanto = *monto(datos, "monto");
    const json *v = miembro_de(datos, "venta_id");
    // The id is kept as it arrived, for the outcome, and read separately as an integer for the
    // lookup. One that is not an integer finds no sale and is refused as nonexistent.
    const Registro venta_id = v ? Registro::parse(v->dump()) : Registro(nullptr);
    const std::optional<qint64> id = entero_json_de(datos, "venta_id");
    std::optional<Fila> venta;
    if (id)
        venta = imp.db.sync_saldo_de_venta(*id);
    if (!venta)
        return abono_negado(QStringLiteral("rechazada"), uuid, venta_id, nullptr, cuanto,
                            QString(),
                            QStringLiteral("La venta #%1 no existe en la tienda.")
                                .arg(como_llego(datos, "venta_id")));
    QString cliente = venta->texto(QStringLiteral("nombre_cliente"));
    if (cliente.isEmpty())
        cliente = venta->texto(QStringLiteral("cliente"));
    const double saldo = venta->numero(QStringLiteral("saldo_pendiente"));
    // Half a cent absorbs rounding: a balance of 0.004 counts as paid, 0.01 does not. Written as a
    // negation, the test also refuses NaN.
    if (!(saldo > 0.005))
        return abono_negado(QStringLiteral("rechazada"), uuid, venta_id, nullptr, cuanto,
                            cliente,
                            QStringLiteral("Esa venta ya quedó pagada en la tienda; "
                                           "probablemente le cobraron mientras el teléfono "
                                           "andaba fuera."));
    // The payment is recorded inside the lambda, for the part cobrar passes to it. Using *id is
    // valid because a sale is only found when there is an id.
    return cobrar(uuid, cuanto, saldo, venta_id, nullptr, cliente,
                  QStringLiteral("Venta #%1").arg(*id), [&](double parte) {
                      return imp.db.registrar_abono(*id, parte, imp.usuario,
                                                 QStringLiteral("Efectivo"));
                  });
}

} // namespace sincronizacion::bandeja
