// The LAN envelope against an independent implementation (Python's cryptography and json), the
#include "comun/secretos_prueba.h"
#include <QRegularExpression>
#include <functional>
// refusals in their order, and the pairing keys and codes of the shop server.
#include "comun/comun.h"
#include "nucleo/errores.h"
#include "nucleo/fernet.h"
#include "python_referencia.h"
#include "sobres_alterados.h"
#include "red/servidor_cobranza.h"
#include "red/sincronizacion.h"

#include <QDir>
#include <thread>

using namespace sincronizacion;
using nlohmann::json;

namespace {

// The name is joined to DATOS_PRUEBA at compile time, so that macro must expand to a string
// literal.
const QString GUION = QStringLiteral(DATOS_PRUEBA "/fernet_referencia.py");

// Payloads that catch the usual differences between JSON writers.
const std::vector<std::string> CARGAS_DIFICILES = {
    R"({"b":1,"a":2})",
    R"({"nombre":"Lápiz «azul» ñandú","emoji":"📦🧾","cjk":"文具"})",
    R"({"control":"a\u0001b\u001fc\n\r\t\b\f","comillas":"\"\\/","del":"\u007f"})",
    R"({"entero":1,"flotante":1.0,"grande":1e16,"chico":1e-7,"tercio":0.3333333333333333})",
    R"({"anidado":{"z":[1,{"y":null,"x":true}],"a":{"c":false,"b":[]}},"vacio":{}})",
    R"({"neg":-0.5,"mucho":12345678901234567890,"exp":1.5e300,"cero":0.0})",
    R"({"":"vacía","Á":1,"a":2,"Z":3,"é":4})",
    R"({"lista":[3.14,"x",[],[[]]],"u2028":"\u2028\u2029"})",
};

} // namespace

// Each side parses the same source text and writes it with its own serializer. The results are
// compared as strings, so a different key order, escape or float digit fails even when the values
// are equal.
TEST(Canonico, IgualAlDePythonByteAByte)
{
    json pedido{{"accion", "canonicos"}, {"textos", CARGAS_DIFICILES}};
    const auto respuesta = preguntar_a_python(GUION, pedido);
    // An empty answer skips the test instead of failing it, so on such a machine nothing here
    // compares the two writers.
    if (!respuesta)
        GTEST_SKIP() << "python3 con cryptography no está instalado";
    for (size_t i = 0; i < CARGAS_DIFICILES.size(); ++i)
        EXPECT_EQ(_canonico(json::parse(CARGAS_DIFICILES[i])),
                  (*respuesta)["textos"][i].get<std::string>())
            << CARGAS_DIFICILES[i];
}

TEST(Canonico, ElOrdenDeInsercionNoCambiaElTexto)
{
    // A Registro keeps the order in which members were added, so these two objects really differ
    // in order before they are converted.
    Registro uno = Registro::object();
    uno["b"] = 1;
    uno["a"] = "x";
    Registro otro = Registro::object();
    otro["a"] = "x";
    otro["b"] = 1;
    // Converting to json is what drops the insertion order, because its objects are kept sorted by
    // key.
    EXPECT_EQ(_canonico(json(uno)), _canonico(json(otro)));
    EXPECT_EQ(_canonico(json(uno)), R"({"a":"x","b":1})");
}

