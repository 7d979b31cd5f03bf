#pragma once
// The small pictures the style sheets draw standard widgets' state with: the tick of a checked
// box and the arrows of number fields, drop-downs and date fields. A sheet can only show a state
// with an image file, so each is drawn once per colour into a folder that lasts as long as the
// program, and the sheet names it by its path.

#include <QString>

enum class Indicador { Palomita, FlechaArriba, FlechaAbajo };

// "url(<path>)" of the picture in `color` (a "#rrggbb" text), ready for a sheet's `image:`;
// an empty text when it could not be drawn (the sheet then falls back to a plain box).
QString url_de_indicador(Indicador que, const QString &color);
