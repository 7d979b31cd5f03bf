// The inventory screen on a real shop file: order and paint of low stock, the permission flags,
// deletion of a last variant against one of several, the expiry column, and the first page of a
// large catalogue with the search reaching past it.
#include "qt_ui/catalogo/catalogo_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/catalogo/comun_catalogo_ui.h"
#include "qt_ui/catalogo/formulario_producto_qt.h"
#include "qt_ui/catalogo/impresion_catalogo_qt.h"
#include "qt_ui/reportes/reporte_salida_qt.h"
#include "reportes/salida_reporte.h"
#include "tienda/catalogo_comun.h"

#include "database/database.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using catalogo_comun::bajo_de_stock_primero;

namespace {

QStringList nombres_en_vista(TabInventario *t)
{
    QStringList n;
    for (int r = 0; r < t->proxy->rowCount(); ++r)
        n << t->proxy->data(t->proxy->index(r, 1)).toString();
    return n;
}

QString fondo_en_vista(TabInventario *t, const QString &nombre)
{
    for (int r = 0; r < t->proxy->rowCount(); ++r)
        if (t->proxy->data(t->proxy->index(r, 1)).toString() == nombre) {
            const QVariant v = t->proxy->data(t->proxy->index(r, 7), Qt::BackgroundRole);
            return v.isValid() ? v.value<QBrush>().color().name() : QString();
        }
    return QStringLiteral("(no está)");
}

void elegir(TabInventario *t, const QString &nombre)
{
    for (int r = 0; r < t->proxy->rowCount(); ++r)
        if (t->proxy->data(t->proxy->index(r, 1)).toString() == nombre) {
            t->tabla->selectRow(r);
            return;
        }
    ADD_FAILURE() << nombre.toStdString() << " no está en la lista";
}

} // namespace

class Inventario : public ConCatalogoUi
{
protected:
    TabInventario *pantalla(bool agregar = true, bool precios = true, bool eliminar = true)
    {
        tab.reset(PantallaTabla::crear<TabInventario>(
            *db, [] { return QStringLiteral("admin"); }, false, agregar, precios, eliminar,
            [this] { ++cambios; }));
        return tab.get();
    }
    // `n` products "Cuaderno 000"… of one variant each, well stocked, written in one transaction
    // (the tests only need their number).
    void cuadernos(int n)
    {
        Conexion &c = *db->conn;
        for (int i = 0; i < n; ++i) {
            c.ejecutar("INSERT INTO productos (nombre, categoria, precio_costo, precio_venta)"
                       " VALUES (?, 'Escritura', 5, 9.5)",
                       {QStringLiteral("Cuaderno %1").arg(i, 3, 10, QLatin1Char('0'))});
            c.ejecutar("INSERT INTO variantes (producto_id, stock, stock_minimo)"
                       " VALUES (?, 20, 3)",
                       {c.ultimo_id()});
        }
        c.commit();
    }
    int columna_de(TabInventario *t, const QString &etiqueta)
    {
        for (int c = 0; c < t->modelo->columnCount(); ++c)
            if (t->modelo->headerData(c, Qt::Horizontal).toString() == etiqueta)
                return c;
        return -1;
    }
    std::unique_ptr<TabInventario> tab;
    int cambios = 0;
};

