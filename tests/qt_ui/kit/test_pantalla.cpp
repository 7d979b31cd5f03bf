/*
 * Checks that windows fit the usable area of the screen and that their contents cope with the
 * space left. Pure size calculations come first, with areas passed in as rectangles; then real
 * dialogs are shown, where DialogoQueCabe fits itself on its first appearance and, when too tall,
 * moves its body into a scroll area. A shortening label and the scroll area helper are tested
 * alone. The replacement of the available area is shared by the process, so it must be undone
 * after each use.
 */
#include "qt_ui/kit/pantalla_qt.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
// A counter's screen: 1366×768 with a 40-pixel task bar.
const QRect MOSTRADOR(0, 0, 1366, 728);
} // namespace

TEST(Pantalla, TamanoQueCabe)
{
    struct Caso
    {
        QRect area;
        QSize pedido;
        QSize esperado;
    };
    // The width may fill the area, but 40 pixels of height are kept for the window frame: 728 - 40
    // = 688. In the last case 220 - 40 = 180 is raised to 200, while a request that already fits
    // is returned unchanged.
    const Caso casos[] = {
        {MOSTRADOR, {1600, 900}, {1366, 688}},
        {MOSTRADOR, {800, 500}, {800, 500}},
        {QRect(0, 0, 300, 220), {1600, 900}, {300, 200}}, // never below 200 high
    };
    for (const Caso &c : casos)
        EXPECT_EQ(tamano_que_cabe_en(c.area, c.pedido.width(), c.pedido.height()), c.esperado);
    // Offscreen there is a screen; the answer is never larger than what was asked.
    const QSize aqui = tamano_que_cabe(nullptr, 1600, 900);
    EXPECT_LE(aqui.width(), 1600);
    EXPECT_LE(aqui.height(), 900);
    ASSERT_TRUE(area_disponible().has_value());
}

TEST(Pantalla, UnDialogoGrandeSeEncajaYPuedeEncogerse)
{
    QDialog d;
    auto *capa = new QVBoxLayout(&d);
    auto *grande = new QWidget();
    grande->setMinimumSize(1755, 933);
    capa->addWidget(grande);
    // The minimum is larger than the area on purpose. Fitting has to lower it along with the
    // maximum, or the two limits would contradict each other and the dialog could not shrink to
    // 1366×688.
    d.setMinimumSize(1755, 933);
    d.resize(1800, 950);
    encajar_en(&d, MOSTRADOR);
    EXPECT_EQ(d.maximumSize(), QSize(1366, 688));
    EXPECT_EQ(d.size(), QSize(1366, 688));
    EXPECT_EQ(d.minimumSize(), QSize(1366, 688));

    QDialog chico;
    chico.resize(200, 100);
    // A dialog's limit has its own floor of 320×240: the width 300 is raised to 320, and 250 - 40
    // = 210 to 240, even though that exceeds the area.
    encajar_en(&chico, QRect(0, 0, 300, 250));
    EXPECT_EQ(chico.maximumSize(), QSize(320, 240));
}

TEST(Pantalla, UnDialogoQueCabeSeEncajaSoloLaPrimeraVez)
{
    DialogoQueCabe d;
    const QRect area = *area_disponible(&d);
    // Larger than the area in both directions, so the first show has something to cut.
    d.resize(area.width() + 500, area.height() + 500);
    d.show();
    EXPECT_TRUE(d.ya_encajado());
    EXPECT_LE(d.width(), std::max(320, area.width()));
    EXPECT_LE(d.height(), std::max(240, area.height() - ALTO_DEL_MARCO));
    d.hide();
    // The first fit leaves a maximum size behind; without lifting it, the resize below would be
    // cut back and the second show would prove nothing.
    d.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    d.resize(area.width() + 100, 300); // what the user made of it
    d.show();
    EXPECT_EQ(d.size(), QSize(area.width() + 100, 300));
}

TEST(Pantalla, LaEtiquetaSeEncogeConPuntosSuspensivos)
{
    QWidget barra;
    auto *capa = new QHBoxLayout(&barra);
    const QString nombre = QStringLiteral("Papelería y Regalos «La Pluma de Oro» de Ciudad Juárez");
    auto *e = new EtiquetaQueSeEncoge(nombre);
    capa->addWidget(e);
    // The preferred width comes from the full name plus 6 pixels, not from the shortened text; the
    // small minimum is what lets the layout squeeze the label.
    EXPECT_EQ(e->sizeHint().width(), e->fontMetrics().horizontalAdvance(nombre) + 6);
    EXPECT_EQ(e->minimumSizeHint().width(), 24);
    barra.resize(1200, 40);
    barra.show();
    EXPECT_EQ(e->text(), nombre);
    barra.resize(150, 40);
    QApplication::processEvents();
    EXPECT_TRUE(e->text().endsWith(QChar(0x2026))) << e->text().toStdString();
    EXPECT_LE(e->fontMetrics().horizontalAdvance(e->text()), e->width());
    EXPECT_EQ(e->toolTip(), nombre);
    // text() returns what is drawn, which may be cut, so code that needs the name must ask
    // texto_completo().
    EXPECT_EQ(e->texto_completo(), nombre);
    // A new text replaces the stored full one, and the tooltip follows it instead of keeping the
    // old name.
    e->setText(QStringLiteral("Ana"));
    EXPECT_EQ(e->text(), "Ana");
    EXPECT_EQ(e->toolTip(), "Ana");
}