TEST(Sobre, LosNuestrosAbrenEnPythonYLosDePythonAqui)
{
    // Python is given this key and not the derived llave, so it has to repeat the derivation
    // itself. The two derived values are compared further down.
    const QString clave = servidor_cobranza::clave_de_sesion();
    const QString llave = llave_de_sesion(clave);
    json cargas = json::array();
    for (const auto &texto : CARGAS_DIFICILES) {
        const Registro sobre = envolver_con_llave(QStringLiteral("caja_peticion"),
                                                  json::parse(texto), llave);
        // The expected text is assembled by hand to fix the member order: tipo, version, cifrado,
        // carga. Only carga is copied from the envelope, since the token is different each time.
        EXPECT_EQ(sobre.dump(), std::string(R"({"tipo":"caja_peticion","version":1,)")
                                    + R"("cifrado":{"kdf":"sha256-directo"},"carga":)"
                                    + json(sobre["carga"]).dump() + "}");
        json pedido{{"accion", "abrir"},
                    {"clave", a_std(clave)},
                    {"carga", sobre["carga"].get<std::string>()}};
        const auto respuesta = preguntar_a_python(GUION, pedido);
        if (!respuesta)
            GTEST_SKIP() << "python3 con cryptography no está instalado";
        // Stops here when Python could not open the token, because reading a missing member of a
        // const json is undefined behaviour.
        ASSERT_TRUE(respuesta->contains("claro")) << texto;
        // The text inside the token must already be the canonical form, not merely JSON with an
        // equal value.
        EXPECT_EQ((*respuesta)["claro"].get<std::string>(), _canonico(json::parse(texto)));
        EXPECT_EQ((*respuesta)["canonico"].get<std::string>(), _canonico(json::parse(texto)));
        cargas.push_back(texto);
    }

    // All payloads are sealed in one call. They were pushed in the order of CARGAS_DIFICILES, so
    // index i means the same payload in both lists.
    const auto sellado = preguntar_a_python(
        GUION, json{{"accion", "sellar"}, {"clave", a_std(clave)}, {"textos", cargas}});
    ASSERT_TRUE(sellado);
    EXPECT_EQ((*sellado)["llave"].get<std::string>(), a_std(llave));
    for (size_t i = 0; i < CARGAS_DIFICILES.size(); ++i) {
        // The tipo and version differ from those our own envelopes carry, and the envelope must
        // still open: opening does not depend on either.
        json sobre{{"tipo", "otro"},
                   {"version", 7},
                   {"cifrado", {{"kdf", "sha256-directo"}}},
                   {"carga", (*sellado)["cargas"][i]}};
        // Compared as JSON values, so the spacing and key order that Python used inside the token
        // do not matter here.
        EXPECT_EQ(abrir_con_llave(sobre, llave), json::parse(CARGAS_DIFICILES[i]));
    }
}

TEST(Sobre, DosEnvolturasDifierenYAbrenIgual)
{
    const QString llave = llave_de_sesion(QStringLiteral("clave"));
    const json datos{{"a", 1}};
    const Registro uno = envolver_con_llave(QStringLiteral("t"), datos, llave);
    const Registro dos = envolver_con_llave(QStringLiteral("t"), datos, llave);
    // Fernet draws a new random IV for each token, so equal data under an equal key gives
    // different text. No test can therefore compare a token with a fixed string.
    EXPECT_NE(uno["carga"], dos["carga"]);
    EXPECT_EQ(abrir_con_llave(json(uno), llave), datos);
    EXPECT_EQ(abrir_con_llave(json(dos), llave), datos);
}

TEST(Sobre, UnTokenViejoAbre)
{
    const QString llave = llave_de_sesion(QStringLiteral("clave"));
    // The third argument fixes the token's creation time far in the past. Opening must still work,
    // so no age limit applies to an envelope.
    const auto token = fernet::cifrar(llave.toLatin1(), R"({"viejo":true})", 1000000000);
    ASSERT_TRUE(token);
    json sobre{{"cifrado", {{"kdf", "sha256-directo"}}}, {"carga", token->toStdString()}};
    EXPECT_EQ(abrir_con_llave(sobre, llave), json({{"viejo", true}}));
}

