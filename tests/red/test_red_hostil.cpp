// Both LAN servers on 127.0.0.1 against peers a hostile Wi-Fi may hold: payloads nested without
// end inside a good envelope, peers that trickle their bytes or hold many connections, and a
// quick restart after many syncs.
#include "comun/comun_ventas.h"
#include "comun/secretos_prueba.h"
#include "dispositivo.h"
#include "goteros.h"
#include "nucleo/fernet.h"
#include "red/servidor_cobranza.h"
#include "red/servidor_http_cobranza.h"
#include "red/servidor_http_lan.h"
#include "red/servidor_movil.h"

#include <QDateTime>
#include <atomic>
#include <poll.h>
#include <thread>

using nlohmann::json;
using servidor_cobranza::ServidorCobranza;
using servidor_movil::ServidorMovil;

namespace {

// A valid envelope whose payload, written by hand, nests `niveles` deep: objects or arrays.
std::string sobre_hondo(const QString &clave, int niveles, bool objetos)
{
    std::string texto;
    texto.reserve(size_t(niveles) * (objetos ? 6 : 2) + 8);
    // The payload is an object, as every envelope's is; what it carries nests.
    texto += "{\"x\":";
    for (int i = 0; i < niveles; ++i)
        texto += objetos ? "{\"a\":" : "[";
    texto += "1";
    for (int i = 0; i < niveles; ++i)
        texto += objetos ? "}" : "]";
    texto += "}";
    const QString llave = sincronizacion::llave_de_sesion(clave);
    const auto token = fernet::cifrar(llave.toLatin1(), QByteArray::fromStdString(texto),
                                      QDateTime::currentSecsSinceEpoch());
    return R"({"tipo": "caja_peticion", "version": 1, "cifrado": {"kdf": "sha256-directo"}, "carga": ")"
           + token->toStdString() + "\"}";
}

// The deepest payload of `sobre_hondo` whose envelope fits in `limite` bytes: the token is the
// Base64 of 57 bytes plus the text padded to 16, and the envelope adds under 100 bytes.
int niveles_que_caben(std::size_t limite, bool objetos)
{
    const double texto = (double(limite) - 100) * 3 / 4 - 57 - 16 - 8;
    return int(texto / (objetos ? 6 : 2));
}

std::string post_crudo(const std::string &ruta, const std::string &cuerpo)
{
    return "POST " + ruta + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(cuerpo.size())
           + "\r\n\r\n" + cuerpo;
}

} // namespace

class RedHostil : public ConTienda
{
protected:
    void SetUp() override
    {
        ConTienda::SetUp();
        cuaderno = variante(producto(QStringLiteral("Cuaderno"), 25.0, 12.0), 100);
        empleado(QStringLiteral("ana"), QStringLiteral("Ana López"));
        db->abrir_turno(QStringLiteral("ana"), 0.0);
        clave_tienda = servidor_cobranza::clave_de_vinculacion(*db);
        clave_movil = servidor_movil::clave_de_vinculacion(*db);
    }
    void TearDown() override
    {
        tienda.reset();
        movil.reset();
        ConTienda::TearDown();
    }
    std::unique_ptr<ServidorCobranza> nueva_tienda(int puerto = 0)
    {
        ServidorCobranza::Opciones o;
        o.puerto_mostrador = puerto;
        o.anfitrion = QStringLiteral("127.0.0.1");
        o.modo = servidor_cobranza::MODO_INVENTARIO_Y_CAJA;
        o.empleado_getter = [] { return QStringLiteral("ana"); };
        return std::make_unique<ServidorCobranza>(*db, o);
    }
    std::unique_ptr<ServidorMovil> nuevo_movil(int puerto = 0)
    {
        return std::make_unique<ServidorMovil>(*db, puerto, ServidorMovil::RutaDelLogo{},
                                               QStringLiteral("127.0.0.1"));
    }
    void encender_ambos()
    {
        tienda = nueva_tienda();
        tienda->encender();
        movil = nuevo_movil();
        movil->encender();
    }
    json venta(int n)
    {
        return json{{"uuid", "venta-hostil-" + std::to_string(n)},
                    {"carrito", json::array({{{"variante_id", cuaderno}, {"cantidad", 1}}})},
                    {"metodo_pago", "Efectivo"},
                    {"recibido", 25}};
    }
    qint64 ventas() { return db->conn->escalar("SELECT COUNT(*) FROM ventas").toLongLong(); }

