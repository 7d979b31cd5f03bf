/*
 * Classifies SQLite result codes and turns exceptions into text for the screen. The constraint
 * predicates compare the whole extended code kept in ErrorBaseDatos, while the lock predicate and
 * frase_de_sqlite reduce it to its primary code first. texto_del_error asks for a Spanish sentence
 * only when the exception is an ErrorBaseDatos, and otherwise passes the exception's own text on.
 */
#include "nucleo/errores.h"

#include <sqlite3.h>

bool ErrorBaseDatos::es_unicidad() const
{
    return codigo_ == SQLITE_CONSTRAINT_UNIQUE || codigo_ == SQLITE_CONSTRAINT_PRIMARYKEY;
}

bool ErrorBaseDatos::es_llave_foranea() const
{
    return codigo_ == SQLITE_CONSTRAINT_FOREIGNKEY;
}

bool ErrorBaseDatos::es_bloqueo() const
{
    // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xff gives 5, SQLITE_BUSY.
    const int primario = codigo_ & 0xff;
    return primario == SQLITE_BUSY || primario == SQLITE_LOCKED;
}

namespace {

QString frase_de_sqlite(int codigo)
{
    switch (codigo & 0xff) {
    case SQLITE_NOTADB:
        return QStringLiteral("El archivo no es una base de datos (o está cifrado).");
    case SQLITE_CORRUPT:
        return QStringLiteral("El archivo de la base de datos está dañado.");
    case SQLITE_FULL:
        return QStringLiteral("El disco está lleno: no queda espacio para guardar.");
    case SQLITE_READONLY:
        return QStringLiteral("El archivo o su carpeta son de solo lectura: no se puede escribir "
                              "en ellos.");
    case SQLITE_CANTOPEN:
        return QStringLiteral("No se pudo abrir el archivo: no existe, o no hay permiso para "
                              "leerlo o para escribir en su carpeta.");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("La base de datos está ocupada por otro programa o por otra caja; "
                              "espera un momento y vuelve a intentarlo.");
    default:
        // Empty means there is no sentence for this code, and texto_del_error then returns
        // SQLite's text alone.
        return QString();
    }
}

} // namespace

QString texto_del_error(const std::exception &e)
{
    const QString texto = QString::fromUtf8(e.what());
    if (const auto *bd = dynamic_cast<const ErrorBaseDatos *>(&e)) {
        const QString frase = frase_de_sqlite(bd->codigo());
        if (!frase.isEmpty())
            return frase + QStringLiteral("\n\nDetalle: ") + texto;
    }
    return texto;
}
