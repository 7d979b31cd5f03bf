#pragma once
// A scale on a pseudo-terminal: the program opens the slave side by name as it opens a USB
// adapter; the test holds the raw master and speaks as the scale would.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

class BasculaPty
{
public:
    BasculaPty()
    {
        maestro = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (maestro < 0 || ::grantpt(maestro) != 0 || ::unlockpt(maestro) != 0)
            return;
        puerto = QString::fromLocal8Bit(::ptsname(maestro));
        termios t{};
        if (::tcgetattr(maestro, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(maestro, TCSANOW, &t);
        }
    }
    ~BasculaPty()
    {
        parar_alimentador();
        cerrar_maestro();
    }
    BasculaPty(const BasculaPty &) = delete;
    BasculaPty &operator=(const BasculaPty &) = delete;

    bool valida() const { return maestro >= 0 && !puerto.isEmpty(); }

    void enviar(const QByteArray &datos)
    {
        if (maestro >= 0)
            [[maybe_unused]] auto n = ::write(maestro, datos.constData(), size_t(datos.size()));
    }

    // What the program wrote, waiting at most `ms` for the first byte.
    QByteArray recibir(int ms = 1000)
    {
        QByteArray r;
        pollfd p{maestro, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0 || !(p.revents & POLLIN))
            return r;
        char buf[64];
        const ssize_t n = ::read(maestro, buf, sizeof buf);
        if (n > 0)
            r.append(buf, n);
        return r;
    }

    // True when nobody holds the slave side open (the program closed the port), waiting at most
    // `ms` for it.
    bool nadie_lo_tiene_abierto(int ms = 10000)
    {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            pollfd p{maestro, 0, 0};
            if (::poll(&p, 1, 10) > 0 && (p.revents & POLLHUP))
                return true;
        } while (std::chrono::steady_clock::now() < limite);
        return false;
    }

    // Sends `linea` every `cada_ms` from a thread of its own until stopped.
    void alimentar(const QByteArray &linea, int cada_ms = 50)
    {
        parar_alimentador();
        {
            std::lock_guard g(m_);
            linea_ = linea;
        }
        sigue_ = true;
        hilo_ = std::thread([this, cada_ms] {
            while (sigue_) {
                QByteArray l;
                {
                    std::lock_guard g(m_);
                    l = linea_;
                }
                enviar(l);
                std::this_thread::sleep_for(std::chrono::milliseconds(cada_ms));
            }
        });
    }
    void cambiar_linea(const QByteArray &linea)
    {
        std::lock_guard g(m_);
        linea_ = linea;
    }
    void parar_alimentador()
    {
        sigue_ = false;
        if (hilo_.joinable())
            hilo_.join();
    }

    // The cable pulled: the program's next read fails.
    void cerrar_maestro()
    {
        if (maestro >= 0)
            ::close(maestro);
        maestro = -1;
    }

    int maestro = -1;
    QString puerto;

private:
    std::thread hilo_;
    std::atomic<bool> sigue_{false};
    std::mutex m_;
    QByteArray linea_;
};
