#pragma once
// The text search of the history listings, shared by the sources that page a history. Not part of
// the store's interface.

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace busqueda_texto {

// The LIKE pattern of a typed text, trimmed: "%" and "_" are the shop's own characters (a "50%"
// label), so they are matched as typed, escaped with a backslash (every LIKE that uses it names
// it as ESCAPE). A null text for an empty one.
QString patron_de(const QString &texto);

// Appends to `sql` " AND (...)": the row is kept when any of `columnas` contains the trimmed
// `texto` without regard to case (an empty column contains nothing); its parameters go to `p`.
// An empty text adds nothing. `columnas` are always column names written in our own code.
void contiene_en(QString &sql, QVariantList &p, const QString &texto, const QStringList &columnas);

} // namespace busqueda_texto
