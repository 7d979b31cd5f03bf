#pragma once
// Cell readers the catalogue's tables share for their columns.

#include "database/fila.h"

#include <QString>
#include <QVariant>

// The field `campo` in lower case: a sort that ignores capitals.
inline auto campo_en_minusculas(const char *campo)
{
    return [c = QString::fromLatin1(campo)](const Fila &f) -> QVariant { return f.texto(c).toLower(); };
}
