// The register window over a real register client and a live shop server on 127.0.0.1: greeting,
// search, ticket, charging (delivered, queued without network, refused), delivery, the payment
// dialog's rules, closing with sales queued, and the fit on the counters' screens.
#include "comun/secretos_prueba.h"
#include "comun/servidor_mudo.h"
#include "nucleo/numeros.h"
#include "qt_ui/comun/cabe_en_pantalla.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/comun/guion_de_modales.h"
#include "qt_ui/comun/tienda_ui.h"
#include "qt_ui/caja/dialogo_cantidad_qt.h"
#include "qt_ui/red/terminal_qt.h"
#include "red/servidor_cobranza.h"
#include "red/servidor_http_cobranza.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace servidor_cobranza;
using cliente_caja::json;

// Fixture that runs the real register window against a live shop server on this machine. SetUp
// fills the shop and starts the server, and each test calls abrir() to build a client and its
// window. The helpers then call the window's own slots and wait for its background jobs. Both ends
// are checked: the window's labels and ticket on one side, the rows in db and the client's queue
// on the other.
class VentanaDeTerminal : public ConTiendaUi
{
protected:
    void SetUp() override
    {
        ConTiendaUi::SetUp();
        db->set_config(QStringLiteral("nombre_quelmora"), QStringLiteral("Papelería Ñandú"));
        // The tests lean on this stock: Cuaderno at 25 makes sums easy to follow, and Folder at
        // 10.50 has cents, so it shows how totals turn into whole pesos. The variants point at
        // products 1 and 2, which holds because these are the first products inserted.
        db->conn->ejecutar("INSERT INTO productos (nombre, precio_costo, precio_venta) VALUES "
                           "('Cuaderno', 10, 25), ('Folder', 4, 10.5)");
        db->conn->ejecutar("INSERT INTO variantes (producto_id, stock, codigo) VALUES "
                           "(1, 10, '750100'), (2, 20, '750200')");
        db->conn->commit();
        empleado = db->crear_empleado(QStringLiteral("ana"), QStringLiteral("secreta1"),
                                      QStringLiteral("Ana"), true);
        clave = clave_de_vinculacion(*db);
        encender();
    }
    void TearDown() override
    {
        // The window goes first because it uses the client and may be talking to the server. The
        // server was built over *db, so it goes before the base class takes down what it set up.
        ventana.reset();
        servidor.reset();
        ConTiendaUi::TearDown();
    }

    // Starts a shop server. Port 0 lets the system pick a free one, and a test that brings the
    // shop back passes the earlier port so that a register already linked finds it again. The port
    // is read only after the server is on, since with 0 it is not known before.
    void encender(int puerto = 0)
    {
        ServidorCobranza::Opciones o;
        o.puerto_mostrador = puerto;
        o.anfitrion = QStringLiteral("127.0.0.1");
        o.modo = MODO_INVENTARIO_Y_CAJA;
        o.empleado_getter = [] { return QStringLiteral("ana"); };
        servidor = std::make_unique<ServidorCobranza>(*db, o);
        servidor->encender();
        puerto_ = servidor->puerto();
    }

