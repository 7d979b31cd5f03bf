#pragma once
// The HTTP server under both LAN servers. The library parses, routes and writes every answer as
// before, but it never touches a socket: one thread of its own ("…-red") accepts, reads each
// request whole and writes each answer without ever blocking on one peer, and every complete
// request is handed to the thread that calls `servir` (the one that owns the server's Database),
// one at a time. A request has a deadline for all of its head and body, and one peer holds only a
// few connections, so a device that trickles its bytes, or never ends them, delays nobody else.

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace http_lan {

class ServidorHttpLan : public httplib::Server
{
public:
    // How many body bytes to read with a request of this method and path before it is handed
    // on: the route's limit. A body the route refuses unread (no size, larger than this, chunked)
    // is not read.
    using LimiteDelCuerpo = std::function<std::size_t(const std::string &metodo,
                                                      const std::string &objetivo)>;

    // The head (request line and headers) must arrive within this many seconds of the
    // connection; the body and the answer have as long again, plus a second per 32 KiB.
    static constexpr int SEGUNDOS_PARA_LA_CABECERA = 5;
    static constexpr std::size_t BYTES_POR_SEGUNDO = 32 * 1024;
    static constexpr std::size_t MAXIMO_DE_CABECERA = 64 * 1024;
    // Requests one address may have coming in at once (its oldest are dropped beyond that), and
    // connections of all peers together (more are closed at once).
    static constexpr int MAXIMO_POR_PAR = 16;
    static constexpr int MAXIMO_DE_CONEXIONES = 256;

    explicit ServidorHttpLan(LimiteDelCuerpo limite);
    ~ServidorHttpLan() override;

    // Serves on the calling thread until `detener` (also when that came first); `nombre_red`
    // names the network thread. The listening socket (bound before, see `enlazar`) is closed
    // when it returns.
    void servir(const char *nombre_red);
    // From any thread, any number of times.
    void detener();

    struct Conexion;
    struct Pedido
    {
        int id = 0;
        std::string entrada;
        std::string ip_remota, ip_local;
        int puerto_remoto = 0, puerto_local = 0;
        int socket = -1;
    };
    struct Respuesta
    {
        int id = 0;
        std::string salida;
    };

private:
    void hilo_de_red();
    void despertar_red();

    LimiteDelCuerpo limite_;
    std::atomic<bool> parar_{false};
    int aviso_ = -1; // eventfd: an answer is ready, or it is time to stop

    std::mutex m_;
    std::condition_variable hay_pedido_;
    std::deque<Pedido> pedidos_;
    std::deque<Respuesta> respuestas_;
};

} // namespace http_lan
