#pragma once
// Readers of an import report: its lists, how many entries each has, the money it took in.

#include "nucleo/registro.h"

#include <QString>
#include <array>
#include <vector>

namespace sincronizacion::bandeja {

// The lists of the import report, in the order they are written.
extern const std::array<const char *, 11> LISTAS;

std::vector<Registro> entradas(const Registro &r, const char *clave);
qsizetype cuantas(const Registro &r, const char *clave);
QString t(const Registro &e, const char *clave);
double n(const Registro &e, const char *clave);
// "Deuda anterior #n" when the entry names a debt, else "Venta #n".
QString cuenta(const Registro &e);
// Money of the payments applied whole, and of the part applied of those that did not fit.
double dinero_completo(const Registro &r);
double dinero_a_medias(const Registro &r);
// Entries the shop has to look at: refused payments, invalid operations, customers that were
// already there, corrections not applied.
qsizetype por_revisar(const Registro &r);
QString plural(qsizetype cuantos);

} // namespace sincronizacion::bandeja
