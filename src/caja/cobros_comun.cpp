/*
 * Sends one request to a card-terminal provider and turns the outcome into a RespuestaTerminal,
 * and reads the stored settings such requests need. enviar_y_leer hands the request to
 * enviar_peticion, sorts the result into no answer, error status or JSON, and masks the credential
 * in the texts before returning them. leer_config_con_secretos parses the stored JSON and opens
 * the protected fields, and terminal_configurada judges a record of that shape. No state is kept
 * between calls.
 */
#include "caja/cobros_comun.h"

#include "caja/http_terminal.h"

#include "database/database.h"
#include "tienda/seguridad.h"

#include <QUrl>

namespace cobros_comun {

RespuestaTerminal respuesta_fallida(const QString &texto, bool sin_respuesta)
{
    RespuestaTerminal r;
    r.datos = Registro::object();
    r.datos["error"] = a_std(texto);
    r.sin_respuesta = sin_respuesta;
    return r;
}

QString ocultar_secretos(QString texto, const QStringList &secretos)
{
    static const QString MASCARA = QStringLiteral("****");
    for (const QString &secreto : secretos) {
        if (secreto.isEmpty())
            continue;
        // The form with the colon goes first because the plain one can be its beginning: "abc"
        // gives YWJj and "abc:" gives YWJjOg, so the other order would leave "Og" behind the mask.
        const QByteArray crudo = secreto.toUtf8();
        // Base64 without its padding: the padded text starts with it, so both go.
        for (const QByteArray &forma : {(crudo + ':').toBase64(QByteArray::OmitTrailingEquals),
                                        crudo.toBase64(QByteArray::OmitTrailingEquals)})
            texto.replace(QString::fromLatin1(forma), MASCARA);
        texto.replace(secreto, MASCARA);
    }
    return texto;
}

// Walks the record recursively and builds a new one; numbers, booleans and null reach the last
// return unchanged.
Registro ocultar_secretos(const Registro &valor, const QStringList &secretos)
{
    if (valor.is_string())
        return a_std(ocultar_secretos(de_std(valor.get<std::string>()), secretos));
    if (valor.is_array()) {
        Registro r = Registro::array();
        for (const Registro &v : valor)
            r.push_back(ocultar_secretos(v, secretos));
        return r;
    }
    if (valor.is_object()) {
        Registro r = Registro::object();
        for (auto it = valor.begin(); it != valor.end(); ++it)
            r[a_std(ocultar_secretos(de_std(it.key()), secretos))] = ocultar_secretos(it.value(), secretos);
        return r;
    }
    return valor;
}

QString en_ruta(const QString &pieza)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(pieza));
}

RespuestaTerminal enviar_y_leer(
    const PeticionTerminal &peticion, const EnlacePrueba &enlace, const QString &servicio,
    std::optional<QString> (*error_de_cuerpo)(const QByteArray &cuerpo), const QString &credencial)
{
    const QStringList secretos{credencial};
    // Failures inside this function are built through this lambda, so their text is masked even
    // when it comes from the transport or the parser.
    const auto fallida = [&secretos](const QString &texto, bool sin_respuesta = false) {
        return respuesta_fallida(ocultar_secretos(texto, secretos), sin_respuesta);
    };
    try {
        const RespuestaHttp h = enviar_peticion(peticion, enlace.espera_ms, !enlace.base.isEmpty());
        if (!h.contestada)
            return fallida(QStringLiteral("No se pudo conectar con ") + servicio
                               + QStringLiteral(": ") + h.motivo,
                           true);
        // Redirects are not followed, so a 3xx ends here as a failure too.
        if (h.estado < 200 || h.estado >= 300) {
            const std::optional<QString> explicado = error_de_cuerpo(h.cuerpo);
            RespuestaTerminal r = fallida(explicado ? *explicado
                                                    : QStringLiteral("Error HTTP %1").arg(h.estado));
            // Needs both a readable error and a 4xx: 402 with an error text gives true, while 402
            // with an unreadable body, or a 500, leaves it false because the service may have
            // acted.
            r.rechazada = explicado && h.estado >= 400 && h.estado < 500;
            return r;
        }
        RespuestaTerminal r;
        r.ok = true;
        // A blank body, as with a 204, is a success with an empty object; parsing it would throw.
        if (!h.cuerpo.trimmed().isEmpty()) {
            r.datos = ocultar_secretos(Registro::parse(h.cuerpo.toStdString()), secretos);
            if (!r.datos.is_object())
                return fallida(servicio + QStringLiteral(" contestó algo que no es un objeto JSON."));
        }
        return r;
    } catch (const std::exception &e) {
        // The parser quotes what it read last: the body may hold the credential.
        return fallida(QString::fromUtf8(e.what()));
    }
}

PruebaTerminal prueba_por_lista(const ListaTerminal &lista, const QString &sin_elementos,
                                const QString &encontrados, const char *campo)
{
    if (!lista.ok)
        return {false, QStringLiteral("No se pudo conectar: ") + lista.mensaje};
    if (lista.valor.empty())
        return {true, sin_elementos};
    QStringList nombres;
    for (const Registro &elemento : lista.valor) {
        // An item that is not an object still adds a "?", so the message shows as many entries as
        // the list has.
        const QString n = elemento.is_object() ? texto_de(elemento, campo) : QString();
        nombres << (n.isEmpty() ? QStringLiteral("?") : n);
    }
    return {true, encontrados + nombres.join(QStringLiteral(", "))};
}

bool terminal_configurada(const Registro &config)
{
    auto lleno = [&config](const char *clave) { return !texto_de(config, clave).isEmpty(); };
    // Only the exact word "stripe" selects the Stripe fields; any other value, an empty one
    // included, is judged by the Mercado Pago ones.
    if (texto_de(config, "proveedor") == QLatin1String("stripe"))
        return lleno("stripe_secret_key") && lleno("stripe_location_id") && lleno("stripe_reader_id");
    return lleno("mp_access_token") && lleno("mp_terminal_id");
}

Registro leer_config_con_secretos(Database &db, const QString &clave,
                                  const QStringList &campos_cifrados)
{
    const QString texto = db.get_config(clave, QString());
    Registro config = Registro::object();
    if (texto.trimmed().isEmpty())
        return config;
    try {
        config = Registro::parse(texto.toStdString());
    } catch (const std::exception &) {
        return Registro::object();
    }
    if (!config.is_object())
        return Registro::object();
    // Absent or empty fields are skipped, so opening the secrets adds no keys to the record.
    for (const QString &campo : campos_cifrados) {
        const std::string k = campo.toStdString();
        const QString valor = texto_de(config, k.c_str());
        if (!valor.isEmpty())
            config[k] = a_std(seguridad::descifrar_texto(valor));
    }
    return config;
}

Registro cargar_config_terminal(Database &db)
{
    return leer_config_con_secretos(db, QString::fromLatin1(CLAVE_CONFIG), CAMPOS_CIFRADOS);
}

bool es_huerfano(const Fila &cobro)
{
    if (cobro.texto(QStringLiteral("estado")) != QLatin1String(ESTADO_APROBADO))
        return false;
    const QVariant venta = cobro[QStringLiteral("venta_id")];
    // Both NULL and 0 mean that no sale is linked.
    return venta.isNull() || venta.toLongLong() == 0;
}

} // namespace cobros_comun
