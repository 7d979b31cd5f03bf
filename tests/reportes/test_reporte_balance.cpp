// The balance report and its daily profit chart.
#include "app_grafica.h"
#include "reportes/reporte.h"
#include "reportes/reporte_kit.h"

#include <QDate>
#include <QFontMetrics>
#include <gtest/gtest.h>

using namespace reporte;

namespace {
class Balance : public ::testing::Test
{
protected:
    void SetUp() override { asegurar_app_grafica(); }
};

// Consecutive days with the same figures. Income is twice the profit and cost equals it, so income
// minus cost gives the profit for a loss as well.
QList<Registro> serie(int dias, double ganancia = 10, QDate desde = QDate(2026, 1, 1))
{
    QList<Registro> s;
    for (int i = 0; i < dias; ++i)
        s.append(Registro{{"dia", a_std(desde.addDays(i).toString("yyyy-MM-dd"))},
                          {"ingresos", ganancia * 2}, {"costos", ganancia}, {"ganancia", ganancia},
                          {"num_ventas", 1}});
    return s;
}

// The figures agree with one another: 1500 - 900 = 600, and less the 20 of shortfall 580. Refunds
// are zero, which leaves their line out of the summary.
Registro resumen_minimo()
{
    return Registro{{"ingresos", 1500.0}, {"costos", 900.0},     {"ganancia_operativa", 600.0},
                    {"ganancia", 580.0},  {"num_ventas", 12},    {"devoluciones_monto", 0.0},
                    {"faltantes_monto", 20.0}, {"faltantes_num", 1}, {"valor_inventario", 5000.0},
                    {"caja_inicial", 500.0}};
}

// The smallest rectangle holding the pixels of exactly this colour; blended edges don't count. It
// is empty when the colour is absent, and the tests rely on that to show that something was not
// drawn.
QRect caja_de_color(const QImage &img, QRgb color, QRect dentro)
{
    QRect r;
    for (int y = dentro.top(); y <= dentro.bottom(); ++y)
        for (int x = dentro.left(); x <= dentro.right(); ++x)
            if (img.pixel(x, y) == color)
                r |= QRect(x, y, 1, 1);
    return r;
}
} // namespace

TEST_F(Balance, AgrupaPorDiaSemanaMesYAnio)
{
    struct Caso { int dias; int max_barras; int barras; const char *unidad; };
    // Groups have a fixed length of 7, 30 or 365 days, not calendar months: 3650 / 30 rounds up to
    // 122. With no limit given, 31 bars is the most for days and weeks, so 218 days, which need 32
    // weeks, go to months. A limit also applies to months: 122 is over 80 and gives 10 years, and
    // 40 days need 6 weeks, over 5, so 2 months.
    for (const Caso &c : {Caso{1, 0, 1, "día"}, Caso{31, 0, 31, "día"}, Caso{32, 0, 5, "semana"},
                          Caso{217, 0, 31, "semana"}, Caso{218, 0, 8, "mes"},
                          Caso{3650, 0, 122, "mes"}, Caso{3650, 80, 10, "año"},
                          Caso{40, 5, 2, "mes"}}) {
        const SerieAgrupada g = _agrupar_serie(serie(c.dias), c.max_barras);
        EXPECT_EQ(g.barras.size(), c.barras) << c.dias;
        EXPECT_EQ(g.unidad, QString::fromUtf8(c.unidad)) << c.dias;
    }
    const SerieAgrupada semanas = _agrupar_serie(serie(32));
    // Groups are counted from the first day of the series, whatever its weekday, and each bears
    // the date of its own first day. The profits are added: 4 days * 10 = 40.
    EXPECT_EQ(semanas.barras.last().ganancia, 40); // 7, 7, 7, 7 and the last 4 days
    EXPECT_EQ(semanas.barras[1].dia, "2026-01-08");
}

