/*
 * Finds the IPv4 address by which this computer reaches its network, asking the kernel which local
 * address it would use for an outside destination.
 */
#include "red/red_local.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace red_local {

QString ip_de_la_red()
{
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0)
        return QStringLiteral("127.0.0.1");
    QString resultado = QStringLiteral("127.0.0.1");
    sockaddr_in destino{};
    destino.sin_family = AF_INET;
    destino.sin_port = htons(80);
    ::inet_pton(AF_INET, "8.8.8.8", &destino.sin_addr);
    if (::connect(s, reinterpret_cast<sockaddr *>(&destino), sizeof destino) == 0) {
        sockaddr_in local{};
        socklen_t largo = sizeof local;
        char texto[INET_ADDRSTRLEN] = {};
        // The loopback default stays unless the connect, the address lookup and the conversion to
        // text all succeed, so callers get a usable string on each path.
        if (::getsockname(s, reinterpret_cast<sockaddr *>(&local), &largo) == 0
            && ::inet_ntop(AF_INET, &local.sin_addr, texto, sizeof texto))
            resultado = QString::fromLatin1(texto);
    }
    ::close(s);
    return resultado;
}

} // namespace red_local