    // Builds a client and its window, linked to the port held in puerto_ or, with `vinculada`
    // false, with no link at all. It returns once the greeting has finished, so tests can check
    // the labels at once. The reference is good until the next abrir() or TearDown, because either
    // destroys the window.
    VentanaTerminal &abrir(bool vinculada = true, cliente_caja::AbrirUrl abrir_url = {})
    {
        std::optional<cliente_caja::Vinculacion> v;
        if (vinculada) {
            v.emplace();
            v->ip = QStringLiteral("127.0.0.1");
            v->puerto = puerto_;
            v->clave = clave;
            v->nombre = QStringLiteral("Mostrador 2");
        }
        terminal = std::make_shared<cliente_caja::Terminal>(carpeta.filePath("terminal"), v,
                                                            std::move(abrir_url));
        ventana = std::make_unique<VentanaTerminal>(terminal);
        esperar();
        return *ventana;
    }
    // Lets the posted greeting and every job finish.
    void esperar()
    {
        // The first short wait lets posted work start, since the job count could still be 0 before
        // that. The loop then gives the jobs about 5 seconds (500 turns of 10 ms) and the last
        // wait lets their results be painted. Running out of time is no failure here: the checks
        // that follow are what notice it.
        QTest::qWait(20);
        for (int i = 0; i < 500 && ventana->trabajos_en_curso() > 0; ++i)
            QTest::qWait(10);
        QTest::qWait(20);
    }
    void buscar(const QString &texto)
    {
        ventana->buscador->setText(texto);
        // Calls the slot directly instead of sending a key. The wait matters twice over: the
        // answer arrives from a job, and any dialog that the answer opens runs inside this wait.
        ventana->_buscar();
        esperar();
    }
    // Charges the ticket, paying with `metodo`; the boxes seen.
    QList<ModalVisto> cobrar(const QString &metodo = QStringLiteral("Efectivo"),
                             const QString &recibido = QString())
    {
        // The script must exist before _cobrar(), which blocks in its dialogs. Its first step
        // fills in the payment dialog and its second accepts the box with the outcome, so in the
        // returned list [0] is the payment and [1] the result. Some other window in the first
        // place is closed, so the test fails on its checks instead of hanging.
        GuionDeModales guion({[metodo, recibido](QWidget *w) {
                                  auto *d = qobject_cast<DialogoCobroTerminal *>(w);
                                  if (!d) {
                                      w->close();
                                      return;
                                  }
                                  // The method is chosen before the amount is typed, because
                                  // choosing one can set the amount back to the total. With an
                                  // empty `recibido` the dialog keeps its own figure, which starts
                                  // as the exact total.
                                  d->_elegir(metodo);
                                  if (!recibido.isEmpty())
                                      d->campo_recibido->setText(recibido);
                                  d->boton_cobrar->click();
                              },
                              GuionDeModales::aceptar()});
        ventana->_cobrar();
        return guion.vistos();
    }
    qint64 ventas() { return db->conn->escalar("SELECT COUNT(*) FROM ventas").toLongLong(); }

    CarpetaDeSecretos secretos;
    qint64 empleado = 0;
    QString clave;
    // Keeps its value after the server is destroyed, so a test can reopen the shop on the same
    // port.
    int puerto_ = 0;
    std::unique_ptr<ServidorCobranza> servidor;
    std::shared_ptr<cliente_caja::Terminal> terminal;
    std::unique_ptr<VentanaTerminal> ventana;
};

TEST_F(VentanaDeTerminal, SaludaBuscaYCobraEnElServidor)
{
    db->abrir_turno(QStringLiteral("ana"), 0.0);
    VentanaTerminal &w = abrir();
    EXPECT_TRUE(w.con_red);
    EXPECT_EQ(w.etiqueta_negocio->text(), "🖥  Papelería Ñandú — Mostrador 2");
    EXPECT_EQ(w.windowTitle(), "Terminal de caja — Papelería Ñandú");
    EXPECT_EQ(w.etiqueta_red->text(), "● Conectado al servidor");
    EXPECT_EQ(w.aviso_pendientes->text(), "Todo entregado al servidor.");
    EXPECT_FALSE(w.boton_entregar->isEnabled());
    // The greeting also stores a copy of the catalogue on disk. The searches made without a
    // network depend on it.
    EXPECT_TRUE(QFile::exists(carpeta.filePath("terminal/catalogo.json")));

    // A scan finds one article and adds it at once; the same scan again makes quantity 2.
    buscar(QStringLiteral("750100"));
    buscar(QStringLiteral("750100"));
    ASSERT_EQ(w.carrito.size(), 1);
    EXPECT_EQ(w.carrito[0].cantidad, 2);
    EXPECT_EQ(w.etiqueta_total->text(), "TOTAL: $50.00");
    // The text stays selected after a search, so the next scan types over it instead of being
    // added to its end.
    EXPECT_EQ(w.buscador->selectedText(), "750100");
    // An empty search clears the results.
    buscar(QStringLiteral("  "));
    EXPECT_EQ(w.tabla_resultados->model()->rowCount(), 0);

    // Two notebooks at 25 make 50, so 100 received leaves 50 in change.
    const auto vistos = cobrar(QStringLiteral("Efectivo"), QStringLiteral("100"));
    ASSERT_EQ(vistos.size(), 2);
    EXPECT_EQ(vistos[1].titulo, "Cobrado");
    const qint64 folio = db->conn->escalar("SELECT MAX(id) FROM ventas").toLongLong();
    EXPECT_EQ(vistos[1].texto, QStringLiteral("Venta registrada en el servidor.\nFolio #%1\nCambio: $50.00")
                                   .arg(folio));
    EXPECT_TRUE(w.carrito.isEmpty());
    EXPECT_EQ(ventas(), 1);
    EXPECT_EQ(terminal->cola.size(), 0);
}

