// Every money and quantity field of the program, typed into one key at a time as a cashier does:
// "12,5" is refused with its sentence and nothing is saved, "1,234.50" is 1234.50, "1.5" metres
// is 1.5 and "1.5" pieces is refused, never 15.
#include "caja/carrito.h"
#include "qt_ui/caja/devolucion_qt.h"
#include "qt_ui/caja/dialogo_cantidad_qt.h"
#include "qt_ui/caja/finalizar_venta_qt.h"
#include "qt_ui/caja/mostrador_qt.h"
#include "qt_ui/caja/servicio_qt.h"
#include "qt_ui/caja/servicios_qt.h"
#include "qt_ui/caja/tienda_caja.h"
#include "qt_ui/caja/tipos_mostrador_qt.h"
#include "qt_ui/caja/turno_qt.h"
#include "qt_ui/catalogo/captura_compra_qt.h"
#include "qt_ui/catalogo/compras_qt.h"
#include "qt_ui/catalogo/formulario_producto_qt.h"
#include "qt_ui/catalogo/paquetes_qt.h"
#include "qt_ui/catalogo/promociones_qt.h"
#include "qt_ui/comun/modales.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/personas/cuentas_qt.h"
#include "qt_ui/personas/deudas_qt.h"
#include "qt_ui/personas/personas_qt.h"
#include "qt_ui/red/terminal_qt.h"
#include "qt_ui/reportes/administracion_qt.h"
#include "tienda/cuentas_comun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A screen opened on its field: how to save as the screen does, and what a save would change.
struct Montaje
{
    // Shared owner of the screen. The other three members hold raw pointers into it, so a field or
    // a lambda taken from a `Montaje` may be used only while some copy of that `Montaje` is alive.
    std::shared_ptr<QWidget> ventana;
    CampoNumerico *campo = nullptr;
    // Runs the screen's own save action, through its method or a click on its button, so the
    // refusal is seen where the cashier would see it.
    std::function<void()> guardar;
    // A short text that a successful save would change: a row count, a stock, a dialog result.
    // `rechazado` compares it before and after, so equal texts mean nothing was taken.
    std::function<QString()> huella;
};

// Shop with two articles that differ in their unit, plus tables of screens. A table builds nothing
// by itself: each entry is a function that opens its screen when called, so a test can call
// `tienda_nueva` first and have the screen work on the new shop.
class CifrasTecleadas : public ConCaja
{
protected:
    void SetUp() override
    {
        ConCaja::SetUp();
        con_articulos();
    }

    void con_articulos()
    {
        // The pencil is given no unit and stands for what is sold by the piece; the ribbon is sold
        // by the metre. The ribbon's stock of 30 is also a reference figure: the "Agregar stock"
        // case subtracts it to find what was added.
        lapiz = articulo(QStringLiteral("Lápiz"), 5.0, 20, QStringLiteral("LAP-1"));
        liston = articulo(QStringLiteral("Listón rojo"), 7.0, 30, QStringLiteral("LIS-1"),
                          QStringLiteral("metro"), QStringLiteral("Arte y manualidades"));
    }

    // Each screen of the table on a shop of its own, in a file of its own.
    void tienda_nueva()
    {
        // The new database is opened before the assignment destroys the old one, so the two need
        // different file names: t1.db, t2.db and so on. Screens keep using the shop they were
        // built with, so they must be destroyed before this is called again; the tests do it by
        // holding the `Montaje` inside the loop body.
        db = std::make_unique<Database>(carpeta.filePath(QStringLiteral("t%1.db").arg(++tiendas)));
        // The new file has its own employees, and "beto" is the name under which the screens and
        // the sales of these tests act.
        db->crear_empleado(QStringLiteral("beto"), QStringLiteral("secreta2"),
                           QStringLiteral("Beto Cajero"), true);
        // Writes the ids of the new shop into `lapiz` and `liston`, so an id copied before this
        // call must not be used afterwards.
        con_articulos();
    }
    int tiendas = 0;

