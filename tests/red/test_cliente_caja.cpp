// The remote register's client against the real shop server on 127.0.0.1 over a test shop:
// pairing by code, catalogue, the sale delivered once, the queue while the shop is off and after,
// lost answers, refusals, a damaged queue file and a process killed while it writes the queue.
#include "comun/comun_ventas.h"
#include "comun/secretos_prueba.h"
#include "comun/servidor_mudo.h"
#include "nucleo/errores.h"
#include "red/cliente_caja.h"
#include "red/servidor_cobranza.h"
#include "red/servidor_http_cobranza.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <atomic>
#include <csignal>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace cliente_caja;
using servidor_cobranza::ServidorCobranza;

namespace {

// Gives null when the file cannot be opened, and a discarded value instead of an exception when
// the text does not parse, so a missing or broken file shows up as a failed expectation in the
// calling test.
json leer(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return json(nullptr);
    return json::parse(f.readAll().toStdString(), nullptr, false);
}

// Creates the parent folder first because the register's folder may not exist yet; WriteOnly
// replaces whatever the file held. The ASSERT leaves only this helper, so the calling test goes on
// after a failure here.
void escribir_bytes(const QString &ruta, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// One-line cart with no uuid in it: the client returns the one it used in ResultadoVenta::uuid.
// The price is left out too, so recibido has to cover what the shop computes: 2 notebooks at 25
// with 60 received total 50.
json venta_de(qint64 variante, double cantidad, double recibido, const char *metodo = "Efectivo")
{
    return json{{"carrito", json::array({{{"variante_id", variante}, {"cantidad", cantidad}}})},
                {"metodo_pago", metodo},
                {"recibido", recibido},
                {"cliente", "Público general"}};
}

} // namespace

// Fixture with a test shop holding two variants, one employee and a pairing key. The server is not
// started in SetUp, since several tests need it absent; a test that wants it calls encender() and
// only then codigo() or vinculacion(), which copy the port.
class ClienteDeCaja : public ConTienda
{
protected:
    void SetUp() override
    {
        ConTienda::SetUp();
        db->set_config(QStringLiteral("nombre_quelmora"), QStringLiteral("Papelería Ñandú"));
        cuaderno = variante(producto(QStringLiteral("Cuaderno Profesional"), 25.0, 12.0,
                                     QStringLiteral("Papelería")),
                            10);
        // Written straight by SQL, so it needs its own commit; the search for 750100 relies on
        // this code.
        db->conn->ejecutar("UPDATE variantes SET codigo = '750100' WHERE id = ?", {cuaderno});
        db->conn->commit();
        lapiz = variante(producto(QStringLiteral("Lápiz"), 4.5), 100);
        empleado(QStringLiteral("ana"), QStringLiteral("Ana López"));
        clave = servidor_cobranza::clave_de_vinculacion(*db);
        // Only the path is set here. Tests rely on nothing being there at first, and one of them
        // puts a plain file in its place.
        carpeta_terminal = carpeta.filePath(QStringLiteral("terminal"));
    }
    void TearDown() override
    {
        // The server was built over *db, so it has to go before the base class takes the shop
        // down.
        servidor.reset();
        ConTienda::TearDown();
    }

    // With port 0 the system picks a free one, and the real number is read back after starting. A
    // test that restarts the shop passes the earlier port, so that registers already paired still
    // find it.
    void encender(int puerto = 0)
    {
        ServidorCobranza::Opciones o;
        o.puerto_mostrador = puerto;
        o.anfitrion = QStringLiteral("127.0.0.1");
        o.modo = servidor_cobranza::MODO_INVENTARIO_Y_CAJA;
        o.empleado_getter = [] { return QStringLiteral("ana"); };
        servidor = std::make_unique<ServidorCobranza>(*db, o);
        servidor->encender();
        puerto_ = servidor->puerto();
    }

    // The code carries the port of the last encender(); called before it, the code would carry
    // port 0.
    QString codigo(const QString &dueno = QStringLiteral("Mostrador 2"))
    {
        return servidor_cobranza::texto_de_vinculacion(QStringLiteral("Papelería Ñandú"), clave,
                                                       QStringLiteral("127.0.0.1"), puerto_,
                                                       dueno, servidor_cobranza::MODO_CAJA);
    }
    // Builds the pairing by hand, skipping both the code and the stored file, for tests about
    // something other than pairing. It is a copy: a later change of puerto_ does not reach it.
    Vinculacion vinculacion() const
    {
        Vinculacion v;
        v.ip = QStringLiteral("127.0.0.1");
        v.puerto = puerto_;
        v.clave = clave;
        return v;
    }

    // Counts rows in the shop's own database, so a test compares what was recorded with what the
    // register believes.
    qint64 ventas() { return db->conn->escalar("SELECT COUNT(*) FROM ventas").toLongLong(); }
    double stock(qint64 v)
    {
        return db->conn->escalar("SELECT stock FROM variantes WHERE id = ?", {v}).toDouble();
    }

