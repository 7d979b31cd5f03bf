// Another register holds the shop file's write lock longer than the store waits: every writing
// action of the counter's windows says so in a sentence, keeps its window open with what was
// typed, writes nothing, and works once the file is free again.
#include "caja/carrito.h"
#include "comun/candado_ajeno.h"
#include "qt_ui/comun/escrituras_bloqueadas.h"
#include "qt_ui/caja/cliente_rapido_qt.h"
#include "qt_ui/caja/devolucion_qt.h"
#include "qt_ui/caja/finalizar_venta_qt.h"
#include "qt_ui/caja/servicios_qt.h"
#include "qt_ui/caja/tienda_caja.h"
#include "qt_ui/caja/turno_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/comun/modales.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/reportes/administracion_qt.h"
#include "comun/secretos_prueba.h"
#include "qt_ui/caja/bascula_qt.h"
#include "qt_ui/caja/dialogo_config_ticket_qt.h"
#include "qt_ui/caja/dialogo_impresoras_qt.h"
#include "qt_ui/caja/dialogo_terminal_qt.h"
#include "qt_ui/caja/mostrador_qt.h"
#include "qt_ui/caja/tipos_mostrador_qt.h"
#include "qt_ui/personas/cuentas_qt.h"
#include "qt_ui/personas/deudas_qt.h"
#include "qt_ui/personas/empleados_qt.h"
#include "qt_ui/personas/personas_qt.h"
#include "qt_ui/red/terminales_qt.h"
#include "tienda/cuentas_comun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A button of the window by its text, for windows that do not name theirs.
QPushButton *boton_que_dice(QWidget *w, const QString &texto)
{
    // The text has to match exactly, and the first match wins, so this suits windows where the
    // caption is unique. With no match the result is null.
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == texto)
            return b;
    return nullptr;
}

} // namespace

// Fixture with one shop that holds rows for the entries to return, remove, correct or bring back.
// SetUp stocks it, escrituras() describes the actions, and the first test runs that list against
// it. The entries share one database, so a seeded row, a fixed row index or an expected count can
// matter to more than one of them.
class EscriturasBloqueadas : public ConCaja
{
protected:
    // The base class goes first, since the steps below write through its db. The wait for a held
    // lock is shortened last, in milliseconds and for this connection alone, so the rows before it
    // are still written with the usual wait.
    void SetUp() override
    {
        ConCaja::SetUp();
        lapiz = articulo(QStringLiteral("Lápiz HB"), 8.0, 10, QStringLiteral("7501"));
        abrir(500.0);
        // Two pencils at 8.00 make a sale of 16.00, paid with 20.00. It is the first sale in the
        // shop, which is why the return entry can look up ticket 1. Added to the 500.00 of the
        // opening, it gives the 516.00 that the shift test closes with.
        db->registrar_venta({renglon_del_carrito(*db->obtener_variante(lapiz), 2)},
                            QStringLiteral("Efectivo"), CLIENTE_MOSTRADOR, 20.0,
                            QStringLiteral("beto"));
        db->agregar_servicio(QStringLiteral("Copia"), 1.5);
        db->agregar_tipo_recarga(QStringLiteral("Telcel"), 5.0);
        // Listed by name, Bodega is row 0 and Caja row 1, the reverse of the order they are added
        // in. Bodega starts with the flag off, so that making it the default is a change that can
        // be counted.
        db->agregar_impresora(QStringLiteral("Caja"), QStringLiteral("termica_caja"), true);
        db->agregar_impresora(QStringLiteral("Bodega"), QStringLiteral("laser_bodega"), false);
        ana = db->agregar_cliente(QStringLiteral("Ana Ruiz"), QStringLiteral("5512340001"));
        luis = db->agregar_cliente(QStringLiteral("Luis Mora"), QStringLiteral("5512340002"));
        // Olga is added only to be removed: the window of inactive customers needs a row to bring
        // back, and this gives it one without leaning on the entry that removes a customer.
        const qint64 olga = db->agregar_cliente(QStringLiteral("Olga Paz"), QStringLiteral("5512340003"));
        db->eliminar_cliente(olga, QStringLiteral("beto"));
        // Builds the record of one old debt. The date is fixed, so the rows do not depend on the
        // day the test runs.
        const auto deuda = [](qint64 cliente, double monto, const char *nota) {
            Registro r = Registro::object();
            r["cliente_id"] = cliente;
            r["monto"] = monto;
            r["fecha"] = "2026-01-05 10:00:00";
            r["nota"] = nota;
            return r;
        };
        // One debt for each customer: Ana's 300.00 takes the payment and the correction, Luis's
        // 80.00 is the one taken away. Kept apart, the removal does not meet a debt that already
        // has a payment on it.
        db->registrar_deudas_iniciales({deuda(ana, 300.0, "Útiles de enero"),
                                        deuda(luis, 80.0, "Copias")},
                                       QStringLiteral("beto"));
        const qint64 rosa = db->crear_empleado(QStringLiteral("rosa"), QStringLiteral("secreta3"),
                                               QStringLiteral("Rosa Luna"), false);
        // Rosa is switched to inactive because the permanent deletion starts from the list of
        // inactive employees. She is the one row that list is expected to show.
        db->editar_empleado(rosa, QStringLiteral("Rosa Luna"), false, false, QString(),
                            QStringLiteral("beto"));
        // The store gives up on a held lock at once; the outcome is the same after 5 s.
        db->conn->ejecutar_script(QStringLiteral("PRAGMA busy_timeout = 20"));
    }