    // Selects the whole text and types `texto` one key at a time.
    static void teclear(CampoNumerico *campo, const QString &texto)
    {
        // Focus and selection come first so that the first key replaces whatever the field holds.
        // That lets a test type several figures in a row into the same field without clearing it.
        campo->setFocus();
        campo->selectAll();
        // `toLatin1` gives 0 for a character outside Latin-1, so the text must stay within that
        // set; digits, points and commas do.
        for (const QChar c : texto)
            QTest::keyClick(campo, c.toLatin1());
    }

    QString contar_texto(const char *tabla) { return QString::number(contar(QString::fromLatin1(tabla))); }

    // Takes ownership of `w`, which must have no parent that would delete it too. `campo` has to
    // belong to that same screen, and the two functions may capture it by raw pointer because the
    // `Montaje` keeps it alive.
    static Montaje de(QWidget *w, CampoNumerico *campo, std::function<void()> guardar,
                      std::function<QString()> huella)
    {
        return {std::shared_ptr<QWidget>(w), campo, std::move(guardar), std::move(huella)};
    }
    // For dialogs whose only trace is how they closed. A `QDialog` has result 0 until it is
    // accepted, so a refused save must leave the text at "0".
    template <class D> static std::function<QString()> resultado_de(D *d)
    {
        return [d] { return QString::number(d->result()); };
    }

    // A sale of 3 m of ribbon and 2 pencils, open for a return.
    DialogoDevolucion *devolucion_abierta()
    {
        // Both quantities are above 1.5, so a return of 1.5 m fits within the 3 m sold. The total
        // is 3 × 7.0 + 2 × 5.0 = 31.0, below the 100.0 handed over in the next call.
        const Carrito c{renglon_del_carrito(*db->obtener_variante(liston), 3),
                        renglon_del_carrito(*db->obtener_variante(lapiz), 2)};
        const qint64 n = db->registrar_venta(c, QStringLiteral("Efectivo"), QString(), 100.0,
                                             QStringLiteral("beto"));
        // The caller owns the dialog returned; the case that uses it passes it to `de`.
        auto *d = new DialogoDevolucion(nullptr, *db, [] { return QStringLiteral("beto"); });
        d->ticket->setText(QString::number(n));
        // Loads the lines of the ticket into `modelo_venta`, so it has to run before
        // `elegir_renglon` looks for one there.
        d->buscar();
        return d;
    }
    static void elegir_renglon(DialogoDevolucion *d, const QString &nombre)
    {
        // The match is found in the source model, but the table shows the proxy, where the same
        // line can sit in another row. `mapFromSource` turns one into the other before selecting.
        // If no line has that name, the selection is left as it was.
        for (int i = 0; i < d->modelo_venta->rowCount(); ++i)
            if (d->modelo_venta->fila(i)->texto(QStringLiteral("nombre_producto")) == nombre)
                d->tabla_venta->selectRow(d->proxy_venta->mapFromSource(d->modelo_venta->index(i, 0)).row());
    }

