// The collections routes of the shop server on 127.0.0.1: closed in every mode the shop runs,
// and in the collections modes the sealed snapshot, trays applied once or held for acceptance,
// every refusal before anything is written, and the copies of the trays that opened.
#include "comun/secretos_prueba.h"
#include "comun/comun.h"
#include "dispositivo.h"
#include "nucleo/errores.h"
#include "python_referencia.h"
#include "red/archivo_cobranza.h"
#include "red/servidor_cobranza.h"
#include "red/servidor_http_cobranza.h"

#include <QDir>
#include <QFile>
#include <set>
#include <thread>

using namespace servidor_cobranza;
using namespace sincronizacion;
using nlohmann::json;

namespace {

const QString GUION = QStringLiteral(DATOS_PRUEBA "/cobranza_referencia.py");

std::string error_de(const RespuestaHttp &r)
{
    return r.cuerpo.is_object() && r.cuerpo.contains("error") ? r.cuerpo["error"].get<std::string>()
                                                              : r.crudo;
}

Registro nueva(std::initializer_list<std::pair<const char *, Registro>> campos)
{
    Registro r = Registro::object();
    for (const auto &[k, v] : campos)
        r[k] = v;
    return r;
}

} // namespace

class EntregasDeCobranza : public ConBaseDatos
{
protected:
    void SetUp() override
    {
        ConBaseDatos::SetUp();
        ASSERT_TRUE(entregas_dir.isValid());
        db->set_config(QStringLiteral("nombre_quelmora"), QStringLiteral("Papelería Ñandú"));
        clave = clave_de_vinculacion(*db);
        lupita = db->agregar_cliente(QStringLiteral("Lupita Pérez"), QStringLiteral("5512345678"));
        const qint64 p = db->agregar_producto_con_variantes(
            QStringLiteral("Cuaderno"), QString(), QString(), 10, 25, QString(),
            {nueva({{"stock", 20}, {"stock_minimo", 1}})});
        const auto v = db->listar_variantes_producto(p).at(0);
        db->abrir_turno(QStringLiteral("ana"), 100.0);
        venta = db->registrar_venta({nueva({{"variante_id", v.entero("id")},
                                            {"producto_id", p},
                                            {"nombre", "Cuaderno"},
                                            {"variante_desc", ""},
                                            {"unidad", "pieza"},
                                            {"cantidad", 3},
                                            {"precio_unitario", 25.0},
                                            {"costo_unitario", 10.0},
                                            {"categoria", nullptr}})},
                                    QStringLiteral("Abonos"), QStringLiteral("Lupita"), 20.0,
                                    QStringLiteral("ana"), 0, lupita);
    }
    void TearDown() override
    {
        servidor.reset();
        ConBaseDatos::TearDown();
    }

    Dispositivo encender(const QString &modo, bool aplicar = true,
                         std::function<QString()> password_getter = {},
                         std::function<QString()> clave_getter = {})
    {
        ServidorCobranza::Opciones o;
        o.puerto_mostrador = 0;
        o.anfitrion = QStringLiteral("127.0.0.1");
        o.modo = modo;
        o.dueno = QStringLiteral("Caja 2");
        o.empleado_getter = [] { return QStringLiteral("ana"); };
        o.password_getter = std::move(password_getter);
        o.clave_getter = std::move(clave_getter);
        o.aplicar_al_recibir = aplicar;
        o.carpeta_entregas = carpeta();
        servidor = std::make_unique<ServidorCobranza>(*db, o);
        servidor->encender();
        return Dispositivo(servidor->puerto(), clave);
    }

