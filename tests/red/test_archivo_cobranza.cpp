// The collections files against an independent implementation (Python's cryptography, hashlib and
// json): what we seal opens there, what the app seals opens here, checksums and derived keys agree
// byte for byte. Then every refusal of the envelope in its order, the password of these files,
// the tray files and the copies of received deliveries.
#include "comun/comun.h"
#include "nucleo/errores.h"
#include "nucleo/fernet.h"
#include "python_referencia.h"
#include "red/archivo_cobranza.h"
#include "red/sincronizacion.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace sincronizacion;
using nlohmann::json;

namespace {

// DATOS_PRUEBA has to be a macro holding a string literal, because it is joined to the file name
// at compile time. The tests below pick the script's job with the request's "accion": abrir,
// sellar, llave, sumas or claro.
const QString GUION = QStringLiteral(DATOS_PRUEBA "/cobranza_referencia.py");

// Trays that catch the usual differences between JSON writers.
const std::vector<std::string> BANDEJAS_DIFICILES = {
    R"({"aparato":"Moto G de Lupita","corte":"2026-12-26 09:00:00","operaciones":[]})",
    R"({"aparato":"Teléfono «Ñandú» 📱","operaciones":[{"tipo":"abono","uuid":"u-1","fecha":"2026-12-26 08:00:00","datos":{"venta_id":3,"monto":150.5}}]})",
    R"({"control":"a\u0001b\u001fc\n\r\t","comillas":"\"\\/","del":"\u007f","u2028":"\u2028"})",
    R"({"entero":1,"flotante":1.0,"grande":1e16,"chico":1e-7,"tercio":0.3333333333333333,"cjk":"文具"})",
    R"({"z":{"b":[1,{"y":null,"x":true}],"a":{}},"":"vacía","Á":1,"a":2})",
};

// Turns a refusal into its text, so a test can compare the exact message the user would read. Only
// ErrorValidacion is caught: another exception goes through and fails the test. When nothing is
// thrown the marker text comes back, which matches none of the expected messages and so shows up
// plainly in the failure.
QString rechazo_de(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ErrorValidacion &e) {
        return e.mensaje();
    }
    return QStringLiteral("(sin rechazo)");
}

// ASSERT_TRUE leaves only this helper, not the test that called it, and needs the helper to return
// void. The file is closed when f goes out of scope, so the bytes can be read by another process
// or another QFile as soon as the call returns.
void escribir(const QString &ruta, const QByteArray &bytes)
{
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Indent 1 with non-ASCII characters left as UTF-8, so the file on disk is laid out differently
// from the canonical text. What is compared later must therefore come from the parsed content and
// not from these bytes.
void escribir(const QString &ruta, const json &contenido)
{
    escribir(ruta, QByteArray::fromStdString(contenido.dump(1, ' ', false)));
}

// A sealed envelope made here by hand, cheap to open (one iteration), for the checks that come
// after the key is derived.
json sobre_con_carga(const QByteArray &claro, const QString &password, const QByteArray &sal)
{
    // The single iteration used here must be the one written in "iteraciones" below, since the
    // reader derives its key from the envelope's own salt and count. If the two differed, the
    // right password would be refused as wrong.
    const QString llave = _derivar_llave(password, sal, 1);
    // The token carries a fixed time stamp instead of the current time, so the cases that open it
    // also hold the reader to not refusing a token for its age.
    const auto token = fernet::cifrar(llave.toLatin1(), claro, 1700000000);
    return json{{"tipo", "bandeja_cobranza"},
                {"version", 1},
                {"cifrado", {{"kdf", "pbkdf2-sha256"}, {"iteraciones", 1}, {"sal", sal.toBase64().toStdString()}}},
                {"carga", token->toStdString()}};
}

} // namespace