    // Stands in for the protection of the stored key; after romper() the key can no longer be
    // protected and pairing throws.
    CarpetaDeSecretos secretos;
    QString clave, carpeta_terminal;
    qint64 cuaderno = 0, lapiz = 0;
    int puerto_ = 0;
    std::unique_ptr<ServidorCobranza> servidor;
};

// Runs each text through Vinculacion::del_codigo and expects either the exact sentence shown to
// the user or the parsed fields.
TEST(CodigoDeVinculacion, SeLeeORechazaConSuFrase)
{
    const QString no_es = QStringLiteral("Ese código no es de vinculación.");
    const QString falta = QStringLiteral(
        "El código no trae la dirección del servidor o la clave. Vuelve a generarlo allá.");
    const QString telefono = QStringLiteral(
        "Ese código es para la app del teléfono, no para una terminal de caja. En el servidor, "
        "genera el código eligiendo «Terminal de caja».");
    struct Caso
    {
        const char *codigo;
        QString error; // empty: accepted
        int puerto = 0;
        const char *nombre = "";
    };
    // A blank address and a numeric key both count as missing. A code without modo gets the same
    // answer as a phone code, while "ambos" is accepted like "caja". Address and key are trimmed,
    // and an absent port or a 0 becomes 45455, but a port given as text is refused.
    const std::vector<Caso> casos = {
        {"no es json", no_es},
        {"[1, 2]", no_es},
        {R"({"clave": "k", "modo": "caja"})", falta},
        {R"({"ip": "  ", "clave": "k", "modo": "caja"})", falta},
        {R"({"ip": "10.0.0.2", "clave": 5, "modo": "caja"})", falta},
        {R"({"ip": "10.0.0.2", "clave": "k"})", telefono},
        {R"({"ip": "10.0.0.2", "clave": "k", "modo": "cobranza"})", telefono},
        {R"({"ip": "10.0.0.2", "clave": "k", "modo": "caja", "puerto": "x"})",
         QStringLiteral("El puerto del código no es un número válido. Vuelve a generarlo allá.")},
        {R"({"ip": " 10.0.0.2 ", "clave": " k ", "modo": "ambos", "dueno": "Caja 2", "v": 1})", {},
         45455, "Caja 2"},
        {R"({"ip": "10.0.0.2", "clave": "k", "modo": "caja", "puerto": 0})", {}, 45455},
        {R"({"ip": "10.0.0.2", "clave": "k", "modo": "caja", "puerto": 4000})", {}, 4000},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.codigo);
        if (!c.error.isEmpty()) {
            // ADD_FAILURE records an accepted bad code without leaving the loop, so the remaining
            // cases still run.
            try {
                Vinculacion::del_codigo(QString::fromUtf8(c.codigo));
                ADD_FAILURE() << "aceptado";
            } catch (const ErrorValidacion &e) {
                EXPECT_EQ(e.mensaje(), c.error);
            }
            continue;
        }
        const Vinculacion v = Vinculacion::del_codigo(QString::fromUtf8(c.codigo));
        EXPECT_EQ(v.ip, "10.0.0.2");
        EXPECT_EQ(v.clave, "k");
        EXPECT_EQ(v.puerto, c.puerto);
        EXPECT_EQ(v.nombre, QString::fromUtf8(c.nombre));
        EXPECT_EQ(v.url(QStringLiteral("/caja/vender")),
                  QStringLiteral("http://10.0.0.2:%1/caja/vender").arg(c.puerto));
    }
}

// Follows the normal path from end to end: pair, restart from disk, load the catalogue, sell, and
// check that a further delivery pass does not sell again.
TEST_F(ClienteDeCaja, SeVinculaPorCodigoYVendeUnaSolaVez)
{
    // Without an open shift the shop refuses the sale.
    db->abrir_turno(QStringLiteral("ana"), 100.0);
    encender();
    {
        // The inner block destroys this register before the next one is built, so the second can
        // only know the pairing through the file.
        Terminal t(carpeta_terminal);
        EXPECT_FALSE(t.vinculada());
        const Vinculacion v = t.vincular(codigo());
        EXPECT_EQ(v.nombre, "Mostrador 2");
        EXPECT_EQ(v.negocio, "Papelería Ñandú");
    }
    // The key is stored protected, and read back by the next start.
    const json guardada = leer(QDir(carpeta_terminal).filePath(ARCHIVO_VINCULACION));
    EXPECT_EQ(guardada["ip"], "127.0.0.1");
    EXPECT_EQ(guardada["puerto"], puerto_);
    // The address and port are stored readable; the key must not appear in the file as it is.
    EXPECT_NE(guardada["clave"], clave.toStdString());
    Terminal t(carpeta_terminal);
    ASSERT_TRUE(t.vinculada());
    EXPECT_EQ(t.vinculacion()->clave, clave);

    EXPECT_EQ(t.datos_de_la_tienda()["negocio"], "Papelería Ñandú");
    EXPECT_EQ(t.estado()["turno_abierto"], true);
    const json catalogo = t.refrescar_catalogo();
    // The two variants made in SetUp.
    ASSERT_EQ(catalogo["articulos"].size(), 2u);
    EXPECT_EQ(t.catalogo_guardado(), catalogo);
    EXPECT_EQ(t.buscar(QStringLiteral("750100")).at(0)["variante_id"], cuaderno);

    // 2 × 25 = 50 against 60 received, and the stock goes from 10 to 8.
    const ResultadoVenta r = t.vender(venta_de(cuaderno, 2, 60));
    EXPECT_TRUE(r.entregada);
    EXPECT_FALSE(r.pendiente);
    EXPECT_FALSE(r.repetida);
    EXPECT_EQ(r.uuid.size(), 36);
    EXPECT_EQ(t.cola.size(), 0);
    // Once the last sale is delivered the queue file stays, holding an empty array.
    EXPECT_EQ(leer(t.cola.ruta()), json::array());
    EXPECT_EQ(ventas(), 1);
    EXPECT_EQ(stock(cuaderno), 8);
    const auto registrada = db->obtener_venta(r.venta_id.get<qint64>());
    EXPECT_EQ(registrada.venta->numero("total"), 50.0);
    // A pass now has nothing to send.
    EXPECT_EQ(t.entregar_pendientes(), std::make_pair(0, 0));
    EXPECT_EQ(ventas(), 1);
}

