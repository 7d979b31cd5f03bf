#pragma once
// A device of the shop's LAN as the tests drive it: real HTTP to 127.0.0.1, envelopes under the
// pairing key, and raw requests for what no well-behaved client would send.

#include "red/sincronizacion.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

struct RespuestaHttp
{
    int estado = 0;
    nlohmann::json cuerpo;
    std::string crudo;
};

class Dispositivo
{
public:
    Dispositivo(int puerto, QString clave) : puerto_(puerto), clave_(std::move(clave)) {}

    RespuestaHttp get(const std::string &ruta)
    {
        httplib::Client c("127.0.0.1", puerto_);
        c.set_read_timeout(10, 0);
        auto r = c.Get(ruta.c_str());
        return convertir(r ? r->status : 0, r ? r->body : std::string());
    }

    // Posts `datos` in an envelope and opens the answer when it is one.
    RespuestaHttp enviar(const std::string &ruta, const nlohmann::json &datos)
    {
        const auto llave = sincronizacion::llave_de_sesion(clave_);
        const std::string cuerpo =
            nlohmann::json(sincronizacion::envolver_con_llave(QStringLiteral("caja_peticion"), datos, llave))
                .dump();
        return post(ruta, cuerpo);
    }

    RespuestaHttp post(const std::string &ruta, const std::string &cuerpo)
    {
        httplib::Client c("127.0.0.1", puerto_);
        c.set_read_timeout(10, 0);
        auto r = c.Post(ruta.c_str(), cuerpo, "application/json");
        RespuestaHttp resp = convertir(r ? r->status : 0, r ? r->body : std::string());
        abrir(resp);
        return resp;
    }

    // Bytes written as they are; the answer read until the server closes.
    // With `cerrar_envio` the bytes are sent and the connection reset without waiting for an answer.
    RespuestaHttp crudo(const std::string &peticion, bool cerrar_envio = false)
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in dir{};
        dir.sin_family = AF_INET;
        dir.sin_port = htons(uint16_t(puerto_));
        ::inet_pton(AF_INET, "127.0.0.1", &dir.sin_addr);
        timeval t{10, 0};
        ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
        RespuestaHttp resp;
        if (::connect(s, reinterpret_cast<sockaddr *>(&dir), sizeof dir) != 0) {
            ::close(s);
            return resp;
        }
        ::send(s, peticion.data(), peticion.size(), MSG_NOSIGNAL);
        // A peer that walks away: the connection is reset at once, so a server waiting for the
        // rest of the request stops waiting, and nothing lingers on either side.
        if (cerrar_envio) {
            linger sin_espera{1, 0};
            ::setsockopt(s, SOL_SOCKET, SO_LINGER, &sin_espera, sizeof sin_espera);
            ::close(s);
            return resp;
        }
        std::string todo;
        char buf[4096];
        ssize_t n;
        while ((n = ::recv(s, buf, sizeof buf, 0)) > 0)
            todo.append(buf, size_t(n));
        // Closed with a reset: thousands of requests in a row leave no connections waiting out
        // their close on either side, which would use up the machine's local ports.
        linger sin_espera{1, 0};
        ::setsockopt(s, SOL_SOCKET, SO_LINGER, &sin_espera, sizeof sin_espera);
        ::close(s);
        resp.crudo = todo;
        if (todo.size() > 12)
            resp.estado = std::atoi(todo.substr(9, 3).c_str());
        const auto fin = todo.find("\r\n\r\n");
        if (fin != std::string::npos)
            resp.cuerpo = nlohmann::json::parse(todo.substr(fin + 4), nullptr, false);
        return resp;
    }

private:
    RespuestaHttp convertir(int estado, const std::string &cuerpo)
    {
        RespuestaHttp r;
        r.estado = estado;
        r.crudo = cuerpo;
        r.cuerpo = nlohmann::json::parse(cuerpo, nullptr, false);
        return r;
    }
    void abrir(RespuestaHttp &r)
    {
        if (r.estado == 200 && r.cuerpo.is_object() && r.cuerpo.contains("carga"))
            r.cuerpo = sincronizacion::abrir_con_llave(r.cuerpo, sincronizacion::llave_de_sesion(clave_));
    }
    int puerto_;
    QString clave_;
};
