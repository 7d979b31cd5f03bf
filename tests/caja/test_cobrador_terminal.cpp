/*
 * Runs CobradorTerminal against a fake Mercado Pago and Stripe service and a test database, to
 * check that a doubtful answer never turns into a second charge. A charge begins with iniciar,
 * which returns the provider's id and answer; those go to anotar_pendiente, which writes a row,
 * and anotar_final then closes that same row. When iniciar fails it returns nothing, leaves its
 * reason in ultimo_error and writes an error row itself. The charger remembers its idempotency key
 * and any doubtful PaymentIntent between calls, so the order of attempts on one object matters.
 * Results are read from the requests the service saw and from the charge log.
 */
#include "caja/cobrador_terminal.h"
#include "comun/comun.h"
#include "comun/terminales_prueba.h"

#include <QFile>

using Falla = TerminalesDePrueba::Falla;

namespace {

// Both configurations take their credentials from servicio, even in the tests that point the
// charger at another service of their own. Those tests create one whenever the count of creations
// and the numbering of ids must start afresh.
class Cobrador : public ConBaseDatos
{
protected:
    Registro config_mp() const
    {
        return Registro{{"proveedor", "mercadopago"}, {"mp_access_token", servicio.token_mp},
                        {"mp_terminal_id", "PAX_1"}, {"stripe_secret_key", ""},
                        {"stripe_location_id", ""}, {"stripe_reader_id", ""}};
    }
    Registro config_stripe() const
    {
        return Registro{{"proveedor", "stripe"}, {"mp_access_token", ""}, {"mp_terminal_id", ""},
                        {"stripe_secret_key", servicio.key_stripe},
                        {"stripe_location_id", "tml_1"}, {"stripe_reader_id", "tmr_1"}};
    }
    // The idempotency keys the stand-in received on creation, in order.
    std::vector<std::string> claves_mp() const
    {
        std::vector<std::string> k;
        // The route is compared again in full so that a POST to a path below /v1/orders does not
        // count as a creation.
        for (const auto &v : servicio.vistas_de("POST", "/v1/orders"))
            if (v.ruta == "/v1/orders")
                k.push_back(v.cabecera("X-Idempotency-Key"));
        return k;
    }
    // One whole attempt ending in `final` (empty: paid).
    void intento(CobradorTerminal &c, double monto, const QString &final)
    {
        // The ASSERT only leaves this helper, not the test that called it. An attempt that could
        // not start therefore shows up again later as a wrong count or key.
        const auto inicio = c.iniciar(monto, "Venta de 1 producto(s)");
        ASSERT_TRUE(inicio) << c.ultimo_error.toStdString();
        const qint64 id = c.anotar_pendiente(monto, inicio->first, inicio->second);
        // One text serves for two arguments: empty means paid, and anything else is the detail of
        // an unpaid end.
        c.anotar_final(id, final.isEmpty(), final, Registro::object());
    }

    TerminalesDePrueba servicio;
    std::function<QString()> cajero = [] { return QStringLiteral("beto"); };
};

} // namespace

