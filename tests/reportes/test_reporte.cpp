// The report kit and the list reports, checked on the pixels they draw.
#include "app_grafica.h"
#include "reportes/reporte.h"
#include "reportes/reporte_kit.h"

#include <QFontMetrics>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace reporte;

namespace {
// Text measuring and drawing in Qt need a running GUI application, so it is ensured before each
// test builds a font or a sheet.
class Reporte : public ::testing::Test
{
protected:
    void SetUp() override { asegurar_app_grafica(); }
};

// The pixels of `texto` drawn alone at (x, y) with `fuente` match the report's in that box.
bool texto_en(const QImage &img, const QString &texto, int x, int y, const QFont &fuente,
              const QColor &color = Qt::black, const QColor &fondo = Qt::white)
{
    // The expected text is drawn afresh on a sheet of the same size, so the same coordinates apply
    // to both images and the check holds with whatever font the machine supplies. The match is
    // exact: a shift of one pixel fails.
    HojaReporte ref(img.width(), img.height());
    // Glyph edges blend with the colour beneath them, so text lying on a shaded band only matches
    // a reference drawn over that same shade.
    if (fondo != Qt::white)
        ref.rectangulo(0, 0, img.width() - 1, img.height() - 1, fondo);
    ref.texto(x, y, texto, fuente, color);
    const QFontMetrics fm(fuente);
    // The box is as wide as the text's advance and as high as the font. What the report draws
    // outside it has no effect on the result.
    const QRect caja(x, y, fm.horizontalAdvance(texto), fm.height());
    return ref.imagen_completa().copy(caja) == img.copy(caja);
}

// A row counts as blank when each pixel has a gray level of 250 or more. The low-stock band is not
// blank by this measure: #ffe0e0 gives (255*11 + 224*16 + 224*5) / 32 = 234.
bool fila_blanca(const QImage &img, int y)
{
    for (int x = 0; x < img.width(); ++x)
        if (qGray(img.pixel(x, y)) < 250)
            return false;
    return true;
}

// A complete inventory row, so that a test can change or remove one field and know that this field
// alone causes the result. The color is null on purpose, since the report must accept a product
// without one.
FilaReporte producto(const QString &nombre, double stock, double minimo)
{
    return {{"codigo", "A1"},          {"nombre_producto", nombre}, {"color", QVariant()},
            {"categoria", "Papel"},    {"tipo_producto", "simple"}, {"precio_costo_efectivo", 10.5},
            {"precio_venta_efectivo", 1234.5}, {"stock", stock},    {"stock_minimo", minimo}};
}
} // namespace

TEST_F(Reporte, TextosDeCeldas)
{
    struct Caso { double v; const char *dinero; const char *simple; };
    // Money puts the sign after the "$", groups thousands and rounds to two decimals. The plain
    // form neither groups nor pads, and keeps the three decimals of 1234567.891. With -0.001 the
    // money rounds to zero and must drop its sign, while the plain form keeps the value.
    for (const Caso &c : {Caso{1234.5, "$1,234.50", "1234.5"}, Caso{-12, "$-12.00", "-12"},
                          Caso{0, "$0.00", "0"}, Caso{3, "$3.00", "3"},
                          Caso{47.5, "$47.50", "47.5"}, Caso{-0.001, "$0.00", "-0.001"},
                          Caso{1234567.891, "$1,234,567.89", "1234567.891"}}) {
        EXPECT_EQ(_dinero(c.v), QString::fromUtf8(c.dinero)) << c.v;
        EXPECT_EQ(_numero_simple(c.v), QString::fromUtf8(c.simple)) << c.v;
    }
    // The time is dropped and the date turned to day/month/year. Text that is no date and a null
    // value both give a dash instead of an error.
    EXPECT_EQ(_fecha_corta("2026-12-05 10:20:00"), "05/12/2026");
    EXPECT_EQ(_fecha_corta("ayer"), QStringLiteral("—"));
    EXPECT_EQ(_fecha_corta(QVariant()), QStringLiteral("—"));
}

