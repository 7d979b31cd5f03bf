// A customer the collectors signed up in the street: added, or matched to the one the shop has.
#include "red/bandeja/importacion.h"

#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "database/constantes_clientes.h"

namespace sincronizacion::bandeja {

// Looks for an existing customer before adding one. A match that is inactive is reactivated, an
// active one is reported as a duplicate, and only without a match is a new row created.
Desenlace cliente_nuevo(Importacion &imp, const Operacion &op)
{
    const QString &uuid = op.uuid;
    const json &datos = op.datos;
    const QString nombre = texto_tal_cual_de(datos, "nombre").trimmed();
    const QString telefono = texto_tal_cual_de(datos, "telefono").trimmed();
    if (const auto ya = imp.db.cliente_duplicado(nombre, telefono)) {
        const qint64 id = ya->entero(QStringLiteral("id"));
        const QString guardado = ya->texto(QStringLiteral("nombre"));
        if (ya->entero(QStringLiteral("activo"), 1) == 0) {
            // Only the reactivation is requested: what the phone sent is not passed on, and the
            // entry reports the stored name and phone. It goes in the list of new customers,
            // marked with "reactivado".
            imp.db.reactivar_cliente(id, imp.usuario);
            Registro e = Registro::object();
            e["uuid"] = a_std(uuid);
            e["cliente_id"] = id;
            e["nombre"] = a_std(guardado);
            e["telefono"] = a_std(ya->texto(QStringLiteral("telefono")));
            e["reactivado"] = true;
            return hecho(QStringLiteral("aplicada"),
                         QStringLiteral("Cliente #%1 — %2 (reactivado)").arg(id).arg(guardado),
                         id, "clientes_nuevos", std::move(e));
        }
        // Explains why the two were matched. The phone is given as the reason only when it is not
        // empty, since two customers without a phone would otherwise seem to share one; any other
        // match is described as one by name.
        const QString tel_guardado = ya->texto(QStringLiteral("telefono")).trimmed();
        const QString como = !telefono.isEmpty() && tel_guardado == telefono
                                 ? QStringLiteral("teléfono ") + telefono
                                 : QStringLiteral("con el mismo nombre (teléfono ") +
                                       tel_guardado + QLatin1Char(')');
        Registro e = Registro::object();
        e["uuid"] = a_std(uuid);
        e["nombre_en_app"] = a_std(nombre);
        e["telefono"] = a_std(telefono);
        e["cliente_id"] = id;
        e["nombre_en_tienda"] = a_std(guardado);
        e["activo"] = true;
        Desenlace r =
            negado(QStringLiteral("duplicada"),
                   QStringLiteral("Ya existía como '%1' (#%2), ").arg(guardado).arg(id) + como,
                   "clientes_ya_existian", std::move(e));
        // Nothing was written, yet the outcome points to the customer the shop already had.
        r.entidad_id = id;
        return r;
    }

    // An unrecognised country falls back to the default and the sign-up goes ahead, whereas
    // cliente_modificado refuses a change to one.
    const std::optional<QString> pais_conocido =
        pais_telefono_valido(texto_tal_cual_de(datos, "telefono_pais"));
    const QString pais =
        pais_conocido ? *pais_conocido : QString::fromLatin1(PAIS_TELEFONO_POR_OMISION);
    qint64 id = 0;
    try {
        // The name is not checked here; the database layer refuses bad data with ErrorValidacion.
        // A credit limit that gives no amount becomes 0.
        id = imp.db.agregar_cliente(nombre, telefono, texto_tal_cual_de(datos, "correo"),
                                    texto_tal_cual_de(datos, "direccion"), 0, false, QString(),
                                    false, QString(), QString(), QString(), QString(),
                                    monto(datos, "limite_credito").value_or(0.0), pais);
    } catch (const ErrorValidacion &e) {
        // An empty name is shown as "(sin nombre)" so that the message still reads well. The
        // detail is then replaced by the bare error, without the customer prefix.
        Desenlace r =
            invalida(uuid, QStringLiteral("Cliente '%1': %2")
                               .arg(nombre.isEmpty() ? QStringLiteral("(sin nombre)") : nombre,
                                    e.mensaje()));
        r.detalle = e.mensaje();
        return r;
    }
    Registro e = Registro::object();
    e["uuid"] = a_std(uuid);
    e["cliente_id"] = id;
    e["nombre"] = a_std(nombre);
    e["telefono"] = a_std(telefono);
    // Reports the country actually stored, which may be the default instead of the one received.
    e["telefono_pais"] = a_std(pais);
    return hecho(QStringLiteral("aplicada"),
                 QStringLiteral("Cliente #%1 — %2").arg(id).arg(nombre), id, "clientes_nuevos",
                 std::move(e));
}

} // namespace sincronizacion::bandeja
