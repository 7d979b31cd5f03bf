// The product form and the stock addition on a real shop file: refusals with their sentences,
// one unit of work for product and variant, a sale made meanwhile on another connection, the
// kept minimum and supplier, and a stock addition in kilos.
#include "qt_ui/catalogo/caducidades_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/catalogo/comun_catalogo_ui.h"
#include "qt_ui/catalogo/formulario_producto_qt.h"

#include "database/database.h"
#include "qt_ui/comun/colores_pintados.h"
#include "qt_ui/kit/estilos_qt.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>

// Lets the tests drive the product form and the stock dialog without a person: questions titled
// "Confirmar" are answered "Sí", and the other dialogs are checked afterwards through the watcher.
// editar() opens the form on rows read at that moment, while vender_desde_otra_conexion() changes
// the same shop file behind its back. The order of those two calls decides what a test proves.
class Formulario : public ConCatalogoUi
{
protected:
    void SetUp() override
    {
        ConCatalogoUi::SetUp();
        vigilante.al_abrirse("Confirmar", [](QWidget *w) { VigilanteDeModales::pulsar(w, "Sí"); });
    }
    std::unique_ptr<FormularioProducto> editar(qint64 variante, bool confirmar = true)
    {
        // Product and variant are read now and handed to the form, so a sale made later is not in
        // what the form shows.
        const auto v = db->obtener_variante(variante);
        const auto p = db->obtener_producto(v->entero("producto_id"));
        return std::make_unique<FormularioProducto>(nullptr, *db, p, v, true, confirmar,
                                                    [] { return QStringLiteral("admin"); });
    }
    // A sale of `cantidad` pieces made by the counter's own connection.
    void vender_desde_otra_conexion(qint64 variante, double cantidad)
    {
        // A second connection to the same file, closed when the helper returns. The form under
        // test keeps using db and is not told of the sale.
        Database otra(ruta);
        // A shift is opened just when none is, so one test can call this helper twice.
        if (!otra.turno_abierto())
            otra.abrir_turno("admin", 100.0);
        Registro r = Registro::object();
        r["variante_id"] = variante;
        r["producto_id"] = producto_de(variante);
        r["nombre"] = "x";
        r["variante_desc"] = "";
        r["cantidad"] = cantidad;
        r["unidad"] = "pieza";
        r["precio_unitario"] = 20.0;
        r["costo_unitario"] = 10.0;
        r["categoria"] = "Escritura";
        otra.registrar_venta({r}, "Efectivo", "Mostrador", 1000.0, "beto");
    }
    VigilanteDeModales vigilante;
};

