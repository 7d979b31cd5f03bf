#include "caja/cobrador_terminal.h"
#include "comun/comun.h"
#include "comun/terminales_prueba.h"

using Falla = TerminalesDePrueba::Falla;

namespace {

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
        for (const auto &v : servicio.vistas_de("POST", "/v1/orders"))
            if (v.ruta == "/v1/orders")
                k.push_back(v.cabecera("X-Idempotency-Key"));
        return k;
    }
    // One whole attempt ending in `final` (empty: paid).
    void intento(CobradorTerminal &c, double monto, const QString &final)
    {
        const auto inicio = c.iniciar(monto, "Venta de 1 producto(s)");
        ASSERT_TRUE(inicio) << c.ultimo_error.toStdString();
        const qint64 id = c.anotar_pendiente(monto, inicio->first, inicio->second);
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
    intento(c, 180.0, "failed");                 // 0
    intento(c, 180.0, "cancelado_por_usuario");  // 1
    intento(c, 180.0, "cancelacion_incierta");   // 2
    intento(c, 180.0, QString());                // 3: the same key as 2
    servicio.fallar(TerminalesDePrueba::CREAR, Falla::silencio);
    EXPECT_FALSE(c.iniciar(180.0, "x"));         // 4: no answer
    EXPECT_EQ(c.ultimo_error, "No se pudo conectar con Mercado Pago: no contestó a tiempo");
    servicio.fallar(TerminalesDePrueba::CREAR, Falla::corte);
    EXPECT_FALSE(c.iniciar(180.0, "x"));         // 5: the same key as 4
    servicio.fallar(TerminalesDePrueba::CREAR, Falla::cuerpo_error);
    EXPECT_FALSE(c.iniciar(180.0, "x"));         // 6: still 4's key; refused for sure
    intento(c, 180.0, "rechazado");              // 7: new
    intento(c, 181.0, "expired");                // 8: another amount, new
    const auto k = claves_mp();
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
    CobradorTerminal c(*db, config_mp(), cajero);
    const QString a = c.clave_idempotencia(180.0);
    EXPECT_EQ(c.clave_idempotencia(180.0), a);
    const QString b = c.clave_idempotencia(181.0);
    EXPECT_NE(b, a);
    EXPECT_NE(c.clave_idempotencia(180.0), b);
}

TEST_F(Cobrador, UnArranqueFallidoDejaUnaFilaDeError)
{
    servicio.fallar(TerminalesDePrueba::CREAR, Falla::cuerpo_error);
    CobradorTerminal c(*db, config_mp(), cajero, servicio.enlace());
    EXPECT_FALSE(c.iniciar(99.0, "Venta de 3 producto(s)"));
    EXPECT_EQ(c.ultimo_error.toStdString(), "terminal ocupada");
    const Filas filas = db->listar_cobros_terminal();
    ASSERT_EQ(filas.size(), 1);
    const Fila &f = filas[0];
    EXPECT_EQ(f.texto("estado"), "error");
    EXPECT_EQ(f.texto("proveedor"), "mercadopago");
    EXPECT_DOUBLE_EQ(f.numero("monto"), 99.0);
    EXPECT_EQ(f.texto("terminal_id"), "PAX_1");
    EXPECT_EQ(f.texto("error"), "terminal ocupada");
    EXPECT_EQ(f.texto("empleado_usuario"), "beto");
    EXPECT_TRUE(f["order_id"].toString().isEmpty());
}

TEST_F(Cobrador, StripeQueNoLlegaAlLectorGuardaElPaymentIntent)
{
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
    EXPECT_EQ(inicio->first, "pi_2");
    EXPECT_EQ(inicio->second["id"], "tmr_1");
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
    EXPECT_EQ(Registro::parse(fila->texto("respuesta_raw").toStdString())["status"], "created");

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
        EXPECT_EQ(c.anotar_final(id, caso.pagado, caso.detalle, std::nullopt), caso.palabra);
        fila = db->obtener_cobro_terminal(id);
        EXPECT_EQ(fila->texto("estado"), caso.palabra);
        EXPECT_EQ(fila->texto("respuesta_raw"), "{}");
    }
    EXPECT_EQ(db->listar_cobros_terminal().size(), 1);
}
