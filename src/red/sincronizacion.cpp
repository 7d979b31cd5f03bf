/*
 * Seals JSON payloads into envelopes and opens them again. A pairing key is first turned into a
 * Fernet key by llave_de_sesion, and that text is what the sealing and opening functions expect,
 * not the pairing key itself. Opening checks the envelope's shape, then its key derivation, then
 * the token, and only then parses the payload, so unauthenticated text never reaches the parser.
 * Refusals on that path use the sentences the caller passes in.
 */
#include "red/sincronizacion.h"

#include "nucleo/errores.h"
#include "nucleo/fernet.h"
#include "red/archivo_cobranza.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace sincronizacion {

const TextosSobre TEXTOS_SESION{
    QStringLiteral("Hace falta la clave de la sesión."),
    QStringLiteral("Eso no es un sobre de la sesión."),
    QStringLiteral("Ese sobre no es de esta vinculación."),
    QStringLiteral("La tablet no está vinculada con esta tienda, o la vinculación ya se cerró. "
                   "Vuelve a escanear el código."),
    QStringLiteral("Lo que llegó no se entiende."),
};

const TextosSobre TEXTOS_MOVIL{
    QStringLiteral("Hace falta la clave de la vinculación."),
    QStringLiteral("Eso no es un sobre de Velostra Móvil."),
    QStringLiteral("Ese sobre no es de esta vinculación."),
    QStringLiteral("Este teléfono no está vinculado con esta computadora, o la vinculación se "
                   "renovó. Vuelve a escanear el código."),
    QStringLiteral("Lo que llegó no se entiende."),
};

std::string _canonico(const nlohmann::json &datos)
{
    // nlohmann::json keeps object members in std::map order: UTF-8 byte order, which is code
    // point order. Its writer escapes exactly '"', '\\' and the control characters.
    return datos.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

// SHA-256 gives 32 bytes whatever the length of the pairing key, which is exactly the size of a
// Fernet key; in Base64 that is 44 characters.
QString llave_de_sesion(const QString &clave, const TextosSobre &textos)
{
    if (clave.isEmpty())
        throw ErrorValidacion(textos.falta_clave);
    const QByteArray resumen = QCryptographicHash::hash(clave.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(fernet::base64_url(resumen));
}

Registro envolver_con_llave(const QString &tipo, const nlohmann::json &datos, const QString &llave)
{
    const std::string texto = _canonico(datos);
    const auto token = fernet::cifrar(llave.toLatin1(),
                                      QByteArray(texto.data(), qsizetype(texto.size())),
                                      QDateTime::currentSecsSinceEpoch());
    // There is no texts parameter here, so a key that cannot encrypt is reported with the session
    // sentence for every kind of envelope.
    if (!token)
        throw ErrorValidacion(TEXTOS_SESION.falta_clave);
    Registro sobre = Registro::object();
    sobre["tipo"] = a_std(tipo);
    sobre["version"] = VERSION_FORMATO;
    sobre["cifrado"] = Registro{{"kdf", KDF_SESION}};
    sobre["carga"] = token->toStdString();
    return sobre;
}

nlohmann::json abrir_con_llave(const nlohmann::json &sobre, const QString &llave,
                               const TextosSobre &textos)
{
    if (!sobre.is_object() || !sobre.contains("carga") || !sobre["carga"].is_string())
        throw ErrorValidacion(textos.no_es_sobre);
    // A missing, empty or different kdf counts as another pairing, and is refused before any
    // decryption is tried.
    const auto cifrado = sobre.find("cifrado");
    if (cifrado == sobre.end() || !cifrado->is_object() || cifrado->empty()
        || !cifrado->contains("kdf") || !(*cifrado)["kdf"].is_string()
        || (*cifrado)["kdf"].get<std::string>() != KDF_SESION)
        throw ErrorValidacion(textos.otra_vinculacion);
    const std::string &carga = sobre["carga"].get_ref<const std::string &>();
    // A token is Base64 text, so a byte of 0x80 or more cannot belong to one; it gets the same
    // refusal as a token that does not decrypt.
    for (unsigned char c : carga)
        if (c >= 0x80)
            throw ErrorValidacion(textos.no_descifra);
    const auto claro = fernet::descifrar(llave.toLatin1(),
                                         QByteArray(carga.data(), qsizetype(carga.size())));
    if (!claro)
        throw ErrorValidacion(textos.no_descifra);
    // Read with the depth limit of every document of the devices: copying and writing a value
    // recurse once per level, so a payload nested without end would overflow the thread's stack.
    bool hondo = false;
    nlohmann::json::parser_callback_t vigilar = [&hondo](int nivel, nlohmann::json::parse_event_t,
                                                         nlohmann::json &) {
        // Once set, the flag stays set, so the callback discards everything that follows and the
        // value stops growing.
        if (nivel > PROFUNDIDAD_MAXIMA)
            hondo = true;
        return !hondo;
    };
    nlohmann::json datos;
    try {
        datos = nlohmann::json::parse(claro->constBegin(), claro->constEnd(), vigilar);
    } catch (const nlohmann::json::exception &e) {
        // Depth wins over a syntax error: a payload that is both too deep and malformed still
        // raises the more specific type, which callers can tell apart.
        if (hondo)
            throw ErrorDemasiadoHondo(textos.no_se_entiende);
        throw ErrorValidacion(QString::fromUtf8(e.what()));
    }
    // Discarding values does not make the parser throw, so a well-formed payload that went too
    // deep is only noticed here.
    if (hondo)
        throw ErrorDemasiadoHondo(textos.no_se_entiende);
    if (!datos.is_object())
        throw ErrorValidacion(textos.no_se_entiende);
    return datos;
}

} // namespace sincronizacion