    // Every field that holds an amount of money.
    QList<std::pair<QString, std::function<Montaje()>>> de_dinero()
    {
        // The lambdas capture with `[&]` but use no local of this function, only `this`, so they
        // remain valid after the list is returned. Each one opens a screen with its other fields
        // already filled, so that the amount under test is the one left to complain about.
        return {
            {"Abrir turno",
             [&] {
                 auto *d = new DialogoAbrirTurno(nullptr, db.get());
                 return de(d, d->monto, [d] { d->boton_abrir->click(); }, resultado_de(d));
             }},
            {"Cerrar turno",
             [&] {
                 // The shift must be open before the dialog is built, because `turno_abierto()` is
                 // dereferenced in the next line. The footprint is "1" while the shift stays open;
                 // a closing that went through would turn it into "0".
                 abrir();
                 auto *d = new DialogoCerrarTurno(nullptr, *db, *db->turno_abierto());
                 return de(d, d->contado, [d] { d->boton_cerrar->click(); },
                           [this] { return QString::number(db->turno_abierto().has_value()); });
             }},
            {"Finalizar venta",
             [&] {
                 abrir();
                 const Carrito c{renglon_del_carrito(*db->obtener_variante(lapiz), 1)};
                 auto *d = new DialogoFinalizarVenta(nullptr, *db, c);
                 return de(d, d->monto, [d] { d->confirmar(); },
                           [this] { return contar_texto("ventas"); });
             }},
            {"Servicio: precio de una",
             [&] {
                 auto *f = new FormularioServicio(nullptr, *db);
                 f->nombre->setText(QStringLiteral("Copias"));
                 return de(f, f->costo, [f] { f->guardar(); },
                           [this] { return contar_texto("servicios"); });
             }},
            {"Servicio: precio de un rango",
             [&] {
                 auto *f = new FormularioServicio(nullptr, *db);
                 f->nombre->setText(QStringLiteral("Copias"));
                 // The field under test belongs to the added range, but the save goes through the
                 // whole form, which has to read its ranges as well as its own fields.
                 RenglonDeVolumen *r = f->agregar_rango();
                 return de(f, r->precio, [f] { f->guardar(); },
                           [this] { return contar_texto("servicios"); });
             }},
            {"Recargas: monto",
             [&] {
                 abrir();
                 db->agregar_tipo_recarga(QStringLiteral("Telcel"), 5.0);
                 auto *t = new TabRecargas(*db, [] { return QStringLiteral("beto"); });
                 // The number is repeated in the confirmation field so that a mismatch between the
                 // two cannot be what stops the save.
                 t->campo_telefono()->setText(QStringLiteral("5512345678"));
                 t->campo_confirmacion()->setText(QStringLiteral("5512345678"));
                 return de(t, t->campo_monto(), [t] { t->registrar(); },
                           [this] { return contar_texto("recargas"); });
             }},
            {"Recargas: comisión",
             [&] {
                 abrir();
                 db->agregar_tipo_recarga(QStringLiteral("Telcel"), 5.0);
                 auto *t = new TabRecargas(*db, [] { return QStringLiteral("beto"); });
                 t->campo_telefono()->setText(QStringLiteral("5512345678"));
                 t->campo_confirmacion()->setText(QStringLiteral("5512345678"));
                 // A readable amount, so that the commission is the only figure the tab can
                 // refuse.
                 t->campo_monto()->poner_valor(100);
                 return de(t, t->campo_comision(), [t] { t->registrar(); },
                           [this] { return contar_texto("recargas"); });
             }},
            {"Compañía: comisión de siempre",
             [&] {
                 auto *f = new FormularioTipo(nullptr, QStringLiteral("compañía"));
                 f->nombre->setText(QStringLiteral("Telcel"));
                 // Pressed by its caption, so changing the text of that button means changing this
                 // line too.
                 return de(f, f->comision, [f] { VigilanteDeModales::pulsar(f, "Guardar"); },
                           resultado_de(f));
             }},
            {"Paquete: precio especial",
             [&] {
                 auto *f = new FormularioPaquete(nullptr, *db);
                 f->nombre->setText(QStringLiteral("Lista 1°"));
                 // The bundle gets one article, found by the code given to the pencil, and has its
                 // special price switched on before anything is typed into it.
                 f->busqueda->setText(QStringLiteral("LAP-1"));
                 f->agregar_articulo();
                 f->con_especial->setChecked(true);
                 return de(f, f->especial, [f] { f->guardar(); },
                           [this] { return contar_texto("paquetes"); });
             }},
            {"Agregar a la compra: costo",
             [&] {
                 auto *d = new DialogoCantidadCosto(nullptr, *db->obtener_variante(lapiz));
                 return de(d, d->captura->costo, [d] { VigilanteDeModales::pulsar(d, "Agregar"); },
                           resultado_de(d));
             }},
            {"Promoción: precio",
             [&] {
                 auto *d = new DialogoCambioDePrecio(nullptr, QStringLiteral("Lápiz"), 5.0);
                 // The dialog hands its price back in `resultado`, an optional that has to stay
                 // empty after a refusal.
                 return de(d, d->precio, [d] { d->usar(); },
                           [d] { return QString::number(d->resultado.has_value()); });
             }},
            {"Abono: ¿cuánto abona?",
             [&] {
                 auto *d = new DialogoRegistrarAbono(nullptr, QStringLiteral("Ana"), 500.0);
                 return de(d, d->campo_monto, [d] { d->registrar(); },
                           [d] { return QString::number(d->resultado.has_value()); });
             }},
            {"Deudas anteriores: ¿cuánto debe?",
             [&] {
                 db->agregar_cliente(QStringLiteral("Rosa Díaz"), QStringLiteral("5512345678"));
                 auto *d = new DialogoCapturarDeudas(nullptr, *db);
                 d->nota->setText(QStringLiteral("Cuaderno"));
                 // The footprint is asked of the dialog and not of the store, since this case
                 // exercises only `agregar`, the step that takes one debt into the dialog.
                 return de(d, d->monto, [d] { d->agregar(); },
                           [d] { return QString::number(d->cerrar_pierde_lo_capturado()); });
             }},
            {"Corregir deuda: ¿cuánto debe?",
             [&] {
                 const qint64 rosa = db->agregar_cliente(QStringLiteral("Rosa Díaz"),
                                                         QStringLiteral("5512345678"));
                 db->registrar_deuda_inicial(rosa, 500.0, QStringLiteral("2026-05-10"),
                                             QStringLiteral("Cuaderno"), QStringLiteral("beto"));
                 Registro grupo;
                 // Picks the group of the client just created out of the summary of all clients.
                 // The dialog needs that group and its first account, which is the debt of 500.0
                 // registered above.
                 for (const Registro &g : cuentas::cuentas_por_cliente(*db))
                     if (entero_de(g, "cliente_id") == rosa)
                         grupo = g;
                 auto *d = new DialogoModificarDeuda(nullptr, *db, grupo, grupo.at("cuentas")[0],
                                                     [] { return QStringLiteral("beto"); });
                 d->motivo->setText(QStringLiteral("se capturó mal"));
                 return de(d, d->monto, [d] { d->guardar(); }, [this] {
                     // The footprint is the amount itself. A correction can change a debt without
                     // adding a row, so a count could stay equal even if the wrong figure had been
                     // written.
                     return db->conn
                         ->escalar(QStringLiteral("SELECT monto_original FROM deudas_iniciales"))
                         .toString();
                 });
             }},
            {"Cliente: límite de crédito",
             [&] {
                 auto *f = new FormularioCliente(nullptr, *db);
                 f->campos.first()->setText(QStringLiteral("Rosa Díaz"));
                 f->con_limite->setChecked(true);
                 return de(f, f->limite, [f] { f->guardar(); },
                           [this] { return contar_texto("clientes"); });
             }},
            {"Movimientos de caja: monto",
             [&] {
                 abrir();
                 auto *t = new TabMovimientos(*db, [] { return QStringLiteral("beto"); }, false, {});
                 t->concepto->setText(QStringLiteral("Cambio"));
                 return de(t, t->monto, [t] { t->registrar_caja(); },
                           [this] { return contar_texto("movimientos_caja"); });
             }},
            {"Caja remota: recibido",
             [&] {
                 auto *d = new DialogoCobroTerminal(nullptr, 100.0);
                 return de(d, d->campo_recibido, [d] { d->_aceptar(); }, resultado_de(d));
             }},
            {"Producto: precio de costo",
             [&] {
                 auto *f = new FormularioProducto(nullptr, *db);
                 f->nombre->setText(QStringLiteral("Goma"));
                 // The sale price is valid here, which leaves the cost as the figure to be
                 // refused; the next case tests the sale price itself.
                 f->precio_venta->setText(QStringLiteral("8"));
                 return de(f, f->precio_costo, [f] { f->guardar(); },
                           [this] { return contar_texto("productos"); });
             }},
            {"Producto: precio de venta",
             [&] {
                 auto *f = new FormularioProducto(nullptr, *db);
                 f->nombre->setText(QStringLiteral("Goma"));
                 return de(f, f->precio_venta, [f] { f->guardar(); },
                           [this] { return contar_texto("productos"); });
             }},
        };
    }

