// A table of the shop file that cannot be read (another program broke or replaced it): each
// window of the counter, the registers and the people says it could not read it, in place of the
// figure or the list, and never shows an empty list, a zero or a blank as if it were the answer.
#include "caja/carrito.h"
#include "comun/cups_falso.h"
#include "qt_ui/caja/caja_qt.h"
#include "qt_ui/caja/dialogo_terminal_qt.h"
#include "qt_ui/caja/finalizar_venta_qt.h"
#include "qt_ui/caja/servicio_qt.h"
#include "qt_ui/caja/servicios_qt.h"
#include "qt_ui/caja/ticket_qt.h"
#include "qt_ui/caja/tienda_caja.h"
#include "qt_ui/comun/modales.h"
#include "qt_ui/kit/pantalla_qt.h"
#include "qt_ui/personas/cuentas_qt.h"
#include "qt_ui/personas/historial_abonos_qt.h"
#include "qt_ui/personas/personas_qt.h"
#include "qt_ui/red/terminales_qt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One window over a table that went missing: what it shows where the answer would be.
struct LecturaQueFalla
{
    const char *nombre;
    // Goes to romper() and then to reparar(), so it names the table without the suffix those two
    // add.
    QString tabla;
    // Called when the table is already gone, so the window meets the broken file on its first
    // read. It returns a window without a parent, which the loop owns through a unique_ptr.
    std::function<QWidget *(Database &)> abrir;
    // Receives the widget that abrir returned and casts it unchecked, so both lambdas of a case
    // must name the same class. An empty text means that no failure is on view, and it fails the
    // startsWith() check.
    std::function<QString(QWidget *)> lo_que_muestra;
    // Just the beginning of the text: the store's reason comes after it wherever con_el_motivo is
    // true.
    QString dice;
    bool con_el_motivo = true; // a table cell has no room for the store's reason
};

} // namespace

// A shop with an article, a customer, a sale tied to her and a service with a volume price, so a
// window that shows none of them has lost them and has not simply found an empty shop. romper()
// and reparar() rename a table, which keeps its rows, and go in pairs whenever the test reads that
// table again.
class LecturasQueFallan : public ConCaja
{
protected:
    void SetUp() override
    {
        ConCaja::SetUp();
        lapiz = articulo(QStringLiteral("Lápiz HB"), 8.0, 10, QStringLiteral("7501"));
        abrir(500.0);
        ana = db->agregar_cliente(QStringLiteral("Ana Ruiz"), QStringLiteral("5512345678"));
        // The last argument ties the sale to Ana's id and not just to her name; the purchase
        // history case looks her up by that id. This is also the sale that the ticket test fetches
        // as number 1.
        db->registrar_venta({renglon_del_carrito(*db->obtener_variante(lapiz), 2)},
                            QStringLiteral("Efectivo"), QStringLiteral("Ana Ruiz"), 20.0,
                            QStringLiteral("beto"), 0.0, ana);
        // The range from 100 on gives servicio_precios a row to lose. Without it a dash in the
        // volume column would be the right answer.
        db->agregar_servicio(QStringLiteral("Copia"), 1.5, false, QList<RangoDado>{{100, 1.0}});
    }

