#pragma once
// The day bounds of a period, shared by the listings and sums that take one. Not part of the
// store's interface.

#include <QString>
#include <QVariantList>

namespace periodos {

// Appends to `sql` the inclusive day bounds that are given, " AND date(col) >= date(?)" and/or
// " AND date(col) <= date(?)", and their parameters to `p` in order; an empty bound adds
// nothing. `columna` is always a column name written in our own code.
void acotar_por_dia(QString &sql, QVariantList &p, const QString &columna,
                    const QString &fecha_inicio, const QString &fecha_fin);

} // namespace periodos
