// The record readers answer the same for a stored record (ordered JSON) and for a message of the
// network (plain JSON): missing, null, odd kinds, numbers as text, big integers, whole decimals.
#include "nucleo/registro.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

struct Caso
{
    const char *valor;                 // the member's JSON text; nullptr: the member is missing
    QString texto;                     // texto_de with the default "x"
    QString texto_su_json;             // the same with OtroValor::SuJson
    double numero;                     // numero_de with the default -1
    std::optional<double> leido;       // numero_leido_de with the default 7
    std::optional<double> json_numero; // numero_json_de
    qint64 entero;                     // entero_de with the default -1
    std::optional<qint64> entero_json; // entero_json_de
    bool bandera;                      // bandera_de with the default true
    std::optional<QString> solo_texto; // texto_json_de
};

const std::nullopt_t nada = std::nullopt;
const QString X = QStringLiteral("x");

const Caso CASOS[] = {
    {nullptr, X, X, -1, 7.0, nada, -1, nada, true, nada},
    {"null", X, X, -1, 7.0, nada, -1, nada, true, nada},
    {R"("abc")", "abc", "abc", -1, nada, nada, -1, nada, true, QStringLiteral("abc")},
    {R"("")", "", "", -1, nada, nada, -1, nada, true, QStringLiteral("")},
    {R"(" 12.50 ")", " 12.50 ", " 12.50 ", 12.5, 12.5, nada, -1, nada, true,
     QStringLiteral(" 12.50 ")},
    {R"(" 42 ")", " 42 ", " 42 ", 42, 42.0, nada, 42, nada, true, QStringLiteral(" 42 ")},
    {R"("inf")", "inf", "inf", -1, nada, nada, -1, nada, true, QStringLiteral("inf")},
    // A number read as text is its JSON text, as the peer wrote it.
    {"12", "12", "12", 12, 12.0, 12.0, 12, 12, true, nada},
    {"-3", "-3", "-3", -3, -3.0, -3.0, -3, -3, true, nada},
    {"0", "0", "0", 0, 0.0, 0.0, 0, 0, false, nada},
    {"12.5", "12.5", "12.5", 12.5, 12.5, 12.5, 12, nada, true, nada},
    {"2.0", "2.0", "2.0", 2, 2.0, 2.0, 2, 2, true, nada},
    {"0.1", "0.1", "0.1", 0.1, 0.1, 0.1, 0, nada, true, nada},
    {"1e16", "1e+16", "1e+16", 1e16, 1e16, 1e16, 10000000000000000LL, nada, true, nada},
    {"9223372036854775807", "9223372036854775807", "9223372036854775807", 9223372036854775807.0,
     9223372036854775807.0, 9223372036854775807.0, INT64_MAX, INT64_MAX, true, nada},
    // Beyond 64 bits signed: no integer rather than a wrapped negative one.
    {"18446744073709551615", "18446744073709551615", "18446744073709551615", 18446744073709551615.0,
     18446744073709551615.0, 18446744073709551615.0, -1, nada, true, nada},
    {"1e300", "1e+300", "1e+300", 1e300, 1e300, 1e300, -1, nada, true, nada},
    // true and false are neither numbers nor text.
    {"true", X, "true", -1, nada, nada, -1, nada, true, nada},
    {"false", X, "false", -1, nada, nada, -1, nada, false, nada},
    {"[1]", X, "[1]", -1, nada, nada, -1, nada, true, nada},
    {R"({"a":1})", X, R"({"a":1})", -1, nada, nada, -1, nada, true, nada},
};

template <typename J> class LectoresDeRegistro : public ::testing::Test
{
};

using TiposJson = ::testing::Types<nlohmann::json, nlohmann::ordered_json>;
TYPED_TEST_SUITE(LectoresDeRegistro, TiposJson);