TEST_F(Balance, RotulosYMontosCortos)
{
    EXPECT_EQ(_rotulo_dia("2026-03-07", "día"), "07/03");
    EXPECT_EQ(_rotulo_dia("2026-03-07", "año"), "2026");
    EXPECT_EQ(_rotulo_dia("ayer", "día"), "ayer");
    struct Caso { double v; const char *t; };
    // The "k" is chosen on the value before rounding, so 999.5 prints as $1000 and 1000 as $1.0k.
    // The size decides without the sign, so -2500 is shortened too.
    for (const Caso &c : {Caso{28263, "$28.3k"}, Caso{415, "$415"}, Caso{-415, "$-415"},
                          Caso{999.5, "$1000"}, Caso{1000, "$1.0k"}, Caso{0, "$0"},
                          Caso{0.5, "$0"}, Caso{-2500, "$-2.5k"}})
        EXPECT_EQ(_monto_corto(c.v), c.t) << c.v;
}

TEST_F(Balance, LineasDelResumenConYSinGruposOpcionales)
{
    QStringList l = lineas_del_resumen(resumen_minimo());
    // The order is part of the check. "Ganancia" is the 580 left after the shortfall, not the
    // operating 600, which has no line of its own here.
    EXPECT_EQ(l, (QStringList{"Ingresos: $1,500.00", "Costos: $900.00",
                              "Faltantes de caja: -$20.00 (1 corte sin cuadrar)",
                              "Ganancia: $580.00", "No. de ventas: 12",
                              "Valor inventario (costo): $5,000.00", "Caja inicial: $500.00"}));
    Registro sin = resumen_minimo();
    // faltantes_num is still 1, so it is the amount that decides whether the line appears: 7 lines
    // become 6.
    sin["faltantes_monto"] = 0.0;
    EXPECT_EQ(lineas_del_resumen(sin).size(), 6);
    Registro dos = resumen_minimo();
    dos["faltantes_num"] = 2;
    EXPECT_TRUE(lineas_del_resumen(dos)[2].contains("2 cortes sin cuadrar"));
    Registro sin_ingresos = resumen_minimo();
    sin_ingresos.erase("ingresos");
    // A missing required figure is an error, not a zero.
    EXPECT_THROW(lineas_del_resumen(sin_ingresos), ErrorReporte);
}

TEST_F(Balance, GraficaDeUnDiaSinVentasYConPerdida)
{
    const QFont f = _fuente(14), ft = _fuente(14, true);
    {
        HojaReporte hoja(850, 400);
        // The result is the height used: 52 for the notice against 210 for a full chart. Each day
        // in the series still counts one sale, so the notice depends on the amounts and not on
        // num_ventas.
        EXPECT_EQ(dibujar_grafica_ganancias(hoja, serie(3, 0), 400, 0, 420, 210, f, ft), 52);
        HojaReporte ref(850, 400);
        ref.texto(400, 26, "Sin ventas en el periodo.", f, QColor("#777777"));
        const QRect caja(400, 26, 300, 20);
        EXPECT_EQ(hoja.imagen_completa().copy(caja), ref.imagen_completa().copy(caja));
    }
    {
        // One day at a loss: a red bar hanging from the zero line at the top to the bottom.
        HojaReporte hoja(850, 400);
        EXPECT_EQ(dibujar_grafica_ganancias(hoja, serie(1, -300), 400, 0, 420, 210, f, ft), 210);
        const QImage img = hoja.imagen_completa();
        const QRect roja = caja_de_color(img, QColor("#c62828").rgb(), img.rect());
        ASSERT_FALSE(roja.isEmpty());
        // A single bar would otherwise spread over the whole plot, so its width is capped.
        EXPECT_LE(roja.width(), 46);
        EXPECT_EQ(roja.top(), 26 + 1);         // under the zero line, drawn on top at y 26
        EXPECT_EQ(roja.bottom(), 26 + 166 - 1);
        EXPECT_TRUE(caja_de_color(img, QColor("#2e7d32").rgb(), img.rect()).isEmpty());
        // Centred in the plot area (x 462 .. 820).
        EXPECT_NEAR((roja.left() + roja.right()) / 2.0, 462 + 358 / 2.0, 2);
    }
}

