// A remote register's sale through the real client and the real shop server on 127.0.0.1: it
// carries the register's name, so the registers' table shows each register apart, and a bad
// sale comes back with its sentence, never a 500 with a library's text.
#include "comun/comun_ventas.h"
#include "comun/secretos_prueba.h"
#include "dispositivo.h"
#include "red/cliente_caja.h"
#include "red/servidor_cobranza.h"
#include "red/servidor_http_cobranza.h"

using nlohmann::json;
using servidor_cobranza::ServidorCobranza;

// Fixture with a running server over the test's database. The tests reach it either through
// caja(), the real client, or through Dispositivo, which posts a body as it is given.
class VentaDeCajaRemota : public ConTienda
{
protected:
    // The base class goes first because it provides db. The article, the employee, the open shift
    // and the key are all ready before the server starts taking requests.
    void SetUp() override
    {
        ConTienda::SetUp();
        cuaderno = variante(producto(QStringLiteral("Cuaderno"), 25.0, 12.0), 50);
        empleado(QStringLiteral("ana"), QStringLiteral("Ana López"));
        db->abrir_turno(QStringLiteral("ana"), 0.0);
        clave = servidor_cobranza::clave_de_vinculacion(*db);
        ServidorCobranza::Opciones o;
        // Clients do not use this value: they ask the running server for its port with puerto(),
        // so encender() has to come first.
        o.puerto_mostrador = 0;
        o.anfitrion = QStringLiteral("127.0.0.1");
        o.modo = servidor_cobranza::MODO_INVENTARIO_Y_CAJA;
        o.empleado_getter = [] { return QStringLiteral("ana"); };
        servidor = std::make_unique<ServidorCobranza>(*db, o);
        servidor->encender();
    }
    // The server was built on *db, so it is destroyed before the base class takes the database
    // down.
    void TearDown() override
    {
        servidor.reset();
        ConTienda::TearDown();
    }
    // Each name gets its own path, which keeps one register's queue apart from another's. An empty
    // name is replaced, since it would give no file name of its own.
    cliente_caja::Terminal caja(const QString &nombre)
    {
        cliente_caja::Vinculacion v;
        v.ip = QStringLiteral("127.0.0.1");
        v.puerto = servidor->puerto();
        v.clave = clave;
        v.nombre = nombre;
        return cliente_caja::Terminal(carpeta.filePath(nombre.isEmpty() ? QStringLiteral("sin_nombre") : nombre), v);
    }
    // The cart carries no price, so the money the tests expect follows from the article's 25.00: a
    // quantity of 4 is 100.00. The 500 received covers the quantities used here.
    json venta(double cantidad)
    {
        return json{{"carrito", json::array({{{"variante_id", cuaderno}, {"cantidad", cantidad}}})},
                    {"metodo_pago", "Efectivo"},
                    {"recibido", 500}};
    }
    // (mark, count, money) of today's sales, as the registers dialog lists them.
    std::vector<std::tuple<QString, qint64, double>> por_caja()
    {
        std::vector<std::tuple<QString, qint64, double>> filas;
        for (const Fila &f : db->ventas_por_terminal(1))
            filas.emplace_back(f.texto(QStringLiteral("donde")), f.entero(QStringLiteral("cuantas")),
                               f.numero(QStringLiteral("dinero")));
        return filas;
    }

    // As a member it is built before SetUp runs, so it is in place when the pairing key is first
    // made.
    CarpetaDeSecretos secretos;
    QString clave;
    qint64 cuaderno = 0;
    std::unique_ptr<ServidorCobranza> servidor;
};