namespace {

// One row of the refusal table. The envelope is built when the row runs, from the key it is
// handed, so the same rows serve both sets of sentences.
struct CasoRechazo
{
    const char *nombre;
    std::function<json(const QString &llave)> sobre;
    int indice; // 1..4: which sentence of the texts
};

// Maps a row's number to the sentence in the set being tested. Any number other than 1, 2 or 3
// falls to no_se_entiende, so a mistyped one is not reported.
QString texto_de(const TextosSobre &t, int indice)
{
    switch (indice) {
    case 1: return t.no_es_sobre;
    case 2: return t.otra_vinculacion;
    case 3: return t.no_descifra;
    default: return t.no_se_entiende;
    }
}

// Seals any bytes under a valid signature, JSON or not, so a case can get past decryption and be
// refused only for its content.
json con_carga(const QString &llave, const QByteArray &claro)
{
    const auto token = fernet::cifrar(llave.toLatin1(), claro, 1700000000);
    return json{{"cifrado", {{"kdf", "sha256-directo"}}}, {"carga", token->toStdString()}};
}

} // namespace

TEST(Sobre, LosRechazosEnSuOrdenConAmbosJuegosDeFrases)
{
    const QString llave = llave_de_sesion(QStringLiteral("clave"));
    const QString otra = llave_de_sesion(QStringLiteral("otra clave"));
    // The rows follow the order of the checks: shape, pairing, decryption, content. "carga
    // numérica" shows the order matters: its kdf is also wrong, yet it expects sentence 1, because
    // carga is looked at before the derivation.
    const std::vector<CasoRechazo> casos = {
        {"no es objeto", [](const QString &) { return json::array({1}); }, 1},
        {"sin carga", [](const QString &) { return json{{"cifrado", {{"kdf", "sha256-directo"}}}}; }, 1},
        {"carga numérica",
         [](const QString &) { return json{{"cifrado", {{"kdf", "x"}}}, {"carga", 5}}; }, 1},
        {"sin cifrado",
         [](const QString &l) {
             // The token itself is good for this key, so the missing cifrado is the only possible
             // cause of the refusal.
             json s = con_carga(l, "{}");
             s.erase("cifrado");
             return s;
         },
         2},
        {"cifrado vacío",
         [](const QString &l) {
             json s = con_carga(l, "{}");
             s["cifrado"] = json::object();
             return s;
         },
         2},
        {"otra derivación",
         [](const QString &l) {
             json s = con_carga(l, "{}");
             // This token would decrypt with the key at hand. It is refused for the declared
             // derivation alone, and with sentence 2 rather than 3.
             s["cifrado"]["kdf"] = "pbkdf2-sha256";
             return s;
         },
         2},
        {"otra llave", [&](const QString &) { return con_carga(otra, "{}"); }, 3},
        {"token alterado",
         [](const QString &l) {
             json s = con_carga(l, "{}");
             std::string c = s["carga"];
             // Picks a letter that surely differs from the one present. Character 20 holds bits of
             // byte 15, which lies in the IV (bytes 9 to 24), so the signature no longer matches.
             c[20] = c[20] == 'A' ? 'B' : 'A';
             s["carga"] = c;
             return s;
         },
         3},
        {"no ASCII",
         [](const QString &l) {
             json s = con_carga(l, "{}");
             // The token is intact up to the added letter, so the reader must refuse the extra
             // character and not ignore it.
             s["carga"] = s["carga"].get<std::string>() + "ñ";
             return s;
         },
         3},
        {"basura", [](const QString &) { return json{{"cifrado", {{"kdf", "sha256-directo"}}}, {"carga", "hola"}}; }, 3},
        {"lista", [](const QString &l) { return con_carga(l, "[1,2]"); }, 4},
        {"texto", [](const QString &l) { return con_carga(l, "\"hola\""); }, 4},
    };
    // Twelve rows under two sets of sentences make 24 refusals. ADD_FAILURE does not stop the
    // loop, so one opened envelope does not hide the others.
    for (const auto *textos : {&TEXTOS_SESION, &TEXTOS_MOVIL}) {
        for (const auto &caso : casos) {
            try {
                abrir_con_llave(caso.sobre(llave), llave, *textos);
                ADD_FAILURE() << caso.nombre << " se abrió";
            } catch (const ErrorValidacion &e) {
                EXPECT_EQ(e.mensaje(), texto_de(*textos, caso.indice)) << caso.nombre;
            }
        }
    }
    // The loop compares messages with the constants themselves, so it would not notice a changed
    // wording. This literal does.
    EXPECT_EQ(TEXTOS_MOVIL.no_es_sobre, QStringLiteral("Eso no es un sobre de Velostra Móvil."));
    // Bytes that are no JSON at all carry the reader's own message.
    try {
        // The three bytes decrypt correctly but do not parse. The error keeps the same type, with
        // a message different from the sentence for valid JSON that is not an object.
        abrir_con_llave(con_carga(llave, "{no"), llave);
        ADD_FAILURE();
    } catch (const ErrorValidacion &e) {
        EXPECT_NE(e.mensaje(), TEXTOS_SESION.no_se_entiende);
        EXPECT_FALSE(e.mensaje().isEmpty());
    }
    for (const auto *textos : {&TEXTOS_SESION, &TEXTOS_MOVIL}) {
        try {
            // An empty key is refused while deriving, before there is any envelope to open.
            llave_de_sesion(QString(), *textos);
            ADD_FAILURE();
        } catch (const ErrorValidacion &e) {
            EXPECT_EQ(e.mensaje(), textos->falta_clave);
        }
    }
}

