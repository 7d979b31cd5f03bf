/*
 * Asks a web catalogue for the published version of one system and compares version numbers. The
 * query downloads the whole document into memory, checks its encoding and shape, and then takes
 * the first entry with the wanted id. Each failure, including a standard exception, becomes a
 * result carrying a message, so callers look at the result instead of catching. Comparing versions
 * and checking an address are separate steps left to the caller; the query does neither.
 */
#include "tienda/version.h"

#include <QList>
#include <QStringDecoder>
#include <QUrl>
#include <curl/curl.h>

namespace version {

namespace {

// Returning fewer bytes than were offered makes libcurl abort the transfer, so a body over 8 MiB
// ends as a failed query rather than a truncated document.
size_t acumular(char *datos, size_t tam, size_t n, void *destino)
{
    auto *cuerpo = static_cast<std::string *>(destino);
    // The catalogue is a small document; refuse anything absurdly large.
    if (cuerpo->size() + tam * n > 8u * 1024u * 1024u)
        return 0;
    cuerpo->append(datos, tam * n);
    return tam * n;
}

Consulta fallo(const QString &mensaje)
{
    Consulta c;
    c.datos["error"] = a_std(mensaje);
    return c;
}

// Keeps only the digits of each piece: "v1.10.2-b" gives 1, 10, 2. A piece without digits counts
// as 0, so its position is kept.
QList<qint64> numeros_de(const QString &v)
{
    QList<qint64> lista;
    for (const QString &pieza : v.split(QLatin1Char('.'))) {
        QString digitos;
        for (QChar c : pieza)
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digitos.append(c);
        lista.append(digitos.isEmpty() ? 0 : digitos.toLongLong());
    }
    return lista;
}

} // namespace

bool hay_version_nueva(const QString &instalada, const QString &publicada)
{
    if (publicada.isEmpty())
        return false;
    const QList<qint64> a = numeros_de(instalada);
    const QList<qint64> b = numeros_de(publicada);
    // Pieces compare as numbers, so 1.10 is newer than 1.9. If the shared pieces are equal, the
    // longer one wins: 1.2.1 over 1.2.
    for (int i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return b[i] > a[i];
    return b.size() > a.size();
}

bool es_direccion_segura(const QString &url)
{
    const QUrl u(url, QUrl::StrictMode);
    return u.isValid() && u.scheme() == QLatin1String("https") && !u.host().isEmpty();
}

Consulta consultar_ultima_version(const QString &url, const QString &id_sistema, int espera_segundos)
{
    try {
        CURL *curl = curl_easy_init();
        if (!curl)
            return fallo(QStringLiteral("No se pudo preparar la consulta."));
        std::string cuerpo;
        const QByteArray direccion = url.toUtf8();
        curl_easy_setopt(curl, CURLOPT_URL, direccion.constData());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "Quorvel");
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(espera_segundos));
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(espera_segundos));
        // Keeps libcurl from using signals for its timeouts, which matters when the query runs
        // outside the main thread.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        // The first address may be http, but a redirect is followed only to https.
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, acumular);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &cuerpo);
        // An HTTP error such as 404 still returns CURLE_OK here, so the status is read separately
        // and tested below.
        const CURLcode rc = curl_easy_perform(curl);
        long estado = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &estado);
        curl_easy_cleanup(curl);

        if (rc != CURLE_OK || estado >= 400 || estado == 0)
            return fallo(QStringLiteral("No se pudo conectar. Revisa tu conexión a internet."));

        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoder works lazily: building this QString is what runs it, and hasError says
        // nothing useful before that.
        const QString texto = utf8.decode(QByteArrayView(cuerpo.data(), qsizetype(cuerpo.size())));
        // The false argument makes malformed text give a discarded value instead of an exception.
        Registro doc = Registro::parse(cuerpo, nullptr, false);
        if (utf8.hasError() || doc.is_discarded())
            return fallo(QStringLiteral("La página contestó algo que no se entiende."));
        Q_UNUSED(texto);

        if (!doc.is_object() || !doc.contains("sistemas") || !doc["sistemas"].is_array())
            return fallo(QStringLiteral("El catálogo del sitio no tiene el formato esperado."));

        const std::string id = a_std(id_sistema);
        for (const auto &e : doc["sistemas"]) {
            if (!e.is_object() || !e.contains("id") || e["id"] != id)
                continue;
            Consulta c;
            c.ok = true;
            c.datos["version"] = a_std(texto_de(e, "descargaVersion"));
            const QString descarga = texto_de(e, "descargaUrl");
            c.datos["url"] = descarga.isEmpty() ? std::string(PAGINA_DESCARGAS) : a_std(descarga);
            // Passed on with whatever type the catalogue uses.
            c.datos["peso_mb"] = e.contains("descargaTamanoMB") ? e["descargaTamanoMB"] : Registro();
            return c;
        }
        return fallo(QStringLiteral("El sitio todavía no publica este sistema."));
    } catch (const std::exception &e) {
        return fallo(QString::fromUtf8(e.what()));
    }
}

} // namespace version
