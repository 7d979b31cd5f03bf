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
    const int primario = codigo_ & 0xff;
    return primario == SQLITE_BUSY || primario == SQLITE_LOCKED;
}