TEST_F(VentanaDeTerminal, UnaVentaConTarjetaDeCentavosLlegaComoLaCobraLaTienda)
{
    // 10.50 is 11 whole pesos at the shop: the card pays what the shop records.
    db->abrir_turno(QStringLiteral("ana"), 0.0);
    VentanaTerminal &w = abrir();
    buscar(QStringLiteral("750200"));
    ASSERT_EQ(w.carrito.size(), 1);
    EXPECT_EQ(w.etiqueta_total->text(), "TOTAL: $11.00");
    // No amount is passed, so the card pays the total the dialog proposes, 11.00. Were that 10.50,
    // it would not cover what the shop records.
    const auto vistos = cobrar(QStringLiteral("Tarjeta"));
    ASSERT_EQ(vistos.size(), 2);
    EXPECT_EQ(vistos[1].titulo, "Cobrado") << vistos[1].texto.toStdString();
    EXPECT_TRUE(vistos[1].texto.endsWith("Cambio: $0.00"));
    EXPECT_EQ(db->conn->escalar("SELECT total FROM ventas").toDouble(), 11.0);
    EXPECT_EQ(db->conn->escalar("SELECT metodo_pago FROM ventas").toString(), "Tarjeta");
}

TEST_F(VentanaDeTerminal, SinServidorCobraGuardaYLuegoEntrega)
{
    db->abrir_turno(QStringLiteral("ana"), 0.0);
    VentanaTerminal &w = abrir();
    // The client keeps the port it was linked with, so the shop has to come back on this same one
    // for the delivery to reach it.
    const int puerto = puerto_;
    // The shop goes off only after the greeting, so there is a stored catalogue for the next
    // search to fall back on.
    servidor.reset();
    buscar(QStringLiteral("cuaderno")); // from the stored copy
    ASSERT_EQ(w.carrito.size(), 1);
    auto vistos = cobrar(QStringLiteral("Efectivo"), QStringLiteral("30"));
    ASSERT_EQ(vistos.size(), 2);
    EXPECT_EQ(vistos[1].titulo, "Cobrado sin red");
    EXPECT_EQ(vistos[1].texto, "La venta quedó guardada aquí y se entrega sola cuando vuelva la "
                               "conexión.\nCambio: $5.00");
    EXPECT_FALSE(w.con_red);
    EXPECT_EQ(w.etiqueta_red->text(), "● Sin conexión — se sigue cobrando");
    // The note must give the date of the catalogue copy in use, so the expected text is taken from
    // the stored file and not from the clock.
    const QString fecha = QString::fromStdString(terminal->catalogo_guardado()["fecha"].get<std::string>());
    EXPECT_FALSE(fecha.isEmpty());
    EXPECT_TRUE(w.nota_sin_red->text().contains(QStringLiteral("red (%1).").arg(fecha)));
    EXPECT_EQ(w.aviso_pendientes->text(), "1 venta cobrada aquí sin entregar todavía");
    EXPECT_TRUE(w.boton_entregar->isEnabled());

    // The heartbeat with the shop still off finds no line.
    w._latir();
    esperar();
    EXPECT_FALSE(w.con_red);
    EXPECT_TRUE(w.etiqueta_red->toolTip().startsWith("No se pudo hablar con el servidor"));

    encender(puerto);
    // The outcome box appears when the delivery job ends, perhaps after _entregar() has returned.
    // The script therefore stays alive through the loop, which allows about 3 seconds for the box,
    // and esperar() then lets the labels settle.
    GuionDeModales guion({GuionDeModales::aceptar()});
    w._entregar();
    for (int i = 0; i < 300 && !guion.terminado(); ++i)
        QTest::qWait(10);
    esperar();
    ASSERT_EQ(guion.vistos().size(), 1);
    EXPECT_EQ(guion.vistos()[0].titulo, "Entregado");
    EXPECT_EQ(guion.vistos()[0].texto, "Se entregaron 1 venta(s).");
    EXPECT_TRUE(w.con_red);
    EXPECT_EQ(w.aviso_pendientes->text(), "Todo entregado al servidor.");
    // One row and no more: the sale made offline reaches the shop once.
    EXPECT_EQ(ventas(), 1);
}

