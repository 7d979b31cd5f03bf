// The purchases screen and its capture dialog on a real shop file: a purchase by package turns
// into sale units and a unit cost, raises the stock and the right cost, keeps what was paid and
// marks the shopping list it came from as bought.
#include "qt_ui/catalogo/captura_compra_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/catalogo/compras_qt.h"
#include "qt_ui/catalogo/comun_catalogo_ui.h"

#include "database/database.h"
#include "qt_ui/kit/tablas_qt.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

// Sets up what the purchase tests share: a supplier stored before each test, a watcher that
// answers "Sí" to the confirmation so registrar() can run to its end unattended, and a counter of
// the screen's change callbacks. A test creates products tied to that supplier, builds the screen
// with pantalla(), picks a search result, fills in the capture, and then reads both the cart and
// the database.
class Compras : public ConCatalogoUi
{
protected:
    void SetUp() override
    {
        // The base goes first because the supplier on the next line is already written through db.
        ConCatalogoUi::SetUp();
        prov = db->agregar_proveedor("Papelera del Centro");
        vigilante.al_abrirse("Confirmar compra",
                             [](QWidget *w) { VigilanteDeModales::pulsar(w, "Sí"); });
    }
    // A product of the supplier, bought in packages of `empaque`.
    qint64 de_proveedor(const QString &nombre, double empaque, double costo, double stock = 0,
                        const QString &unidad = QStringLiteral("pieza"))
    {
        const qint64 v = articulo(nombre, stock, 2, QString(), 5, costo, unidad);
        // articulo() is given neither supplier nor package size here, so both are written straight
        // onto the product row. An empaque of 0 is stored as NULL, which the screen treats as a
        // product bought loose.
        db->conn->ejecutar("UPDATE productos SET proveedor_id = ?, por_empaque = ? WHERE id = ?",
                           {prov, empaque > 0 ? QVariant(empaque) : QVariant(), producto_de(v)});
        db->conn->commit();
        return v;
    }
    std::unique_ptr<TabCompras> pantalla()
    {
        // The callback captures the fixture and adds to cambios, so the screen must not outlive
        // the test that asked for it.
        return std::make_unique<TabCompras>(
            *db, [] { return QStringLiteral("admin"); }, false, [this] { ++cambios; });
    }
    void buscar_y_elegir(TabCompras *t, const QString &texto)
    {
        // Setting the text runs the search at once: the rows are counted on the next line without
        // waiting for events. A failed ASSERT leaves just this helper, and the calling test goes
        // on.
        t->busqueda->setText(texto);
        ASSERT_GT(t->resultados->rowCount(), 0) << texto.toStdString();
        t->tabla_resultados->selectRow(0);
    }
    double costo_producto(qint64 v)
    {
        return db->obtener_producto(producto_de(v))->numero("precio_costo");
    }
    VigilanteDeModales vigilante;
    qint64 prov = 0;
    int cambios = 0;
};

