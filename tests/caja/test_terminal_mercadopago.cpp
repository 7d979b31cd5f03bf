#include "caja/terminal_mercadopago.h"
#include "caja/fallas_terminal_prueba.h"
#include "comun/terminales_prueba.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace mp = terminal_mercadopago;
using Falla = TerminalesDePrueba::Falla;

namespace {

class MercadoPago : public ::testing::Test
{
protected:
    TerminalesDePrueba servicio;
    QString token = QString::fromStdString(servicio.token_mp);
};

} // namespace

TEST_F(MercadoPago, LaOrdenVaConSusMiembrosEnOrdenYLaClaveDada)
{
    const auto r = mp::crear_cobro(token, "PAX_A910__SMARTPOS1", 180.0, {}, {}, "clave-1",
                                   servicio.enlace());
    ASSERT_TRUE(r.ok) << r.error().toStdString();
    EXPECT_EQ(texto_de(r.datos, "id"), "ORD01");
    const auto vistas = servicio.vistas_de("POST", "/v1/orders");
    ASSERT_EQ(vistas.size(), 1u);
    const auto &v = vistas[0];
    EXPECT_EQ(v.cabecera("Authorization"), "Bearer APP_USR-1234-prueba-token");
    EXPECT_EQ(v.cabecera("Content-Type"), "application/json");
    EXPECT_EQ(v.cabecera("X-Idempotency-Key"), "clave-1");
    // The exact text: a fresh reference, the amount as two-decimal text, the default description.
    const std::string ref = Registro::parse(v.cuerpo)["external_reference"];
    EXPECT_EQ(ref.size(), 36u);
    EXPECT_EQ(v.cuerpo, "{\"type\":\"point\",\"external_reference\":\"" + ref
                            + "\",\"expiration_time\":\"PT16M\",\"transactions\":{\"payments\":"
                              "[{\"amount\":\"180.00\"}]},\"config\":{\"point\":{\"terminal_id\":"
                              "\"PAX_A910__SMARTPOS1\",\"print_on_terminal\":\"no_ticket\"}},"
                              "\"description\":\"Venta Sistema de Velostra\"}");
}

TEST_F(MercadoPago, SinClaveCadaOrdenLlevaUnaNuevaYSuReferencia)
{
    ASSERT_TRUE(mp::crear_cobro(token, "T1", 99.5, {}, "Venta de 2 producto(s)", {}, servicio.enlace()).ok);
    ASSERT_TRUE(mp::crear_cobro(token, "T1", 99.5, {}, {}, {}, servicio.enlace()).ok);
    const auto v = servicio.vistas_de("POST", "/v1/orders");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].cabecera("X-Idempotency-Key").size(), 36u);
    EXPECT_NE(v[0].cabecera("X-Idempotency-Key"), v[1].cabecera("X-Idempotency-Key"));
    const Registro a = Registro::parse(v[0].cuerpo), b = Registro::parse(v[1].cuerpo);
    EXPECT_NE(a["external_reference"], b["external_reference"]);
    EXPECT_EQ(a["transactions"]["payments"][0]["amount"], "99.50");
    EXPECT_EQ(a["description"], "Venta de 2 producto(s)");
    EXPECT_EQ(servicio.creados(), 2);
}

TEST_F(MercadoPago, ConsultaYCancelacionVanALaOrden)
{
    servicio.planes_mp.push_back({"at_terminal", "processed"});
    const auto orden = mp::crear_cobro(token, "T1", 50.0, {}, {}, {}, servicio.enlace());
    ASSERT_TRUE(orden.ok);
    EXPECT_EQ(texto_de(mp::consultar_cobro(token, "ORD01", servicio.enlace()).datos, "status"), "at_terminal");
    const auto c = mp::cancelar_cobro(token, "ORD01", servicio.enlace());
    ASSERT_TRUE(c.ok) << c.error().toStdString();
    EXPECT_EQ(texto_de(c.datos, "status"), "canceled");
    const auto v = servicio.vistas_de("POST", "/v1/orders/ORD01/cancel");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_TRUE(v[0].cuerpo.empty());
    EXPECT_EQ(v[0].cabecera("Content-Type"), "application/json");
    EXPECT_FALSE(v[0].tiene("X-Idempotency-Key"));
}