    CarpetaDeSecretos secretos;
    qint64 cuaderno = 0;
    QString clave_tienda, clave_movil;
    std::unique_ptr<ServidorCobranza> tienda;
    std::unique_ptr<ServidorMovil> movil;
};

TEST_F(RedHostil, UnaCargaHondaEnUnSobreBuenoEsUn400YNadaSeCae)
{
    encender_ambos();
    struct Ruta
    {
        int puerto;
        QString clave;
        std::string ruta;
        std::size_t limite;
    };
    std::vector<Ruta> rutas;
    for (const QString &r : servidor_cobranza::RUTAS_CAJA)
        rutas.push_back({tienda->puerto(), clave_tienda, a_std(r), servidor_cobranza::MAX_BYTES_CAJA});
    for (const QString &r : servidor_cobranza::RUTAS_INVENTARIO)
        rutas.push_back({tienda->puerto(), clave_tienda, a_std(r), servidor_cobranza::MAX_BYTES_INVENTARIO});
    rutas.push_back({movil->puerto(), clave_movil, a_std(servidor_movil::RUTA_FOTO), servidor_movil::MAX_BYTES_PEDIDO});
    rutas.push_back({movil->puerto(), clave_movil, a_std(servidor_movil::RUTA_BANDEJA), servidor_movil::MAX_BYTES_BANDEJA});

    int probadas = 0;
    for (const Ruta &r : rutas) {
        Dispositivo d(r.puerto, r.clave);
        for (const bool objetos : {true, false}) {
            // A hundred thousand and a million levels where the route lets them in, else as
            // deep as it does.
            std::vector<int> hondos;
            for (int n : {100000, 1000000})
                if (n <= niveles_que_caben(r.limite, objetos))
                    hondos.push_back(n);
            if (hondos.empty())
                hondos.push_back(niveles_que_caben(r.limite, objetos));
            for (int niveles : hondos) {
                const RespuestaHttp resp = d.crudo(post_crudo(r.ruta, sobre_hondo(r.clave, niveles, objetos)));
                EXPECT_EQ(resp.estado, 400) << r.ruta << " " << niveles << (objetos ? " objetos" : " listas");
                EXPECT_EQ(resp.cuerpo.value("error", ""), "Lo que llegó no se entiende.") << r.ruta;
                ++probadas;
            }
            // The envelope itself nested as deep.
            const int n = std::min(200000, int(r.limite / (objetos ? 6 : 2)) - 8);
            std::string hondo;
            for (int i = 0; i < n; ++i)
                hondo += objetos ? "{\"a\":" : "[";
            hondo += "1";
            hondo += std::string(size_t(n), objetos ? '}' : ']');
            const RespuestaHttp resp = d.crudo(post_crudo(r.ruta, hondo));
            EXPECT_EQ(resp.estado, 400) << r.ruta;
            EXPECT_EQ(resp.cuerpo.value("error", ""), "Lo que llegó no se entiende.") << r.ruta;
        }
        EXPECT_EQ(d.get("/quien").estado, 200) << r.ruta;
    }
    EXPECT_GE(probadas, 2 * int(rutas.size()));
    // Both servers still serve, and nothing was sold.
    EXPECT_EQ(Dispositivo(tienda->puerto(), clave_tienda).enviar("/caja/estado", json::object()).cuerpo["turno_abierto"], true);
    EXPECT_EQ(Dispositivo(movil->puerto(), clave_movil).enviar("/movil/foto", json::object()).estado, 200);
    EXPECT_EQ(ventas(), 0);
}