TEST_F(Compras, PorEmpaqueEntraEnUnidadesConSuCostoYLoPagado)
{
    const qint64 plumas = de_proveedor("Plumas", 100, 1.80, 5);
    const qint64 clips = de_proveedor("Clips", 144, 0.5);
    auto t = pantalla();

    buscar_y_elegir(t.get(), "Plumas");
    EXPECT_EQ(t->captura->compro_por->currentText(), "Empaque de 100 pz");
    EXPECT_EQ(t->captura->rotulo_costo->text(), "Costo por empaque");
    // The product stores its cost per piece, and the capture offers it per package: 1.80 × 100 =
    // 180.00.
    EXPECT_EQ(t->captura->costo->leer(), 180.0);
    t->captura->cantidad->poner_valor(2);
    EXPECT_EQ(t->captura->equivalencia->text(), "→ entran 200 pz · $1.80 por pieza");
    t->agregar();
    ASSERT_EQ(t->carrito.size(), 1);
    // The cart line counts in sale units, 2 × 100 = 200, with the unit cost 180 / 100 = 1.80. The
    // packages are kept beside them, so the line can still be shown the way it was bought.
    EXPECT_EQ(numero_de(t->carrito[0], "cantidad"), 200);
    EXPECT_EQ(numero_de(t->carrito[0], "costo_unitario"), 1.8);
    EXPECT_EQ(numero_de(t->carrito[0], "empaques"), 2);
    EXPECT_EQ(numero_de(t->carrito[0], "por_empaque"), 100);
    EXPECT_EQ(t->modelo_carrito->data(t->modelo_carrito->index(0, 1)).toString(),
              "200 pz (2 de 100 pz)");
    // The capture goes back to its minimum and a cost of 0.
    EXPECT_EQ(t->captura->costo->leer(), 0.0);

    // 144 pieces of a $100.00 box.
    buscar_y_elegir(t.get(), "Clips");
    t->captura->cantidad->poner_valor(1);
    t->captura->costo->poner_valor(100);
    t->agregar();
    // 100 / 144 = 0.69444…, kept to four decimals. The comparison is exact, so a cost left
    // unrounded would fail here.
    EXPECT_EQ(numero_de(t->carrito[1], "costo_unitario"), 0.6944);
    // 2 packages at 180 plus 1 at 100.
    EXPECT_EQ(t->total->text(), "TOTAL: $460.00");

    t->notas->setText("  Remisión 77 ");
    // The watcher presses "Sí" while this call runs, so the purchase is already stored and the
    // cart emptied when it returns.
    t->registrar();
    EXPECT_TRUE(t->carrito.isEmpty());
    // 5 in stock plus 200 bought; the clips go from 0 to 144.
    EXPECT_EQ(stock_de(plumas), 205.0);
    EXPECT_EQ(stock_de(clips), 144.0);
    EXPECT_EQ(costo_producto(plumas), 1.8);
    EXPECT_EQ(costo_producto(clips), 0.6944);
    const Filas compras = db->listar_compras();
    ASSERT_EQ(compras.size(), 1);
    // Exactly 460: multiplying back the rounded unit cost gives 144 × 0.6944 = 99.9936, which
    // would leave 459.9936 if nothing brought it to cents.
    EXPECT_EQ(compras[0].numero("total"), 460.0);
    EXPECT_EQ(compras[0].texto("notas"), "Remisión 77");
    EXPECT_EQ(t->historial->rowCount(), 1);
    EXPECT_EQ(vigilante.texto_de("Confirmar compra"),
              "¿Registrar la compra a 'Papelera del Centro' por $460.00?\n\nSe suma el stock y "
              "se actualiza el precio de costo de cada producto.");
    // Two products in one purchase still notify once.
    EXPECT_EQ(cambios, 1);
}

TEST_F(Compras, CambiarDeEmpaqueAUnidadConvierteElCosto)
{
    de_proveedor("Plumas", 100, 1.80);
    const qint64 liston = de_proveedor("Listón", 0, 12, 0, "kilo");
    Q_UNUSED(liston);
    auto t = pantalla();
    buscar_y_elegir(t.get(), "Plumas");
    // Entry 0 is the package and entry 1 the loose piece. Switching divides the cost by 100 and
    // switching back multiplies it, so 180 → 1.80 → 180 must return without drift. Loose pieces
    // need no conversion, hence the empty equivalence.
    t->captura->compro_por->setCurrentIndex(1);
    EXPECT_EQ(t->captura->costo->leer(), 1.8);
    EXPECT_EQ(t->captura->rotulo_costo->text(), "Costo por pieza");
    EXPECT_TRUE(t->captura->equivalencia->text().isEmpty());
    t->captura->compro_por->setCurrentIndex(0);
    EXPECT_EQ(t->captura->costo->leer(), 180.0);

    // A kilo product bought loose takes 3 decimals from 0.001.
    buscar_y_elegir(t.get(), "Listón");
    // With no package size there is nothing to choose between, so the list stays empty.
    EXPECT_EQ(t->captura->compro_por->count(), 0);
    EXPECT_EQ(t->captura->cantidad->unidad(), "kilo");
    EXPECT_EQ(t->captura->cantidad->minimo(), 0.001);
    EXPECT_EQ(t->captura->cantidad->placeholderText(), "kg");
    t->captura->cantidad->poner_valor(2.5);
    t->captura->costo->poner_valor(40);
    t->agregar();
    EXPECT_EQ(numero_de(t->carrito[0], "cantidad"), 2.5);
    EXPECT_EQ(t->total->text(), "TOTAL: $100.00");
}