TEST_F(VentanaDeTerminal, SinTurnoLaVentaQuedaConElMotivoYElLatidoLaEntrega)
{
    VentanaTerminal &w = abrir();
    buscar(QStringLiteral("750100"));
    GuionDeModales guion(
        {[](QWidget *w) { qobject_cast<DialogoCobroTerminal *>(w)->boton_cobrar->click(); },
         GuionDeModales::aceptar()});
    // No shift was opened, so the server answers but refuses the sale. Unlike a network failure,
    // this keeps the reason with the queued sale, and the notice below repeats it.
    w._cobrar();
    ASSERT_EQ(guion.vistos().size(), 2);
    EXPECT_EQ(guion.vistos()[1].titulo, "El servidor no la aceptó todavía");
    const QString motivo = QStringLiteral(
        "No hay turno de caja abierto en el servidor. Ábrelo allá y la terminal entrega lo que "
        "tenga pendiente.");
    EXPECT_EQ(guion.vistos()[1].texto,
              motivo + "\n\nLa venta quedó guardada en esta computadora y se va a entregar sola "
                       "en cuanto se pueda. NO la vuelvas a capturar.");
    EXPECT_TRUE(w.carrito.isEmpty());
    EXPECT_EQ(w.aviso_pendientes->text(),
              "1 venta cobrada aquí sin entregar todavía.  ⚠ 1 no se pudo aplicar: " + motivo);
    // Once the shift is open, a heartbeat alone delivers the refused sale. The cashier neither
    // presses the delivery button nor enters the ticket again.
    db->abrir_turno(QStringLiteral("ana"), 0.0);
    w._latir();
    esperar();
    EXPECT_EQ(ventas(), 1);
    EXPECT_EQ(w.aviso_pendientes->text(), "Todo entregado al servidor.");
}

TEST_F(VentanaDeTerminal, SinVincularCobraYQuedaGuardada)
{
    VentanaTerminal &w = abrir(false);
    EXPECT_FALSE(w.con_red);
    EXPECT_TRUE(w.aviso_pendientes->text().startsWith("Esta computadora todavía no está vinculada."));
    // No catalogue: put an article by hand in the ticket.
    w.carrito.append({1, 1, QStringLiteral("Cuaderno"), 1, QStringLiteral("pieza"), 25, QString()});
    const auto vistos = cobrar();
    ASSERT_EQ(vistos.size(), 2);
    EXPECT_EQ(vistos[1].titulo, "El servidor no la aceptó todavía");
    EXPECT_EQ(terminal->cola.size(), 1);
}

TEST_F(VentanaDeTerminal, SiLaColaNoSeEscribeElTicketSigueSinCobrar)
{
    VentanaTerminal &w = abrir();
    // The queue's folder turns into a file.
    QDir(carpeta.filePath("terminal")).removeRecursively();
    // A plain file with the folder's name makes writing inside it fail for every user, while
    // removing permissions would not stop an administrator account.
    QFile estorbo(carpeta.filePath("terminal"));
    ASSERT_TRUE(estorbo.open(QIODevice::WriteOnly));
    estorbo.close();
    w.carrito.append({1, 1, QStringLiteral("Cuaderno"), 1, QStringLiteral("pieza"), 25, QString()});
    const auto vistos = cobrar();
    ASSERT_EQ(vistos.size(), 2);
    EXPECT_EQ(vistos[1].titulo, "No se cobró");
    // A sale that cannot be written to the queue does not count as charged, so the ticket must
    // stay for the cashier to try again.
    EXPECT_EQ(w.carrito.size(), 1);
    EXPECT_EQ(ventas(), 0);
}