TEST_F(Reporte, CortesCuentanCaracteresNoUnidadesUtf16)
{
    const QString de33 = QString(33, QLatin1Char('a'));
    // The limit is inclusive and the dots count towards it: 33 characters stay whole, while 34
    // become 30 letters plus "...", which is 33 again.
    EXPECT_EQ(_cortar(de33, 33), de33);
    EXPECT_EQ(_cortar(de33 + "b", 33), QString(30, QLatin1Char('a')) + "...");
    // Ten emoji are ten characters (twenty UTF-16 units): not cut at 10, cut at 9.
    QString emojis;
    for (int i = 0; i < 10; ++i)
        emojis += QString::fromUtf8("😀");
    EXPECT_EQ(_cortar(emojis, 10), emojis);
    const QString cortado = _cortar(emojis, 9);
    // Six emoji and three dots make 9 characters but 15 UTF-16 units. A cut made by units could
    // split an emoji in half.
    EXPECT_EQ(_caracteres(cortado), 9);
    EXPECT_TRUE(cortado.startsWith(QString::fromUtf8("😀😀😀😀😀😀...")));
}

TEST_F(Reporte, InventarioTamanoTextosYBandaDeStockBajo)
{
    // Each row covers one case: stock 2 under a minimum of 5 is shaded, stock 10 over 5 is not,
    // and the last has a name of 34 characters, which is printed as 30 plus dots. Its stock of 1
    // is above its minimum of 0, so it stays unshaded.
    const FilasReporte filas{producto("Cuaderno", 2, 5), producto("Lápiz", 10, 5),
                             producto(QString(34, QLatin1Char('i')), 1, 0)};
    const HojaReporte hoja = generar_inventario_imagen("Papelería Sol", "Todo el inventario", filas);
    const QImage img = hoja.imagen_completa();
    EXPECT_EQ(img.width(), 1150);
    // Cropped 2 px below the last ink: the last two rows are white, the one above is not.
    EXPECT_TRUE(fila_blanca(img, img.height() - 1));
    EXPECT_TRUE(fila_blanca(img, img.height() - 2));
    EXPECT_FALSE(fila_blanca(img, img.height() - 3));
    // The sum is 302. The last text starts at y 264, so a sheet cropped close under it ends before
    // that bound.
    EXPECT_LT(img.height(), 164 + 30 + 26 * 3 + 30);

    const QFont titulo = _fuente(30, true), sub = _fuente(15), cab = _fuente(13, true),
                fila = _fuente(13);
    const int centro = 575;
    // 575 is half the sheet's width of 1150. The halving is done in whole pixels, and the result
    // must fall on the same pixel as the report's own centring.
    auto centrado = [](const QString &t, const QFont &f) {
        return 575 - QFontMetrics(f).horizontalAdvance(t) / 2;
    };
    EXPECT_TRUE(texto_en(img, "Papelería Sol", centrado("Papelería Sol", titulo), 30, titulo,
                         QColor("#1565c0")));
    EXPECT_TRUE(texto_en(img, "Inventario de productos", centrado("Inventario de productos", sub),
                         70, sub));
    EXPECT_TRUE(texto_en(img, "Todo el inventario", centrado("Todo el inventario", sub), 94, sub));
    Q_UNUSED(centro);
    EXPECT_TRUE(texto_en(img, "Código", 40, 148, cab));
    // The first row has stock ≤ minimum: its band lies behind its texts; the second has none.
    EXPECT_EQ(img.pixel(35, 178), QColor("#ffe0e0").rgb());
    // x 35 lies left of the first column's text at 40, so the pixel shows the row's background and
    // no glyph. Rows are 26 px apart: 178, 204, 230.
    EXPECT_EQ(img.pixel(35, 178 + 26), QColor(Qt::white).rgb());
    EXPECT_TRUE(texto_en(img, "Cuaderno", 170, 178, fila, Qt::black, QColor("#ffe0e0")));
    EXPECT_TRUE(texto_en(img, "Lápiz", 170, 204, fila));
    // Right-aligned money ends 10 px before the end of its column (40+130+240+100+120+80 = 710).
    const QString venta = "$1,234.50";
    // The cost and sale columns are 90 px each, so the sale column ends at 710 + 90 + 90 = 890.
    // The text must end at 880, and its start is found by going back its own width.
    EXPECT_TRUE(texto_en(img, venta, 710 + 90 + 90 - 10 - QFontMetrics(fila).horizontalAdvance(venta),
                         204, fila));
    EXPECT_TRUE(texto_en(img, QString(30, QLatin1Char('i')) + "...", 170, 230, fila));
    // The total starts 8 px under the last row: 178 + 3 * 26 + 8 = 264.
    EXPECT_TRUE(texto_en(img, "Total de productos listados: 3", 40, 178 + 3 * 26 + 8, sub));
}