// Each tray goes from _envolver to a file, and from there to Python, which gets just the path and
// the password. It returns the text it found in the token, its own canonical form of the data and
// the envelope as it read it, and the three are compared with ours.
TEST(ArchivoCobranza, LoQueSellamosAbreEnPython)
{
    QTemporaryDir dir;
    for (const std::string &texto : BANDEJAS_DIFICILES) {
        const json datos = json::parse(texto);
        // The ñ matters: both sides have to turn the password into the same bytes before deriving,
        // or Python would end with another key and could not open the token.
        const Registro sobre = _envolver(TIPO_BANDEJA, datos, QStringLiteral("contraseña ñ 7"));
        EXPECT_EQ(json(sobre)["cifrado"]["iteraciones"], 200000);
        EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(
                                             sobre["cifrado"]["sal"].get<std::string>()))
                      .size(),
                  16);
        // A sealed envelope must not carry the clear "datos" member beside the token, or the tray
        // could be read without the password.
        EXPECT_FALSE(sobre.contains("datos"));
        const QString ruta = dir.filePath(QStringLiteral("bandeja.json"));
        escribir(ruta, json(sobre));
        const auto r = preguntar_a_python(
            GUION, {{"accion", "abrir"}, {"ruta", ruta.toStdString()}, {"password", "contraseña ñ 7"}});
        // No answer ends the test as skipped instead of failed, so the suite can still run on a
        // machine without the Python side.
        if (!r)
            GTEST_SKIP() << "python3 con cryptography no está instalado";
        ASSERT_TRUE(r->contains("claro")) << r->dump();
        // The token holds exactly our canonical text, which is Python's canonical text.
        EXPECT_EQ((*r)["claro"].get<std::string>(), _canonico(datos)) << texto;
        EXPECT_EQ((*r)["canonico"].get<std::string>(), _canonico(datos)) << texto;
        EXPECT_EQ((*r)["sobre"]["tipo"], "bandeja_cobranza");
        EXPECT_EQ((*r)["sobre"]["version"], 1);
    }
    // Each envelope gets its own salt.
    EXPECT_NE(_envolver(TIPO_FOTO, json::object(), QStringLiteral("abcdef"))["cifrado"]["sal"],
              _envolver(TIPO_FOTO, json::object(), QStringLiteral("abcdef"))["cifrado"]["sal"]);
}

// The opposite direction: Python seals with a fixed salt and 200000 iterations, and
// desenvolver_bandeja has to give back the same value as parsing the tray's text directly. Parsed
// values are compared, so spacing and member order do not count here.
TEST(ArchivoCobranza, LoQueSellaPythonAbreAqui)
{
    const QByteArray sal = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    for (const std::string &texto : BANDEJAS_DIFICILES) {
        const auto r = preguntar_a_python(GUION, {{"accion", "sellar"},
                                                  {"tipo", "bandeja_cobranza"},
                                                  {"password", "la de la app"},
                                                  {"sal", sal.toBase64().toStdString()},
                                                  {"iteraciones", 200000},
                                                  {"datos", texto}});
        if (!r)
            GTEST_SKIP() << "python3 con cryptography no está instalado";
        EXPECT_EQ(desenvolver_bandeja((*r)["sobre"], QStringLiteral("la de la app")), json::parse(texto));
        // Spaces around it are part of the password here: only the shop's own password is trimmed.
        EXPECT_EQ(rechazo_de([&] { desenvolver_bandeja((*r)["sobre"], QStringLiteral(" la de la app")); }),
                  "La contraseña no es correcta, o el archivo fue alterado. Revisa que sea la misma "
                  "contraseña que tiene el teléfono.");
    }
}

// Compares the two building blocks on their own, so a failure in the tests above can be placed:
// first the derived key for several passwords and iteration counts, then the checksum of each
// difficult tray. The counts run from 1 to the 200000 that _envolver uses, and one password mixes
// accents, an emoji and a space.
TEST(ArchivoCobranza, LlavesYSumasIgualesALasDePython)
{
    const QByteArray sal = QByteArray::fromHex("a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");
    for (const auto &[password, iteraciones] :
         std::vector<std::pair<std::string, int>>{{"abcdef", 1}, {"Ñandú 📦 clave", 1000}, {"secreta", 200000}}) {
        const auto r = preguntar_a_python(GUION, {{"accion", "llave"},
                                                  {"password", password},
                                                  {"sal", sal.toBase64().toStdString()},
                                                  {"iteraciones", iteraciones}});
        if (!r)
            GTEST_SKIP() << "python3 con cryptography no está instalado";
        EXPECT_EQ(_derivar_llave(de_std(password), sal, iteraciones).toStdString(),
                  (*r)["llave"].get<std::string>());
    }
    const auto r = preguntar_a_python(GUION, {{"accion", "sumas"}, {"textos", BANDEJAS_DIFICILES}});
    // The loop above has already had its answers from Python, so a missing one here is a failure
    // and not a reason to skip.
    ASSERT_TRUE(r);
    for (size_t i = 0; i < BANDEJAS_DIFICILES.size(); ++i) {
        const json datos = json::parse(BANDEJAS_DIFICILES[i]);
        EXPECT_EQ(suma_verificacion(datos).toStdString(), (*r)["sumas"][i].get<std::string>());
        // A clear envelope of ours carries the same checksum and opens without a password.
        const Registro claro = _envolver(TIPO_BANDEJA, datos, QString());
        // An empty password is what makes _envolver write the clear form, with the data in "datos"
        // and the checksum in "suma_verificacion". archivo_cifrado has to tell it from the sealed
        // form, and the reader must accept it with an empty password.
        EXPECT_FALSE(archivo_cifrado(json(claro)));
        EXPECT_EQ(claro["suma_verificacion"], (*r)["sumas"][i]);
        EXPECT_EQ(desenvolver_bandeja(json(claro), QString()), datos);
    }
}

