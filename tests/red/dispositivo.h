#pragma once
// A device of the shop's LAN as the tests drive it: real HTTP to 127.0.0.1, envelopes under the
// pairing key, and raw requests for what no well-behaved client would send.

#include "red/sincronizacion.h"

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <httplib.h>
#include <iostream>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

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

// What a flood of malformed requests left: how many were sent, how many of them were whole
// (every byte the request says it has) and answered, and how many `GET /quien` answered 200.
struct Inundacion
{
    int enviadas = 0;
    int enteras = 0;
    int contestadas = 0;
    int sondeos = 0;
    int sondeos_bien = 0;
};

// Random requests from one peer, in the forms a broken or hostile device sends: random bytes
// under random methods and routes, a body shorter or longer than its Content-Length, no length
// at all, cut anywhere. A whole request waits for its answer; the rest are sent by a peer that
// resets the connection at once, so the server never waits out a read time-out for them.
// The flood ends after `maximo` requests or when `presupuesto` is spent, whichever comes first:
// on a busy machine it is shorter, never slower.
inline Inundacion inundar(Dispositivo &d, std::uint32_t semilla, const std::vector<std::string> &rutas,
                          const std::vector<std::string> &metodos, int maximo,
                          std::chrono::milliseconds presupuesto)
{
    // The server takes connections from its listen queue (five places) one at a time. An
    // answer means it has taken every connection made before it, so after a few requests
    // without one a request of our own gets answered: the queue never fills, and no connect
    // waits for the kernel to try again a second later.
    constexpr int SIN_RESPUESTA_SEGUIDAS = 3;
    std::mt19937 azar(semilla);
    Inundacion r;
    int sin_respuesta = 0;
    const auto fin = std::chrono::steady_clock::now() + presupuesto;
    while (r.enviadas < maximo && std::chrono::steady_clock::now() < fin) {
        std::string cuerpo(azar() % 300, '\0');
        for (auto &c : cuerpo)
            c = char(azar() % 256);
        if (azar() % 3 == 0)
            cuerpo = R"({"cifrado":{"kdf":"sha256-directo"},"carga":")" + cuerpo.substr(0, 40) + "\"}";
        std::string p = metodos[azar() % metodos.size()] + " " + rutas[azar() % rutas.size()]
                        + " HTTP/1.1\r\nHost: x\r\n";
        const int forma = int(azar() % 4);
        switch (forma) {
        case 0: p += "Content-Length: " + std::to_string(cuerpo.size()) + "\r\n\r\n" + cuerpo; break;
        case 1: p += "Content-Length: " + std::to_string(azar()) + "\r\n\r\n" + cuerpo.substr(0, 10); break;
        case 2: p += "\r\n" + cuerpo; break;
        default: p += cuerpo; break;
        }
        const bool cortada = azar() % 5 == 0 && !p.empty();
        if (cortada)
            p.resize(azar() % p.size());
        ++r.enviadas;
        if (forma == 0 && !cortada) {
            ++r.enteras;
            if (d.crudo(p).estado != 0)
                ++r.contestadas;
            sin_respuesta = 0;
            continue;
        }
        d.crudo(p, true);
        if (++sin_respuesta == SIN_RESPUESTA_SEGUIDAS) {
            ++r.sondeos;
            if (d.crudo("GET /quien HTTP/1.1\r\nHost: x\r\n\r\n").estado == 200)
                ++r.sondeos_bien;
            sin_respuesta = 0;
        }
    }
    return r;
}

// What every flood must leave: each whole request and each question in between answered,
// whatever came before; how many were sent goes into the test's report.
inline void comprobar_inundacion(const Inundacion &r)
{
    ::testing::Test::RecordProperty("peticiones", r.enviadas);
    std::cout << "[ inundación ] " << r.enviadas << " peticiones, " << r.enteras << " enteras\n";
    EXPECT_GT(r.enteras, 0);
    EXPECT_EQ(r.contestadas, r.enteras);
    EXPECT_EQ(r.sondeos_bien, r.sondeos);
}