    // Every field that holds a quantity of an article, with the article it is read for:
    // `para(variante)` points the screen at that article and returns its field.
    struct DeCantidad
    {
        QString nombre;
        // Called with the pencil when 1.5 has to be refused and with the ribbon when it has to be
        // taken. Some of the `tomado` functions below read the ribbon directly, so they make sense
        // only after the second use.
        std::function<Montaje(qint64 variante)> montar;
        // What the screen took after saving 1.5 m, as it keeps it.
        std::function<double(const Montaje &)> tomado;
    };
    QList<DeCantidad> de_cantidad()
    {
        return {
            {"Armar paquete: cantidad",
             [&](qint64 v) {
                 auto *f = new FormularioPaquete(nullptr, *db);
                 f->busqueda->setText(db->obtener_variante(v)->texto(QStringLiteral("codigo")));
                 // Here the save is adding the article to the list of the form, so the footprint
                 // is the length of that list and no bundle is stored.
                 return de(f, f->cantidad, [f] { f->agregar_articulo(); },
                           [f] { return QString::number(f->articulos.size()); });
             },
             [](const Montaje &m) {
                 // The cast relies on `montar` of this same entry having built the screen.
                 // `value(0)` returns a default element when the list is empty, so a refused
                 // quantity shows up as a failed comparison instead of an out-of-range access.
                 return static_cast<FormularioPaquete *>(m.ventana.get())
                     ->articulos.value(0)
                     .numero(QStringLiteral("cantidad"));
             }},
            {"Devolución: cantidad a devolver",
             [&](qint64 v) {
                 DialogoDevolucion *d = devolucion_abierta();
                 elegir_renglon(d, db->obtener_variante(v)->texto(QStringLiteral("nombre_producto")));
                 return de(d, d->cantidad, [d] { d->agregar(); },
                           [d] { return QString::number(d->items.size()); });
             },
             [](const Montaje &m) {
                 const auto *d = static_cast<DialogoDevolucion *>(m.ventana.get());
                 // With nothing added the answer is 0.0, which differs from the 1.5 expected and
                 // fails the test without indexing an empty list.
                 return d->items.isEmpty() ? 0.0 : d->items[0]["cantidad"].get<double>();
             }},
            {"Movimientos de inventario: cantidad",
             [&](qint64 v) {
                 auto *t = new TabMovimientos(*db, [] { return QStringLiteral("beto"); }, false, {});
                 // The chooser asks the store as the name is typed.
                 t->buscar_productos(db->obtener_variante(v)->texto(QStringLiteral("nombre_producto")));
                 // `findData` looks for the variant's id among the entries of the chooser, so the
                 // search above has to have filled it first.
                 t->producto->setCurrentIndex(t->producto->findData(v));
                 t->motivo->setText(QStringLiteral("Ajuste por conteo"));
                 return de(t, t->cantidad, [t] { t->registrar_inventario(); },
                           [this] { return contar_texto("movimientos_inventario"); });
             },
             [this](const Montaje &) {
                 // The highest id is the movement just saved, so earlier rows of the table do not
                 // matter.
                 return db->conn
                     ->escalar(QStringLiteral(
                         "SELECT cantidad FROM movimientos_inventario ORDER BY id DESC LIMIT 1"))
                     .toDouble();
             }},
            {"Agregar a la compra: cantidad",
             [&](qint64 v) {
                 auto *d = new DialogoCantidadCosto(nullptr, *db->obtener_variante(v));
                 // By the unit, as a metre article without a package is bought.
                 d->captura->costo->poner_valor(2);
                 return de(d, d->captura->cantidad, [d] { VigilanteDeModales::pulsar(d, "Agregar"); },
                           resultado_de(d));
             },
             [](const Montaje &m) {
                 // Read after the dialog has been accepted, which works because the `Montaje`
                 // still holds it.
                 return static_cast<DialogoCantidadCosto *>(m.ventana.get())->cantidad_en_unidades();
             }},
            {"Agregar stock: cantidad a agregar",
             [&](qint64 v) {
                 // This field adds to the stock instead of setting it. The ribbon starts at 30, so
                 // typing 1.5 leaves 31.5, and 31.5 − 30 gives the 1.5 that the test compares.
                 auto *d = new DialogoAgregarStock(nullptr, *db, *db->obtener_variante(v));
                 return de(d, d->cantidad, [d] { d->guardar(); },
                           [this, v] { return QString::number(stock_de(v)); });
             },
             [this](const Montaje &) { return stock_de(liston) - 30; }},
            {"Producto: stock",
             [&](qint64 v) {
                 // Opens the form on an existing article. Unlike the previous case, the field
                 // holds the whole stock, so typing 1.5 over the ribbon's 30 leaves 1.5 and not
                 // 31.5.
                 const auto variante = db->obtener_variante(v);
                 auto *f = new FormularioProducto(
                     nullptr, *db, db->obtener_producto(variante->entero(QStringLiteral("producto_id"))),
                     variante);
                 return de(f, f->stock, [f] { f->guardar(); },
                           [this, v] { return QString::number(stock_de(v)); });
             },
             [this](const Montaje &) { return stock_de(liston); }},
            {"Producto: trae el empaque",
             [&](qint64 v) {
                 const auto variante = db->obtener_variante(v);
                 // The content of the package is kept on the product, not on the variant, so both
                 // the footprint and the value taken go through `producto_id`.
                 const qint64 p = variante->entero(QStringLiteral("producto_id"));
                 auto *f = new FormularioProducto(nullptr, *db, db->obtener_producto(p), variante);
                 return de(f, f->empaque, [f] { f->guardar(); }, [this, p] {
                     return db->obtener_producto(p)->texto(QStringLiteral("por_empaque"));
                 });
             },
             [this](const Montaje &) {
                 const auto v = db->obtener_variante(liston);
                 return db->obtener_producto(v->entero(QStringLiteral("producto_id")))
                     ->numero(QStringLiteral("por_empaque"));
             }},
        };
    }