TEST_F(VentanaDeTerminal, CerrarConVentasGuardadasPregunta)
{
    VentanaTerminal &w = abrir();
    servidor.reset();
    for (int i = 0; i < 2; ++i) {
        w.carrito.append({1, 1, QStringLiteral("Cuaderno"), 1, QStringLiteral("pieza"), 25, QString()});
        // With the shop off, each charge moves the ticket into the queue and empties it, so the
        // next turn starts a new sale.
        cobrar();
    }
    ASSERT_EQ(terminal->cola.size(), 2);
    // The window has to be visible first, or the later check that it stayed open would prove
    // nothing.
    w.show();
    GuionDeModales guion({GuionDeModales::no()});
    EXPECT_FALSE(w.close());
    ASSERT_EQ(guion.vistos().size(), 1);
    EXPECT_EQ(guion.vistos()[0].titulo, "Hay ventas sin entregar");
    EXPECT_TRUE(guion.vistos()[0].texto.startsWith("Quedan 2 venta(s) cobradas"));
    EXPECT_TRUE(w.isVisible());
    // Answering no must leave the window working and not just on screen: the heartbeat, which
    // delivers the queue, is still running, with more than 29 seconds to its next beat.
    EXPECT_TRUE(w.latido->isActive());
    EXPECT_EQ(w.latido->remainingTime() > 29000, true);
}

TEST_F(VentanaDeTerminal, ElDialogoDeCobroCuentaLoRecibido)
{
    DialogoCobroTerminal d(nullptr, 100.0);
    EXPECT_EQ(d.metodo(), "Efectivo");
    EXPECT_EQ(d.campo_recibido->text(), "100.00");
    struct Caso
    {
        const char *texto;
        double recibido;
        const char *linea;
    };
    // A comma separates thousands, so "1,000.50" is 1000.5 and the change is 900.50. The texts
    // "inf" and "nan" can be read as numbers, but count as 0 like "abc" does; an infinite amount
    // would otherwise cover any total.
    const std::vector<Caso> casos = {
        {"100", 100, "Cambio: $0.00"},   {"1,000.50", 1000.5, "Cambio: $900.50"},
        {"99.99", 99.99, "Falta $0.01"}, {"inf", 0, "Falta $100.00"},
        {"nan", 0, "Falta $100.00"},     {"abc", 0, "Falta $100.00"},
    };
    for (const auto &c : casos) {
        d.campo_recibido->setText(QString::fromUtf8(c.texto));
        EXPECT_EQ(d.recibido(), c.recibido) << c.texto;
        EXPECT_EQ(d.linea_cambio->text(), c.linea) << c.texto;
    }
    d.campo_recibido->setText("500");
    // Moving to the card drops the 500 typed for cash and puts back the exact total, so no change
    // is worked out from an amount that was never handed over.
    d._elegir(QStringLiteral("Tarjeta"));
    EXPECT_EQ(d.campo_recibido->text(), "100.00");
    EXPECT_EQ(d.metodo(), "Tarjeta");
    int pulsados = 0;
    for (auto *b : d.botones_metodo)
        pulsados += b->isChecked();
    EXPECT_EQ(pulsados, 1);

    // Half a cent short is accepted; a cent short is not.
    d.campo_recibido->setText("99.995");
    d._aceptar();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // A fresh dialog is needed, since the first one already holds an accepted result. Here a box
    // explains the shortfall, and the dialog must not end up accepted.
    DialogoCobroTerminal corto(nullptr, 100.0);
    corto.campo_recibido->setText("99.99");
    GuionDeModales guion({GuionDeModales::aceptar()});
    corto._aceptar();
    ASSERT_EQ(guion.vistos().size(), 1);
    EXPECT_EQ(guion.vistos()[0].titulo, "Falta dinero");
    EXPECT_NE(corto.result(), QDialog::Accepted);
}

TEST_F(VentanaDeTerminal, CabeEnLasPantallasDelMostrador)
{
    for (const QSize pantalla : {NETBOOK, MOSTRADOR}) {
        ConPantalla area(pantalla);
        VentanaTerminal &w = abrir();
        EXPECT_TRUE(cabe_en_pantalla(&w, pantalla));
        w.close();
        // The dialogs are children of the window, and as locals they are destroyed at the end of
        // each turn, before the next abrir() replaces that window.
        DialogoCobroTerminal d(&w, 1234.5);
        EXPECT_TRUE(cabe_en_pantalla(&d, pantalla));
        d.close();
        DialogoCobrando espera(&w);
        // The long message is set before measuring, because the wait has to fit with this text in
        // it and not just when it is empty.
        espera.texto->setText(QStringLiteral(
            "El servidor está tardando en contestar. Se le espera hasta 5 segundos; si no "
            "contesta, la venta queda guardada aquí y se entrega sola."));
        EXPECT_TRUE(cabe_en_pantalla(&espera, pantalla));
        // The wait ignores close(), so it is ended through its own method.
        espera.terminar();
    }
}

