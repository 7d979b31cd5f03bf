#pragma once
// Helpers shared by the stock-movement, purchase, log and summary sources. Not part of the
// store's interface.

#include "database/conexion.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace movimientos_internos {

// The conditions of a period on the day of one stored timestamp (periodos::acotar_por_dia), with
// their parameters in order. `columna` is always a column name written in our own code.
struct FiltroPeriodo
{
    QString sql;
    QVariantList parametros;
};
FiltroPeriodo filtro_periodo(const QString &columna, const QString &fecha_inicio,
                             const QString &fecha_fin);

} // namespace movimientos_internos