TEST_F(Reporte, UnTextoAnchoNoInvadeLaColumnaSiguiente)
{
    FilaReporte p = producto("Cuaderno", 10, 1);
    // This category is wider than its 120 px column, so it would run into "Tipo" if it were drawn
    // whole.
    p["categoria"] = "Cuadernos y libretas de todo tipo";
    const QImage img = generar_inventario_imagen("T", "x", {p}).imagen_completa();
    // "Categoría" spans x 510 .. 629; "Tipo" starts at 630 with "simple".
    const QFont f = _fuente(13);
    EXPECT_TRUE(texto_en(img, "simple", 630, 178, f));
    // Finding "simple" intact shows that nothing was drawn over the next column. The last 5 px of
    // the category's own column must also stay blank, so that the two texts don't touch.
    bool tinta_en_el_hueco = false;
    for (int y = 178; y < 196; ++y)
        for (int x = 625; x < 630; ++x)
            tinta_en_el_hueco |= qGray(img.pixel(x, y)) < 250;
    EXPECT_FALSE(tinta_en_el_hueco);
}

TEST_F(Reporte, ListaVaciaMuestraSuMensajeEnGris)
{
    const QImage img = generar_inventario_imagen("Mi Tienda", "Todo el inventario", {})
                           .imagen_completa();
    EXPECT_TRUE(texto_en(img, "No hay productos que coincidan con el filtro aplicado.", 40, 178,
                         _fuente(13), QColor("#888888")));
    EXPECT_EQ(img.pixel(35, 180), QColor(Qt::white).rgb()); // nothing shaded
    // The message takes up one row's height, so the total stands where it would with a single
    // product: 178 + 26 + 8 = 212.
    EXPECT_TRUE(texto_en(img, "Total de productos listados: 0", 40, 178 + 26 + 8, _fuente(15)));
}

