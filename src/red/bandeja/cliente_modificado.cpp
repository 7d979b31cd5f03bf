// A correction of a customer's contact details, applied only where the shop still holds what
// the phone saw.
#include "red/bandeja/importacion.h"

#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "database/constantes_clientes.h"

namespace sincronizacion::bandeja {

// Builds the common part of a refusal and then adds the caller's fields. These are copied last, so
// a repeated key would replace uuid, tipo or motivo.
Desenlace correccion_negada(const QString &uuid, const char *tipo, const QString &motivo,
                                   Registro datos_de_quien)
{
    Registro e = Registro::object();
    e["uuid"] = a_std(uuid);
    e["tipo"] = tipo;
    e["motivo"] = a_std(motivo);
    for (auto it = datos_de_quien.begin(); it != datos_de_quien.end(); ++it)
        e[it.key()] = it.value();
    return negado(QStringLiteral("rechazada"), motivo, "modificaciones_rechazadas",
                  std::move(e));
}

// Compares three versions of each contact field: what the phone saw, what it wants and what the
// shop holds now. The correction is all or nothing, because the single write comes after the whole
// comparison and one conflict refuses everything.
Desenlace cliente_modificado(Importacion &imp, const Operacion &op)
{
    const QString &uuid = op.uuid;
    const json &datos = op.datos;
    const QString &fecha_op = op.fecha;
    auto negar = [&](const QString &motivo, const Registro &id, const QString &cliente) {
        Registro quien = Registro::object();
        quien["cliente_id"] = id;
        quien["cliente"] = a_std(cliente);
        return correccion_negada(uuid, "cliente_modificado", motivo, quien);
    };
    const std::optional<qint64> id = entero_json_de(datos, "cliente_id");
    if (!id)
        return negar(QStringLiteral("La corrección de un cliente no dice de qué cliente es."),
                     Registro(nullptr), QString());
    const auto cliente = imp.db.obtener_cliente(*id);
    if (!cliente)
        return negar(QStringLiteral("El cliente #%1 ya no existe en la tienda.").arg(*id), *id,
                     QString());
    const QString guardado = cliente->texto(QStringLiteral("nombre"));
    if (cliente->entero(QStringLiteral("activo"), 1) == 0)
        return negar(QStringLiteral("«%1» está dado de baja en la tienda: reactívalo y vuelve "
                                    "a corregirle los datos desde el teléfono.")
                         .arg(guardado),
                     *id, guardado);
    const json *antes = miembro_de(datos, "antes");
    // Without the earlier values a change made in the shop could not be noticed and would be
    // overwritten, so the correction is refused.
    if (!antes || !antes->is_object())
        return negar(QStringLiteral("La corrección de «%1» no trae cómo estaban los datos "
                                    "antes: no se puede saber si en la tienda los cambiaron "
                                    "mientras tanto.")
                         .arg(guardado),
                     *id, guardado);

    // Applied to all three versions so that differences of form are not taken for changes:
    // surrounding spaces are ignored, and an empty country equals the default one, also in lower
    // case.
    auto normal = [](const QString &campo, const QString &valor) {
        QString v = valor.trimmed();
        if (campo == QLatin1String("telefono_pais")) {
            v = v.toUpper();
            if (v.isEmpty())
                v = QString::fromLatin1(PAIS_TELEFONO_POR_OMISION);
        }
        return v;
    };
    // Receives exactly one entry per field in the order of CAMPOS_DE_CONTACTO. The fixed indexes
    // used further down depend on that order, so reordering the table would send values to the
    // wrong field.
    QStringList finales;
    bool alguno = false;
    for (const CampoDeContacto &c : CAMPOS_DE_CONTACTO) {
        const QString campo = QString::fromLatin1(c.campo);
        const QString tienda = normal(campo, cliente->texto(campo));
        // A field the phone did not send keeps the shop's value.
        if (!miembro_de(datos, c.campo)) {
            finales << tienda;
            continue;
        }
        const QString nuevo = normal(campo, texto_tal_cual_de(datos, c.campo));
        const QString visto = normal(campo, texto_tal_cual_de(*antes, c.campo));
        // The phone did not touch this field, so a newer shop value survives: seen "A", sent "A",
        // shop "B" keeps "B" and is no conflict.
        if (nuevo == visto) {
            finales << tienda;
            continue;
        }
        // Here the phone does want a change, and it is only valid on top of what it saw: seen "A",
        // sent "C", shop "B" refuses the whole correction.
        if (tienda != visto)
            return negar(QStringLiteral("El %1 de «%2» se cambió en la tienda mientras tanto "
                                        "(el teléfono veía «%3» y en la tienda dice «%4»). "
                                        "No se aplicó nada de esta corrección.")
                             .arg(QString::fromUtf8(c.etiqueta), guardado, visto, tienda),
                         *id, guardado);
        finales << nuevo;
        alguno = true;
    }
    // Nothing to write still counts as applied, since the shop already holds what was asked. The
    // entity id is set by hand so that the outcome points to the customer.
    if (!alguno) {
        Desenlace r = negado(QStringLiteral("aplicada"),
                             QStringLiteral("Cliente #%1 — sin cambios").arg(*id), nullptr,
                             Registro::object());
        r.entidad_id = *id;
        return r;
    }
    const QString pais = finales[3];
    // The country is validated only when it changes, so an unrecognised one already stored does
    // not block a correction to another field.
    if (pais != normal(QStringLiteral("telefono_pais"),
                       cliente->texto(QStringLiteral("telefono_pais"))) &&
        !pais_telefono_valido(pais))
        return negar(QStringLiteral("El país del teléfono de «%1» no se reconoce: «%2».")
                         .arg(guardado, pais),
                     *id, guardado);

    QList<Registro> cambios;
    // A validation error from the database layer becomes a refusal of this operation; other
    // exceptions pass through to the caller.
    try {
        cambios = imp.db.editar_contacto_cliente(
            *id, finales[0], finales[1], finales[2], finales[3], imp.usuario,
            imp.origen_de_correccion(),
            QStringLiteral("capturado ") +
                (fecha_op.isEmpty() ? QStringLiteral("sin fecha") : fecha_op));
    } catch (const ErrorValidacion &e) {
        return negar(
            QStringLiteral("No se pudo corregir a «%1»: %2").arg(guardado, e.mensaje()), *id,
            guardado);
    }
    const QString linea = lineas_de_cambios(cambios);
    // The database reports what it actually changed. An empty list gets the same outcome as
    // finding no differences above.
    if (cambios.isEmpty()) {
        Desenlace r = negado(QStringLiteral("aplicada"),
                             QStringLiteral("Cliente #%1 — sin cambios").arg(*id), nullptr,
                             Registro::object());
        r.entidad_id = *id;
        return r;
    }
    Registro e = Registro::object();
    e["uuid"] = a_std(uuid);
    e["cliente_id"] = *id;
    e["nombre"] = a_std(finales[0]);
    // guardado was read before the edit, so it still holds the old name.
    e["nombre_antes"] = a_std(guardado);
    Registro lista = Registro::array();
    for (const Registro &c : cambios)
        lista.push_back(c);
    e["cambios"] = lista;
    return hecho(QStringLiteral("aplicada"),
                 QStringLiteral("Cliente #%1 — %2").arg(*id).arg(linea), *id,
                 "clientes_modificados", std::move(e));
}

QString lineas_de_cambios(const QList<Registro> &cambios)
{
    QStringList partes;
    for (const Registro &c : cambios) {
        const QString campo = texto_de(c, "campo");
        // The internal field name stays as the label when the table has no entry for it.
        QString etiqueta = campo;
        for (const CampoDeContacto &k : CAMPOS_DE_CONTACTO)
            if (campo == QLatin1String(k.campo))
                etiqueta = QString::fromUtf8(k.etiqueta);
        const QString antes = texto_de(c, "antes");
        const QString despues = texto_de(c, "despues");
        // The three values go in with one call, so text in one of them is not searched for
        // placeholders. An empty side is spelled out, as in "x: (vacío) → 555", and several
        // changes are joined with "; ".
        partes << QStringLiteral("%1: %2 → %3")
                      .arg(etiqueta, antes.isEmpty() ? QStringLiteral("(vacío)") : antes,
                           despues.isEmpty() ? QStringLiteral("(vacío)") : despues);
    }
    return partes.isEmpty() ? QStringLiteral("sin cambios") : partes.join(QStringLiteral("; "));
}

} // namespace sincronizacion::bandeja
