/*
 * Performs one blocking libcurl request and reports either a status with its body or a reason for
 * the failure. enviar_peticion sets up a fresh handle for the call, and libcurl feeds the answer
 * to acumular, which appends it to the result's body up to a fixed limit.
 */
#include "caja/http_terminal.h"

#include "nucleo/curl_unico.h"
#include "nucleo/fallas_de_conexion.h"

#include <curl/curl.h>
#include <memory>

namespace {

constexpr size_t MAXIMO_RESPUESTA = 4u * 1024u * 1024u;

size_t acumular(char *datos, size_t tam, size_t n, void *destino)
{
    auto *cuerpo = static_cast<QByteArray *>(destino);
    // Returning fewer bytes than were offered makes libcurl abort the transfer, so an answer over
    // 4 MiB ends as a failed request, not as a truncated body.
    if (size_t(cuerpo->size()) + tam * n > MAXIMO_RESPUESTA)
        return 0;
    cuerpo->append(datos, qsizetype(tam * n));
    return tam * n;
}

} // namespace

RespuestaHttp enviar_peticion(const PeticionTerminal &peticion, int espera_ms, bool permitir_http)
{
    RespuestaHttp r;
    CurlUnico curl(curl_easy_init());
    if (!curl) {
        r.motivo = fallas_de_conexion::motivo(CURLE_FAILED_INIT);
        return r;
    }
    CURL *c = curl.get();
    const QByteArray direccion = peticion.direccion.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, direccion.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, permitir_http ? "http,https" : "https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 0L);
    // Keeps libcurl from using signals for its time-outs, which matters in a program with threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(espera_ms));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(espera_ms));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, acumular);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.cuerpo);

    curl_slist *lista = nullptr;
    for (const auto &[nombre, valor] : peticion.cabeceras)
        lista = curl_slist_append(lista, (nombre + ": " + valor).constData());
    // A body never waits for "100 Continue".
    lista = curl_slist_append(lista, "Expect:");
    // libcurl does not copy the header list, so this owner must live until the transfer has ended.
    ListaCurl cabeceras(lista);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, lista);

    if (peticion.metodo == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        const QByteArray &cuerpo = peticion.cuerpo ? *peticion.cuerpo : QByteArray();
        // The size has to be set before COPYPOSTFIELDS, which otherwise measures the body as a C
        // string. A POST without a body sends zero bytes.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(cuerpo.size()));
        curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, cuerpo.constData());
    } else {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        r.motivo = fallas_de_conexion::motivo(c, rc);
        // Drops what arrived before the failure, so a partial body is not taken for an answer.
        r.cuerpo.clear();
        return r;
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.estado);
    // True for any status, 500 included; judging the status is left to the caller.
    r.contestada = true;
    return r;
}
