// The counter's shared dialog pieces.
#include "qt_ui/caja/piezas_caja_qt.h"

#include "qt_ui/kit/ayudas_qt.h"
#include "qt_ui/kit/estilos_qt.h"

#include <QDialog>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace caja_qt;

TEST(PiezasCaja, Botones)
{
    int pulsado = 0;
    // Without a parent the button belongs to the test, hence the unique_ptr. The final true asks
    // for the large size, at least 46 high with the medium font; the default below is 34.
    std::unique_ptr<QPushButton> grande(
        _boton(QStringLiteral("Confirmar venta"), QStringLiteral("#2e7d32"), [&] { ++pulsado; },
               QStringLiteral("white"), true));
    EXPECT_GE(grande->minimumHeight(), 46);
    EXPECT_EQ(grande->font().pointSize(), PT_MEDIANA);
    EXPECT_EQ(grande->cursor().shape(), Qt::PointingHandCursor);
    grande->click();
    EXPECT_EQ(pulsado, 1);

    std::unique_ptr<QPushButton> normal(_boton(QStringLiteral("Guardar"), QStringLiteral("#eeeeee")));
    EXPECT_EQ(normal->minimumHeight(), 34);
    EXPECT_TRUE(normal->toolTip().isEmpty()); // no help for "Guardar"

    // A label that has help gets it as tooltip.
    for (auto it = AYUDAS_BOTONES().begin(); it != AYUDAS_BOTONES().end(); ++it) {
        // Only the first label is tried. A loop with a break, and not a direct read of begin(),
        // keeps an empty help table from being read past its end.
        std::unique_ptr<QPushButton> b(_boton(it.key(), QStringLiteral("#1565c0")));
        EXPECT_EQ(b->toolTip(), it.value());
        break;
    }
}

TEST(PiezasCaja, ColumnaOpcional)
{
    Fila f;
    f.poner(QStringLiteral("nombre"), QStringLiteral("Lápiz"));
    EXPECT_EQ(_columna(f, QStringLiteral("nombre")).toString(), QStringLiteral("Lápiz"));
    // A missing column gives an invalid value, or the default when one is passed, as the 7 below.
    EXPECT_FALSE(_columna(f, QStringLiteral("falta")).isValid());
    EXPECT_EQ(_columna(f, QStringLiteral("falta"), 7).toInt(), 7);
}

TEST(PiezasCaja, AnchoProporcional)
{
    QWidget ventana;
    ventana.resize(1000, 700);
    QDialog d(&ventana);
    _ancho_proporcional(&d, &ventana);
    // A window 1000 wide gives a dialog of 620, but a larger minimum wins: with 880 the proportion
    // no longer counts.
    EXPECT_EQ(d.width(), 620);
    d.setMinimumWidth(880);
    _ancho_proporcional(&d, &ventana);
    EXPECT_EQ(d.width(), 880);
}