// The uuid given at the sale travels with every retry. The shop recognises it, so a sale whose
// answer was lost is confirmed with its first number instead of being recorded twice.
TEST_F(ClienteDeCaja, SinServidorLaVentaEsperaYLuegoSeEntregaUnaVezConElMismoNumero)
{
    db->abrir_turno(QStringLiteral("ana"), 0.0);
    encender();
    // Kept because the pairing made below holds this port, and the shop has to come back on it.
    const int puerto = puerto_;
    // The first answer that arrives is dropped, as if the cable had been pulled just then.
    std::atomic<int> por_perder{0};
    std::atomic<int> peticiones{0};
    // Makes the real request first and only then throws the answer away, so the shop has already
    // done the work when the register sees a failure. Requests that were not answered do not use
    // up por_perder.
    AbrirUrl abrir = [&](const std::string &url, const std::string &cuerpo, double espera, double total) {
        ++peticiones;
        RespuestaHttp r = abrir_url_por_omision(url, cuerpo, espera, total);
        if (r.contestada && por_perder > 0) {
            --por_perder;
            return RespuestaHttp{false, QStringLiteral("la conexión se cortó"), 0, {}};
        }
        return r;
    };
    Terminal t(carpeta_terminal, vinculacion(), abrir);
    // Done while the shop is still on, to leave the stored copy that the offline search needs.
    t.refrescar_catalogo();
    servidor->apagar();

    const ResultadoVenta r = t.vender(venta_de(lapiz, 3, 20));
    EXPECT_FALSE(r.entregada);
    EXPECT_TRUE(r.pendiente);
    EXPECT_EQ(t.cola.size(), 1);
    const json en_disco = leer(t.cola.ruta());
    ASSERT_EQ(en_disco.size(), 1u);
    EXPECT_EQ(en_disco[0]["uuid"], r.uuid.toStdString());
    // A network failure is not a refusal, so the queued sale carries no error.
    EXPECT_FALSE(en_disco[0].contains("error"));
    // Offline, searching falls back to the stored copy.
    EXPECT_EQ(t.buscar(QStringLiteral("lápiz")).size(), 1u);
    // The pair is sales delivered and sales refused. Without a network neither grows, and the sale
    // stays queued however many passes are made.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(t.entregar_pendientes(), std::make_pair(0, 0));
    EXPECT_EQ(t.cola.size(), 1);

    // A new process of the register over the same folder, the shop back on the same port.
    servidor.reset();
    encender(puerto);
    Terminal otra(carpeta_terminal, vinculacion(), abrir);
    ASSERT_EQ(otra.cola.size(), 1);
    // The next answer is lost: the shop records the sale, but the pass counts nothing and keeps it
    // queued.
    por_perder = 1;
    EXPECT_EQ(otra.entregar_pendientes(), std::make_pair(0, 0));
    EXPECT_EQ(ventas(), 1); // it arrived; the register does not know it yet
    EXPECT_EQ(otra.cola.size(), 1);
    // The number the shop gave on the delivery whose answer was lost; the retry must end on this
    // same one.
    const qint64 numero = db->conn->escalar("SELECT MAX(id) FROM ventas").toLongLong();
    // The repeated uuid counts as delivered, so the sale leaves the queue while the shop still has
    // one row and has taken the stock once: 100 − 3 = 97.
    EXPECT_EQ(otra.entregar_pendientes(), std::make_pair(1, 0));
    EXPECT_EQ(otra.cola.size(), 0);
    EXPECT_EQ(ventas(), 1);
    EXPECT_EQ(stock(lapiz), 97);
    EXPECT_EQ(db->sync_operacion(r.uuid)->entero("entidad_id"), numero);

    // The sale's own answer lost: queued, and the pass finds the same number.
    por_perder = 1;
    // Here the loss happens inside vender itself: the shop already has two sales while the
    // register reports this one as pending.
    const ResultadoVenta perdida = otra.vender(venta_de(lapiz, 1, 5));
    EXPECT_TRUE(perdida.pendiente);
    EXPECT_EQ(ventas(), 2);
    EXPECT_EQ(otra.entregar_pendientes(), std::make_pair(1, 0));
    EXPECT_EQ(otra.cola.size(), 0);
    EXPECT_EQ(ventas(), 2);
    EXPECT_EQ(stock(lapiz), 96);
}

