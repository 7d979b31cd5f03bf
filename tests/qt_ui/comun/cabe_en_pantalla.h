#pragma once
// Does a window fit the screen of a shop's counter? Window tests call
//
//     EXPECT_TRUE(cabe_en_pantalla(&dialogo, QSize(1024, 600)));
//
// which shows the window as the program does (show(); a dialog fits itself through the kit on
// its first showing) while the kit believes the screen is `pantalla` (the offscreen screen is
// 800×600), lets the events settle, and checks:
//   - the window lies on the screen, counted from where its frame begins (the offscreen frame is
//     a made-up border), and leaves room for a title bar (ALTO_DEL_MARCO);
//   - every visible button is whole (not smaller than its minimum size hint) and is not cut by
//     its window or by any widget around it; inside a scroll area a button only has to fit the
//     visible part along the direction that scrolls, since it can be scrolled into view;
//   - no label's text is cut: every visible label with text except the shrinking labels
//     (EtiquetaQueSeEncoge, which cut themselves on purpose) is at least as wide as its text
//     (or its longest word, when it wraps), tall enough for all its lines at its width, and not
//     cut by the widgets around it. The shrinking labels listed in `enteras` must show their
//     whole text.
// The window stays shown, with the geometry it got; the caller closes it.
//
// A window that sizes itself when it is built (the main window asks tamano_que_cabe in its
// constructor) must be built under a ConPantalla of the same size.

#include "qt_ui/kit/pantalla_qt.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <tuple>

class QWidget;

// While it lives, the kit fits windows to a screen of `pantalla` (no task bar) at the origin.
class ConPantalla
{
public:
    explicit ConPantalla(QSize pantalla)
        : anterior_(sustituir_area_disponible(QRect(QPoint(0, 0), pantalla)))
    {
    }
    ~ConPantalla() { sustituir_area_disponible(anterior_); }
    ConPantalla(const ConPantalla &) = delete;
    ConPantalla &operator=(const ConPantalla &) = delete;

private:
    std::optional<QRect> anterior_;
};

// The two screens every window of the program is checked on.
inline const QSize NETBOOK(1024, 600);
inline const QSize MOSTRADOR(1366, 768);

// The parameters of a window test on both screens in both themes, and their names
// ("1024x600_claro", ...).
using PantallaYTema = std::tuple<QSize, bool>;
inline auto pantallas_y_temas()
{
    return ::testing::Combine(::testing::Values(NETBOOK, MOSTRADOR), ::testing::Bool());
}
inline std::string nombre_de_pantalla_y_tema(const ::testing::TestParamInfo<PantallaYTema> &info)
{
    const QSize s = std::get<0>(info.param);
    return std::to_string(s.width()) + "x" + std::to_string(s.height())
           + (std::get<1>(info.param) ? "_oscuro" : "_claro");
}

// The program shows its main window maximized; offscreen that would take the 800×600 screen, so
// it is put where the window manager would: the whole screen below the title bar. Called under a
// ConPantalla.
template <class Ventana> Ventana *maximizada(Ventana *v)
{
    const QRect area = *area_disponible(v);
    v->setGeometry(area.adjusted(0, ALTO_DEL_MARCO, 0, 0));
    return v;
}

// Every visible table's column headers inside `raiz` show their text whole (the sort arrow counted
// only on the section that shows it).
::testing::AssertionResult encabezados_enteros(QWidget *raiz);

::testing::AssertionResult cabe_en_pantalla(QWidget *ventana, QSize pantalla);
::testing::AssertionResult cabe_en_pantalla(QWidget *ventana, QSize pantalla,
                                            const QList<EtiquetaQueSeEncoge *> &enteras);
