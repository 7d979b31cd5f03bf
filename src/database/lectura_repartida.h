#pragma once
// One long read split into pieces read at once, each on a connection of its own, all of them
// seeing the file as the caller's connection sees it.
//
// The shop's file keeps a rollback journal: while a connection holds its read lock no commit can
// reach the file, so another connection that takes its own read lock meanwhile reads the very
// same rows. A connection that cannot take it at once (a writer is waiting for the readers to
// leave) does not wait: its piece is read on the caller's connection after the others.

#include <functional>

class Conexion;

namespace lectura_repartida {

// Into how many pieces a long read is split on this machine (1: it is read whole).
int piezas();

// Reads pieza(c, i) for every i in [0, n): piece 0 on `principal` in this thread, the others at
// once on connections of their own in threads of their own. A piece that could not be read on
// its own connection (not the same snapshot to be had, a failure while reading) is read again on
// `principal`, so `pieza` must start its piece's answer afresh each time it is called. Only a
// failure on `principal` is thrown. Without a transaction open on `principal` (its read lock is
// taken here when it has read nothing yet), inside a write, with the file in WAL mode or not a
// file on disk, every piece is read on `principal`.
void repartir(Conexion &principal, int n, const std::function<void(Conexion &, int)> &pieza);

// How many pieces this process has read on connections of their own so far.
long long piezas_leidas_aparte();

} // namespace lectura_repartida