// With no network, trying every queued sale would cost one wait per sale, so a pass gives up at
// the first failure.
TEST_F(ClienteDeCaja, UnaPasadaSinRedSeDetieneEnLaPrimera)
{
    int peticiones = 0;
    AbrirUrl sin_red = [&](const std::string &, const std::string &, double, double) {
        ++peticiones;
        return RespuestaHttp{false, QStringLiteral("no aceptó la conexión"), 0, {}};
    };
    Terminal t(carpeta_terminal, vinculacion(), sin_red);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(t.vender(venta_de(lapiz, 1, 10)).pendiente);
    // The three sales above made requests of their own; only those of the pass are to be counted.
    peticiones = 0;
    EXPECT_EQ(t.entregar_pendientes(), std::make_pair(0, 0));
    EXPECT_EQ(peticiones, 1);
    EXPECT_EQ(t.cola.size(), 3);
    // A call that has no queue behind it throws the network failure, with the opener's reason at
    // the end of the sentence.
    try {
        t.datos_de_la_tienda();
        ADD_FAILURE();
    } catch (const SinRed &e) {
        EXPECT_EQ(e.mensaje(), "No se pudo hablar con el servidor: no aceptó la conexión");
    }
}

// A refusal differs from a network failure: the sale throws, stays queued with its reason and its
// count of attempts, and a pass carries on with the ones behind it.
TEST_F(ClienteDeCaja, LaVentaRechazadaQuedaConSuMotivoYNoDetieneALasDemas)
{
    encender();
    Terminal t(carpeta_terminal, vinculacion());
    const QString sin_turno = QStringLiteral(
        "No hay turno de caja abierto en el servidor. Ábrelo allá y la terminal entrega lo que "
        "tenga pendiente.");
    try {
        t.vender(venta_de(cuaderno, 1, 25));
        ADD_FAILURE();
    } catch (const Rechazada &e) {
        EXPECT_EQ(e.mensaje(), sin_turno);
    }
    // Still no shift, so the second figure, refused, is 1. The attempts reach 2: one from the sale
    // itself and one from this pass.
    EXPECT_EQ(t.entregar_pendientes(), std::make_pair(0, 1));
    ASSERT_EQ(t.cola.atoradas().size(), 1u);
    EXPECT_EQ(t.cola.atoradas()[0]["intentos"], 2);
    EXPECT_EQ(t.cola.atoradas()[0]["error"], sin_turno.toStdString());

    // Shift open: a pass over three where the middle one is short of money.
    db->abrir_turno(QStringLiteral("ana"), 0.0);
    // 2 × 25 = 50 with only 10 received.
    try {
        t.vender(venta_de(cuaderno, 2, 10));
        ADD_FAILURE();
    } catch (const Rechazada &e) {
        EXPECT_EQ(e.mensaje(), "El monto recibido es menor al total de la venta.");
    }
    AbrirUrl apagado = [](const std::string &, const std::string &, double, double) {
        return RespuestaHttp{false, QStringLiteral("apagado"), 0, {}};
    };
    // A second register over the same folder writes to the same queue file; its dead opener leaves
    // a good sale behind the refused one.
    Terminal sin_red(carpeta_terminal, vinculacion(), apagado);
    EXPECT_TRUE(sin_red.vender(venta_de(lapiz, 2, 9)).pendiente);
    // Built once the three sales are on disk, so that it reads them all.
    Terminal otra(carpeta_terminal, vinculacion());
    ASSERT_EQ(otra.cola.size(), 3);
    // In queue order: one notebook paid with 25 goes through now that the shift is open, two paid
    // with 10 are refused again, and two pencils at 4.50 paid with exactly 9 go through.
    EXPECT_EQ(otra.entregar_pendientes(), std::make_pair(2, 1));
    ASSERT_EQ(otra.cola.size(), 1);
    // One attempt at the sale and one in the pass.
    EXPECT_EQ(otra.cola.ventas()[0]["intentos"], 2);
    EXPECT_EQ(ventas(), 2);
    EXPECT_EQ(stock(cuaderno), 9);
    EXPECT_EQ(stock(lapiz), 98);
}

TEST_F(ClienteDeCaja, LosRechazosDelServidorLleganConSuTexto)
{
    encender();
    // Changed while the server is running: it still answers, but no longer serves a register.
    servidor->set_modo(servidor_cobranza::MODO_INVENTARIO);
    Vinculacion otra_clave = vinculacion();
    otra_clave.clave = QStringLiteral("no-es-la-clave");
    struct Caso
    {
        std::optional<Vinculacion> vinculacion;
        QString error;
    };
    // The first case has no pairing at all, the second has a correct key but meets a shop in
    // inventory mode.
    const std::vector<Caso> casos = {
        {std::nullopt, QStringLiteral("Esta computadora todavía no está vinculada con el servidor. "
                                      "Escanea el código.")},
        {vinculacion(), QStringLiteral("Esta vinculación no es de caja.")},
    };
    for (const auto &c : casos) {
        Terminal t(carpeta_terminal, c.vinculacion);
        try {
            t.estado();
            ADD_FAILURE();
        } catch (const Rechazada &e) {
            EXPECT_EQ(e.mensaje(), c.error);
        }
        // A search refused by the shop is not answered from the stored copy.
        EXPECT_THROW(t.buscar(QStringLiteral("lápiz")), Rechazada);
    }
    // An error status without a readable reason.
    AbrirUrl mudo = [](const std::string &, const std::string &, double, double) {
        // Answered, but with a body that is not JSON, so the message falls back to the status
        // number.
        return RespuestaHttp{true, {}, 502, "<html>"};
    };
    Terminal t(carpeta_terminal, vinculacion(), mudo);
    try {
        t.estado();
        ADD_FAILURE();
    } catch (const Rechazada &e) {
        EXPECT_EQ(e.mensaje(), "El servidor rechazó la petición (502).");
    }
}

