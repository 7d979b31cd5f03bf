// The shop server on 127.0.0.1 driven by a device: every route in each mode, the check order of a
// request, the register sale once per identifier, and what a LAN peer may throw at it.
#include "comun/secretos_prueba.h"
#include "comun/comun_ventas.h"
#include "dispositivo.h"
#include "sobres_alterados.h"
#include "red/servidor_cobranza.h"
#include "red/servidor_http_cobranza.h"
#include "tienda/seguridad.h"

#include <QFile>
#include <sqlite3.h>
#include <thread>

using namespace servidor_cobranza;
using nlohmann::json;

// Runs a real ServidorCobranza over a temporary shop and checks what a device gets back, both in
// the HTTP answer and in the database afterwards. SetUp leaves one product with one variant of 10
// pieces at 25.0, a user and the pairing key; encender() then starts the server in a given mode
// and returns a Dispositivo holding that key. Tests send sales built by venta() and compare the
// answers with ventas() and stock(), which read through the fixture's own connection. No shift is
// opened by the fixture, so a test that expects a sale to go through must call abrir_turno first.
class ServidorDeTienda : public ConTienda
{
protected:
    void SetUp() override
    {
        ConTienda::SetUp();
        db->set_config(QStringLiteral("nombre_quelmora"), QStringLiteral("Papelería Ñandú"));
        cuaderno = producto(QStringLiteral("Cuaderno"), 25.0, 12.0);
        v_cuaderno = variante(cuaderno, 10);
        db->conn->ejecutar("UPDATE variantes SET codigo = '750100' WHERE id = ?", {v_cuaderno});
        // Raw statements are committed by hand. Other connections to the file see only committed
        // rows, and a write transaction left open would keep them from writing.
        db->conn->commit();
        empleado(QStringLiteral("ana"), QStringLiteral("Ana López"));
        clave = clave_de_vinculacion(*db);
    }
    void TearDown() override
    {
        // The server was built on *db, so it has to go before the base class takes the shop down.
        // Left to the member's own destructor it would outlive TearDown.
        servidor.reset();
        ConTienda::TearDown();
    }

    // Replaces whatever server the fixture held. The returned device is tied to the port of this
    // server, so one obtained from an earlier call must not be used afterwards.
    Dispositivo encender(const QString &modo = MODO_INVENTARIO_Y_CAJA, const QString &dueno = {})
    {
        ServidorCobranza::Opciones o;
        // Port 0 lets the system pick a free one, so the real number is known only after
        // encender(). That is why the device is built last, from puerto().
        o.puerto_mostrador = 0;
        o.anfitrion = QStringLiteral("127.0.0.1");
        o.modo = modo;
        o.dueno = dueno;
        o.empleado_getter = [] { return QStringLiteral("ana"); };
        servidor = std::make_unique<ServidorCobranza>(*db, o);
        servidor->encender();
        return Dispositivo(servidor->puerto(), clave);
    }

    // The line claims a price of 1 while the shop sells at 25.0. The defaults pay exactly the
    // shop's total, 2 x 25 = 50, so a server that believed the register would record 2 and be
    // noticed. The quantity is a double so that tests can send fractions such as 0.4 or 2.4.
    json venta(const std::string &uuid, double cantidad = 2, double recibido = 50)
    {
        return json{{"uuid", uuid},
                    {"fecha", "2026-12-26 10:00:00"},
                    {"carrito", json::array({{{"variante_id", v_cuaderno}, {"cantidad", cantidad}, {"precio", 1}}})},
                    {"metodo_pago", "Efectivo"},
                    {"recibido", recibido}};
    }

    qint64 ventas()
    {
        return db->conn->escalar("SELECT COUNT(*) FROM ventas").toLongLong();
    }
    double stock(qint64 v)
    {
        return db->conn->escalar("SELECT stock FROM variantes WHERE id = ?", {v}).toDouble();
    }

