/*
 * Talks to Mercado Pago's orders and terminals endpoints to create, query and cancel a charge and
 * to list terminals. The public calls build a path and, for a new charge, a JSON body, then go
 * through pedir, which adds the headers and hands the request to enviar_y_leer. error_de_cuerpo
 * goes along as the reader of this provider's error bodies. The credential test is the terminal
 * list without filters, turned into a message.
 */
#include "caja/terminal_mercadopago.h"

#include "nucleo/numeros.h"

#include <QUuid>

namespace terminal_mercadopago {

using cobros_comun::ListaTerminal;
using cobros_comun::PruebaTerminal;
using cobros_comun::RespuestaTerminal;
using cobros_comun::en_ruta;
using cobros_comun::enviar_y_leer;
using cobros_comun::respuesta_fallida;

namespace {

QString uuid_nuevo()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Prefers "message" over "error" and skips either when null; an object with neither is returned
// whole as text. A body that is not a JSON object gives nothing, so enviar_y_leer falls back to
// the HTTP status and does not mark the answer as a refusal.
std::optional<QString> error_de_cuerpo(const QByteArray &cuerpo)
{
    try {
        const Registro j = Registro::parse(cuerpo.toStdString());
        if (j.is_object()) {
            for (const char *clave : {"message", "error"})
                if (j.contains(clave) && !j[clave].is_null())
                    return texto_tal_cual(j[clave]);
            return de_std(j.dump());
        }
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

RespuestaTerminal pedir(const QByteArray &metodo, const QString &ruta, const QString &token,
                        const std::optional<Registro> &cuerpo, const QString &clave,
                        const EnlacePrueba &enlace)
{
    // enviar_y_leer catches its own exceptions, so this block covers building the request. Such a
    // failure leaves sin_respuesta false, since nothing was sent.
    try {
        PeticionTerminal p;
        p.metodo = metodo;
        const QString base = enlace.base.isEmpty() ? QString::fromLatin1(URL_BASE) : enlace.base;
        p.direccion = base + ruta;
        p.poner("Content-Type", "application/json");
        p.poner("Authorization", QByteArray("Bearer ") + token.toUtf8());
        // Creating a charge passes a key; queries, lists and cancellations pass an empty one and
        // send no such header.
        if (!clave.isEmpty())
            p.poner("X-Idempotency-Key", clave.toUtf8());
        if (cuerpo)
            p.cuerpo = QByteArray::fromStdString(cuerpo->dump(-1, ' ', false));
        return enviar_y_leer(p, enlace, QStringLiteral("Mercado Pago"), error_de_cuerpo, token);
    } catch (const std::exception &e) {
        return respuesta_fallida(cobros_comun::ocultar_secretos(QString::fromUtf8(e.what()), {token}));
    }
}

} // namespace

Registro cuerpo_de_orden(const QString &terminal_id, double monto, const QString &referencia,
                         const QString &descripcion)
{
    Registro pago = Registro::object();
    // The amount travels as text with two decimals, so 150.5 becomes "150.50".
    pago["amount"] = a_std(texto_fijo(monto, 2));
    Registro orden = Registro::object();
    orden["type"] = "point";
    // An empty reference gets a new UUID, so the order still carries one of its own.
    orden["external_reference"] = a_std(referencia.isEmpty() ? uuid_nuevo() : referencia);
    orden["expiration_time"] = EXPIRACION_DEFAULT;
    orden["transactions"] = Registro::object();
    // The payments field is an array, here with a single payment for the whole amount.
    orden["transactions"]["payments"] = Registro::array({pago});
    orden["config"] = Registro::object();
    orden["config"]["point"] = Registro::object();
    orden["config"]["point"]["terminal_id"] = a_std(terminal_id);
    orden["config"]["point"]["print_on_terminal"] = "no_ticket";
    orden["description"] = a_std(descripcion.isEmpty()
                                      ? QString::fromLatin1(cobros_comun::DESCRIPCION_DEFAULT)
                                      : descripcion);
    return orden;
}

ListaTerminal listar_terminales(const QString &token, const QString &store_id,
                                const QString &pos_id, const EnlacePrueba &enlace)
{
    // Asks for one page of at most 50 terminals; the store and point-of-sale filters are added
    // only when given.
    QString consulta = QStringLiteral("limit=50&offset=0");
    if (!store_id.isEmpty())
        consulta += QStringLiteral("&store_id=") + en_ruta(store_id);
    if (!pos_id.isEmpty())
        consulta += QStringLiteral("&pos_id=") + en_ruta(pos_id);
    const RespuestaTerminal r = pedir("GET", QStringLiteral("/terminals/v1/list?") + consulta,
                                      token, std::nullopt, QString(), enlace);
    ListaTerminal l;
    if (!r.ok) {
        l.mensaje = r.error();
        return l;
    }
    l.ok = true;
    const Registro &d = r.datos;
    // Each level is checked before it is read. An answer without the expected array is still a
    // success with an empty list, which the credential test reports as no terminals found.
    if (d.contains("data") && d["data"].is_object() && d["data"].contains("terminals")
        && d["data"]["terminals"].is_array())
        l.valor = d["data"]["terminals"];
    return l;
}

RespuestaTerminal crear_cobro(const QString &token, const QString &terminal_id, double monto,
                              const QString &referencia_externa, const QString &descripcion,
                              const QString &idempotency_key, const EnlacePrueba &enlace)
{
    // To repeat the same charge after a lost answer, the caller has to pass the same
    // idempotency_key. With an empty one each call makes a new key, and the service sees a
    // separate charge.
    return pedir("POST", QStringLiteral("/v1/orders"), token,
                 cuerpo_de_orden(terminal_id, monto, referencia_externa, descripcion),
                 idempotency_key.isEmpty() ? uuid_nuevo() : idempotency_key, enlace);
}

RespuestaTerminal consultar_cobro(const QString &token, const QString &order_id,
                                  const EnlacePrueba &enlace)
{
    // The id is percent-encoded as a single path piece, so a "/" inside it becomes %2F and cannot
    // change the endpoint.
    return pedir("GET", QStringLiteral("/v1/orders/") + en_ruta(order_id), token, std::nullopt,
                 QString(), enlace);
}

RespuestaTerminal cancelar_cobro(const QString &token, const QString &order_id,
                                 const EnlacePrueba &enlace)
{
    // Sent as a POST with an empty body; the order is identified by the path alone.
    return pedir("POST", QStringLiteral("/v1/orders/") + en_ruta(order_id) + QStringLiteral("/cancel"),
                 token, std::nullopt, QString(), enlace);
}

PruebaTerminal probar_credenciales(const QString &token, const EnlacePrueba &enlace)
{
    return cobros_comun::prueba_por_lista(
        listar_terminales(token, QString(), QString(), enlace),
        QStringLiteral("Conexión exitosa, pero no se encontró ninguna terminal Point "
                       "asociada a esta cuenta."),
        QStringLiteral("Conexión exitosa. Terminales encontradas: "), "id");
}

} // namespace terminal_mercadopago
