#pragma once
// The HTTP pieces both LAN servers share: every request served on the thread that accepted it,
// answers written as the devices read them, the declared body size, and the system's own text
// for a port that cannot be bound.

#include "nucleo/registro.h"

#include <QString>
#include <functional>
#include <httplib.h>
#include <optional>

namespace http_lan {

// Runs each request on the accepting thread, one after the other: the thread that owns the
// server's Database.
class ColaEnLinea : public httplib::TaskQueue
{
public:
    void enqueue(std::function<void()> tarea) override { tarea(); }
    void shutdown() override {}
};

// The body as JSON in UTF-8 (non-ASCII as itself) with ", " and ": ".
void responder(httplib::Response &res, int estado, const Registro &cuerpo);
void responder_error(httplib::Response &res, int estado, const QString &error);

// The Content-Length as the peer wrote it: one header, digits only, above 0, no chunked body.
// Huge values stay huge (all bits set).
std::optional<unsigned long long> largo_declarado(const httplib::Request &req);

// Binds `http` to `anfitrion`:`puerto` (0: the system picks); returns the port bound or throws
// std::runtime_error with the system's text.
int enlazar(httplib::Server &http, const QString &anfitrion, int puerto, bool reutilizar_direccion);

} // namespace http_lan
