#include "qt_ui/shell/barra_superior_qt.h"

#include "qt_ui/kit/pantalla_qt.h"

#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

Reparto repartir_nombres(int resto, int negocio_entero, int negocio_minimo, int empleado_entero,
                         int empleado_minimo)
{
    empleado_minimo = std::min(empleado_minimo, empleado_entero);
    negocio_minimo = std::min(negocio_minimo, negocio_entero);
    if (resto >= negocio_entero + empleado_entero)
        return {negocio_entero, empleado_entero};
    if (resto - empleado_entero >= negocio_minimo)
        return {resto - empleado_entero, empleado_entero};
    // Not even the business's first word fits: it leaves its room to the employee.
    return {0, std::clamp(resto, empleado_minimo, empleado_entero)};
}

int ancho_del_primer_nombre(const EtiquetaQueSeEncoge *etiqueta)
{
    const QString completo = etiqueta->texto_completo().trimmed();
    const QString primero = completo.section(QLatin1Char(' '), 0, 0);
    const QString corto = primero == completo ? completo : primero + QChar(0x2026);
    return etiqueta->fontMetrics().horizontalAdvance(corto) + 6;
}

RepartoDeLaBarra::RepartoDeLaBarra(QScrollArea *marco, QWidget *barra,
                                   EtiquetaQueSeEncoge *negocio, EtiquetaQueSeEncoge *empleado)
    : QObject(marco), marco_(marco), barra_(barra), negocio_(negocio), empleado_(empleado)
{
    marco_->viewport()->installEventFilter(this);
    barra_->installEventFilter(this);
    connect(marco_->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            &RepartoDeLaBarra::ajustar_alto);
    ajustar_alto();
}

bool RepartoDeLaBarra::eventFilter(QObject *objeto, QEvent *evento)
{
    if ((objeto == marco_->viewport() && evento->type() == QEvent::Resize)
        || (objeto == barra_ && evento->type() == QEvent::LayoutRequest))
        repartir();
    return QObject::eventFilter(objeto, evento);
}

void RepartoDeLaBarra::repartir()
{
    QLayout *fila = barra_->layout();
    if (!fila)
        return;
    // What everything but the two names takes, as the row lays it out; each name shown takes
    // its width and one spacing more.
    const QMargins m = fila->contentsMargins();
    const int espacio = std::max(0, fila->spacing());
    int otros = m.left() + m.right();
    int llenos = 0;
    for (int i = 0; i < fila->count(); ++i) {
        QLayoutItem *item = fila->itemAt(i);
        if (item->widget() == negocio_ || item->widget() == empleado_)
            continue;
        if (item->spacerItem()) {
            otros += item->sizeHint().width();
            continue;
        }
        if (item->isEmpty())
            continue;
        ++llenos;
        otros += item->sizeHint().width();
    }
    otros += std::max(0, llenos - 1) * espacio;

    const int resto = marco_->viewport()->width() - otros - 2 * espacio;
    const Reparto r = repartir_nombres(resto + espacio, negocio_->sizeHint().width() + espacio,
                                       ancho_del_primer_nombre(negocio_) + espacio,
                                       empleado_->sizeHint().width(),
                                       ancho_del_primer_nombre(empleado_));
    negocio_->setVisible(r.negocio > 0);
    if (r.negocio > 0)
        negocio_->setFixedWidth(r.negocio - espacio);
    empleado_->setFixedWidth(r.empleado);
}

void RepartoDeLaBarra::ajustar_alto()
{
    // The scroll bar goes below the buttons, never over them.
    const QScrollBar *barra = marco_->horizontalScrollBar();
    const bool desplaza = barra->maximum() > barra->minimum();
    marco_->setFixedHeight(barra_->sizeHint().height()
                           + (desplaza ? barra->sizeHint().height() : 0));
}