    CarpetaDeSecretos secretos; // the pairing keys are protected under a key of the test's own
    QString clave;
    // The first is the product's id and the second its variant's. Carts and stock go by the
    // variant; the product id is needed only to build the variant and to fill in a sale made at
    // the counter.
    qint64 cuaderno = 0, v_cuaderno = 0;
    std::unique_ptr<ServidorCobranza> servidor;
};

TEST_F(ServidorDeTienda, QuienContestaEnClaroEnCadaModo)
{
    for (const QString &modo : {MODO_INVENTARIO, MODO_INVENTARIO_Y_CAJA, MODO_COBRANZA}) {
        Dispositivo d = encender(modo);
        const RespuestaHttp r = d.get("/quien");
        EXPECT_EQ(r.estado, 200);
        // Compared as text and not as parsed JSON, so the order of the fields, the spacing and the
        // accents left as plain UTF-8 are all part of what is checked.
        EXPECT_EQ(r.crudo, R"({"tipo": "cobranza_tienda", "version": 1, "negocio": "Papelería Ñandú", "dueno": "", "modo": ")"
                               + modo.toStdString() + "\"}");
        servidor->apagar();
    }
}

TEST_F(ServidorDeTienda, LaVentaReenviadaTresVecesEsUnaSola)
{
    db->abrir_turno(QStringLiteral("ana"), 100.0);
    Dispositivo d = encender();
    qint64 numero = 0;
    for (int i = 0; i < 3; ++i) {
        const RespuestaHttp r = d.enviar("/caja/vender", venta("a1b2c3d4-0001"));
        ASSERT_EQ(r.estado, 200) << r.crudo;
        EXPECT_EQ(r.cuerpo["ok"], true);
        // The first round must say false and the next two true, while all three carry the sale
        // number kept from the first.
        EXPECT_EQ(r.cuerpo["repetida"], i > 0);
        if (i == 0)
            numero = r.cuerpo["venta_id"].get<qint64>();
        EXPECT_EQ(r.cuerpo["venta_id"], numero);
    }
    EXPECT_EQ(ventas(), 1);
    // Only the first delivery takes stock: 10 - 2 = 8. Had each repeat sold again, this would be
    // 4.
    EXPECT_EQ(stock(v_cuaderno), 8);
    EXPECT_EQ(servidor->cambios(), 3);
    EXPECT_EQ(servidor->historial().size(), 1);
    // Priced by the shop, not by the register; signed by the user at the main window.
    const auto v = db->obtener_venta(numero);
    EXPECT_EQ(v.venta->numero("total"), 50.0);
    EXPECT_EQ(v.venta->texto("empleado_usuario"), "ana");
    const auto log = db->sync_operacion(QStringLiteral("a1b2c3d4-0001"));
    ASSERT_TRUE(log);
    // The detail is stored as JSON text and compared letter by letter: the terminal is empty
    // because the request names none, and the total keeps its decimal.
    EXPECT_EQ(log->texto("detalle"), R"({"terminal": "", "total": 50.0})");
    // A repeat after the shift closed still answers the number.
    const auto turno = db->turno_abierto();
    // The closing amount is the 100 the shift opened with plus the 50 sold in cash. With no shift
    // open a new sale would be refused, so the answer below shows that a known identifier is
    // recognised before the shift is asked for.
    db->cerrar_turno(turno->entero("id"), 150.0);
    ASSERT_FALSE(db->turno_abierto());
    EXPECT_EQ(d.enviar("/caja/vender", venta("a1b2c3d4-0001")).cuerpo["venta_id"], numero);
}