    // Describes the actions as data. In order: a name, a function that builds the window and types
    // into it, the button to press, the titles of the questions on the way, the title of the
    // failure box, the table and optional filter to count, and a check that the window is as it
    // was left. Two optional fields follow: the change expected in the count, and handlers for
    // further windows by title.
    QList<Escritura> escrituras()
    {
        // The list outlives this call and its functions run later. Capturing d by reference works
        // because d is itself a reference: the lambdas end up bound to the Database, not to a
        // local. Entries that need lapiz or grupo_de capture this as well.
        Database &d = *db;
        // Carries a result from the handler of the payment's amount dialog to that entry's check,
        // which sees a different window. It is held through a shared pointer copied into both
        // lambdas, since a plain local would be gone by then.
        auto quedo = std::make_shared<bool>(false);
        return {
            {"devolución",
             [&d] {
                 auto *w = new DialogoDevolucion(nullptr, d, [] { return QStringLiteral("beto"); });
                 w->show();
                 // Looks up the sale made in SetUp, picks its only line and moves it to the
                 // return. Without agregar() the list of items would be empty, and the check for
                 // exactly one item would fail.
                 w->ticket->setText(QStringLiteral("1"));
                 w->buscar();
                 w->tabla_venta->selectRow(0);
                 w->agregar();
                 w->motivo->setText(QStringLiteral("Venía roto"));
                 return w;
             },
             [](QWidget *w) { return static_cast<DialogoDevolucion *>(w)->boton_registrar; },
             {QStringLiteral("Confirmar devolución")}, QStringLiteral("No se pudo registrar"),
             QStringLiteral("devoluciones"),
             [](QWidget *w) {
                 auto *d = static_cast<DialogoDevolucion *>(w);
                 return d->items.size() == 1 && d->motivo->text() == QStringLiteral("Venía roto");
             }},
            {"cliente rápido",
             [&d] {
                 auto *w = new DialogoClienteRapido(nullptr, d, QStringLiteral("Luisa Peña"));
                 w->show();
                 w->telefono->setText(QStringLiteral("5512345678"));
                 return w;
             },
             [](QWidget *w) { return static_cast<DialogoClienteRapido *>(w)->boton_guardar; }, {},
             QStringLiteral("Error"), QStringLiteral("clientes"),
             [](QWidget *w) {
                 // The name came in through the constructor, not by typing. creado has to be
                 // empty, so the check also catches a window that takes a failed write for a
                 // success.
                 auto *d = static_cast<DialogoClienteRapido *>(w);
                 return d->nombre->text() == QStringLiteral("Luisa Peña") && !d->creado;
             }},
            {"eliminar servicio",
             [&d] {
                 // Deleting a service only marks it: the count is of rows with activo = 0, which
                 // goes from 0 to 1. After the failure the tab must still list its single service.
                 auto *w = new TabServicios(d);
                 w->show();
                 w->refrescar();
                 w->tabla->selectRow(0);
                 return w;
             },
             [](QWidget *w) { return static_cast<TabServicios *>(w)->boton_eliminar; },
             {QStringLiteral("Confirmar")}, QStringLiteral("No se pudo eliminar"),
             QStringLiteral("servicios WHERE activo = 0"),
             [](QWidget *w) { return static_cast<TabServicios *>(w)->tabla->model()->rowCount() == 1; }},
            {"servicio nuevo",
             [&d] {
                 // nullopt asks for a new service; the same form given an existing one edits it,
                 // as in "servicio editado".
                 auto *w = new FormularioServicio(nullptr, d, std::nullopt);
                 w->show();
                 w->nombre->setText(QStringLiteral("Engargolado"));
                 w->costo->poner_valor(35.0);
                 return w;
             },
             [](QWidget *w) { return static_cast<FormularioServicio *>(w)->boton_guardar; }, {},
             QStringLiteral("No se pudo guardar"), QStringLiteral("servicios"),
             [](QWidget *w) {
                 return static_cast<FormularioServicio *>(w)->nombre->text() ==
                        QStringLiteral("Engargolado");
             }},
            {"cobro",
             [&d, this] {
                 // Three pencils at 8.00 are 24.00, so 50.00 covers the sale, and SetUp left 8 of
                 // the 10 in stock: the lock is what remains to refuse it. The product is read
                 // when the window is built, not when the list is.
                 const Carrito c{renglon_del_carrito(*d.obtener_variante(lapiz), 3)};
                 auto *w = new DialogoFinalizarVenta(nullptr, d, c,
                                                     [] { return QStringLiteral("beto"); });
                 w->show();
                 w->monto->poner_valor(50.0);
                 return w;
             },
             [](QWidget *w) { return static_cast<DialogoFinalizarVenta *>(w)->boton_confirmar; },
             {QStringLiteral("Confirmar venta")}, QStringLiteral("No se pudo cobrar"),
             QStringLiteral("ventas"),
             [](QWidget *w) {
                 auto *d = static_cast<DialogoFinalizarVenta *>(w);
                 // The amount is an optional, so an emptied field differs from 50.0 just as
                 // another number would.
                 return d->monto->valor() == 50.0 && !d->venta_id;
             }},
            {"movimiento de caja",
             [&d] {
                 // Nothing here picks the kind of movement, so the entry goes with the tab's
                 // initial choice.
                 auto *w = new TabMovimientos(d, [] { return QStringLiteral("beto"); });
                 w->show();
                 w->monto->poner_valor(120.0);
                 w->concepto->setText(QStringLiteral("Cambio del banco"));
                 return w;
             },
             [](QWidget *w) { return static_cast<TabMovimientos *>(w)->boton_caja; },
             {QStringLiteral("Confirmar movimiento de caja")}, QStringLiteral("No se pudo registrar"),
             QStringLiteral("movimientos_caja"),
             [](QWidget *w) {
                 return static_cast<TabMovimientos *>(w)->concepto->text() ==
                        QStringLiteral("Cambio del banco");
             }},
            {"servicio editado",
             [&d] {
                 // first() needs a list that is not empty. Run in the listed order, Copia has been
                 // deleted by now and Engargolado added, so this entry can depend on "servicio
                 // nuevo". The count filters by the new name, because an edit leaves the number of
                 // services unchanged.
                 auto *w = new FormularioServicio(nullptr, d, d.listar_servicios().first());
                 w->show();
                 w->nombre->setText(QStringLiteral("Copia doble"));
                 return w;
             },
             [](QWidget *w) { return static_cast<FormularioServicio *>(w)->boton_guardar; }, {},
             QStringLiteral("No se pudo guardar"), QStringLiteral("servicios WHERE nombre = 'Copia doble'"),
             [](QWidget *w) {
                 auto *f = static_cast<FormularioServicio *>(w);
                 return f->nombre->text() == QStringLiteral("Copia doble") && !f->guardado;
             }},
            {"recarga",
             [&d] {
                 auto *w = new TabRecargas(d, [] { return QStringLiteral("beto"); });
                 w->show();
                 w->campo_monto()->poner_valor(100.0);
                 // The phone is typed twice with the same digits, so that a mismatch cannot be
                 // what stops the top-up.
                 w->campo_telefono()->setText(QStringLiteral("5512345678"));
                 w->campo_confirmacion()->setText(QStringLiteral("5512345678"));
                 return w;
             },
             [](QWidget *w) { return boton_que_dice(w, QStringLiteral("Registrar recarga")); },
             {QStringLiteral("Confirmar recarga")}, QStringLiteral("No se pudo registrar"),
             QStringLiteral("recargas"),
             [](QWidget *w) {
                 auto *t = static_cast<TabRecargas *>(w);
                 return t->campo_telefono()->text() == QStringLiteral("5512345678") &&
                        t->campo_monto()->valor() == 100.0;
             }},
            {"compañía de recarga nueva",
             [&d] {
                 // The write is a function passed to the form, here one that calls
                 // agregar_tipo_recarga, and the last argument is the title of its failure box.
                 // That title has to agree with the one the entry expects.
                 auto *w = new FormularioTipo(
                     nullptr, QStringLiteral("compañía"), std::nullopt,
                     [&d](const QString &n, double c) { d.agregar_tipo_recarga(n, c); },
                     QStringLiteral("No se pudo agregar"));
                 w->show();
                 w->nombre->setText(QStringLiteral("Bait"));
                 w->comision->poner_valor(3.0);
                 return w;
             },
             [](QWidget *w) { return static_cast<FormularioTipo *>(w)->boton_guardar; }, {},
             QStringLiteral("No se pudo agregar"), QStringLiteral("tipos_recarga"),
             [](QWidget *w) {
                 auto *f = static_cast<FormularioTipo *>(w);
                 return f->nombre->text() == QStringLiteral("Bait") && f->comision->valor() == 3.0;
             }},
            {"báscula",
             [&d] {
                 // Saving fills several config rows whose keys begin with bascula, hence the 8 at
                 // the end of the entry instead of a change of one row. A setting added to this
                 // window or dropped from it would move that number.
                 auto *w = new DialogoBascula(nullptr, d);
                 w->show();
                 w->activa->setChecked(false);
                 w->capacidad->setText(QStringLiteral("35"));
                 return w;
             },
             [](QWidget *w) { return static_cast<DialogoBascula *>(w)->boton_guardar; }, {},
             QStringLiteral("Báscula"), QStringLiteral("config WHERE clave LIKE 'bascula_%'"),
             [](QWidget *w) {
                 return static_cast<DialogoBascula *>(w)->capacidad->text() == QStringLiteral("35");
             },
             8},
            {"ticket",
             [&d] {
                 auto *w = new DialogoConfigTicket(nullptr, d);
                 w->show();
                 // Flips whatever the box shows, so there is a change to save whichever way the
                 // setting starts.
                 w->negrita->setChecked(!w->negrita->isChecked());
                 return w;
             },
             [](QWidget *w) { return static_cast<DialogoConfigTicket *>(w)->boton_guardar; }, {},
             QStringLiteral("No se pudo guardar"), QStringLiteral("config WHERE clave = 'ticket_config'"),
             [](QWidget *w) { return !static_cast<DialogoConfigTicket *>(w)->guardado; }},
            {"impresora predeterminada",
             [&d] {
                 // This entry and the next both expect two printers after the failure, so this one
                 // has to come before the removal. Changing the default adds no row; the filter on
                 // predeterminada and alias is what turns the change into a count.
                 auto *w = new DialogoImpresoras(nullptr, d);
                 w->show();
                 w->tabla->selectRow(0); // "Bodega", first by name
                 return w;
             },
             [](QWidget *w) { return static_cast<DialogoImpresoras *>(w)->boton_predeterminada; }, {},
             QStringLiteral("No se pudo guardar"),
             QStringLiteral("impresoras WHERE predeterminada = 1 AND alias = 'Bodega'"),
             [](QWidget *w) {
                 return static_cast<DialogoImpresoras *>(w)->tabla->model()->rowCount() == 2;
             }},
            {"impresora eliminada",
             [&d] {
                 auto *w = new DialogoImpresoras(nullptr, d);
                 w->show();
                 // Row 1 is Caja in the list by name. Here the row itself goes, so the whole table
                 // is counted and the expected change is -1, unlike services and customers, which
                 // are only marked.
                 w->tabla->selectRow(1);
                 return w;
             },
             [](QWidget *w) { return static_cast<DialogoImpresoras *>(w)->boton_eliminar; },
             {QStringLiteral("Confirmar")}, QStringLiteral("No se pudo eliminar"),
             QStringLiteral("impresoras"),
             [](QWidget *w) {
                 return static_cast<DialogoImpresoras *>(w)->tabla->model()->rowCount() == 2;
             },
             -1},
            {"terminal de cobro",
             [&d] {
                 auto *w = new DialogoTerminal(nullptr, d);
                 w->show();
                 // Saving the token needs the key that the secretos member provides. The check
                 // reads the token back from the field and not from the store, where nothing may
                 // have arrived.
                 w->mp_token->setText(QStringLiteral("APP_USR-123"));
                 w->mp_terminal->setText(QStringLiteral("PAX_A910__1"));
                 return w;
             },
             [](QWidget *w) { return static_cast<DialogoTerminal *>(w)->boton_guardar; }, {},
             QStringLiteral("No se pudo guardar"), QStringLiteral("config WHERE clave = 'config_terminal'"),
             [](QWidget *w) {
                 auto *t = static_cast<DialogoTerminal *>(w);
                 return t->mp_token->text() == QStringLiteral("APP_USR-123") && !t->guardado;
             }},
            {"cobrar desde otras computadoras",
             [&d] {
                 // There is no save button: clicking the check box is itself the write, so the box
                 // takes the button's place in the entry.
                 auto *w = new DialogoTerminales(nullptr, d, nullptr);
                 w->show();
                 return w;
             },
             [](QWidget *w) { return static_cast<DialogoTerminales *>(w)->casilla; }, {},
             QStringLiteral("No se pudo guardar"),
             QStringLiteral("config WHERE clave = 'terminales_de_caja' AND valor = '1'"),
             // The box shows what is stored, not what was clicked.
             [](QWidget *w) { return !static_cast<DialogoTerminales *>(w)->casilla->isChecked(); }},
            {"abono al total",
             [&d, this] {
                 // This action passes through two windows. Pressing boton_abonar opens the amount
                 // dialog, which the handler at the end of the entry fills and submits. The typed
                 // amount lives in that second dialog, so the check cannot find it in its own
                 // window and reads quedo.
                 auto *w = new DialogoCuentasPorCobrar(nullptr, d, [] { return QStringLiteral("beto"); });
                 w->show();
                 // EXPECT and not ASSERT, because ASSERT returns without a value and this function
                 // has to return the window.
                 EXPECT_TRUE(w->elegir(texto_de(grupo_de(QStringLiteral("Ana Ruiz")), "clave")));
                 return w;
             },
             [](QWidget *w) { return static_cast<DialogoCuentasPorCobrar *>(w)->boton_abonar; }, {},
             QStringLiteral("No se pudo abonar"), QStringLiteral("abonos_deuda_inicial"),
             [quedo](QWidget *) { return *quedo; }, 1,
             {{QStringLiteral("Abonar al total"), [quedo](QWidget *w) {
                   // Ana owes 300.00, so 50.00 is a payment the debt can take. Another kind of
                   // window gives null and ends the handler at the ASSERT, before the pointer is
                   // used.
                   auto *a = qobject_cast<DialogoRegistrarAbono *>(w);
                   ASSERT_NE(a, nullptr);
                   a->campo_monto->poner_valor(50.0);
                   // Pressed once the watcher is free to answer the failure's box.
                   QTimer::singleShot(0, a, [a, quedo] {
                       // The click returns only once the failure box has been answered. The dialog
                       // is also the timer's context object, so the call is dropped if the dialog
                       // is destroyed first. On success the dialog is no longer visible and quedo
                       // stays as it was.
                       a->boton_registrar->click();
                       // A failure keeps the amount dialog open with the amount; it is then closed.
                       if (a->isVisible()) {
                           *quedo = a->campo_monto->valor() == 50.0;
                           // Ends the amount dialog's own event loop; otherwise the click on the
                           // outer window's button would not return and the test would hang.
                           a->reject();
                       }
                   });
               }}}},
            {"corrección de una deuda",
             [&d, this] {
                 // grupo_de runs when the window is built, so the group reflects what earlier
                 // entries changed. Ana's only account is the debt from SetUp, which makes
                 // cuentas[0] the right one; 350.00 raises it from 300.00.
                 const Registro g = grupo_de(QStringLiteral("Ana Ruiz"));
                 auto *w = new DialogoModificarDeuda(nullptr, d, g, g.at("cuentas")[0],
                                                     [] { return QStringLiteral("beto"); });
                 w->show();
                 w->monto->poner_valor(350.0);
                 w->motivo->setText(QStringLiteral("Faltaban unas copias"));
                 return w;
             },
             [](QWidget *w) { return static_cast<DialogoModificarDeuda *>(w)->boton_guardar; },
             {QStringLiteral("Confirmar corrección")}, QStringLiteral("No se corrigió"),
             QStringLiteral("correcciones_deuda"),
             [](QWidget *w) {
                 auto *m = static_cast<DialogoModificarDeuda *>(w);
                 return m->motivo->text() == QStringLiteral("Faltaban unas copias") &&
                        m->monto->valor() == 350.0 && !m->resultado;
             }},
            {"deuda quitada",
             [&d, this] {
                 // Luis's debt is left alone by the payment and the correction. Only a reason is
                 // typed, as the debt is removed and not changed, and the count of
                 // deudas_iniciales falls by one.
                 const Registro g = grupo_de(QStringLiteral("Luis Mora"));
                 auto *w = new DialogoModificarDeuda(nullptr, d, g, g.at("cuentas")[0],
                                                     [] { return QStringLiteral("beto"); });
                 w->show();
                 w->motivo->setText(QStringLiteral("Se capturó dos veces"));
                 return w;
             },
             [](QWidget *w) { return static_cast<DialogoModificarDeuda *>(w)->boton_quitar; },
             {QStringLiteral("Quitar deuda")}, QStringLiteral("No se quitó"),
             QStringLiteral("deudas_iniciales"),
             [](QWidget *w) {
                 auto *m = static_cast<DialogoModificarDeuda *>(w);
                 return m->motivo->text() == QStringLiteral("Se capturó dos veces") && !m->quitada;
             },
             -1},
            {"deudas anteriores capturadas",
             [&d] {
                 auto *w = new DialogoCapturarDeudas(nullptr, d, [] { return QStringLiteral("beto"); });
                 w->show();
                 // findText gives -1 for a name that is not listed, which would leave no customer
                 // chosen, so Luis has to be active at this point. agregar() moves the line into
                 // pendientes, and a failed save must keep it there.
                 w->cliente->setCurrentIndex(w->cliente->findText(QStringLiteral("Luis Mora")));
                 w->monto->poner_valor(45.0);
                 w->nota->setText(QStringLiteral("Cartulinas"));
                 w->agregar();
                 return w;
             },
             [](QWidget *w) { return static_cast<DialogoCapturarDeudas *>(w)->boton_guardar; },
             {QStringLiteral("Confirmar")}, QStringLiteral("No se guardó nada"),
             QStringLiteral("deudas_iniciales"),
             [](QWidget *w) { return static_cast<DialogoCapturarDeudas *>(w)->pendientes.size() == 1; }},
            {"cliente nuevo",
             [&d] {
                 auto *w = new FormularioCliente(nullptr, d);
                 w->show();
                 // The fields are reached by position: 0 takes the name and 1 the phone. Changing
                 // their order in the form would break this entry.
                 w->campos[0]->setText(QStringLiteral("Marta Gil"));
                 w->campos[1]->setText(QStringLiteral("5512340009"));
                 return w;
             },
             [](QWidget *w) { return boton_que_dice(w, QStringLiteral("Guardar")); }, {},
             QStringLiteral("No se pudo guardar"), QStringLiteral("clientes"),
             [](QWidget *w) {
                 auto *f = static_cast<FormularioCliente *>(w);
                 return f->campos[0]->text() == QStringLiteral("Marta Gil") && !f->guardado;
             }},
            {"cliente dado de baja",
             [&d] {
                 // Olga already counts as one row with activo = 0; what matters is that the count
                 // goes up by one, not its total.
                 auto *w = new TabClientes(d, [] { return QStringLiteral("beto"); }, false, true);
                 w->show();
                 w->refrescar();
                 w->tabla->selectRow(0);
                 return w;
             },
             [](QWidget *w) { return static_cast<TabClientes *>(w)->boton_eliminar; },
             {QStringLiteral("Confirmar")}, QStringLiteral("No se pudo eliminar"),
             QStringLiteral("clientes WHERE activo = 0"),
             [&d](QWidget *w) {
                 // Still listed, and still chosen.
                 auto *t = static_cast<TabClientes *>(w);
                 // The number of customers depends on the entries that ran before, so the table is
                 // compared with the active ones in the store and not with a fixed figure.
                 return t->fila_elegida().has_value() &&
                        t->tabla->model()->rowCount() ==
                            d.conn->escalar(QStringLiteral("SELECT COUNT(*) FROM clientes WHERE activo = 1"))
                                .toInt();
             }},
            {"cliente reactivado",
             [&d] {
                 // Row 0 may be Olga or the customer that the entry before took away. Either will
                 // do, which is why the check asks for at least one row.
                 auto *w = new DialogoClientesInactivos(nullptr, d, [] { return QStringLiteral("beto"); });
                 w->show();
                 w->tabla->selectRow(0);
                 return w;
             },
             [](QWidget *w) { return boton_que_dice(w, QStringLiteral("Reactivar")); },
             {QStringLiteral("Confirmar")}, QStringLiteral("No se pudo reactivar"),
             QStringLiteral("clientes WHERE activo = 1"),
             [](QWidget *w) {
                 return static_cast<DialogoClientesInactivos *>(w)->modelo->rowCount() >= 1;
             }},
            {"empleado nuevo",
             [&d] {
                 auto *w = new FormularioEmpleado(nullptr, d, std::nullopt,
                                                  [] { return QStringLiteral("beto"); });
                 w->show();
                 w->nombre->setText(QStringLiteral("Iván Sol"));
                 w->usuario->setText(QStringLiteral("ivan"));
                 // Both password fields get the same text, so a mismatch cannot be the reason for
                 // the refusal.
                 w->contrasena->setText(QStringLiteral("secreta4"));
                 w->repetida->setText(QStringLiteral("secreta4"));
                 return w;
             },
             [](QWidget *w) { return boton_que_dice(w, QStringLiteral("Guardar")); }, {},
             QStringLiteral("Error"), QStringLiteral("empleados"),
             [](QWidget *w) {
                 return static_cast<FormularioEmpleado *>(w)->usuario->text() == QStringLiteral("ivan");
             }},
            {"empleado borrado para siempre",
             [&d] {
                 // This deletion is permanent: the whole employees table is counted and loses one
                 // row. The check expects exactly one inactive employee, so a second one in SetUp
                 // would break it.
                 auto *w = new DialogoEmpleadosInactivos(nullptr, d, [] { return QStringLiteral("beto"); });
                 w->show();
                 w->tabla->selectRow(0);
                 return w;
             },
             [](QWidget *w) { return boton_que_dice(w, QStringLiteral("Eliminar para siempre")); },
             {QStringLiteral("Eliminar permanentemente")}, QStringLiteral("No se pudo eliminar"),
             QStringLiteral("empleados"),
             [](QWidget *w) {
                 return static_cast<DialogoEmpleadosInactivos *>(w)->modelo->rowCount() == 1;
             },
             -1},
            {"cierre de turno",
             [&d] {
                 // Needs the shift that SetUp opened. Once this entry succeeds no shift is open,
                 // so an entry that needs one has to stand before it in the list.
                 auto *w = new DialogoCerrarTurno(nullptr, d, *d.turno_abierto());
                 w->show();
                 // The counted cash copies the window's own expected figure, because the actions
                 // above may have moved it away from 516.00. That way no shortage or surplus comes
                 // into play.
                 w->contado->poner_valor(w->esperado);
                 w->notas->setText(QStringLiteral("Todo bien"));
                 return w;
             },
             [](QWidget *w) { return static_cast<DialogoCerrarTurno *>(w)->boton_cerrar; }, {},
             QStringLiteral("No se pudo cerrar"), QStringLiteral("turnos_caja WHERE fecha_cierre IS NOT NULL"),
             [](QWidget *w) {
                 return static_cast<DialogoCerrarTurno *>(w)->notas->text() ==
                        QStringLiteral("Todo bien");
             }},
        };
    }