    // Fields counted in whole units whatever the article: services sold by the piece.
    QList<std::pair<QString, std::function<Montaje()>>> de_piezas()
    {
        return {
            {"Servicio en la venta: ¿cuántas?",
             [&] {
                 // The chooser needs a service to offer, and a new shop is given none by
                 // `con_articulos`.
                 db->agregar_servicio(QStringLiteral("Copias"), 1.0);
                 auto *d = new DialogoElegirServicio(nullptr, *db);
                 return de(d, d->campo_cantidad, [d] { d->agregar(); },
                           [d] { return QString::number(d->result()); });
             }},
            {"Servicio: desde cuántas",
             [&] {
                 auto *f = new FormularioServicio(nullptr, *db);
                 f->nombre->setText(QStringLiteral("Copias"));
                 RenglonDeVolumen *r = f->agregar_rango();
                 return de(f, r->desde, [f] { f->guardar(); },
                           [this] { return contar_texto("servicios"); });
             }},
        };
    }

    // Types `texto`, saves, and checks that the sentence was shown and nothing was written.
    void rechazado(const QString &pantalla, const Montaje &m, const QString &texto,
                   const QString &inicio_de_la_frase)
    {
        SCOPED_TRACE(pantalla.toStdString() + " ← " + texto.toStdString());
        // Taken before the first key, so a screen that saved while the text was being typed would
        // also be caught at the end.
        const QString antes = m.huella();
        teclear(m.campo, texto);
        // The field has to keep even a text it cannot read: a figure silently altered, such as
        // 12,5 turned into 125, would be charged without anyone noticing.
        EXPECT_EQ(m.campo->text(), texto) << "a typed key vanished or was corrected";
        QString frase;
        try {
            // Has to throw. If it returns, the failure is recorded with the figure it read and the
            // test goes on, with `frase` empty, so the checks below fail as well.
            m.campo->leer();
            ADD_FAILURE() << "read as " << m.campo->leer();
        } catch (const ErrorValidacion &e) {
            // The whole sentence is kept, although only its beginning is compared with the
            // expected one, because the window shown by the screen has to carry exactly the same
            // text.
            frase = e.mensaje();
        }
        EXPECT_TRUE(frase.startsWith(inicio_de_la_frase)) << frase.toStdString();
        // Has to exist before `guardar`, since the refusal opens a modal window inside that call.
        VigilanteDeModales vigilante;
        m.guardar();
        QStringList textos;
        for (const VentanaVista &v : vigilante.vistas)
            textos << v.texto;
        EXPECT_TRUE(textos.contains(frase)) << textos.join(" | ").toStdString();
        EXPECT_EQ(m.huella(), antes);
    }