TEST_F(ServidorDeTienda, LosRechazosDeLaVentaViajanEnElSobre)
{
    Dispositivo d = encender();
    struct Caso
    {
        json datos;
        std::string error;
    };
    // Both cases run with no shift open, yet the blank identifier gets its own sentence. That
    // fixes the order: the identifier is checked before the shift.
    const std::vector<Caso> sin_turno = {
        {venta("sin-turno-01"), "No hay turno de caja abierto en el servidor. Ábrelo allá y la terminal entrega lo que tenga pendiente."},
        {json{{"uuid", "  "}}, "La venta llegó sin identificador. Actualiza la terminal."},
    };
    for (const auto &c : sin_turno) {
        const RespuestaHttp r = d.enviar("/caja/vender", c.datos);
        EXPECT_EQ(r.estado, 200);
        // The whole answer is compared, so a refusal may carry nothing beyond ok and error. The
        // status stays 200 because the request itself was understood; the refusal is about the
        // sale.
        EXPECT_EQ(r.cuerpo, json({{"ok", false}, {"error", c.error}}));
    }
    // With a shift open, the sales below get past that check and reach the later ones.
    db->abrir_turno(QStringLiteral("ana"), 0.0);
    json sin_articulo = venta("renglon-malo-1");
    sin_articulo["carrito"][0].erase("variante_id");
    sin_articulo["carrito"][0]["variante_id"] = "x";
    json fantasma = venta("fantasma-0001");
    fantasma["carrito"][0]["variante_id"] = 9999;
    // Each case breaks one thing. A quantity of 0.4 comes to zero pieces, and the last one offers
    // 10 for a piece that costs 25.
    const std::vector<Caso> casos = {
        {json{{"uuid", "vacia-00001"}, {"carrito", json::array()}}, "La venta llegó sin artículos."},
        {sin_articulo, "Un renglón de la venta llegó sin artículo."},
        {fantasma, "Uno de los artículos ya no existe en la tienda. Actualiza el catálogo de la terminal."},
        {venta("cero-piezas-1", 0.4), "Un renglón de la venta llegó sin cantidad."},
        {venta("poco-dinero-1", 1, 10), "El monto recibido es menor al total de la venta."},
    };
    for (const auto &c : casos) {
        const RespuestaHttp r = d.enviar("/caja/vender", c.datos);
        EXPECT_EQ(r.estado, 200);
        EXPECT_EQ(r.cuerpo, json({{"ok", false}, {"error", c.error}}));
    }
    // Eleven pieces cost 275 and 1000 is paid, so the money is enough and only the 10 in stock can
    // stop the sale.
    const RespuestaHttp mucho = d.enviar("/caja/vender", venta("mucho-00001", 11, 1000));
    EXPECT_EQ(mucho.cuerpo["ok"], false);
    // rfind with position 0 only tests the beginning, so the rest of the sentence is left free.
    EXPECT_TRUE(mucho.cuerpo["error"].get<std::string>().rfind("Stock insuficiente para", 0) == 0);
    EXPECT_EQ(ventas(), 0);
    EXPECT_EQ(stock(v_cuaderno), 10);
    // A refused sale leaves no row for its identifier, just as it leaves no sale and no change in
    // stock.
    EXPECT_EQ(db->conn->escalar("SELECT COUNT(*) FROM sync_operaciones").toLongLong(), 0);
    // 2.4 pieces are sold as 2; a cart that is not a list is refused with a sentence.
    EXPECT_EQ(d.enviar("/caja/vender", venta("dos-coma-4-1", 2.4)).cuerpo["ok"], true);
    EXPECT_EQ(stock(v_cuaderno), 8);
    json raro = venta("raro-000001");
    raro["carrito"] = "no es lista";
    EXPECT_EQ(d.enviar("/caja/vender", raro).cuerpo, json({{"ok", false}, {"error", "La venta llegó sin artículos."}}));
}

