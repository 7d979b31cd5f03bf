#pragma once
// Helpers shared by the stock-movement, purchase, log and summary sources. Not part of the
// store's interface.

#include "database/conexion.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace movimientos_internos {

// The conditions of a period on the day of one stored timestamp: " AND date(col) >= ?" and/or
// " AND date(col) <= ?" for the bounds that are given (each taken by its first 10 characters),
// with their parameters in order. `columna` is always a column name written in our own code.
struct FiltroPeriodo
{
    QString sql;
    QVariantList parametros;
};
FiltroPeriodo filtro_periodo(const QString &columna, const QString &fecha_inicio,
                             const QString &fecha_fin);

// An expiry date as it is stored: "YYYY-MM-DD", or QVariant() for none (null or empty). Accepts a
// QDate, a QDateTime (its date) or a text whose first 10 characters, once trimmed, read as an ISO
// date (also its compact and week forms). Anything else is refused with the store's sentence.
QVariant fecha_de_caducidad(const QVariant &fecha);

// The receiving rule of an expiry date, run before the delivered quantity is added: a delivery
// with a date keeps the earlier date while goods of the variant remain, else it takes the new one;
// a delivery without a date clears the date of a counted variant that had nothing left.
// `fecha` is already normalised. A missing variant is left alone. Never commits.
void caducidad_al_recibir(Conexion &cur, qint64 variante_id, const QVariant &fecha);

} // namespace movimientos_internos
