#include "caja/terminal_stripe.h"
#include "caja/fallas_terminal_prueba.h"
#include "comun/terminales_prueba.h"

#include <gtest/gtest.h>

namespace st = terminal_stripe;
using Falla = TerminalesDePrueba::Falla;
using Campos = TerminalesDePrueba::Campos;

namespace {

class Stripe : public ::testing::Test
{
protected:
    TerminalesDePrueba servicio;
    QString key = QString::fromStdString(servicio.key_stripe);
};

} // namespace

TEST(StripeCentavos, ElValorExactoConMitadesAlPar)
{
    const std::pair<double, qint64> casos[] = {
        {180.0, 18000}, {0.125, 12}, {0.135, 14}, {2.675, 267}, {1.005, 100},
        {12.345, 1235}, {0.005, 1},  {0.015, 1},  {1234.5, 123450}};
    for (const auto &[pesos, centavos] : casos)
        EXPECT_EQ(st::centavos_de(pesos), centavos) << pesos;
}

TEST(StripeFormulario, AplanaEnOrdenYCodifica)
{
    Registro campos = Registro::object();
    campos["a"] = "x y";
    campos["nada"] = nullptr;
    campos["b"] = Registro::object();
    campos["b"]["c"] = "1&2=ñ";
    campos["l"] = Registro::array({"p", "q"});
    campos["n"] = 5;
    EXPECT_EQ(st::codificar_campos(campos).toStdString(),
              "a=x+y&b%5Bc%5D=1%262%3D%C3%B1&l%5B%5D=p&l%5B%5D=q&n=5");
    EXPECT_TRUE(st::codificar_campos(Registro::object()).isEmpty());
}

TEST_F(Stripe, ElPaymentIntentLlevaSusCamposEnOrden)
{
    const auto r = st::crear_payment_intent(key, 180.0, "mxn", {}, "clave-7", servicio.enlace());
    ASSERT_TRUE(r.ok) << r.error().toStdString();
    EXPECT_EQ(texto_de(r.datos, "id"), "pi_1");
    const auto v = servicio.vistas_de("POST", "/v1/payment_intents");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].campos, (Campos{{"amount", "18000"},
                                   {"currency", "mxn"},
                                   {"payment_method_types[]", "card_present"},
                                   {"capture_method", "automatic"},
                                   {"description", "Venta Sistema de Velostra"}}));
    EXPECT_EQ(v[0].cabecera("Authorization"), "Basic c2tfdGVzdF81MVBydWViYVNlY3JldGE6");
    EXPECT_EQ(v[0].cabecera("Idempotency-Key"), "clave-7");
    EXPECT_EQ(v[0].cabecera("Content-Type"), "application/x-www-form-urlencoded");

    // Without a key there is no header; an eighth of a peso is 12 cents.
    ASSERT_TRUE(st::crear_payment_intent(key, 0.125, "mxn", "Venta de 1 producto(s)", {}, servicio.enlace()).ok);
    const auto w = servicio.vistas_de("POST", "/v1/payment_intents");
    ASSERT_EQ(w.size(), 2u);
    EXPECT_FALSE(w[1].tiene("Idempotency-Key"));
    EXPECT_EQ(w[1].campos[0].second, "12");
    EXPECT_EQ(w[1].campos[4].second, "Venta de 1 producto(s)");
}

TEST_F(Stripe, LectorCobroConsultaYCancelacion)
{
    servicio.planes_stripe.push_back({Registro{{"type", "process_payment_intent"}, {"status", "in_progress"}}});
    ASSERT_TRUE(st::crear_payment_intent(key, 20.0, "mxn", {}, {}, servicio.enlace()).ok);
    const auto envio = st::enviar_cobro_a_reader(key, "tmr_1", "pi_1", servicio.enlace());
    ASSERT_TRUE(envio.ok) << envio.error().toStdString();
    const auto v = servicio.vistas_de("POST", "/v1/terminal/readers/tmr_1/process_payment_intent");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].campos, (Campos{{"payment_intent", "pi_1"}}));
    EXPECT_FALSE(v[0].tiene("Idempotency-Key"));
    const auto q = st::consultar_reader(key, "tmr_1", servicio.enlace());
    ASSERT_TRUE(q.ok);
    EXPECT_EQ(q.datos["action"]["status"], "in_progress");
    const auto g = servicio.vistas_de("GET", "/v1/terminal/readers/tmr_1");
    ASSERT_EQ(g.size(), 1u);
    EXPECT_FALSE(g[0].tiene("Content-Type"));
    EXPECT_TRUE(g[0].consulta.empty());
    ASSERT_TRUE(st::cancelar_accion_reader(key, "tmr_1", servicio.enlace()).ok);
    EXPECT_TRUE(st::consultar_reader(key, "tmr_1", servicio.enlace()).datos["action"].is_null());
}

TEST_F(Stripe, UbicacionConSuDireccionEnOrden)
{
    const auto r = st::crear_location(key, "Papelería Azul", "Av. Juárez 12", "Puebla", "Puebla",
                                      "72000", "MX", servicio.enlace());
    ASSERT_TRUE(r.ok) << r.error().toStdString();
    EXPECT_EQ(texto_de(r.datos, "id"), "tml_1");
    const auto v = servicio.vistas_de("POST", "/v1/terminal/locations");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].campos, (Campos{{"display_name", "Papelería Azul"},
                                   {"address[line1]", "Av. Juárez 12"},
                                   {"address[city]", "Puebla"},
                                   {"address[state]", "Puebla"},
                                   {"address[postal_code]", "72000"},
                                   {"address[country]", "MX"}}));
}