TEST_F(Formulario, RechazosConSusFrases)
{
    // Exists to hold the code B-1, which the last case tries to take.
    articulo("Borrador", 3, 1, "B-1");
    const qint64 v = articulo("Lápiz", 10, 2, "L-1");
    // One refusal: preparar spoils a freshly opened form, and titulo and texto are what the dialog
    // has to say.
    struct Caso
    {
        std::function<void(FormularioProducto *)> preparar;
        QString titulo, texto;
    };
    // "12,5" is refused instead of guessed at, since reading the comma as a thousands separator
    // would turn it into 125. The last entry of the supplier list does not name a supplier, so
    // leaving it selected is refused too.
    const QList<Caso> casos = {
        {[](FormularioProducto *f) { f->nombre->setText("   "); }, "Falta un dato",
         "El nombre es obligatorio."},
        {[](FormularioProducto *f) { f->precio_costo->setText("doce"); }, "Dato inválido",
         "«Precio de costo» tiene que ser un número."},
        {[](FormularioProducto *f) { f->precio_venta->setText("12,5"); }, "Dato inválido",
         "«Precio de venta» no se entiende: la coma separa los miles. Escribe los centavos con "
         "punto, por ejemplo 12.50."},
        {[](FormularioProducto *f) { f->proveedor->setCurrentIndex(f->proveedor->count() - 1); },
         "Falta el proveedor", "Elige un proveedor de la lista, o «(Sin proveedor)»."},
        {[](FormularioProducto *f) {
             // The new name is valid by itself and the code is not. If the product were stored
             // before the variant is refused, the new name would stay behind; the checks after the
             // loop look for that.
             f->codigo->setText("B-1");
             f->nombre->setText("Lápiz del 2");
         },
         "Error", "Ya existe un producto con ese código."},
    };
    for (const Caso &c : casos) {
        // A new form for each case, so a field spoiled by one does not cause the refusal of the
        // next.
        auto f = editar(v);
        c.preparar(f.get());
        // The count has to grow during guardar(). Otherwise last() would still be the dialog of
        // the case before, and a form that refused in silence could go unnoticed.
        const int antes = int(vigilante.vistas.size());
        f->guardar();
        EXPECT_NE(f->result(), QDialog::Accepted);
        ASSERT_GT(vigilante.vistas.size(), antes);
        EXPECT_EQ(vigilante.vistas.last().titulo, c.titulo);
        EXPECT_EQ(vigilante.vistas.last().texto, c.texto);
    }
    // The refused variant left the product as it was (no new name, no audit row).
    EXPECT_EQ(db->obtener_variante(v)->texto("nombre_producto"), "Lápiz");
    EXPECT_EQ(contar("auditoria"), 0);

    // A price with thousands commas is read as such.
    auto f = editar(v);
    // Here three digits follow the comma, so it reads as thousands: 1234.5.
    f->precio_venta->setText("1,234.50");
    f->guardar();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(db->obtener_producto(producto_de(v))->numero("precio_venta"), 1234.5);
}

TEST_F(Formulario, UnaVentaHechaMientrasEstaAbiertoSobreviveAlGuardar)
{
    const qint64 v = articulo("Cuaderno", 10, 2);
    // Nothing typed in the stock: the sale's decrease stays.
    {
        auto f = editar(v);
        EXPECT_EQ(f->stock->leer(), 10.0);
        // The sale falls between opening and saving. The form still shows 10, and writing that
        // back would return the 3 sold pieces to the stock; 10 − 3 = 7 has to remain.
        vender_desde_otra_conexion(v, 3);
        f->nombre->setText("Cuaderno profesional");
        f->guardar();
        EXPECT_EQ(f->result(), QDialog::Accepted);
        EXPECT_EQ(stock_de(v), 7.0);
    }
    // Typed 12 over the 7 shown: +5 over what is stored after another sale of 2 → 10.
    {
        auto f = editar(v);
        // The stock is 5 by the time of saving. Storing the typed 12 as it is would lose this
        // sale, so the form has to apply the difference from what it showed.
        vender_desde_otra_conexion(v, 2);
        f->stock->poner_valor(12);
        f->guardar();
        EXPECT_EQ(f->result(), QDialog::Accepted);
        EXPECT_EQ(stock_de(v), 10.0);
    }
    // The second form was opened after the rename and saves the name it read, so the first change
    // survives.
    EXPECT_EQ(db->obtener_producto(producto_de(v))->texto("nombre"), "Cuaderno profesional");
}

TEST_F(Formulario, GuardaElMinimoYElProveedorComoEstaban)
{
    const qint64 v = articulo("Tinta", 4, 10);
    // Fractions in both stock and minimum, to catch a form that rounds a kilo product to whole
    // units.
    const qint64 kilo = articulo("Diamantina", 4.125, 2.5, "D-1", 80, 40, "kilo");
    const qint64 prov = db->agregar_proveedor("Tintas del Norte");
    db->conn->ejecutar("UPDATE productos SET proveedor_id = ? WHERE id = ?",
                       {prov, producto_de(v)});
    db->conn->commit();
    // Removed after being linked: the product goes on pointing to the supplier, and the form has
    // to offer that supplier although it is no longer active.
    db->eliminar_proveedor(prov, "admin");

    auto f = editar(v);
    EXPECT_EQ(f->stock_minimo->currentText(), "10");
    EXPECT_EQ(f->proveedor->currentText(), "Tintas del Norte (inactivo)");
    // Saved without touching anything. A value the form could not show would be lost at this
    // point, for example the supplier falling back to none.
    f->guardar();
    EXPECT_EQ(db->obtener_variante(v)->numero("stock_minimo"), 10.0);
    EXPECT_EQ(db->obtener_producto(producto_de(v))->entero("proveedor_id"), prov);

    auto g = editar(kilo);
    EXPECT_EQ(g->stock_minimo->currentText(), "2.5");
    EXPECT_EQ(g->stock->leer(), 4.125);
    g->guardar();
    EXPECT_EQ(db->obtener_variante(kilo)->numero("stock_minimo"), 2.5);
    EXPECT_EQ(stock_de(kilo), 4.125);
}

