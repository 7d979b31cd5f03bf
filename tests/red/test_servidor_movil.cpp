// The phone server on 127.0.0.1 driven by a phone whose envelopes are sealed and opened by
// Python's own Fernet: the snapshot, the unchanged answer, the tray once per operation, the
// size and route checks, and what a LAN peer may throw at it.
#include "comun/comun_ventas.h"
#include "dispositivo.h"
#include "sobres_alterados.h"
#include "python_referencia.h"
#include "red/foto_movil.h"
#include "red/servidor_movil.h"

#include <QFile>

using namespace servidor_movil;
using nlohmann::json;

namespace {
const QString GUION = QStringLiteral(DATOS_PRUEBA "/fernet_referencia.py");
}

class ServidorDeTelefonos : public ConTienda
{
protected:
    void SetUp() override
    {
        ConTienda::SetUp();
        antes = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(carpeta.filePath(QStringLiteral("config"))));
        db->set_config(QStringLiteral("nombre_quelmora"), QStringLiteral("Papelería Ñandú"));
        cuaderno = producto(QStringLiteral("Cuaderno «Tauro»"), 25.0, 12.0, QStringLiteral("Papel"));
        v_cuaderno = variante(cuaderno, 10);
        empleado(QStringLiteral("ana"), QStringLiteral("Ana López"));
        clave = clave_de_vinculacion(*db);
        servidor = std::make_unique<ServidorMovil>(*db, 0, ServidorMovil::RutaDelLogo{},
                                                   QStringLiteral("127.0.0.1"));
        servidor->encender();
    }
    void TearDown() override
    {
        servidor.reset();
        if (antes.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", antes);
        ConTienda::TearDown();
    }
    Dispositivo telefono() { return Dispositivo(servidor->puerto(), clave); }

    // The payload sealed by Python into an envelope, posted; the answer opened by Python.
    std::optional<json> por_python(const QString &ruta, const json &carga, const QString &con_clave = QString())
    {
        const QString k = con_clave.isEmpty() ? clave : con_clave;
        const auto sellado = preguntar_a_python(GUION, {{"accion", "sellar"}, {"clave", a_std(k)}, {"textos", {carga.dump()}}});
        if (!sellado)
            return std::nullopt;
        const json sobre = {{"tipo", "movil_pedido"}, {"version", 1}, {"cifrado", {{"kdf", "sha256-directo"}}},
                            {"carga", (*sellado)["cargas"][0]}};
        httplib::Client c("127.0.0.1", servidor->puerto());
        c.set_read_timeout(30, 0);
        auto r = c.Post(a_std(ruta).c_str(), sobre.dump(), "application/json");
        if (!r)
            return json{{"estado", 0}};
        json respuesta = json::parse(r->body, nullptr, false);
        json salida = {{"estado", r->status}, {"cuerpo", respuesta}};
        if (r->status == 200) {
            const auto abierto = preguntar_a_python(GUION, {{"accion", "abrir"}, {"clave", a_std(k)}, {"carga", respuesta["carga"]}});
            if (!abierto)
                return std::nullopt;
            salida["tipo"] = respuesta["tipo"];
            salida["claro"] = (*abierto)["claro"];
            salida["canonico"] = (*abierto)["canonico"];
            salida["datos"] = json::parse((*abierto)["claro"].get<std::string>());
        }
        return salida;
    }
    QByteArray archivo()
    {
        QFile f(ruta);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    double stock(qint64 v) { return db->conn->escalar("SELECT stock FROM variantes WHERE id = ?", {v}).toDouble(); }

    QByteArray antes;
    QString clave;
    std::unique_ptr<ServidorMovil> servidor;
    qint64 cuaderno = 0, v_cuaderno = 0;
};

TEST_F(ServidorDeTelefonos, LaFotoSeAbreEnPythonYSuHuellaCoincide)
{
    if (python_con_cryptography().isEmpty())
        GTEST_SKIP() << "sin python3 con cryptography";
    const auto r = por_python(RUTA_FOTO, json::object());
    ASSERT_TRUE(r);
    ASSERT_EQ((*r)["estado"], 200) << r->dump();
    EXPECT_EQ((*r)["tipo"], "movil_foto");
    const json foto = (*r)["datos"];
    EXPECT_EQ(foto["negocio"], "Papelería Ñandú");
    EXPECT_EQ(foto["productos"][0]["nombre"], "Cuaderno «Tauro»");
    // What travelled is the canonical text, byte for byte as Python writes it.
    EXPECT_EQ((*r)["claro"], (*r)["canonico"]);
    const auto h = preguntar_a_python(GUION, {{"accion", "huellas"}, {"textos", {(*r)["claro"]}}});
    ASSERT_TRUE(h);
    EXPECT_EQ((*h)["huellas"][0], foto["huella"]);

    auto igual = por_python(RUTA_FOTO, {{"huella", foto["huella"]}});
    ASSERT_TRUE(igual);
    EXPECT_EQ((*igual)["datos"], json({{"sin_cambios", true}, {"huella", foto["huella"]}}));
    auto otra = por_python(RUTA_FOTO, {{"huella", std::string(64, 'a')}});
    EXPECT_TRUE((*otra)["datos"].contains("productos"));
    // A change in the shop gives the whole snapshot again.
    db->conn->ejecutar("UPDATE variantes SET stock = 4 WHERE id = ?", {v_cuaderno});
    db->conn->commit();
    otra = por_python(RUTA_FOTO, {{"huella", foto["huella"]}});
    EXPECT_EQ((*otra)["datos"]["productos"][0]["stock"], 4.0);
}

TEST_F(ServidorDeTelefonos, BandejaDesdePythonSeAplicaUnaVez)
{
    if (python_con_cryptography().isEmpty())
        GTEST_SKIP() << "sin python3 con cryptography";
    const json venta = {{"uuid", "venta-0001"}, {"tipo", "venta"},
                        {"datos", {{"metodo_pago", "Tarjeta"},
                                   {"renglones", {{{"tipo", "producto"}, {"nombre", "Cuaderno"}, {"precio", 24.5},
                                                   {"cantidad", 2}, {"producto", {{"id", v_cuaderno}}}}}}}}};
    const json mixta = {{"telefono", "Moto G"}, {"usuario", "ana"},
                        {"operaciones", {{{"uuid", "cliente-0001"}, {"tipo", "cliente_nuevo"},
                                          {"datos", {{"nombre", "Rosa"}, {"telefono", "5512349876"}}}},
                                         {{"uuid", "entrada-001"}, {"tipo", "producto_entrada"},
                                          {"producto", {{"id", v_cuaderno}}}, {"datos", {{"cantidad", 5}}}},
                                         {{"uuid", "entrada-002"}, {"tipo", "producto_entrada"},
                                          {"producto", {{"id", v_cuaderno}}}, {"datos", {{"cantidad", "muchas"}}}},
                                         {{"uuid", "rara-00001"}, {"tipo", "regalar"}},
                                         venta}}};
    auto r = por_python(RUTA_BANDEJA, mixta);
    ASSERT_TRUE(r);
    ASSERT_EQ((*r)["estado"], 200) << r->dump();
    EXPECT_EQ((*r)["tipo"], "movil_acuse");
    const json &p = (*r)["datos"]["procesadas"];
    EXPECT_EQ(p[0]["resultado"], "aplicada");
    EXPECT_EQ(p[1]["resultado"], "aplicada");
    EXPECT_EQ(p[2]["resultado"], "rechazada");
    EXPECT_EQ(p[3]["resultado"], "invalida");
    EXPECT_EQ(p[4]["resultado"], "en_espera"); // no shift open
    EXPECT_EQ((*r)["datos"]["resumen"], "2 aplicadas, 1 rechazada, 1 inválida, 1 en espera");
    EXPECT_EQ(servidor->cambios(), 1);
    EXPECT_EQ(stock(v_cuaderno), 15);
    // The refusal is on the log, outside its undone transaction; the waiting sale is not.
    EXPECT_EQ(filas("movil_operaciones"), 4);
    EXPECT_EQ(db->conn->escalar("SELECT resultado FROM movil_operaciones WHERE uuid = 'entrada-002'").toString(), "rechazada");

    const QStringList lineas = servidor->recoger_bitacora();
    ASSERT_EQ(lineas.size(), 5);
    EXPECT_TRUE(lineas[0].endsWith("  Moto G dio de alta al cliente Rosa.")) << lineas[0].toStdString();
    EXPECT_TRUE(lineas[4].endsWith("  Moto G tiene una venta esperando: no hay turno de caja abierto. Entra sola al abrirlo."));

    // Sent again: answered from the log, nothing applied, nothing logged but the waiting sale once.
    r = por_python(RUTA_BANDEJA, mixta);
    EXPECT_EQ((*r)["datos"]["resumen"], "1 en espera");
    EXPECT_EQ(servidor->cambios(), 1);
    EXPECT_EQ(stock(v_cuaderno), 15);
    EXPECT_TRUE(servidor->recoger_bitacora().isEmpty());

    db->abrir_turno(QStringLiteral("ana"), 0.0);
    r = por_python(RUTA_BANDEJA, {{"telefono", "Moto G"}, {"operaciones", {venta}}});
    EXPECT_EQ((*r)["datos"]["procesadas"][0]["resultado"], "aplicada");
    EXPECT_EQ(db->conn->escalar("SELECT total FROM ventas").toDouble(), 49.0);
    EXPECT_EQ(stock(v_cuaderno), 13);
    EXPECT_EQ(servidor->cambios(), 2);
}

TEST_F(ServidorDeTelefonos, RutasTamanosYSobres)
{
    Dispositivo d = telefono();
    RespuestaHttp q = d.get("/quien");
    EXPECT_EQ(q.estado, 200);
    EXPECT_EQ(q.crudo, R"({"tipo": "velostra_movil", "version": 1, "negocio": "Papelería Ñandú"})");
    EXPECT_EQ(d.get("/quien?x=1").estado, 404);
    EXPECT_EQ(d.get("/movil/foto").estado, 404);

    struct Caso
    {
        std::string peticion;
        int estado;
        std::string error;
    };
    const std::string sin_tamano = "La petición llegó sin decir su tamaño. Actualiza la app.";
    const std::string grande = "Lo que mandaste es demasiado grande.";
    const std::string no_existe = "No existe esa dirección.";
    const std::vector<Caso> casos = {
        {"POST /movil/foto HTTP/1.1\r\nHost: x\r\n\r\n", 400, sin_tamano},
        {"POST /movil/foto HTTP/1.1\r\nHost: x\r\nContent-Length: 70000\r\n\r\n", 413, grande},
        {"POST /movil/bandeja HTTP/1.1\r\nHost: x\r\nContent-Length: 6291456\r\n\r\n", 413, grande},
        {"POST /otra HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n", 404, no_existe},
        {"POST /otra HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhola!", 404, no_existe},
        {"POST /movil/foto HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhola!", 400, "Lo que llegó no se entiende."},
        {"POST /movil/foto HTTP/1.1\r\nHost: x\r\nContent-Length: 6\r\n\r\n\"\xff\xfe\"\r\n", 400, "Lo que llegó no se entiende."},
        {"POST /movil/foto HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n[]", 403, "Eso no es un sobre de Velostra Móvil."},
    };
    for (const Caso &c : casos) {
        const RespuestaHttp r = d.crudo(c.peticion);
        EXPECT_EQ(r.estado, c.estado) << c.peticion.substr(0, 40);
        EXPECT_EQ(r.cuerpo.is_object() ? r.cuerpo.value("error", "") : "", c.error) << c.peticion.substr(0, 40);
    }
    // A tray of 1 MiB is read (and is not a tray).
    const std::string relleno(1048576, ' ');
    RespuestaHttp r = d.crudo("POST /movil/bandeja HTTP/1.1\r\nHost: x\r\nContent-Length: "
                              + std::to_string(relleno.size() + 2) + "\r\n\r\n{}" + relleno);
    EXPECT_EQ(r.estado, 403);

    // A body that is not a tray, inside a good envelope: 400 in clear.
    const QString llave = sincronizacion::llave_de_sesion(clave);
    const std::string no_bandeja =
        json(sincronizacion::envolver_con_llave(TIPO_BANDEJA, json{{"operaciones", "nada"}}, llave)).dump();
    r = d.crudo("POST /movil/bandeja HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(no_bandeja.size())
                    + "\r\n\r\n" + no_bandeja);
    EXPECT_EQ(r.estado, 400);
    EXPECT_EQ(r.cuerpo["error"], "Lo que llegó no es una bandeja de Velostra Móvil.");

    // After the key is renewed, the old one is refused with the phone's sentence.
    const json sobre = sincronizacion::envolver_con_llave(TIPO_PEDIDO, json::object(), llave);
    EXPECT_EQ(servidor->atender(RUTA_FOTO, sobre).first, 200);
    renovar_clave_de_vinculacion(*db);
    const auto [estado, cuerpo] = servidor->atender(RUTA_FOTO, sobre);
    EXPECT_EQ(estado, 403);
    EXPECT_EQ(cuerpo["error"], "Este teléfono no está vinculado con esta computadora, o la vinculación se renovó. "
                               "Vuelve a escanear el código.");
}

TEST_F(ServidorDeTelefonos, DiezMilPeticionesRarasNoLoTumban)
{
    db->abrir_turno(QStringLiteral("ana"), 0.0);
    Dispositivo d = telefono();
    const QByteArray antes_db = archivo();
    const Inundacion r = inundar(d, 20261227,
                                 {"/movil/foto", "/movil/bandeja", "/quien", "/x", "/movil/foto?x"},
                                 {"POST", "GET", "PUT", "POST", "POST"}, 10000,
                                 std::chrono::seconds(15));
    comprobar_inundacion(r);
    EXPECT_EQ(d.get("/quien").estado, 200);
    EXPECT_EQ(servidor->atender(RUTA_FOTO, sincronizacion::envolver_con_llave(
                                               TIPO_PEDIDO, json::object(), sincronizacion::llave_de_sesion(clave)))
                  .first,
              200);
    EXPECT_EQ(servidor->cambios(), 0);
    EXPECT_EQ(archivo(), antes_db);
}

TEST_F(ServidorDeTelefonos, UnSobreConUnBitCambiadoNoPasa)
{
    Dispositivo d = telefono();
    const QString llave = sincronizacion::llave_de_sesion(clave);
    const std::string ruta_foto = a_std(RUTA_FOTO);
    const json genuino = sincronizacion::envolver_con_llave(TIPO_PEDIDO, carga_de_sobres_alterados(), llave);
    EXPECT_EQ(d.post(ruta_foto, genuino.dump()).estado, 200);
    for (const SobreAlterado &caso : sobres_alterados(llave, a_std(TIPO_PEDIDO))) {
        const RespuestaHttp r = d.post(ruta_foto, caso.sobre.dump());
        EXPECT_EQ(r.estado, 403) << caso.nombre;
        EXPECT_EQ(r.cuerpo.value("error", ""), "Este teléfono no está vinculado con esta computadora, o la "
                                               "vinculación se renovó. Vuelve a escanear el código.")
            << caso.nombre;
    }
}

TEST_F(ServidorDeTelefonos, EncenderYApagar)
{
    const int puerto = servidor->puerto();
    EXPECT_GT(puerto, 0);
    servidor->encender(); // already running: nothing
    EXPECT_TRUE(servidor->encendido());
    ServidorMovil segundo(*db, puerto, {}, QStringLiteral("127.0.0.1"));
    EXPECT_THROW(segundo.encender(), std::runtime_error);
    EXPECT_FALSE(segundo.encendido());
    servidor->apagar();
    servidor->apagar();
    EXPECT_FALSE(servidor->encendido());
    segundo.encender(); // the port is free now
    EXPECT_TRUE(segundo.encendido());
    EXPECT_EQ(Dispositivo(puerto, clave).get("/quien").estado, 200);
    segundo.apagar();
    ServidorMovil nunca(*db);
    nunca.apagar();
}

TEST_F(ServidorDeTelefonos, BitacoraConTopes)
{
    for (int i = 0; i < 1205; ++i)
        servidor->anotar(QStringLiteral("línea %1").arg(i));
    EXPECT_EQ(servidor->historial().size(), 200);
    EXPECT_TRUE(servidor->historial().last().endsWith("  línea 1204"));
    const QStringList pendientes = servidor->recoger_bitacora();
    EXPECT_EQ(pendientes.size(), 1000);
    EXPECT_TRUE(pendientes.first().endsWith("  línea 205"));
    EXPECT_TRUE(servidor->recoger_bitacora().isEmpty());
}

TEST(CodigoDeTelefono, AsciiConSusMiembros)
{
    EXPECT_EQ(texto_de_vinculacion(QStringLiteral("Papelería"), QStringLiteral("k"), QStringLiteral("10.0.0.5"), 0,
                                   QStringLiteral("Ana López"), QStringLiteral("ana")),
              R"({"app":"velostra-movil","v":1,"ip":"10.0.0.5","puerto":45463,"negocio":"Papeler\u00eda","clave":"k","dueno":"Ana L\u00f3pez","usuario":"ana"})");
    EXPECT_EQ(texto_de_vinculacion(QStringLiteral("X"), QStringLiteral("k"), QStringLiteral("1.2.3.4"), 9),
              R"({"app":"velostra-movil","v":1,"ip":"1.2.3.4","puerto":9,"negocio":"X","clave":"k"})");
}