TEST(ArchivoCobranza, LaBandejaEnClaroDePythonAbreYEditadaSeRechaza)
{
    const std::string texto = BANDEJAS_DIFICILES[1];
    const auto r = preguntar_a_python(GUION, {{"accion", "claro"}, {"tipo", "bandeja_cobranza"}, {"datos", texto}});
    if (!r)
        GTEST_SKIP() << "python3 con cryptography no está instalado";
    json sobre = (*r)["sobre"];
    EXPECT_EQ(desenvolver_bandeja(sobre, QString()), json::parse(texto));
    // A password given for a clear tray is not needed and changes nothing.
    EXPECT_EQ(desenvolver_bandeja(sobre, QStringLiteral("lo que sea")), json::parse(texto));
    // The amount goes from 150.5 to 1500.5 while "suma_verificacion" keeps the value Python
    // computed for the first one. The reader works out the sum of the edited data, finds another
    // value and refuses the tray.
    sobre["datos"]["operaciones"][0]["datos"]["monto"] = 1500.5;
    EXPECT_EQ(rechazo_de([&] { desenvolver_bandeja(sobre, QString()); }),
              "El archivo está alterado o llegó incompleto (la suma de verificación no coincide). "
              "Vuelve a generarlo en el teléfono y pásalo otra vez.");
}

