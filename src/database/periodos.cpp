#include "database/periodos.h"

namespace periodos {

void acotar_por_dia(QString &sql, QVariantList &p, const QString &columna,
                    const QString &fecha_inicio, const QString &fecha_fin)
{
    if (!fecha_inicio.isEmpty()) {
        sql += QStringLiteral(" AND date(%1) >= date(?)").arg(columna);
        p << fecha_inicio;
    }
    if (!fecha_fin.isEmpty()) {
        sql += QStringLiteral(" AND date(%1) <= date(?)").arg(columna);
        p << fecha_fin;
    }
}

} // namespace periodos
