/*
 * Measures a shown window's widgets and collects every fault as a line of text, so one failed
 * assertion lists them all. cabe_en_pantalla replaces the screen area, shows the window, lets its
 * events settle and only then reads geometry; it checks the window itself, then its buttons, its
 * labels and the shrinking labels that must show whole. Buttons and labels share one walk up
 * through their parents that looks for whatever cuts them. encabezados_enteros is separate and
 * shows nothing itself, so its tables must already be visible.
 */
#include "qt_ui/comun/cabe_en_pantalla.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTreeView>
#include <QWidget>
#include <algorithm>

namespace {

// Identifies a widget in a failure line by class, object name and text. The shrinking label is
// tried before QLabel because it is one too, and the later branch would give its shortened text.
// Widgets of other kinds get empty quotes.
QString nombre_de(const QWidget *w)
{
    QString texto;
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        texto = b->text();
    else if (const auto *e = qobject_cast<const EtiquetaQueSeEncoge *>(w))
        texto = e->texto_completo();
    else if (const auto *l = qobject_cast<const QLabel *>(w))
        texto = l->text();
    // Line breaks become spaces, so each fault stays on one line.
    texto = texto.simplified();
    if (texto.size() > 40)
        texto = texto.left(40) + QStringLiteral("…");
    QString nombre = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        nombre += QLatin1Char('#') + w->objectName();
    return QStringLiteral("%1 «%2»").arg(nombre, texto);
}

QString texto_de(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3×%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The widget whose viewport `w` is, when it is one.
const QAbstractScrollArea *area_de_la_vista(const QWidget *w)
{
    // A viewport is a direct child of its scroll area. Other children, such as a scroll bar, fail
    // the comparison and are treated as ordinary containers.
    const auto *area = qobject_cast<const QAbstractScrollArea *>(w->parentWidget());
    return area && area->viewport() == w ? area : nullptr;
}

// A bar can be visible with an empty range, and then nothing can be scrolled into view. A hidden
// bar does not count either, even if its range is not empty.
bool barra_activa(const QScrollBar *barra)
{
    return barra && barra->isVisible() && barra->maximum() > barra->minimum();
}

// What cuts `w`: every widget between it and its window must hold it whole. A scroll area's
// viewport only has to be large enough along a direction it scrolls.
void mirar_recortes(const QWidget *w, const QWidget *ventana, QStringList &faltas)
{
    QRect r(QPoint(0, 0), w->size());
    const QWidget *hijo = w;
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        // Moves r into the coordinates of p. A button at (10,5) in a box at (100,40) is (10,5) for
        // the box and (110,45) for the box's parent.
        r.translate(hijo->pos());
        hijo = p;
        const QRect dentro = p->rect();
        bool corta = false;
        if (const QAbstractScrollArea *area = area_de_la_vista(p)) {
            const bool en_x = barra_activa(area->horizontalScrollBar());
            const bool en_y = barra_activa(area->verticalScrollBar());
            // The size must fit in both directions, but the position matters only where there is
            // no active bar.
            corta = r.width() > dentro.width() || r.height() > dentro.height()
                    || (!en_x && (r.left() < dentro.left() || r.right() > dentro.right()))
                    || (!en_y && (r.top() < dentro.top() || r.bottom() > dentro.bottom()));
            // Scrolled into view, it stands where the viewport is for the widgets around it.
            if (!corta && en_x)
                r.moveLeft(std::clamp(r.left(), dentro.left(), dentro.right() - r.width() + 1));
            // In a viewport 200 high, a 30 high button at y = 500 moves to 199 - 30 + 1 = 170, the
            // lowest place where it shows whole. Requiring !corta keeps the clamp's limits in
            // order, since r is then no larger than the viewport.
            if (!corta && en_y)
                r.moveTop(std::clamp(r.top(), dentro.top(), dentro.bottom() - r.height() + 1));
        } else {
            corta = !dentro.contains(r);
        }
        if (corta) {
            faltas << QStringLiteral("%1 %2 is cut by %3 %4")
                          .arg(nombre_de(w), texto_de(r),
                               p == ventana ? QStringLiteral("its window") : nombre_de(p),
                               texto_de(dentro));
            // Only the innermost cut is reported; the outer widgets would mostly repeat it.
            return;
        }
        // Tested after the cut check, so the window's own edges count. The walk must stop here
        // because a dialog's parent is another window, which does not have to contain it.
        if (p == ventana || p->isWindow())
            return;
    }
}

// The two checks are independent, so a button that is both squeezed and cut gives two lines.
void mirar_boton(const QAbstractButton *b, const QWidget *ventana, QStringList &faltas)
{
    const QSize pista = b->minimumSizeHint();
    if (b->width() < pista.width() || b->height() < pista.height())
        faltas << QStringLiteral("%1 is %2×%3, smaller than the %4×%5 it needs")
                      .arg(nombre_de(b))
                      .arg(b->width())
                      .arg(b->height())
                      .arg(pista.width())
                      .arg(pista.height());
    mirar_recortes(b, ventana, faltas);
}

void mirar_etiqueta(const QLabel *l, const QWidget *ventana, QStringList &faltas)
{
    if (l->text().isEmpty())
        return;
    // Its text adapts to its width, so the size test says nothing about it; the caller names those
    // that must show whole.
    if (qobject_cast<const EtiquetaQueSeEncoge *>(l))
        return;
    // For a wrapped label the minimum hint is its longest word; otherwise its whole line.
    const QSize pista = l->minimumSizeHint();
    // A wrapped label needs more lines the narrower it is, so its height is asked for at the width
    // it really got.
    const int alto = l->wordWrap() ? l->heightForWidth(l->width()) : pista.height();
    if (l->width() < pista.width() || l->height() < alto)
        faltas << QStringLiteral("%1 is %2×%3 but its text needs %4×%5")
                      .arg(nombre_de(l))
                      .arg(l->width())
                      .arg(l->height())
                      .arg(pista.width())
                      .arg(alto);
    mirar_recortes(l, ventana, faltas);
}

// The width a header section needs to show its text whole.
int ancho_del_encabezado(const QHeaderView *h, int seccion)
{
    QStyleOptionHeader opcion;
    // Fills in the header's state and font metrics, so it must come before the model's own font
    // replaces those metrics below.
    opcion.initFrom(h);
    opcion.orientation = Qt::Horizontal;
    opcion.section = seccion;
    opcion.text = h->model()->headerData(seccion, Qt::Horizontal).toString();
    opcion.textAlignment = h->defaultAlignment();
    // A model can give one column a bold or larger font, which needs more room than the header's
    // own.
    const QVariant letra = h->model()->headerData(seccion, Qt::Horizontal, Qt::FontRole);
    if (letra.canConvert<QFont>())
        opcion.fontMetrics = QFontMetrics(qvariant_cast<QFont>(letra));
    QSize tam = h->style()->sizeFromContents(QStyle::CT_HeaderSection, &opcion, QSize(), h);
    // The arrow is counted as a square as high as the header plus one margin: a 60×20 section with
    // a 4 px margin needs 60 + 20 + 4 = 84.
    if (h->isSortIndicatorShown() && h->sortIndicatorSection() == seccion)
        tam.rwidth() += tam.height() + h->style()->pixelMetric(QStyle::PM_HeaderMargin, &opcion, h);
    return tam.width();
}

// Handling a layout or resize event can post further ones, so a single round may leave geometry
// pending. The fixed count ends the wait even if events keep coming.
void asentar()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace

::testing::AssertionResult encabezados_enteros(QWidget *raiz)
{
    QStringList faltas;
    for (QAbstractItemView *vista : raiz->findChildren<QAbstractItemView *>()) {
        if (!vista->isVisible() || !vista->model())
            continue;
        // Only tables and trees have a column header here; lists and other views leave h null and
        // are skipped.
        QHeaderView *h = nullptr;
        if (auto *t = qobject_cast<QTableView *>(vista))
            h = t->horizontalHeader();
        else if (auto *t = qobject_cast<QTreeView *>(vista))
            h = t->header();
        if (!h || !h->isVisible())
            continue;
        // i is a logical section, the index that the model and these header calls share, so
        // columns the user has moved are still matched to their own text.
        for (int i = 0; i < h->count(); ++i) {
            if (h->isSectionHidden(i))
                continue;
            const int necesita = ancho_del_encabezado(h, i);
            if (h->sectionSize(i) < necesita)
                faltas << QStringLiteral("«%1» is %2 px, its text needs %3")
                              .arg(h->model()->headerData(i, Qt::Horizontal).toString())
                              .arg(h->sectionSize(i))
                              .arg(necesita);
        }
    }
    if (faltas.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cut headers:\n  "
                                         << faltas.join(QStringLiteral("\n  ")).toStdString();
}

::testing::AssertionResult cabe_en_pantalla(QWidget *ventana, QSize pantalla)
{
    return cabe_en_pantalla(ventana, pantalla, {});
}

::testing::AssertionResult cabe_en_pantalla(QWidget *ventana, QSize pantalla,
                                            const QList<EtiquetaQueSeEncoge *> &enteras)
{
    if (!ventana)
        return ::testing::AssertionFailure() << "no window";
    // Must precede show(), because a dialog fits itself to the screen on its first showing. The
    // previous area comes back on every return.
    ConPantalla con(pantalla);
    // A window that is already visible is measured at the size it has.
    if (!ventana->isVisible())
        ventana->show();
    asentar();

    QStringList faltas;
    const QRect la_pantalla(QPoint(0, 0), pantalla);
    const QRect marco = ventana->frameGeometry();
    const QRect cliente = ventana->geometry();
    // The offscreen frame is a made-up 2-pixel border that the platform keeps on the screen by
    // moving the window inwards: the window counts from where its frame begins.
    const QRect ocupa(marco.topLeft(), cliente.size());
    if (!la_pantalla.contains(ocupa))
        faltas << QStringLiteral("the window %1 leaves the screen").arg(texto_de(ocupa));
    // The client area may be at most the screen height less ALTO_DEL_MARCO; exactly that height
    // passes.
    if (cliente.height() + ALTO_DEL_MARCO > pantalla.height())
        faltas << QStringLiteral("the window is %1 high: no room for its title bar")
                      .arg(cliente.height());

    for (const QAbstractButton *b : ventana->findChildren<QAbstractButton *>()) {
        // findChildren also reaches into dialogs parented to this window; those are windows of
        // their own and are left out.
        if (b->isVisible() && b->window() == ventana)
            mirar_boton(b, ventana, faltas);
    }
    for (const QLabel *l : ventana->findChildren<QLabel *>()) {
        if (l->isVisible() && l->window() == ventana)
            mirar_etiqueta(l, ventana, faltas);
    }
    for (const EtiquetaQueSeEncoge *e : enteras) {
        // A null or hidden entry is a fault, not a skip, so a label that never appeared cannot
        // pass unnoticed.
        if (!e || !e->isVisible())
            faltas << QStringLiteral("a shrinking label that must show whole is not visible");
        else if (e->text() != e->texto_completo())
            faltas << QStringLiteral("%1 shows only «%2»").arg(nombre_de(e), e->text());
    }

    if (faltas.isEmpty())
        return ::testing::AssertionSuccess();
    auto fallo = ::testing::AssertionFailure();
    fallo << "at " << pantalla.width() << "×" << pantalla.height() << ", "
          << QString::fromLatin1(ventana->metaObject()->className()).toStdString() << " «"
          << ventana->windowTitle().toStdString() << "»:";
    for (const QString &f : faltas)
        fallo << "\n  " << f.toStdString();
    return fallo;
}
