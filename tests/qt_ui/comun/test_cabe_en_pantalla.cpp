/*
 * Tests the screen-fit check itself by giving it windows whose verdict is known beforehand. The
 * builders at the top each make one window, sound or with a deliberate flaw, and hand over its
 * ownership. A table then pairs builders with a screen size and a fragment of the failure
 * expected. The last two tests cover labels that are allowed to shrink, and the return of the real
 * screen area once a check is over.
 */
#include "qt_ui/comun/cabe_en_pantalla.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace {

// Its width has to fall between the two screens: unwrapped it fits MOSTRADOR and is cut on
// NETBOOK. An expected message quotes its first words, so a new beginning must be copied there
// too.
const QString LARGO = QStringLiteral(
    "Una línea de texto muy larga que no se envuelve y que por eso exige todo su ancho en la "
    "ventana, pase lo que pase con la pantalla donde se abra este diálogo de prueba.");

// A dialog of the kit with one label and "Guardar" / "Cancelar" below it.
std::unique_ptr<QWidget> dialogo(const QString &texto, bool envolver)
{
    auto d = std::make_unique<DialogoQueCabe>();
    auto *capa = new QVBoxLayout(d.get());
    auto *l = new QLabel(texto);
    // An unwrapped label demands the width of its whole line, while a wrapped one can trade width
    // for height. That is why the doubled text passes on NETBOOK and the single line does not.
    l->setWordWrap(envolver);
    capa->addWidget(l);
    auto *botones = new QHBoxLayout();
    botones->addWidget(new QPushButton(QStringLiteral("Guardar")));
    botones->addWidget(new QPushButton(QStringLiteral("Cancelar")));
    capa->addLayout(botones);
    return d;
}

// The button runs from x = 250 to 370 in a window 300 wide, so 70 pixels are lost. It is placed by
// hand because a layout would bring it back inside.
std::unique_ptr<QWidget> boton_fuera()
{
    auto w = std::make_unique<QWidget>();
    w->resize(300, 200);
    auto *b = new QPushButton(QStringLiteral("Cancelar"), w.get());
    b->setGeometry(250, 10, 120, 40);
    return w;
}

// The height is what the wrapped text needs at 200 pixels wide, less 10, so the label is too short
// for its text whatever the font.
std::unique_ptr<QWidget> etiqueta_sin_su_ultima_linea()
{
    auto w = std::make_unique<QWidget>();
    w->resize(300, 200);
    auto *l = new QLabel(LARGO, w.get());
    l->setWordWrap(true);
    l->setGeometry(10, 10, 200, l->heightForWidth(200) - 10);
    return w;
}

// Ten buttons in a scroll area that shows three: the others are reached by scrolling.
std::unique_ptr<QWidget> botones_con_barra(int alto_de_la_vista)
{
    auto w = std::make_unique<QWidget>();
    auto *capa = new QVBoxLayout(w.get());
    auto *interior = new QWidget();
    auto *lista = new QVBoxLayout(interior);
    for (int i = 0; i < 10; ++i)
        lista->addWidget(new QPushButton(QStringLiteral("Botón %1").arg(i + 1)));
    auto *area = area_con_barras(interior, false);
    // This height decides the verdict: at 120 each button can be scrolled into full view, while 20
    // is lower than a single button and no scrolling shows one whole.
    area->setFixedHeight(alto_de_la_vista);
    capa->addWidget(area);
    w->resize(300, alto_de_la_vista + 30);
    return w;
}

// The returned window owns the label through its layout; `etiqueta` only borrows it and must not
// be used once the window is gone.
std::unique_ptr<QWidget> nombre_encogido(EtiquetaQueSeEncoge **etiqueta)
{
    auto w = std::make_unique<QWidget>();
    auto *capa = new QHBoxLayout(w.get());
    *etiqueta = new EtiquetaQueSeEncoge(LARGO);
    capa->addWidget(*etiqueta);
    w->setFixedWidth(200);
    return w;
}

} // namespace

