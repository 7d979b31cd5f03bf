#pragma once
// A write of another connection that waits for the readers to leave: while the test holds a read
// lock on the file, the write is started in a thread of its own on a Database of its own and
// is left waiting to commit, which keeps any new reader out until the test lets go.

#include "database/conexion.h"
#include "database/database.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

class EscrituraEnEspera
{
public:
    // Whether another connection could start reading the file now.
    static bool se_puede_leer(const QString &ruta)
    {
        Conexion otra(ruta);
        try {
            otra.ejecutar_script(QStringLiteral("BEGIN"));
            otra.escalar(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1"));
            otra.ejecutar_script(QStringLiteral("ROLLBACK"));
            return true;
        } catch (const ErrorBaseDatos &) {
            return false;
        }
    }

    // Starts `escribir` and returns once it waits to commit (no new reader can come in) or
    // gave up; `esperando()` says which.
    EscrituraEnEspera(const QString &ruta, std::function<void(Database &)> escribir)
        : hilo_([this, ruta, escribir] {
            try {
                Database otra(ruta);
                escribir(otra);
                hecha_ = true;
            } catch (const std::exception &e) {
                fallo_ = QString::fromUtf8(e.what());
            }
            terminada_ = true;
        })
    {
        for (int i = 0; i < 3000 && !terminada_ && se_puede_leer(ruta); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        esperando_ = !terminada_ && !se_puede_leer(ruta);
    }
    ~EscrituraEnEspera()
    {
        if (hilo_.joinable())
            hilo_.join();
    }

    bool esperando() const { return esperando_; }
    bool hecha() const { return hecha_; }
    // Waits for the write to end (the test has let go of its read lock); true when it committed.
    bool terminar()
    {
        if (hilo_.joinable())
            hilo_.join();
        return hecha_;
    }
    QString fallo() const { return fallo_; }

private:
    std::atomic<bool> hecha_{false}, terminada_{false};
    bool esperando_ = false;
    QString fallo_;
    std::thread hilo_;
};
