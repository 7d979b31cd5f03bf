#pragma once
// The line pricer's rule over a list of promotion rows, for a computer that has no store to ask
// (the remote registers): the shop's own pricer runs this same code over the rows it reads, so
// both price a line alike.

#include "database/constantes_precios.h"
#include "database/fila.h"

#include <QDateTime>
#include <QString>
#include <optional>

// The best single rule for one line (see Database::calcular_subtotal_linea) among `promociones`
// (rows of the promotions table with at least the columns the pricer reads; another product's
// own promotions are passed over), on the local date of `ahora`.
SubtotalDeLinea precio_de_linea(const Filas &promociones, std::optional<qint64> producto_id,
                                const QString &categoria, double cantidad,
                                double precio_unitario, double descuento_cliente_porcentaje,
                                const QDateTime &ahora);
