#pragma once
// Font families named by the program (the shop's Windows fonts) mapped to the families installed
// here: the family itself when installed, else the first installed metric-compatible or look-alike
// substitute (Segoe UI → DejaVu Sans or Liberation Sans, Segoe UI Emoji → Noto Color Emoji,
// Courier New → Liberation Mono, …), else the name unchanged for Qt's own fallback.
// Needs a QGuiApplication.

#include <QString>
#include <QStringList>

QString familia_instalada(const QString &familia);

// The substitutes tried for a family, in order (empty when none is known).
QStringList sustitutos_de(const QString &familia);
