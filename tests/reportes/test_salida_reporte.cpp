// Report sheets on paper: pages of a long report and the PDF a reader opens.
#include "app_grafica.h"
#include "reportes/reporte.h"
#include "reportes/salida_reporte.h"
#include "comun/cups_falso.h"
#include "servidores_prueba.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {
class SalidaReporte : public ::testing::Test
{
protected:
    void SetUp() override { asegurar_app_grafica(); }
};

// Numbered names let a reader of the PDF look for each row. Stock runs from 0 to 6 against a
// minimum of 3, so shaded and plain rows alternate in groups.
FilasReporte inventario(int filas)
{
    FilasReporte r;
    r.reserve(filas);
    for (int i = 0; i < filas; ++i)
        r.append({{"codigo", QStringLiteral("C%1").arg(i)},
                  {"nombre_producto", QStringLiteral("Cuaderno profesional %1").arg(i)},
                  {"color", "azul"}, {"categoria", "Papel"}, {"tipo_producto", "simple"},
                  {"precio_costo_efectivo", 12.5}, {"precio_venta_efectivo", 25.0},
                  {"stock", i % 7}, {"stock_minimo", 3}});
    return r;
}

long pico_de_memoria_mb()
{
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    // Linux gives ru_maxrss in kilobytes. It is the peak of the whole process and never goes down,
    // so tests run earlier in the same process count too.
    return uso.ru_maxrss / 1024;
}
} // namespace

TEST_F(SalidaReporte, UnReporteCortoEsUnaPaginaDeSuTamano)
{
    const HojaReporte hoja = reporte::generar_recargas_imagen("T", "Todo", {});
    // The list holds the edges of the pages, so n pages give n + 1 values and a single page gives
    // its top and its bottom.
    EXPECT_EQ(paginas_del_reporte(hoja), (QList<int>{0, hoja.alto()}));
    // The cuts are checked before this point, so part of the test runs even on a machine without
    // the tool.
    if (!hay_pdfinfo())
        GTEST_SKIP() << "sin pdfinfo";
    QTemporaryDir dir;
    const QString ruta = dir.filePath("r.pdf");
    ASSERT_TRUE(guardar_pdf_en(hoja, ruta).ok);
    QString info;
    EXPECT_EQ(paginas_pdf(ruta, &info), 1);
    // A point per pixel.
    EXPECT_TRUE(info.contains(QRegularExpression(
        QStringLiteral("Page size: +1150 x %1 pts").arg(hoja.alto()))))
        << info.toStdString();
}

TEST_F(SalidaReporte, DiezMilRenglonesDanUnPdfDeVariasPaginasConMemoriaAcotada)
{
    const HojaReporte hoja = reporte::generar_inventario_imagen("T", "Todo el inventario",
                                                                inventario(10000));
    // 10000 rows of 26 px are 260000 px before the header and the footer.
    EXPECT_GT(hoja.alto(), 260000);
    const QList<int> cortes = paginas_del_reporte(hoja);
    ASSERT_GT(cortes.size(), 100);
    QTemporaryDir dir;
    const QString ruta = dir.filePath("inventario.pdf");
    const Resultado<QString> r = guardar_pdf_en(hoja, ruta);
    ASSERT_TRUE(r.ok) << r.mensaje.toStdString();
    const long pico = pico_de_memoria_mb();
    RecordProperty("pico_memoria_mb", int(pico));
    std::printf("pico de memoria: %ld MB, %lld páginas\n", pico, qlonglong(cortes.size() - 1));
    // Painted in one piece at 4 bytes a pixel, 1150 x 260000 would take about 1.2 GB. The limit
    // therefore fails if the PDF stops being made band by band.
    EXPECT_LT(pico, 300);
    if (!hay_pdfinfo())
        GTEST_SKIP() << "sin pdfinfo";
    EXPECT_EQ(paginas_pdf(ruta), cortes.size() - 1);
    // Every page opens: poppler renders each one.
    QProcess p;
    // A very low resolution keeps this quick; what matters is that each page can be drawn. One
    // .pgm file comes out per page, and they are counted below.
    p.start("pdftoppm", {"-r", "4", "-gray", ruta, dir.filePath("p")});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList({"p-*.pgm"}).size(), cortes.size() - 1);
}