// Works on the stored file alone; no server is started.
TEST_F(ClienteDeCaja, LaCopiaDelCatalogoBuscaSinRed)
{
    Terminal t(carpeta_terminal, vinculacion());
    // With no file yet, the caller gets an empty catalogue with both fields present instead of an
    // exception.
    EXPECT_EQ(t.catalogo_guardado(), json({{"articulos", json::array()}, {"fecha", ""}}));
    // Valid JSON without the expected fields must also give an empty date.
    escribir_bytes(QDir(carpeta_terminal).filePath(ARCHIVO_CATALOGO), "{}");
    EXPECT_EQ(t.catalogo_guardado()["fecha"], "");
    // The rows leave out some fields, and the last has a null code, so the search has to cope with
    // absent and null values.
    escribir_bytes(QDir(carpeta_terminal).filePath(ARCHIVO_CATALOGO), R"({"fecha": "2026-12-26 09:00:00", "ok": true, "articulos": [
        {"variante_id": 1, "nombre": "Lápiz HB", "codigo": "750200", "categoria": "Escritura"},
        {"variante_id": 2, "nombre": "Goma", "descripcion": "blanca"},
        {"variante_id": 3, "nombre": "LAPICERO azul", "codigo": null}]})");
    struct Caso
    {
        const char *texto;
        std::vector<int> ids;
    };
    // Letter case is ignored but accents are not: "lapiz" finds nothing, and "lap" finds only
    // LAPICERO because Lápiz has an á. Part of a code, a description or a category is enough, and
    // a blank text finds nothing rather than everything.
    const std::vector<Caso> casos = {
        {"  ", {}},   {"lápiz", {1}},    {"LÁPIZ", {1}}, {"lapiz", {}},
        {"lap", {3}}, {"7502", {1}},     {"BLANCA", {2}}, {"escri", {1}},
    };
    for (const auto &c : casos) {
        std::vector<int> ids;
        for (const auto &a : t.buscar_en_la_foto(QString::fromUtf8(c.texto)))
            ids.push_back(a["variante_id"].get<int>());
        EXPECT_EQ(ids, c.ids) << c.texto;
    }
}

// Exercises the queue without a register around it, checking the file after the changes rather
// than only the object.
TEST_F(ClienteDeCaja, LaColaReemplazaPorUuidYAnotaLosIntentos)
{
    Cola c(QDir(carpeta_terminal).filePath(ARCHIVO_COLA));
    // The uuid is what the queue replaces, marks and removes by, so a sale without one is not
    // accepted.
    EXPECT_THROW(c.guardar(json{{"fecha", "x"}}), ErrorValidacion);
    c.guardar(json{{"uuid", "u1"}, {"recibido", 1}});
    c.guardar(json{{"uuid", "u2"}, {"recibido", 2}});
    // Same uuid as the first: it takes that sale's place in the list, so u1 stays ahead of u2 and
    // the size stays 2.
    c.guardar(json{{"uuid", "u1"}, {"recibido", 3}});
    c.anotar_error(QStringLiteral("u2"), QStringLiteral("uno"));
    c.anotar_error(QStringLiteral("u2"), QStringLiteral("dos"));
    // An unknown uuid adds nothing and does not throw.
    c.anotar_error(QStringLiteral("nadie"), QStringLiteral("tres"));
    const json lista = leer(c.ruta());
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0]["recibido"], 3);
    // The last reason replaces the earlier one, while the attempts add up.
    EXPECT_EQ(lista[1]["error"], "dos");
    EXPECT_EQ(lista[1]["intentos"], 2);
    EXPECT_EQ(Cola(c.ruta()).ventas(), lista);
    c.quitar(QStringLiteral("u1"));
    EXPECT_EQ(Cola(c.ruta()).size(), 1);
}

TEST_F(ClienteDeCaja, UnaColaIlegibleSeApartaSinPerderla)
{
    const QString ruta = QDir(carpeta_terminal).filePath(ARCHIVO_COLA);
    // Four kinds of damage: JSON cut short, an object where a list belongs, an empty file, and a
    // list whose elements are not sales.
    for (const QByteArray &bytes : {QByteArray("[{\"uuid\": \"u1\", "), QByteArray("{\"uuid\": 1}"),
                                    QByteArray(""), QByteArray("[1, 2]")}) {
        escribir_bytes(ruta, bytes);
        Terminal t(carpeta_terminal, vinculacion(),
                   [](const std::string &, const std::string &, double, double) {
                       return RespuestaHttp{false, QStringLiteral("apagado"), 0, {}};
                   });
        // The register starts with an empty queue, while the unreadable bytes are kept untouched
        // under another name for someone to recover.
        EXPECT_EQ(t.cola.size(), 0);
        const QString aparte = t.cola.apartado();
        ASSERT_FALSE(aparte.isEmpty()) << bytes.constData();
        EXPECT_TRUE(aparte.startsWith(ruta + QStringLiteral(".danado-")));
        QFile f(aparte);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes);
        EXPECT_FALSE(QFile::exists(ruta));
        // With the damaged file out of the way, the next sale starts a new queue at the usual
        // path.
        EXPECT_TRUE(t.vender(venta_de(lapiz, 1, 10)).pendiente);
        EXPECT_EQ(leer(ruta).size(), 1u);
        QFile::remove(ruta);
    }
    // One file per round: the names must differ even though the rounds follow each other at once,
    // or one damaged queue would overwrite another.
    EXPECT_EQ(QDir(carpeta_terminal)
                  .entryList({QStringLiteral("ventas_pendientes.json.danado-*")})
                  .size(),
              4);
}