TEST_F(Reporte, CadaListaDibujaSuTituloYSusTotales)
{
    // The client pays the amount plus the commission, 100 + 5 = 105, and both figures appear in
    // the footer. The employee is null, which must not stop the report.
    const FilaReporte recarga{{"fecha", "2026-12-01 10:00"}, {"nombre_compania", "Telcel"},
                              {"numero_telefono", "5512345678"}, {"monto", 100.0},
                              {"comision", 5.0}, {"empleado_usuario", QVariant()}};
    // This payment is listed twice to prove that totals add up over rows: 2 * (250 + 10) = 520
    // charged and 2 * 10 = 20 earned. The reference of 40 letters is there to be long.
    const FilaReporte pago{{"fecha", "2026-12-01 10:00"}, {"nombre_tipo", "Luz"},
                           {"referencia", QString(40, QLatin1Char('r'))}, {"monto", 250.0},
                           {"comision", 10.0}, {"empleado_usuario", "ana"}};
    // Sold under its cost, so the profit is 85 - 100 = -15 and must be shown as negative.
    const FilaReporte venta{{"id", 7}, {"fecha", "2026-12-01"}, {"cliente", QVariant()},
                            {"metodo_pago", "Efectivo"}, {"total", 85.0}, {"costo_total", 100.0}};
    const FilaReporte compra{{"fecha", "2026-12-01"}, {"nombre_proveedor", "Norma"},
                             {"total", 1500.0}, {"notas", ""}, {"empleado_usuario", "ana"}};
    struct Caso
    {
        HojaReporte hoja;
        QString titulo;
        QString pie1, pie2;
    };
    const QFont sub = _fuente(15);
    const QList<Caso> casos{
        {generar_recargas_imagen("T", "Todo", {recarga}), "Historial de recargas telefónicas",
         "Total de recargas listadas: 1",
         "Total cobrado a clientes: $105.00   |   Comisión ganada: $5.00"},
        {generar_pagos_servicio_imagen("T", "Todo", {pago, pago}),
         "Historial de pagos de servicios", "Total de pagos listados: 2",
         "Total cobrado a clientes: $520.00   |   Comisión ganada: $20.00"},
        {generar_historial_ventas_imagen("T", "Todo el historial", {venta}), "Historial de ventas",
         "Ventas listadas: 1   |   Total vendido: $85.00", "Costo: $100.00   |   Ganancia: $-15.00"},
        {generar_compras_imagen("T", "Proveedor: Todos", {compra}),
         "Historial de compras a proveedores", "Total de compras listadas: 1",
         "Total comprado: $1,500.00"},
    };
    for (const Caso &c : casos) {
        const QImage img = c.hoja.imagen_completa();
        const int x = 575 - QFontMetrics(sub).horizontalAdvance(c.titulo) / 2;
        EXPECT_TRUE(texto_en(img, c.titulo, x, 70, sub)) << c.titulo.toStdString();
        // The number of rows is read from the footer: only the payments case has a "2" in its
        // first line. A new case with that digit anywhere in pie1, even in an amount, would be
        // looked for one row too low.
        const int filas = c.pie1.contains("2") ? 2 : 1;
        // With one row the footer starts at 178 + 26 + 8 = 212, with two at 238. Its second line
        // follows 22 px below.
        const int y = 178 + 26 * filas + 8;
        EXPECT_TRUE(texto_en(img, c.pie1, 40, y, sub)) << c.pie1.toStdString();
        EXPECT_TRUE(texto_en(img, c.pie2, 40, y + 22, sub)) << c.pie2.toStdString();
        EXPECT_TRUE(fila_blanca(img, img.height() - 1));
        EXPECT_FALSE(fila_blanca(img, img.height() - 3));
    }
}

