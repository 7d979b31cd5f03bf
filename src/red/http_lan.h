#pragma once
// The HTTP pieces both LAN servers share: answers written as the devices read them, the declared
// body size, and the shop's own words for a port that cannot be bound.

#include "nucleo/registro.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <limits>
#include <mutex>
#include <httplib.h>
#include <optional>

namespace http_lan {

// The body as JSON in UTF-8 (non-ASCII as itself) with ", " and ": ".
void responder(httplib::Response &res, int estado, const Registro &cuerpo);
void responder_error(httplib::Response &res, int estado, const QString &error);

// The Content-Length as the peer wrote it: one header, digits only, above 0, no chunked body.
// Huge values stay huge (all bits set).
std::optional<unsigned long long> largo_declarado(const httplib::Request &req);

// Binds `http` to `anfitrion`:`puerto` (0: the system picks); returns the port bound or throws
// std::runtime_error with a Spanish sentence of why not.
int enlazar(httplib::Server &http, const QString &anfitrion, int puerto, bool reutilizar_direccion);

// What a LAN server logged: the last 200 lines, and the lines not collected yet (at most
// `maximo_pendientes`, the oldest dropped first), under one lock: the server thread writes, the
// interface thread reads.
class Bitacora
{
public:
    static constexpr int MAXIMO_HISTORIAL = 200;
    explicit Bitacora(int maximo_pendientes = std::numeric_limits<int>::max())
        : maximo_pendientes_(maximo_pendientes)
    {}
    void anotar(const QString &linea)
    {
        std::lock_guard<std::mutex> l(m_);
        pendientes_.append(linea);
        while (pendientes_.size() > maximo_pendientes_)
            pendientes_.removeFirst();
        historial_.append(linea);
        while (historial_.size() > MAXIMO_HISTORIAL)
            historial_.removeFirst();
    }
    QStringList historial() const
    {
        std::lock_guard<std::mutex> l(m_);
        return historial_;
    }
    // The lines added since the last call, which are then forgotten.
    QStringList recoger()
    {
        std::lock_guard<std::mutex> l(m_);
        QStringList lineas;
        lineas.swap(pendientes_);
        return lineas;
    }

private:
    mutable std::mutex m_;
    QStringList pendientes_;
    QStringList historial_;
    int maximo_pendientes_;
};

} // namespace http_lan