TEST_F(VentanaDeTerminal, UnArticuloAMedidaPideLaCantidadHastaLoQueHay)
{
    db->conn->ejecutar("INSERT INTO productos (nombre, precio_costo, precio_venta, unidad_venta) "
                       "VALUES ('Listón', 1, 8, 'metro')");
    // Product 3 is the ribbon just inserted, following the fixture's two.
    db->conn->ejecutar("INSERT INTO variantes (producto_id, stock, codigo) VALUES (3, 5, '750300')");
    db->conn->commit();
    VentanaTerminal &w = abrir();
    double tope = -1;
    // The script is installed before the search because the quantity dialog opens while buscar()
    // is still waiting. `tope` starts at -1, a limit the dialog would not give, so the later check
    // also shows that this step ran. The limit is the stock, 5, and 2.5 metres at 8 make 20.00.
    GuionDeModales guion({[&tope](QWidget *m) {
        auto *d = qobject_cast<DialogoCantidad *>(m);
        if (!d) {
            m->close();
            return;
        }
        tope = d->cantidad->maximum();
        d->cantidad->setValue(2.5);
        d->boton_agregar->click();
    }});
    buscar(QStringLiteral("750300"));
    ASSERT_EQ(guion.vistos().size(), 1);
    EXPECT_EQ(tope, 5.0);
    ASSERT_EQ(w.carrito.size(), 1);
    EXPECT_EQ(w.carrito[0].cantidad, 2.5);
    EXPECT_EQ(w.carrito[0].unidad, "metro");
    EXPECT_EQ(w.etiqueta_total->text(), "TOTAL: $20.00");
}

TEST_F(VentanaDeTerminal, QuitarYVaciarElTicket)
{
    VentanaTerminal &w = abrir();
    w.carrito.append({1, 1, QStringLiteral("Cuaderno"), 1, QStringLiteral("pieza"), 25, QString()});
    w.carrito.append({2, 2, QStringLiteral("Folder"), 3, QStringLiteral("pieza"), 10.5, QString()});
    w._quitar(); // nothing selected: nothing happens
    EXPECT_EQ(w.carrito.size(), 2);
    {
        // Each script lives in its own block, so it is gone before the next one is installed.
        GuionDeModales guion({GuionDeModales::aceptar()});
        w._agregar_elegido(); // no result chosen
        ASSERT_EQ(guion.vistos().size(), 1);
        EXPECT_EQ(guion.vistos()[0].texto, "Elige un artículo de la lista.");
    }
    {
        GuionDeModales guion({GuionDeModales::no()});
        w._vaciar();
        ASSERT_EQ(guion.vistos().size(), 1);
        EXPECT_EQ(guion.vistos()[0].texto, "¿Vaciar el ticket?");
        EXPECT_EQ(w.carrito.size(), 2);
    }
    GuionDeModales guion({GuionDeModales::si()});
    w._vaciar();
    EXPECT_TRUE(w.carrito.isEmpty());
    EXPECT_EQ(w.etiqueta_total->text(), "TOTAL: $0.00");
}

