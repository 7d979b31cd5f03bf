/*
 * Builds the counter's buttons, reads columns a row may lack and sizes dialogs against the window
 * behind them, through independent functions that keep no state of their own.
 */
#include "qt_ui/caja/piezas_caja_qt.h"

#include "qt_ui/kit/ayudas_qt.h"
#include "qt_ui/kit/estilos_qt.h"

#include <QDialog>
#include <QLayout>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace caja_qt {

QPushButton *_boton(const QString &texto, const QString &fondo, std::function<void()> al_pulsar,
                    const QString &color_texto, bool grande, QWidget *padre)
{
    auto *b = new QPushButton(texto, padre);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(grande ? 46 : 34);
    QString estilo = estilo_boton(fondo, color_texto);
    if (grande) {
        QFont f = b->font();
        f.setPointSize(PT_MEDIANA);
        b->setFont(f);
        // Appended after the base style because, between rules with the same selector, the later
        // one wins.
        estilo += QStringLiteral("QPushButton { font-size: %1pt; padding: 10px 24px; }")
                      .arg(PT_MEDIANA);
    }
    b->setStyleSheet(estilo);
    const QString ayuda = ayuda_de(texto);
    if (!ayuda.isEmpty())
        b->setToolTip(ayuda);
    // An empty function is not connected, since calling it on a click would throw
    // std::bad_function_call.
    if (al_pulsar)
        QObject::connect(b, &QPushButton::clicked, b, [al_pulsar = std::move(al_pulsar)] { al_pulsar(); });
    return b;
}

QVariant _columna(const Fila &fila, const QString &nombre, const QVariant &por_omision)
{
    return fila.contiene(nombre) ? fila[nombre] : por_omision;
}

void _ancho_proporcional(QDialog *dialogo, QWidget *padre, double parte)
{
    QWidget *detras = padre ? padre->window() : nullptr;
    if (!dialogo || !detras)
        return;
    // With a window 1000 px wide and a share of 0.62 this gives 620, or 700 if that is the
    // dialog's minimum.
    const int ancho = std::max(dialogo->minimumWidth(), int(std::lround(detras->width() * parte)));
    int alto = dialogo->sizeHint().height();
    // Wrapped text grows taller as it gets narrower, so the height is asked for the width just
    // chosen.
    if (QLayout *capa = dialogo->layout(); capa && capa->hasHeightForWidth())
        alto = std::max(alto, capa->totalHeightForWidth(ancho));
    dialogo->resize(ancho, alto);
}

} // namespace caja_qt
