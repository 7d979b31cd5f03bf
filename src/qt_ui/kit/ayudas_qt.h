#pragma once
// One-line help for the counter buttons whose use does not follow from their name. Buttons
// such as "Guardar", "Cancelar", "Cerrar", "Quitar" or "Aceptar" have none.

#include <QHash>
#include <QString>

// Normalised button text → tooltip.
const QHash<QString, QString> &AYUDAS_BOTONES();

// The text as looked up: counters in parentheses become a blank; only letters, digits,
// separators, blanks, "-" and "/" are kept (emoji and symbols go); blanks collapsed, trimmed and
// lower-cased, accents kept. "📋 En espera (3)" → "en espera".
QString texto_normalizado(const QString &texto);

// The tooltip for a button text, or an empty text when the button needs none.
QString ayuda_de(const QString &texto);