TEST(Pantalla, AreaConBarrasTransparente)
{
    auto *interior = new QWidget();
    interior->setMinimumSize(900, 900);
    // The scroll area owns the inner widget, and the pointer owns the scroll area, so one deletion
    // frees both. The false argument turns off the horizontal bar and leaves the vertical one as
    // needed.
    std::unique_ptr<QScrollArea> area(area_con_barras(interior, false));
    EXPECT_EQ(area->widget(), interior);
    EXPECT_TRUE(area->widgetResizable());
    EXPECT_EQ(area->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_FALSE(area->viewport()->autoFillBackground());
    std::unique_ptr<QScrollArea> con(area_con_barras(new QWidget()));
    EXPECT_EQ(con->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

namespace {

// A dialog of the kit with twelve tall rows and "Guardar" / "Cancelar" at the bottom.
class DialogoAlto : public DialogoQueCabe
{
public:
    DialogoAlto()
    {
        auto *capa = new QVBoxLayout(this);
        for (int i = 0; i < 12; ++i) {
            auto *fila = new QLineEdit(QStringLiteral("Renglón %1").arg(i + 1));
            // Twelve rows of 44 pixels need 528 before spacing, margins and buttons. That
            // overflows the 560 left by a 600-pixel area and fits in the 860 left by a 900-pixel
            // one.
            fila->setMinimumHeight(44);
            capa->addWidget(fila);
        }
        auto *pie = new QHBoxLayout();
        pie->addStretch();
        guardar = new QPushButton(QStringLiteral("Guardar"));
        pie->addWidget(guardar);
        pie->addWidget(new QPushButton(QStringLiteral("Cancelar")));
        capa->addLayout(pie);
    }
    QPushButton *guardar = nullptr;
};

} // namespace

TEST(Pantalla, UnDialogoQueNoCabeDesplazaSuCuerpoYDejaLosBotonesALaVista)
{
    struct Caso
    {
        QRect area;
        bool desplaza;
    };
    // The third area does not start at the origin, so centring that forgot the area's own x and y
    // would fail there.
    for (const Caso &c : {Caso{QRect(0, 0, 1024, 600), true}, Caso{QRect(0, 0, 1366, 900), false},
                          Caso{QRect(100, 50, 1024, 600), true}}) {
        SCOPED_TRACE(c.area.height());
        const auto antes = sustituir_area_disponible(c.area);
        DialogoAlto d;
        d.show();
        QApplication::processEvents();
        // Fitting happens while the dialog is being shown, so the earlier area can return before
        // the checks, and a failed check cannot leave the replacement in place.
        sustituir_area_disponible(antes);
        EXPECT_EQ(d.area_del_cuerpo() != nullptr, c.desplaza);
        EXPECT_LE(d.height(), c.area.height() - ALTO_DEL_MARCO);
        // Centred, with room for the title bar above.
        EXPECT_EQ(d.geometry().x(), c.area.x() + (c.area.width() - d.width()) / 2);
        // geometry() leaves out the title bar, so the top of the contents must start at least one
        // frame height below the top of the area.
        EXPECT_GE(d.geometry().y(), c.area.y() + ALTO_DEL_MARCO);
        EXPECT_LE(d.geometry().bottom(), c.area.bottom());
        // The buttons stay whole inside the window, below the body.
        const QRect guardar(d.guardar->mapTo(&d, QPoint(0, 0)), d.guardar->size());
        EXPECT_TRUE(d.rect().contains(guardar));
        EXPECT_GE(d.guardar->height(), d.guardar->minimumSizeHint().height());
        // The pointer is tested again because a failed EXPECT above does not stop the test.
        if (c.desplaza && d.area_del_cuerpo()) {
            EXPECT_FALSE(d.area_del_cuerpo()->isAncestorOf(d.guardar));
            EXPECT_TRUE(d.area_del_cuerpo()->verticalScrollBar()->isVisible());
        }
    }
}
