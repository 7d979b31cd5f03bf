#pragma once
// Cell readers the tables share for their columns: a field as it is, a field or a dash when it
// is blank, and a field in lower case for a sort that ignores capitals.

#include "database/fila.h"

#include <QString>
#include <QVariant>

// `texto`, or a dash when it is blank (spaces count as blank).
inline QString texto_o_raya(const QString &texto)
{
    return texto.trimmed().isEmpty() ? QStringLiteral("—") : texto;
}

// The field `campo` as it is.
inline auto campo_texto(const char *campo)
{
    return [c = QString::fromLatin1(campo)](const Fila &f) -> QVariant { return f.texto(c); };
}

// The field `campo`, or a dash when it is blank.
inline auto campo_o_raya(const char *campo)
{
    return [c = QString::fromLatin1(campo)](const Fila &f) -> QVariant {
        return texto_o_raya(f.texto(c));
    };
}

// The field `campo` in lower case: a sort that ignores capitals.
inline auto campo_en_minusculas(const char *campo)
{
    return [c = QString::fromLatin1(campo)](const Fila &f) -> QVariant {
        return f.texto(c).toLower();
    };
}