    // Ids of the variants in the current shop, rewritten by `con_articulos` each time a shop is
    // made.
    qint64 lapiz = 0, liston = 0;
};

TEST_F(CifrasTecleadas, ElDineroConComaDecimalSeRechazaYConMilesSeLee)
{
    const auto casos = de_dinero();
    // Ties the test to the size of the table: an entry added or dropped by accident stops it here,
    // and a deliberate one means changing this number.
    ASSERT_EQ(casos.size(), 19);
    for (const auto &[pantalla, montar] : casos) {
        SCOPED_TRACE(pantalla.toStdString());
        // A shop per case, because cases write to the same tables and several of them open a
        // shift. The screen `m` dies at the end of each turn, before the next shop replaces this
        // one.
        tienda_nueva();
        const Montaje m = montar();
        // The name in the sentence comes from the field itself, so a relabelled field does not
        // break the test.
        const QString campo = m.campo->campo();
        rechazado(pantalla, m, QStringLiteral("12,5"),
                  QStringLiteral("«%1» no se entiende: la coma separa los miles.").arg(campo));
        // Two digits after the comma do not make a group of thousands either. `valor` answers with
        // an empty optional in the case where `leer` throws.
        teclear(m.campo, QStringLiteral("12,50"));
        EXPECT_FALSE(m.campo->valor().has_value());
        // Here three digits follow the comma, so it does separate thousands and the point marks
        // the decimals: 1,234.50 reads as 1234.5.
        teclear(m.campo, QStringLiteral("1,234.50"));
        EXPECT_EQ(m.campo->leer(), 1234.5);
        teclear(m.campo, QStringLiteral("12.5"));
        EXPECT_EQ(m.campo->leer(), 12.5);
    }
}