TEST_F(RedHostil, MientrasUnoGoteaLosDemasSonAtendidos)
{
    encender_ambos();
    for (const bool es_tienda : {true, false}) {
        const int puerto = es_tienda ? tienda->puerto() : movil->puerto();
        // More tricklers than one peer may hold, on the server's busiest routes.
        Goteros goteros(puerto, es_tienda ? "/caja/vender" : "/movil/bandeja", 20);
        Dispositivo d(puerto, es_tienda ? clave_tienda : clave_movil);
        int atendidas = 0;
        for (int i = 0; i < 20; ++i) {
            if (d.get("/quien").estado == 200)
                ++atendidas;
            if (es_tienda) {
                const RespuestaHttp r = d.enviar("/caja/vender", venta(i));
                if (r.estado == 200 && r.cuerpo.value("ok", false))
                    ++atendidas;
            } else {
                const RespuestaHttp r = d.enviar("/movil/foto", json::object());
                if (r.estado == 200 && r.cuerpo.contains("productos"))
                    ++atendidas;
            }
        }
        EXPECT_EQ(atendidas, 40) << (es_tienda ? "tienda" : "teléfonos");
    }
    EXPECT_EQ(ventas(), 20);
}

TEST_F(RedHostil, UnaPeticionQueNuncaTerminaSeCorta)
{
    encender_ambos();
    for (const int puerto : {tienda->puerto(), movil->puerto()}) {
        const int s = conectar_desde("127.0.0.2", puerto);
        ASSERT_GE(s, 0);
        const std::string cabeza = "POST /caja/estado HTTP/1.1\r\nHost: x\r\nContent-Length: 900\r\n\r\n{";
        ASSERT_GT(::send(s, cabeza.data(), cabeza.size(), MSG_NOSIGNAL), 0);
        // One byte every 100 ms would keep a per-read time-out waiting for ever; the whole
        // request has its deadline. The bound here is only how long the test is willing to wait.
        bool cortada = false;
        for (int i = 0; i < 600 && !cortada; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            pollfd p{s, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0 || ::send(s, " ", 1, MSG_NOSIGNAL) != 1)
                cortada = true;
        }
        EXPECT_TRUE(cortada) << puerto;
        soltar(s);
    }
}

TEST_F(RedHostil, UnParConCientosDeConexionesNoLeQuitaSuTurnoAOtro)
{
    encender_ambos();
    for (const int puerto : {tienda->puerto(), movil->puerto()}) {
        // Connections that send nothing, more than the server holds in all.
        std::vector<int> abiertas;
        for (int i = 0; i < http_lan::ServidorHttpLan::MAXIMO_DE_CONEXIONES + 40; ++i) {
            const int s = conectar_desde("127.0.0.3", puerto);
            if (s >= 0)
                abiertas.push_back(s);
        }
        Dispositivo d(puerto, QString());
        int atendidas = 0;
        for (int i = 0; i < 10; ++i)
            if (d.get("/quien").estado == 200)
                ++atendidas;
        EXPECT_EQ(atendidas, 10) << puerto;
        for (int s : abiertas)
            soltar(s);
    }
}

