// A test run never listens beyond this machine's loopback: every bind of an IPv4 or IPv6 socket
// in the test executables goes through here, and one to any other address (the shop's 0.0.0.0
// included) is refused and fails the test that asked for it. Linked into both test executables,
// it stands in front of the C library's bind for our code, cpp-httplib and Qt alike.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <dlfcn.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>

namespace {

using Bind = int (*)(int, const sockaddr *, socklen_t);

bool en_el_loopback(const sockaddr *dir, socklen_t largo)
{
    if (dir == nullptr)
        return true;
    if (dir->sa_family == AF_INET && largo >= socklen_t(sizeof(sockaddr_in))) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(dir);
        return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
    }
    if (dir->sa_family == AF_INET6 && largo >= socklen_t(sizeof(sockaddr_in6))) {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(dir);
        return IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
    }
    // Local (Unix) sockets and the kernel's own families reach no network.
    return dir->sa_family != AF_INET && dir->sa_family != AF_INET6;
}

std::string texto_de(const sockaddr *dir)
{
    char buf[INET6_ADDRSTRLEN] = "?";
    int puerto = 0;
    if (dir->sa_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(dir);
        ::inet_ntop(AF_INET, &v4->sin_addr, buf, sizeof buf);
        puerto = ntohs(v4->sin_port);
    } else {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(dir);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, buf, sizeof buf);
        puerto = ntohs(v6->sin6_port);
    }
    return std::string(buf) + ":" + std::to_string(puerto);
}

} // namespace

extern "C" int bind(int s, const sockaddr *dir, socklen_t largo)
{
    static const Bind real = reinterpret_cast<Bind>(::dlsym(RTLD_NEXT, "bind"));
    if (!en_el_loopback(dir, largo)) {
        ADD_FAILURE() << "Una prueba quiso escuchar en " << texto_de(dir)
                      << ": las pruebas solo escuchan en 127.0.0.1 o ::1.";
        errno = EADDRNOTAVAIL;
        return -1;
    }
    return real(s, dir, largo);
}