TEST_F(ServidorDeTienda, ElOrdenDeLasRevisiones)
{
    Dispositivo d = encender(MODO_INVENTARIO);
    Dispositivo ajeno(servidor->puerto(), QStringLiteral("otra clave de otra tienda"));
    // Returns the server's sentence, or the raw text when the answer has none, so that a failed
    // comparison shows what really arrived.
    const auto error = [](const RespuestaHttp &r) {
        return r.cuerpo.is_object() && r.cuerpo.contains("error") ? r.cuerpo["error"].get<std::string>()
                                                                  : r.crudo;
    };
    EXPECT_EQ(d.enviar("/caja/estado", json::object()).estado, 404);
    EXPECT_EQ(error(d.enviar("/caja/estado", json::object())), "Esta vinculación no es de caja.");
    // The mode changes on the running server: the same device and port that got a 404 above are
    // served by the very next request.
    servidor->set_modo(MODO_INVENTARIO_Y_CAJA);
    EXPECT_EQ(d.enviar("/caja/estado", json::object()).cuerpo["turno_abierto"], false);
    // The path has to match whole. A query string after a known route makes it an unknown address.
    EXPECT_EQ(error(d.enviar("/caja/estado?x=1", json::object())), "No existe esa dirección.");
    EXPECT_EQ(error(d.get("/nada")), "No existe esa dirección.");
    EXPECT_EQ(error(d.get("/foto")), "No existe esa dirección.");
    const RespuestaHttp otra = ajeno.enviar("/inventario/tienda", json::object());
    EXPECT_EQ(otra.estado, 403);
    EXPECT_EQ(error(otra), "La tablet no está vinculada con esta tienda, o la vinculación ya se cerró. Vuelve a escanear el código.");

    // Left without the blank line that ends a head, so each case can add its own length header
    // before closing it.
    const std::string cabecera = "POST /inventario/tienda HTTP/1.1\r\nHost: x\r\n";
    struct Caso
    {
        std::string peticion;
        int estado;
        std::string error;
    };
    const std::string sin_tamano = "La petición llegó sin decir su tamaño (Content-Length). Actualiza la app.";
    // Missing, negative, zero, half-numeric and chunked sizes all count as no size. A number too
    // long for an integer is answered as too big, not as malformed. 65537 is one byte over the
    // limit and its body is never sent, so the head alone must bring the 413. In the last two,
    // "hola!" is not JSON, while "[]" parses but is no envelope.
    const std::vector<Caso> casos = {
        {cabecera + "\r\n", 400, sin_tamano},
        {cabecera + "Content-Length: -5\r\n\r\n", 400, sin_tamano},
        {cabecera + "Content-Length: 0\r\n\r\n", 400, sin_tamano},
        {cabecera + "Content-Length: 12abc\r\n\r\n", 400, sin_tamano},
        {cabecera + "Transfer-Encoding: chunked\r\n\r\n5\r\nhola!\r\n0\r\n\r\n", 400, sin_tamano},
        {cabecera + "Content-Length: 99999999999999999999999\r\n\r\n", 413, "Lo que mandaste es demasiado grande."},
        {cabecera + "Content-Length: 65537\r\n\r\n", 413, "Lo que mandaste es demasiado grande."},
        {cabecera + "Content-Length: 5\r\n\r\nhola!", 400, "Lo que llegó no se entiende."},
        {cabecera + "Content-Length: 2\r\n\r\n[]", 403, "Eso no es un sobre de la sesión."},
    };
    for (const auto &c : casos) {
        const RespuestaHttp r = d.crudo(c.peticion);
        EXPECT_EQ(r.estado, c.estado) << c.peticion;
        EXPECT_EQ(error(r), c.error) << c.peticion;
        EXPECT_NE(r.crudo.find("Content-Type: application/json; charset=utf-8"), std::string::npos);
    }
    // Exactly at the limit the body is read (and then judged).
    std::string justo(65536, ' ');
    // A brace at each end and 65534 spaces between them make a valid empty object of exactly 65536
    // bytes, so the refusal concerns the envelope and neither the size nor the parsing.
    justo[0] = '{';
    justo[65535] = '}';
    EXPECT_EQ(error(d.crudo(cabecera + "Content-Length: 65536\r\n\r\n" + justo)), "Eso no es un sobre de la sesión.");
    // Without a key the family's own sentence.
    db->set_config(CONFIG_CLAVE_VINCULACION, QString());
    ServidorCobranza::Opciones o;
    o.puerto_mostrador = 0;
    o.anfitrion = QStringLiteral("127.0.0.1");
    o.modo = MODO_INVENTARIO_Y_CAJA;
    // This second server gets its key from the getter, which returns an empty one. The device
    // still seals its requests with the old key, and the answer is a 409 instead of the 403 for a
    // wrong key.
    o.clave_getter = [] { return QString(); };
    ServidorCobranza sin_clave(*db, o);
    sin_clave.encender();
    Dispositivo d2(sin_clave.puerto(), clave);
    EXPECT_EQ(d2.enviar("/caja/estado", json::object()).estado, 409);
    // The same missing key is worded by family: the register routes speak of the server, the
    // inventory ones of the computer.
    EXPECT_EQ(error(d2.enviar("/caja/estado", json::object())), "La vinculación ya se cerró en el servidor.");
    EXPECT_EQ(error(d2.enviar("/inventario/tienda", json::object())), "La vinculación ya se cerró en la computadora.");
}