TEST_F(ClienteDeCaja, SiLaColaNoSePuedeEscribirLaVentaNoSeManda)
{
    // The register's folder is a file: nothing can be written under it.
    escribir_bytes(carpeta_terminal, "estorbo");
    int peticiones = 0;
    Terminal t(carpeta_terminal, vinculacion(),
               [&](const std::string &, const std::string &, double, double) {
                   ++peticiones;
                   return RespuestaHttp{false, QStringLiteral("apagado"), 0, {}};
               });
    // The sale is written to the queue before anything is sent. If that write fails, vender throws
    // and no request goes out, so the shop cannot hold a sale the register has no record of.
    EXPECT_THROW(t.vender(venta_de(lapiz, 1, 10)), ErrorDeArchivo);
    EXPECT_EQ(peticiones, 0);
    // The failed sale must not linger in memory either, or a later pass could send it.
    EXPECT_EQ(t.cola.size(), 0);
}

// Both threads share one Cola, whose guardar changes the list and rewrites the file; without
// exclusion, one thread's write could drop the other's sale.
TEST_F(ClienteDeCaja, DosHilosQueGuardanALaVezNoPierdenVentas)
{
    Cola c(QDir(carpeta_terminal).filePath(ARCHIVO_COLA));
    // The uuids run a0 to a149 and b0 to b149. None repeats, so none replaces another and exactly
    // 300 must remain.
    auto guardar = [&](char quien) {
        for (int i = 0; i < 150; ++i)
            c.guardar(json{{"uuid", std::string(1, quien) + std::to_string(i)}});
    };
    std::thread a(guardar, 'a'), b(guardar, 'b');
    a.join();
    b.join();
    EXPECT_EQ(c.size(), 300);
    EXPECT_EQ(leer(c.ruta()).size(), 300u);
}

// A child process saves sales without pause and reports each through a pipe once guardar has
// returned; the parent kills it at a random moment and reads the queue. A sale that was reported
// has to be there, in that round and in every later one.
TEST_F(ClienteDeCaja, UnProcesoMatadoMientrasEscribeNuncaPierdeUnaVentaCobrada)
{
    const QString ruta = QDir(carpeta_terminal).filePath(ARCHIVO_COLA);
    std::set<std::string> cobradas;
    // A fixed seed repeats the same series of delays, although the point where each kill lands
    // still depends on the machine.
    std::mt19937 azar(22);
    // First number not yet used. Reusing one would replace a queued sale and hide a loss.
    int siguiente = 0;
    for (int ronda = 0; ronda < 40; ++ronda) {
        int tubo[2];
        ASSERT_EQ(::pipe(tubo), 0);
        const pid_t hijo = ::fork();
        ASSERT_GE(hijo, 0);
        if (hijo == 0) {
            ::close(tubo[0]);
            // Opens the queue the previous round's kill left behind; exit code 3 tells the parent
            // it was found unreadable. The child leaves with _exit so that it does not run the
            // test program's own shutdown.
            Cola c(ruta);
            if (!c.apartado().isEmpty())
                ::_exit(3);
            // Has no end of its own: the child stops when it is killed or when a check fails.
            for (int i = siguiente;; ++i) {
                // The 2000 bytes of padding make each write longer, so that a kill lands inside
                // one more often.
                c.guardar(json{{"uuid", "venta-" + std::to_string(i)},
                               {"carrito", json::array({{{"variante_id", 1}, {"cantidad", 1}}})},
                               {"relleno", std::string(2000, 'x')}});
                // Charged: only now would the cashier see it.
                const int32_t n = i;
                // Four bytes go into a pipe in one piece, so a kill cannot leave half a number for
                // the parent to read.
                if (::write(tubo[1], &n, sizeof n) != sizeof n)
                    ::_exit(4);
            }
        }
        ::close(tubo[1]);
        // At least one sale charged in every round, however slow the disk is today.
        int32_t primera;
        // Waits for the first report. If the child dies before it, the read returns 0 and the
        // assertion fails instead of hanging.
        ASSERT_EQ(::read(tubo[0], &primera, sizeof primera), ssize_t(sizeof primera));
        cobradas.insert("venta-" + std::to_string(primera));
        siguiente = std::max(siguiente, primera + 1);
        // Between 0 and just under 20 ms.
        std::this_thread::sleep_for(std::chrono::microseconds(azar() % 20000));
        ::kill(hijo, SIGKILL);
        int estado = 0;
        ::waitpid(hijo, &estado, 0);
        // Tells a child killed by the signal from one that left by itself with code 3 or 4.
        ASSERT_TRUE(WIFSIGNALED(estado)) << "el hijo terminó solo: " << WEXITSTATUS(estado);
        int32_t n;
        // Reports sent before the kill remain in the pipe and are drained here. The loop ends only
        // because the parent closed its own writing end; otherwise the read would wait forever.
        while (::read(tubo[0], &n, sizeof n) == sizeof n) {
            cobradas.insert("venta-" + std::to_string(n));
            siguiente = std::max(siguiente, n + 1);
        }
        ::close(tubo[0]);
        // The queue reads whole, and holds every sale that was reported charged.
        Cola leida(ruta);
        // A kill in the middle of a write must leave a file that still reads, not one that is set
        // aside.
        ASSERT_TRUE(leida.apartado().isEmpty()) << "ronda " << ronda;
        std::set<std::string> en_cola;
        for (const auto &v : leida.ventas())
            en_cola.insert(v["uuid"].get<std::string>());
        // Checked in one direction only: the queue may hold one sale more, saved just before the
        // kill and never reported.
        for (const auto &u : cobradas)
            ASSERT_TRUE(en_cola.count(u)) << u << " perdida en la ronda " << ronda;
        // Counts that unreported sale too. Numbers run from 0 without gaps, so the size is the
        // next free one: with 0 to 7 saved and only 0 to 6 reported, siguiente goes from 7 to 8.
        siguiente = std::max(siguiente, int(en_cola.size()));
    }
    // Each of the 40 rounds reported at least one number not used before.
    EXPECT_GE(cobradas.size(), 40u);
}