// What the register shows is what the shop records, to the cent: its promotions and its whole
// pesos; when the shop's prices changed meanwhile, the cashier sees the shop's total and the
// change counted from it.
TEST_F(VentanaDeTerminal, ElTotalYElCambioSonLosQueRegistraLaTienda)
{
    db->conn->ejecutar("INSERT INTO productos (nombre, precio_costo, precio_venta) VALUES "
                       "('Libreta', 20, 42), ('Goma', 0.1, 0.5)");
    const qint64 libreta_p = db->conn->escalar("SELECT id FROM productos WHERE nombre = 'Libreta'")
                                 .toLongLong();
    const qint64 goma_p =
        db->conn->escalar("SELECT id FROM productos WHERE nombre = 'Goma'").toLongLong();
    db->conn->ejecutar("INSERT INTO variantes (producto_id, stock, codigo) VALUES "
                       "(?, 10, '750300'), (?, 10, '750400')",
                       {libreta_p, goma_p});
    db->conn->commit();
    // The folder (10.50) at 10 % off: 9.45.
    db->agregar_promocion_producto(2, QStringLiteral("PORCENTAJE_PRODUCTO"), 10.0);
    db->abrir_turno(QStringLiteral("ana"), 0.0);
    VentanaTerminal &w = abrir();
    // Reads the newest sale again at each call, so every check sees the one just charged.
    auto ultima = [&] { return db->obtener_venta(db->conn->escalar("SELECT MAX(id) FROM ventas").toLongLong()).venta; };

    struct Caso
    {
        QStringList codigos;
        const char *total;
        const char *recibido;
        double registrado;
        double cambio;
    };
    // The rounding is done to the nearest peso with halves going up: 42 + 0.50 = 42.50 becomes 43,
    // so 100 leaves 57. Rounding halves to the even number would give 42. In the second case 9.95
    // becomes 10, so 20 leaves 10.
    const std::vector<Caso> casos = {
        {{"750300", "750400"}, "TOTAL: $43.00", "100", 43.0, 57.0}, // 42.50
        {{"750200", "750400"}, "TOTAL: $10.00", "20", 10.0, 10.0},  // 9.45 + 0.50 = 9.95
    };
    for (const Caso &c : casos) {
        for (const QString &codigo : c.codigos)
            buscar(codigo);
        EXPECT_EQ(w.etiqueta_total->text(), c.total);
        const auto vistos = cobrar(QStringLiteral("Efectivo"), QString::fromUtf8(c.recibido));
        ASSERT_EQ(vistos.size(), 2);
        EXPECT_EQ(vistos[1].titulo, "Cobrado") << vistos[1].texto.toStdString();
        EXPECT_TRUE(vistos[1].texto.endsWith(QStringLiteral("Cambio: %1").arg(formato_dinero(c.cambio))))
            << vistos[1].texto.toStdString();
        EXPECT_EQ(ultima()->numero("total"), c.registrado);
        EXPECT_EQ(ultima()->numero("cambio"), c.cambio);
    }

    // The notebook goes up after it entered the ticket: the shop records 43.50 → 44.
    buscar(QStringLiteral("750300"));
    EXPECT_EQ(w.etiqueta_total->text(), "TOTAL: $42.00");
    // The ticket still holds the old price when it is charged. Counting from its 42 the change
    // would be 58; the shop records 44, so the box must say 56.
    db->conn->ejecutar("UPDATE productos SET precio_venta = 43.5 WHERE id = ?", {libreta_p});
    db->conn->commit();
    const auto vistos = cobrar(QStringLiteral("Efectivo"), QStringLiteral("100"));
    ASSERT_EQ(vistos.size(), 2);
    EXPECT_EQ(vistos[1].titulo, "Cobrado con otro total");
    EXPECT_TRUE(vistos[1].texto.contains("El servidor la registró por $44.00 y aquí decía $42.00"))
        << vistos[1].texto.toStdString();
    EXPECT_TRUE(vistos[1].texto.endsWith("Cambio: $56.00")) << vistos[1].texto.toStdString();
    EXPECT_EQ(ultima()->numero("cambio"), 56.0);
}

