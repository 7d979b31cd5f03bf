#pragma once
// One HTTPS request to a card-terminal provider over libcurl: the peer and the host name are
// verified, nothing is logged, no redirect is followed (the credential goes to the service's own
// host only) and the call ends after its time-out. Blocking; never throws.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// Where the requests go. Left empty, the provider's own address over HTTPS with a 20-second
// time-out; only tests fill it in, to reach a stand-in on 127.0.0.1 (plain HTTP is accepted then).
struct EnlacePrueba
{
    QString base;          // replaces the provider's base address when not empty
    int espera_ms = 20000; // the whole request, connection included
};

struct PeticionTerminal
{
    QByteArray metodo;   // "GET" or "POST"
    QString direccion;   // complete address, query included
    QList<QPair<QByteArray, QByteArray>> cabeceras;
    std::optional<QByteArray> cuerpo;

    void poner(const QByteArray &nombre, const QByteArray &valor) { cabeceras.append({nombre, valor}); }
};

struct RespuestaHttp
{
    bool contestada = false; // an HTTP status came back whole
    QString motivo;          // when not: why, in Spanish
    long estado = 0;
    QByteArray cuerpo;
};

// `permitir_http`: only for a stand-in reached through EnlacePrueba.
RespuestaHttp enviar_peticion(const PeticionTerminal &peticion, int espera_ms, bool permitir_http);