    QString carpeta() const { return entregas_dir.filePath(QStringLiteral("entregas")); }
    QStringList copias() const
    {
        return QDir(carpeta()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    json bandeja(double monto, const std::string &uuid = "ab-1") const
    {
        return json{{"aparato", "Moto G de Rosa"},
                    {"corte", "2026-12-26 12:00:00"},
                    {"operaciones",
                     json::array({{{"tipo", "abono"},
                                   {"uuid", uuid},
                                   {"fecha", "2026-12-26 11:00:00"},
                                   {"datos", {{"venta_id", venta}, {"monto", monto}}}},
                                  {{"tipo", "abono"}, {"fecha", "2026-12-26 11:05:00"}, {"datos", {{"venta_id", venta}, {"monto", 1}}}}})}};
    }
    // Sealed as the app seals it, with the pairing key as the password.
    std::string sellada(const json &datos, const QString &password = {}) const
    {
        return json(_envolver(TIPO_BANDEJA, datos, password.isEmpty() ? clave : password)).dump();
    }

    double saldo()
    {
        return db->conn->escalar("SELECT saldo_pendiente FROM ventas WHERE id = ?", {venta}).toDouble();
    }
    qint64 operaciones_registradas()
    {
        return db->conn->escalar("SELECT COUNT(*) FROM sync_operaciones").toLongLong();
    }

    CarpetaDeSecretos secretos;
    QTemporaryDir entregas_dir;
    QString clave;
    qint64 lupita = 0, venta = 0;
    std::unique_ptr<ServidorCobranza> servidor;
};

TEST_F(EntregasDeCobranza, CerradasEnLosModosDeLaTienda)
{
    const std::string cuerpo = sellada(bandeja(10));
    for (const QString &modo : {MODO_INVENTARIO, MODO_INVENTARIO_Y_CAJA, MODO_CAJA}) {
        Dispositivo d = encender(modo);
        const RespuestaHttp foto = d.get("/foto");
        EXPECT_EQ(foto.estado, 404) << modo.toStdString();
        EXPECT_EQ(error_de(foto), "No existe esa dirección.");
        const RespuestaHttp entrega = d.post("/bandeja", cuerpo);
        EXPECT_EQ(entrega.estado, 404) << modo.toStdString();
        EXPECT_EQ(error_de(entrega), "No existe esa dirección.");
        EXPECT_TRUE(servidor->historial().isEmpty());
        servidor->apagar();
    }
    EXPECT_DOUBLE_EQ(saldo(), 55.0);
    EXPECT_EQ(operaciones_registradas(), 0);
    EXPECT_FALSE(QDir(carpeta()).exists());
    // The mode is read at each request: switched on the live server, the routes answer.
    Dispositivo d = encender(MODO_INVENTARIO);
    EXPECT_EQ(d.get("/foto").estado, 404);
    servidor->set_modo(MODO_COBRANZA);
    EXPECT_EQ(d.get("/foto").estado, 200);
    servidor->set_modo(MODO_INVENTARIO_Y_CAJA);
    EXPECT_EQ(d.post("/bandeja", cuerpo).estado, 404);
    EXPECT_EQ(operaciones_registradas(), 0);
}

TEST_F(EntregasDeCobranza, LaFotoViajaCifradaEnCadaModoDeCobranza)
{
    for (const QString &modo : {MODO_COBRANZA, MODO_AMBOS, MODO_TODO}) {
        Dispositivo d = encender(modo);
        const RespuestaHttp r = d.get("/foto");
        ASSERT_EQ(r.estado, 200) << modo.toStdString() << r.crudo;
        EXPECT_EQ(r.cuerpo["tipo"], "foto_tienda");
        EXPECT_FALSE(r.cuerpo.contains("datos"));
        EXPECT_EQ(r.crudo.rfind("{\"tipo\": \"foto_tienda\", \"version\": 1, ", 0), 0u);
        // Without a snapshot password, the shop's pairing key is the password.
        const json foto = _desenvolver(r.cuerpo, TIPO_FOTO, clave);
        EXPECT_EQ(foto["negocio"], "Papelería Ñandú");
        EXPECT_EQ(foto["por_cobrar"][0]["saldo_pendiente"], 55.0);
        EXPECT_EQ(servidor->historial(), QStringList{QStringLiteral("Le entregó la información al teléfono de Caja 2.")});
        EXPECT_EQ(d.get("/foto?x=1").estado, 404);
        servidor->apagar();
    }
}

TEST_F(EntregasDeCobranza, LaFotoConSuPropiaContrasenaOSinElla)
{
    Dispositivo d = encender(MODO_COBRANZA, true, [] { return QStringLiteral("la de la foto"); });
    const RespuestaHttp r = d.get("/foto");
    ASSERT_EQ(r.estado, 200);
    EXPECT_EQ(_desenvolver(r.cuerpo, TIPO_FOTO, QStringLiteral("la de la foto"))["negocio"], "Papelería Ñandú");
    EXPECT_THROW(_desenvolver(r.cuerpo, TIPO_FOTO, clave), ErrorValidacion);
    // From another thread than the server's, through a connection of its own.
    const json aparte = servidor->generar_foto();
    EXPECT_EQ(_desenvolver(aparte, TIPO_FOTO, QStringLiteral("la de la foto"))["por_cobrar"][0]["venta_id"], venta);
    servidor->apagar();

    // A snapshot is never served in clear.
    Dispositivo sin = encender(MODO_COBRANZA, true, [] { return QString(); });
    const RespuestaHttp vacia = sin.get("/foto");
    EXPECT_EQ(vacia.estado, 500);
    EXPECT_EQ(error_de(vacia),
              "No se pudo generar la foto: La foto de la tienda necesita una contraseña para cifrarse.");
    EXPECT_TRUE(servidor->historial().isEmpty());
}

TEST_F(EntregasDeCobranza, LaBandejaSeAplicaUnaVezYQuedaSuCopia)
{
    Dispositivo d = encender(MODO_COBRANZA);
    const std::string cuerpo = sellada(bandeja(20.5));
    const RespuestaHttp r = d.post("/bandeja", cuerpo);
    ASSERT_EQ(r.estado, 200) << r.crudo;
    EXPECT_EQ(r.cuerpo["estado"], "aplicada");
    EXPECT_DOUBLE_EQ(saldo(), 34.5);
    // Only the operation with an identifier is acknowledged.
    EXPECT_EQ(r.cuerpo["procesadas"], json::parse(R"([{"uuid":"ab-1","resultado":"aplicada"}])"));
    const std::string sin_uuid = "• La operación no trae identificador (uuid); no se puede garantizar "
                                 "que no se aplique dos veces.";
    EXPECT_EQ(r.cuerpo["resumen"], "1 abono ($20.50), 1 por revisar");
    EXPECT_EQ(r.cuerpo["revisar"], json::array({sin_uuid}));
    EXPECT_EQ(servidor->entregas_aplicadas(), 1);
    EXPECT_EQ(servidor->cambios(), 1);
    EXPECT_EQ(servidor->historial(),
              (QStringList{QStringLiteral("Moto G de Rosa entregó por WiFi: 1 abono ($20.50), 1 por revisar"),
                           QStringLiteral("   ") + de_std(sin_uuid)}));
    // Signed by the user logged in at the main window, counted as cash.
    const auto abonos = db->listar_abonos_venta(venta);
    ASSERT_EQ(abonos.size(), 1);
    EXPECT_EQ(abonos[0].texto("empleado_usuario"), QStringLiteral("ana"));
    EXPECT_DOUBLE_EQ(abonos[0].numero("monto"), 20.5);
    // The copy is the envelope as it came, still sealed.
    const QString copia = de_std(r.cuerpo["copia"].get<std::string>());
    ASSERT_EQ(copias().size(), 1);
    EXPECT_EQ(QFileInfo(copia).absolutePath(), QDir(carpeta()).absolutePath());
    QFile f(copia);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(Registro::parse(bytes.constBegin(), bytes.constEnd()).dump(), Registro::parse(cuerpo).dump());

    // Sent again: nothing is charged twice; the app gets the same acknowledgement.
    const RespuestaHttp otra = d.post("/bandeja", cuerpo);
    ASSERT_EQ(otra.estado, 200);
    EXPECT_DOUBLE_EQ(saldo(), 34.5);
    EXPECT_EQ(otra.cuerpo["procesadas"], r.cuerpo["procesadas"]);
    EXPECT_EQ(otra.cuerpo["resumen"], "1 por revisar, 1 ya estaban");
    EXPECT_EQ(servidor->entregas_aplicadas(), 2);
    EXPECT_EQ(copias().size(), 2);
}

TEST_F(EntregasDeCobranza, UnaBandejaSelladaPorPythonSeAplica)
{
    Dispositivo d = encender(MODO_TODO);
    const auto py = preguntar_a_python(GUION, {{"accion", "sellar"},
                                               {"tipo", "bandeja_cobranza"},
                                               {"password", clave.toStdString()},
                                               {"sal", "AAECAwQFBgcICQoLDA0ODw=="},
                                               {"iteraciones", 200000},
                                               {"datos", bandeja(55, "py-1").dump()}});
    if (!py)
        GTEST_SKIP() << "python3 con cryptography no está instalado";
    const RespuestaHttp r = d.post("/bandeja", (*py)["sobre"].dump());
    ASSERT_EQ(r.estado, 200) << r.crudo;
    EXPECT_DOUBLE_EQ(saldo(), 0.0);
    EXPECT_EQ(r.cuerpo["procesadas"][0]["uuid"], "py-1");
}

TEST_F(EntregasDeCobranza, RechazosSinTocarNadaNiDejarCopia)
{
    Dispositivo d = encender(MODO_AMBOS);
    const std::string cabecera = "POST /bandeja HTTP/1.1\r\nHost: x\r\n";
    const std::string sin_tamano =
        "La entrega llegó sin decir su tamaño (Content-Length). Actualiza la app del teléfono.";
    // What no app would send: answered before the body is read.
    struct Crudo
    {
        std::string peticion;
        int estado;
        std::string error;
    };
    for (const Crudo &c : std::vector<Crudo>{
             {cabecera + "\r\n", 400, sin_tamano},
             {cabecera + "Content-Length: 0\r\n\r\n", 400, sin_tamano},
             {cabecera + "Content-Length: diez\r\n\r\n", 400, sin_tamano},
             {cabecera + "Content-Length: 5242881\r\n\r\n", 413, "El archivo es demasiado grande."},
         }) {
        const RespuestaHttp r = d.crudo(c.peticion);
        EXPECT_EQ(r.estado, c.estado) << c.peticion;
        EXPECT_EQ(error_de(r), c.error) << c.peticion;
    }
    // Exactly 5 MiB is read (and then found to be no tray).
    std::string grande(MAX_BYTES_BANDEJA - 2, ' ');
    grande += "{}";
    const RespuestaHttp justo = d.post("/bandeja", grande);
    EXPECT_EQ(justo.estado, 403);
    EXPECT_EQ(error_de(justo), "El archivo no es de la app de cobranza.");

    json foto = json(_envolver(TIPO_FOTO, json::object(), clave));
    json version2 = json::parse(sellada(bandeja(5)));
    version2["version"] = 2;
    json vueltas = json::parse(sellada(bandeja(5)));
    vueltas["cifrado"]["iteraciones"] = 2000000;
    struct Caso
    {
        const char *nombre;
        std::string cuerpo;
        int estado;
        std::string error;
    };
    const std::vector<Caso> casos = {
        {"no es json", "esto no es json", 400, "Lo que llegó no es un archivo de la app."},
        {"utf8 roto", "{\"tipo\": \"\xff\"}", 400, "Lo que llegó no es un archivo de la app."},
        // Anyone on the Wi-Fi can compute a checksum: a clear tray is refused over the network.
        {"en claro", json(_envolver(TIPO_BANDEJA, bandeja(5), QString())).dump(), 403, BANDEJA_SIN_CIFRAR.toStdString()},
        {"otra tienda", sellada(bandeja(5), QStringLiteral("clave de otra tienda")), 403,
         "La contraseña no es correcta, o el archivo fue alterado. Revisa que sea la misma contraseña que tiene el teléfono."},
        {"una foto", foto.dump(), 403,
         "Ese archivo es una foto de la tienda (de las que se le mandan a la app), no la bandeja que devuelve el teléfono."},
        {"version 2", version2.dump(), 403,
         "El archivo viene en la versión 2 y este sistema maneja la 1. Actualiza la app o el sistema para que coincidan."},
        {"dos millones de vueltas", vueltas.dump(), 403,
         "El archivo pide una cantidad de vueltas de cifrado fuera de lo razonable; se rechaza por seguridad."},
    };
    for (const Caso &c : casos) {
        const RespuestaHttp r = d.post("/bandeja", c.cuerpo);
        EXPECT_EQ(r.estado, c.estado) << c.nombre;
        EXPECT_EQ(error_de(r), c.error) << c.nombre;
    }
    // Nested deeper than any tray (a recursive copy of it would exhaust the stack): not read, and
    // the server goes on answering.
    const RespuestaHttp hondo = d.post("/bandeja", R"({"tipo": "bandeja_cobranza", "version": 1, "cifrado": {}, "x": )"
                                                       + std::string(300000, '[') + std::string(300000, ']') + "}");
    EXPECT_EQ(hondo.estado, 400);
    EXPECT_EQ(error_de(hondo), "Lo que llegó no es un archivo de la app.");
    EXPECT_EQ(d.get("/quien").estado, 200);

    EXPECT_DOUBLE_EQ(saldo(), 55.0);
    EXPECT_EQ(operaciones_registradas(), 0);
    EXPECT_TRUE(copias().isEmpty());
    EXPECT_EQ(servidor->cambios(), 0);
    EXPECT_EQ(servidor->entregas_aplicadas(), 0);
    EXPECT_TRUE(servidor->historial().isEmpty());

    // A tray that opens but holds no list of operations: the import refuses it, the copy stays.
    const RespuestaHttp sin_lista = d.post("/bandeja", sellada(json{{"aparato", "Moto G"}}));
    EXPECT_EQ(sin_lista.estado, 403);
    EXPECT_EQ(error_de(sin_lista), "El archivo no trae la lista de operaciones.");
    EXPECT_EQ(copias().size(), 1);
    EXPECT_EQ(servidor->entregas_aplicadas(), 0);
}

TEST_F(EntregasDeCobranza, SinClaveDeVinculacionNoSeAbreNada)
{
    Dispositivo d = encender(MODO_COBRANZA, true, {}, [] { return QString(); });
    const RespuestaHttp r = d.post("/bandeja", sellada(bandeja(5)));
    EXPECT_EQ(r.estado, 403);
    EXPECT_EQ(error_de(r), "La tienda no tiene clave de vinculación.");
    EXPECT_TRUE(copias().isEmpty());
    EXPECT_DOUBLE_EQ(saldo(), 55.0);
}

TEST_F(EntregasDeCobranza, SinAplicarAlRecibirLaEntregaEspera)
{
    Dispositivo d = encender(MODO_COBRANZA, false);
    // A tray that does not open is not held.
    const RespuestaHttp mala = d.post("/bandeja", sellada(bandeja(5), QStringLiteral("otra clave")));
    EXPECT_EQ(mala.estado, 403);
    EXPECT_FALSE(servidor->hay_entrega_pendiente());
    const RespuestaHttp clara = d.post("/bandeja", json(_envolver(TIPO_BANDEJA, bandeja(5), QString())).dump());
    EXPECT_EQ(clara.estado, 403);
    EXPECT_EQ(error_de(clara), BANDEJA_SIN_CIFRAR.toStdString());
    EXPECT_FALSE(servidor->hay_entrega_pendiente());

    const std::string cuerpo = sellada(bandeja(30));
    const RespuestaHttp r = d.post("/bandeja", cuerpo);
    EXPECT_EQ(r.estado, 202);
    EXPECT_EQ(r.crudo, R"({"estado": "recibida", "mensaje": "La tienda la tiene que aceptar."})");
    EXPECT_TRUE(servidor->hay_entrega_pendiente());
    EXPECT_EQ(servidor->historial(),
              (QStringList{QStringLiteral("Llegó la cobranza del teléfono de Caja 2."),
                           QStringLiteral("Llegó una entrega del teléfono; falta aceptarla.")}));
    // Held, not applied, and no copy yet.
    EXPECT_DOUBLE_EQ(saldo(), 55.0);
    EXPECT_TRUE(copias().isEmpty());
    const RespuestaHttp segunda = d.post("/bandeja", sellada(bandeja(1, "ab-2")));
    EXPECT_EQ(segunda.estado, 409);
    EXPECT_EQ(error_de(segunda), "La tienda todavía no termina de revisar la entrega anterior. Espera a que la acepten.");

    // Whoever takes it answers for it: applied here on this thread's own connection.
    const auto sobre = servidor->tomar_entrega();
    ASSERT_TRUE(sobre);
    EXPECT_FALSE(servidor->hay_entrega_pendiente());
    EXPECT_FALSE(servidor->tomar_entrega());
    EXPECT_EQ(sobre->dump(), Registro::parse(cuerpo).dump());
    const Registro resultado = servidor->aplicar_entrega(*sobre);
    EXPECT_EQ(resultado["estado"], "aplicada");
    EXPECT_DOUBLE_EQ(saldo(), 25.0);
    EXPECT_EQ(copias().size(), 1);
    EXPECT_EQ(servidor->entregas_aplicadas(), 1);
    // The slot is free again.
    EXPECT_EQ(d.post("/bandeja", sellada(bandeja(1, "ab-3"))).estado, 202);
}

TEST(HuecoDeEntrega, CadaEntregaSeTomaUnaSolaVez)
{
    // Several threads leave and take deliveries at once: each one left is taken exactly once.
    QTemporaryDir dir;
    Database db(dir.filePath(QStringLiteral("tienda.db")));
    ServidorCobranza servidor(db);
    constexpr int HILOS = 4, VUELTAS = 3000;
    std::vector<std::vector<int>> dejadas(HILOS), tomadas(HILOS);
    std::vector<std::thread> hilos;
    for (int h = 0; h < HILOS; ++h)
        hilos.emplace_back([&, h] {
            for (int i = 0; i < VUELTAS; ++i) {
                const int n = h * VUELTAS + i;
                if (servidor.dejar_entrega(Registro{{"n", n}, {"relleno", std::string(64, 'x')}}))
                    dejadas[h].push_back(n);
                if (const auto e = servidor.tomar_entrega())
                    tomadas[h].push_back((*e)["n"].get<int>());
                servidor.hay_entrega_pendiente();
            }
        });
    for (auto &t : hilos)
        t.join();
    if (const auto resto = servidor.tomar_entrega())
        tomadas[0].push_back((*resto)["n"].get<int>());
    std::multiset<int> d, t;
    for (int h = 0; h < HILOS; ++h) {
        d.insert(dejadas[h].begin(), dejadas[h].end());
        t.insert(tomadas[h].begin(), tomadas[h].end());
    }
    EXPECT_GT(d.size(), 0u);
    EXPECT_EQ(d, t);
}