// The signature is checked before anything is decrypted: tokens that decrypt to JSON but carry
// one changed bit, or another key's signature, are refused with either set of sentences, and
// Python's Fernet refuses the same tokens.
TEST(Sobre, UnBitCambiadoOLaFirmaDeOtraLlaveNoAbren)
{
    const QString clave = QStringLiteral("clave de la tienda");
    const QString llave = llave_de_sesion(clave);
    // Only the key and carga are sent, so Python judges the token alone and not the fields around
    // it.
    const auto python = [&](const json &sobre) {
        return preguntar_a_python(GUION, {{"accion", "abrir"}, {"clave", a_std(clave)}, {"carga", sobre["carga"]}});
    };
    // The unaltered envelope is opened first as a control: without it, a wrong key could explain
    // every refusal below.
    const json genuino = envolver_con_llave(QStringLiteral("caja_peticion"), carga_de_sobres_alterados(), llave);
    EXPECT_EQ(abrir_con_llave(genuino, llave), carga_de_sobres_alterados());
    const auto de_python = python(genuino);
    if (de_python) {
        EXPECT_EQ((*de_python)["claro"], R"({"a":1})");
    }
    for (const SobreAlterado &caso : sobres_alterados(llave, "caja_peticion")) {
        for (const auto *textos : {&TEXTOS_SESION, &TEXTOS_MOVIL}) {
            try {
                const json abierto = abrir_con_llave(caso.sobre, llave, *textos);
                ADD_FAILURE() << caso.nombre << " se abrió: " << abierto.dump();
            } catch (const ErrorValidacion &e) {
                EXPECT_EQ(e.mensaje(), textos->no_descifra) << caso.nombre;
            }
        }
        // Without python3 and its cryptography only our side is checked.
        if (de_python) {
            const auto r = python(caso.sobre);
            // Python has already answered once in this test, so an empty answer now is a failure
            // and not a reason to skip.
            ASSERT_TRUE(r) << caso.nombre;
            EXPECT_EQ((*r)["error"], "InvalidToken") << caso.nombre;
        }
    }
}

TEST(Fernet, LeeSoloBase64UrlEstricto)
{
    EXPECT_TRUE(fernet::leer_base64_url_estricto("YWJj"));
    // In order: missing padding, the two symbols of the ordinary alphabet, padding in the middle,
    // two padded groups, a line break, and unused bits that are not zero. In "YWK=" the K is
    // 001010 and its last two bits belong to no byte; "YWI=" would leave 00.
    for (const char *malo : {"YWJ", "YW+j", "YW/j", "YW=j", "YWI=YWI=", "YWJ\n", "YWK="})
        EXPECT_FALSE(fernet::leer_base64_url_estricto(malo)) << malo;
}

