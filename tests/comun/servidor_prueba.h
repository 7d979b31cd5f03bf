#pragma once
// A stand-in HTTP server on 127.0.0.1 for the outside services, serving on its own thread.

#include <QString>
#include <httplib.h>

#include <functional>
#include <thread>

class ServidorDePrueba
{
public:
    explicit ServidorDePrueba(std::function<void(httplib::Server &)> rutas)
    {
        rutas(servidor_);
        puerto_ = servidor_.bind_to_any_port("127.0.0.1");
        // The socket already listens after the bind: early requests wait in its queue.
        hilo_ = std::thread([this] { servidor_.listen_after_bind(); });
        // stop() before the loop runs would be lost and the join would never end.
        while (!servidor_.is_running())
            std::this_thread::yield();
    }
    ~ServidorDePrueba()
    {
        servidor_.stop();
        if (hilo_.joinable())
            hilo_.join();
    }
    int puerto() const { return puerto_; }
    QString url(const char *ruta) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(puerto_).arg(QString::fromLatin1(ruta));
    }

private:
    httplib::Server servidor_;
    int puerto_ = 0;
    std::thread hilo_;
};