TEST_F(Cobrador, LaClaveSeRenuevaTrasUnFinSeguroYSeGuardaSiNoSeSabe)
{
    CobradorTerminal c(*db, config_mp(), cajero, servicio.enlace(1500));
    EXPECT_EQ(c.proveedor(), "mercadopago");
    EXPECT_EQ(c.terminal_id(), "PAX_1");
    // The numbers on the right are the positions in k, the list of keys read back below. An end
    // known to have charged nothing, such as "failed" or a cancellation by the user, renews the
    // key; "cancelacion_incierta" keeps it, because the order may still have been paid.
    intento(c, 180.0, "failed");                 // 0
    intento(c, 180.0, "cancelado_por_usuario");  // 1
    intento(c, 180.0, "cancelacion_incierta");   // 2
    intento(c, 180.0, QString());                // 3: the same key as 2
    // Each fault set here spoils a single creation, which is why attempt 7 goes through without
    // anything being reset.
    servicio.fallar(TerminalesDePrueba::CREAR, Falla::silencio);
    EXPECT_FALSE(c.iniciar(180.0, "x"));         // 4: no answer
    EXPECT_EQ(c.ultimo_error, "No se pudo conectar con Mercado Pago: el servidor 127.0.0.1 no contestó a tiempo");
    servicio.fallar(TerminalesDePrueba::CREAR, Falla::corte);
    EXPECT_FALSE(c.iniciar(180.0, "x"));         // 5: the same key as 4
    servicio.fallar(TerminalesDePrueba::CREAR, Falla::cuerpo_error);
    EXPECT_FALSE(c.iniciar(180.0, "x"));         // 6: still 4's key; refused for sure
    intento(c, 180.0, "rechazado");              // 7: new
    intento(c, 181.0, "expired");                // 8: another amount, new
    const auto k = claves_mp();
    // Nine attempts leave nine creation requests, failed ones included, so the charger does not
    // retry on its own. The check comes before the indexing below and stops the test if there are
    // fewer.
    ASSERT_EQ(k.size(), 9u);
    EXPECT_NE(k[0], k[1]);
    EXPECT_NE(k[1], k[2]);
    EXPECT_EQ(k[2], k[3]);
    EXPECT_NE(k[3], k[4]);
    EXPECT_EQ(k[4], k[5]);
    EXPECT_EQ(k[5], k[6]);
    EXPECT_NE(k[6], k[7]);
    EXPECT_NE(k[7], k[8]);
    // The replayed key gave back the order of attempt 2 instead of a new charge.
    EXPECT_EQ(servicio.creados(), 5);
}

TEST_F(Cobrador, ElMismoMontoConLaMismaClaveYOtroMontoConOtra)
{
    // Only the key is asked for here, and no charge is started.
    CobradorTerminal c(*db, config_mp(), cajero);
    const QString a = c.clave_idempotencia(180.0);
    EXPECT_EQ(c.clave_idempotencia(180.0), a);
    const QString b = c.clave_idempotencia(181.0);
    EXPECT_NE(b, a);
    // Going back to 180 is one more change of amount, so the key given for 181 must not be used
    // again.
    EXPECT_NE(c.clave_idempotencia(180.0), b);
}

TEST_F(Cobrador, UnArranqueFallidoDejaUnaFilaDeError)
{
    servicio.fallar(TerminalesDePrueba::CREAR, Falla::cuerpo_error);
    CobradorTerminal c(*db, config_mp(), cajero, servicio.enlace());
    EXPECT_FALSE(c.iniciar(99.0, "Venta de 3 producto(s)"));
    EXPECT_EQ(c.ultimo_error.toStdString(), "terminal ocupada");
    // None of the anotar methods was called: the row comes from iniciar, so a charge that never
    // started still leaves a trace in the log.
    const Filas filas = db->listar_cobros_terminal();
    ASSERT_EQ(filas.size(), 1);
    const Fila &f = filas[0];
    EXPECT_EQ(f.texto("estado"), "error");
    EXPECT_EQ(f.texto("proveedor"), "mercadopago");
    EXPECT_DOUBLE_EQ(f.numero("monto"), 99.0);
    EXPECT_EQ(f.texto("terminal_id"), "PAX_1");
    EXPECT_EQ(f.texto("error"), "terminal ocupada");
    EXPECT_EQ(f.texto("empleado_usuario"), "beto");
    // The provider refused before making an order, so there is no id to keep.
    EXPECT_TRUE(f["order_id"].toString().isEmpty());
}

