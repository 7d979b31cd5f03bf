#include "database/lectura_repartida.h"
#include "database/cambios_publicados.h"
#include "database/conexion.h"

#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <sqlite3.h>
#include <system_error>
#include <thread>
#include <vector>

namespace lectura_repartida {

namespace {

std::atomic<long long> leidas_aparte{0};

// Takes the file's read lock (a transaction begun reads nothing until its first statement).
void tomar_lectura(Conexion &c)
{
    c.escalar(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1"));
}

// Whether another connection that takes its read lock now sees what `principal` sees; takes
// `principal`'s own read lock first when its transaction has read nothing yet.
bool se_puede_repartir(Conexion &principal)
{
    sqlite3 *db = principal.handle();
    if (!db || !principal.en_transaccion())
        return false;
    if (sqlite3_txn_state(db, "main") == SQLITE_TXN_NONE)
        tomar_lectura(principal);
    if (sqlite3_txn_state(db, "main") != SQLITE_TXN_READ)
        return false;
    const QString ruta = principal.ruta();
    if (ruta.isEmpty() || ruta.startsWith(QLatin1Char(':')) || ruta.startsWith(QLatin1String("file:")) ||
        !QFileInfo(ruta).isFile())
        return false;
    return !leer_cabecera(db).wal;
}

// Reads piece `i` on a connection of its own; false when it could not be read there.
bool leer_aparte(const QString &ruta, const CabeceraDeArchivo &cabecera, int i,
                 const std::function<void(Conexion &, int)> &pieza) noexcept
{
    try {
        // Opened in this thread, which is the only one that uses it; it never waits for the lock.
        Conexion c(ruta);
        c.ejecutar_script(QStringLiteral("BEGIN"));
        tomar_lectura(c);
        // The same file and the same state of it: the same change counter and schema.
        if (!(leer_cabecera(c.handle()) == cabecera))
            return false;
        pieza(c, i);
        c.ejecutar_script(QStringLiteral("ROLLBACK"));
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

int piezas()
{
    const unsigned nucleos = std::thread::hardware_concurrency();
    return int(std::clamp(nucleos, 1u, 4u));
}

void repartir(Conexion &principal, int n, const std::function<void(Conexion &, int)> &pieza)
{
    if (n <= 1 || !se_puede_repartir(principal)) {
        for (int i = 0; i < n; ++i)
            pieza(principal, i);
        return;
    }
    const QString ruta = principal.ruta();
    const CabeceraDeArchivo cabecera = leer_cabecera(principal.handle());
    std::vector<char> leida(size_t(n), 0);
    {
        std::vector<std::jthread> hilos;
        hilos.reserve(size_t(n - 1));
        for (int i = 1; i < n; ++i) {
            try {
                hilos.emplace_back(
                    [&, i] { leida[size_t(i)] = leer_aparte(ruta, cabecera, i, pieza); });
            } catch (const std::system_error &) {
                // No thread to be had: the piece is read here with the others left.
            }
        }
        // Piece 0 here meanwhile; leaving by its failure still waits for the other threads.
        pieza(principal, 0);
    }
    for (int i = 1; i < n; ++i) {
        if (leida[size_t(i)])
            leidas_aparte.fetch_add(1, std::memory_order_relaxed);
        else
            pieza(principal, i);
    }
}

long long piezas_leidas_aparte()
{
    return leidas_aparte.load(std::memory_order_relaxed);
}

} // namespace lectura_repartida
