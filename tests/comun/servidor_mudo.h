#pragma once
// A shop that hangs: a socket on 127.0.0.1 whose connections the system completes (it listens)
// and that never reads nor answers, as a paused or stuck program does.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class ServidorMudo
{
public:
    ServidorMudo()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in dir{};
        dir.sin_family = AF_INET;
        dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        dir.sin_port = 0;
        socklen_t largo = sizeof dir;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&dir), sizeof dir) != 0
            || ::listen(fd_, 64) != 0
            || ::getsockname(fd_, reinterpret_cast<sockaddr *>(&dir), &largo) != 0)
            return;
        puerto_ = ntohs(dir.sin_port);
    }
    ~ServidorMudo()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ServidorMudo(const ServidorMudo &) = delete;
    ServidorMudo &operator=(const ServidorMudo &) = delete;

    int puerto() const { return puerto_; }

private:
    int fd_ = -1;
    int puerto_ = 0;
};
