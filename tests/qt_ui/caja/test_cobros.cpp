/*
 * Runs card charges for Mercado Pago and Stripe against a test service that plays back planned
 * states and injected failures. A charger creates the charge, a waiting dialog queries it until it
 * is paid, rejected or cancelled, and the outcome is compared with the row kept in the database
 * and with the requests the service received. Plans and failures are set before the charge they
 * are meant for. The service's request log lasts for the whole test, so tests that loop over cases
 * check totals at the end or reset the query counter in each pass.
 */
#include "caja/cobrador_terminal.h"
#include "comun/terminales_prueba.h"
#include "qt_ui/comun/cabe_en_pantalla.h"
#include "qt_ui/caja/cobros_qt.h"
#include "qt_ui/comun/modales.h"
#include "qt_ui/comun/tienda_ui.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <set>

using Falla = TerminalesDePrueba::Falla;

namespace {

class CobroUi : public ConTiendaUi
{
protected:
    // Holds the settings of both providers at once and varies just the provider's name, so the
    // same test body can run against either.
    Registro config(const char *proveedor) const
    {
        return Registro{{"proveedor", proveedor}, {"mp_access_token", servicio.token_mp},
                        {"mp_store_id", ""}, {"mp_pos_id", ""}, {"mp_terminal_id", "PAX_1"},
                        {"stripe_secret_key", servicio.key_stripe},
                        {"stripe_location_id", "tml_1"}, {"stripe_reader_id", "tmr_1"}};
    }

    // A charge with short pauses; `durante` runs every 5 ms of the wait with the dialog.
    CobroEnTerminal cobrar(CobradorTerminal &c, double total,
                           std::function<void(DialogoEsperandoCobro &)> durante = {})
    {
        return cobrar_en_terminal(nullptr, c, total, 2, [&](DialogoEsperandoCobro &d) {
            // Short pauses replace the real ones, about two seconds between queries and three
            // after an error, which a later test measures.
            d.ms_entre_consultas = 30;
            d.ms_tras_error = 30;
            // The timer is a child of the dialog and the dialog is also the context of the
            // connection, so no tick can reach a dialog that is gone.
            auto *reloj = new QTimer(&d);
            QObject::connect(reloj, &QTimer::timeout, &d, [this, &d, durante] {
                // Sampling every 5 ms against pauses of 30 ms gives about six looks per pause,
                // enough to catch each short-lived status text. The set drops repeats and order.
                textos.insert(d.estado->text().toStdString());
                if (durante)
                    durante(d);
            });
            reloj->start(5);
        });
    }

    // Keys of the creation requests in order of arrival. The path must match exactly, because the
    // service's search also returns longer paths such as an order's cancellation.
    std::vector<std::string> claves_de_creacion(const std::string &ruta, const char *cabecera) const
    {
        std::vector<std::string> k;
        for (const auto &v : servicio.vistas_de("POST", ruta))
            if (v.ruta == ruta)
                k.push_back(v.cabecera(cabecera));
        return k;
    }

    TerminalesDePrueba servicio;
    // Grows over all the charges of a test, so a final check can look through every status text
    // that was sampled.
    std::set<std::string> textos;
    std::function<QString()> cajero = [] { return QStringLiteral("beto"); };
};

} // namespace