// With the shop hung (it takes the connection and never answers) a sale waits at most the
// client's time-out behind a "Cobrando…" that cannot be dismissed, the window's event loop keeps
// running, the sale is queued and the label says the shop does not answer; a search falls back
// to the stored copy within the same time.
TEST_F(VentanaDeTerminal, ConLaTiendaColgadaLaVentanaSigueViva)
{
    db->abrir_turno(QStringLiteral("ana"), 0.0);
    ServidorMudo mudo;
    ASSERT_GT(mudo.puerto(), 0);
    // The client is a fixture member and outlives this test's body, so its function holds the flag
    // through a shared pointer and the rest by value. The flag is atomic because the request can
    // run on another thread than the one that switches it.
    auto colgada = std::make_shared<std::atomic<bool>>(false);
    // The colon and the slash make the match cover the whole port: ":80/" is not found inside
    // ":8080/".
    const std::string propio = QStringLiteral(":%1/").arg(puerto_).toStdString();
    const std::string del_mudo = QStringLiteral(":%1/").arg(mudo.puerto()).toStdString();
    VentanaTerminal &w =
        abrir(true, [colgada, propio, del_mudo](const std::string &url, const std::string &cuerpo,
                                                double espera, double total) {
            std::string destino = url;
            if (*colgada)
                destino.replace(destino.find(propio), propio.size(), del_mudo);
            return cliente_caja::abrir_url_por_omision(destino, cuerpo, espera, total);
        });
    // This search runs while the shop still answers, so the article enters the ticket before the
    // hang begins.
    buscar(QStringLiteral("750100"));
    ASSERT_EQ(w.carrito.size(), 1);
    *colgada = true;

    // A timer of the window's thread, and a cashier who tries to close the wait.
    int latidos = 0;
    int vio_la_espera = 0;
    QTimer reloj;
    reloj.setInterval(50);
    // The ticks count only while the window's event loop runs, so they measure whether the window
    // is alive. Each one that finds the wait on top tries both ways of dismissing it, and finding
    // it again on later ticks shows that neither worked.
    QObject::connect(&reloj, &QTimer::timeout, [&] {
        ++latidos;
        if (auto *espera = qobject_cast<DialogoCobrando *>(QApplication::activeModalWidget())) {
            ++vio_la_espera;
            QTest::keyClick(espera, Qt::Key_Escape);
            espera->close();
        }
    });
    reloj.start();
    QElapsedTimer cronometro;
    cronometro.start();
    const auto vistos = cobrar(QStringLiteral("Efectivo"), QStringLiteral("30"));
    const qint64 tardo = cronometro.elapsed();
    reloj.stop();

    // The limits come from the client's own time-out plus 3 seconds of slack, so they follow it if
    // it changes. Twenty ticks at 50 ms stand for about one second of a live event loop.
    const qint64 plazo_ms = qint64(cliente_caja::ESPERA_SEGUNDOS * 1000);
    EXPECT_LT(tardo, plazo_ms + 3000);
    EXPECT_GE(latidos, 20);
    EXPECT_GE(vio_la_espera, 10); // still there after every Escape and close
    ASSERT_EQ(vistos.size(), 2);
    EXPECT_EQ(vistos[1].titulo, "Cobrado sin red");
    EXPECT_TRUE(vistos[1].texto.endsWith("Cambio: $5.00"));
    EXPECT_EQ(w.etiqueta_red->text(), "● El servidor no contesta — se sigue cobrando");
    EXPECT_EQ(w.etiqueta_red->toolTip(),
              "No se pudo hablar con el servidor: el servidor 127.0.0.1 no contestó a tiempo");
    EXPECT_EQ(w.aviso_pendientes->text(), "1 venta cobrada aquí sin entregar todavía");
    EXPECT_TRUE(w.carrito.isEmpty());

    // A scan while it hangs: the stored copy answers within the time-out.
    w._pintar_red(true);
    cronometro.restart();
    w.buscador->setText(QStringLiteral("750100"));
    w._buscar();
    // This loop replaces buscar(), whose wait gives up after about 5 seconds and could end before
    // the client's time-out. It allows more time than the check below, so a slow answer fails
    // there instead of looping forever.
    while (w.trabajos_en_curso() > 0 && cronometro.elapsed() < plazo_ms + 5000)
        QTest::qWait(20);
    EXPECT_LT(cronometro.elapsed(), plazo_ms + 3000);
    // The ticket was empty after the sale, so this line can only have come from the stored copy.
    EXPECT_EQ(w.carrito.size(), 1);
    EXPECT_EQ(w.etiqueta_red->text(), "● El servidor no contesta — se sigue cobrando");
}

// Enter charges in the payment dialog, wherever the focus is.
TEST_F(VentanaDeTerminal, EnterCobraEnElDialogoDeCobro)
{
    for (int enfoque = 0; enfoque < 2; ++enfoque) {
        DialogoCobroTerminal d(nullptr, 42.0);
        d.show();
        // The second place is a payment method button, which could take Enter as a press and
        // change the method. Enter must charge instead, so the method has to remain cash. The
        // amount starts at the exact total, so no shortfall box gets in the way.
        QWidget *donde = enfoque == 0 ? static_cast<QWidget *>(d.campo_recibido)
                                      : static_cast<QWidget *>(d.botones_metodo[1]);
        donde->setFocus();
        QTest::keyClick(donde, Qt::Key_Return);
        EXPECT_EQ(d.result(), QDialog::Accepted) << enfoque;
        EXPECT_EQ(d.metodo(), "Efectivo");
    }
}