TEST_F(Inventario, BajoDeStockPrimeroYPintadoAunqueSeOrdenePorNombre)
{
    articulo("Alfa", 10, 2);
    articulo("Zeta", 1, 2);                                    // low
    articulo("Media", 5, 5);                                   // at the minimum counts as low
    articulo("Beta", 0, 2, {}, 20, 10, "pieza", false);        // alerts off: not low, not painted
    articulo("Gama", 0, 0, {}, 20, 10, "pieza", false, false); // not counted
    TabInventario *t = pantalla();
    EXPECT_EQ(nombres_en_vista(t), (QStringList{"Media", "Zeta", "Alfa", "Beta", "Gama"}));
    EXPECT_EQ(fondo_en_vista(t, "Zeta"), TabInventario::FONDO_STOCK_BAJO);
    EXPECT_EQ(fondo_en_vista(t, "Media"), TabInventario::FONDO_STOCK_BAJO);
    EXPECT_EQ(fondo_en_vista(t, "Alfa"), QString());
    EXPECT_EQ(fondo_en_vista(t, "Beta"), QString());
    EXPECT_EQ(fondo_en_vista(t, "Gama"), QString());

    // A column sort rules the order; low rows stay painted.
    t->tabla->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(nombres_en_vista(t), (QStringList{"Alfa", "Beta", "Gama", "Media", "Zeta"}));
    EXPECT_EQ(fondo_en_vista(t, "Zeta"), TabInventario::FONDO_STOCK_BAJO);

    // The dark theme paints its own shade at the next refresh.
    t->oscuro = true;
    t->refrescar();
    EXPECT_EQ(fondo_en_vista(t, "Zeta"), TabInventario::FONDO_STOCK_BAJO_OSCURO);

    // Per keystroke: the search narrows and keeps low first.
    t->busqueda->setText("a");
    EXPECT_EQ(nombres_en_vista(t).size(), 5);
    t->busqueda->setText("zet");
    EXPECT_EQ(nombres_en_vista(t), (QStringList{"Zeta"}));
}

TEST_F(Inventario, CadaPermisoApagaSuAccion)
{
    const qint64 v = articulo("Cuaderno", 10, 2);
    {
        TabInventario *t = pantalla(false, true, true);
        EXPECT_EQ(t->boton_agregar, nullptr);
        EXPECT_NE(t->boton_eliminar, nullptr);
    }
    {
        TabInventario *t = pantalla(true, true, false);
        EXPECT_NE(t->boton_agregar, nullptr);
        EXPECT_EQ(t->boton_eliminar, nullptr);
        // Everyone adds quantities and edits; those act on a selected row only.
        EXPECT_FALSE(t->boton_cantidad->isEnabled());
        elegir(t, "Cuaderno");
        EXPECT_TRUE(t->boton_cantidad->isEnabled());
        EXPECT_TRUE(t->boton_editar->isEnabled());
    }
    // Without price rights the form's price fields are off and an edit keeps the prices.
    for (bool precios : {true, false}) {
        TabInventario *t = pantalla(true, precios, true);
        elegir(t, "Cuaderno");
        bool habilitado = !precios;
        al_abrirse_el_modal([&](QWidget *w) {
            auto *f = qobject_cast<FormularioProducto *>(w);
            ASSERT_NE(f, nullptr);
            habilitado = f->precio_costo->isEnabled() && f->precio_venta->isEnabled();
            f->reject();
        });
        t->editar();
        EXPECT_EQ(habilitado, precios);
    }
    EXPECT_EQ(db->obtener_variante(v)->numero("precio_venta_efectivo"), 20.0);
}

TEST_F(Inventario, EliminarLaUltimaVarianteSeLlevaElProducto)
{
    const qint64 sola = articulo("Regla", 3, 1);
    const qint64 primera = articulo("Cartulina", 5, 1);
    const qint64 producto = producto_de(primera);
    db->conn->ejecutar("UPDATE variantes SET color = 'Rosa' WHERE id = ?", {primera});
    db->conn->commit();
    const qint64 segunda = db->agregar_variante(producto, QString(), "Azul", "C-AZ", 4.0, 1.0);
    TabInventario *t = pantalla();
    VigilanteDeModales vigilante;
    vigilante.al_abrirse("Confirmar", [](QWidget *w) { VigilanteDeModales::pulsar(w, "Sí"); });

    elegir(t, "Cartulina");
    const qint64 elegida = t->fila_elegida()->entero("id");
    t->eliminar();
    // One of two: only that variant goes.
    EXPECT_TRUE(db->obtener_producto(producto).has_value());
    EXPECT_FALSE(db->obtener_variante(elegida).has_value());
    EXPECT_TRUE(db->obtener_variante(elegida == primera ? segunda : primera).has_value());
    EXPECT_EQ(cambios, 1);

    // The last one takes its product (erased: it has no history).
    elegir(t, "Regla");
    t->eliminar();
    EXPECT_FALSE(db->obtener_producto(producto_de(sola)).has_value());
    EXPECT_FALSE(db->obtener_variante(sola).has_value());
    EXPECT_EQ(nombres_en_vista(t), (QStringList{"Cartulina"}));
    EXPECT_FALSE(t->fila_elegida().has_value());
    EXPECT_EQ(cambios, 2);
    EXPECT_EQ(vigilante.texto_de("Confirmar"), elegida == primera
                                                   ? "¿Eliminar 'Cartulina (Rosa)'?"
                                                   : "¿Eliminar 'Cartulina (Azul)'?");
}