TEST_F(CobroUi, AprobadoTrasVariasConsultasEnUnaSolaFila)
{
    servicio.planes_mp.push_back({"created", "at_terminal", "processing", "processed"});
    // The two failures are used up by the first two queries, an unreadable answer and then a cut
    // connection. The planned states begin with the third.
    servicio.fallar(TerminalesDePrueba::CONSULTAR, Falla::no_json);
    servicio.fallar(TerminalesDePrueba::CONSULTAR, Falla::corte);
    CobradorTerminal c(*db, config("mercadopago"), cajero, servicio.enlace(2000));
    const CobroEnTerminal fin = cobrar(c, 180.0);
    EXPECT_TRUE(fin.pagado);
    EXPECT_EQ(fin.estado, "aprobado");
    // Two failed queries retried, then the four states.
    EXPECT_EQ(servicio.vistas_de("GET", "/v1/orders/ORD01").size(), 6u);
    for (const char *t : {"Error al consultar, reintentando...", "El cliente puede pagar ahora en la terminal...",
                          "Estado: processing"})
        EXPECT_TRUE(textos.count(t)) << t;

    // The sale holds the charge; the same row, with the answer of the approval.
    con_tienda();
    // The sale needs ids that exist in the store; which article they belong to does not matter.
    const Filas productos = db->conn->consultar("SELECT v.id AS v, p.id AS p FROM variantes v JOIN productos p ON p.id = v.producto_id LIMIT 1");
    Registro linea = Registro::object();
    linea["variante_id"] = productos[0].entero("v");
    linea["producto_id"] = productos[0].entero("p");
    linea["nombre"] = "Artículo";
    linea["variante_desc"] = "";
    linea["cantidad"] = 1;
    linea["unidad"] = "pieza";
    linea["precio_unitario"] = 180.0;
    linea["costo_unitario"] = 0.0;
    const qint64 venta = db->registrar_venta({linea}, "Tarjeta", "", 180.0, "beto", 0, std::nullopt, true, true);
    // The sale's id exists only once the sale is registered, so the approved charge is linked to
    // it in a second step.
    c.anotar_venta(fin.cobro_id, venta);
    const Filas filas = db->listar_cobros_terminal();
    // Creation, queries and the link to the sale all work on one row; a second row here would mean
    // the charge was logged twice.
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(filas[0].texto("estado"), "aprobado");
    EXPECT_EQ(filas[0].entero("venta_id"), venta);
    EXPECT_DOUBLE_EQ(filas[0].numero("monto"), 180.0);
    EXPECT_EQ(Registro::parse(filas[0].texto("respuesta_raw").toStdString())["status"], "processed");
    EXPECT_EQ(filas[0].texto("order_id"), "ORD01");
}

TEST_F(CobroUi, RechazadoYOtraTarjetaConClaveNueva)
{
    struct Caso
    {
        const char *proveedor;
        const char *ruta_de_creacion;
        const char *cabecera;
        const char *rechazo;
    };
    // The row's state after a rejection differs by provider: Mercado Pago gives the state word
    // itself, Stripe the failure message sent by the reader.
    const Caso casos[] = {{"mercadopago", "/v1/orders", "X-Idempotency-Key", "failed"},
                          {"stripe", "/v1/payment_intents", "Idempotency-Key", "Tarjeta declinada"}};
    for (const Caso &caso : casos) {
        TerminalesDePrueba otro;
        std::swap(servicio.planes_mp, otro.planes_mp);
        // The outer list has one entry per charge and the inner one a state per query: the first
        // charge goes from at_terminal to failed, the second is paid at its first query.
        servicio.planes_mp = {{"at_terminal", "failed"}, {"processed"}};
        servicio.planes_stripe = {{Registro{{"status", "in_progress"}},
                                   Registro{{"status", "failed"}, {"failure_message", "Tarjeta declinada"}}},
                                  {Registro{{"status", "succeeded"}}}};
        // Rows of the previous provider are removed, so the count of two below covers this pass
        // alone.
        db->conn->ejecutar("DELETE FROM cobros_terminal");
        db->conn->commit();
        CobradorTerminal c(*db, config(caso.proveedor), cajero, servicio.enlace(2000));
        const CobroEnTerminal primero = cobrar(c, 180.0);
        EXPECT_FALSE(primero.pagado);
        EXPECT_EQ(primero.estado, caso.rechazo);
        // The same payment dialog, another card: a new key, so the ended charge is not replayed.
        const CobroEnTerminal segundo = cobrar(c, 180.0);
        EXPECT_TRUE(segundo.pagado) << caso.proveedor;
        EXPECT_EQ(segundo.estado, "aprobado");
        const auto k = claves_de_creacion(caso.ruta_de_creacion, caso.cabecera);
        ASSERT_GE(k.size(), 2u);
        // The last two creation requests belong to this provider's two charges, and their keys
        // must differ.
        EXPECT_NE(k[k.size() - 2], k[k.size() - 1]);
        const Filas filas = db->listar_cobros_terminal();
        ASSERT_EQ(filas.size(), 2);
        // Rows come newest first, so the approved second attempt is at index 0 and the rejected
        // one after it.
        EXPECT_EQ(filas[0].texto("estado"), "aprobado");
        EXPECT_EQ(filas[1].texto("estado"), caso.rechazo);
    }
}