class Vinculacion : public ConBaseDatos
{
protected:
    CarpetaDeSecretos secretos; // the pairing keys are protected under a key of the test's own
};

TEST_F(Vinculacion, LaClaveSeHaceUnaVezYSeGuardaProtegida)
{
    const QString clave = servidor_cobranza::clave_de_vinculacion(*db);
    EXPECT_EQ(clave.size(), 32);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{32}$")).match(clave).hasMatch());
    // A second call must return the stored key, not make another.
    EXPECT_EQ(servidor_cobranza::clave_de_vinculacion(*db), clave);
    const QString guardado = db->get_config(servidor_cobranza::CONFIG_CLAVE_VINCULACION);
    EXPECT_FALSE(guardado.contains(clave));
    EXPECT_NE(servidor_cobranza::renovar_clave_de_vinculacion(*db), clave);
}

TEST_F(Vinculacion, DosHilosAlMismoTiempoObtienenUnaSolaClave)
{
    for (int ronda = 0; ronda < 6; ++ronda) {
        // Emptying the setting puts both threads back at the point where no key exists, which is
        // the race being tested.
        db->set_config(servidor_cobranza::CONFIG_CLAVE_VINCULACION, QString());
        QString a, b;
        std::thread uno([&] {
            // Each thread opens its own connection to the same file, so the two meet in the
            // database and not in a shared object.
            Database propia(ruta);
            a = servidor_cobranza::clave_de_vinculacion(propia);
        });
        std::thread dos([&] {
            Database propia(ruta);
            b = servidor_cobranza::clave_de_vinculacion(propia);
        });
        // Both joins must come before a and b are read, since the threads write them.
        uno.join();
        dos.join();
        EXPECT_EQ(a, b);
        EXPECT_EQ(servidor_cobranza::clave_de_vinculacion(*db), a);
    }
}

TEST_F(Vinculacion, ElInterruptorYElModo)
{
    using namespace servidor_cobranza;
    EXPECT_FALSE(terminales_activas(*db));
    EXPECT_EQ(modo_de(*db), MODO_INVENTARIO);
    activar_terminales(*db);
    EXPECT_EQ(modo_de(*db), MODO_INVENTARIO_Y_CAJA);
    // The switch is not read as a loose boolean: the text "true" counts as off, so it must be
    // turned on through activar_terminales.
    db->set_config(CONFIG_TERMINALES, QStringLiteral("true"));
    EXPECT_EQ(modo_de(*db), MODO_INVENTARIO);
    activar_terminales(*db, false);
    EXPECT_FALSE(terminales_activas(*db));
}

TEST(CodigoDeCaja, MiembrosEnOrdenYSoloAscii)
{
    using namespace servidor_cobranza;
    EXPECT_EQ(texto_de_vinculacion(QStringLiteral("Papelería Ñ 📦"), QStringLiteral("k"),
                                   QStringLiteral("192.168.1.5"), 0, QStringLiteral("Caja 2"),
                                   MODO_CAJA),
              QStringLiteral(R"({"v":1,"ip":"192.168.1.5","puerto":45455,"negocio":"Papeler\u00eda \u00d1 \ud83d\udce6","clave":"k","dueno":"Caja 2","modo":"caja"})"));
    // With no owner or mode given, dueno and modo are left out entirely instead of being written
    // empty.
    EXPECT_EQ(texto_de_vinculacion(QStringLiteral("N"), QStringLiteral("k"),
                                   QStringLiteral("10.0.0.1"), 5000),
              QStringLiteral(R"({"v":1,"ip":"10.0.0.1","puerto":5000,"negocio":"N","clave":"k"})"));
    // No address is passed here, yet ip must come out filled in.
    const json leido = json::parse(
        texto_de_vinculacion(QStringLiteral("Papelería"), QStringLiteral("k")).toStdString());
    EXPECT_EQ(leido["negocio"], "Papelería");
    EXPECT_FALSE(leido["ip"].get<std::string>().empty());
}