TEST_F(Balance, LasBarrasNuncaSalenDeSuArea)
{
    const QFont f = _fuente(14), ft = _fuente(14, true);
    // The counts sit on both sides of the changes of grouping, and 3653 days squeeze ten years
    // into 320 - 62 = 258 px. Odd counts draw profits and even ones losses, so both colours are
    // tried.
    for (int dias : {1, 31, 32, 218, 3653}) {
        HojaReporte hoja(850, 400);
        const int x = 500, ancho = 320;
        dibujar_grafica_ganancias(hoja, serie(dias, dias % 2 ? 5 : -5), x, 0, ancho, 210, f, ft);
        const QImage img = hoja.imagen_completa();
        const QRect barras = caja_de_color(img, QColor("#2e7d32").rgb(), img.rect())
                             | caja_de_color(img, QColor("#c62828").rgb(), img.rect());
        ASSERT_FALSE(barras.isEmpty()) << dias;
        EXPECT_GE(barras.left(), x + 62) << dias;
        EXPECT_LE(barras.right(), x + ancho) << dias;
        EXPECT_GE(barras.top(), 26) << dias;
        EXPECT_LE(barras.bottom(), 26 + 166) << dias;
    }
}

TEST_F(Balance, ReporteConGraficaYFaltantes)
{
    const FilasReporte top{{{"nombre_producto", "Cuaderno"}, {"cantidad_total", 3.5},
                            {"total_vendido", 120.0}}};
    const FilasReporte stock{{{"nombre_producto", "Lápiz"}, {"talla", ""}, {"color", "rojo"},
                              {"stock", 1}}};
    const FilasReporte faltantes{{{"fecha_cierre", "2026-01-02 20:00"},
                                  {"empleado_usuario", "ana"}, {"diferencia", -20.0}}};
    // The 31 days all show a profit, so no bar is red, and the red looked for below y 420 has to
    // come from the shortfall section.
    const HojaReporte hoja = generar_reporte_imagen("Mi Tienda", "Del 2026-01-01 al 2026-01-31",
                                                    resumen_minimo(), top, stock, {}, faltantes,
                                                    850, std::nullopt, serie(31));
    const QImage img = hoja.imagen_completa();
    EXPECT_EQ(img.width(), 850);
    EXPECT_EQ(qGray(img.pixel(0, img.height() - 1)), 255);
    // The chart stands beside the figures, starting at the balance's first line.
    const QFont f = _fuente(14);
    int ancho_max = 0;
    for (const QString &l : lineas_del_resumen(resumen_minimo()))
        ancho_max = std::max(ancho_max, _ancho(l, f));
    // The chart starts 30 px after the widest summary line. The test measures the lines with the
    // report's own font, so it follows changes in their text.
    const int x_grafica = 40 + ancho_max + 30;
    const QRect verdes = caja_de_color(img, QColor("#2e7d32").rgb(), QRect(0, 150, 850, 260));
    ASSERT_FALSE(verdes.isEmpty());
    EXPECT_GE(verdes.left(), x_grafica + 62);
    EXPECT_LE(verdes.right(), 820);
    HojaReporte ref(850, img.height());
    ref.texto(x_grafica, 180, QStringLiteral("Ganancia por día"), _fuente(14, true));
    const QRect titulo(x_grafica, 180, 200, 18);
    EXPECT_EQ(img.copy(titulo), ref.imagen_completa().copy(titulo));
    // The shortfall section exists, in red.
    EXPECT_FALSE(caja_de_color(img, QColor("#c62828").rgb(), QRect(0, 420, 850, img.height() - 420))
                     .isEmpty());
}

TEST_F(Balance, SinSerieLasCifrasVanSolas)
{
    const HojaReporte con = generar_reporte_imagen("T", "Hoy", resumen_minimo(), {}, {});
    const QImage img = con.imagen_completa();
    // No chart: nothing green anywhere.
    EXPECT_TRUE(caja_de_color(img, QColor("#2e7d32").rgb(), img.rect()).isEmpty());
    EXPECT_EQ(sitio_para_la_grafica({"x"}, _fuente(14), 30, 820, std::nullopt).x, std::nullopt);
    const QStringList anchas{QString(90, QLatin1Char('W'))};
    // There are data to draw, but lines this wide leave no room beside them, so no position is
    // given.
    EXPECT_EQ(sitio_para_la_grafica(anchas, _fuente(14), 30, 820, serie(3)).x, std::nullopt);
    // The height reserved for a series of zeros must equal the 52 that dibujar_grafica_ganancias
    // returns for one, or the text below would be misplaced.
    EXPECT_EQ(sitio_para_la_grafica({"x"}, _fuente(14), 30, 820, serie(3, 0)).alto, 52);
}
