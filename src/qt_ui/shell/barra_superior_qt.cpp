#include "qt_ui/shell/barra_superior_qt.h"

#include "qt_ui/kit/pantalla_qt.h"

#include <QEvent>
#include <QLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {

// What a shortened button keeps: the whole text the program last gave it and its short form.
const char *const TEXTO_COMPLETO = "texto_completo_de_barra";
const char *const TEXTO_CORTO = "texto_corto_de_barra";

// The width `b` wants with `texto` instead of the text it shows (the rest of its hint is its
// padding and border, which do not change).
int ancho_con_texto(const QPushButton *b, const QString &texto)
{
    const QFontMetrics fm = b->fontMetrics();
    return b->sizeHint().width() - fm.size(Qt::TextShowMnemonic, b->text()).width()
           + fm.size(Qt::TextShowMnemonic, texto).width();
}

} // namespace

QString texto_entero_de_barra(const QPushButton *b)
{
    const QVariant completo = b->property(TEXTO_COMPLETO);
    if (completo.isValid() && b->text() == b->property(TEXTO_CORTO).toString())
        return completo.toString();
    return b->text();
}

QString texto_corto_de_barra(const QString &completo)
{
    const QString limpio = completo.trimmed();
    const QString icono = limpio.section(QLatin1Char(' '), 0, 0);
    if (icono.isEmpty() || icono == limpio || icono.at(0).isLetterOrNumber())
        return completo;
    static const QRegularExpression cuenta(QStringLiteral("\\((\\d+)\\)$"));
    const QRegularExpressionMatch m = cuenta.match(limpio);
    return m.hasMatch() ? icono + QLatin1Char(' ') + m.captured(1) : icono;
}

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
                                   EtiquetaQueSeEncoge *negocio, EtiquetaQueSeEncoge *empleado,
                                   const QList<QPushButton *> &cortos)
    : QObject(marco), marco_(marco), barra_(barra), negocio_(negocio), empleado_(empleado),
      cortos_(cortos)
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

int RepartoDeLaBarra::resto_para_los_nombres(bool corto)
{
    // What everything but the two names takes, as the row lays it out; each name shown takes
    // its width and one spacing more.
    QLayout *fila = barra_->layout();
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
        auto *boton = qobject_cast<QPushButton *>(item->widget());
        if (boton && cortos_.contains(boton))
            otros += ancho_con_texto(boton, corto ? boton->property(TEXTO_CORTO).toString()
                                                  : texto_entero_de_barra(boton));
        else
            otros += item->sizeHint().width();
    }
    otros += std::max(0, llenos - 1) * espacio;
    return marco_->viewport()->width() - otros - 2 * espacio;
}

void RepartoDeLaBarra::poner_textos(bool corto)
{
    for (QPushButton *b : cortos_) {
        const QString texto =
            corto ? b->property(TEXTO_CORTO).toString() : texto_entero_de_barra(b);
        if (b->text() != texto)
            b->setText(texto);
    }
}

void RepartoDeLaBarra::repartir()
{
    QLayout *fila = barra_->layout();
    if (!fila)
        return;
    // The whole texts the program set since the last time, with their short forms.
    for (QPushButton *b : cortos_) {
        const QString completo = texto_entero_de_barra(b);
        if (!b->property(TEXTO_COMPLETO).isValid()
            || b->property(TEXTO_COMPLETO).toString() != completo) {
            b->setProperty(TEXTO_COMPLETO, completo);
            b->setProperty(TEXTO_CORTO, texto_corto_de_barra(completo));
            b->setToolTip(completo);
        }
    }

    const int espacio = std::max(0, fila->spacing());
    const auto reparto = [&](int resto) {
        return repartir_nombres(resto + espacio, negocio_->sizeHint().width() + espacio,
                                ancho_del_primer_nombre(negocio_) + espacio,
                                empleado_->sizeHint().width(), ancho_del_primer_nombre(empleado_));
    };
    // The buttons keep their whole texts while the employee's whole name still fits beside them.
    const Reparto entero = reparto(resto_para_los_nombres(false));
    const bool corto = !cortos_.isEmpty() && entero.empleado < empleado_->sizeHint().width();
    poner_textos(corto);
    const Reparto r = corto ? reparto(resto_para_los_nombres(true)) : entero;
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