// The queue belongs to the folder and not to a pairing: a sale made under an old address is
// delivered to whichever shop is paired next.
TEST_F(ClienteDeCaja, VincularOtraVezConservaLaColaYLaEntregaAlNuevoServidor)
{
    db->abrir_turno(QStringLiteral("ana"), 0.0);
    encender();
    Vinculacion vieja;
    vieja.ip = QStringLiteral("127.0.0.1");
    vieja.puerto = 9; // nobody listens there
    vieja.clave = QStringLiteral("otra");
    Terminal t(carpeta_terminal, vieja,
               [](const std::string &, const std::string &, double, double) {
                   return RespuestaHttp{false, QStringLiteral("no aceptó la conexión"), 0, {}};
               });
    EXPECT_TRUE(t.vender(venta_de(lapiz, 2, 9)).pendiente);
    // Built without a pairing over the same folder, so the pending sale comes from the disk.
    Terminal nueva(carpeta_terminal);
    ASSERT_EQ(nueva.cola.size(), 1);
    nueva.vincular(codigo());
    EXPECT_EQ(nueva.entregar_pendientes(), std::make_pair(1, 0));
    EXPECT_EQ(ventas(), 1);
    EXPECT_EQ(stock(lapiz), 98);
}

TEST_F(ClienteDeCaja, SiLaClaveNoSePuedeProtegerNoSeVincula)
{
    encender();
    Terminal t(carpeta_terminal);
    secretos.romper();
    // Any exception will do; what matters is that the failed pairing leaves nothing in memory or
    // on disk.
    EXPECT_THROW(t.vincular(codigo()), std::exception);
    EXPECT_FALSE(t.vinculada());
    EXPECT_FALSE(QFile::exists(QDir(carpeta_terminal).filePath(ARCHIVO_VINCULACION)));
}