namespace {
QString ejecutar(const QString &programa, const QStringList &argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    // A program that cannot start, takes over two minutes or exits with an error gives an empty
    // text, the same as one that prints nothing. Callers must treat empty as a failure.
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

// The PDF carries the sheet's text as text: a reader finds every row, the file stays small, and
// each page measures in points what its band of the sheet measures in pixels.
TEST_F(SalidaReporte, ElPdfLlevaElTextoDeCadaRenglonYLasMedidasDeSusPaginas)
{
    if (!hay_pdfinfo() || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "sin poppler";
    FilasReporte filas = inventario(1000);
    // One name with accents and ñ shows that letters beyond ASCII can also be read back from the
    // PDF.
    filas[7]["nombre_producto"] = QStringLiteral("Plumón de acuarela ñandú");
    const HojaReporte hoja = reporte::generar_inventario_imagen("T", "Todo el inventario", filas);
    QTemporaryDir dir;
    const QString ruta = dir.filePath("inventario.pdf");
    ASSERT_TRUE(guardar_pdf_en(hoja, ruta).ok);
    EXPECT_LT(QFileInfo(ruta).size(), 1024 * 1024);

    const QString texto = ejecutar(QStringLiteral("pdftotext"), {"-layout", ruta, "-"});
    ASSERT_FALSE(texto.isEmpty());
    for (int i = 0; i < filas.size(); ++i) {
        const QString nombre = filas[i].value("nombre_producto").toString();
        // Each name once, whole: "Cuaderno profesional 1" is also the start of "… 10".
        const QRegularExpression exacto(QRegularExpression::escape(nombre) + QStringLiteral("(?!\\d)"));
        // The lookahead rejects a digit after the name, so row 1 is not taken as found just
        // because row 10 is there. ASSERT stops at the first missing row instead of reporting
        // hundreds.
        ASSERT_TRUE(texto.contains(exacto)) << "falta " << nombre.toStdString();
    }
    // No page is a picture.
    const QString imagenes = ejecutar(QStringLiteral("pdfimages"), {"-list", ruta});
    // pdfimages prints two heading lines even when there are no images, so exactly 2 means none.
    // If the program failed, the empty text would split into 1 piece and the check would still
    // fail.
    EXPECT_EQ(imagenes.trimmed().split(QLatin1Char('\n')).size(), 2) << imagenes.toStdString();

    const QList<int> cortes = paginas_del_reporte(hoja);
    // Given a page range, pdfinfo prints the size of each page; without it there is one size for
    // the document.
    const QString info =
        ejecutar(QStringLiteral("pdfinfo"), {"-f", "1", "-l", QString::number(cortes.size() - 1), ruta});
    // Page i + 1 lies between cuts i and i + 1, and one pixel of the sheet is one point on paper.
    for (int i = 0; i + 1 < cortes.size(); ++i) {
        const QString medida = QStringLiteral("Page +%1 size: +%2 x %3 pts")
                                   .arg(i + 1)
                                   .arg(hoja.ancho())
                                   .arg(cortes[i + 1] - cortes[i]);
        EXPECT_TRUE(info.contains(QRegularExpression(medida))) << medida.toStdString();
    }
}

TEST_F(SalidaReporte, UnaCarpetaQueNoSePuedeEscribirEsUnaFalla)
{
    const HojaReporte hoja = reporte::generar_recargas_imagen("T", "Todo", {});
    const Resultado<QString> r = guardar_pdf_en(hoja, "/no/existe/r.pdf");
    EXPECT_FALSE(r.ok);
    // The system's reason, which the save box shows after "Detalle: ".
    EXPECT_EQ(r.mensaje, "No such file or directory");
}

TEST_F(SalidaReporte, ImprimeCadaPaginaEnLaImpresoraElegida)
{
    CupsFalso cups;
    // guion sets what the substitute lp prints. The last case also gives it an error text and the
    // exit code 1.
    cups.guion("lp", "request id is Laser-3 (1 file(s))\n");
    const HojaReporte corta = reporte::generar_recargas_imagen("T", "Todo", {});
    Resultado<bool> r = imprimir_reporte(corta, "Laser");
    EXPECT_TRUE(r.ok) << r.mensaje.toStdString();
    EXPECT_EQ(r.mensaje, "Reporte enviado a la impresora.");
    EXPECT_TRUE(cups.argumentos("lp").contains("Laser")) << cups.argumentos("lp").join(' ').toStdString();

    FilasReporte filas;
    // 300 rows of 26 px are 7800 px, enough for more than one page, which changes the message to
    // include the number of pages.
    for (int i = 0; i < 300; ++i)
        filas.append({{"codigo", "C"}, {"nombre_producto", QStringLiteral("P%1").arg(i)},
                      {"color", ""}, {"categoria", ""}, {"tipo_producto", ""},
                      {"precio_costo_efectivo", 1.0}, {"precio_venta_efectivo", 2.0},
                      {"stock", 5}, {"stock_minimo", 1}});
    const HojaReporte larga = reporte::generar_inventario_imagen("T", "Todo", filas);
    const int paginas = int(paginas_del_reporte(larga).size()) - 1;
    ASSERT_GT(paginas, 1);
    r = imprimir_reporte(larga, QString());
    EXPECT_TRUE(r.ok) << r.mensaje.toStdString();
    EXPECT_EQ(r.mensaje, QStringLiteral("Reporte enviado a la impresora (%1 páginas).").arg(paginas));
    // Each job carries one page: never taller than a letter page of the report's width.
    const QImage ultima(QDir(cups.bin).filePath("lp.archivo"), "PNG");
    EXPECT_EQ(ultima.width(), 1150);
    EXPECT_LE(ultima.height(), alto_maximo_de_pagina(1150));

    cups.guion("lp", "", "lp: The printer or class does not exist.\n", 1);
    r = imprimir_reporte(corta, "Nadie");
    EXPECT_FALSE(r.ok);
    // The reason printed by lp must reach the user's message, not just the fact that it failed.
    EXPECT_TRUE(r.mensaje.contains("does not exist")) << r.mensaje.toStdString();
}
