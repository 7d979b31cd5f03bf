#include "qt_ui/kit/pantalla_qt.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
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

void centrar_en(QWidget *ventana, const QRect &area)
{
    if (!ventana)
        return;
    const QSize tam = ventana->size();
    const int x = area.left() + std::max(0, (area.width() - tam.width()) / 2);
    const int y = area.top() + ALTO_DEL_MARCO
                  + std::max(0, (area.height() - ALTO_DEL_MARCO - tam.height()) / 2);
    ventana->setGeometry(QRect(QPoint(x, y), tam));
}

namespace {

// The height the layout needs at `ancho` for its content to show whole.
int alto_necesario(const QLayout *capa, int ancho)
{
    int alto = capa->totalMinimumSize().height();
    if (capa->hasHeightForWidth())
        alto = std::max(alto, capa->totalHeightForWidth(ancho));
    return alto;
}

bool es_fila_de_botones(QLayoutItem *item)
{
    if (QWidget *w = item->widget())
        return qobject_cast<QDialogButtonBox *>(w) || qobject_cast<QAbstractButton *>(w);
    QLayout *fila = item->layout();
    if (!fila)
        return false;
    bool alguno = false;
    for (int i = 0; i < fila->count(); ++i) {
        QLayoutItem *dentro = fila->itemAt(i);
        if (dentro->spacerItem())
            continue;
        if (!dentro->widget() || !qobject_cast<QAbstractButton *>(dentro->widget()))
            return false;
        alguno = true;
    }
    return alguno;
}

// The column that holds the body: the main layout, or the last layout nested in it after the
// header widgets (the kit's framed dialogs put their body below the coloured header).
QBoxLayout *columna_del_cuerpo(QLayout *raiz)
{
    auto *columna = qobject_cast<QBoxLayout *>(raiz);
    while (columna && columna->count() > 0) {
        QLayoutItem *ultimo = columna->itemAt(columna->count() - 1);
        auto *dentro = qobject_cast<QBoxLayout *>(ultimo->layout());
        if (!dentro || es_fila_de_botones(ultimo) || dentro->direction() != QBoxLayout::TopToBottom)
            break;
        bool solo_encabezados = true;
        for (int i = 0; i + 1 < columna->count(); ++i)
            solo_encabezados = solo_encabezados && columna->itemAt(i)->widget();
        if (!solo_encabezados)
            break;
        columna = dentro;
    }
    return columna && columna->direction() == QBoxLayout::TopToBottom ? columna : nullptr;
}

} // namespace

QScrollArea *desplazar_lo_que_no_cabe(QDialog *dialogo)
{
    QLayout *raiz = dialogo ? dialogo->layout() : nullptr;
    if (!raiz)
        return nullptr;
    raiz->activate();
    const int limite = dialogo->maximumHeight();
    if (alto_necesario(raiz, dialogo->width()) <= limite)
        return nullptr;
    // A little more width may be enough for the wrapped texts.
    if (raiz->hasHeightForWidth()) {
        for (int ancho = dialogo->width() + 40; ancho <= dialogo->maximumWidth(); ancho += 40) {
            if (alto_necesario(raiz, ancho) <= limite) {
                dialogo->resize(ancho, std::max(dialogo->height(), alto_necesario(raiz, ancho)));
                return nullptr;
            }
        }
    }

    QBoxLayout *columna = columna_del_cuerpo(raiz);
    if (!columna)
        return nullptr;
    int fin = columna->count();
    while (fin > 0 && (es_fila_de_botones(columna->itemAt(fin - 1))
                       || columna->itemAt(fin - 1)->spacerItem()))
        --fin;
    // Spacing kept between the body and the buttons.
    while (fin < columna->count() && columna->itemAt(fin)->spacerItem())
        ++fin;
    int inicio = 0;
    if (columna == raiz) {
        // Headers (labels on top) stay above the scrolled part.
        while (inicio < fin && qobject_cast<QLabel *>(columna->itemAt(inicio)->widget())
               && columna->itemAt(inicio)->widget()->objectName() == QLatin1String("encabezado"))
            ++inicio;
    }
    if (fin - inicio < 1)
        return nullptr;

    auto *interior = new QWidget();
    interior->setObjectName(QStringLiteral("cuerpo_desplazable"));
    auto *capa = new QVBoxLayout(interior);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(columna->spacing());
    for (int i = inicio; i < fin; ++i) {
        const int estiramiento = columna->stretch(inicio);
        QLayoutItem *item = columna->takeAt(inicio);
        if (QWidget *w = item->widget()) {
            capa->addWidget(w, estiramiento, item->alignment());
            delete item;
        } else if (QLayout *l = item->layout()) {
            l->setParent(nullptr);
            capa->addLayout(l, estiramiento);
        } else {
            capa->addItem(item);
        }
    }
    QScrollArea *area = area_con_barras(interior, true);
    area->setObjectName(QStringLiteral("area_del_cuerpo"));
    columna->insertWidget(inicio, area, 1);
    raiz->activate();
    // As wide as the body wants beside the vertical bar, when the screen allows (a body narrower
    // than it needs gets a horizontal bar too, which cuts the right end of every figure); as
    // high as the screen allows. The layouts moved into the area are measured afresh (one may
    // still hold the narrower sizes it cached before its labels got the style sheet's fonts), and
    // the room around the area is the column's: before the first showing the area has not been
    // given its own width yet.
    for (QLayout *l : interior->findChildren<QLayout *>())
        l->invalidate();
    const int alrededor = dialogo->width() - columna->contentsRect().width();
    const int ancho = std::min(dialogo->maximumWidth(),
                               std::max(dialogo->width(),
                                        interior->minimumSizeHint().width()
                                            + area->verticalScrollBar()->sizeHint().width()
                                            + alrededor));
    dialogo->setMinimumHeight(std::min(dialogo->minimumHeight(), limite));
    dialogo->resize(ancho, limite);
    return area;
}

void DialogoQueCabe::showEvent(QShowEvent *evento)
{
    if (!encajado_) {
        encajado_ = true;
        if (const auto area = area_disponible(this)) {
            encajar_en(this, *area);
            area_del_cuerpo_ = desplazar_lo_que_no_cabe(this);
            centrar_en(this, *area);
        }
    }
    QDialog::showEvent(evento);
}
