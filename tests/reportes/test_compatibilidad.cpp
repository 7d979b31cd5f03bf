// The compatibility diagnosis through its probes, and its page drawn at its width.
#include "reportes/compatibilidad.h"

#include "app_grafica.h"
#include "reportes/reporte.h"

#include <QFontMetrics>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace compatibilidad;

namespace {

// Probes with fixed answers; an empty optional plays a value the machine would not reveal. The
// lambdas capture by value because they are called after this function has returned.
Sondas sondas(std::optional<QString> sistema, std::optional<double> ram,
              std::optional<double> disco)
{
    return Sondas{[sistema] { return sistema; }, [ram] { return ram; }, [disco] { return disco; }};
}

const QString VERDE = "#2e7d32", AMBAR = "#f59e0b", ROJO = "#c62828";

} // namespace

// Measuring text and drawing the page need a QGuiApplication. The call in SetUp creates it once,
// and returns at once when one already exists.
class Compatibilidad : public ::testing::Test
{
protected:
    void SetUp() override { asegurar_app_grafica(); }
};

TEST_F(Compatibilidad, PuntajesPorParte)
{
    // The points go in the order system, memory, disk, screen, with maximums of 35, 25, 15 and 25,
    // and their sum is the score. In the second row 7.96 GB costs 10 points and the 125% scale
    // costs 5: 35 + 15 + 15 + 20 = 85. What cannot be detected earns part of the marks: 20 + 15 +
    // 8 + 17 = 60 in the fourth row, while a measured 3.9 GB earns none.
    const struct
    {
        std::optional<QString> sistema;
        std::optional<double> ram, disco;
        int ancho, alto, escala;
        int puntaje;
        QList<int> puntos;
        const char *veredicto;
    } casos[] = {
        {"Debian GNU/Linux 12 (bookworm), 64 bits", 16, 50, 1920, 1080, 100, 100,
         {35, 25, 15, 25}, "Excelente: este equipo supera los requisitos recomendados."},
        // Below the recommended memory or screen, whatever the score, it does not say it meets
        // them.
        {"Debian GNU/Linux 12 (bookworm), 64 bits", 7.96, 50, 1920, 1080, 125, 85,
         {35, 15, 15, 20}, "Aceptable: cumple los mínimos, pero no todos los recomendados."},
        {"Debian GNU/Linux 13 (trixie), 64 bits", 16, 50, 1366, 768, 100, 92, {35, 25, 15, 17},
         "Aceptable: cumple los mínimos, pero no todos los recomendados."},
        {std::nullopt, std::nullopt, std::nullopt, 1366, 768, 100, 60, {20, 15, 8, 17},
         "Aceptable: cumple los mínimos, pero no todos los recomendados."},
        // An older system or another one runs, but is not the one asked for; a screen below the
        // minimum keeps the verdict below "cumple los mínimos".
        {"Debian GNU/Linux 11 (bullseye), 64 bits", 16, 50, 1920, 1080, 100, 85,
         {20, 25, 15, 25}, "Aceptable: cumple los mínimos, pero no todos los recomendados."},
        {"X, 64 bits", 16, 50, 1024, 600, 100, 65, {20, 25, 15, 5},
         "Limitado: no cumple varios requisitos mínimos; el programa puede ir lento o verse mal."},
        {std::nullopt, 3.9, 0.1, 1024, 600, 150, 20, {20, 0, 0, 0},
         "Este equipo no cumple los requisitos mínimos."},
    };
    for (const auto &c : casos) {
        const Diagnostico d = diagnosticar(sondas(c.sistema, c.ram, c.disco), c.ancho, c.alto,
                                           c.escala);
        SCOPED_TRACE(c.puntaje);
        EXPECT_EQ(d.puntaje, c.puntaje);
        EXPECT_EQ(d.veredicto, QString::fromUtf8(c.veredicto));
        // Stops here if a part is missing, since the loop below indexes four of them.
        ASSERT_EQ(d.partes.size(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(d.partes[i].puntos, c.puntos[i]) << i;
    }
    // An unknown value is reported in words, not as a zero. The memory shown is rounded to one
    // decimal, but the points come from the exact figure.
    const Diagnostico d = diagnosticar(sondas(std::nullopt, 7.96, std::nullopt), 1920, 1080, 125);
    EXPECT_EQ(d.partes[0].detectado, "No se pudo detectar");
    EXPECT_EQ(d.partes[1].detectado, "8.0 GB"); // reads 8.0, scores as under 8
    EXPECT_EQ(d.partes[2].detectado, "No se pudo detectar");
    EXPECT_EQ(d.partes[3].detectado, "1920 x 1080 px, escala al 125%");
}

// These verdicts look at the score alone, with steps at 90 and 75. The diagnosis is stricter: in
// the table above a score of 92 is only "Aceptable", because its screen falls short of the
// recommended one.
TEST_F(Compatibilidad, VeredictosYColores)
{
    EXPECT_TRUE(veredicto_de(90).startsWith("Excelente"));
    EXPECT_TRUE(veredicto_de(89).startsWith("Bueno"));
    EXPECT_TRUE(veredicto_de(75).startsWith("Bueno"));
    EXPECT_TRUE(veredicto_de(74).startsWith("Aceptable"));
    EXPECT_TRUE(veredicto_de(49).startsWith("Limitado"));
    EXPECT_EQ(veredicto_de(24), "Este equipo no cumple los requisitos mínimos.");
    EXPECT_EQ(_color_por_puntaje(100, 100), VERDE);
    EXPECT_EQ(_color_por_puntaje(95, 100), AMBAR); // green needs full marks
    EXPECT_EQ(_color_por_puntaje(0, 25), ROJO);
    // With nothing to earn, zero points are full marks; the case also guards against a division by
    // zero.
    EXPECT_EQ(_color_por_puntaje(0, 0), VERDE);
    EXPECT_EQ(_FONDO_POR_COLOR.value(AMBAR), "#fffbeb");
}

// Uses the machine's real probes, so the limits are loose enough for whatever computer runs the
// tests. Each ASSERT comes before its value is read, because dereferencing an empty optional is
// undefined.
TEST_F(Compatibilidad, ElEquipoRealSeMide)
{
    QTemporaryDir carpeta;
    const Sondas reales = sondas_del_equipo(carpeta.path());
    ASSERT_TRUE(reales.ram_gb().has_value());
    EXPECT_GT(*reales.ram_gb(), 0.1);
    ASSERT_TRUE(reales.disco_libre_gb().has_value());
    EXPECT_GE(*reales.disco_libre_gb(), 0.0);
    ASSERT_TRUE(reales.sistema().has_value());
    EXPECT_FALSE(reales.sistema()->contains("Windows"));
}

TEST_F(Compatibilidad, LineasPartidasCabenEnSuAncho)
{
    const QFont f = reporte::_fuente(13);
    const QFontMetrics m(f);
    const QString texto = QStringLiteral(
        "Un candado interno deja que solo una computadora a la vez abra la base de datos, aunque "
        "su carpeta esté compartida en la red.");
    for (int ancho : {120, 300, 792}) {
        const QStringList l = _partir_lineas(texto, f, ancho);
        // Joining the lines with single spaces must give back the text, so the split happens only
        // at spaces and loses or repeats no word. The narrowest width still has room for the
        // longest word.
        EXPECT_EQ(l.join(' '), texto);
        for (const QString &linea : l)
            EXPECT_LE(m.horizontalAdvance(linea), ancho) << linea.toStdString();
    }
    // Empty text gives one empty line, not an empty list.
    EXPECT_EQ(_partir_lineas("", f, 100), QStringList{""});
}

TEST_F(Compatibilidad, LaPaginaSeDibujaASuAnchoConElRecuadroDelPuntaje)
{
    const HojaReporte sin = generar_compatibilidad_imagen("Papelería Azul");
    const Diagnostico d =
        diagnosticar(sondas("Linux, 64 bits", 16, 50), 1920, 1080, 100);
    const HojaReporte con = generar_compatibilidad_imagen("Papelería Azul", 900, d);
    EXPECT_EQ(sin.ancho(), 900);
    EXPECT_EQ(con.ancho(), 900);
    // The same page is drawn with and without a diagnosis; the box must add more than 150 pixels
    // of height and leave the width alone.
    EXPECT_GT(con.alto(), sin.alto() + 150);
    // The full score's box is green: its colour bar stands at the left edge near the bottom.
    const QImage img = con.imagen_completa();
    bool barra_verde = false;
    // Scans one column from the height where the page without a box ends. A single row of exactly
    // this green is enough, and a blended edge pixel would not count.
    for (int y = sin.alto(); y < img.height(); ++y)
        barra_verde |= img.pixelColor(32, y) == QColor(VERDE);
    EXPECT_TRUE(barra_verde);
}