TEST_F(Inventario, ColumnaDeCaducidadSoloConCaducidadesEncendidas)
{
    const qint64 v = articulo("Pegamento", 4, 1);
    db->poner_caducidad(v, QDate::currentDate().addDays(-1).toString(Qt::ISODate));
    TabInventario *t = pantalla();
    int columna = -1;
    for (int c = 0; c < t->modelo->columnCount(); ++c)
        if (t->modelo->headerData(c, Qt::Horizontal).toString() == TabInventario::COLUMNA_CADUCA)
            columna = c;
    ASSERT_GE(columna, 0);
    EXPECT_TRUE(t->tabla->isColumnHidden(columna));
    elegir(t, "Pegamento");
    EXPECT_EQ(t->pie->text(), "Pegamento  |  Stock actual: 4 pz");

    db->configurar_caducidades(true, 7);
    t->refrescar();
    EXPECT_FALSE(t->tabla->isColumnHidden(columna));
    const QModelIndex celda = t->proxy->index(0, columna);
    EXPECT_EQ(t->proxy->data(celda).toString(),
              QDate::currentDate().addDays(-1).toString("dd/MM/yyyy"));
    EXPECT_EQ(t->proxy->data(celda, Qt::ForegroundRole).value<QBrush>().color().name(), "#c62828");
    EXPECT_TRUE(t->pie->text().endsWith(", caducó ayer")) << t->pie->text().toStdString();
}

TEST_F(Inventario, ElReporteDeDiezMilVariantesSaleEnPaginas)
{
    // The catalogue written in one transaction (the fixture only needs its size).
    Conexion &c = *db->conn;
    for (int i = 0; i < 10000; ++i) {
        c.ejecutar("INSERT INTO productos (nombre, categoria, precio_costo, precio_venta)"
                   " VALUES (?, 'Escritura', 5, 9.5)",
                   {QStringLiteral("Lápiz %1").arg(i)});
        c.ejecutar(
            "INSERT INTO variantes (producto_id, stock, stock_minimo, caducidad)"
            " VALUES (?, ?, 3, ?)",
            {c.ultimo_id(), i % 5 == 0 ? 1 : 20, i % 7 == 0 ? QVariant("2026-12-01") : QVariant()});
    }
    c.commit();
    db->configurar_caducidades(true, 7);
    const Filas todas = bajo_de_stock_primero(db->buscar_variantes(QString()));
    ASSERT_EQ(todas.size(), 10000);
    const HojaReporte hoja = hoja_de_inventario(*db, "Todo el inventario", todas, true);
    const QList<int> paginas = paginas_del_reporte(hoja);
    EXPECT_GT(paginas.size(), 100);
    EXPECT_EQ(paginas.first(), 0);
    EXPECT_EQ(paginas.last(), hoja.alto());
    const QByteArray pdf = bytes_pdf_de(hoja);
    EXPECT_TRUE(pdf.startsWith("%PDF"));

    // The screen holds a page of the search; the print button's sheet carries every row found
    // (1,111 names begin with "Lápiz 1"), in the screen's order.
    TabInventario *t = pantalla();
    t->busqueda->setText("Lápiz 1");
    EXPECT_EQ(t->modelo->rowCount(), 500);
    const Filas encontradas = bajo_de_stock_primero(db->buscar_variantes("Lápiz 1"));
    ASSERT_EQ(encontradas.size(), 1111);
    const int alto_de_todas =
        hoja_de_inventario(*db, "Búsqueda: \"Lápiz 1\"", encontradas, true).alto();
    int alto_impreso = -1;
    al_abrirse_el_modal([&](QWidget *w) {
        if (auto *vista = qobject_cast<DialogoReporte *>(w))
            alto_impreso = vista->hoja().alto();
        qobject_cast<QDialog *>(w)->reject();
    });
    t->imprimir();
    EXPECT_EQ(alto_impreso, alto_de_todas);
}