TEST_F(Stripe, LectoresDeTodaLaCuentaODeUnaUbicacion)
{
    servicio.readers = Registro::array({Registro{{"id", "tmr_A"}, {"label", "Caja"}, {"location", "tml_1"}},
                                        Registro{{"id", "tmr_B"}, {"label", "Mostrador"}, {"location", "tml_2"}}});
    const auto todos = st::listar_readers(key, {}, servicio.enlace());
    ASSERT_TRUE(todos.ok);
    EXPECT_EQ(todos.valor.size(), 2u);
    const auto una = st::listar_readers(key, "tml_2", servicio.enlace());
    ASSERT_TRUE(una.ok);
    ASSERT_EQ(una.valor.size(), 1u);
    EXPECT_EQ(una.valor[0]["id"], "tmr_B");
    const auto v = servicio.vistas_de("GET", "/v1/terminal/readers");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].consulta, "");
    EXPECT_EQ(v[1].consulta, "location=tml_2");

    const auto nuevo = st::registrar_reader(key, "simulated-wpe", "tml_1", {}, servicio.enlace());
    ASSERT_TRUE(nuevo.ok) << nuevo.error().toStdString();
    EXPECT_EQ(servicio.vistas_de("POST", "/v1/terminal/readers")[0].campos,
              (Campos{{"registration_code", "simulated-wpe"}, {"location", "tml_1"}, {"label", "Caja"}}));
}

TEST_F(Stripe, CadaFallaDaSuTextoSinLaClave)
{
    const CasoFallaTerminal casos[] = {
        {Falla::cuerpo_error, false, "Your card was declined.", false, false, true},
        {Falla::no_json, false, "Error HTTP 502", false, false},
        {Falla::corte, false, "No se pudo conectar con Stripe: ", true, true},
        {Falla::silencio, false, "No se pudo conectar con Stripe: el servidor 127.0.0.1 no contestó a tiempo", false, true},
        {std::nullopt, true, "Invalid API Key provided: sk_test_****reta", false, false, true},
    };
    comprobar_fallas(
        servicio, casos,
        [&](bool clave_mala) {
            const QString k = clave_mala ? QStringLiteral("sk_test_otra") : key;
            return st::crear_payment_intent(k, 10.0, "mxn", {}, {}, servicio.enlace(1500));
        },
        {"51PruebaSecreta"});
}

// Answers that do not prove the PaymentIntent was not made are no refusal; none shows the key,
// neither as typed nor in the Basic header it travels in.
TEST_F(Stripe, RespuestasDudosasYEcosDeLaClave)
{
    const CasoFallaTerminal casos[] = {
        {Falla::error_500, false, "An unknown error occurred", false, false},
        {Falla::json_cortado, false, "[json.exception.parse_error", true, false},
        {Falla::texto_2xx, false, "[json.exception.parse_error", true, false},
        {Falla::eco, false, "Invalid API Key provided: **** (Authorization: Basic ****)", false,
         false, true},
        {Falla::eco_sin_mensaje, false, R"({"type":"api_error","header":"Basic ****","key":"****"})",
         false, false},
    };
    comprobar_fallas(
        servicio, casos,
        [&](bool) { return st::crear_payment_intent(key, 10.0, "mxn", {}, {}, servicio.enlace()); },
        {"51PruebaSecreta", "c2tfdGVzdF81MVBydWViYVNlY3JldGE"});
}

TEST_F(Stripe, ElPaymentIntentSeConsultaPorSuNumero)
{
    ASSERT_TRUE(st::crear_payment_intent(key, 20.0, "mxn", {}, {}, servicio.enlace()).ok);
    const auto q = st::consultar_payment_intent(key, "pi_1", servicio.enlace());
    ASSERT_TRUE(q.ok) << q.error().toStdString();
    EXPECT_EQ(texto_de(q.datos, "status"), "requires_payment_method");
    const auto v = servicio.vistas_de("GET", "/v1/payment_intents/pi_1");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_TRUE(v[0].consulta.empty());
    EXPECT_FALSE(v[0].tiene("Content-Type"));
    const auto no_hay = st::consultar_payment_intent(key, "pi_9", servicio.enlace());
    EXPECT_FALSE(no_hay.ok);
    EXPECT_TRUE(no_hay.rechazada);
}

TEST_F(Stripe, PruebaDeCredenciales)
{
    auto r = st::probar_credenciales(key, servicio.enlace());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.mensaje.toStdString(), "Conexión exitosa, pero no hay ningún Location creado todavía "
                                       "— crea uno antes de registrar un lector.");
    servicio.locations = Registro::array({Registro{{"id", "tml_1"}, {"display_name", "Centro"}},
                                          Registro{{"id", "tml_2"}}});
    r = st::probar_credenciales(key, servicio.enlace());
    EXPECT_EQ(r.mensaje.toStdString(), "Conexión exitosa. Locations encontrados: Centro, ?");
    servicio.fallar(TerminalesDePrueba::LISTAR, Falla::no_json);
    r = st::probar_credenciales(key, servicio.enlace());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.mensaje.toStdString(), "No se pudo conectar: Error HTTP 502");
}
