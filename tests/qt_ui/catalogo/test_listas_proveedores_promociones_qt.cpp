// The shopping-list editor, the suppliers screen and the promotions screen on a real shop file.
#include "qt_ui/catalogo/comun_catalogo_ui.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/catalogo/listas_compra_qt.h"
#include "qt_ui/catalogo/promociones_qt.h"
#include "qt_ui/catalogo/proveedores_qt.h"

#include "database/database.h"
#include "qt_ui/kit/tablas_qt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

// Adds just the watcher, with no answers prepared: each test registers the titles of the dialogs
// it needs to keep open.
class ListasUi : public ConCatalogoUi
{
protected:
    VigilanteDeModales vigilante;
};

TEST_F(ListasUi, LaSugerenciaProponeLoQueFaltaConElCostoEfectivo)
{
    const qint64 bajo = articulo("Cartulina", 1, 5, "", 8, 3.5); // product's cost
    const qint64 propio = articulo("Foami", 0, 2, "", 9, 4);     // its own cost below
    articulo("Regla", 10, 2);                                    // not low
    // Gives the variant a cost of its own, 2.25, over the product's 4. The suggestion has to take
    // the variant's when there is one and the product's otherwise.
    db->conn->ejecutar("UPDATE variantes SET precio_costo = 2.25 WHERE id = ?", {propio});
    db->conn->commit();
    DialogoEditarLista editor(nullptr, *db);
    editor.sugerir();
    ASSERT_EQ(editor.items.size(), 2);
    // Lowest stock first: Foami (0) then Cartulina (1).
    EXPECT_EQ(entero_de(editor.items[0], "variante_id"), propio);
    // What is missing to reach the minimum: 2 − 0 here, and 5 − 1 = 4 for Cartulina.
    EXPECT_EQ(numero_de(editor.items[0], "cantidad"), 2);
    EXPECT_EQ(numero_de(editor.items[0], "costo_estimado"), 2.25);
    EXPECT_EQ(entero_de(editor.items[1], "variante_id"), bajo);
    EXPECT_EQ(numero_de(editor.items[1], "cantidad"), 4);
    EXPECT_EQ(numero_de(editor.items[1], "costo_estimado"), 3.5);
    // 2 × 2.25 + 4 × 3.50 = 4.50 + 14.00.
    EXPECT_EQ(editor.estimado->text(), "Estimado: $18.50");
    EXPECT_EQ(vigilante.texto_de("Listo"),
              "Se agregaron 2 producto(s) que están bajo su mínimo.\nRevisa las cantidades: se "
              "propone lo que falta para llegar al mínimo.");
    // Suggesting twice adds the quantities twice.
    editor.sugerir();
    // 4 + 4 on the line that was already there.
    EXPECT_EQ(numero_de(editor.items[1], "cantidad"), 8);

    // Without a name the store refuses and the editor keeps everything.
    editor.guardar();
    EXPECT_EQ(vigilante.texto_de("No se pudo guardar"),
              "La lista necesita un nombre para poder encontrarla después.");
    EXPECT_FALSE(editor.guardado);
    editor.nombre->setText("Papelería del lunes");
    editor.guardar();
    EXPECT_TRUE(editor.guardado);
    // lista_id is filled in by the successful save and leads back to the stored list.
    ASSERT_TRUE(editor.lista_id);
    // Still two lines after suggesting twice, since the quantities were added up and no product
    // was repeated.
    EXPECT_EQ(db->obtener_lista_compra(*editor.lista_id).renglones.size(), 2);
}

TEST_F(ListasUi, TodoSurtidoYLosDialogosCaben)
{
    articulo("Regla", 10, 2);
    for (const char *t : {"Nueva lista de compra", "Listas de compra"})
        vigilante.al_abrirse(t, [](QWidget *) {});
    DialogoEditarLista editor(nullptr, *db);
    // The one product has 10 against a minimum of 2, so there is nothing to propose: a notice
    // appears and no line is added.
    editor.sugerir();
    EXPECT_EQ(vigilante.texto_de("Todo surtido"),
              "Ningún producto está en o por debajo de su mínimo.");
    EXPECT_TRUE(editor.items.isEmpty());
    EXPECT_TRUE(cabe_en_pantalla(&editor, NETBOOK));
    DialogoListasCompra listas(nullptr, *db);
    EXPECT_TRUE(cabe_en_pantalla(&listas, NETBOOK));
    // Both are closed before the screen changes, and a new editor is built after it, so that its
    // layout starts from the counter's size.
    listas.close();
    editor.close();
    // On the counter's screen the lists' column headers read whole.
    ConPantalla mostrador(MOSTRADOR);
    DialogoEditarLista otro_editor(nullptr, *db);
    EXPECT_TRUE(cabe_en_pantalla(&otro_editor, MOSTRADOR));
    EXPECT_TRUE(encabezados_enteros(&otro_editor));
}

