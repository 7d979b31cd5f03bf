// A correction of a notebook debt, applied only where the shop still holds what the phone saw.
#include "red/bandeja/importacion.h"

#include "nucleo/errores.h"
#include "nucleo/numeros.h"

namespace sincronizacion::bandeja {

// Compares three values for each field the phone sends: the new one, the one it saw (antes) and
// the shop's. New equal to seen means the phone left the field alone, so the shop's value stays;
// otherwise the shop must still hold the seen value, or the whole correction is refused. With 500
// seen and 450 new, a shop at 500 goes to 450 and a shop at 480 refuses; with 500 seen and 500
// new, a shop at 480 stays at 480.
Desenlace deuda_modificada(Importacion &imp, const Operacion &op)
{
    const QString &uuid = op.uuid;
    const json &datos = op.datos;
    // The ids come as Registro so that a refusal made before the debt or its customer is known can
    // carry null in their place.
    auto negar = [&](const QString &motivo, const Registro &id, const QString &cliente,
                     const Registro &cliente_id) {
        Registro quien = Registro::object();
        quien["deuda_id"] = id;
        quien["cliente"] = a_std(cliente);
        quien["cliente_id"] = cliente_id;
        return correccion_negada(uuid, "deuda_modificada", motivo, quien);
    };
    const std::optional<qint64> id = entero_json_de(datos, "deuda_id");
    if (!id)
        return negar(QStringLiteral("La corrección de una deuda no dice de qué deuda es."),
                     Registro(nullptr), QString(), Registro(nullptr));
    const auto deuda = imp.db.obtener_deuda_inicial(*id);
    if (!deuda)
        return negar(QStringLiteral("La deuda anterior #%1 no existe en la tienda.").arg(*id),
                     *id, QString(), Registro(nullptr));
    const QVariant cliente_v = (*deuda)[QStringLiteral("cliente_id")];
    const Registro cliente_id = json_de_variant(cliente_v);
    const QString cliente = nombre_de_cliente(imp.db, cliente_v);
    auto negar_esta = [&](const QString &motivo) {
        return negar(motivo, *id, cliente, cliente_id);
    };
    const double monto_tienda = deuda->numero(QStringLiteral("monto_original"));
    const double saldo_antes = deuda->numero(QStringLiteral("saldo_pendiente"));
    const QString nota_tienda = deuda->texto(QStringLiteral("nota")).trimmed();
    const QString fecha_tienda = deuda->texto(QStringLiteral("fecha")).trimmed();
    // Half a cent is the line between owing and paid: 0.004 left counts as paid, 0.01 does not.
    // The negated test also turns away a NaN balance.
    if (!(saldo_antes > 0.005))
        return negar_esta(
            QStringLiteral("Esa deuda ya quedó pagada en la tienda; probablemente "
                           "le cobraron mientras el teléfono andaba fuera. No se "
                           "corrigió."));
    const json *antes = miembro_de(datos, "antes");
    if (!antes || !antes->is_object())
        return negar_esta(QStringLiteral("La corrección de la deuda no trae cómo estaba antes: "
                                         "no se puede saber si en la tienda la cambiaron "
                                         "mientras tanto."));

    // visto and tienda go in one arg call, which fills both places in a single pass; chained calls
    // would take a %4 inside the phone's text for a place to fill.
    auto se_cambio = [&](const QString &etiqueta, const QString &visto, const QString &tienda) {
        return negar_esta(
            QStringLiteral("El %1 de la deuda anterior #%2 se cambió en la tienda "
                           "mientras tanto (el teléfono veía «%3» y en la tienda "
                           "dice «%4»). No se corrigió.")
                .arg(etiqueta)
                .arg(*id)
                .arg(visto, tienda));
    };
    // The finals start from the shop's values, so a field the correction omits or leaves unchanged
    // is handed to the edit as the shop has it.
    double monto_final = monto_tienda;
    QString nota_final = nota_tienda;
    QString fecha_final = fecha_tienda;
    bool alguno = false;
    if (miembro_de(datos, "monto")) {
        const std::optional<double> nuevo = monto(datos, "monto");
        if (!nuevo)
            return negar_esta(QStringLiteral("El monto corregido no es un número: ") +
                              como_llego(datos, "monto"));
        const std::optional<double> visto = monto(*antes, "monto");
        // monto rounds what the phone sent to cents, so half a cent separates equal amounts from
        // those a cent apart without relying on exact doubles. When antes has no usable monto,
        // visto is empty: this test passes and the next one refuses, showing (nada) as what the
        // phone saw.
        if (!(visto && std::fabs(*visto - *nuevo) <= 0.005)) {
            if (!(visto && std::fabs(monto_tienda - *visto) <= 0.005))
                return se_cambio(QStringLiteral("monto"),
                                 visto ? QStringLiteral("$") + cifra(*visto)
                                       : QStringLiteral("(nada)"),
                                 QStringLiteral("$") + cifra(monto_tienda));
            monto_final = *nuevo;
            alguno = true;
        }
    }
    if (miembro_de(datos, "nota")) {
        const QString nueva = texto_tal_cual_de(datos, "nota").trimmed();
        const QString vista = texto_tal_cual_de(*antes, "nota").trimmed();
        // An empty new note is a change like any other and can replace the shop's note, whereas an
        // empty date below is ignored.
        if (nueva != vista) {
            if (nota_tienda != vista)
                return se_cambio(QStringLiteral("«de qué viene»"), vista, nota_tienda);
            nota_final = nueva;
            alguno = true;
        }
    }
    if (miembro_de(datos, "fecha")) {
        const QString nueva = texto_tal_cual_de(datos, "fecha").trimmed();
        const QString vista = texto_tal_cual_de(*antes, "fecha").trimmed();
        // Dates are compared by the key from fecha_para_ordenar and not as text, so two spellings
        // with the same key are no change.
        if (!nueva.isEmpty() && fecha_para_ordenar(nueva) != fecha_para_ordenar(vista)) {
            if (fecha_para_ordenar(fecha_tienda) != fecha_para_ordenar(vista))
                return se_cambio(QStringLiteral("fecha"), vista, fecha_tienda);
            fecha_final = nueva;
            alguno = true;
        }
    }
    if (!alguno) {
        // Built with negado because nothing was written: escribio stays false and no report list
        // is named, though the result is aplicada. negado takes no entity, hence the id set apart.
        Desenlace r = negado(QStringLiteral("aplicada"),
                             QStringLiteral("Deuda anterior #%1 — sin cambios").arg(*id),
                             nullptr, Registro::object());
        r.entidad_id = *id;
        return r;
    }

    const QString motivo = texto_tal_cual_de(datos, "motivo").trimmed();
    // What the row held when it was read above. Note and date go untrimmed, because the trimmed
    // copies could differ from the stored text. A DeudaCambiada from the edit is reported as a
    // change made between that read and the write.
    Registro esperado = Registro::object();
    esperado["monto"] = monto_tienda;
    esperado["nota"] = a_std(deuda->texto(QStringLiteral("nota")));
    esperado["fecha"] = a_std(deuda->texto(QStringLiteral("fecha")));
    Registro hecha;
    try {
        hecha = imp.db.editar_deuda_inicial(*id, monto_final, nota_final, fecha_final, motivo,
                                         QString(), imp.origen_de_correccion(), uuid, esperado,
                                         imp.usuario);
    } catch (const DeudaCambiada &) {
        return negar_esta(QStringLiteral("La deuda anterior #%1 de «%2» se cambió en la tienda "
                                         "justo mientras se aplicaba esta corrección. No se "
                                         "corrigió.")
                              .arg(*id)
                              .arg(cliente));
    } catch (const ErrorValidacion &e) {
        return negar_esta(QStringLiteral("La deuda anterior #%1 de «%2» no se corrigió: %3")
                              .arg(*id)
                              .arg(cliente, e.mensaje()));
    }
    // The amounts and the new balance are taken from what the edit returned, not from monto_final;
    // saldo_antes is still the balance read before the edit.
    const double antes_total = numero_de(hecha["antes"], "monto");
    const double despues_total = numero_de(hecha["despues"], "monto");
    const double saldo_despues = numero_de(hecha["despues"], "saldo");
    Registro e = Registro::object();
    e["uuid"] = a_std(uuid);
    e["deuda_id"] = *id;
    e["cliente_id"] = cliente_id;
    e["cliente"] = a_std(cliente);
    e["monto_antes"] = antes_total;
    e["monto_despues"] = despues_total;
    e["saldo_antes"] = saldo_antes;
    e["saldo_despues"] = saldo_despues;
    e["nota"] = a_std(nota_final);
    e["motivo"] = a_std(motivo);
    return hecho(QStringLiteral("aplicada"),
                 QStringLiteral("Deuda anterior #%1 — %2: $%3 → $%4 (debe $%5) · %6")
                     .arg(*id)
                     .arg(cliente, cifra(antes_total), cifra(despues_total),
                          cifra(saldo_despues), motivo),
                 *id, "deudas_modificadas", std::move(e));
}

} // namespace sincronizacion::bandeja