TEST_F(Cobrador, StripeQueNoLlegaAlLectorGuardaElPaymentIntent)
{
    // Stripe takes two steps, making the PaymentIntent and then sending it to the reader. The
    // fault hits the second, when pi_1 already exists, so the error row has to carry its id for
    // the charge to be traceable.
    servicio.fallar(TerminalesDePrueba::ENVIAR, Falla::cuerpo_error);
    CobradorTerminal c(*db, config_stripe(), cajero, servicio.enlace());
    EXPECT_EQ(c.terminal_id(), "tmr_1");
    EXPECT_FALSE(c.iniciar(180.0, "Venta de 1 producto(s)"));
    const Filas filas = db->listar_cobros_terminal();
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(filas[0].texto("estado"), "error");
    EXPECT_EQ(filas[0].texto("order_id"), "pi_1");
    EXPECT_EQ(filas[0].texto("terminal_id"), "tmr_1");
    EXPECT_EQ(filas[0].texto("error"), "Your card was declined.");

    // The next attempt makes a new PaymentIntent and reaches the reader.
    const auto inicio = c.iniciar(180.0, "Venta de 1 producto(s)");
    ASSERT_TRUE(inicio) << c.ultimo_error.toStdString();
    // The refusal came with an explanation, so pi_1 is left behind and a new one is made, unlike
    // after a doubtful answer.
    EXPECT_EQ(inicio->first, "pi_2");
    EXPECT_EQ(inicio->second["id"], "tmr_1");
    // With Stripe the progress is followed through the reader's id, while with Mercado Pago, in
    // the next test, it is followed through the order's own id.
    const auto [credencial, seguido] = c.credencial_y_seguimiento(inicio->first);
    EXPECT_EQ(credencial.toStdString(), servicio.key_stripe);
    EXPECT_EQ(seguido, "tmr_1");
}

TEST_F(Cobrador, PendienteYFinalEnLaMismaFila)
{
    CobradorTerminal c(*db, config_mp(), cajero, servicio.enlace());
    const auto inicio = c.iniciar(250.0, "Venta de 2 producto(s)");
    ASSERT_TRUE(inicio);
    EXPECT_EQ(c.credencial_y_seguimiento(inicio->first),
              std::make_pair(QString::fromStdString(servicio.token_mp), QStringLiteral("ORD01")));
    const qint64 id = c.anotar_pendiente(250.0, inicio->first, inicio->second);
    auto fila = db->obtener_cobro_terminal(id);
    EXPECT_EQ(fila->texto("estado"), "pendiente");
    EXPECT_EQ(fila->texto("order_id"), "ORD01");
    // The provider's answer is kept as JSON text, so it has to be parsed before a field can be
    // checked.
    EXPECT_EQ(Registro::parse(fila->texto("respuesta_raw").toStdString())["status"], "created");

    // The state comes from both arguments: paid gives "aprobado", unpaid without detail gives
    // "rechazado", and unpaid with a detail uses that detail as the state.
    const struct
    {
        bool pagado;
        const char *detalle;
        const char *palabra;
    } casos[] = {{true, "", "aprobado"},
                 {false, "", "rechazado"},
                 {false, "expired", "expired"},
                 {false, "cancelacion_incierta", "cancelacion_incierta"}};
    for (const auto &caso : casos) {
        // The same row is closed four times in a row, each time replacing the previous state. A
        // missing answer is stored as "{}", which also replaces the answer saved while pending.
        EXPECT_EQ(c.anotar_final(id, caso.pagado, caso.detalle, std::nullopt), caso.palabra);
        fila = db->obtener_cobro_terminal(id);
        EXPECT_EQ(fila->texto("estado"), caso.palabra);
        EXPECT_EQ(fila->texto("respuesta_raw"), "{}");
    }
    // Closing updates the row by its id; a second row here would mean the charge had been logged
    // twice.
    EXPECT_EQ(db->listar_cobros_terminal().size(), 1);
}

namespace {

// The idempotency keys a stand-in received on creation, in order.
std::vector<std::string> claves_de_creacion(const TerminalesDePrueba &s, bool stripe)
{
    // Does for any fake service and either provider what claves_mp does for the fixture's own.
    // Route and header name both depend on the provider, as Mercado Pago's header has the X-
    // prefix and Stripe's does not.
    const std::string ruta = stripe ? "/v1/payment_intents" : "/v1/orders";
    std::vector<std::string> k;
    for (const auto &v : s.vistas_de("POST", ruta))
        if (v.ruta == ruta)
            k.push_back(v.cabecera(stripe ? "Idempotency-Key" : "X-Idempotency-Key"));
    return k;
}

// The two kinds of fault look alike to the charger but not to the provider: with tras_actuar the
// order is made and only the answer is spoiled, otherwise the request fails before anything is
// made.
void poner_falla(TerminalesDePrueba &s, const std::string &tipo, Falla falla, bool tras_actuar)
{
    if (tras_actuar)
        s.fallar_tras_actuar(tipo, falla);
    else
        s.fallar(tipo, falla);
}

} // namespace