TEST_F(Compras, RechazosDeLaPantalla)
{
    // Stored cost 0 and no package: the capture has no cost to offer, which the second refusal
    // needs.
    de_proveedor("Plumas", 0, 0);
    auto t = pantalla();
    t->busqueda->setText("Plumas");
    // The search has results but no row is selected yet, and that is what gets refused.
    t->agregar();
    EXPECT_EQ(vigilante.texto_de("Aviso"), "Elige un producto de la lista primero.");
    t->tabla_resultados->selectRow(0);
    t->agregar();
    EXPECT_EQ(vigilante.texto_de("Falta el costo"), "Captura a cuánto te lo vendió el proveedor.");
    // The two refusals above added no line, so the cart is still empty here.
    t->registrar();
    EXPECT_EQ(vigilante.texto_de("Compra vacía"),
              "Agrega al menos un producto antes de registrar.");
    // Another supplier's products are not listed.
    const qint64 otro = db->agregar_proveedor("Otro");
    Q_UNUSED(otro);
    // Made with articulo() directly, so it is never tied to prov. "Plum" matches both names, and
    // the single row shows the supplier filter at work.
    articulo("Plumones sin proveedor", 1);
    t->busqueda->setText("Plum");
    EXPECT_EQ(t->resultados->rowCount(), 1);
}

TEST_F(Compras, LaListaCargadaQuedaCompradaAlRegistrar)
{
    // The stored cost is 10 and the list's estimate 12.5; they differ so that the checks can tell
    // which one reaches the cart and the product.
    const qint64 v = de_proveedor("Cuaderno", 0, 10, 3);
    Registro item = Registro::object();
    item["variante_id"] = v;
    item["nombre_producto"] = "Cuaderno";
    item["cantidad"] = 5;
    item["costo_estimado"] = 12.5;
    const qint64 lista = db->guardar_lista_compra("Para el lunes", {item}, prov, "Pedir a Rosa");
    auto t = pantalla();
    const ListaCompraConDetalle d = db->obtener_lista_compra(lista);
    t->cargar_lista(*d.lista, d.renglones);
    ASSERT_EQ(t->carrito.size(), 1);
    EXPECT_EQ(t->notas->text(), "Pedir a Rosa");
    // 5 × 12.50, from the list's estimate and not the stored cost.
    EXPECT_EQ(t->total->text(), "TOTAL: $62.50");
    // Loading registers nothing and leaves the list pending.
    EXPECT_TRUE(db->listar_compras().isEmpty());
    EXPECT_EQ(db->obtener_lista_compra(lista).lista->entero("comprada"), 0);
    t->registrar();
    // 3 in stock plus the 5 on the list.
    EXPECT_EQ(stock_de(v), 8.0);
    EXPECT_EQ(costo_producto(v), 12.5);
    EXPECT_EQ(db->obtener_lista_compra(lista).lista->entero("comprada"), 1);
}

TEST_F(Compras, ElDialogoDeCapturaCabeYDaUnidades)
{
    // A handler that does nothing leaves the dialog open, so it can be measured at the end.
    vigilante.al_abrirse("Agregar a la compra", [](QWidget *) {});
    const qint64 v = de_proveedor("Plumas", 12, 4);
    DialogoCantidadCosto d(nullptr, *db->obtener_variante(v));
    // 4 × 12 = 48 per package. Two packages then give 24 pieces, and 48 / 12 brings the cost back
    // to 4 each.
    EXPECT_EQ(d.captura->costo->leer(), 48.0);
    d.captura->cantidad->poner_valor(2);
    EXPECT_EQ(d.cantidad_en_unidades(), 24.0);
    EXPECT_EQ(d.costo_por_unidad(), 4.0);
    EXPECT_TRUE(cabe_en_pantalla(&d, NETBOOK));
}
