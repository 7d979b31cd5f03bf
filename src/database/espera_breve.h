#pragma once
// How a connection waits for the file's lock that another connection holds. SQLite's own busy
// time-out sleeps 1, 2, 5 … up to 100 ms between tries, so a quick read that meets the counter's
// commit sleeps on long after the lock is free, and a commit that waits for a reader to leave
// keeps new readers out while it sleeps. Ours looks again after a small part of what it has
// already waited: a short wait stays short, and a long one costs few wake-ups.

#include <chrono>

struct sqlite3;

namespace espera_breve {

// What every store connection waits in all before a statement fails with the lock error.
inline constexpr int ESPERA_DEL_CANDADO_MS = 5000;

// The pause before the next try, having waited `esperado` of a budget of `presupuesto`; zero
// means give up. A twentieth of the wait so far, between 50 µs and 20 ms, and never past the
// budget.
std::chrono::microseconds pausa(std::chrono::microseconds esperado, std::chrono::milliseconds presupuesto);

// Installs that wait on `db` with a budget of `milisegundos` for each statement, replacing any
// busy handler or time-out set before.
void esperar_el_candado(sqlite3 *db, int milisegundos = ESPERA_DEL_CANDADO_MS);

} // namespace espera_breve