// A creation whose answer does not prove that nothing was made keeps its key, so the repeat gets
// the same order or PaymentIntent back; only a refusal the provider explained gets a new one.
TEST_F(Cobrador, LaCreacionDudosaGuardaSuClaveYNoCobraDosVeces)
{
    struct Caso
    {
        bool stripe;
        Falla falla;
        bool tras_actuar;
        bool misma_clave;
    };
    // The key depends on what the answer proves, not on what really happened. An answer that is
    // not JSON keeps the key even where nothing was made, because the charger cannot know that.
    // Only cuerpo_error and eco, refusals that carry the provider's explanation, are expected to
    // change it.
    const Caso casos[] = {
        {false, Falla::corte, true, true},         {false, Falla::error_500, true, true},
        {false, Falla::no_json, true, true},       {false, Falla::json_cortado, true, true},
        {false, Falla::texto_2xx, true, true},     {false, Falla::eco_sin_mensaje, true, true},
        {false, Falla::no_json, false, true},      {false, Falla::cuerpo_error, false, false},
        {false, Falla::eco, false, false},         {true, Falla::corte, true, true},
        {true, Falla::error_500, true, true},      {true, Falla::json_cortado, true, true},
        {true, Falla::texto_2xx, true, true},      {true, Falla::cuerpo_error, false, false},
        {true, Falla::eco, false, false},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(testing::Message() << (caso.stripe ? "stripe " : "mercadopago ")
                                        << int(caso.falla) << (caso.tras_actuar ? " tras actuar" : ""));
        // A new service for each case makes ids and counters start again, so the first order is
        // ORD01 or pi_1 every time.
        TerminalesDePrueba s;
        poner_falla(s, TerminalesDePrueba::CREAR, caso.falla, caso.tras_actuar);
        CobradorTerminal c(*db, caso.stripe ? config_stripe() : config_mp(), cajero, s.enlace(400));
        EXPECT_FALSE(c.iniciar(180.0, "Venta de 1 producto(s)"));
        EXPECT_FALSE(c.ultimo_error.isEmpty());
        const auto inicio = c.iniciar(180.0, "Venta de 1 producto(s)");
        ASSERT_TRUE(inicio) << c.ultimo_error.toStdString();
        EXPECT_EQ(inicio->first, caso.stripe ? "pi_1" : "ORD01");
        // One creation is right in every case: if the fault came after acting, the second attempt
        // got the first order back; if not, only the second attempt made one.
        EXPECT_EQ(s.creados(), 1);
        const auto k = claves_de_creacion(s, caso.stripe);
        ASSERT_EQ(k.size(), 2u);
        EXPECT_EQ(k[0] == k[1], caso.misma_clave);
    }
}

