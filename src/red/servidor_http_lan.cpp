/*
 * Serves HTTP with two threads: a network thread that polls the connections without blocking, and
 * the thread that calls servir, which runs the library on one request at a time. Bytes gather in a
 * Conexion until the request is complete, cross as a Pedido through pedidos_, are answered into a
 * FlujoEnMemoria and come back as a Respuesta through respuestas_ to be sent. The mutex m_ guards
 * both queues; hay_pedido_ wakes the serving thread and the eventfd aviso_ the network one. The
 * listening socket must already be in svr_sock_ when servir is called, and detener makes servir
 * return.
 */
#include "red/servidor_http_lan.h"

#include "red/http_lan.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace http_lan {

namespace {

using Reloj = std::chrono::steady_clock;

// A request already read whole, for the library to parse; what it writes is kept for the
// network thread to send.
class FlujoEnMemoria : public httplib::Stream
{
public:
    // Keeps a reference to the request, not a copy, so the Pedido must outlive the stream.
    explicit FlujoEnMemoria(const ServidorHttpLan::Pedido &p) : p_(p) {}
    bool is_readable() const override { return leido_ < p_.entrada.size(); }
    bool is_writable() const override { return true; }
    ssize_t read(char *ptr, size_t size) override
    {
        // At the end of the input this copies nothing and returns 0, which the library takes as
        // the peer having closed; a request cut short therefore ends instead of blocking.
        const size_t n = std::min(size, p_.entrada.size() - leido_);
        std::memcpy(ptr, p_.entrada.data() + leido_, n);
        leido_ += n;
        return ssize_t(n);
    }
    ssize_t write(const char *ptr, size_t size) override
    {
        salida.append(ptr, size);
        return ssize_t(size);
    }
    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        ip = p_.ip_remota;
        port = p_.puerto_remoto;
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        ip = p_.ip_local;
        port = p_.puerto_local;
    }
    socket_t socket() const override { return p_.socket; }

    std::string salida;

private:
    const ServidorHttpLan::Pedido &p_;
    size_t leido_ = 0;
};

// Any family other than IPv4 and IPv6 gives an empty address and port 0.
std::pair<std::string, int> direccion_de(const sockaddr_storage &d)
{
    char texto[INET6_ADDRSTRLEN] = {};
    int puerto = 0;
    if (d.ss_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(&d);
        ::inet_ntop(AF_INET, &v4->sin_addr, texto, sizeof texto);
        puerto = ntohs(v4->sin_port);
    } else if (d.ss_family == AF_INET6) {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&d);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, texto, sizeof texto);
        puerto = ntohs(v6->sin6_port);
    }
    return {texto, puerto};
}

// Closed with a reset: a refused or abandoned peer leaves nothing waiting on either side.
void cortar(int s)
{
    // Linger on with a time of zero is what turns the close below into a reset and discards unsent
    // data.
    linger sin_espera{1, 0};
    ::setsockopt(s, SOL_SOCKET, SO_LINGER, &sin_espera, sizeof sin_espera);
    ::close(s);
}

// Only linea is folded to lower case, so nombre must be given in lower case. It tests a prefix: a
// caller that wants the whole name must also compare the length.
bool empieza_sin_mayusculas(const std::string &linea, const char *nombre)
{
    const size_t n = std::strlen(nombre);
    if (linea.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(linea[i])) != nombre[i])
            return false;
    return true;
}

} // namespace

// One accepted connection, touched by the network thread alone, so it needs no lock. It carries a
// single request: Leyendo, EnEspera while the serving thread has it, Escribiendo, then Cerrando
// until the peer hangs up.
struct ServidorHttpLan::Conexion
{
    enum class Fase { Leyendo, EnEspera, Escribiendo, Cerrando };
    int socket = -1;
    std::string ip_remota, ip_local;
    int puerto_remoto = 0, puerto_local = 0;
    Fase fase = Fase::Leyendo;
    // When the current phase runs out of time; not looked at during EnEspera.
    Reloj::time_point plazo;
    std::string entrada;
    size_t fin_cabecera = 0; // 0 while the head is incomplete
    // Body bytes to wait for after the head; 0 also when the declared length is missing or over
    // the limit.
    size_t cuerpo = 0;
    std::string salida;
    size_t escrito = 0;
    bool de_mas = false;
};