TEST_F(MercadoPago, CadaFallaDaSuTextoSinElToken)
{
    const CasoFallaTerminal casos[] = {
        {Falla::cuerpo_error, false, "terminal ocupada", false, false, true},
        {Falla::no_json, false, "Error HTTP 502", false, false},
        {Falla::corte, false, "No se pudo conectar con Mercado Pago: ", true, true},
        {Falla::silencio, false, "No se pudo conectar con Mercado Pago: el servidor 127.0.0.1 no contestó a tiempo", false, true},
        {std::nullopt, true, "invalid access token", false, false, true},
    };
    comprobar_fallas(
        servicio, casos,
        [&](bool token_malo) {
            const QString t = token_malo ? QStringLiteral("APP_USR-otro") : token;
            return mp::crear_cobro(t, "T1", 10.0, {}, {}, {}, servicio.enlace(1500));
        },
        {"APP_USR"});
    EXPECT_EQ(servicio.creados(), 0);
}

// Answers that do not prove the order was not made are no refusal; none shows the token, also
// when the service repeats the header it was sent.
TEST_F(MercadoPago, RespuestasDudosasYEcosDelToken)
{
    const CasoFallaTerminal casos[] = {
        {Falla::error_500, false, "internal_error", false, false},
        {Falla::no_json, false, "Error HTTP 502", false, false},
        {Falla::json_cortado, false, "[json.exception.parse_error", true, false},
        {Falla::texto_2xx, false, "[json.exception.parse_error", true, false},
        {Falla::eco, false, "invalid token: Authorization: Bearer ****", false, false, true},
        {Falla::eco_sin_mensaje, false,
         R"({"cause":[{"code":"gateway","description":"Bearer ****"}],"status":500})", false, false},
    };
    comprobar_fallas(
        servicio, casos,
        [&](bool) { return mp::crear_cobro(token, "T1", 10.0, {}, {}, {}, servicio.enlace()); },
        {"APP_USR", servicio.token_mp});
}

TEST_F(MercadoPago, SinServicioNoSePudoConectar)
{
    EnlacePrueba cerrado;
    {
        TerminalesDePrueba efimero;
        cerrado = efimero.enlace(1000);
    }
    const auto r = mp::consultar_cobro(token, "ORD01", cerrado);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.sin_respuesta);
    EXPECT_EQ(r.error(), QStringLiteral("No se pudo conectar con Mercado Pago: el servidor 127.0.0.1 no "
                                        "contesta en el puerto %1 (¿está encendido y es el puerto "
                                        "correcto?)")
                             .arg(QUrl(cerrado.base).port()));
}

TEST_F(MercadoPago, LaDireccionRealSoloSeAlcanzaPorHttps)
{
    // A test stand-in is reachable over plain HTTP only through the hook; the real client refuses
    // any address that is not HTTPS before sending a byte.
    PeticionTerminal p;
    p.metodo = "GET";
    p.direccion = servicio.enlace().base + "/terminals/v1/list";
    const RespuestaHttp h = enviar_peticion(p, 1000, false);
    EXPECT_FALSE(h.contestada);
    EXPECT_TRUE(servicio.vistas().empty());
}

TEST_F(MercadoPago, LaBusquedaLlevaSoloLosFiltrosDados)
{
    ASSERT_TRUE(mp::listar_terminales(token, {}, {}, servicio.enlace()).ok);
    ASSERT_TRUE(mp::listar_terminales(token, "SUC 1", "CAJA&2", servicio.enlace()).ok);
    ASSERT_TRUE(mp::listar_terminales(token, {}, "P3", servicio.enlace()).ok);
    const auto v = servicio.vistas_de("GET", "/terminals/v1/list");
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].consulta, "limit=50&offset=0");
    EXPECT_EQ(v[1].consulta, "limit=50&offset=0&store_id=SUC%201&pos_id=CAJA%262");
    EXPECT_EQ(v[2].consulta, "limit=50&offset=0&pos_id=P3");
    EXPECT_EQ(v[0].cabecera("Content-Type"), "application/json");
}

TEST_F(MercadoPago, PruebaDeCredenciales)
{
    auto r = mp::probar_credenciales(token, servicio.enlace());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.mensaje.toStdString(), "Conexión exitosa, pero no se encontró ninguna terminal Point "
                                       "asociada a esta cuenta.");
    servicio.terminales_mp = Registro::array({Registro{{"id", "PAX_1"}, {"operating_mode", "PDV"}},
                                              Registro{{"operating_mode", "STANDALONE"}}});
    r = mp::probar_credenciales(token, servicio.enlace());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.mensaje.toStdString(), "Conexión exitosa. Terminales encontradas: PAX_1, ?");
    r = mp::probar_credenciales("APP_USR-mala", servicio.enlace());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.mensaje.toStdString(), "No se pudo conectar: invalid access token");
}