TEST_F(Inventario, MuestraLaPrimeraPaginaYLaBusquedaAlcanzaLoQueQuedaFuera)
{
    cuadernos(520);
    // Last by name, first on the page: it is low.
    articulo("Zeta", 1, 2);
    TabInventario *t = pantalla();
    EXPECT_EQ(t->modelo->rowCount(), 500);
    const QStringList nombres = nombres_en_vista(t);
    EXPECT_EQ(nombres.first(), "Zeta");
    EXPECT_EQ(nombres.last(), "Cuaderno 498");
    EXPECT_FALSE(nombres.contains("Cuaderno 499"));
    const QString aviso = "Se muestran los primeros 500 productos. Usa la búsqueda para acotar.";
    EXPECT_EQ(t->pie->text(),
              "Elige un producto de la lista (doble clic para editarlo).  |  " + aviso);

    // A search reaches what the page leaves out; the rows found fit, so no more notice.
    t->busqueda->setText("cuaderno 51");
    EXPECT_EQ(nombres_en_vista(t),
              (QStringList{"Cuaderno 510", "Cuaderno 511", "Cuaderno 512", "Cuaderno 513",
                           "Cuaderno 514", "Cuaderno 515", "Cuaderno 516", "Cuaderno 517",
                           "Cuaderno 518", "Cuaderno 519"}));
    EXPECT_EQ(t->pie->text(), "Elige un producto de la lista (doble clic para editarlo).");

    // The actions on a selected row work on a row from beyond the first page.
    elegir(t, "Cuaderno 517");
    EXPECT_EQ(t->pie->text(), "Cuaderno 517  |  Stock actual: 20 pz");
    EXPECT_TRUE(t->boton_editar->isEnabled());
    VigilanteDeModales vigilante;
    vigilante.al_abrirse("Confirmar", [](QWidget *w) { VigilanteDeModales::pulsar(w, "Sí"); });
    t->eliminar();
    EXPECT_EQ(cambios, 1);
    EXPECT_FALSE(nombres_en_vista(t).contains("Cuaderno 517"));

    // Back to the whole catalogue: the notice comes back, with the selection's own text.
    t->busqueda->clear();
    elegir(t, "Zeta");
    EXPECT_EQ(t->pie->text(), "Zeta  |  Stock actual: 1 pz  |  " + aviso);
}

TEST_F(Inventario, OrdenadoPorCaducidadLaPaginaTraeTodasLasFechadas)
{
    cuadernos(520);
    // Last by name and not low: beyond the first page.
    db->poner_caducidad(articulo("Zeta pegamento", 9, 1),
                        QDate::currentDate().addDays(3).toString(Qt::ISODate));
    db->poner_caducidad(articulo("Zeta leche", 9, 1),
                        QDate::currentDate().addDays(-2).toString(Qt::ISODate));
    db->configurar_caducidades(true, 7);
    TabInventario *t = pantalla();
    EXPECT_FALSE(nombres_en_vista(t).contains("Zeta leche"));

    t->tabla->sortByColumn(columna_de(t, TabInventario::COLUMNA_CADUCA), Qt::AscendingOrder);
    const QStringList nombres = nombres_en_vista(t);
    EXPECT_EQ(nombres.size(), 500);
    EXPECT_EQ(nombres.mid(0, 2), (QStringList{"Zeta leche", "Zeta pegamento"}));
    EXPECT_TRUE(t->pie->text().endsWith("Usa la búsqueda para acotar."));

    // Another column gives the first page back.
    t->tabla->sortByColumn(columna_de(t, "Nombre"), Qt::AscendingOrder);
    EXPECT_FALSE(nombres_en_vista(t).contains("Zeta leche"));
    EXPECT_EQ(nombres_en_vista(t).first(), "Cuaderno 000");
}