TEST_F(Reporte, AbonosSeparanVentaYDeudaDelMismoNumero)
{
    // Newest first. Sale #3 (total 300) got 100 then 50; prior debt #3 (total 80) got 30.
    auto abono = [](const char *tipo, double monto, double total, double saldo) {
        // The three payments share the number 3 in venta_id, so only tipo tells the sale from the
        // debt.
        return FilaReporte{{"fecha", "2026-12-01"}, {"cliente", "Luis"}, {"tipo", tipo},
                           {"venta_id", 3},          {"metodo_pago", "Efectivo"},
                           {"origen", "Abono"},      {"monto", monto},
                           {"venta_total", total},   {"saldo_pendiente", saldo},
                           {"empleado_usuario", "ana"}};
    };
    // Both sale rows carry the same pending balance of 150, yet the older must show 200. A row's
    // "Resta" is therefore what was left after that payment, not the balance copied from the row.
    const FilasReporte filas{abono("venta", 50, 300, 150), abono("deuda", 30, 80, 50),
                             abono("venta", 100, 300, 150)};
    const QImage img = generar_historial_abonos_imagen("T", "Todo", filas).imagen_completa();
    const QFont f = _fuente(13);
    // Only the inventory aligns columns to the right; "Resta" starts at its column's x.
    const int x_cuenta = 40 + 130 + 170, x_resta = x_cuenta + 110 + 100 + 100 + 90 + 110;
    auto der = [&](const QString &t, int y) { return texto_en(img, t, x_resta, y, f); };
    EXPECT_TRUE(texto_en(img, "#000003", x_cuenta, 178, f));
    EXPECT_TRUE(texto_en(img, "Deuda #3", x_cuenta, 204, f));
    EXPECT_TRUE(der("$150.00", 178)); // 300 − 100 − 50
    EXPECT_TRUE(der("$50.00", 204));  // 80 − 30
    EXPECT_TRUE(der("$200.00", 230)); // 300 − 100
    const QFont sub = _fuente(15);
    EXPECT_TRUE(texto_en(img, "Total de pagos listados: 3   |   Total cobrado: $180.00", 40,
                         178 + 78 + 8, sub));
    // Each account's debt counts once, 150 for the sale and 50 for the old debt. Adding up the
    // rows' balances would count the sale twice and give 350.
    EXPECT_TRUE(texto_en(img, "Total que resta de adeudo: $200.00", 40, 178 + 78 + 30, sub));
    const QImage con_debe =
        generar_historial_abonos_imagen("T", "Todo", filas, 1150, std::nullopt, 0.0).imagen_completa();
    // A debt passed by the caller takes the place of the computed line. Zero is a real value here
    // and is printed, unlike an absent one.
    EXPECT_TRUE(texto_en(con_debe, "Debe hoy: $0.00", 40, 178 + 78 + 30, sub));
}

TEST_F(Reporte, ListaDeCompraSinCostoMuestraRaya)
{
    const FilaReporte lista{{"nombre", "Regreso a clases"}, {"nombre_proveedor", ""},
                            {"fecha", "2026-08-01"}, {"notas", "Pedir factura"}};
    // Only the first product has a cost, 3 * 12.5 = 37.50. The second shows a dash and adds
    // nothing to the total, so an unknown cost is neither an error nor a printed zero.
    const FilasReporte detalle{
        {{"nombre_producto", "Cuaderno"}, {"variante_desc", "rojo"}, {"cantidad", 3},
         {"costo_estimado", 12.5}},
        {{"nombre_producto", "Goma"}, {"variante_desc", QVariant()}, {"cantidad", 2.5},
         {"costo_estimado", QVariant()}}};
    const QImage img = generar_lista_compra_imagen("T", lista, detalle).imagen_completa();
    EXPECT_EQ(img.width(), 1000);
    const QFont f = _fuente(13), sub = _fuente(15);
    EXPECT_TRUE(texto_en(img, "Proveedor: Sin definir", 500 - QFontMetrics(sub).horizontalAdvance("Proveedor: Sin definir") / 2, 94, sub));
    EXPECT_TRUE(texto_en(img, "Cuaderno (rojo)", 80, 178, f));
    EXPECT_TRUE(texto_en(img, "$37.50", 790, 178, f));
    // Rows are 30 px apart in this list, not 26, so the second is at 208 and the footer starts at
    // 178 + 60 + 8 = 246.
    EXPECT_TRUE(texto_en(img, "2.5", 500, 208, f));
    EXPECT_TRUE(texto_en(img, QStringLiteral("—"), 620, 208, f));
    EXPECT_TRUE(texto_en(img, "Costo estimado total: $37.50", 40, 178 + 60 + 8 + 22, sub));
    EXPECT_TRUE(texto_en(img, "Notas: Pedir factura", 40, 178 + 60 + 8 + 44, f));
    EXPECT_EQ(img.pixel(40, 180), QColor(Qt::black).rgb()); // the tick box
}

