/*
 * Turns a typed text into a SQL condition with bound parameters, using LIKE for pure ASCII text
 * and a Unicode-aware function otherwise.
 */
#include "database/busqueda_texto.h"

namespace busqueda_texto {

namespace {

bool es_ascii(const QString &t)
{
    for (const QChar c : t)
        if (c.unicode() > 0x7f)
            return false;
    return true;
}

} // namespace

QString patron_de(const QString &texto)
{
    QString t = texto.trimmed();
    if (t.isEmpty())
        return QString();
    // Backslashes must be doubled first, or the ones added below would be doubled too; "50%" ends
    // as "%50\%%".
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    t.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QStringLiteral("%") + t + QStringLiteral("%");
}

void contiene_en(QString &sql, QVariantList &p, const QString &texto, const QStringList &columnas)
{
    const QString t = texto.trimmed();
    if (t.isEmpty() || columnas.isEmpty())
        return;
    QStringList partes;
    if (es_ascii(t)) {
        // SQLite's own LIKE folds ASCII letters, and runs at the engine's speed.
        const QString patron = patron_de(t);
        for (const QString &c : columnas) {
            partes << QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(c);
            p << patron;
        }
    } else {
        // Accented capitals need Unicode's lower case on both sides.
        const QString bajas = t.toLower();
        for (const QString &c : columnas) {
            // Not a SQLite built-in, so the connection running the statement must have this
            // function registered.
            partes << QStringLiteral("contiene_en_minusculas(%1, ?)").arg(c);
            p << bajas;
        }
    }
    // AND binds tighter than OR, hence the parentheses; `sql` must already end in a WHERE
    // condition.
    sql += QStringLiteral(" AND (") + partes.join(QStringLiteral(" OR ")) + QStringLiteral(")");
}

} // namespace busqueda_texto