TEST_F(CifrasTecleadas, LoTecleadoConMilesLlegaALaTiendaAlCentavo)
{
    abrir();
    auto t = std::make_unique<TabMovimientos>(*db, [] { return QStringLiteral("beto"); }, false,
                                              std::function<void()>{});
    t->concepto->setText(QStringLiteral("Pago de luz"));
    teclear(t->monto, QStringLiteral("1,234.56"));
    VigilanteDeModales vigilante;
    // The answer is prepared before `registrar_caja`, which does not return until its confirmation
    // has been closed.
    vigilante.al_abrirse(QStringLiteral("Confirmar movimiento de caja"),
                         [](QWidget *w) { VigilanteDeModales::pulsar(w, "Sí"); });
    t->registrar_caja();
    // The query has no filter, so it relies on this being the only cash movement in the shop.
    EXPECT_EQ(db->conn->escalar(QStringLiteral("SELECT monto FROM movimientos_caja")).toDouble(),
              1234.56);
    // After a save the amount goes back to zero, so a second press cannot repeat the 1,234.56.
    EXPECT_EQ(t->monto->text(), QStringLiteral("0.00"));
}

TEST_F(CifrasTecleadas, LaCantidadLlevaDecimalesSoloDondeSuUnidadLosTiene)
{
    const auto casos = de_cantidad();
    ASSERT_EQ(casos.size(), 7);
    for (const DeCantidad &c : casos) {
        SCOPED_TRACE(c.nombre.toStdString());
        // For pieces both spellings are refused for having decimals. A quantity field therefore
        // reads the comma of "1,5" as a decimal mark, whereas a money field refuses it as a
        // misplaced separator of thousands.
        for (const char *texto : {"1.5", "1,5"}) {
            tienda_nueva();
            const Montaje piezas = c.montar(lapiz);
            rechazado(c.nombre, piezas, QString::fromLatin1(texto),
                      QStringLiteral("«%1» va sin decimales").arg(piezas.campo->campo()));
        }
        for (const char *texto : {"1.5", "1,5"}) {
            tienda_nueva();
            const Montaje metros = c.montar(liston);
            // Prepared for the titles of both confirmations, since the table mixes screens that
            // ask in different ways. A screen that asks neither question simply leaves these
            // answers unused.
            VigilanteDeModales vigilante;
            for (const char *pregunta : {"Confirmar", "Confirmar movimiento de inventario"})
                vigilante.al_abrirse(QString::fromUtf8(pregunta),
                                     [](QWidget *w) { VigilanteDeModales::pulsar(w, "Sí"); });
            teclear(metros.campo, QString::fromLatin1(texto));
            EXPECT_EQ(metros.campo->text(), QString::fromLatin1(texto));
            metros.guardar();
            // 1.5 has an exact binary form, so equality is a fair test even after a trip through
            // the database. The titles of the windows seen are printed on failure, to show what
            // got in the way.
            EXPECT_EQ(c.tomado(metros), 1.5) << texto << " " << vigilante.titulos().join(" | ").toStdString();
        }
    }
}

