#pragma once
// What a failed libcurl transfer means, told in Spanish for the person at the counter: the
// server and port that did not answer, the name that was not found, the certificate that is not
// trusted, the wait that ran out. Mail, invoices, card terminals and the remote register all
// tell their failures through here, so a failure reads the same wherever it happens.

#include <QString>
#include <curl/curl.h>

namespace fallas_de_conexion {

// The server and the port of the handle's address ("smtp.gmail.com", 587); empty and 0 when the
// address cannot be read.
struct Destino
{
    QString servidor;
    long puerto = 0;
};
Destino destino_de(CURL *h);

// The reason, as a clause that follows "No se pudo …: ". Never libcurl's own English.
QString motivo(CURLcode codigo, const Destino &destino = {});
QString motivo(CURL *h, CURLcode codigo);

// The wait ran out (the whole request, or no byte for the time allowed).
inline bool es_espera_agotada(CURLcode codigo) { return codigo == CURLE_OPERATION_TIMEDOUT; }
// Nothing reached the server: its name, its address or its port did not answer.
bool sin_llegar(CURLcode codigo);

} // namespace fallas_de_conexion
