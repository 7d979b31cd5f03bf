#pragma once
// Module-level helpers of the data store: whole pesos and name keys.

#include <QString>

// Nearest whole peso, halves up: floor(monto + 0.5) (10.5 → 11, −2.5 → −2).
double redondear_moneda(double monto);
// Canonical decomposition without non-spacing marks ("Ñandú" → "Nandu"); not recomposed.
QString _sin_acentos(const QString &texto);
// Comparison key of a person's name: no accents, case-folded, blanks collapsed and trimmed.
QString _clave_de_nombre(const QString &nombre);