TEST_F(RedHostil, TrasCienSincronizacionesAmbosPuertosSeVuelvenAAbrirEnSeguida)
{
    encender_ambos();
    const int puerto_tienda = tienda->puerto();
    const int puerto_movil = movil->puerto();
    Dispositivo telefono(puerto_movil, clave_movil);
    Dispositivo caja(puerto_tienda, clave_tienda);
    std::string huella;
    for (int i = 0; i < 100; ++i) {
        const RespuestaHttp r = telefono.enviar("/movil/foto", huella.empty() ? json::object() : json{{"huella", huella}});
        ASSERT_EQ(r.estado, 200);
        huella = r.cuerpo["huella"].get<std::string>();
        ASSERT_EQ(caja.enviar("/caja/estado", json::object()).estado, 200);
    }
    // Closed by the servers first, so their side of each connection lingers a while.
    tienda->apagar();
    movil->apagar();
    tienda = nueva_tienda(puerto_tienda);
    movil = nuevo_movil(puerto_movil);
    ASSERT_NO_THROW(tienda->encender());
    ASSERT_NO_THROW(movil->encender());
    EXPECT_EQ(Dispositivo(puerto_movil, clave_movil).get("/quien").estado, 200);
    EXPECT_EQ(Dispositivo(puerto_tienda, clave_tienda).get("/quien").estado, 200);
    // Still no sharing with a second copy, and the reason in the shop's words.
    auto segunda = nuevo_movil(puerto_movil);
    try {
        segunda->encender();
        ADD_FAILURE() << "dos copias en el mismo puerto";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("El puerto %1 ya lo usa otro programa de esta computadora.").arg(puerto_movil));
    }
    EXPECT_FALSE(segunda->encendido());
    auto otra_tienda = nueva_tienda(puerto_tienda);
    EXPECT_THROW(otra_tienda->encender(), std::runtime_error);
}

TEST_F(RedHostil, ElCuerpoQueSeRechazaNoSeLeeYElQueEsperaContinuarLoRecibe)
{
    encender_ambos();
    Dispositivo d(tienda->puerto(), clave_tienda);
    // A head promising more than the route takes is answered at once, its body never sent.
    const RespuestaHttp grande = d.crudo("POST /caja/vender HTTP/1.1\r\nHost: x\r\nContent-Length: 2000000\r\n\r\n");
    EXPECT_EQ(grande.estado, 413);
    EXPECT_EQ(grande.cuerpo.value("error", ""), "Lo que mandaste es demasiado grande.");
    // A client that waits to be told to go on gets it, and then its answer.
    const auto llave = sincronizacion::llave_de_sesion(clave_tienda);
    const std::string cuerpo =
        json(sincronizacion::envolver_con_llave(QStringLiteral("caja_peticion"), json::object(), llave)).dump();
    httplib::Client c("127.0.0.1", tienda->puerto());
    c.set_read_timeout(10, 0);
    httplib::Headers h{{"Expect", "100-continue"}};
    auto r = c.Post("/caja/estado", h, cuerpo, "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    const json abierto = sincronizacion::abrir_con_llave(json::parse(r->body), llave);
    EXPECT_EQ(abierto["turno_abierto"], true);
}

TEST_F(RedHostil, LasRutasQueSoloLeenNoEsperanAlQueEscribe)
{
    encender_ambos();
    const std::string huella =
        Dispositivo(movil->puerto(), clave_movil).enviar("/movil/foto", json::object()).cuerpo["huella"].get<std::string>();
    // The counter holds the write lock for the whole test (a sale that takes its time).
    Database mostrador(ruta);
    mostrador.conn->ejecutar_script(QStringLiteral("BEGIN IMMEDIATE"));
    struct Caso
    {
        int puerto;
        QString clave;
        std::string ruta;
        json datos;
    };
    const std::vector<Caso> casos = {
        {tienda->puerto(), clave_tienda, "/caja/estado", json::object()},
        {tienda->puerto(), clave_tienda, "/caja/buscar", json{{"texto", "Cuaderno"}}},
        {tienda->puerto(), clave_tienda, "/caja/catalogo", json::object()},
        {tienda->puerto(), clave_tienda, "/inventario/existencias", json{{"texto", "cuaderno"}}},
        {tienda->puerto(), clave_tienda, "/inventario/buscar", json{{"variante_id", cuaderno}}},
        {movil->puerto(), clave_movil, "/movil/foto", json{{"huella", huella}}},
        {movil->puerto(), clave_movil, "/movil/foto", json::object()},
    };
    for (const Caso &c : casos) {
        const RespuestaHttp r = Dispositivo(c.puerto, c.clave).enviar(c.ruta, c.datos);
        EXPECT_EQ(r.estado, 200) << c.ruta << " " << r.crudo;
    }
    mostrador.conn->ejecutar_script(QStringLiteral("ROLLBACK"));
}
