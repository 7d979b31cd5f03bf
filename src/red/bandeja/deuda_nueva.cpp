// A debt from the paper notebook captured on the phone, charged to a customer of the shop.
#include "red/bandeja/importacion.h"

#include "nucleo/errores.h"
#include "nucleo/numeros.h"

namespace sincronizacion::bandeja {

// Checks the amount and the note, finds the customer, and only then writes the debt through
// registrar_deudas_iniciales. Its refusals go through invalida, so they reach the report with just
// the identifier and the reason, including one raised by the write itself.
Desenlace deuda_nueva(Importacion &imp, const Operacion &op)
{
    const QString &uuid = op.uuid;
    const json &datos = op.datos;
    const QString &fecha_op = op.fecha;
    const QString nombre_dado = texto_tal_cual_de(datos, "nombre").trimmed();
    // nombre is for messages; the search below uses nombre_dado, so the words that stand for a
    // missing name are not looked up as a customer.
    const QString nombre = nombre_dado.isEmpty() ? QStringLiteral("sin nombre") : nombre_dado;
    const QString telefono = texto_tal_cual_de(datos, "telefono").trimmed();
    const QString nota = texto_tal_cual_de(datos, "nota").trimmed();
    const std::optional<double> cuanto = monto(datos, "monto");
    if (!cuanto)
        return invalida(uuid, QStringLiteral("El monto de la deuda no es un número: ") +
                                  como_llego(datos, "monto"));
    // The amount is already rounded to cents: 0.004 arrives here as 0 and is refused.
    if (!(*cuanto > 0))
        return invalida(uuid, QStringLiteral("La deuda de '%1' viene en $%2: tiene que ser "
                                             "mayor que cero.")
                                  .arg(nombre, cifra(*cuanto)));
    if (nota.isEmpty())
        return invalida(uuid, QStringLiteral("La deuda de '%1' no dice de qué viene. Anótalo "
                                             "en el teléfono y vuelve a entregar.")
                                  .arg(nombre));

    std::optional<Fila> cliente;
    // The id goes first; when it is missing or finds no row, the name and phone decide.
    if (const auto id = entero_json_de(datos, "cliente_id"))
        cliente = imp.db.obtener_cliente(*id);
    if (!cliente)
        cliente = imp.db.cliente_duplicado(nombre_dado, telefono);
    if (!cliente)
        return invalida(
            uuid,
            QStringLiteral("La deuda de '%1' (teléfono %2) no se pudo cargar "
                           "a nadie: ese cliente no está en la tienda.")
                .arg(nombre, telefono.isEmpty() ? QStringLiteral("sin teléfono") : telefono));
    const qint64 cliente_id = cliente->entero(QStringLiteral("id"));
    const QString guardado = cliente->texto(QStringLiteral("nombre"));
    // A customer found but inactive is refused under the name the shop has stored; no other match
    // is tried.
    if (cliente->entero(QStringLiteral("activo"), 1) == 0)
        return invalida(uuid, QStringLiteral("'%1' está dado de baja: reactívalo y vuelve a "
                                             "importar la entrega para cargarle la deuda.")
                                  .arg(guardado));

    // The debt's own date wins over the operation's; with both blank, an empty text is passed on.
    QString fecha = texto_tal_cual_de(datos, "fecha").trimmed();
    if (fecha.isEmpty())
        fecha = fecha_op.trimmed();
    Registro item = Registro::object();
    item["cliente_id"] = cliente_id;
    item["cliente"] = a_std(guardado);
    item["monto"] = *cuanto;
    item["fecha"] = a_std(fecha);
    item["nota"] = a_std(nota);
    const json *corr = miembro_de(datos, "correcciones");
    // The array crosses from json to Registro as text, since they are separate types. Anything
    // that is not an array becomes an empty one.
    item["correcciones"] =
        corr && corr->is_array() ? Registro::parse(corr->dump()) : Registro::array();
    item["origen"] = a_std(imp.dispositivo());
    item["uuid"] = a_std(uuid);
    qint64 deuda_id = 0;
    try {
        // A list of one debt goes in, so its id is the first of those returned.
        deuda_id = imp.db.registrar_deudas_iniciales({item}, imp.usuario).at(0);
    } catch (const ErrorValidacion &e) {
        return invalida(uuid,
                        QStringLiteral("La deuda de '%1': %2").arg(guardado, e.mensaje()));
    }
    // Counts the objects alone: an array of two objects and a text reports 2, while the item
    // handed over above carries all three elements.
    int correcciones = 0;
    if (corr && corr->is_array())
        for (const json &c : *corr)
            correcciones += c.is_object() ? 1 : 0;
    Registro e = Registro::object();
    e["uuid"] = a_std(uuid);
    e["deuda_id"] = deuda_id;
    e["cliente_id"] = cliente_id;
    e["cliente"] = a_std(guardado);
    e["monto"] = *cuanto;
    e["nota"] = a_std(nota);
    e["correcciones"] = correcciones;
    return hecho(QStringLiteral("aplicada"),
                 QStringLiteral("Deuda anterior #%1 — %2 $%3")
                     .arg(deuda_id)
                     .arg(guardado, cifra(*cuanto)),
                 deuda_id, "deudas_nuevas", std::move(e));
}

} // namespace sincronizacion::bandeja