TEST_F(ListasUi, ProveedoresBuscaPieEHistorial)
{
    const qint64 rosa = db->agregar_proveedor("Papelera Rosa", "Rosa", "5512345678",
                                              "ventas@rosa.mx", "Calle Olmo 5", "Surte los lunes");
    db->agregar_proveedor("Mayoreo Sur");
    const qint64 v = articulo("Cuaderno", 0, 2);
    // The line carries no subtotal, so the totals further down come from quantity and cost.
    Registro linea = Registro::object();
    linea["variante_id"] = v;
    linea["producto_id"] = producto_de(v);
    linea["nombre"] = "Cuaderno";
    linea["cantidad"] = 3;
    linea["costo_unitario"] = 10.5;
    db->registrar_compra(rosa, {linea}, "admin", "Factura 1");
    db->registrar_compra(rosa, {linea}, "admin");

    std::unique_ptr<TabProveedores> t(PantallaTabla::crear<TabProveedores>(*db));
    EXPECT_EQ(t->pie->text(), "2 proveedor(es). Doble clic para editar.");
    // There is no supplier to show a history of until a row is selected.
    EXPECT_FALSE(t->boton_historial->isEnabled());
    // Found by the e-mail address.
    t->busqueda->setText("rosa.mx");
    EXPECT_EQ(t->modelo->rowCount(), 1);
    t->busqueda->setText("Olmo"); // the address is not searched
    EXPECT_EQ(t->modelo->rowCount(), 0);
    t->busqueda->setText("Rosa");
    t->tabla->selectRow(0);
    // With a row selected, the footer gives up its count and shows that supplier's notes.
    EXPECT_EQ(t->pie->text(), "Surte los lunes");
    EXPECT_TRUE(t->boton_historial->isEnabled());

    vigilante.al_abrirse("Historial de compras — Papelera Rosa", [](QWidget *) {});
    DialogoHistorialProveedor h(nullptr, *db, *db->obtener_proveedor(rosa));
    // Two purchases of 3 × 10.50 = 31.50 each.
    EXPECT_EQ(h.resumen->text(), "2 compra(s) registradas · $63.00 comprados en total");
    EXPECT_EQ(h.modelo->rowCount(), 2);
    // The notice for a supplier without purchases exists just when it is needed. The pointer is
    // null otherwise, so check it before use.
    EXPECT_EQ(h.sin_compras, nullptr);
    EXPECT_TRUE(cabe_en_pantalla(&h, NETBOOK));
    DialogoHistorialProveedor vacio(nullptr, *db, db->buscar_proveedores("Mayoreo").first());
    EXPECT_EQ(vacio.resumen->text(), "0 compra(s) registradas · $0.00 comprados en total");
    EXPECT_NE(vacio.sin_compras, nullptr);

    // The form trims every field and refuses a blank name itself.
    vigilante.al_abrirse("Agregar proveedor", [](QWidget *) {});
    FormularioProveedor f(nullptr, *db);
    EXPECT_TRUE(cabe_en_pantalla(&f, NETBOOK));
    // The fields are reached by position: 0 is the name and 3 the e-mail. Reordering the form
    // would make these lines write into other fields.
    f.campos[0]->setText("   ");
    f.guardar();
    EXPECT_EQ(vigilante.texto_de("Falta un dato"), "El nombre del proveedor es obligatorio.");
    f.campos[0]->setText("  Tintas  ");
    f.campos[3]->setText(" t@t.mx ");
    f.guardar();
    EXPECT_TRUE(f.guardado);
    const Fila nuevo = db->buscar_proveedores("Tintas").first();
    EXPECT_EQ(nuevo.texto("nombre"), "Tintas");
    EXPECT_EQ(nuevo.texto("correo"), "t@t.mx");
}