    // The group of the receivables that holds the customer, as the window lists it.
    Registro grupo_de(const QString &cliente)
    {
        // The groups are read from the store on each call and the name is compared exactly. An
        // unknown name marks the test as failed but does not stop it: the empty object that goes
        // back has no "cuentas" for the caller to use.
        for (const Registro &g : cuentas::cuentas_por_cliente(*db))
            if (texto_de(g, "cliente") == cliente)
                return g;
        ADD_FAILURE() << "sin cuentas de " << cliente.toStdString();
        return Registro::object();
    }

    qint64 lapiz = 0;
    qint64 ana = 0;
    qint64 luis = 0;
    CarpetaDeSecretos secretos; // the terminal's token is protected under a key of the test's own
};

TEST_F(EscriturasBloqueadas, CadaEscrituraDiceQueNoPudoYSeQuedaComoEstaba)
{
    // ruta names the file that the foreign lock is taken on. The counter goes in as a lambda
    // because contar belongs to the fixture; it receives the table and filter text of an entry.
    comprobar_escrituras(escrituras(), ruta, *db, [this](const QString &t) { return contar(t); });
}

TEST_F(EscriturasBloqueadas, AbrirElTurnoVuelveAPedirloConElMontoEscrito)
{
    // SetUp left a shift open, so it is closed first with 500.00 plus the 16.00 sale. This is a
    // write on the same file, so it has to come before the lock is taken on the next line.
    db->cerrar_turno(db->turno_abierto()->entero(QStringLiteral("id")), 516.0);
    CandadoAjeno candado(ruta);
    // Starts at a value that cannot pass for the typed amount: if the dialog never came back, the
    // comparison with 300.0 fails.
    double visto_la_segunda_vez = -1;
    // A QPointer turns null when the dialog is deleted, so the timer does not touch a window that
    // has gone.
    QPointer<DialogoAbrirTurno> dialogo;
    bool ya_fallo = false;
    // The same dialog comes back after the failure; this answers it when it shows again.
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        // ya_fallo keeps the timer out of the dialog's first appearance, and the test for the
        // active window keeps it out while a message box lies on top.
        if (ya_fallo && dialogo && QApplication::activeModalWidget() == dialogo.data()) {
            // Stopped first, because the click below opens a question with its own event loop, in
            // which the timer would fire again. The lock is let go before that click, so the
            // second try can succeed.
            vigia.stop();
            visto_la_segunda_vez = dialogo->monto->valor().value_or(0.0);
            candado.soltar();
            dialogo->boton_abrir->click();
        }
    });
    vigia.start(5);
    // Four windows in order: the dialog with 300.00 typed, the yes to its question, the failure
    // box, and the yes to the question of the second try. The dialog's return between the last two
    // is not a step of the script; vigia presses it.
    GuionDeModales guion({[&](QWidget *w) {
                              dialogo = qobject_cast<DialogoAbrirTurno *>(w);
                              dialogo->monto->poner_valor(300.0);
                              dialogo->boton_abrir->click();
                          },
                          GuionDeModales::si(),
                          [&](QWidget *w) {
                              ya_fallo = true;
                              GuionDeModales::aceptar()(w);
                          },
                          GuionDeModales::si()});
    // Blocks until the whole exchange is over, so the script and the timer must be in place before
    // it.
    EXPECT_TRUE(abrir_turno(nullptr, *db, QStringLiteral("beto")));
    ASSERT_EQ(guion.vistos().size(), 4);
    EXPECT_EQ(guion.vistos()[2].titulo, QStringLiteral("No se pudo abrir el turno"));
    EXPECT_TRUE(guion.vistos()[2].texto.contains(TEXTO_DE_BASE_OCUPADA));
    EXPECT_DOUBLE_EQ(visto_la_segunda_vez, 300.0);
    // The open shift is the new one, with 300.00, and not the first with 500.00.
    EXPECT_DOUBLE_EQ(db->turno_abierto()->numero(QStringLiteral("monto_apertura")), 300.0);
}