// Starts from one good sealed envelope and one good clear one, spoils something in each case and
// expects the exact message. Cases with two faults fix the order of the checks: the kind comes
// before the version, the version before the demand that a network tray be sealed, and the
// iterations before the salt. Reordering those checks in _desenvolver changes which message the
// user sees and fails here.
TEST(ArchivoCobranza, CadaRechazoEnSuOrden)
{
    const QByteArray sal = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10");
    const QString pw = QStringLiteral("la buena");
    const json bueno = sobre_con_carga(R"({"operaciones":[]})", pw, sal);
    // Works on a copy of the good envelope, so a change made for one case does not leak into the
    // next. claro_con does the same for the clear one.
    const auto con = [&](const std::function<void(json &)> &cambio) {
        json s = bueno;
        cambio(s);
        return s;
    };
    const json claro = json(_envolver(TIPO_BANDEJA, json{{"operaciones", json::array()}}, QString()));
    const auto claro_con = [&](const std::function<void(json &)> &cambio) {
        json s = claro;
        cambio(s);
        return s;
    };

    const QString formato = QStringLiteral("El archivo no tiene el formato esperado.");
    const QString es_foto = QStringLiteral("Ese archivo es una foto de la tienda (de las que se le "
                                           "mandan a la app), no la bandeja que devuelve el teléfono.");
    const QString es_bandeja = QStringLiteral(
        "Ese archivo es la bandeja que devuelve el teléfono, no una foto de la tienda.");
    const QString ajeno = QStringLiteral("El archivo no es de la app de cobranza.");
    // The message quotes the version as it was found: 2 gives "2", the text "1" gives "1" without
    // quotes, true gives "true", and a missing member gives "desconocida".
    const auto version = [](const char *v) {
        return QStringLiteral("El archivo viene en la versión %1 y este sistema maneja la 1. "
                              "Actualiza la app o el sistema para que coincidan.")
            .arg(QString::fromUtf8(v));
    };
    const QString sin_password =
        QStringLiteral("Ese archivo está cifrado. Escribe la contraseña de la app de cobranza para abrirlo.");
    const QString vueltas = QStringLiteral("El archivo pide una cantidad de vueltas de cifrado fuera "
                                           "de lo razonable; se rechaza por seguridad.");
    const QString sal_danada = QStringLiteral("El archivo cifrado está dañado (la sal no se pudo leer).");
    const QString sin_sal = QStringLiteral("El archivo cifrado está incompleto (le falta la sal).");
    // One text covers both causes because they look alike to the reader: a key from the wrong
    // password and a changed token each end in a signature that does not match. A missing "carga"
    // or one that is not text gets this message too.
    const QString contrasena = QStringLiteral("La contraseña no es correcta, o el archivo fue alterado. "
                                              "Revisa que sea la misma contraseña que tiene el teléfono.");
    const QString ilegible = QStringLiteral("El archivo se descifró pero su contenido no se pudo leer.");
    const QString sin_datos = QStringLiteral("El archivo no trae datos.");
    const QString alterado = QStringLiteral(
        "El archivo está alterado o llegó incompleto (la suma de verificación no coincide). Vuelve a "
        "generarlo en el teléfono y pásalo otra vez.");

    // The last member has a default, so the rows for files can stop after the message. Only the
    // rows for trays that arrive over the network set it to true, and it goes to _desenvolver as
    // the demand for a sealed envelope.
    struct Caso
    {
        const char *nombre;
        json contenido;
        QString tipo_esperado;
        QString password;
        QString mensaje;
        bool solo_cifrado = false;
    };
    const QString B = TIPO_BANDEJA, F = TIPO_FOTO;
    // The iteration rows cover both ends and the wrong types: 0 and 1000001 are out of range,
    // 18446744073709551615 would turn into -1 in a signed 64-bit number, and 2.5, "1" and true are
    // not whole numbers. In "otra sal" the salt decodes well but leads to another key, hence the
    // password message. The rows built with sobre_con_carga have a valid signature, so they get
    // past decryption and fail on the content. The uppercase checksum shows that the sum is
    // compared letter by letter.
    const std::vector<Caso> casos = {
        {"lista", json::array(), B, pw, formato},
        {"texto", json("hola"), B, pw, formato},
        {"foto por bandeja", con([](json &s) { s["tipo"] = "foto_tienda"; }), B, pw, es_foto},
        {"bandeja por foto", bueno, F, pw, es_bandeja},
        {"otro tipo", con([](json &s) { s["tipo"] = "movil_bandeja"; }), B, pw, ajeno},
        {"sin tipo", con([](json &s) { s.erase("tipo"); }), B, pw, ajeno},
        {"tipo numero", con([](json &s) { s["tipo"] = 1; }), B, pw, ajeno},
        // The kind is named before the version is looked at.
        {"foto de version 2", con([](json &s) { s["tipo"] = "foto_tienda"; s["version"] = 2; }), B, pw, es_foto},
        {"version 2", con([](json &s) { s["version"] = 2; }), B, pw, version("2")},
        {"version texto", con([](json &s) { s["version"] = "1"; }), B, pw, version("1")},
        {"version falsa", con([](json &s) { s["version"] = true; }), B, pw, version("true")},
        {"sin version", con([](json &s) { s.erase("version"); }), B, pw, version("desconocida")},
        {"version 2 en claro", claro_con([](json &s) { s["version"] = 2; }), B, QString(), version("2")},
        {"cifrado sin contraseña", bueno, B, QString(), sin_password},
        {"vueltas 0", con([](json &s) { s["cifrado"]["iteraciones"] = 0; }), B, pw, vueltas},
        {"vueltas negativas", con([](json &s) { s["cifrado"]["iteraciones"] = -5; }), B, pw, vueltas},
        {"vueltas de mas", con([](json &s) { s["cifrado"]["iteraciones"] = 1000001; }), B, pw, vueltas},
        {"vueltas enormes", con([](json &s) { s["cifrado"]["iteraciones"] = 18446744073709551615ull; }), B, pw, vueltas},
        {"vueltas con decimales", con([](json &s) { s["cifrado"]["iteraciones"] = 2.5; }), B, pw, vueltas},
        {"vueltas en texto", con([](json &s) { s["cifrado"]["iteraciones"] = "1"; }), B, pw, vueltas},
        {"vueltas verdaderas", con([](json &s) { s["cifrado"]["iteraciones"] = true; }), B, pw, vueltas},
        // The iterations are looked at before the salt.
        {"vueltas y sal mal", con([](json &s) { s["cifrado"]["iteraciones"] = 2000000; s["cifrado"]["sal"] = "%%"; }), B, pw, vueltas},
        {"sal ilegible", con([](json &s) { s["cifrado"]["sal"] = "no es base64!"; }), B, pw, sal_danada},
        {"sal numero", con([](json &s) { s["cifrado"]["sal"] = 16; }), B, pw, sal_danada},
        {"sal vacia", con([](json &s) { s["cifrado"]["sal"] = ""; }), B, pw, sin_sal},
        {"sin sal", con([](json &s) { s["cifrado"].erase("sal"); }), B, pw, sin_sal},
        {"cifrado no es objeto", con([](json &s) { s["cifrado"] = "pbkdf2-sha256"; }), B, pw, sin_sal},
        {"otra contraseña", bueno, B, QStringLiteral("la mala"), contrasena},
        {"otra sal", con([](json &s) { s["cifrado"]["sal"] = "AAAAAAAAAAAAAAAAAAAAAA=="; }), B, pw, contrasena},
        {"sin carga", con([](json &s) { s.erase("carga"); }), B, pw, contrasena},
        {"carga numero", con([](json &s) { s["carga"] = 5; }), B, pw, contrasena},
        {"carga alterada", con([](json &s) { s["carga"] = s["carga"].get<std::string>().substr(0, 60) + "x"; }), B, pw, contrasena},
        {"carga con acento", con([](json &s) { s["carga"] = s["carga"].get<std::string>() + "é"; }), B, pw, contrasena},
        {"no es json", sobre_con_carga("esto no es json", pw, sal), B, pw, ilegible},
        {"utf8 roto", sobre_con_carga("{\"a\":\"\xff\"}", pw, sal), B, pw, ilegible},
        {"lista cifrada", sobre_con_carga("[1,2]", pw, sal), B, pw, sin_datos},
        {"claro sin datos", claro_con([](json &s) { s.erase("datos"); }), B, QString(), sin_datos},
        {"claro datos lista", claro_con([](json &s) { s["datos"] = json::array(); }), B, QString(), sin_datos},
        {"claro editado", claro_con([](json &s) { s["datos"]["operaciones"].push_back(1); }), B, QString(), alterado},
        {"claro sin suma", claro_con([](json &s) { s.erase("suma_verificacion"); }), B, QString(), alterado},
        {"claro suma en mayusculas", claro_con([](json &s) { s["suma_verificacion"] = QString::fromStdString(s["suma_verificacion"].get<std::string>()).toUpper().toStdString(); }), B, QString(), alterado},
        // Over the network a tray must be sealed, but its kind and version are named first.
        {"red: en claro", claro, B, pw, BANDEJA_SIN_CIFRAR, true},
        {"red: foto en claro", claro_con([](json &s) { s["tipo"] = "foto_tienda"; }), B, pw, es_foto, true},
        {"red: version 2 en claro", claro_con([](json &s) { s["version"] = 2; }), B, pw, version("2"), true},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each failing row, and the
    // name printed with it tells which one.
    for (const Caso &c : casos)
        EXPECT_EQ(rechazo_de([&] { _desenvolver(c.contenido, c.tipo_esperado, c.password, c.solo_cifrado); }),
                  c.mensaje)
            << c.nombre;
    // And the good one opens, also over the network.
    EXPECT_EQ(_desenvolver(bueno, B, pw, true), json::parse(R"({"operaciones":[]})"));
    // The version is compared as a number: 1.0 equals 1 and opens, although the text "1" and true
    // were refused above.
    EXPECT_EQ(_desenvolver(con([](json &s) { s["version"] = 1.0; }), B, pw), json::parse(R"({"operaciones":[]})"));
}

// An iteration count comes from the file, before anything has been verified, so a huge one could
// keep the program busy for a long time. The message alone would not show that the work was
// avoided; the count of derivations taken before and after does.
TEST(ArchivoCobranza, DosMillonesDeVueltasSeRechazanSinDerivar)
{
    // Sealed by Python with a cheap key, but asking the reader for two million iterations.
    const auto r = preguntar_a_python(GUION, {{"accion", "sellar"},
                                              {"tipo", "bandeja_cobranza"},
                                              {"password", "la de la app"},
                                              {"sal", "AAECAwQFBgcICQoLDA0ODw=="},
                                              {"iteraciones", 2000000},
                                              {"derivar_con", 1},
                                              {"datos", BANDEJAS_DIFICILES[0]}});
    if (!r)
        GTEST_SKIP() << "python3 con cryptography no está instalado";
    // Only the difference matters, since other tests in the same process may have derived keys
    // already. It has to be read right before the attempt, with no other derivation in between.
    const long long antes = derivaciones_de_llave();
    EXPECT_EQ(rechazo_de([&] { desenvolver_bandeja((*r)["sobre"], QStringLiteral("la de la app")); }),
              "El archivo pide una cantidad de vueltas de cifrado fuera de lo razonable; se rechaza por seguridad.");
    EXPECT_EQ(derivaciones_de_llave(), antes);
    // The counter does count: the same file asking for one iteration opens with one derivation.
    json uno = (*r)["sobre"];
    // The count lies outside the signed token, so changing it does not spoil the signature. With 1
    // it matches the "derivar_con" that Python really used, and the key comes out right.
    uno["cifrado"]["iteraciones"] = 1;
    EXPECT_EQ(desenvolver_bandeja(uno, QStringLiteral("la de la app")), json::parse(BANDEJAS_DIFICILES[0]));
    EXPECT_EQ(derivaciones_de_llave(), antes + 1);
}

// Gives these tests a suite name of their own on top of the database that ConBaseDatos sets up as
// db.
class PasswordDeCobranza : public ConBaseDatos
{};

// Follows the shop's password through its life: not set, refused for being short, set, checked,
// replaced, and finally checked against a damaged salt. The steps share one database and each
// relies on what the previous one stored, so their order matters.
TEST_F(PasswordDeCobranza, SeConfiguraYSeComprueba)
{
    EXPECT_FALSE(password_configurada(*db));
    EXPECT_FALSE(password_correcta(*db, QStringLiteral("cualquiera")));
    const QString corta = QStringLiteral("La contraseña debe tener al menos 6 caracteres.");
    EXPECT_EQ(rechazo_de([&] { configurar_password(*db, QStringLiteral("12345")); }), corta);
    // Eleven characters as typed, but five once the spaces around them are gone, so the length has
    // to be measured after trimming.
    EXPECT_EQ(rechazo_de([&] { configurar_password(*db, QStringLiteral("   12345   ")); }), corta);
    EXPECT_EQ(rechazo_de([&] { configurar_password(*db, QString()); }), corta);
    // The refused attempts must leave nothing stored; otherwise the shop would seem to have a
    // password that nobody accepted.
    EXPECT_FALSE(password_configurada(*db));

    // Trimmed, this is "ñandú1", exactly the six characters of the minimum. The checks that follow
    // show that the spaces were not stored as part of it, that an attempt is trimmed too, tab
    // included, and that accents count.
    configurar_password(*db, QStringLiteral("  ñandú1  "));
    EXPECT_TRUE(password_configurada(*db));
    EXPECT_TRUE(password_correcta(*db, QStringLiteral("ñandú1")));
    EXPECT_TRUE(password_correcta(*db, QStringLiteral(" ñandú1\t")));
    EXPECT_FALSE(password_correcta(*db, QStringLiteral("ñandú2")));
    EXPECT_FALSE(password_correcta(*db, QStringLiteral("nandu1")));
    EXPECT_FALSE(password_correcta(*db, QString()));

    // Only a salt and the derived verifier are kept, and the verifier is the standard derivation.
    const QString sal = db->get_config(CONFIG_PASSWORD_SAL);
    const QString verificador = db->get_config(CONFIG_PASSWORD_VERIFICADOR);
    EXPECT_EQ(QByteArray::fromBase64(sal.toLatin1()).size(), 16);
    EXPECT_FALSE(verificador.contains(QStringLiteral("ñandú1")));
    const auto r = preguntar_a_python(GUION, {{"accion", "llave"},
                                              {"password", "ñandú1"},
                                              {"sal", sal.toStdString()},
                                              {"iteraciones", 200000}});
    // Without Python only this comparison is left out. The rest of the test does not need it and
    // goes on, which a skip would prevent.
    if (r) {
        EXPECT_EQ(verificador.toStdString(), (*r)["llave"].get<std::string>());
    }

    // A new password replaces salt and verifier; the old one no longer matches.
    configurar_password(*db, QStringLiteral("otra-clave"));
    // The new salt has to differ from the first one, so that the verifiers of two passwords are
    // never derived from the same salt.
    EXPECT_NE(db->get_config(CONFIG_PASSWORD_SAL), sal);
    EXPECT_FALSE(password_correcta(*db, QStringLiteral("ñandú1")));
    EXPECT_TRUE(password_correcta(*db, QStringLiteral("otra-clave")));

    // A salt that does not decode gives false rather than an error.
    db->set_config(CONFIG_PASSWORD_SAL, QStringLiteral("%%% no es base64"));
    EXPECT_FALSE(password_correcta(*db, QStringLiteral("otra-clave")));
}

// Takes the same checks through real files: leer_bandeja opens and parses the file before
// unwrapping it, and bandeja_viene_cifrada tells whether a password must be asked for.
TEST(ArchivoCobranza, ArchivosDeBandeja)
{
    QTemporaryDir dir;
    const QString cifrada = dir.filePath(QStringLiteral("cifrada.json"));
    const QString clara = dir.filePath(QStringLiteral("clara.json"));
    const QString basura = dir.filePath(QStringLiteral("basura.json"));
    const QString foto = dir.filePath(QStringLiteral("foto.json"));
    const json datos = json::parse(BANDEJAS_DIFICILES[1]);
    escribir(cifrada, json(_envolver(TIPO_BANDEJA, datos, QStringLiteral("abcdef"))));
    escribir(clara, json(_envolver(TIPO_BANDEJA, datos, QString())));
    // Cut off after the first member, like a file whose transfer stopped halfway. Both functions
    // must refuse it; an answer of "not sealed" from bandeja_viene_cifrada would pass a broken
    // file off as a clear tray.
    escribir(basura, QByteArray("{\"tipo\": \"bandeja_cobranza\", "));
    escribir(foto, json(_envolver(TIPO_FOTO, datos, QString())));

    EXPECT_TRUE(bandeja_viene_cifrada(cifrada));
    EXPECT_FALSE(bandeja_viene_cifrada(clara));
    EXPECT_EQ(leer_bandeja(cifrada, QStringLiteral("abcdef")), datos);
    EXPECT_EQ(leer_bandeja(clara, QString()), datos);
    const QString ilegible = QStringLiteral("El archivo no se pudo leer: no es un archivo de la app o "
                                            "se dañó al pasarlo. Vuelve a generarlo en el teléfono.");
    EXPECT_EQ(rechazo_de([&] { leer_bandeja(basura, QString()); }), ilegible);
    EXPECT_EQ(rechazo_de([&] { bandeja_viene_cifrada(basura); }), ilegible);
    // Only the start is compared, because a detail that can vary follows the colon.
    EXPECT_TRUE(rechazo_de([&] { leer_bandeja(dir.filePath("no_existe.json"), QString()); })
                    .startsWith(QStringLiteral("No se pudo abrir el archivo: ")));
    // This file is whole and its checksum is right, so the kind alone is what gets it refused.
    EXPECT_EQ(rechazo_de([&] { leer_bandeja(foto, QString()); }),
              "Ese archivo es una foto de la tienda (de las que se le mandan a la app), no la bandeja "
              "que devuelve el teléfono.");
    EXPECT_EQ(rechazo_de([&] { leer_bandeja(cifrada, QString()); }),
              "Ese archivo está cifrado. Escribe la contraseña de la app de cobranza para abrirlo.");
}

// Saves the same delivery twice and expects two files, the second with a suffix. The names depend
// on the current second, so the test reads the clock before and after the two calls and trusts the
// result only if both readings agree.
TEST(ArchivoCobranza, LaCopiaDeUnaEntregaNuncaPisaOtra)
{
    QTemporaryDir dir;
    const QString carpeta = dir.filePath(QStringLiteral("cobranza/entregas"));
    // "zeta" stands before "alfa" on purpose: a writer that sorted the members would swap them and
    // fail the comparison of the text below.
    Registro sobre = Registro::parse(R"({"tipo": "bandeja_cobranza", "version": 1, "zeta": "Ñandú 📱", "alfa": [1, 2.5]})");
    // Two deliveries in the same second: the second takes "_2". Retried when the clock turned
    // a second in between.
    for (int intento = 0; intento < 5; ++intento) {
        // An attempt given up halfway has left two files behind. They would spoil the count of
        // files at the end, so each attempt starts without the folder, and
        // guardar_entrega_recibida has to create the whole path itself.
        QDir(carpeta).removeRecursively();
        const QString antes = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
        const QString primera = guardar_entrega_recibida(sobre, carpeta);
        const QString segunda = guardar_entrega_recibida(sobre, carpeta);
        const QString despues = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
        // Equal stamps on both sides mean that both calls fell within that second, so the names
        // can be foretold. If they differ, the second file may rightly have no suffix, and the
        // attempt says nothing.
        if (antes != despues)
            continue;
        EXPECT_EQ(QFileInfo(primera).fileName(), QStringLiteral("entrega_%1.json").arg(antes));
        EXPECT_EQ(QFileInfo(segunda).fileName(), QStringLiteral("entrega_%1_2.json").arg(antes));
        // Written as it arrived: same members in the same order, indent 2, non-ASCII as itself.
        QFile f(segunda);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().toStdString(), "{\n  \"tipo\": \"bandeja_cobranza\",\n  \"version\": 1,\n"
                                             "  \"zeta\": \"Ñandú 📱\",\n  \"alfa\": [\n    1,\n    2.5\n  ]\n}");
        // Nothing else is left in the folder (no temporary files).
        EXPECT_EQ(QDir(carpeta).entryList(QDir::Files | QDir::Hidden).size(), 2);
        return;
    }
    // Reached only when all five attempts were given up; a finished one returns above.
    FAIL() << "el reloj cambió de segundo en cada intento";
}

