#pragma once
// Peers of the LAN that hold the servers' connections: each from a loopback address of its own
// (127.0.0.2, …), so the servers see other peers than the devices on 127.0.0.1.

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A connection to 127.0.0.1:`puerto` from the loopback address `origen` (127.0.0.2, …), so the
// servers see another peer than the test's devices.
inline int conectar_desde(const char *origen, int puerto)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, origen, &local.sin_addr);
    if (::bind(s, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        ::close(s);
        return -1;
    }
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_port = htons(uint16_t(puerto));
    ::inet_pton(AF_INET, "127.0.0.1", &dir.sin_addr);
    if (::connect(s, reinterpret_cast<sockaddr *>(&dir), sizeof dir) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

inline void soltar(int s)
{
    linger sin_espera{1, 0};
    ::setsockopt(s, SOL_SOCKET, SO_LINGER, &sin_espera, sizeof sin_espera);
    ::close(s);
}

// Peers that each send a request head and then its body one byte at a time, starting over
// whenever the server drops them, until told to stop.
class Goteros
{
public:
    Goteros(int puerto, const std::string &ruta, int cuantos, const char *origen = "127.0.0.2")
    {
        for (int i = 0; i < cuantos; ++i)
            hilos_.emplace_back([this, puerto, ruta, origen] {
                const std::string cabeza = "POST " + ruta + " HTTP/1.1\r\nHost: x\r\nContent-Length: 900\r\n\r\n{";
                while (!parar_) {
                    const int s = conectar_desde(origen, puerto);
                    if (s < 0) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        continue;
                    }
                    bool vivo = ::send(s, cabeza.data(), cabeza.size(), MSG_NOSIGNAL) > 0;
                    ++conectados_;
                    while (vivo && !parar_) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                        vivo = ::send(s, " ", 1, MSG_NOSIGNAL) == 1;
                        pollfd p{s, POLLIN, 0};
                        // The server hung up on us (an answer, a close or a reset).
                        if (vivo && ::poll(&p, 1, 0) > 0)
                            vivo = false;
                    }
                    soltar(s);
                }
            });
        // Every peer holds a connection before the devices start.
        while (conectados_ < cuantos)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~Goteros()
    {
        parar_ = true;
        for (auto &h : hilos_)
            h.join();
    }

private:
    std::atomic<bool> parar_{false};
    std::atomic<int> conectados_{0};
    std::vector<std::thread> hilos_;
};

