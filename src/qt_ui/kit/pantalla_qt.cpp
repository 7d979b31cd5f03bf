#include "qt_ui/kit/pantalla_qt.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>

namespace {
std::optional<QRect> area_sustituta;
} // namespace

std::optional<QRect> sustituir_area_disponible(std::optional<QRect> area)
{
    std::swap(area, area_sustituta);
    return area;
}

std::optional<QRect> area_disponible(const QWidget *widget)
{
    if (area_sustituta)
        return area_sustituta;
    QScreen *pantalla = widget ? widget->screen() : nullptr;
    if (!pantalla)
        pantalla = QGuiApplication::primaryScreen();
    if (!pantalla)
        return std::nullopt;
    return pantalla->availableGeometry();
}

QSize tamano_que_cabe_en(const QRect &area, int ancho, int alto)
{
    return QSize(std::min(ancho, area.width()),
                 std::min(alto, std::max(200, area.height() - ALTO_DEL_MARCO)));
}

QSize tamano_que_cabe(const QWidget *widget, int ancho, int alto)
{
    const auto area = area_disponible(widget);
    return area ? tamano_que_cabe_en(*area, ancho, alto) : QSize(ancho, alto);
}

QScrollArea *area_con_barras(QWidget *interior, bool horizontal)
{
    auto *area = new QScrollArea();
    area->setWidget(interior);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->viewport()->setAutoFillBackground(false);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    return area;
}

void encajar_en(QWidget *ventana, const QRect &area, int margen)
{
    if (!ventana)
        return;
    const int limite_ancho = std::max(320, area.width() - margen);
    const int limite_alto = std::max(240, area.height() - ALTO_DEL_MARCO - margen);
    ventana->setMaximumSize(limite_ancho, limite_alto);
    // Otherwise Qt would keep the window at the sum of its children's minimums.
    if (ventana->minimumWidth() > limite_ancho)
        ventana->setMinimumWidth(limite_ancho);
    if (ventana->minimumHeight() > limite_alto)
        ventana->setMinimumHeight(limite_alto);
    const QSize pista = ventana->minimumSizeHint();
    const int ancho =
        std::max(std::min(ventana->width(), limite_ancho), std::min(pista.width(), limite_ancho));
    const int alto =
        std::max(std::min(ventana->height(), limite_alto), std::min(pista.height(), limite_alto));
    ventana->resize(ancho, alto);
}

void encajar_en_la_pantalla(QWidget *ventana, int margen)
{
    if (!ventana)
        return;
    if (const auto area = area_disponible(ventana))
        encajar_en(ventana, *area, margen);
}

// ---- The shrinking label --------------------------------------------------------------------

EtiquetaQueSeEncoge::EtiquetaQueSeEncoge(const QString &texto, QWidget *parent) : QLabel(parent)
{
    setText(texto);
}

void EtiquetaQueSeEncoge::setText(const QString &texto)
{
    completo_ = texto;
    setToolTip(texto);
    mostrar_lo_que_cabe();
    updateGeometry();
}

void EtiquetaQueSeEncoge::mostrar_lo_que_cabe()
{
    if (!isVisible()) {
        QLabel::setText(completo_);
        return;
    }
    QLabel::setText(fontMetrics().elidedText(completo_, Qt::ElideRight, width()));
}

QSize EtiquetaQueSeEncoge::sizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(completo_) + 6, QLabel::sizeHint().height());
}

QSize EtiquetaQueSeEncoge::minimumSizeHint() const
{
    return QSize(24, QLabel::minimumSizeHint().height());
}

void EtiquetaQueSeEncoge::resizeEvent(QResizeEvent *evento)
{
    QLabel::resizeEvent(evento);
    mostrar_lo_que_cabe();
}

void EtiquetaQueSeEncoge::showEvent(QShowEvent *evento)
{
    QLabel::showEvent(evento);
    mostrar_lo_que_cabe();
}

// ---- The fitting dialog ---------------------------------------------------------------------

void DialogoQueCabe::showEvent(QShowEvent *evento)
{
    if (!encajado_) {
        encajado_ = true;
        encajar_en_la_pantalla(this);
    }
    QDialog::showEvent(evento);
}
