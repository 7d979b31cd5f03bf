// The illustrated cards: wrapping by measured width, justified lines that keep inside the text
// column, the fallback icon, and every tip and guideline fitting its card.
#include "reportes/reporte_tarjetas.h"

#include "app_grafica.h"
#include "reportes/contenido_ver.h"
#include "reportes/reporte.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

using namespace reporte;

namespace {

// The first and last columns holding ink between rows y0 and y1 (-1 when none).
std::pair<int, int> columnas_con_tinta(const QImage &img, int y0, int y1)
{
    int izq = -1, der = -1;
    for (int y = std::max(0, y0); y < std::min(img.height(), y1); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 200) {
                if (izq < 0 || x < izq)
                    izq = x;
                der = std::max(der, x);
            }
    return {izq, der};
}

} // namespace

class Tarjetas : public ::testing::Test
{
protected:
    void SetUp() override { asegurar_app_grafica(); }
};

TEST_F(Tarjetas, PartirLineas)
{
    const QFont f = _fuente(17);
    const QString larga = QString(60, QLatin1Char('m'));
    struct Caso
    {
        QString texto;
        QList<QStringList> esperado;
    };
    const QList<Caso> casos = {
        {"uno dos", {{"uno", "dos"}}},
        // Two spaces leave an empty word between them.
        {"uno  dos", {{"uno", "", "dos"}}},
        // A word wider than the column stands alone and overflows it.
        {"a " + larga + " b", {{"a"}, {larga}, {"b"}}},
        {"", {{""}}},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(_partir_lineas(c.texto, f, 200), c.esperado) << c.texto.toStdString();

    // Each closed line fits; adding the next line's first word would not.
    const QString texto = contenido_ver::CONSEJOS_SISTEMA()[0].texto;
    const QList<QStringList> lineas = _partir_lineas(texto, f, 300);
    const QFontMetricsF m(f);
    ASSERT_GT(lineas.size(), 2);
    for (qsizetype i = 0; i + 1 < lineas.size(); ++i) {
        EXPECT_LE(m.horizontalAdvance(lineas[i].join(' ')), 300);
        EXPECT_GT(m.horizontalAdvance((lineas[i] + QStringList{lineas[i + 1][0]}).join(' ')), 300);
    }
}

TEST_F(Tarjetas, LasLineasJustificadasLlenanLaColumnaSalvoLaUltima)
{
    const QFont f = _fuente(17);
    const QList<QStringList> lineas = {{"uno", "dos", "tres"}, {"cuatro", "cinco"}, {"solo"}};
    HojaReporte hoja(400, 100);
    const int abajo = _dibujar_lineas_justificadas(hoja, lineas, f, 20, 360, 0, 30);
    EXPECT_EQ(abajo, 90);
    const QImage img = hoja.imagen_completa();
    // The stretched lines end near the right edge of the column; the last one does not.
    for (int fila = 0; fila < 2; ++fila) {
        const auto [izq, der] = columnas_con_tinta(img, fila * 30, fila * 30 + 30);
        EXPECT_LE(std::abs(izq - 20), 3) << fila;
        EXPECT_GE(der, 370) << fila;
        EXPECT_LE(der, 382) << fila;
    }
    const auto [izq, der] = columnas_con_tinta(img, 60, 90);
    EXPECT_LE(std::abs(izq - 20), 3);
    EXPECT_LT(der, 120);
}

TEST_F(Tarjetas, UnIconoDesconocidoDibujaLaAlerta)
{
    EXPECT_EQ(ICONOS_CONSEJOS().size(), 13u);
    auto dibujo = [](const QString &icono) {
        return generar_consejo_imagen("Papelería", 1, 1, "Título", "Texto", icono).imagen_completa();
    };
    EXPECT_EQ(dibujo("no_existe"), dibujo("alertas"));
    EXPECT_NE(dibujo("ventas"), dibujo("alertas"));
}

TEST_F(Tarjetas, CadaTarjetaCabeEnSuImagen)
{
    const QFontMetricsF cuerpo(_fuente(17));
    auto revisar = [&](const std::vector<contenido_ver::Tarjeta> &tarjetas, const QString &cat,
                       const QString &etiqueta) {
        for (size_t i = 0; i < tarjetas.size(); ++i) {
            const contenido_ver::Tarjeta &t = tarjetas[i];
            SCOPED_TRACE(t.titulo.toStdString());
            EXPECT_TRUE(ICONOS_CONSEJOS().count(t.icono));
            EXPECT_FALSE(t.texto.contains('\n'));
            for (const QString &palabra : t.texto.split(' '))
                EXPECT_LE(cuerpo.horizontalAdvance(palabra), 580);
            const HojaReporte hoja = generar_consejo_imagen("Papelería Azul", int(i) + 1,
                                                            int(tarjetas.size()), t.titulo, t.texto,
                                                            t.icono, 640, cat, etiqueta);
            EXPECT_EQ(hoja.ancho(), 640);
            const QImage img = hoja.imagen_completa();
            const auto [izq, der] = columnas_con_tinta(img, 0, img.height());
            EXPECT_GE(izq, 26);
            EXPECT_LE(der, 614);
            // The counter, the last thing drawn, is still on the trimmed card.
            const QList<QStringList> lineas = _partir_lineas(t.texto, _fuente(17), 580);
            EXPECT_GE(img.height(), 30 + 62 + 114 + 34 + 26 * int(lineas.size()) + 18 + 10);
        }
    };
    revisar(contenido_ver::CONSEJOS_SISTEMA(), "Consejos del sistema", "Consejo");
    revisar(contenido_ver::LINEAMIENTOS_SISTEMA(), "Lineamientos", "Lineamiento");
}

TEST_F(Tarjetas, LaMarcaPintaDeAcentoDesdeElGuion)
{
    // On a dark band, the accent colour shows up only when the brand holds a hyphen.
    auto pintar = [](const QString &marca) {
        HojaReporte hoja(600, 100);
        hoja.rectangulo(0, 0, 600, 100, QColor("#1565c0"));
        _dibujar_logo_quorvel(hoja, 300, 10, marca, _fuente(36, true));
        return hoja.imagen_completa();
    };
    auto tiene_acento = [](const QImage &img, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y) == QColor("#90caf9"))
                    return true;
        return false;
    };
    EXPECT_FALSE(tiene_acento(pintar("Quorvel"), 0, 50));
    EXPECT_TRUE(tiene_acento(pintar("Quor-vel"), 0, 50));
}