ServidorHttpLan::ServidorHttpLan(LimiteDelCuerpo limite) : limite_(std::move(limite))
{
    // Non-blocking, so neither waking the network thread nor clearing the wake-up can stall.
    aviso_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

ServidorHttpLan::~ServidorHttpLan()
{
    // Taken by exchange, here and at the end of servir, so whichever comes first closes the socket
    // and the other finds INVALID_SOCKET.
    const socket_t s = svr_sock_.exchange(INVALID_SOCKET);
    if (s != INVALID_SOCKET)
        ::close(s);
    if (aviso_ >= 0)
        ::close(aviso_);
}

// An eventfd takes exactly eight bytes and adds them to its counter. Several wake-ups before one
// read merge into one, so the network thread must empty the whole queue each time.
void ServidorHttpLan::despertar_red()
{
    const uint64_t uno = 1;
    if (aviso_ >= 0)
        (void)!::write(aviso_, &uno, sizeof uno);
}

void ServidorHttpLan::detener()
{
    {
        // Set under the mutex so that servir cannot check the flag, miss the notification and then
        // go to sleep for good.
        std::lock_guard<std::mutex> l(m_);
        parar_ = true;
    }
    hay_pedido_.notify_all();
    despertar_red();
}

// Blocks the caller until detener. Handlers run here, one after another, so a slow one delays the
// other requests but not the reading and sending of bytes.
void ServidorHttpLan::servir(const char *nombre_red)
{
    const std::string nombre = nombre_red;
    std::thread red([this, nombre] {
        // Linux allows 15 characters plus the terminator and rejects a longer name outright, hence
        // the cut.
        pthread_setname_np(pthread_self(), nombre.substr(0, 15).c_str());
        hilo_de_red();
    });
    while (true) {
        Pedido p;
        {
            std::unique_lock<std::mutex> l(m_);
            hay_pedido_.wait(l, [this] { return parar_.load() || !pedidos_.empty(); });
            // Stopping wins over pending work: requests still queued are dropped unanswered.
            if (parar_.load())
                break;
            p = std::move(pedidos_.front());
            pedidos_.pop_front();
        }
        FlujoEnMemoria flujo(p);
        bool cerrada = false;
        try {
            // The true asks for the connection to close after this answer, matching the network
            // thread, which takes one request per connection.
            process_request(flujo, true, cerrada, nullptr);
        } catch (...) {
            // A half-written answer must not go out; an empty one tells the network thread to
            // close without answering.
            flujo.salida.clear();
        }
        {
            std::lock_guard<std::mutex> l(m_);
            respuestas_.push_back({p.id, std::move(flujo.salida)});
        }
        despertar_red();
    }
    // The network thread still uses the listening descriptor, so it must end before the socket is
    // closed; otherwise the system could reuse the number under it.
    red.join();
    const socket_t s = svr_sock_.exchange(INVALID_SOCKET);
    if (s != INVALID_SOCKET) {
        ::shutdown(s, SHUT_RDWR);
        ::close(s);
    }
}

// Each round builds the poll list, waits, collects finished answers, accepts newcomers, moves each
// ready or expired connection forward and finally trims addresses holding too many. The sockets
// accepted here are closed here too.
void ServidorHttpLan::hilo_de_red()
{
    const socket_t escucha = svr_sock_.load();
    if (escucha == INVALID_SOCKET)
        return;
    ::fcntl(escucha, F_SETFL, ::fcntl(escucha, F_GETFL) | O_NONBLOCK);
    // The library listens with a queue of five: a burst of connections (a peer that opens many
    // and drops them) would have the system turn the next device's connection away, and that
    // device wait seconds for its retry. Connections are taken as fast as they come instead.
    ::listen(escucha, SOMAXCONN);

    // Ids are handed out in rising order, so walking the map goes from oldest to newest; the
    // trimming per address relies on that.
    std::map<int, Conexion> conexiones; // by id
    // Starts at 1 because 0 marks the two fixed poll entries, which are not connections.
    int siguiente = 1;

    // Erases the entry, so any reference to its Conexion is dead afterwards; loops must go on from
    // the iterator returned.
    const auto cerrar = [&](std::map<int, Conexion>::iterator it, bool con_reset) {
        if (con_reset) {
            cortar(it->second.socket);
        } else {
            ::shutdown(it->second.socket, SHUT_RDWR);
            ::close(it->second.socket);
        }
        return conexiones.erase(it);
    };
    // Moves the input out and parks the connection: in EnEspera it is not polled, timed out or
    // trimmed, so its descriptor stays open while the serving thread holds a copy of the number.
    const auto entregar = [&](int id, Conexion &c) {
        c.fase = Conexion::Fase::EnEspera;
        Pedido p;
        p.id = id;
        p.entrada = std::move(c.entrada);
        p.ip_remota = c.ip_remota;
        p.ip_local = c.ip_local;
        p.puerto_remoto = c.puerto_remoto;
        p.puerto_local = c.puerto_local;
        p.socket = c.socket;
        {
            std::lock_guard<std::mutex> l(m_);
            pedidos_.push_back(std::move(p));
        }
        hay_pedido_.notify_one();
    };
    // A fixed allowance plus one second for each full BYTES_POR_SEGUNDO: three times that rate
    // adds 3 s, anything below it adds none.
    const auto plazo_para = [](size_t bytes) {
        return Reloj::now() + std::chrono::seconds(SEGUNDOS_PARA_LA_CABECERA)
               + std::chrono::seconds(bytes / BYTES_POR_SEGUNDO);
    };
    // The head is whole: how much body to wait for, and the deadline for it.
    const auto leer_cabecera = [&](Conexion &c) {
        // Filled just enough to learn the body length; the library parses the same bytes again in
        // full later.
        httplib::Request cabecera;
        const size_t fin_linea = c.entrada.find('\n');
        const std::string linea = c.entrada.substr(0, fin_linea);
        const size_t esp1 = linea.find(' ');
        const size_t esp2 = esp1 == std::string::npos ? std::string::npos : linea.find(' ', esp1 + 1);
        // For "GET /foto HTTP/1.1" the spaces are at 3 and 9, so the target is the 5 characters
        // from 4. Without two spaces, method and target stay empty.
        if (esp2 != std::string::npos) {
            cabecera.method = linea.substr(0, esp1);
            cabecera.target = linea.substr(esp1 + 1, esp2 - esp1 - 1);
        }
        bool espera_continuar = false;
        size_t pos = fin_linea + 1;
        while (pos < c.fin_cabecera) {
            size_t fin = c.entrada.find('\n', pos);
            if (fin == std::string::npos || fin >= c.fin_cabecera)
                break;
            std::string h = c.entrada.substr(pos, fin - pos);
            if (!h.empty() && h.back() == '\r')
                h.pop_back();
            const size_t dos_puntos = h.find(':');
            if (dos_puntos != std::string::npos) {
                std::string valor = h.substr(dos_puntos + 1);
                const size_t i = valor.find_first_not_of(" \t");
                valor = i == std::string::npos ? std::string() : valor.substr(i);
                while (!valor.empty() && (valor.back() == ' ' || valor.back() == '\t'))
                    valor.pop_back();
                const std::string clave = h.substr(0, dos_puntos);
                if (empieza_sin_mayusculas(clave, "expect") && clave.size() == 6
                    && valor == "100-continue") {
                    // Answered here, before the body is read; the library must not write it
                    // again into the answer.
                    espera_continuar = true;
                    // Removing the line brings the next one to pos, so pos stays put while the
                    // head's end moves back by the same amount: 22 bytes for "Expect:
                    // 100-continue" with its line ending.
                    c.entrada.erase(pos, fin + 1 - pos);
                    c.fin_cabecera -= fin + 1 - pos;
                    continue;
                }
                cabecera.headers.emplace(clave, valor);
            }
            pos = fin + 1;
        }
        const auto largo = largo_declarado(cabecera);
        // Runs on the network thread, possibly while a handler runs on the other, so the function
        // must not share unguarded state with handlers. With no function set the limit is 0 and no
        // body is waited for.
        const size_t limite = limite_ ? limite_(cabecera.method, cabecera.target) : 0;
        // A body over the limit is not waited for: the request goes to the library as soon as its
        // head is in, and the rest is drained in Cerrando.
        c.cuerpo = largo && *largo <= limite ? size_t(*largo) : 0;
        c.plazo = plazo_para(c.cuerpo);
        // Sent only when a body will really be waited for, so a peer announcing one that is too
        // large is not invited to send it.
        if (espera_continuar && c.cuerpo > 0) {
            static const char continuar[] = "HTTP/1.1 100 Continue\r\n\r\n";
            (void)!::send(c.socket, continuar, sizeof continuar - 1, MSG_NOSIGNAL);
        }
    };

    Reloj::time_point no_aceptar_hasta;
    std::vector<pollfd> vigilados;
    std::vector<int> ids;
    char bufer[65536];
    while (!parar_.load()) {
        vigilados.clear();
        ids.clear();
        // Entries 0 and 1 are fixed, the wake-up and the listening socket; ids runs parallel to
        // this list. poll ignores a negative descriptor, so a failed eventfd does no harm here.
        vigilados.push_back({aviso_, POLLIN, 0});
        ids.push_back(0);
        // During the pause the socket asks for no events; a pending connection would otherwise
        // make poll return at once every time.
        vigilados.push_back({escucha, short(Reloj::now() >= no_aceptar_hasta ? POLLIN : 0), 0});
        ids.push_back(0);
        // An upper bound on the sleep, so a stop or a ready answer is noticed even if no wake-up
        // arrives.
        auto proximo = Reloj::now() + std::chrono::milliseconds(200);
        if (no_aceptar_hasta > Reloj::now())
            proximo = std::min(proximo, no_aceptar_hasta);
        for (auto &[id, c] : conexiones) {
            if (c.fase == Conexion::Fase::EnEspera)
                continue;
            vigilados.push_back({c.socket, short(c.fase == Conexion::Fase::Escribiendo ? POLLOUT : POLLIN), 0});
            ids.push_back(id);
            proximo = std::min(proximo, c.plazo);
        }
        // The conversion drops fractions, so the call adds 1 ms: 3.7 ms left becomes 4, and 0.4
        // becomes 1 instead of a busy loop of zero waits.
        const auto espera = std::chrono::duration_cast<std::chrono::milliseconds>(proximo - Reloj::now());
        ::poll(vigilados.data(), vigilados.size(), int(std::max<long long>(0, espera.count())) + 1);
        if (parar_.load())
            break;

        // Cleared before the answers are taken: one queued after the swap raises the counter again
        // and wakes the next round. In the opposite order its wake-up could be lost.
        if (vigilados[0].revents & POLLIN) {
            uint64_t n = 0;
            (void)!::read(aviso_, &n, sizeof n);
        }
        // Answers ready to go out.
        {
            std::deque<Respuesta> listas;
            {
                std::lock_guard<std::mutex> l(m_);
                listas.swap(respuestas_);
            }
            for (Respuesta &r : listas) {
                auto it = conexiones.find(r.id);
                if (it == conexiones.end())
                    continue;
                if (r.salida.empty()) {
                    cerrar(it, false);
                    continue;
                }
                // This socket was not polled this round, so sending starts in the next one, once
                // poll reports it writable.
                it->second.fase = Conexion::Fase::Escribiendo;
                it->second.salida = std::move(r.salida);
                it->second.escrito = 0;
                it->second.plazo = plazo_para(it->second.salida.size());
            }
        }
        // New connections.
        if (vigilados[1].revents & POLLIN) {
            // Takes connections until accept4 fails, normally because none is left; this needs the
            // listening socket to be non-blocking.
            while (true) {
                sockaddr_storage remota{};
                socklen_t largo = sizeof remota;
                const int s = ::accept4(escucha, reinterpret_cast<sockaddr *>(&remota), &largo,
                                        SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (s < 0) {
                    // Out of descriptors: the pending connection stays in the queue; looking
                    // again at once would only spin.
                    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                        no_aceptar_hasta = Reloj::now() + std::chrono::milliseconds(100);
                    break;
                }
                auto [ip, puerto] = direccion_de(remota);
                if (int(conexiones.size()) >= MAXIMO_DE_CONEXIONES) {
                    cortar(s);
                    continue;
                }
                // Sends small pieces at once instead of holding them back to be joined with later
                // data.
                int si = 1;
                ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &si, sizeof si);
                Conexion c;
                c.socket = s;
                c.ip_remota = ip;
                c.puerto_remoto = puerto;
                sockaddr_storage local{};
                socklen_t largo_local = sizeof local;
                if (::getsockname(s, reinterpret_cast<sockaddr *>(&local), &largo_local) == 0) {
                    auto [ip_local, puerto_local] = direccion_de(local);
                    c.ip_local = ip_local;
                    c.puerto_local = puerto_local;
                }
                c.plazo = plazo_para(0);
                conexiones.emplace(siguiente, std::move(c));
                if (++siguiente <= 0)
                    siguiente = 1;
            }
        }
        // Reads and writes.
        std::map<int, short> listos;
        // Errors and hang-ups count as ready too; the recv or send that follows finds out which it
        // was. Connections accepted this round are not in the list and wait for the next.
        for (size_t i = 2; i < vigilados.size(); ++i)
            if (vigilados[i].revents)
                listos[ids[i]] = vigilados[i].revents;
        const auto ahora = Reloj::now();
        for (auto it = conexiones.begin(); it != conexiones.end();) {
            Conexion &c = it->second;
            const int id = it->first;
            const auto listo = listos.find(id);
            if (c.fase == Conexion::Fase::Leyendo && listo != listos.end()) {
                bool fin = false;
                while (true) {
                    const ssize_t n = ::recv(c.socket, bufer, sizeof bufer, 0);
                    if (n > 0) {
                        const size_t antes = c.entrada.size();
                        c.entrada.append(bufer, size_t(n));
                        if (c.fin_cabecera == 0) {
                            // The end mark may be split between two reads, so the search steps
                            // back two bytes: if 100 bytes had come and the last two were "\n\r",
                            // it starts at 98 and finds the mark once "\n" arrives.
                            const size_t desde = antes > 2 ? antes - 2 : 0;
                            const size_t marca = c.entrada.find("\n\r\n", desde);
                            if (marca != std::string::npos) {
                                c.fin_cabecera = marca + 3;
                                // Can shorten entrada and fin_cabecera together, so the test for a
                                // whole request has to come after it.
                                leer_cabecera(c);
                            } else if (c.entrada.size() > MAXIMO_DE_CABECERA) {
                                // Judged by the library as it stands.
                                c.fin_cabecera = c.entrada.size();
                                c.cuerpo = 0;
                            }
                        }
                        if (c.fin_cabecera && c.entrada.size() >= c.fin_cabecera + c.cuerpo)
                            break;
                        continue;
                    }
                    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                        break;
                    if (n < 0 && errno == EINTR)
                        continue;
                    fin = true; // closed or reset before the request was whole
                    break;
                }
                if (c.fin_cabecera && c.entrada.size() >= c.fin_cabecera + c.cuerpo) {
                    entregar(id, c);
                    ++it;
                    continue;
                }
                if (fin) {
                    it = cerrar(it, true);
                    continue;
                }
            } else if (c.fase == Conexion::Fase::Escribiendo && listo != listos.end()) {
                bool roto = false;
                while (c.escrito < c.salida.size()) {
                    const ssize_t n = ::send(c.socket, c.salida.data() + c.escrito,
                                             c.salida.size() - c.escrito, MSG_NOSIGNAL);
                    if (n > 0) {
                        c.escrito += size_t(n);
                        continue;
                    }
                    if (n < 0 && errno == EINTR)
                        continue;
                    // A full send buffer is no failure: escrito keeps the place and the next round
                    // waits for room.
                    roto = !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
                    break;
                }
                if (roto) {
                    it = cerrar(it, true);
                    continue;
                }
                if (c.escrito >= c.salida.size()) {
                    // The answer is out. What the peer still sends (a body the route did not
                    // read) is read and dropped until it hangs up: closing with unread bytes
                    // would reset the connection and could take the answer with it.
                    ::shutdown(c.socket, SHUT_WR);
                    c.fase = Conexion::Fase::Cerrando;
                    c.salida.clear();
                    // Bounds the draining, so a peer that never hangs up cannot keep the
                    // connection.
                    c.plazo = Reloj::now() + std::chrono::seconds(2);
                    ++it;
                    continue;
                }
            } else if (c.fase == Conexion::Fase::Cerrando && listo != listos.end()) {
                bool fin = false;
                while (true) {
                    const ssize_t n = ::recv(c.socket, bufer, sizeof bufer, 0);
                    if (n > 0)
                        continue;
                    if (n < 0 && errno == EINTR)
                        continue;
                    fin = !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
                    break;
                }
                if (fin) {
                    it = cerrar(it, false);
                    continue;
                }
            }
            if (c.fase != Conexion::Fase::EnEspera && ahora >= c.plazo) {
                // Out of time: what came is judged as it stands (the library answers a
                // request cut short as it always did); an answer not taken is dropped.
                if (c.fase == Conexion::Fase::Leyendo && !c.entrada.empty()) {
                    c.fin_cabecera = c.entrada.size();
                    c.cuerpo = 0;
                    entregar(id, c);
                    ++it;
                } else if (c.fase == Conexion::Fase::Cerrando) {
                    // Closed without forcing a reset, which could still destroy an answer on its
                    // way to the peer.
                    it = cerrar(it, false);
                } else {
                    // Reached by a peer that connected and sent nothing, or one that did not take
                    // its answer in time.
                    it = cerrar(it, true);
                }
                continue;
            }
            ++it;
        }
        // One address holds only so many connections that wait on it (a request still coming
        // in, an answer sent that it does not hang up on); its oldest go first. Counted after the
        // reads, so requests already whole never count, however fast a peer sends them.
        const auto espera_al_par = [](const Conexion &c) {
            return c.fase == Conexion::Fase::Leyendo || c.fase == Conexion::Fase::Cerrando;
        };
        std::map<std::string, int> por_par;
        // Walks from newest to oldest, so the count passes the limit on the oldest. Were the limit
        // 3, ids 4, 7, 9 and 12 from one address would mark only 4.
        for (auto it = conexiones.rbegin(); it != conexiones.rend(); ++it)
            if (espera_al_par(it->second))
                it->second.de_mas = ++por_par[it->second.ip_remota] > MAXIMO_POR_PAR;
        for (auto it = conexiones.begin(); it != conexiones.end();)
            it = espera_al_par(it->second) && it->second.de_mas ? cerrar(it, true) : std::next(it);
    }
    // On stopping, connections in every phase are reset, including those whose request is still
    // queued or being served.
    for (auto &[id, c] : conexiones)
        cortar(c.socket);
}

} // namespace http_lan
