#pragma once
// The day bounds of a period, shared by the listings and sums that take one. Not part of the
// store's interface.

#include <QString>
#include <QVariantList>

namespace periodos {

// Appends to `sql` the inclusive day bounds that are given and their parameters to `p` in order;
// an empty bound adds nothing. Each bound counts by its first 10 characters. A bound that is a
// calendar day becomes a text range on the stored timestamp (" AND col >= 'yyyy-MM-dd'" and
// " AND col < 'the next day'"), so that the column's index is used; any other text is compared
// as it stands with date(col). `columna` is always a column name written in our own code.
void acotar_por_dia(QString &sql, QVariantList &p, const QString &columna,
                    const QString &fecha_inicio, const QString &fecha_fin);

} // namespace periodos