TEST_F(VentaDeCajaRemota, CadaCajaVendeConSuNombreYLaTablaLasSepara)
{
    auto mostrador = caja(QStringLiteral("Mostrador 2"));
    auto bodega = caja(QStringLiteral("Bodega"));
    EXPECT_TRUE(mostrador.vender(venta(2)).entregada);  // 50.00
    EXPECT_TRUE(mostrador.vender(venta(1)).entregada);  // 25.00
    EXPECT_TRUE(bodega.vender(venta(4)).entregada);     // 100.00
    // A sale queued by a register that sent no name yet is delivered with the register's name.
    const std::string uuid = "cola-sin-nombre-0001";
    // This sale goes straight into the queue without passing through vender, so its uuid and date
    // are set by hand.
    json vieja = venta(6);
    vieja["uuid"] = uuid;
    vieja["fecha"] = "2026-12-27 09:00:00";
    bodega.cola.guardar(vieja);
    // The earlier sales were delivered at once, so the queued one is the only one pending and the
    // first number is 1.
    EXPECT_EQ(bodega.entregar_pendientes(), std::make_pair(1, 0));
    // The counter's own sale carries no mark.
    db->registrar_venta({Registro{{"variante_id", cuaderno}, {"nombre", "Cuaderno"}, {"cantidad", 1},
                                  {"precio_unitario", 25.0}, {"costo_unitario", 12.0}}},
                        QStringLiteral("Efectivo"), QStringLiteral("Público general"), 25.0, QStringLiteral("ana"));
    // Bodega has 4 and 6 units, 10 × 25 = 250; Mostrador 2 has 2 and 1, 3 × 25 = 75. The
    // comparison also fixes the order of the rows.
    const std::vector<std::tuple<QString, qint64, double>> esperado = {
        {QStringLiteral("Bodega"), 2, 250.0},
        {QStringLiteral("Mostrador 2"), 2, 75.0},
        {QStringLiteral("Esta computadora"), 1, 25.0},
    };
    EXPECT_EQ(por_caja(), esperado);
}

TEST_F(VentaDeCajaRemota, UnaVentaMalaVuelveConSuFrase)
{
    Dispositivo d(servidor->puerto(), clave);
    // The customer is created and then deleted, which gives an id that was real once but has no
    // row now.
    const qint64 dado_de_baja = cliente(QStringLiteral("Rosa"));
    db->conn->ejecutar("DELETE FROM clientes WHERE id = ?", {dado_de_baja});
    // Without the commit the deletion would stay inside this connection's open transaction.
    db->conn->commit();
    // Starts from a good sale of one unit and changes one thing, so each refusal has a single
    // cause. The separate uuids keep one case from passing for a repeat of another.
    const auto con = [&](const std::string &uuid, const std::function<void(json &)> &cambiar) {
        json v = venta(1);
        v["uuid"] = uuid;
        cambiar(v);
        return v;
    };
    struct Caso
    {
        json venta;
        std::string error;
    };
    const std::vector<Caso> casos = {
        {con("cliente-que-no-existe", [&](json &v) { v["cliente_id"] = dado_de_baja; }),
         "El cliente de esta venta ya no está en la tienda."},
        {con("renglon-sin-articulo", [](json &v) { v["carrito"][0].erase("variante_id"); }),
         "Un renglón de la venta llegó sin artículo."},
        {con("renglon-que-no-es-objeto", [](json &v) { v["carrito"][0] = 7; }),
         "Un renglón de la venta llegó sin artículo."},
        {con("carrito-que-no-es-lista", [](json &v) { v["carrito"] = json::object(); }),
         "La venta llegó sin artículos."},
        {json{{"uuid", 12345}, {"carrito", venta(1)["carrito"]}},
         "La venta llegó sin identificador. Actualiza la terminal."},
    };
    for (const Caso &c : casos) {
        const RespuestaHttp r = d.enviar("/caja/vender", c.venta);
        // A refused sale still answers 200; the refusal is told by ok and error in the body.
        EXPECT_EQ(r.estado, 200) << c.venta.dump();
        EXPECT_EQ(r.cuerpo, json({{"ok", false}, {"error", c.error}})) << c.venta.dump();
    }
    // No refused sale may leave a row behind, not even the one whose cart was good and only its
    // customer was gone.
    EXPECT_EQ(db->conn->escalar("SELECT COUNT(*) FROM ventas").toLongLong(), 0);
}
