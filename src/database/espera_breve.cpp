#include "database/espera_breve.h"

#include <algorithm>
#include <cstdint>
#include <sqlite3.h>
#include <thread>

namespace espera_breve {

namespace {

using Reloj = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// When the statement now waiting on this thread began to wait. SQLite calls the handler with
// `veces` 0 at the first wait of each step, and a thread runs one step at a time, so one clock per
// thread serves every connection it uses.
thread_local Reloj::time_point inicio_de_la_espera;

int al_hallarlo_tomado(void *presupuesto_ms, int veces)
{
    const auto ahora = Reloj::now();
    if (veces == 0)
        inicio_de_la_espera = ahora;
    const milliseconds presupuesto(reinterpret_cast<std::intptr_t>(presupuesto_ms));
    const auto siguiente =
        pausa(std::chrono::duration_cast<microseconds>(ahora - inicio_de_la_espera), presupuesto);
    if (siguiente <= microseconds::zero())
        return 0;
    std::this_thread::sleep_for(siguiente);
    return 1;
}

} // namespace

microseconds pausa(microseconds esperado, milliseconds presupuesto)
{
    const microseconds resta = presupuesto - esperado;
    if (resta <= microseconds::zero())
        return microseconds::zero();
    const microseconds paso = std::clamp<microseconds>(esperado / 20, microseconds(50), milliseconds(20));
    return std::min(paso, resta);
}

void esperar_el_candado(sqlite3 *db, int milisegundos)
{
    sqlite3_busy_handler(db, &al_hallarlo_tomado,
                         reinterpret_cast<void *>(static_cast<std::intptr_t>(milisegundos)));
}

} // namespace espera_breve