TEST(ArchivoCobranza, UnDocumentoDemasiadoHondoNoSeLee)
{
    // Nested empty arrays, written as text: anidado(3) gives [[[]]]. Building the string directly
    // avoids making a deep json value, which the test itself would then have to copy and write.
    const auto anidado = [](int niveles) {
        return std::string(size_t(niveles), '[') + std::string(size_t(niveles), ']');
    };
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("hondo.json"));
    // Deep enough to exhaust the stack of any recursive copy or writer.
    escribir(ruta, QByteArray::fromStdString(R"({"tipo": "bandeja_cobranza", "version": 1, "x": )" + anidado(200000) + "}"));
    EXPECT_EQ(rechazo_de([&] { leer_bandeja(ruta, QString()); }),
              "El archivo no se pudo leer: no es un archivo de la app o se dañó al pasarlo. Vuelve a "
              "generarlo en el teléfono.");
    // Inside the sealed data too.
    const QByteArray sal("0123456789abcdef");
    // The envelope stays shallow, since the deep document is only encrypted text inside "carga".
    // Opening it gets past the password and the signature, and the depth is met when the decrypted
    // text is parsed, which is why the message is a different one.
    const json hondo = sobre_con_carga(QByteArray::fromStdString(R"({"operaciones": )" + anidado(200000) + "}"), QStringLiteral("pw"), sal);
    EXPECT_EQ(rechazo_de([&] { desenvolver_bandeja(hondo, QStringLiteral("pw")); }),
              "El archivo se descifró pero su contenido no se pudo leer.");
    // What a tray really holds is far from the limit: 60 levels still open.
    const json hasta = sobre_con_carga(QByteArray::fromStdString(R"({"operaciones": )" + anidado(60) + "}"), QStringLiteral("pw"), sal);
    // The outermost of the 60 arrays holds just the next one, so its size is 1.
    EXPECT_EQ(desenvolver_bandeja(hasta, QStringLiteral("pw"))["operaciones"].size(), 1u);
}

TEST(ArchivoCobranza, NombreDeLaFoto)
{
    // Only the shape is checked, eight digits, an underscore and four digits, so the result does
    // not depend on when the test runs. The anchors at both ends also refuse a folder in front or
    // anything after the extension.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^foto_tienda_\\d{8}_\\d{4}\\.json$"))
                    .match(nombre_archivo_foto())
                    .hasMatch())
        << nombre_archivo_foto().toStdString();
}