TEST_F(ServidorDeTienda, UnSobreConUnBitCambiadoNoPasa)
{
    Dispositivo d = encender(MODO_INVENTARIO);
    const QString llave = sincronizacion::llave_de_sesion(clave);
    const json genuino = sincronizacion::envolver_con_llave(QStringLiteral("caja_peticion"),
                                                            carga_de_sobres_alterados(), llave);
    // The untouched envelope has to pass first. It shows that the route, key and payload are good,
    // so each refusal below comes from the alteration alone.
    EXPECT_EQ(d.post("/inventario/tienda", genuino.dump()).estado, 200);
    for (const SobreAlterado &caso : sobres_alterados(llave, "caja_peticion")) {
        const RespuestaHttp r = d.post("/inventario/tienda", caso.sobre.dump());
        EXPECT_EQ(r.estado, 403) << caso.nombre;
        // The same sentence a wrong key gets, so the answer does not tell which part of the
        // envelope failed.
        EXPECT_EQ(r.cuerpo.value("error", ""), "La tablet no está vinculada con esta tienda, o la "
                                               "vinculación ya se cerró. Vuelve a escanear el código.")
            << caso.nombre;
    }
}

TEST_F(ServidorDeTienda, DosCopiasNoCompartenElPuertoYReencenderFunciona)
{
    encender();
    ServidorCobranza::Opciones o;
    // Asks for the port already taken by the fixture's server. The same options are used again
    // further down, once that port has been released.
    o.puerto_mostrador = servidor->puerto();
    o.anfitrion = QStringLiteral("127.0.0.1");
    ServidorCobranza otro(*db, o);
    EXPECT_THROW(otro.encender(), std::runtime_error);
    EXPECT_FALSE(otro.encendido());
    // Stopping a server that failed to start must do no harm, and neither must stopping one twice,
    // as happens below.
    otro.apagar();
    // Read while the server is still on, to compare with the port the new one gets.
    const int puerto = servidor->puerto();
    servidor->apagar();
    servidor->apagar();
    EXPECT_FALSE(servidor->encendido());
    ServidorCobranza de_nuevo(*db, o);
    ASSERT_NO_THROW(de_nuevo.encender());
    EXPECT_EQ(de_nuevo.puerto(), puerto);
    EXPECT_EQ(Dispositivo(puerto, clave).get("/quien").estado, 200);
    // Stopped before its loop ever ran.
    ServidorCobranza sin_usar(*db);
    sin_usar.apagar();
}