TEST_F(ListasUi, PromocionesAlcanceYCambioDePrecio)
{
    articulo("Cuaderno", 10, 2);
    auto t = std::make_unique<TabPromociones>(*db, [] { return QStringLiteral("admin"); });
    // Needed for the checks below: isVisible() is false for any child of a window that is not
    // shown, so the hidden fields would pass for the wrong reason and the percentage would fail.
    t->show();
    // The whole shop: only percentage, duration, days and the button.
    t->alcance->setCurrentIndex(2);
    EXPECT_FALSE(t->busqueda->isVisible());
    EXPECT_FALSE(t->producto->isVisible());
    EXPECT_FALSE(t->categoria->isVisible());
    EXPECT_FALSE(t->tipo->isVisible());
    EXPECT_TRUE(t->porcentaje->isVisible());
    // Created with no day ticked and no duration chosen, which is stored as every day and without
    // an end.
    t->crear();
    EXPECT_EQ(vigilante.texto_de("Promoción agregada"), "La promoción corre todos los días.");
    EXPECT_EQ(t->pie->text(), "1 promoción(es) · 1 corren hoy");
    EXPECT_EQ(t->modelo->data(t->modelo->index(0, 1)).toString(), "Todos los productos");
    EXPECT_EQ(t->modelo->data(t->modelo->index(0, 2)).toString(), "Todos los días");
    EXPECT_EQ(t->modelo->data(t->modelo->index(0, 3)).toString(), "Sin vencimiento");

    // A price change chosen and then a category brings the kind back to 2x1.
    t->alcance->setCurrentIndex(0);
    // Entry 3 is the price change. It must not stay selected once the scope is no longer a single
    // product.
    t->tipo->setCurrentIndex(3);
    t->alcance->setCurrentIndex(1);
    EXPECT_EQ(t->tipo->currentText(), "2x1");

    // A product 2x1 on Saturday.
    t->alcance->setCurrentIndex(0);
    t->busqueda->setText("Cuad");
    // The search leaves one product in the list, and that is the one crear() takes.
    ASSERT_EQ(t->producto->count(), 1);
    // The days start on Monday at 0, so 5 is Saturday.
    t->dias[5]->setChecked(true);
    t->crear();
    // The latest dialog is read because the first promotion already showed one.
    EXPECT_EQ(vigilante.vistas.last().texto, "La promoción corre sábado.");
    EXPECT_EQ(t->modelo->rowCount(), 2);

    // Without the right: no box, no removal.
    TabPromociones solo_ver(*db, {}, false, false);
    EXPECT_EQ(solo_ver.alcance, nullptr);
    EXPECT_EQ(solo_ver.boton_quitar, nullptr);
    EXPECT_EQ(solo_ver.modelo->rowCount(), 2);

    vigilante.al_abrirse("Cambio de precio", [](QWidget *) {});
    // The price now is 50 and the cost 30.
    DialogoCambioDePrecio d(nullptr, "Cuaderno", 50, 30);
    struct Caso
    {
        double precio;
        QString aviso;
    };
    // 25 is also lower than the present price, but falling below cost comes first: 30 − 25 = 5
    // lost on each. 60 is above 50, 50 changes nothing, and 45 is a plain drop of 50 − 45 = 5.
    for (const Caso &c : {Caso{25, "⚠ Queda por DEBAJO del costo ($30.00): cada uno que vendas "
                                   "pierde $5.00."},
                          Caso{60, "⚠ Es MÁS CARO que el precio de ahora. Se va a cobrar así "
                                   "mientras corra la promoción."},
                          Caso{50, "Es el mismo precio de ahora: no cambiaría nada."},
                          Caso{45, "Baja $5.00 por pieza."}}) {
        d.precio->poner_valor(c.precio);
        EXPECT_EQ(d.aviso->text(), c.aviso);
    }
    d.precio->poner_valor(0);
    // A price of 0 counts as not written: the dialog complains and leaves resultado empty, which
    // tells the caller that there is no new price.
    d.usar();
    EXPECT_FALSE(d.resultado);
    EXPECT_EQ(vigilante.texto_de("Aviso"), "Escribe el precio nuevo.");
    EXPECT_TRUE(cabe_en_pantalla(&d, NETBOOK));
}
