// Another register holds the shop file's write lock longer than the store waits: every writing
// action of the catalogue, movements and settings windows says so in a sentence, keeps its window
// open with what was typed, writes nothing, and works once the file is free again.
#include "qt_ui/catalogo/caducidades_qt.h"
#include "qt_ui/catalogo/catalogo_qt.h"
#include "qt_ui/catalogo/comun_catalogo_ui.h"
#include "qt_ui/comun/escrituras_bloqueadas.h"
#include "qt_ui/catalogo/compras_qt.h"
#include "qt_ui/catalogo/captura_compra_qt.h"
#include "qt_ui/catalogo/formulario_producto_qt.h"
#include "qt_ui/catalogo/listas_compra_qt.h"
#include "qt_ui/catalogo/paquetes_qt.h"
#include "qt_ui/catalogo/promociones_qt.h"
#include "qt_ui/catalogo/proveedores_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/reportes/administracion_qt.h"
#include "qt_ui/shell/avisos_qt.h"
#include "qt_ui/shell/dialogo_apariencia_qt.h"
#include "qt_ui/shell/dialogo_color_sistema_qt.h"
#include "qt_ui/shell/dialogo_info_negocio_qt.h"
#include "qt_ui/shell/dialogo_permisos_cajero_qt.h"
#include "qt_ui/shell/primer_arranque_qt.h"
#include "qt_ui/shell/sistema_qt.h"

#include <QComboBox>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The visible button of the window with that text.
std::function<QPushButton *(QWidget *)> con_texto(const QString &texto)
{
    // The text is captured by value because the returned function is called after con_texto() has
    // ended and its argument may be gone.
    return [texto](QWidget *w) -> QPushButton * {
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->text() == texto)
                return b;
        // No match gives a null pointer, so a renamed button appears as a missing button and not
        // as a click on another one.
        return nullptr;
    };
}

// For windows that expose the button as a member. The member is read when the function is called,
// because the window does not exist yet when the table of cases is built.
template <class T> std::function<QPushButton *(QWidget *)> miembro(QPushButton *T::*boton)
{
    // The cast is unchecked, so T must be the class that the same entry opens, or a base of it.
    return [boton](QWidget *w) { return static_cast<T *>(w)->*boton; };
}

} // namespace

// Store with the rows the write cases need: an administrator, a cashier, a supplier and a product
// with stock. The cases live in one table and run against the same database, so a row saved by one
// can be the starting point of a later one.
class EscriturasBloqueadasTienda : public ConCatalogoUi
{
protected:
    void SetUp() override
    {
        ConCatalogoUi::SetUp();
        // The same user name that the cases hand to the windows as the current employee.
        db->crear_empleado(QStringLiteral("admin"), QStringLiteral("secreta1"),
                           QStringLiteral("Administradora"), true);
        // The permissions case needs a cashier, because with administrators alone that dialog has
        // no save button to press.
        db->crear_empleado(QStringLiteral("beto"), QStringLiteral("secreta2"),
                           QStringLiteral("Beto Cajero"));
        proveedor = db->agregar_proveedor(QStringLiteral("Distribuidora Sur"));
        // Stock is controlled and starts at 40, which leaves ample room for the case that moves 3
        // pieces.
        Registro v = Registro::object();
        v["stock"] = 40.0;
        v["stock_minimo"] = 2.0;
        v["controla_stock"] = 1;
        const qint64 p = db->agregar_producto_con_variantes(QStringLiteral("Lápiz HB"), QString(),
                                                            QStringLiteral("Escritura"), 3.0, 8.0,
                                                            QString(), {v}, QString(), proveedor);
        // The id of the variant, not of the product p: packages, purchase lists and added stock
        // all work on variants.
        lapiz = db->listar_variantes_producto(p).first().entero(QStringLiteral("id"));
        // The store gives up on a held lock at once; the outcome is the same after 5 s.
        db->conn->ejecutar_script(QStringLiteral("PRAGMA busy_timeout = 20"));
    }