// The register charges what the shop records: the same pricer with the promotions its catalogue
// carried, the same whole pesos. Each ticket below is hand arithmetic.
TEST_F(ClienteDeCaja, LaTerminalCobraElTotalQueRegistraLaTienda)
{
    const qint64 libreta = variante(producto(QStringLiteral("Libreta"), 42.0), 50);
    const qint64 goma = variante(producto(QStringLiteral("Goma"), 0.5), 50);
    // Sold by the metre, so its line can carry a fraction such as 1.25.
    const qint64 liston = variante(
        producto(QStringLiteral("Listón"), 18.0, 0.0, QString(), QStringLiteral("metro")), 50);
    const qint64 marcador_p = producto(QStringLiteral("Marcador"), 12.35);
    const qint64 marcador = variante(marcador_p, 50);
    const qint64 folder =
        variante(producto(QStringLiteral("Folder"), 7.25, 0.0, QStringLiteral("Escolar")), 50);
    db->agregar_promocion_producto(marcador_p, QStringLiteral("PORCENTAJE_PRODUCTO"), 10.0);
    // A day 2x1 of one category: only a line that carries its category takes it.
    db->agregar_promocion_dia({}, {}, QStringLiteral("CATEGORIA"), QStringLiteral("Escolar"), {},
                              {}, {}, {}, QStringLiteral("2X1"));
    db->abrir_turno(QStringLiteral("ana"), 0.0);
    encender();
    Terminal t(carpeta_terminal, vinculacion());
    const json catalogo = t.refrescar_catalogo();
    // The 10 % on the marker and the day 2x1; the register can only quote the same total if both
    // came with the catalogue.
    EXPECT_EQ(catalogo["promociones"].size(), 2u);
    // Looks the variant up in the downloaded catalogue, so the price and category used for quoting
    // are those the register has. Returns null when it is absent, which the caller's assertion
    // catches.
    auto articulo = [&](qint64 v) {
        for (const auto &a : catalogo["articulos"])
            if (a["variante_id"] == v)
                return a;
        return json();
    };

    struct Caso
    {
        const char *que;
        std::vector<std::pair<qint64, double>> lineas;
        double recibido;
        double total;
        double cambio;
    };
    // The total is rounded to whole pesos once, over the sum, with halves going up: 42.50 gives 43
    // and 22.50 gives 23. The folder case shows the order: 14.50 + 0.50 is exactly 15, whereas
    // rounding each line first would give 15 + 1 = 16. In the last case 11.615 becomes 12, which
    // the 12 received just cover.
    const std::vector<Caso> casos = {
        {"42.00 + 0.50 = 42.50", {{libreta, 1}, {goma, 1}}, 100, 43.0, 57.0},
        {"1.25 m × 18.00 = 22.50", {{liston, 1.25}}, 50, 23.0, 27.0},
        {"3 × 12.35 − 10 % = 33.345", {{marcador, 3}}, 40, 33.0, 7.0},
        {"2x1 of 3 × 7.25 = 14.50, + 0.50", {{folder, 3}, {goma, 1}}, 20, 15.0, 5.0},
        {"11.115 + 0.50 = 11.615", {{marcador, 1}, {goma, 1}}, 12, 12.0, 0.0},
    };
    for (const Caso &c : casos) {
        QList<LineaACobrar> lineas;
        json carrito = json::array();
        for (const auto &[v, cantidad] : c.lineas) {
            const json a = articulo(v);
            ASSERT_TRUE(a.is_object()) << c.que;
            const QString categoria = QString::fromStdString(a["categoria"].get<std::string>());
            // An article without a category is passed as a null string instead of an empty one.
            lineas.append({a["producto_id"].get<qint64>(),
                           categoria.isEmpty() ? QString() : categoria, cantidad,
                           a["precio"].get<double>()});
            carrito.push_back({{"variante_id", v}, {"cantidad", cantidad}});
        }
        // The register's own quote, made before selling; the total in the shop's answer and the
        // one in its database must then match it.
        EXPECT_EQ(t.cotizar(lineas).total, c.total) << c.que;
        const ResultadoVenta r = t.vender(json{{"carrito", carrito},
                                               {"metodo_pago", "Efectivo"},
                                               {"recibido", c.recibido},
                                               {"cliente", "Público general"}});
        ASSERT_TRUE(r.entregada) << c.que;
        ASSERT_TRUE(r.total.has_value()) << c.que;
        EXPECT_EQ(*r.total, c.total) << c.que;
        const auto v = db->obtener_venta(r.venta_id.get<qint64>()).venta;
        EXPECT_EQ(v->numero("total"), c.total) << c.que;
        // Change is taken from the rounded total: 100 − 43 = 57.
        EXPECT_EQ(v->numero("cambio"), c.cambio) << c.que;
    }
}

// A shop that took the connection and does not answer holds a sale or a search no longer than
// the client's time-out; the sale stays queued and the failure says the shop did not answer.
TEST_F(ClienteDeCaja, UnaTiendaColgadaNoDetieneLaVentaMasQueElPlazo)
{
    ServidorMudo mudo;
    ASSERT_GT(mudo.puerto(), 0);
    Vinculacion v = vinculacion();
    v.puerto = mudo.puerto();
    Terminal t(carpeta_terminal, v);
    // ESPERA_SEGUNDOS in milliseconds, to compare with the timer.
    const qint64 plazo_ms = qint64(ESPERA_SEGUNDOS * 1000);

    QElapsedTimer reloj;
    reloj.start();
    const ResultadoVenta r = t.vender(venta_de(cuaderno, 1, 30));
    const qint64 venta_ms = reloj.elapsed();
    EXPECT_TRUE(r.pendiente);
    EXPECT_FALSE(r.entregada);
    ASSERT_TRUE(r.sin_red.has_value());
    // Separates a shop that accepted the connection and stayed silent from one that could not be
    // reached.
    EXPECT_TRUE(r.sin_red->no_contesta());
    EXPECT_EQ(r.sin_red->mensaje(),
              QStringLiteral("No se pudo hablar con el servidor: el servidor 127.0.0.1 no "
                             "contestó a tiempo"));
    EXPECT_EQ(t.cola.size(), 1);
    // The lower limit, with 100 ms of slack, shows that the client really waited; the upper one
    // leaves 3 s for a slow machine but would catch a second full wait if that were longer.
    EXPECT_GE(venta_ms, plazo_ms - 100);
    EXPECT_LT(venta_ms, plazo_ms + 3000);

    reloj.restart();
    std::optional<SinRed> sin_red;
    // Offline, buscar does not throw: it answers from the stored copy, here empty, and hands the
    // network failure back through the second argument.
    EXPECT_TRUE(t.buscar(QStringLiteral("cuaderno"), &sin_red).empty()); // no stored copy
    EXPECT_LT(reloj.elapsed(), plazo_ms + 3000);
    ASSERT_TRUE(sin_red.has_value());
    EXPECT_TRUE(sin_red->no_contesta());
}