TYPED_TEST(LectoresDeRegistro, CadaClaseDeValorSeLeeIgualEnLosDosTipos)
{
    using J = TypeParam;
    for (const Caso &c : CASOS) {
        SCOPED_TRACE(c.valor ? c.valor : "(falta)");
        J r = J::object();
        r["otro"] = 1;
        if (c.valor)
            r["m"] = J::parse(c.valor);
        EXPECT_EQ(texto_de(r, "m", X), c.texto);
        EXPECT_EQ(texto_de(r, "m", X, OtroValor::SuJson), c.texto_su_json);
        EXPECT_EQ(numero_de(r, "m", -1.0), c.numero);
        EXPECT_EQ(numero_leido_de(r, "m", 7.0), c.leido);
        EXPECT_EQ(numero_json_de(r, "m"), c.json_numero);
        EXPECT_EQ(entero_de(r, "m", -1), c.entero);
        EXPECT_EQ(entero_json_de(r, "m"), c.entero_json);
        EXPECT_EQ(bandera_de(r, "m", true), c.bandera);
        EXPECT_EQ(texto_json_de(r, "m"), c.solo_texto);
        EXPECT_EQ(es_nulo_en(r, "m"), !c.valor || QLatin1String(c.valor) == QLatin1String("null"));
        EXPECT_EQ(miembro_de(r, "m") != nullptr, c.valor != nullptr);
        EXPECT_EQ(miembro_o_nulo(r, "m").is_null(),
                  !c.valor || QLatin1String(c.valor) == QLatin1String("null"));
    }
}

TYPED_TEST(LectoresDeRegistro, LoQueNoEsObjetoNoTieneMiembros)
{
    using J = TypeParam;
    for (const char *texto : {"null", "[1, 2]", R"("m")", "5", "true"}) {
        SCOPED_TRACE(texto);
        const J r = J::parse(texto);
        EXPECT_EQ(miembro_de(r, "m"), nullptr);
        EXPECT_TRUE(miembro_o_nulo(r, "m").is_null());
        EXPECT_EQ(texto_de(r, "m", X), X);
        EXPECT_EQ(numero_de(r, "m", -1.0), -1.0);
        EXPECT_EQ(numero_leido_de(r, "m", 7.0), 7.0);
        EXPECT_EQ(entero_de(r, "m", -1), -1);
        EXPECT_EQ(entero_json_de(r, "m"), std::nullopt);
        EXPECT_TRUE(bandera_de(r, "m", true));
        EXPECT_TRUE(es_nulo_en(r, "m"));
    }
}

TEST(LectoresDeRegistro, UnValorSueltoSeLeeConLasMismasReglas)
{
    // The phone's handlers read loose values (an element of a list, a member already taken).
    EXPECT_EQ(texto_del_valor(nlohmann::json(nullptr), X), X);
    EXPECT_EQ(texto_del_valor(nlohmann::json(2.0)), "2.0");
    EXPECT_EQ(texto_del_valor(nlohmann::json(true), X), X);
    EXPECT_EQ(texto_del_valor(nlohmann::json(true), X, OtroValor::SuJson), "true");
    EXPECT_EQ(texto_tal_cual(nlohmann::json(nullptr)), "null");
    EXPECT_EQ(texto_tal_cual(nlohmann::json("a\"b")), "a\"b");
    EXPECT_EQ(entero_del_valor(nlohmann::json(" 17 ")), 17);
    EXPECT_EQ(entero_del_valor(nlohmann::json(-2.9)), -2);
    EXPECT_EQ(entero_del_valor(nlohmann::json(false)), std::nullopt);
    EXPECT_EQ(entero_del_valor(nlohmann::json("17.0")), std::nullopt);
    EXPECT_EQ(numero_del_valor(nlohmann::ordered_json("1,5")), std::nullopt);
    // A cart line's unlimited stock stays an infinity.
    Registro linea = Registro::object();
    linea["stock"] = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isinf(numero_de(linea, "stock")));
    EXPECT_EQ(numero_leido_de(linea, "stock"), std::nullopt);
    EXPECT_EQ(numero_json_de(linea, "stock"), std::nullopt);
    EXPECT_EQ(entero_de(linea, "stock", -1), -1);
}

} // namespace
