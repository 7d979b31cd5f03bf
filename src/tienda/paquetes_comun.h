#pragma once
// The packages' figures without a window: the saving of a package, the loose total of a list of
// articles and the summary line of the package form.

#include "database/fila.h"

#include <QString>
#include <optional>

namespace paquetes_comun {

// Prices closer than this are the same price.
inline constexpr double TOLERANCIA_PRECIO = 0.004;

// 0 without a special price, else the larger of 0 and loose total − special price.
double ahorro_de(const Fila &paquete);
// "Cuaderno (A4 / Azul)".
QString nombre_de_articulo(const Fila &articulo);
// Sum of quantity × effective sale price, rounded to cents.
double precio_normal(const Filas &articulos);
// "Sueltos: $120.00  ·  Se ahorra $30.00", or the warning of a dearer package.
QString resumen(double normal, std::optional<double> especial);
// Whether a special price is dearer than the loose articles.
bool mas_caro(double normal, std::optional<double> especial);

} // namespace paquetes_comun
