#include "database/periodos.h"

#include <QDate>

namespace periodos {

namespace {

// The calendar day a bound names, or an invalid date.
QDate dia_de(const QString &dia)
{
    if (dia.size() != 10)
        return {};
    return QDate::fromString(dia, QStringLiteral("yyyy-MM-dd"));
}

} // namespace

void acotar_por_dia(QString &sql, QVariantList &p, const QString &columna,
                    const QString &fecha_inicio, const QString &fecha_fin)
{
    // Stored timestamps begin with their day as "yyyy-MM-dd", so comparing the whole text with a
    // day gives the same rows as comparing date(col), without hiding the column from its index.
    if (!fecha_inicio.isEmpty()) {
        const QString desde = fecha_inicio.left(10);
        if (dia_de(desde).isValid()) {
            sql += QStringLiteral(" AND %1 >= ?").arg(columna);
            p << desde;
        } else {
            sql += QStringLiteral(" AND date(%1) >= ?").arg(columna);
            p << desde;
        }
    }
    if (!fecha_fin.isEmpty()) {
        const QString hasta = fecha_fin.left(10);
        const QDate dia = dia_de(hasta);
        if (dia.isValid()) {
            sql += QStringLiteral(" AND %1 < ?").arg(columna);
            p << dia.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
        } else {
            sql += QStringLiteral(" AND date(%1) <= ?").arg(columna);
            p << hasta;
        }
    }
}

} // namespace periodos