TEST(RedFinal, UnaFallaQueNadieAtendioSeMuestraYElProgramaSigue)
{
    VigilanteDeModales vigilante;
    // While the first box is open a second failure is only written to the log.
    int anidadas = 0;
    // Runs while the outer box is open. The inner call must still catch its exception and return
    // false, and anidadas proves that it ran. Pressing Ok at the end lets the outer call return.
    vigilante.al_abrirse(QStringLiteral("No se pudo completar la acción"), [&](QWidget *w) {
        EXPECT_FALSE(entregar_sin_caer([&]() -> bool {
            ++anidadas;
            throw std::runtime_error("otra");
        }));
        qobject_cast<QMessageBox *>(w)->button(QMessageBox::Ok)->click();
    });
    // The return type is spelled out because a lambda that only throws would deduce void. Code 5
    // is SQLite's busy result, and the box must show the sentence for a busy store.
    const bool entregado = entregar_sin_caer([]() -> bool {
        throw ErrorBaseDatos(QStringLiteral("database is locked"), 5);
    });
    EXPECT_FALSE(entregado);
    EXPECT_EQ(anidadas, 1);
    ASSERT_EQ(vigilante.cuantas(QStringLiteral("No se pudo completar la acción")), 1);
    EXPECT_TRUE(vigilante.texto_de(QStringLiteral("No se pudo completar la acción")).contains(TEXTO_DE_BASE_OCUPADA));
    // After two failures the next call must work as usual and pass its result on.
    EXPECT_TRUE(entregar_sin_caer([] { return true; }));
}