TEST_F(Reporte, RenglonDanadoLevantaError)
{
    // A missing field and a text where a number belongs must both raise the error. Read leniently,
    // either would become a zero and the report would print a false figure.
    FilaReporte sin_stock = producto("A", 1, 1);
    sin_stock.remove("stock");
    EXPECT_THROW(generar_inventario_imagen("T", "x", {sin_stock}), ErrorReporte);
    FilaReporte texto_en_monto = producto("A", 1, 1);
    texto_en_monto["precio_costo_efectivo"] = "mucho";
    EXPECT_THROW(generar_inventario_imagen("T", "x", {texto_en_monto}), ErrorReporte);
}

TEST_F(Reporte, LogoSeEscalaYUnArchivoDanadoNoDetieneElReporte)
{
    QTemporaryDir dir;
    struct Caso { QSize original; QSize pegado; };
    // The logo keeps its proportions. 800x100 is limited by its width: 190 / 800 * 100 = 23.75,
    // rounded to 24. 100x400 is limited by its height: 92 / 400 * 100 = 23. 184x92 already fits
    // and keeps its size.
    for (const Caso &c : {Caso{{800, 100}, {190, 24}}, Caso{{100, 400}, {23, 92}},
                          Caso{{184, 92}, {184, 92}}}) {
        QImage logo(c.original, QImage::Format_ARGB32);
        logo.fill(Qt::red);
        const QString ruta = dir.filePath(QStringLiteral("logo.png"));
        ASSERT_TRUE(logo.save(ruta));
        HojaReporte hoja(1150, 300);
        EXPECT_EQ(pegar_logo_negocio(hoja, ruta), c.pegado);
    }
    const QString danado = dir.filePath(QStringLiteral("danado.png"));
    QFile f(danado);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The bytes start with the PNG signature, so the file passes for a picture until it is
    // decoded.
    f.write("\x89PNG\r\n\x1a\n garbage that is not a picture");
    // Closing writes out the buffered bytes; the logo is read from disk by path just below.
    f.close();
    HojaReporte hoja(1150, 300);
    // An invalid QSize means that nothing was pasted. A damaged file and a missing one give the
    // same answer, and neither throws.
    EXPECT_EQ(pegar_logo_negocio(hoja, danado), QSize());
    EXPECT_EQ(pegar_logo_negocio(hoja, dir.filePath("no_existe.png")), QSize());
    EXPECT_NO_THROW(generar_inventario_imagen("T", "x", {}, 1150, danado));
}

TEST_F(Reporte, LaHojaLargaSeCortaEnPaginasEntreRenglones)
{
    FilasReporte filas;
    // 400 rows of 26 px make 10400 px, several pages of 1488. Stock stays above the minimum on
    // purpose: a shaded row is not blank, and the check above each cut would fail on it.
    for (int i = 0; i < 400; ++i)
        filas.append(producto(QStringLiteral("Producto %1").arg(i), 10, 1));
    const HojaReporte hoja = generar_inventario_imagen("T", "Todo", filas);
    const QList<int> cortes = hoja.cortes_de_pagina(1488);
    ASSERT_GT(cortes.size(), 3);
    EXPECT_EQ(cortes.front(), 0);
    EXPECT_EQ(cortes.back(), hoja.alto());
    // Only the inner cuts are visited, since the first and the last are the sheet's own ends.
    for (int i = 1; i + 1 < cortes.size(); ++i) {
        EXPECT_LE(cortes[i] - cortes[i - 1], 1488);
        // The row just above each cut is blank: the cut never runs through text.
        EXPECT_TRUE(fila_blanca(hoja.franja(cortes[i] - 1, 1), 0)) << cortes[i];
    }
    // Bands painted separately agree with the whole sheet painted at once.
    const QImage todo = hoja.imagen_completa();
    // franja takes a start and a height, not an end, hence the subtraction. The second page is
    // compared because it begins away from the top, where a wrong offset would show.
    EXPECT_EQ(hoja.franja(cortes[1], cortes[2] - cortes[1]),
              todo.copy(0, cortes[1], todo.width(), cortes[2] - cortes[1]));
}
