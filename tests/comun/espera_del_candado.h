#pragma once
// Tells when a connection is waiting for the write lock that another connection holds: while the
// object lives, SQLite's busy handler on that connection counts its waits, and keeps waiting (up
// to a minute, as the busy time-out would) or, with `esperar` false, gives up at once. A test lets
// the lock go once the operation it tests is really waiting, and knows that an operation never
// asked for the lock from the count, never from a guessed moment that a busy machine outruns.

#include "database/database.h"
#include "database/espera_breve.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <sqlite3.h>
#include <thread>

class EsperaDelCandado
{
public:
    explicit EsperaDelCandado(Conexion &c, bool esperar = true) : db_(c.handle()), esperar_(esperar)
    {
        sqlite3_busy_handler(db_, &EsperaDelCandado::al_esperar, this);
    }
    // The connection's own wait comes back.
    ~EsperaDelCandado() { espera_breve::esperar_el_candado(db_); }
    EsperaDelCandado(const EsperaDelCandado &) = delete;
    EsperaDelCandado &operator=(const EsperaDelCandado &) = delete;

    bool esperando() const { return veces_ > 0; }

    // Returns once the connection has waited for the lock, or once `termino` is set (the
    // operation ended without waiting: then the test has found what it looks for).
    void hasta_que_espere(const std::atomic<bool> &termino) const
    {
        while (!esperando() && !termino)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    static int al_esperar(void *yo, int veces)
    {
        auto *espera = static_cast<EsperaDelCandado *>(yo);
        ++espera->veces_;
        if (!espera->esperar_)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return veces < 30000 ? 1 : 0;
    }

    sqlite3 *db_;
    const bool esperar_;
    std::atomic<int> veces_{0};
};

// Another register at work: a connection of its own on `ruta` takes the write lock, does
// `trabajo` under it (one group of operations, as a phone's operation is) and commits once
// `operacion`, run here on `db`, is waiting for that lock. Rethrows what `operacion` threw;
// returns whether it waited, which it must have done for the test to mean anything.
inline bool con_otra_caja_escribiendo(Database &db, const QString &ruta,
                                      const std::function<void(Database &)> &trabajo,
                                      const std::function<void()> &operacion)
{
    EsperaDelCandado espera(*db.conn);
    std::atomic<bool> tomado{false}, termino{false};
    std::exception_ptr de_la_otra;
    std::thread otra_caja([&] {
        try {
            Database otra(ruta);
            EscrituraAgrupada grupo(otra);
            trabajo(otra);
            tomado = true;
            espera.hasta_que_espere(termino);
            grupo.commit();
        } catch (...) {
            de_la_otra = std::current_exception();
            tomado = true;
        }
    });
    while (!tomado)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::exception_ptr de_la_operacion;
    try {
        operacion();
    } catch (...) {
        de_la_operacion = std::current_exception();
    }
    termino = true;
    otra_caja.join();
    if (de_la_otra)
        std::rethrow_exception(de_la_otra);
    if (de_la_operacion)
        std::rethrow_exception(de_la_operacion);
    return espera.esperando();
}
