/*
 * Turns a failed transfer into a Spanish clause in two steps: destino_de reads the host and port
 * from the handle's effective URL, and motivo picks the wording by the result code and fits them
 * in. The overload that takes a handle joins both steps. An unreadable address is no failure here,
 * since motivo has wording for an empty Destino.
 */
#include "nucleo/fallas_de_conexion.h"

#include <memory>

namespace fallas_de_conexion {

namespace {

// Deleter for unique_ptr, so the parsed URL is freed on each return of destino_de.
struct LiberarUrl
{
    void operator()(CURLU *u) const { curl_url_cleanup(u); }
};

// Reads one part of a parsed URL, or gives an empty string when that part is absent. libcurl
// allocates the text, so it is copied into the QString before curl_free releases it.
QString parte(CURLU *u, CURLUPart que, unsigned int banderas = 0)
{
    char *texto = nullptr;
    if (curl_url_get(u, que, &texto, banderas) != CURLUE_OK || !texto)
        return {};
    const QString r = QString::fromUtf8(texto);
    curl_free(texto);
    return r;
}

} // namespace

Destino destino_de(CURL *h)
{
    Destino d;
    // This pointer belongs to the handle: it must not be freed here, and the handle must still be
    // alive.
    const char *efectiva = nullptr;
    if (!h || curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &efectiva) != CURLE_OK || !efectiva)
        return d;
    std::unique_ptr<CURLU, LiberarUrl> url(curl_url());
    // CURLU_NON_SUPPORT_SCHEME accepts schemes this libcurl cannot transfer, so the server can be
    // named even when the scheme was the problem.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, efectiva, CURLU_NON_SUPPORT_SCHEME)
                    != CURLUE_OK)
        return d;
    d.servidor = parte(url.get(), CURLUPART_HOST);
    d.puerto = parte(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT).toLong();
    return d;
}

bool sin_llegar(CURLcode codigo)
{
    // A timeout is left out because it can strike after the request was sent, so it does not prove
    // that nothing arrived.
    return codigo == CURLE_COULDNT_RESOLVE_HOST || codigo == CURLE_COULDNT_RESOLVE_PROXY
           || codigo == CURLE_COULDNT_CONNECT;
}

QString motivo(CURLcode codigo, const Destino &destino)
{
    // Falls back to a plain noun so that the clauses below read well with or without a name.
    const QString servidor = destino.servidor.isEmpty()
                                 ? QStringLiteral("el servidor")
                                 : QStringLiteral("el servidor %1").arg(destino.servidor);
    switch (codigo) {
    case CURLE_COULDNT_CONNECT:
        if (destino.puerto > 0)
            return QStringLiteral("%1 no contesta en el puerto %2 (¿está encendido y es el "
                                  "puerto correcto?)")
                .arg(servidor)
                .arg(destino.puerto);
        return QStringLiteral("%1 no contesta (¿está encendido?)").arg(servidor);
    case CURLE_COULDNT_RESOLVE_HOST:
        // Tests the bare name rather than `servidor`, which already carries "el servidor" and
        // would repeat it inside the quotes.
        if (!destino.servidor.isEmpty())
            return QStringLiteral("no se encontró el servidor «%1» (revisa el nombre y que haya "
                                  "internet)")
                .arg(destino.servidor);
        return QStringLiteral("no se encontró el servidor (revisa el nombre y que haya internet)");
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("no se encontró el proxy de la red (revisa que haya internet)");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("%1 no contestó a tiempo").arg(servidor);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        // The space travels with the name, so an empty name leaves no double space in the
        // sentence.
        return QStringLiteral("el certificado del servidor%1 no es de confianza, así que la "
                              "conexión no es segura y no se usó")
            .arg(destino.servidor.isEmpty() ? QString() : QStringLiteral(" ") + destino.servidor);
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("no se pudo establecer la conexión segura con %1").arg(servidor);
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("%1 no ofrece conexión cifrada (STARTTLS)").arg(servidor);
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("%1 rechazó el usuario o la contraseña").arg(servidor);
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("la conexión con %1 se cortó antes de terminar").arg(servidor);
    case CURLE_SEND_FAIL_REWIND:
    case CURLE_UPLOAD_FAILED:
        return QStringLiteral("%1 no aceptó el mensaje").arg(servidor);
    case CURLE_WEIRD_SERVER_REPLY:
        return QStringLiteral("%1 contestó algo que no se entiende").arg(servidor);
    // libcurl reports this when the write callback takes fewer bytes than it was offered, as one
    // that stops at a size limit does.
    case CURLE_WRITE_ERROR:
        return QStringLiteral("la respuesta de %1 no se pudo recibir completa (es demasiado "
                              "grande)")
            .arg(servidor);
    // Also returned when the scheme is known but the handle's allowed protocols exclude it, such
    // as http where only https is permitted.
    case CURLE_UNSUPPORTED_PROTOCOL:
        return QStringLiteral("la dirección no es segura (debe empezar con https://)");
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("la dirección del servidor no es válida");
    case CURLE_TOO_MANY_REDIRECTS:
        return QStringLiteral("%1 manda de una dirección a otra sin fin").arg(servidor);
    case CURLE_OUT_OF_MEMORY:
        return QStringLiteral("no alcanzó la memoria de la computadora");
    case CURLE_FAILED_INIT:
        return QStringLiteral("no se pudo preparar la conexión");
    default:
        // The number is kept so that a code without its own wording can still be identified.
        return QStringLiteral("falló la comunicación con %1 (falla %2 de la conexión)")
            .arg(servidor)
            .arg(int(codigo));
    }
}

QString motivo(CURL *h, CURLcode codigo)
{
    // Call this before the handle is cleaned up or reused, because the address is read from it
    // now.
    return motivo(codigo, destino_de(h));
}

} // namespace fallas_de_conexion
