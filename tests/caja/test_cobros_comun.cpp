/*
 * Checks the rules that card charges share: when a terminal counts as configured, how its saved
 * settings are read, when an approved charge has no sale, and how secrets are masked in texts and
 * JSON. Settings are stored as JSON text, read back by cargar_config_terminal and judged by
 * terminal_configurada, so unreadable settings end up as a terminal that is not configured. The
 * tests that need a database build on CobrosComun; the others work on plain values.
 */
#include "caja/cobros_comun.h"
#include "comun/comun_ventas.h"
#include "comun/secretos_prueba.h"
#include "tienda/seguridad.h"

using namespace cobros_comun;

namespace {

Registro config(const char *proveedor, const char *token, const char *terminal, const char *key,
                const char *location, const char *reader)
{
    Registro c = Registro::object();
    // A null provider leaves the key out entirely, which is a different case from an empty or
    // unknown name.
    if (proveedor)
        c["proveedor"] = proveedor;
    c["mp_access_token"] = token;
    c["mp_terminal_id"] = terminal;
    c["stripe_secret_key"] = key;
    c["stripe_location_id"] = location;
    c["stripe_reader_id"] = reader;
    return c;
}

class CobrosComun : public ConTienda
{
protected:
    CarpetaDeSecretos secretos;
};

} // namespace

TEST(TerminalConfigurada, SegunElProveedorElegido)
{
    struct Caso
    {
        Registro c;
        bool esperado;
    };
    // Mercado Pago needs token and terminal; Stripe needs key, location and reader. A missing or
    // unknown provider is judged by Mercado Pago's rule. In the fourth case a complete Stripe does
    // not make up for the missing Mercado Pago terminal.
    const Caso casos[] = {
        {config("mercadopago", "APP", "T1", "", "", ""), true},
        {config(nullptr, "APP", "T1", "", "", ""), true},
        {config("otro", "APP", "T1", "", "", ""), true},
        {config("mercadopago", "APP", "", "sk", "tml", "tmr"), false},
        {config("mercadopago", "", "T1", "", "", ""), false},
        {config("stripe", "sk", "", "sk", "tml", "tmr"), true},
        // Mercado Pago complete does not make a Stripe choice complete.
        {config("stripe", "APP", "T1", "sk", "tml", ""), false},
        {config("stripe", "APP", "T1", "sk", "", "tmr"), false},
        {config("stripe", "APP", "T1", "", "tml", "tmr"), false},
        {Registro::object(), false},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(terminal_configurada(c.c), c.esperado) << c.c.dump();
}

TEST_F(CobrosComun, LosSecretosSeLeenAbiertosYLosViejosComoEstan)
{
    Registro guardada = config("stripe", "", "T1", "", "tml_1", "tmr_1");
    // One secret is encrypted and the other is not, within the same record, so the reader has to
    // decide for each value on its own.
    guardada["mp_access_token"] = a_std(seguridad::cifrar_texto("APP_USR-secreto"));
    // Saved in the clear by an older version: it comes back as it was.
    guardada["stripe_secret_key"] = "sk_test_plano";
    db->set_config("config_terminal", de_std(guardada.dump()));
    const Registro c = cargar_config_terminal(*db);
    EXPECT_EQ(texto_de(c, "mp_access_token"), "APP_USR-secreto");
    EXPECT_EQ(texto_de(c, "stripe_secret_key"), "sk_test_plano");
    EXPECT_EQ(texto_de(c, "stripe_reader_id"), "tmr_1");
    EXPECT_EQ(texto_de(c, "proveedor"), "stripe");
}

TEST_F(CobrosComun, AjustesIlegiblesSonUnaTerminalSinConfigurar)
{
    // The last two texts are valid JSON but not objects, so parsing without an error is not enough
    // to accept them.
    for (const char *texto : {"", "   ", "{no es json", "[1,2]", "\"texto\""}) {
        db->set_config("config_terminal", QString::fromUtf8(texto));
        const Registro c = cargar_config_terminal(*db);
        EXPECT_TRUE(c.is_object() && c.empty()) << texto;
        EXPECT_FALSE(terminal_configurada(c));
    }
}

TEST_F(CobrosComun, HuerfanoEsAprobadoSinVenta)
{
    const qint64 p = producto("Cuaderno", 180.0);
    const qint64 v = variante(p, 10);
    const qint64 venta = db->registrar_venta({renglon(v, p, "Cuaderno", 1, 180.0)}, "Tarjeta", "", 180.0);
    const qint64 a = db->registrar_cobro_terminal("aprobado", "mercadopago", 180.0);
    const qint64 b = db->registrar_cobro_terminal("pendiente", "mercadopago", 180.0);
    const qint64 c = db->registrar_cobro_terminal("rechazado", "stripe", 50.0);
    const qint64 d = db->registrar_cobro_terminal("aprobado", "stripe", 180.0);
    db->actualizar_cobro_terminal(d, "aprobado", venta);
    // Only the first is approved and without a sale. The fourth is approved too, but was tied to a
    // sale by the update above; the other two were never approved.
    const std::pair<qint64, bool> casos[] = {{a, true}, {b, false}, {c, false}, {d, false}};
    for (const auto &[id, huerfano] : casos)
        EXPECT_EQ(es_huerfano(*db->obtener_cobro_terminal(id)), huerfano) << id;
    // A sale number 0 holds no sale either.
    Fila cero = *db->obtener_cobro_terminal(a);
    cero.poner("venta_id", 0);
    EXPECT_TRUE(es_huerfano(cero));
}

TEST(OcultarSecretos, CadaFormaDeCadaSecreto)
{
    // The last secret is empty and has to be passed over, since an empty text is found at every
    // position and the case with nothing to hide must come back unchanged.
    const QStringList secretos{QStringLiteral("APP_USR-9"), QStringLiteral("sk_live_x1"), QString()};
    // Eleven bytes give Base64 that ends in one "=". The mask covers the part before that padding,
    // which is why the expected text is "****=". The nine bytes of the other secret need no
    // padding and disappear whole.
    const QString b64 = QString::fromLatin1(QByteArray("sk_live_x1:").toBase64());
    const std::pair<QString, QString> casos[] = {
        {"Bearer APP_USR-9 no vale", "Bearer **** no vale"},
        {"Basic " + b64, "Basic ****="},
        {"clave sk_live_x1 y APP_USR-9", "clave **** y ****"},
        {QString::fromLatin1(QByteArray("APP_USR-9").toBase64()), "****"},
        {"nada que ocultar", "nada que ocultar"},
    };
    for (const auto &[texto, esperado] : casos)
        EXPECT_EQ(cobros_comun::ocultar_secretos(texto, secretos), esperado) << texto.toStdString();
    const Registro r = cobros_comun::ocultar_secretos(
        Registro{{"a", {{"APP_USR-9", "x"}, {"l", {"sk_live_x1", 3}}}}, {"n", nullptr}}, secretos);
    // Masking goes down through nested objects and lists and reaches the keys as well as the
    // values; the number and the null stay as they are.
    EXPECT_EQ(r.dump(), R"({"a":{"****":"x","l":["****",3]},"n":null})");
}