TEST_F(CifrasTecleadas, LosServiciosSeCuentanEnteros)
{
    for (const auto &[pantalla, montar] : de_piezas()) {
        tienda_nueva();
        const Montaje m = montar();
        // If the point were swallowed, 2.5 would become 25 copies. The same 25 typed on purpose is
        // then read without complaint, so the refusal concerns the decimals and not the field.
        rechazado(pantalla, m, QStringLiteral("2.5"),
                  QStringLiteral("«%1» va sin decimales").arg(m.campo->campo()));
        teclear(m.campo, QStringLiteral("25"));
        EXPECT_EQ(m.campo->leer(), 25);
    }
}

} // namespace

namespace {

// The counter's "¿Cuánto?" asks only for articles sold by measure; its field takes the unit's
// decimals with a point or a comma, as the kit's quantity field does.
TEST_F(CifrasTecleadas, ElCuantoDelMostradorTomaLosDecimalesDeSuUnidad)
{
    // Takes the application and not a dialog, so it is called once before the loops. The cast
    // gives null unless the running instance is a `QApplication`, which widgets need anyway.
    que_las_cantidades_se_reemplacen(qobject_cast<QApplication *>(QCoreApplication::instance()));
    for (const char *unidad : {"metro", "kilo", "litro"})
        for (const char *texto : {"1.5", "1,5"}) {
            DialogoCantidad d(nullptr, QStringLiteral("Listón"), QString::fromLatin1(unidad),
                              std::nullopt, nullptr, nullptr);
            // Shown with `show` and not `exec`, so the call returns at once and the test can send
            // the keys itself.
            d.show();
            d.cantidad->setFocus();
            d.cantidad->selectAll();
            // Typed by hand because this field is a spin box and `teclear` accepts only a
            // `CampoNumerico`.
            for (const char c : std::string(texto))
                QTest::keyClick(d.cantidad, c);
            // Makes the spin box turn its text into a value now, without waiting for Enter or for
            // the focus to leave.
            d.cantidad->interpretText();
            EXPECT_EQ(d.cantidad->value(), 1.5) << unidad << " " << texto;
        }
}

} // namespace