    // Each entry holds, in order, a name, a function that opens and fills the window, one that
    // finds the button, the titles of the confirmations on the way, the title of the failure
    // message, the table and condition that count the written row, and a check that the window
    // kept its contents. To add a case, choose a condition that its own write changes, and place
    // the case after those whose rows it uses.
    QList<Escritura> escrituras()
    {
        // Refers to the fixture's store itself, so the functions that capture it remain valid
        // after this method returns.
        Database &d = *db;
        // Captured by value, like var, because both are locals that end with this method while the
        // functions are called later.
        const auto quien = [] { return QStringLiteral("admin"); };
        const qint64 var = lapiz;
        return {
            {"producto nuevo",
             [&d, quien] {
                 // No product and no variant are passed, which makes this the form for a new
                 // product. The window gets no parent, so no Qt parent will delete it.
                 auto *w = new FormularioProducto(nullptr, d, std::nullopt, std::nullopt, true,
                                                  false, quien);
                 // The deletion case at the end searches for \"Cuaderno\", so this name has to
                 // keep that word.
                 w->nombre->setText(QStringLiteral("Cuaderno rayado"));
                 w->precio_venta->poner_valor(35.0);
                 return w;
             },
             miembro(&FormularioProducto::boton_guardar),
             {},
             QStringLiteral("Error"),
             QStringLiteral("productos WHERE nombre = 'Cuaderno rayado'"),
             [](QWidget *w) {
                 // Checks the typed name, which would be lost if the failed save cleared or
                 // rebuilt the form.
                 return static_cast<FormularioProducto *>(w)->nombre->text() ==
                        QStringLiteral("Cuaderno rayado");
             }},
            {"producto editado",
             [&d, quien, var] {
                 // Read when the window is opened, not when the table is built, so the form starts
                 // from the current state of the variant. The result is dereferenced unchecked,
                 // which requires the pencil to exist still.
                 const auto v = d.obtener_variante(var);
                 auto *w = new FormularioProducto(
                     nullptr, d, d.obtener_producto(v->entero(QStringLiteral("producto_id"))), v,
                     true, true, quien);
                 // The new name still begins with \"Lápiz\", which the purchase and inventory
                 // movement cases search for after this one. Editing asks for a confirmation that
                 // creating did not, hence the title in this entry.
                 w->nombre->setText(QStringLiteral("Lápiz HB del 2"));
                 return w;
             },
             miembro(&FormularioProducto::boton_guardar),
             {QStringLiteral("Confirmar")},
             QStringLiteral("Error"),
             QStringLiteral("productos WHERE nombre = 'Lápiz HB del 2'"),
             [](QWidget *w) {
                 return static_cast<FormularioProducto *>(w)->nombre->text() ==
                        QStringLiteral("Lápiz HB del 2");
             }},
            {"cantidad agregada",
             [&d, quien, var] {
                 // The dialog works on an existing variant, so the optional is dereferenced and
                 // the row must be there.
                 auto *w = new DialogoAgregarStock(nullptr, d, *d.obtener_variante(var), quien);
                 w->cantidad->poner_valor(5);
                 return w;
             },
             miembro(&DialogoAgregarStock::boton_guardar),
             {QStringLiteral("Confirmar")},
             QStringLiteral("No se pudo guardar"),
             QStringLiteral("movimientos_inventario"),
             [](QWidget *w) {
                 // Comparing a double with == is sound here because 5 is represented exactly.
                 return static_cast<DialogoAgregarStock *>(w)->cantidad->valor() == 5.0;
             }},
            {"caducidades",
             [&d] {
                 // Its button is found by its text, as the entry uses no member for it.
                 auto *w = new DialogoCaducidades(nullptr, d);
                 w->usar->setChecked(true);
                 // The value 12 is part of the condition below, so a key already stored with
                 // another number of days is not mistaken for this write.
                 w->dias->setValue(12);
                 return w;
             },
             con_texto(QStringLiteral("Guardar")),
             {},
             QStringLiteral("No se pudo guardar"),
             QStringLiteral("config WHERE clave = 'caducidad_dias_aviso' AND valor = '12'"),
             [](QWidget *w) {
                 // The box, the number of days and the unsaved flag are checked together: the
                 // window must keep its values and must not claim that it saved.
                 auto *c = static_cast<DialogoCaducidades *>(w);
                 return c->usar->isChecked() && c->dias->value() == 12 && !c->guardado;
             }},
            {"proveedor nuevo",
             [&d] {
                 auto *w = new FormularioProveedor(nullptr, d);
                 // The supplier deletion near the end looks for \"Papelera\", so it depends on
                 // this row having been saved.
                 w->campos[0]->setText(QStringLiteral("Papelera del Norte"));
                 return w;
             },
             con_texto(QStringLiteral("Guardar")),
             {},
             QStringLiteral("Error"),
             QStringLiteral("proveedores WHERE nombre = 'Papelera del Norte'"),
             [](QWidget *w) {
                 return static_cast<FormularioProveedor *>(w)->campos[0]->text() ==
                        QStringLiteral("Papelera del Norte");
             }},
            {"paquete nuevo",
             [&d, quien, var] {
                 auto *w = new FormularioPaquete(nullptr, d, quien, std::nullopt);
                 w->nombre->setText(QStringLiteral("Kit escolar"));
                 // A copy of the variant's row with a quantity added to it. It is placed directly
                 // in articulos, which skips the product picker and its steps.
                 Fila articulo = *d.obtener_variante(var);
                 articulo.poner(QStringLiteral("cantidad"), 2.0);
                 w->articulos = {articulo};
                 return w;
             },
             miembro(&FormularioPaquete::boton_guardar),
             {},
             QStringLiteral("No se pudo guardar"),
             QStringLiteral("paquetes"),
             [](QWidget *w) {
                 // Name, article and unsaved flag must all hold: a window that kept the name but
                 // dropped the article would still make the user start over.
                 auto *f = static_cast<FormularioPaquete *>(w);
                 return f->nombre->text() == QStringLiteral("Kit escolar") &&
                        f->articulos.size() == 1 && !f->guardado;
             }},
            {"lista de compra",
             [&d, quien, var] {
                 auto *w = new DialogoEditarLista(nullptr, d, std::nullopt, quien);
                 w->nombre->setText(QStringLiteral("Pedido del lunes"));
                 // Built by hand and placed in items, so no search is needed. The description is
                 // null rather than absent, and the variant id is the one that must exist in the
                 // store.
                 Registro item = Registro::object();
                 item["variante_id"] = var;
                 item["nombre_producto"] = "Lápiz HB";
                 item["variante_desc"] = nullptr;
                 item["cantidad"] = 24.0;
                 item["costo_estimado"] = 3.0;
                 w->items = {item};
                 return w;
             },
             con_texto(QStringLiteral("Guardar la lista")),
             {},
             QStringLiteral("No se pudo guardar"),
             QStringLiteral("listas_compra"),
             [](QWidget *w) {
                 // As with the package, both the typed name and the collected line must survive
                 // the failed save.
                 auto *l = static_cast<DialogoEditarLista *>(w);
                 return l->nombre->text() == QStringLiteral("Pedido del lunes") &&
                        l->items.size() == 1 && !l->guardado;
             }},
            {"compra",
             [&d, quien] {
                 auto *w = new TabCompras(d, quien);
                 // Order matters from here: the search fills the results, a row is chosen from
                 // them, the quantity and cost are entered, and agregar() moves them to the cart.
                 // With an empty cart there would be no purchase to register, and the check on its
                 // size looks for exactly this one line.
                 w->busqueda->setText(QStringLiteral("Lápiz"));
                 w->tabla_resultados->selectRow(0);
                 w->captura->cantidad->poner_valor(10);
                 w->captura->costo->poner_valor(3.5);
                 w->agregar();
                 return w;
             },
             con_texto(QStringLiteral("Registrar compra")),
             {QStringLiteral("Confirmar compra")},
             QStringLiteral("Error"),
             QStringLiteral("compras"),
             [](QWidget *w) { return static_cast<TabCompras *>(w)->carrito.size() == 1; }},
            {"promoción",
             [&d, quien] {
                 // The scope is found by its stored value and not by its position in the list. No
                 // promotion exists in the store before this case, so the table must remain empty
                 // while the save fails.
                 auto *w = new TabPromociones(d, quien);
                 w->alcance->setCurrentIndex(w->alcance->findData(QStringLiteral("TODOS")));
                 return w;
             },
             con_texto(QStringLiteral("Crear promoción")),
             {},
             QStringLiteral("No se pudo crear"),
             QStringLiteral("promociones"),
             [](QWidget *w) { return static_cast<TabPromociones *>(w)->modelo->filas.isEmpty(); }},
            {"movimiento de inventario",
             [&d, quien] {
                 auto *w = new TabMovimientos(d, quien);
                 // Called directly, so the product list is filled before its first entry is
                 // chosen.
                 w->buscar_productos(QStringLiteral("Lápiz"));
                 w->producto->setCurrentIndex(0);
                 w->cantidad->poner_valor(3);
                 // The reason identifies the row. The added stock case also writes to
                 // movimientos_inventario, so counting the whole table would mix both.
                 w->motivo->setText(QStringLiteral("Merma"));
                 return w;
             },
             miembro(&TabMovimientos::boton_inventario),
             {QStringLiteral("Confirmar movimiento de inventario")},
             QStringLiteral("No se pudo registrar"),
             QStringLiteral("movimientos_inventario WHERE motivo = 'Merma'"),
             [](QWidget *w) {
                 return static_cast<TabMovimientos *>(w)->motivo->text() == QStringLiteral("Merma");
             }},
            {"notas",
             [&d] {
                 // The condition looks for one word inside the stored value, so it does not depend
                 // on how the notes are put together in that single key.
                 auto *w = new DialogoNotas(nullptr, d);
                 w->campos[0]->setText(QStringLiteral("Surtir el viernes"));
                 return w;
             },
             miembro(&DialogoNotas::btn_guardar),
             {},
             QStringLiteral("No se pudo guardar"),
             QStringLiteral(
                 "config WHERE clave = 'notas_personalizadas' AND valor LIKE '%Surtir%'"),
             [](QWidget *w) {
                 return static_cast<DialogoNotas *>(w)->campos[0]->text() ==
                        QStringLiteral("Surtir el viernes");
             }},
            {"información de la tienda",
             [&d] {
                 auto *w = new DialogoInfoNegocio(nullptr, d);
                 // The name is the one field this dialog demands, so filling it is enough to get
                 // past its own check and reach the write.
                 w->campos[0]->setText(QStringLiteral("Papelería Lupita"));
                 return w;
             },
             miembro(&DialogoInfoNegocio::boton_guardar),
             {},
             QStringLiteral("No se pudo guardar"),
             QStringLiteral(
                 "config WHERE clave = 'nombre_quelmora' AND valor = 'Papelería Lupita'"),
             [](QWidget *w) {
                 return static_cast<DialogoInfoNegocio *>(w)->campos[0]->text() ==
                        QStringLiteral("Papelería Lupita");
             }},
            {"color del sistema",
             [&d] {
                 auto *w = new DialogoColorSistema(nullptr, d);
                 // Sets the colour without opening the picker, so no extra modal has to be
                 // answered before the save.
                 w->poner_color(QStringLiteral("#2e7d32"));
                 return w;
             },
             miembro(&DialogoColorSistema::boton_guardar),
             {},
             QStringLiteral("No se pudo guardar"),
             QStringLiteral("config WHERE clave = 'color_sistema' AND valor = '#2e7d32'"),
             [](QWidget *w) {
                 // Looks for the code within the text, since the sample shows it with spaces in
                 // front.
                 return static_cast<DialogoColorSistema *>(w)->muestra->text().contains(
                     QStringLiteral("#2e7d32"));
             }},
            {"apariencia",
             [&d] {
                 auto *w = new DialogoApariencia(nullptr, d);
                 // The last entry, whatever fonts the list holds. The count is taken at run time,
                 // and the check below compares with the same position.
                 w->fuente->setCurrentIndex(w->fuente->count() - 1);
                 return w;
             },
             miembro(&DialogoApariencia::boton_guardar),
             {},
             QStringLiteral("No se pudo guardar"),
             QStringLiteral("config WHERE clave = 'fuente_sistema'"),
             [](QWidget *w) {
                 auto *a = static_cast<DialogoApariencia *>(w);
                 return a->fuente->currentIndex() == a->fuente->count() - 1 && !a->guardado;
             }},
            {"atajos",
             [&d] {
                 // One action is enough to build the window. Nothing is typed in it, so its check
                 // rests on the unsaved flag alone.
                 return new DialogoAtajos(
                     nullptr, d,
                     {{QStringLiteral("tab:inventario"), QStringLiteral("Inventario")}});
             },
             miembro(&DialogoAtajos::boton_guardar),
             {},
             QStringLiteral("No se pudo guardar"),
             QStringLiteral("config WHERE clave = 'atajos_teclado'"),
             [](QWidget *w) { return !static_cast<DialogoAtajos *>(w)->guardado; }},
            {"permisos de cajero",
             [&d, quien] { return new DialogoPermisosCajero(nullptr, d, quien); },
             miembro(&DialogoPermisosCajero::boton_guardar),
             {},
             QStringLiteral("No se pudo guardar"),
             QStringLiteral("auditoria WHERE accion = 'EDITAR_PERMISOS'"),
             [](QWidget *w) {
                 // The cashier from SetUp() is the one shown, and no box is changed: saving as it
                 // stands still leaves an audit row, which is what the condition counts.
                 auto *p = static_cast<DialogoPermisosCajero *>(w);
                 return p->empleado->currentText().contains(QStringLiteral("Beto")) && !p->guardado;
             }},
            {"primer administrador",
             [&d] {
                 // An administrator already exists from SetUp(), so the condition asks for this
                 // user name and not for any administrator.
                 auto *w = new DialogoPrimerAdmin(d);
                 w->campo_nombre->setText(QStringLiteral("Rosa Elena Marín"));
                 w->campo_usuario->setText(QStringLiteral("rosa"));
                 // Both password fields get the same text, so the form's own checks pass and the
                 // attempt gets as far as the database.
                 w->campo_password->setText(QStringLiteral("clave1234"));
                 w->campo_confirmar->setText(QStringLiteral("clave1234"));
                 return w;
             },
             miembro(&DialogoPrimerAdmin::boton_crear),
             {},
             QStringLiteral("Error"),
             QStringLiteral("empleados WHERE usuario = 'rosa'"),
             [](QWidget *w) {
                 // The typed user name must still be there and creado must not be set, or the
                 // start-up would go on without an account.
                 auto *a = static_cast<DialogoPrimerAdmin *>(w);
                 return a->campo_usuario->text() == QStringLiteral("rosa") && !a->creado;
             }},
            {"proveedor eliminado",
             [&d, quien] {
                 // Searching first narrows the table to the supplier saved by an earlier case, so
                 // row 0 is that one and not the pencil's supplier.
                 auto *w = PantallaTabla::crear<TabProveedores>(d, quien);
                 w->busqueda->setText(QStringLiteral("Papelera"));
                 w->tabla->selectRow(0);
                 return w;
             },
             miembro(&TabProveedores::boton_eliminar),
             {QStringLiteral("Confirmar")},
             QStringLiteral("No se pudo eliminar"),
             QStringLiteral("proveedores WHERE activo = 0"),
             [](QWidget *w) {
                 // The row must remain chosen, so that the user can press the button again without
                 // searching.
                 return static_cast<TabProveedores *>(w)->fila_elegida().has_value();
             }},
            {"producto eliminado",
             [&d, quien] {
                 // Works on the notebook created by the first case, which is why that case must
                 // have succeeded once the file was free. The condition counts the audit entry of
                 // the deletion and not the product rows.
                 auto *w = PantallaTabla::crear<TabInventario>(d, quien);
                 w->busqueda->setText(QStringLiteral("Cuaderno"));
                 w->tabla->selectRow(0);
                 return w;
             },
             miembro(&TabInventario::boton_eliminar),
             {QStringLiteral("Confirmar")},
             QStringLiteral("No se pudo eliminar"),
             QStringLiteral("auditoria WHERE accion = 'ELIMINAR_PRODUCTO'"),
             [](QWidget *w) {
                 // A selection lost in a reload after the failure would leave nothing to retry on.
                 return static_cast<TabInventario *>(w)->fila_elegida().has_value();
             }},
        };
    }

    // Supplier of the pencil, set before the product because the product is created with its id.
    qint64 proveedor = 0;
    // Variant id that escrituras() copies into var, so SetUp() must have filled it before the
    // table is built.
    qint64 lapiz = 0;
};

// In an order where each finds what it needs: the deletions go last.
TEST_F(EscriturasBloqueadasTienda, CadaEscrituraDiceQueNoPudoYSeQuedaComoEstaba)
{
    // The file path goes along with the open store, since the lock concerns the file and not this
    // connection. The counting method belongs to the fixture, so it is passed wrapped in a
    // function that keeps this.
    comprobar_escrituras(escrituras(), ruta, *db, [this](const QString &t) { return contar(t); });
}