TEST_F(ServidorDeTienda, DiezMilPeticionesRarasNoLoTumban)
{
    db->abrir_turno(QStringLiteral("ana"), 0.0);
    Dispositivo d = encender();
    // Taken after the shift is opened, so that write is already in the snapshot. The last line of
    // the test wants the same bytes again.
    const QByteArray antes_db = [&] {
        QFile f(ruta);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const Inundacion r = inundar(d, 20261226,
                                 {"/caja/vender", "/caja/estado", "/inventario/entrada",
                                  "/inventario/alta", "/quien", "/x", "/caja/buscar?x"},
                                 {"POST", "GET", "PUT", "DELETE", "POST"}, 10000,
                                 std::chrono::seconds(15));
    comprobar_inundacion(r);
    // One plain and one sealed request after the flood show that the server still answers and
    // still opens envelopes.
    EXPECT_EQ(d.get("/quien").estado, 200);
    EXPECT_EQ(d.enviar("/caja/estado", json::object()).cuerpo["turno_abierto"], true);
    EXPECT_EQ(ventas(), 0);
    EXPECT_EQ(stock(v_cuaderno), 10);
    QFile f(ruta);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), antes_db);
}

TEST_F(ServidorDeTienda, DosCajasYElMostradorVendenLoUltimo)
{
    db->abrir_turno(QStringLiteral("ana"), 0.0);
    Dispositivo d = encender();
    for (int ronda = 0; ronda < 5; ++ronda) {
        db->conn->ejecutar("UPDATE variantes SET stock = 3 WHERE id = ?", {v_cuaderno});
        // Must be committed before the threads start, or they would find the old stock and the
        // write lock taken.
        db->conn->commit();
        const qint64 antes_ventas = ventas();
        // Three threads add to it, so a plain int would be a data race.
        std::atomic<int> vendidas{0};
        std::vector<std::thread> hilos;
        // Two registers and the counter try two single pieces each: six attempts at 3 in stock.
        // The register's number is captured by value because the loop variable changes and is gone
        // while the thread runs; the rest may go by reference because the threads are joined
        // within the round.
        for (int caja = 0; caja < 2; ++caja)
            hilos.emplace_back([&, caja] {
                Dispositivo propio(servidor->puerto(), clave);
                for (int k = 0; k < 2; ++k) {
                    // Round, register and attempt make each identifier different, as in "r0-c1-0",
                    // so no sale is taken for a repeat of another. 25 pays for exactly one piece.
                    const auto r = propio.enviar(
                        "/caja/vender",
                        venta("r" + std::to_string(ronda) + "-c" + std::to_string(caja) + "-" + std::to_string(k), 1, 25));
                    if (r.cuerpo.is_object() && r.cuerpo.value("ok", false))
                        ++vendidas;
                }
            });
        hilos.emplace_back([&] {
            // The counter opens its own connection to the same file, as another program would, so
            // it competes with the server through the database and not through shared objects.
            Database mostrador(ruta);
            for (int k = 0; k < 2; ++k) {
                try {
                    const auto v = mostrador.obtener_variante(v_cuaderno);
                    Registro r = Registro::object();
                    r["variante_id"] = v_cuaderno;
                    r["producto_id"] = cuaderno;
                    r["nombre"] = "Cuaderno";
                    r["cantidad"] = 1;
                    r["precio_unitario"] = 25.0;
                    mostrador.registrar_venta({r}, "Efectivo", "", 25.0, "ana");
                    // Reached only if registrar_venta did not throw. Running out of stock is an
                    // expected loss and is swallowed below; any other exception would leave the
                    // thread and end the program.
                    ++vendidas;
                } catch (const ErrorValidacion &) {
                }
            }
        });
        for (auto &h : hilos)
            h.join();
        // Exactly three of the six must win. The count of successes, the stock and the rows have
        // to agree: more would mean a piece sold twice, fewer a sale refused while pieces were
        // left.
        EXPECT_EQ(vendidas.load(), 3);
        EXPECT_EQ(stock(v_cuaderno), 0);
        EXPECT_EQ(ventas() - antes_ventas, 3);
    }
}

