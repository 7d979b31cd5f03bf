/*
 * Gives the shop's local HTTP servers their common pieces: JSON answers, a strict reading of the
 * declared body length, and the binding of the listening port. enlazar only binds, so requests are
 * served once the caller starts the server's listening loop. When binding fails, a second socket
 * is tried on the same address to find a reason the user can understand.
 */
#include "red/http_lan.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace http_lan {

void responder(httplib::Response &res, int estado, const Registro &cuerpo)
{
    res.status = estado;
    res.set_content(json_con_espacios(cuerpo, false), "application/json; charset=utf-8");
}

void responder_error(httplib::Response &res, int estado, const QString &error)
{
    Registro r = Registro::object();
    r["error"] = a_std(error);
    responder(res, estado, r);
}

// Returns nothing unless there is exactly one Content-Length, all digits and above zero, and no
// Transfer-Encoding.
std::optional<unsigned long long> largo_declarado(const httplib::Request &req)
{
    if (!req.has_header("Content-Length") || req.has_header("Transfer-Encoding")
        || req.get_header_value_count("Content-Length") != 1)
        return std::nullopt;
    const std::string texto = req.get_header_value("Content-Length");
    // Nineteen digits always fit in 64 bits, so stoull below cannot overflow. A longer run of
    // digits gives the largest value, so a caller comparing with a limit sees it as too big rather
    // than missing.
    if (texto.empty() || texto.size() > 19)
        return texto.size() > 19 && texto.find_first_not_of("0123456789") == std::string::npos
                   ? std::optional<unsigned long long>(~0ULL)
                   : std::nullopt;
    if (texto.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long long n = std::stoull(texto);
    if (n == 0)
        return std::nullopt;
    return n;
}

namespace {

// Why a port cannot be bound, in the shop's words: asked of a socket set up the same way, since
// the library keeps the system's error to itself. The user reads this on the phone page.
QString motivo_de_no_enlazar(const QString &anfitrion, int puerto, bool reutilizar)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return QStringLiteral("No se pudo abrir el puerto %1: el sistema no dio más conexiones.").arg(puerto);
    int si = 1;
    if (reutilizar)
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &si, sizeof si);
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_port = htons(quint16(puerto));
    ::inet_pton(AF_INET, anfitrion.toLatin1().constData(), &dir.sin_addr);
    QString motivo = QStringLiteral("No se pudo abrir el puerto %1.").arg(puerto);
    if (::bind(s, reinterpret_cast<sockaddr *>(&dir), sizeof dir) != 0) {
        // Saved at once, since later calls may overwrite errno.
        const int error = errno;
        if (error == EADDRINUSE)
            motivo = QStringLiteral("El puerto %1 ya lo usa otro programa de esta computadora.").arg(puerto);
        else if (error == EACCES)
            motivo = QStringLiteral("Esta computadora no deja que el sistema use el puerto %1.").arg(puerto);
        else if (error == EADDRNOTAVAIL)
            motivo = QStringLiteral("Esta computadora no tiene la dirección %1 para escuchar en el puerto %2.")
                         .arg(anfitrion)
                         .arg(puerto);
    }
    ::close(s);
    // If the second attempt succeeds, for example because the port was freed meanwhile, the
    // general message is returned.
    return motivo;
}

} // namespace

int enlazar(httplib::Server &http, const QString &anfitrion, int puerto, bool reutilizar_direccion)
{
    // Never port sharing with a second copy of the program; address reuse only when asked.
    http.set_socket_options([reutilizar_direccion](socket_t s) {
        if (reutilizar_direccion) {
            int si = 1;
            ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &si, sizeof si);
        }
    });
    const std::string donde = a_std(anfitrion);
    // Port 0 lets the system choose a free one, so callers must use the returned number and not
    // the one they passed.
    if (puerto == 0) {
        const int dado = http.bind_to_any_port(donde);
        if (dado <= 0)
            throw std::runtime_error(motivo_de_no_enlazar(anfitrion, 0, reutilizar_direccion).toStdString());
        return dado;
    }
    if (!http.bind_to_port(donde, puerto))
        throw std::runtime_error(motivo_de_no_enlazar(anfitrion, puerto, reutilizar_direccion).toStdString());
    return puerto;
}

} // namespace http_lan