TEST_F(Formulario, AltaConModosDeStockYCodigoVacio)
{
    // One choice of the minimum field, which takes either a number or a mode, with the stock,
    // minimum and two flags it must store.
    struct Caso
    {
        QString modo;
        double stock, minimo;
        int controla, alerta;
    };
    // All three type a stock of 5. A number keeps counting and alert on; "Omitir alertas" keeps
    // the 5 but stores minimum 0 with the alert off; "Omitir stock" drops the 5 and turns both
    // flags off.
    const QList<Caso> casos = {
        {"3", 5, 3, 1, 1}, {"Omitir alertas", 5, 0, 1, 0}, {"Omitir stock", 0, 0, 0, 0}};
    int n = 0;
    for (const Caso &c : casos) {
        // Built without product or variant, the form adds a new one.
        FormularioProducto f(nullptr, *db);
        f.nombre->setText(QStringLiteral("Artículo %1").arg(++n));
        // Typed before the mode is chosen, so "Omitir stock" has a value to discard.
        f.stock->poner_valor(5);
        f.stock_minimo->setCurrentText(c.modo);
        f.guardar();
        ASSERT_EQ(f.result(), QDialog::Accepted) << c.modo.toStdString();
        const Fila v = db->buscar_variantes(QStringLiteral("Artículo %1").arg(n)).first();
        EXPECT_EQ(v.numero("stock"), c.stock);
        EXPECT_EQ(v.numero("stock_minimo"), c.minimo);
        EXPECT_EQ(v.entero("controla_stock"), c.controla);
        EXPECT_EQ(v.entero("alerta_stock"), c.alerta);
        // A code left blank is stored as NULL and not as empty text, so products without a code do
        // not share one and clash as duplicates.
        EXPECT_TRUE(v.es_nulo("codigo"));
    }
    // Three products were added and the text is that of the first: texto_de() gives the earliest
    // dialog with that title. Use vistas.last() for the latest.
    EXPECT_EQ(vigilante.texto_de("Éxito"), "Producto 'Artículo 1' agregado con éxito.");
}

TEST_F(Formulario, AgregarCantidadEnKilos)
{
    const qint64 v = articulo("Azúcar glass", 1.5, 1, "", 30, 20, "kilo");
    DialogoAgregarStock d(nullptr, *db, *db->obtener_variante(v));
    EXPECT_EQ(d.cantidad->unidad(), "kilo");
    d.cantidad->poner_valor(2.5);
    // Asks through "Confirmar", which the fixture answers, and then adds to what is stored: 1.500
    // + 2.500 = 4.000. Both sentences give three decimals.
    d.guardar();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(stock_de(v), 4.0);
    EXPECT_EQ(vigilante.texto_de("Confirmar"),
              "¿Agregar 2.500 unidades a 'Azúcar glass'?\nStock actual: 1.500 → Nuevo stock: "
              "4.000");
    EXPECT_EQ(vigilante.texto_de("Éxito"), "Se agregaron 2.500 unidades. Nuevo stock: 4.000");
    // Pieces stay whole.
    const qint64 p = articulo("Goma", 1, 1);
    DialogoAgregarStock piezas(nullptr, *db, *db->obtener_variante(p));
    EXPECT_EQ(piezas.cantidad->unidad(), "pieza");

    // A variant that is not counted refuses the entry with the store's sentence.
    const qint64 libre = articulo("Bolsa", 0, 0, "", 1, 0.5, "pieza", false, false);
    DialogoAgregarStock no_cuenta(nullptr, *db, *db->obtener_variante(libre));
    // No quantity is typed; the dialog saves with whatever it opened with and has to be refused
    // because the variant is not counted.
    no_cuenta.guardar();
    EXPECT_NE(no_cuenta.result(), QDialog::Accepted);
    EXPECT_TRUE(vigilante.texto_de("No se pudo guardar").contains("«Omitir stock»"));
}

