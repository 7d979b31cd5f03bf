/*
 * Turns terminal operations into single HTTP requests to Stripe's REST API. The public functions
 * gather their fields in a Registro and pass it to pedir, which encodes it, puts it in the query
 * or the body, adds the headers and hands the request to enviar_y_leer; the list functions then
 * reduce the answer to its data array. No state is kept between calls, so the caller drives a
 * charge: create the PaymentIntent, send its id to a reader, then query either of them or cancel
 * the reader's action.
 */
#include "caja/terminal_stripe.h"

#include "nucleo/numeros.h"

#include <QUrl>
#include <cmath>

namespace terminal_stripe {

using cobros_comun::ListaTerminal;
using cobros_comun::PruebaTerminal;
using cobros_comun::RespuestaTerminal;
using cobros_comun::en_ruta;
using cobros_comun::enviar_y_leer;
using cobros_comun::respuesta_fallida;

namespace {

// Walks nested records depth first and appends one pair per plain value, carrying the path so far
// in prefijo. An address record holding city "Puebla" ends as the pair address[city], Puebla.
void aplanar(const QString &prefijo, const Registro &valor, QList<QPair<QString, QString>> &pares)
{
    if (valor.is_null())
        return;
    if (valor.is_object()) {
        for (auto it = valor.begin(); it != valor.end(); ++it) {
            const QString clave = de_std(it.key());
            // The first call has an empty prefix, so top-level names stay bare and only deeper
            // ones get brackets.
            aplanar(prefijo.isEmpty() ? clave : prefijo + QLatin1Char('[') + clave + QLatin1Char(']'),
                    it.value(), pares);
        }
    } else if (valor.is_array()) {
        // Items are written as text and not descended into, so lists are meant for plain values.
        // An empty list adds no pair.
        for (const Registro &item : valor)
            if (!item.is_null())
                pares.append({prefijo + QStringLiteral("[]"), texto_tal_cual(item)});
    } else {
        pares.append({prefijo, texto_tal_cual(valor)});
    }
}

QByteArray en_formulario(const QString &texto)
{
    // Form encoding writes a space as a plus sign. A plus in the text is already %2B by then, so
    // the two cannot be confused.
    return QUrl::toPercentEncoding(texto).replace("%20", "+");
}

// Reads Stripe's error format for enviar_y_leer: the message when there is one, else the error
// record as JSON. A body that is not JSON, or whose error is not a record, gives nullopt; the
// parse exception must not escape from here.
std::optional<QString> error_de_cuerpo(const QByteArray &cuerpo)
{
    try {
        const Registro j = Registro::parse(cuerpo.toStdString());
        if (j.is_object()) {
            const Registro error = j.contains("error") ? j["error"] : Registro::object();
            if (error.is_object()) {
                if (error.contains("message") && !error["message"].is_null())
                    return texto_tal_cual(error["message"]);
                return de_std(error.dump());
            }
        }
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

RespuestaTerminal pedir(const QByteArray &metodo, const QString &ruta, const QString &key,
                        const Registro &campos, const QString &clave, const EnlacePrueba &enlace)
{
    try {
        PeticionTerminal p;
        p.metodo = metodo;
        // A test base replaces only the host, so the version path is added to it; URL_BASE already
        // ends in it.
        const QString base = enlace.base.isEmpty() ? QString::fromLatin1(URL_BASE)
                                                   : enlace.base + QStringLiteral("/v1");
        p.direccion = base + ruta;
        const QByteArray formulario = codificar_campos(campos);
        // A GET carries its fields in the query string, and gets no question mark when there are
        // none.
        if (metodo == "GET") {
            if (!formulario.isEmpty())
                p.direccion += QLatin1Char('?') + QString::fromLatin1(formulario);
        } else if (!formulario.isEmpty()) {
            p.cuerpo = formulario;
        }
        // Basic authentication splits user and password at the colon, so the colon has to be
        // inside the Base64 text even with an empty password.
        p.poner("Authorization", QByteArray("Basic ") + (key.toUtf8() + ':').toBase64());
        if (!clave.isEmpty())
            p.poner("Idempotency-Key", clave.toUtf8());
        if (metodo != "GET")
            p.poner("Content-Type", "application/x-www-form-urlencoded");
        return enviar_y_leer(p, enlace, QStringLiteral("Stripe"), error_de_cuerpo, key);
    } catch (const std::exception &e) {
        // An exception text could quote the key, so it goes through ocultar_secretos before it
        // becomes the visible message. Catching here keeps the promise that calls never throw.
        return respuesta_fallida(cobros_comun::ocultar_secretos(QString::fromUtf8(e.what()), {key}));
    }
}

// A failed answer passes on its error text. A good one without a data array still counts as ok and
// leaves valor as it was created.
ListaTerminal lista_de(const RespuestaTerminal &r)
{
    ListaTerminal l;
    if (!r.ok) {
        l.mensaje = r.error();
        return l;
    }
    l.ok = true;
    if (r.datos.contains("data") && r.datos["data"].is_array())
        l.valor = r.datos["data"];
    return l;
}

Registro campos_vacios()
{
    return Registro::object();
}

} // namespace

// A plain cast would lose a cent: 1.15 times 100 is 114.99999999999999 in binary, which truncates
// to 114, while nearbyint gives 115.
qint64 centavos_de(double monto)
{
    // Rounding to two places works on the exact binary value; the result times 100 is then an
    // integer up to the representation error, which nearbyint removes.
    return qint64(std::nearbyint(redondear_decimales(monto, 2) * 100.0));
}

QByteArray codificar_campos(const Registro &campos)
{
    QList<QPair<QString, QString>> pares;
    aplanar(QString(), campos, pares);
    QByteArray salida;
    for (const auto &[k, v] : pares) {
        if (!salida.isEmpty())
            salida += '&';
        salida += en_formulario(k) + '=' + en_formulario(v);
    }
    return salida;
}

RespuestaTerminal crear_location(const QString &key, const QString &nombre, const QString &calle,
                                 const QString &ciudad, const QString &estado,
                                 const QString &codigo_postal, const QString &pais,
                                 const EnlacePrueba &enlace)
{
    // Empty texts are not nulls, so aplanar keeps them and they are sent as empty values.
    Registro campos = Registro::object();
    campos["display_name"] = a_std(nombre);
    campos["address"] = Registro::object();
    campos["address"]["line1"] = a_std(calle);
    campos["address"]["city"] = a_std(ciudad);
    campos["address"]["state"] = a_std(estado);
    campos["address"]["postal_code"] = a_std(codigo_postal);
    campos["address"]["country"] = a_std(pais);
    return pedir("POST", QStringLiteral("/terminal/locations"), key, campos, QString(), enlace);
}

ListaTerminal listar_locations(const QString &key, const EnlacePrueba &enlace)
{
    return lista_de(
        pedir("GET", QStringLiteral("/terminal/locations"), key, campos_vacios(), QString(), enlace));
}

RespuestaTerminal registrar_reader(const QString &key, const QString &registration_code,
                                   const QString &location_id, const QString &etiqueta,
                                   const EnlacePrueba &enlace)
{
    Registro campos = Registro::object();
    campos["registration_code"] = a_std(registration_code);
    campos["location"] = a_std(location_id);
    campos["label"] = a_std(etiqueta.isEmpty() ? QStringLiteral("Caja") : etiqueta);
    return pedir("POST", QStringLiteral("/terminal/readers"), key, campos, QString(), enlace);
}

ListaTerminal listar_readers(const QString &key, const QString &location_id,
                             const EnlacePrueba &enlace)
{
    Registro campos = Registro::object();
    // Left out when empty, because an empty location would still be sent as a filter.
    if (!location_id.isEmpty())
        campos["location"] = a_std(location_id);
    return lista_de(pedir("GET", QStringLiteral("/terminal/readers"), key, campos, QString(), enlace));
}

RespuestaTerminal crear_payment_intent(const QString &key, double monto, const QString &moneda,
                                       const QString &descripcion, const QString &idempotency_key,
                                       const EnlacePrueba &enlace)
{
    Registro campos = Registro::object();
    // Stripe takes the amount in the smallest unit of the currency: 45.50 pesos go as 4550.
    campos["amount"] = centavos_de(monto);
    campos["currency"] = a_std(moneda);
    campos["payment_method_types"] = Registro::array({"card_present"});
    // Automatic capture takes the money once the card is authorised, so no later capture call is
    // needed.
    campos["capture_method"] = "automatic";
    campos["description"] = a_std(descripcion.isEmpty()
                                      ? QString::fromLatin1(cobros_comun::DESCRIPCION_DEFAULT)
                                      : descripcion);
    // Repeating the call with the same key makes Stripe return the first result instead of
    // creating a second PaymentIntent.
    return pedir("POST", QStringLiteral("/payment_intents"), key, campos, idempotency_key, enlace);
}

// Success means only that the reader accepted the task. Whether the customer paid is learned later
// from consultar_payment_intent or consultar_reader.
RespuestaTerminal enviar_cobro_a_reader(const QString &key, const QString &reader_id,
                                        const QString &payment_intent_id, const EnlacePrueba &enlace)
{
    Registro campos = Registro::object();
    campos["payment_intent"] = a_std(payment_intent_id);
    return pedir("POST",
                 QStringLiteral("/terminal/readers/") + en_ruta(reader_id)
                     + QStringLiteral("/process_payment_intent"),
                 key, campos, QString(), enlace);
}

RespuestaTerminal consultar_payment_intent(const QString &key, const QString &payment_intent_id,
                                          const EnlacePrueba &enlace)
{
    return pedir("GET", QStringLiteral("/payment_intents/") + en_ruta(payment_intent_id), key,
                 campos_vacios(), QString(), enlace);
}

RespuestaTerminal consultar_reader(const QString &key, const QString &reader_id,
                                   const EnlacePrueba &enlace)
{
    return pedir("GET", QStringLiteral("/terminal/readers/") + en_ruta(reader_id), key,
                 campos_vacios(), QString(), enlace);
}

RespuestaTerminal cancelar_accion_reader(const QString &key, const QString &reader_id,
                                         const EnlacePrueba &enlace)
{
    return pedir("POST",
                 QStringLiteral("/terminal/readers/") + en_ruta(reader_id)
                     + QStringLiteral("/cancel_action"),
                 key, campos_vacios(), QString(), enlace);
}

PruebaTerminal probar_credenciales(const QString &key, const EnlacePrueba &enlace)
{
    // Listing is a GET, so testing the key creates nothing in the account.
    return cobros_comun::prueba_por_lista(
        listar_locations(key, enlace),
        QStringLiteral("Conexión exitosa, pero no hay ningún Location creado todavía "
                       "— crea uno antes de registrar un lector."),
        QStringLiteral("Conexión exitosa. Locations encontrados: "), "display_name");
}

} // namespace terminal_stripe