// Sending the PaymentIntent to the reader got no sure answer, but the reader took it. The next
// attempt asks for that PaymentIntent before anything else: paid, it is the charge; not paid, the
// same one goes to the reader again. A second PaymentIntent is never made.
TEST_F(Cobrador, StripeSinRespuestaSeguraDelLectorSigueElMismoPaymentIntent)
{
    struct Caso
    {
        Falla falla;
        bool paga;
    };
    const Caso casos[] = {{Falla::corte, false},     {Falla::corte, true},
                          {Falla::error_500, true},  {Falla::no_json, false},
                          {Falla::json_cortado, true}, {Falla::texto_2xx, false},
                          {Falla::eco_sin_mensaje, true}};
    for (const Caso &caso : casos) {
        SCOPED_TRACE(testing::Message() << int(caso.falla) << (caso.paga ? " pagado" : ""));
        // The database outlives each turn of the loop, and the count of two rows at the end only
        // holds if the rows of the previous case are gone.
        db->conn->ejecutar("DELETE FROM cobros_terminal");
        db->conn->commit();
        TerminalesDePrueba s;
        s.fallar_tras_actuar(TerminalesDePrueba::ENVIAR, caso.falla);
        CobradorTerminal c(*db, config_stripe(), cajero, s.enlace(400));
        EXPECT_FALSE(c.iniciar(180.0, "Venta de 1 producto(s)"));
        // The customer pays between the two attempts, while the charger still does not know
        // whether the reader got the PaymentIntent.
        if (caso.paga)
            s.pagar_en_lector("tmr_1");
        // The number of requests seen so far is also the index of the first request the next
        // attempt will send, which is checked further down.
        const size_t antes = s.vistas().size();
        const auto inicio = c.iniciar(180.0, "Venta de 1 producto(s)");
        ASSERT_TRUE(inicio) << c.ultimo_error.toStdString();
        EXPECT_EQ(inicio->first, "pi_1");
        EXPECT_EQ(c.pagado_al_iniciar(), caso.paga);
        EXPECT_EQ(s.creados(), 1);
        // A paid PaymentIntent must not go to the reader again, so it stays at one sending; an
        // unpaid one is sent a second time.
        EXPECT_EQ(s.envios_pi("pi_1"), caso.paga ? 1 : 2);
        const auto vistas = s.vistas();
        ASSERT_GT(vistas.size(), antes);
        EXPECT_EQ(vistas[antes].metodo + " " + vistas[antes].ruta, "GET /v1/payment_intents/pi_1");

        // A charge found already paid goes through the same two steps in the log, pending first
        // and final after.
        const qint64 id = c.anotar_pendiente(180.0, inicio->first, inicio->second);
        if (caso.paga) {
            EXPECT_EQ(c.anotar_final(id, true, QString(), inicio->second), "aprobado");
        }
        const Filas filas = db->listar_cobros_terminal();
        // The newest row comes first: row 0 is the second attempt, and row 1 the error left by the
        // first, which keeps pi_1 as its order.
        ASSERT_EQ(filas.size(), 2);
        EXPECT_EQ(filas[0].texto("estado"), caso.paga ? "aprobado" : "pendiente");
        EXPECT_EQ(filas[1].texto("estado"), "error");
        EXPECT_EQ(filas[1].texto("order_id"), "pi_1");
    }
}

TEST_F(Cobrador, StripeElPaymentIntentDudosoSeConsultaHastaSaberlo)
{
    TerminalesDePrueba s;
    s.fallar_tras_actuar(TerminalesDePrueba::ENVIAR, Falla::corte);
    // Two faults wait for two different requests: the sending of the first attempt and the
    // question that the second attempt opens with.
    s.fallar(TerminalesDePrueba::CONSULTAR_PI, Falla::corte);
    CobradorTerminal c(*db, config_stripe(), cajero, s.enlace(400));
    EXPECT_FALSE(c.iniciar(180.0, "x"));
    // The question itself goes unanswered: nothing else is tried, and it is asked again.
    EXPECT_FALSE(c.iniciar(180.0, "x"));
    // The cashier is told that the doubt is about the previous charge, not that the new one
    // failed.
    EXPECT_TRUE(c.ultimo_error.startsWith("No se pudo saber si el cobro anterior ya se pagó: "))
        << c.ultimo_error.toStdString();
    // The second attempt stopped at the unanswered question, so the only sending is still that of
    // the first.
    EXPECT_EQ(s.envios_pi("pi_1"), 1);
    // Dropped on the provider's side: this attempt is a new charge.
    s.poner_estado_pi("pi_1", "canceled");
    const auto inicio = c.iniciar(180.0, "x");
    ASSERT_TRUE(inicio) << c.ultimo_error.toStdString();
    EXPECT_EQ(inicio->first, "pi_2");
    EXPECT_EQ(s.creados(), 2);
    // One question went unanswered in the second attempt and the other brought back "canceled" in
    // the third. Once that was known, pi_1 was not asked about again.
    EXPECT_EQ(s.vistas_de("GET", "/v1/payment_intents/pi_1").size(), 2u);
    // An unconfirmed cancellation of pi_2, then paid: the next attempt finds it paid.
    const qint64 id = c.anotar_pendiente(180.0, inicio->first, inicio->second);
    // This end leaves pi_2 in doubt just as an interrupted sending would, so the charger must look
    // it up before making another.
    c.anotar_final(id, false, "cancelacion_incierta", std::nullopt);
    s.pagar_en_lector("tmr_1");
    const auto otra = c.iniciar(180.0, "x");
    ASSERT_TRUE(otra);
    EXPECT_EQ(otra->first, "pi_2");
    EXPECT_TRUE(c.pagado_al_iniciar());
    // Still the two from before: the attempt that found pi_2 paid made nothing new.
    EXPECT_EQ(s.creados(), 2);
}