// The open shift and the pairing key are kept between requests; whoever changes them, through a
// connection of ours or behind our back, the next request answers what the file holds.
TEST_F(ServidorDeTienda, ElTurnoYLaClaveSiguenAlArchivo)
{
    Dispositivo d = encender();
    const auto estado = [&](Dispositivo &quien) { return quien.enviar("/caja/estado", json::object()); };
    EXPECT_EQ(estado(d).cuerpo["turno_abierto"], false);

    // The counter's own connection opens the shift, sells, and closes it.
    const qint64 turno = db->abrir_turno(QStringLiteral("ana"), 500.0);
    json r = estado(d).cuerpo;
    EXPECT_EQ(r["turno_abierto"], true);
    EXPECT_EQ(r["turno_id"], turno);
    EXPECT_EQ(r["turno_de"], "ana");
    db->registrar_venta({Registro{{"variante_id", v_cuaderno}, {"nombre", "Cuaderno"}, {"cantidad", 1},
                                  {"precio_unitario", 25.0}, {"costo_unitario", 12.0}}},
                        "Efectivo", "Público general", 25.0, "ana");
    // A sale in between must not make the server lose the shift or report a different one.
    EXPECT_EQ(estado(d).cuerpo["turno_id"], turno);
    // The 500 of the opening plus the 25 just sold in cash.
    db->cerrar_turno(turno, 525.0);
    EXPECT_EQ(estado(d).cuerpo["turno_abierto"], false);

    // Another program on the file (no hooks of ours see it) opens one and renews the key.
    sqlite3 *ajena = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(ruta).constData(), &ajena), SQLITE_OK);
    // No transaction is opened here, so SQLite commits the row as the statement ends and the next
    // request can already see it.
    ASSERT_EQ(sqlite3_exec(ajena,
                           "INSERT INTO turnos_caja (empleado_usuario, fecha_apertura, monto_apertura) "
                           "VALUES ('beto', '2026-12-27 08:00:00', 100)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    r = estado(d).cuerpo;
    EXPECT_EQ(r["turno_abierto"], true);
    EXPECT_EQ(r["turno_de"], "beto");
    // The key is kept encrypted in config, so the new one has to be written the same way for the
    // server to be able to read it.
    const std::string nueva_guardada = seguridad::cifrar_texto(QStringLiteral("clave nueva de la tienda")).toStdString();
    sqlite3_stmt *s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(ajena, "UPDATE config SET valor = ? WHERE clave = ?", -1, &s, nullptr), SQLITE_OK);
    sqlite3_bind_text(s, 1, nueva_guardada.c_str(), -1, SQLITE_TRANSIENT);
    // SQLITE_TRANSIENT makes SQLite take its own copy. It is needed here because the temporary
    // from toUtf8() dies at the end of this line, before the statement runs.
    sqlite3_bind_text(s, 2, CONFIG_CLAVE_VINCULACION.toUtf8().constData(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(s), SQLITE_DONE);
    // The statement goes before the connection: sqlite3_close refuses to close while one is still
    // pending.
    sqlite3_finalize(s);
    sqlite3_close(ajena);
    // The first device still seals with the old key, so the refusal shows that the server read the
    // new one from the file without a restart.
    EXPECT_EQ(estado(d).estado, 403);
    Dispositivo con_la_nueva(servidor->puerto(), QStringLiteral("clave nueva de la tienda"));
    EXPECT_EQ(estado(con_la_nueva).cuerpo["turno_de"], "beto");

    // A key renewed through a connection of ours: the old one is refused at once.
    const QString otra = renovar_clave_de_vinculacion(*db);
    EXPECT_EQ(estado(con_la_nueva).estado, 403);
    Dispositivo con_otra(servidor->puerto(), otra);
    // The shift opened from outside is still open: renewing the key changes who may ask, not what
    // is answered.
    EXPECT_EQ(estado(con_otra).cuerpo["turno_abierto"], true);
}
