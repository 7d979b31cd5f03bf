#pragma once
// Window icons drawn from an emoji that says what the window does ("🏪" business data, "🔑"
// permissions, …). Each emoji is drawn once per process; a window opens without an icon rather
// than fail.

#include <QIcon>
#include <QString>

class QWidget;

// Side of the square canvas the emoji is drawn on, in pixels.
inline constexpr int LADO_DEL_ICONO = 128;

// The icon for the emoji, from the cache or drawn (in the colour emoji font) and cached; an empty
// icon when it cannot be drawn.
QIcon icono_para_emoji(const QString &emoji);

// Sets the window's icon; any failure is ignored.
void poner_icono_ventana(QWidget *ventana, const QString &emoji);