// Whatever a provider repeats of the credentials (the token, the key, the Basic header), the
// charge log, the file and the texts handed to the cashier hold none of it.
TEST_F(Cobrador, NingunSecretoLlegaAlRegistroNiAlCajero)
{
    // Gathers what the cashier could see: the last error after each failed start and the text that
    // anotar_final returns.
    QStringList textos;
    const auto ver = [&textos](const CobradorTerminal &c) { textos << c.ultimo_error; };
    {
        TerminalesDePrueba s;
        Registro config = config_mp();
        config["stripe_secret_key"] = servicio.key_stripe;
        CobradorTerminal c(*db, config, cajero, s.enlace(400));
        s.fallar(TerminalesDePrueba::CREAR, Falla::eco);
        EXPECT_FALSE(c.iniciar(180.0, "x"));
        ver(c);
        s.fallar_tras_actuar(TerminalesDePrueba::CREAR, Falla::json_cortado);
        EXPECT_FALSE(c.iniciar(180.0, "x"));
        ver(c);
        // The charge starts normally but its answer repeats the credentials, so they travel in
        // inicio->second to the pending row, a way that the failed starts above do not cover.
        s.fallar_tras_actuar(TerminalesDePrueba::CREAR, Falla::eco_en_respuesta);
        const auto inicio = c.iniciar(180.0, "x");
        ASSERT_TRUE(inicio);
        const qint64 id = c.anotar_pendiente(180.0, inicio->first, inicio->second);
        // Both secrets are configured: an answer repeating the other provider's is cleaned too.
        const Registro eco = {{"status", "failed"}, {"nota", "Bearer " + servicio.token_mp},
                              {"otra", servicio.key_stripe}};
        textos << c.anotar_final(id, false, QString::fromStdString("rechazo " + servicio.token_mp), eco);
    }
    {
        TerminalesDePrueba s;
        Registro config = config_stripe();
        config["mp_access_token"] = servicio.token_mp;
        CobradorTerminal c(*db, config, cajero, s.enlace(400));
        s.fallar(TerminalesDePrueba::CREAR, Falla::eco_sin_mensaje);
        EXPECT_FALSE(c.iniciar(180.0, "x"));
        ver(c);
        s.fallar_tras_actuar(TerminalesDePrueba::ENVIAR, Falla::eco_en_respuesta);
        const auto inicio = c.iniciar(180.0, "x");
        ASSERT_TRUE(inicio);
        const qint64 id = c.anotar_pendiente(180.0, inicio->first, inicio->second);
        // HTTP Basic sends the Base64 form of user, colon and password. With the key as user and
        // no password, that is the key followed by a colon, so the secret has to be hidden in this
        // form too.
        const QString b64 = QString::fromLatin1(QByteArray::fromStdString(servicio.key_stripe + ":").toBase64());
        textos << c.anotar_final(id, false, "Tarjeta rechazada: Basic " + b64, inicio->second);
    }
    QFile archivo(ruta);
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    QByteArray todo = textos.join('\n').toUtf8();
    for (const Fila &f : db->listar_cobros_terminal())
        for (const char *col : {"estado", "error", "respuesta_raw"})
            todo += f.texto(col).toUtf8() + '\n';
    // The mask must appear somewhere. Otherwise the checks below would also pass if no credential
    // had ever been repeated to the charger.
    EXPECT_TRUE(todo.contains("****")) << todo.toStdString();
    EXPECT_EQ(servicio.secretos_en(todo), std::vector<std::string>()) << todo.toStdString();
    // The raw bytes of the file are searched as well, so a credential stored outside the three
    // columns read above would also be found.
    EXPECT_EQ(servicio.secretos_en(archivo.readAll()), std::vector<std::string>());
}
