#pragma once
// What came back of a sale, laid on the sale as it is read. Not part of the store's interface:
// shared by the sales and returns sources.

#include "database/conexion.h"
#include "database/constantes_ventas.h"

namespace devoluciones_internas {

// Adds to the sale row `devuelto` (the refunds) and `reembolsado` (the part of them paid back in
// cash), and to each line something came back of `cantidad_devuelta` and `reembolso`.
void anotar_devoluciones(Conexion &cur, VentaConDetalle &venta);

} // namespace devoluciones_internas
