#pragma once
// Pieces the counter's dialogs share: their buttons, optional columns of rows and the width they
// take over the window behind them.

#include "database/fila.h"

#include <QVariant>
#include <functional>

class QDialog;
class QPushButton;
class QWidget;

namespace caja_qt {

// Milliseconds between two looks at the scale reader in the quantity dialog.
inline constexpr int MS_ENTRE_PESADAS = 200;
// Side of the business logo in the payment dialog (the logo functions' LADO_LOGO).
inline constexpr int ALTO_LOGO_COBRO = 132;

// A push button of the counter: pointing hand, at least 46 px high with a 14-point font and
// padding 10 × 24 when `grande` (else 34 px), the style of estilo_boton, the button help as
// tooltip when it has one; a click runs `al_pulsar`.
QPushButton *_boton(const QString &texto, const QString &fondo,
                    std::function<void()> al_pulsar = {},
                    const QString &color_texto = QStringLiteral("white"), bool grande = false,
                    QWidget *padre = nullptr);

// The named column of a row, or `por_omision` when the row lacks it.
QVariant _columna(const Fila &fila, const QString &nombre, const QVariant &por_omision = QVariant());

// The dialog as wide as `parte` of the window behind it (never under its minimum width) and as
// tall as its contents ask.
void _ancho_proporcional(QDialog *dialogo, QWidget *padre, double parte = 0.62);

} // namespace caja_qt
