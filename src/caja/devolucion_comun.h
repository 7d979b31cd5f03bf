#pragma once
// The returns dialog's texts. What a return gives back is the store's own computation
// (`Database::calcular_devolucion`), the one its recording runs, so the figure shown before
// confirming is exactly the one recorded.

#include "database/constantes_ventas.h"

#include <QString>

namespace devolucion_comun {

// "Se van a devolver …" with the refund's parts.
QString pregunta_confirmar(int renglones, qint64 venta_id, const CalculoDevolucion &r);

// The refund line under the return list: "A REEMBOLSAR: $…", with the parts on a credit sale.
QString linea_reembolso(const CalculoDevolucion &r);

} // namespace devolucion_comun