TEST_F(Formulario, LosDialogosCabenEnLaPantallaChica)
{
    for (const char *titulo : {"Editar producto", "Agregar cantidad al inventario", "Caducidades"})
        vigilante.al_abrirse(titulo, [](QWidget *) {});
    // Switched on before the form is built, so that it is measured with its expiry field in place.
    db->configurar_caducidades(true, 7);
    const qint64 v = articulo("Cuaderno", 10, 2);
    auto f = editar(v);
    ASSERT_NE(f->caducidad, nullptr);
    EXPECT_TRUE(cabe_en_pantalla(f.get(), NETBOOK));

    DialogoAgregarStock d(nullptr, *db, *db->obtener_variante(v));
    EXPECT_TRUE(cabe_en_pantalla(&d, NETBOOK));
    DialogoCaducidades c(nullptr, *db);
    EXPECT_TRUE(cabe_en_pantalla(&c, NETBOOK));
}

// A cashier without the price permission, in the dark theme: every field the form holds shut
// is painted unlike the ones that can be typed in, so nobody types a price into nothing.
TEST_F(Formulario, ComoCajeroEnElTemaOscuroLoApagadoSeVeApagado)
{
    vigilante.al_abrirse("Editar producto", [](QWidget *) {}); // stays open to be looked at
    const qint64 v = articulo("Cuaderno", 10, 2, "750100");
    // Declared before the form so that it is destroyed after it. The other way round, the parent
    // would delete a child that lives on the stack.
    QWidget ventana;
    // The sheet is set on the parent and the form takes it from there, as a child window does.
    ventana.setStyleSheet(hoja(true));
    const auto var = db->obtener_variante(v);
    const auto prod = db->obtener_producto(var->entero("producto_id"));
    FormularioProducto f(&ventana, *db, prod, var, false, true,
                         [] { return QStringLiteral("caja1"); });
    f.show();
    // Lets the pending layout and paint events run before any colour is read.
    QApplication::processEvents();
    ASSERT_FALSE(f.precio_venta->isEnabled());
    ASSERT_FALSE(f.precio_costo->isEnabled());
    ASSERT_TRUE(f.nombre->isEnabled());
    // The name can be typed in, so its colours are the reference that each disabled field is
    // compared with.
    const ColoresPintados editable = colores_pintados(f.nombre);
    int apagados = 0;
    for (QWidget *w : f.findChildren<QWidget *>()) {
        const bool es_campo = qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
                              || qobject_cast<QAbstractSpinBox *>(w);
        // The line edit inside a spin box or a list is painted with it.
        const bool por_dentro = qobject_cast<QAbstractSpinBox *>(w->parentWidget())
                                || qobject_cast<QComboBox *>(w->parentWidget());
        // Leaves the visible, disabled fields that stand on their own. Measuring the inner line
        // edits as well would count one field twice.
        if (!es_campo || por_dentro || w->isEnabled() || !w->isVisible())
            continue;
        ++apagados;
        const ColoresPintados c = colores_pintados(w);
        // Background and ink must both move away from the editable ones; a change in just one of
        // them is not enough.
        EXPECT_GE(distancia(c.fondo, editable.fondo), 30) << w->metaObject()->className();
        EXPECT_GE(distancia(c.tinta, editable.tinta), 60) << w->metaObject()->className();
    }
    // The two prices at least. Without this, a loop that skipped everything would pass having
    // compared nothing.
    EXPECT_GE(apagados, 2);
}