    // Another program takes the table away from the shop file.
    void romper(const QString &tabla)
    {
        // A connection of its own that ends with this function, so the rename is all that stays
        // behind for the shop's open connection to run into.
        Database otra(ruta);
        // A single arg() fills both places: "ventas" is renamed to "ventas_fuera".
        otra.conn->ejecutar_script(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fuera").arg(tabla));
    }
    // Through the shop's own connection: opening another would make the table anew.
    void reparar(const QString &tabla)
    {
        // The old name has to be free for this rename to work. If the table had been made anew
        // meanwhile, the statement would be refused and the original rows would stay under
        // "_fuera".
        db->conn->ejecutar_script(QStringLiteral("ALTER TABLE %1_fuera RENAME TO %1").arg(tabla));
    }

    qint64 lapiz = 0;
    qint64 ana = 0;
};

TEST_F(LecturasQueFallan, CadaVentanaDiceQueNoPudoLeerEnVezDeMostrarNada)
{
    // Local copies that the lambdas capture by value, so they need not hold the fixture to reach
    // two ids.
    const qint64 id_ana = ana;
    const qint64 variante = lapiz;
    // Several cases break the same table (servicio_precios, config and ventas come up twice), so
    // each one must find it whole again: a second romper() over a table still renamed would itself
    // fail.
    const QList<LecturaQueFalla> casos = {
        {"cobro: la lista de clientes", QStringLiteral("clientes"),
         [variante](Database &d) -> QWidget * {
             // The cart line is read from the store too, which still works because this case takes
             // away clientes alone.
             return new DialogoFinalizarVenta(nullptr, d,
                                              {renglon_del_carrito(*d.obtener_variante(variante), 1)},
                                              [] { return QStringLiteral("beto"); });
         },
         [](QWidget *w) {
             // A hidden label counts as nothing said, whatever its text. isHidden() is asked and
             // not isVisible(), since the case does not show the dialog and a child of an unshown
             // window is not visible.
             QLabel *l = static_cast<DialogoFinalizarVenta *>(w)->falla_al_leer;
             return l->isHidden() ? QString() : l->text();
         },
         QStringLiteral("⚠ No se pudo leer la lista de clientes")},
        {"servicio: su precio por volumen", QStringLiteral("servicio_precios"),
         [](Database &d) -> QWidget * { return new DialogoElegirServicio(nullptr, d); },
         [](QWidget *w) { return static_cast<DialogoElegirServicio *>(w)->linea_precio->text(); },
         QStringLiteral("⚠ No se pudo leer el precio")},
        {"servicios: la columna por volumen", QStringLiteral("servicio_precios"),
         [](Database &d) -> QWidget * {
             auto *t = new TabServicios(d);
             t->refrescar();
             return t;
         },
         [](QWidget *w) {
             // Row 0 is "Copia", the one service of the fixture, and column 2 its volume price.
             // The service must still be listed: without a row the index is invalid, the text
             // empty and the case fails.
             const QAbstractItemModel *m = static_cast<TabServicios *>(w)->tabla->model();
             return m->index(0, 2).data().toString();
         },
         QStringLiteral("⚠ No se pudo leer"), false},
        {"caja: la línea de la sucursal", QStringLiteral("config"),
         [](Database &d) -> QWidget * { return new TabVentas(d); },
         [](QWidget *w) { return static_cast<TabVentas *>(w)->sucursal->texto_completo(); },
         QStringLiteral("⚠ No se pudo leer la sucursal")},
        {"terminales: si cobran otras computadoras", QStringLiteral("config"),
         [](Database &d) -> QWidget * { return new DialogoTerminales(nullptr, d, nullptr); },
         [](QWidget *w) {
             // A switch left enabled gives back an empty text, so the message alone is not enough
             // to pass.
             auto *t = static_cast<DialogoTerminales *>(w);
             // Nor can the unreadable switch be clicked over.
             return t->casilla->isEnabled() ? QString() : t->estado->text();
         },
         QStringLiteral("⚠ No se pudo leer si está encendido")},
        {"historial de compras de un cliente", QStringLiteral("ventas"),
         [id_ana](Database &d) -> QWidget * {
             return new DialogoHistorialCompras(nullptr, d, *d.obtener_cliente(id_ana));
         },
         [](QWidget *w) {
             auto *h = static_cast<DialogoHistorialCompras *>(w);
             // "No tiene compras asociadas" would be a result, not the failure.
             return h->sin_compras->isHidden() ? h->resumen->text() : QString();
         },
         QStringLiteral("⚠ No se pudo leer el historial de compras")},
        {"cuentas por cobrar", QStringLiteral("ventas"),
         [](Database &d) -> QWidget * { return new DialogoCuentasPorCobrar(nullptr, d); },
         [](QWidget *w) { return static_cast<DialogoCuentasPorCobrar *>(w)->pie->text(); },
         QStringLiteral("⚠ No se pudo leer las cuentas por cobrar")},
        {"historial de pagos", QStringLiteral("abonos"),
         [](Database &d) -> QWidget * { return new DialogoHistorialAbonos(nullptr, d); },
         [](QWidget *w) { return static_cast<DialogoHistorialAbonos *>(w)->pie->text(); },
         QStringLiteral("⚠ No se pudo leer el historial de pagos")},
        {"correcciones a las deudas de un cliente", QStringLiteral("correcciones_deuda"),
         [id_ana](Database &d) -> QWidget * {
             // With a customer given, the dialog shows her corrections; the case above leaves this
             // argument out. The record is made by hand with a zero balance and no accounts, so it
             // needs no reading of the sales.
             Registro cliente = Registro::object();
             cliente["cliente"] = "Ana Ruiz";
             cliente["cliente_id"] = id_ana;
             cliente["saldo"] = 0.0;
             cliente["cuentas"] = Registro::array();
             return new DialogoHistorialAbonos(nullptr, d, {}, cliente);
         },
         [](QWidget *w) {
             return static_cast<DialogoHistorialAbonos *>(w)->ayuda_correcciones->text();
         },
         QStringLiteral("⚠ No se pudo leer las correcciones")},
    };
    for (const LecturaQueFalla &c : casos) {
        SCOPED_TRACE(c.nombre);
        romper(c.tabla);
        {
            // Declared before the window so that it already watches while the constructor runs,
            // which is when most of these cases read. The inner block destroys the window first
            // and the watcher next, both before the table comes back.
            VigilanteDeModales vigilante; // a window that also says it in a box is answered
            std::unique_ptr<QWidget> ventana(c.abrir(*db));
            const QString visto = c.lo_que_muestra(ventana.get());
            EXPECT_TRUE(visto.startsWith(c.dice)) << visto.toStdString();
            // With the store's own reason.
            EXPECT_EQ(visto.contains(QStringLiteral("no such table")), c.con_el_motivo)
                << visto.toStdString();
        }
        reparar(c.tabla);
    }
}

// The dialog opens while config cannot be read, and the table is back by the time the cashier
// saves. The save has to be refused all the same, because the form never showed what was stored
// and would replace it unseen.
TEST_F(LecturasQueFallan, LaTerminalQueNoSePudoLeerNoSeGuardaEncimaDeLaGuardada)
{
    const QString guardada =
        QStringLiteral(R"({"proveedor":"stripe","stripe_location_id":"tml_1","stripe_reader_id":"tmr_1"})");
    db->set_config(QStringLiteral("config_terminal"), guardada);
    romper(QStringLiteral("config"));
    VigilanteDeModales vigilante;
    DialogoTerminal dialogo(nullptr, *db);
    EXPECT_TRUE(dialogo.estado->text().startsWith(QStringLiteral("⚠ No se pudo leer la terminal guardada")))
        << dialogo.estado->text().toStdString();
    // Repaired before the save so that writing would be possible: the refusal must come from the
    // dialog remembering its failed read, not from a table that is still missing.
    reparar(QStringLiteral("config"));
    // The cashier fills what the empty form asks for and saves: the stored settings stay.
    dialogo.proveedor->setCurrentIndex(dialogo.proveedor->findData(QStringLiteral("mercadopago")));
    // Both fields of the chosen provider are filled, so an empty one cannot be the reason for the
    // refusal.
    dialogo.mp_token->setText(QStringLiteral("APP_USR-nuevo"));
    dialogo.mp_terminal->setText(QStringLiteral("PAX_1"));
    dialogo.boton_guardar->click();
    EXPECT_EQ(vigilante.cuantas(QStringLiteral("No se pudo guardar")), 1);
    EXPECT_FALSE(dialogo.guardado);
    EXPECT_EQ(db->get_config(QStringLiteral("config_terminal")), guardada);
}

// The printer is looked up at the click, so the same dialog is tried with the registry broken and
// then repaired. A failed lookup must stop the ticket, and must not be taken for "no printer
// registered".
TEST_F(LecturasQueFallan, UnRegistroDeImpresorasIlegibleNoMandaElTicketAOtra)
{
    CupsFalso cups;
    // lp is scripted to accept the job, so a ticket sent by mistake would go through and leave its
    // arguments in cups.
    cups.guion(QStringLiteral("lp"), "request id is x-1\n");
    db->agregar_impresora(QStringLiteral("Caja"), QStringLiteral("termica_caja"), true);
    const VentaConDetalle v = db->obtener_venta(1);
    ASSERT_TRUE(v.venta);
    DialogoTicket ticket(nullptr, *db, *v.venta, v.detalle);
    // With the image ready, the later failure can only be about the printer.
    ASSERT_TRUE(ticket.imagen);
    // Broken once the dialog is built: it is the read made by the click that fails.
    romper(QStringLiteral("impresoras"));
    VigilanteDeModales vigilante;
    ticket.boton_imprimir->click();
    EXPECT_EQ(vigilante.cuantas(QStringLiteral("No se pudo imprimir")), 1);
    EXPECT_TRUE(vigilante.texto_de(QStringLiteral("No se pudo imprimir")).contains("no such table"));
    EXPECT_EQ(vigilante.cuantas(QStringLiteral("Enviado")), 0);
    // Not sent to the system's default printer instead.
    EXPECT_TRUE(cups.argumentos(QStringLiteral("lp")).isEmpty());
    reparar(QStringLiteral("impresoras"));
    // The failure leaves nothing stuck: a second click on the same button prints, now to the
    // registered queue.
    ticket.boton_imprimir->click();
    EXPECT_EQ(vigilante.cuantas(QStringLiteral("Enviado")), 1);
    EXPECT_TRUE(cups.argumentos(QStringLiteral("lp")).contains(QStringLiteral("termica_caja")));
}