TEST_F(CobroUi, CancelarPorBotonEscOCierreConfirmado)
{
    struct Caso
    {
        const char *proveedor;
        std::function<void(DialogoEsperandoCobro &)> cancelar;
    };
    // The button, Escape and closing the window must all lead to the same cancellation. Each entry
    // is one way to ask for it from the waiting dialog.
    const Caso casos[] = {
        {"mercadopago", [](DialogoEsperandoCobro &d) { d.boton_cancelar->click(); }},
        {"mercadopago", [](DialogoEsperandoCobro &d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"mercadopago", [](DialogoEsperandoCobro &d) { d.close(); }},
        {"stripe", [](DialogoEsperandoCobro &d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"stripe", [](DialogoEsperandoCobro &d) { d.close(); }},
    };
    for (const Caso &caso : casos) {
        // The plan has no final state, so the wait can end only through the cancellation.
        servicio.planes_mp = {{"at_terminal"}};
        servicio.planes_stripe = {{Registro{{"status", "in_progress"}}}};
        // Without this reset the count left by the previous case would already satisfy the
        // condition below, and the cancel would come before this charge had been queried.
        servicio.consultas = 0;
        CobradorTerminal c(*db, config(caso.proveedor), cajero, servicio.enlace(2000));
        const CobroEnTerminal fin = cobrar(c, 99.0, [&](DialogoEsperandoCobro &d) {
            // This runs every 5 ms, so it waits for two queries and for a button that can be
            // pressed before it acts.
            if (servicio.consultas >= 2 && d.boton_cancelar->isEnabled())
                caso.cancelar(d);
        });
        EXPECT_FALSE(fin.pagado);
        EXPECT_EQ(fin.estado, "cancelado_por_usuario") << caso.proveedor;
        EXPECT_EQ(db->obtener_cobro_terminal(fin.cobro_id)->texto("estado"), "cancelado_por_usuario");
    }
    // Three Mercado Pago cases and two Stripe cases give exactly one cancel request each. The
    // trailing slash leaves out the creation requests, whose path ends at /v1/orders.
    EXPECT_EQ(servicio.vistas_de("POST", "/v1/orders/").size(), 3u);
    EXPECT_EQ(servicio.vistas_de("POST", "/v1/terminal/readers/tmr_1/cancel_action").size(), 2u);
}

TEST_F(CobroUi, CancelacionSinConfirmarEsIncierta)
{
    for (const char *proveedor : {"mercadopago", "stripe"}) {
        VigilanteDeModales vigilante;
        // The empty handler leaves the waiting dialog open for the charge's own callback to
        // cancel; the watcher is here for the warning that follows.
        vigilante.al_abrirse(QStringLiteral("Esperando pago en terminal"), [](QWidget *) {});
        servicio.planes_mp = {{"at_terminal"}};
        servicio.planes_stripe = {{Registro{{"status", "in_progress"}}}};
        // Queued anew in each pass, since an injected failure serves one request. The cancel
        // request is cut, so the till cannot know whether the charge was stopped.
        servicio.fallar(TerminalesDePrueba::CANCELAR, Falla::corte);
        servicio.consultas = 0;
        CobradorTerminal c(*db, config(proveedor), cajero, servicio.enlace(2000));
        const CobroEnTerminal fin = cobrar(c, 120.0, [&](DialogoEsperandoCobro &d) {
            if (servicio.consultas >= 1 && d.boton_cancelar->isEnabled())
                QTest::keyClick(&d, Qt::Key_Escape);
        });
        EXPECT_FALSE(fin.pagado);
        // An unconfirmed cancellation has its own state, apart from a confirmed one, because the
        // customer may still have been charged.
        EXPECT_EQ(fin.estado, "cancelacion_incierta") << proveedor;
        EXPECT_EQ(vigilante.cuantas(QStringLiteral("No se pudo confirmar la cancelación")), 1);
        EXPECT_TRUE(vigilante.texto_de(QStringLiteral("No se pudo confirmar la cancelación"))
                        .startsWith(QStringLiteral("Se intentó cancelar el cobro, pero no se pudo confirmar")));
    }
}

TEST_F(CobroUi, CancelarMientrasLaConsultaTraeElPagoEsAprobado)
{
    for (const char *proveedor : {"mercadopago", "stripe"}) {
        servicio.planes_mp = {{"processed"}};
        servicio.planes_stripe = {{Registro{{"status", "succeeded"}}}};
        servicio.consultas = 0;
        // Holding the answer for 600 ms leaves a wide gap in which the query is on its way and the
        // click can land.
        servicio.retraso_consulta_ms = 600;
        CobradorTerminal c(*db, config(proveedor), cajero, servicio.enlace(3000));
        bool pulsado = false;
        const CobroEnTerminal fin = cobrar(c, 180.0, [&](DialogoEsperandoCobro &d) {
            // The query has reached the stand-in and is still waiting for its answer.
            if (!pulsado && servicio.consultas >= 1) {
                // Set before the click, so the later ticks of the 5 ms timer do not press the
                // button again.
                pulsado = true;
                d.boton_cancelar->click();
            }
        });
        EXPECT_TRUE(pulsado);
        // The answer already on its way says the charge was paid, and that wins over the cancel
        // request: the result is approved.
        EXPECT_TRUE(fin.pagado) << proveedor;
        EXPECT_EQ(fin.estado, "aprobado");
    }
    // No cancellation was ever sent.
    EXPECT_TRUE(servicio.vistas_de("POST", "/v1/orders/ORD01/cancel").empty());
    EXPECT_TRUE(servicio.vistas_de("POST", "/v1/terminal/readers/tmr_1/cancel_action").empty());
    EXPECT_EQ(db->listar_cobros_terminal().size(), 2);
}

TEST_F(CobroUi, ArranqueFallidoNoAbreLaEspera)
{
    VigilanteDeModales vigilante;
    // The creation request itself is answered with an error, so there is no charge to wait for and
    // no row id to return.
    servicio.fallar(TerminalesDePrueba::CREAR, Falla::cuerpo_error);
    CobradorTerminal c(*db, config("mercadopago"), cajero, servicio.enlace(2000));
    QWidget ventana;
    const CobroEnTerminal fin = cobrar_en_terminal(&ventana, c, 50.0, 1);
    EXPECT_FALSE(fin.pagado);
    EXPECT_EQ(fin.cobro_id, 0);
    EXPECT_EQ(fin.estado, "error");
    EXPECT_EQ(fin.error, "terminal ocupada");
    EXPECT_TRUE(vigilante.vistas.isEmpty());
    // The window passed as parent must be usable again after the failed start, or the cashier
    // could not try another payment.
    EXPECT_TRUE(ventana.isEnabled());
}

TEST_F(CobroUi, PrimeraConsultaALosDosSegundosYTrasUnErrorATres)
{
    servicio.planes_mp = {{"processed"}};
    servicio.fallar(TerminalesDePrueba::CONSULTAR, Falla::cuerpo_error);
    CobradorTerminal c(*db, config("mercadopago"), cajero, servicio.enlace(2000));
    // The charge is started and the dialog built by hand, without the helper that shortens the
    // pauses, so the default ones are measured.
    const auto inicio = c.iniciar(80.0, "Venta de 1 producto(s)");
    ASSERT_TRUE(inicio);
    DialogoEsperandoCobro d(nullptr, "mercadopago", QString::fromStdString(servicio.token_mp),
                            inicio->first, 80.0, servicio.enlace(2000));
    EXPECT_EQ(d.windowTitle(), "Esperando pago en terminal");
    EXPECT_EQ(d.subtitulo->text(), "Cobrando $80.00 en la terminal");
    EXPECT_EQ(d.estado->text(), "Enviado a la terminal, esperando...");
    EXPECT_GE(d.minimumWidth(), 430);
    // Taken just before exec(), so the first interval runs from the opening of the dialog to the
    // arrival of its first query.
    const auto abierto = std::chrono::steady_clock::now();
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    EXPECT_EQ(d.resultado, true);
    const auto v = servicio.vistas_de("GET", "/v1/orders/ORD01");
    ASSERT_EQ(v.size(), 2u);
    using ms = std::chrono::milliseconds;
    const auto primera = std::chrono::duration_cast<ms>(v[0].llegada - abierto).count();
    const auto segunda = std::chrono::duration_cast<ms>(v[1].llegada - v[0].llegada).count();
    // The bounds allow 50 ms less and 600 ms more than the expected 2000 and 3000. The second gap
    // runs from arrival to arrival, so it also includes the time of the failed answer.
    EXPECT_GE(primera, 1950);
    EXPECT_LT(primera, 2600);
    EXPECT_GE(segunda, 2950);
    EXPECT_LT(segunda, 3600);
}

TEST_F(CobroUi, LaVentanaNoSeCongelaMientrasElServicioTarda)
{
    servicio.planes_mp = {{"processed"}};
    CobradorTerminal c(*db, config("mercadopago"), cajero, servicio.enlace(8000));
    const auto inicio = c.iniciar(80.0, "x");
    ASSERT_TRUE(inicio);
    // Set after the charge has been created; the link is given 8000, above this delay of 5000, so
    // the slow answer still arrives.
    servicio.retraso_consulta_ms = 5000;
    DialogoEsperandoCobro d(nullptr, "mercadopago", QString::fromStdString(servicio.token_mp),
                            inicio->first, 80.0, servicio.enlace(8000));
    // With no pause the query goes out at once, and nearly the whole run is spent waiting for its
    // answer.
    d.ms_entre_consultas = 0;
    int tics = 0;
    // An independent timer that ticks only while the event loop runs. A query made on the
    // interface's own thread would stop it.
    QTimer interfaz;
    QObject::connect(&interfaz, &QTimer::timeout, [&] { ++tics; });
    interfaz.start(20);
    QElapsedTimer reloj;
    reloj.start();
    d.exec();
    const qint64 duro = reloj.elapsed();
    // Shows that the slow answer was really waited for. For a run of 5000 ms the bound on ticks is
    // 5000 / 20 / 2 = 125, half of the ideal count.
    EXPECT_GE(duro, 4900);
    EXPECT_EQ(d.resultado, true);
    // About 250 tics in five seconds; a frozen loop gives one or two.
    EXPECT_GE(tics, int(duro / 20 / 2));
}

TEST_F(CobroUi, LaEsperaCabeEnElMostrador)
{
    DialogoEsperandoCobro d(nullptr, "stripe", "sk", "tmr_1", 1234.5, servicio.enlace());
    // A minute's pause keeps queries from starting while the layout is being measured.
    d.ms_entre_consultas = 60000;
    EXPECT_EQ(d.subtitulo->text(), "Cobrando $1,234.50 en la terminal");
    EXPECT_TRUE(cabe_en_pantalla(&d, NETBOOK));
    d.hide();
    EXPECT_TRUE(cabe_en_pantalla(&d, MOSTRADOR));
    d.hide();
}

TEST_F(CobroUi, SinFilaEnElRegistroElCobroSeCancelaEnLaTerminal)
{
    // The log refuses the row of a charge that reached the terminal (a failing disk, say).
    db->conn->ejecutar("CREATE TRIGGER sin_pendientes BEFORE INSERT ON cobros_terminal "
                       "WHEN NEW.estado = 'pendiente' BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
    db->conn->commit();
    struct Caso
    {
        // Whether the cancel request is cut too. It decides between a charge known to be stopped
        // and one the cashier must check before charging again.
        bool cancelacion_falla;
        const char *estado;
        const char *final_del_mensaje;
    };
    const Caso casos[] = {
        {false, "cancelado_por_usuario", "El cobro se canceló en la terminal; no se cobró nada."},
        {true, "cancelacion_incierta", "antes de volver a cobrar."},
    };
    // The trigger refuses just the pending row, after the terminal already has the charge. A
    // charge that cannot be logged must not stay payable, so it is cancelled at once, before any
    // wait.
    for (const Caso &caso : casos) {
        servicio.planes_mp = {{"at_terminal"}};
        if (caso.cancelacion_falla)
            servicio.fallar(TerminalesDePrueba::CANCELAR, Falla::corte);
        VigilanteDeModales vigilante;
        CobradorTerminal c(*db, config("mercadopago"), cajero, servicio.enlace(2000));
        const CobroEnTerminal fin = cobrar_en_terminal(nullptr, c, 180.0, 1);
        EXPECT_FALSE(fin.pagado);
        EXPECT_EQ(fin.cobro_id, 0);
        EXPECT_EQ(fin.estado, caso.estado);
        // The middle of the message depends on the database's own error text, so the fixed
        // beginning and the ending of each case are compared.
        EXPECT_TRUE(fin.error.startsWith("No se pudo anotar el cobro en el registro: ")) << fin.error.toStdString();
        EXPECT_TRUE(fin.error.endsWith(caso.final_del_mensaje)) << fin.error.toStdString();
        // No wait opened and no query was made.
        EXPECT_TRUE(vigilante.vistas.isEmpty());
    }
    // One cancel request per case; the one whose connection was cut still reached the service and
    // counts.
    EXPECT_EQ(servicio.vistas_de("POST", "/v1/orders/").size(), 2u);
    EXPECT_TRUE(servicio.vistas_de("GET", "/v1/orders/").empty());
}

// A provider that acts and then loses its answer, answers 5xx, sends a 2xx that cannot be read,
// or repeats the credential: one charge at the provider, one approved row, and no secret in the
// log, in the file or in anything the cashier is shown.
TEST_F(CobroUi, RespuestasPerdidasCobranUnaVezYNoMuestranSecretos)
{
    struct Caso
    {
        const char *proveedor;
        std::string tipo;
        Falla falla;
        // True when the service carries out the request and then spoils its answer, so the charge
        // exists although the till saw a failure. False when it fails without acting.
        bool tras_actuar;
        bool paga_entre_intentos; // the customer paid on the reader before the second attempt
    };
    const std::string CREAR = TerminalesDePrueba::CREAR, ENVIAR = TerminalesDePrueba::ENVIAR;
    const Caso casos[] = {
        {"mercadopago", CREAR, Falla::corte, true, false},
        {"mercadopago", CREAR, Falla::error_500, true, false},
        {"mercadopago", CREAR, Falla::no_json, true, false},
        {"mercadopago", CREAR, Falla::json_cortado, true, false},
        {"mercadopago", CREAR, Falla::texto_2xx, true, false},
        {"mercadopago", CREAR, Falla::eco, false, false},
        {"mercadopago", CREAR, Falla::eco_sin_mensaje, true, false},
        {"mercadopago", CREAR, Falla::eco_en_respuesta, true, false},
        {"stripe", CREAR, Falla::corte, true, false},
        {"stripe", CREAR, Falla::json_cortado, true, false},
        {"stripe", CREAR, Falla::eco, false, false},
        {"stripe", ENVIAR, Falla::corte, true, false},
        {"stripe", ENVIAR, Falla::corte, true, true},
        {"stripe", ENVIAR, Falla::error_500, true, true},
        {"stripe", ENVIAR, Falla::texto_2xx, true, false},
        {"stripe", ENVIAR, Falla::eco_sin_mensaje, true, true},
        {"stripe", ENVIAR, Falla::eco_en_respuesta, true, false},
    };
    // Collects everything the cashier or the log could show over all cases, to be searched once at
    // the end.
    QStringList mostrado;
    for (const Caso &caso : casos) {
        SCOPED_TRACE(testing::Message() << caso.proveedor << " " << caso.tipo << " " << int(caso.falla)
                                        << (caso.paga_entre_intentos ? " pagado" : ""));
        db->conn->ejecutar("DELETE FROM cobros_terminal");
        db->conn->commit();
        // A new service per case makes creados() count this case alone. The credentials still come
        // from the fixture's service through config(), and those are the ones searched for at the
        // end.
        TerminalesDePrueba s;
        if (caso.tras_actuar)
            s.fallar_tras_actuar(caso.tipo, caso.falla);
        else
            s.fallar(caso.tipo, caso.falla);
        // The same charger makes both attempts, so what it remembers of the first can keep the
        // second from creating another charge.
        CobradorTerminal c(*db, config(caso.proveedor), cajero, s.enlace(2000));
        CobroEnTerminal fin = cobrar(c, 180.0);
        mostrado << fin.error << fin.estado;
        // Some failures are overcome within the first attempt; the others end in "error" and need
        // a second one, as a cashier would make.
        if (!fin.pagado) {
            EXPECT_EQ(fin.estado, "error");
            // The customer pays on the reader after the till gave up. The second attempt has to
            // find that payment instead of asking for another.
            if (caso.paga_entre_intentos)
                s.pagar_en_lector("tmr_1");
            fin = cobrar(c, 180.0);
            mostrado << fin.error << fin.estado;
        }
        EXPECT_TRUE(fin.pagado) << fin.error.toStdString();
        // Also one when the service failed without acting: the first attempt created nothing and
        // the second created the charge.
        EXPECT_EQ(s.creados(), 1);
        int aprobados = 0;
        for (const Fila &f : db->listar_cobros_terminal()) {
            aprobados += f.texto("estado") == "aprobado";
            mostrado << f.texto("error") << f.texto("respuesta_raw");
        }
        // An unsuccessful attempt may leave a row of its own, so approved rows are counted rather
        // than all of them.
        EXPECT_EQ(aprobados, 1);
    }

    // The reader's own failure text repeating the key becomes the row's word: cleaned too.
    servicio.planes_stripe = {{Registro{{"status", "failed"},
                                        {"failure_message", "Tarjeta rechazada; clave " + servicio.key_stripe}}}};
    CobradorTerminal c(*db, config("stripe"), cajero, servicio.enlace(2000));
    const CobroEnTerminal rechazo = cobrar(c, 90.0);
    // The failure message is used as the state, so the key must be replaced by asterisks before it
    // is stored or shown.
    EXPECT_EQ(rechazo.estado, "Tarjeta rechazada; clave ****");
    mostrado << rechazo.estado;
    for (const std::string &t : textos)
        mostrado << QString::fromStdString(t);

    // Reads the raw bytes of the database file, which can still hold content of the rows deleted
    // between cases, since SQLite does not necessarily erase it.
    QFile archivo(ruta);
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(servicio.secretos_en(mostrado.join('\n').toUtf8()), std::vector<std::string>());
    EXPECT_EQ(servicio.secretos_en(archivo.readAll()), std::vector<std::string>());
}