TEST(CabeEnPantalla, DiceQueSeSaleYQueSeCorta)
{
    struct Caso
    {
        const char *que;
        // A builder and not a finished window, so that each window exists only while its own row
        // runs.
        std::function<std::unique_ptr<QWidget>()> hacer;
        QSize pantalla;
        const char *falta; // nothing: it fits
    };
    const Caso casos[] = {
        {"a small dialog", [] { return dialogo(QStringLiteral("¿Guardar?"), false); }, NETBOOK,
         nullptr},
        {"a small dialog", [] { return dialogo(QStringLiteral("¿Guardar?"), false); }, MOSTRADOR,
         nullptr},
        // The kit fits to the screen asked for, not to the 800-pixel offscreen one: the long
        // line fits the counter's screen whole and is cut on the netbook.
        {"a long line", [] { return dialogo(LARGO, false); }, MOSTRADOR, nullptr},
        {"a long line", [] { return dialogo(LARGO, false); }, NETBOOK, "QLabel «Una línea"},
        {"a long wrapped text", [] { return dialogo(LARGO + LARGO, true); }, NETBOOK, nullptr},
        {"a window wider than the screen",
         [] {
             auto w = std::make_unique<QWidget>();
             w->setFixedSize(1100, 400);
             return w;
         },
         NETBOOK, "leaves the screen"},
        {"a window too high for its title bar",
         [] {
             auto w = std::make_unique<QWidget>();
             w->setFixedSize(600, 580);
             w->move(0, 0);
             return w;
         },
         NETBOOK, "no room for its title bar"},
        {"a button past the edge", boton_fuera, NETBOOK,
         "QPushButton «Cancelar» (250,10 120×40) is cut by its window"},
        {"a wrapped label without its last line", etiqueta_sin_su_ultima_linea, NETBOOK,
         "but its text needs"},
        {"buttons reached by scrolling", [] { return botones_con_barra(120); }, NETBOOK, nullptr},
        {"buttons higher than their scroll area", [] { return botones_con_barra(20); }, NETBOOK,
         "is cut by QWidget"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.que);
        auto ventana = c.hacer();
        const auto r = cabe_en_pantalla(ventana.get(), c.pantalla);
        if (!c.falta) {
            EXPECT_TRUE(r);
        } else {
            EXPECT_FALSE(r);
            // The reason is checked besides the verdict, so a window failing for some other flaw
            // does not pass the row. A fragment is enough, as the rest of the message may carry
            // measures.
            EXPECT_NE(std::string(r.message()).find(c.falta), std::string::npos) << r.message();
        }
    }
}

TEST(CabeEnPantalla, UnaEtiquetaQueSeEncogePuedeCortarseSalvoSiDebeVerseEntera)
{
    EtiquetaQueSeEncoge *nombre = nullptr;
    auto ventana = nombre_encogido(&nombre);
    EXPECT_TRUE(cabe_en_pantalla(ventana.get(), NETBOOK));
    // Same window and same screen: only naming the label in the third argument, as one that must
    // be seen whole, turns the pass into a failure.
    const auto r = cabe_en_pantalla(ventana.get(), NETBOOK, {nombre});
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("shows only"), std::string::npos) << r.message();
}

TEST(CabeEnPantalla, LaPantallaFingidaSoloDuraMientrasSeMira)
{
    const auto antes = area_disponible();
    {
        ConPantalla con(MOSTRADOR);
        EXPECT_EQ(area_disponible(), QRect(0, 0, 1366, 768));
    }
    EXPECT_EQ(area_disponible(), antes);
    auto ventana = dialogo(QStringLiteral("¿Guardar?"), false);
    EXPECT_TRUE(cabe_en_pantalla(ventana.get(), NETBOOK));
    // The check has to leave the area as it found it, just as the explicit ConPantalla block above
    // does at its closing brace.
    EXPECT_EQ(area_disponible(), antes);
}
