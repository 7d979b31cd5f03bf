/*
 * Checks the number helpers against tables of literal inputs and exact expected results. The first
 * tests cover output: rounding to decimals, fixed and short text, money, whole cents. The later
 * ones cover input, from text, variants and record members, where an empty optional means "not a
 * number". Doubles are compared with plain equality, without tolerance, because a figure off by
 * its last bit would already round or print differently further on. Zero results of the two
 * rounding functions also have their sign checked.
 */
#include "database/funciones.h"
#include "nucleo/numeros.h"
#include "nucleo/registro.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// `esperado` is compared exactly, so a row must state the double nearest to the rounded decimal,
// not an approximation.
struct CasoRedondeo
{
    double valor;
    int decimales;
    double esperado;
};

// Rounding works on the exact binary value with exact ties to even; the naive
// std::round(x * 100) / 100 gets several of these wrong.
TEST(Numeros, RedondeaDesdeElValorBinarioExacto)
{
    const CasoRedondeo casos[] = {
        {2.675, 2, 2.67},          // 2.67499999… in binary
        {12.125, 2, 12.12},        // exact tie, to the even neighbour
        {0.125, 2, 0.12},          // exact tie
        {0.375, 2, 0.38},          // exact tie, up to the even neighbour
        {2.345, 2, 2.35},          // 2.34500000000000019… in binary
        {0.1 + 0.2, 2, 0.3},       // 0.30000000000000004
        {3 * 33.335, 2, 100.0},    // 100.00499999…
        {1.0005, 3, 1.0},          // 1.000499999…
        {2.5, 0, 2.0},             // ties to even, whole numbers
        {3.5, 0, 4.0},
        {-2.5, 0, -2.0},
        {2.4999, 0, 2.0},
        {-0.004, 2, 0.0},
        {123456789.125, 2, 123456789.12},
    };
    for (const CasoRedondeo &c : casos) {
        const double r = redondear_decimales(c.valor, c.decimales);
        EXPECT_EQ(r, c.esperado) << c.valor << " a " << c.decimales << " decimales";
        // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign bit needs its own check. The row
        // -0.004 is the one that reaches it: it rounds to zero from below and must lose its sign.
        EXPECT_FALSE(std::signbit(r) && r == 0.0) << "cero negativo para " << c.valor;
    }
    // The two-decimal shortcut has to agree with the general function on a value just under a half
    // and on an exact tie.
    EXPECT_EQ(redondear2(2.675), 2.67);
    EXPECT_EQ(redondear2(12.125), 12.12);
}

// The requested decimals are always written out, so 4.25 with three gives "4.250", and 1e15 stays
// in plain digits with no exponent or grouping. The sign is decided after rounding: -0.4 with no
// decimals prints "0", not "-0".
TEST(Numeros, TextoFijoSinLocaleYSinCeroNegativo)
{
    const struct
    {
        double valor;
        int decimales;
        const char *texto;
    } casos[] = {
        {0.125, 2, "0.12"}, {2.675, 2, "2.67"}, {4.25, 3, "4.250"},  {3.0, 0, "3"},
        {2.5, 0, "2"},      {-0.001, 2, "0.00"}, {-0.4, 0, "0"},      {-1.5, 1, "-1.5"},
        {1e15, 2, "1000000000000000.00"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(texto_fijo(c.valor, c.decimales), QString::fromLatin1(c.texto)) << c.valor;
}

// Rounding comes before the sign and the thousands commas. That is why -0.001 prints without a
// minus and 999.995 gains a comma it would not have before rounding.
TEST(Numeros, FormatoDinero)
{
    const struct
    {
        double monto;
        const char *texto;
    } casos[] = {
        {1234.5, "$1,234.50"},
        {-5.0, "-$5.00"},
        {0.0, "$0.00"},
        {-0.001, "$0.00"},
        {999.995, "$1,000.00"}, // rounds up into a new thousands group (999.995000…0455)
        {12.125, "$12.12"},
        {100.0, "$100.00"},
        {1234567.891, "$1,234,567.89"},
        {-1234567.0, "-$1,234,567.00"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(formato_dinero(c.monto), QString::fromLatin1(c.texto)) << c.monto;
}

// The other two ways the program writes money: the reports' "$-5.00" and the bare figure.
TEST(Numeros, FormatoDineroEnSusEstilos)
{
    const struct
    {
        double monto;
        // Same amount in two styles; they differ from each other only by the peso sign, and the
        // minus stays next to the digits in both.
        const char *tras_peso, *sin_peso;
    } casos[] = {
        {1234.5, "$1,234.50", "1,234.50"},
        {-5.0, "$-5.00", "-5.00"},
        {-0.004, "$0.00", "0.00"},
        {-1234567.891, "$-1,234,567.89", "-1,234,567.89"},
        {0.125, "$0.12", "0.12"},
    };
    for (const auto &c : casos) {
        EXPECT_EQ(formato_dinero(c.monto, EstiloDinero::MenosTrasPeso),
                  QString::fromLatin1(c.tras_peso))
            << c.monto;
        EXPECT_EQ(formato_dinero(c.monto, EstiloDinero::SinPeso), QString::fromLatin1(c.sin_peso))
            << c.monto;
    }
}

// Halves go towards plus infinity here, unlike the ties to even of redondear_decimales: 2.5 gives
// 3 and -2.5 gives -2, while -0.51 is past the half and gives -1.
TEST(Numeros, RedondearMonedaMitadesHaciaArriba)
{
    const struct
    {
        double monto;
        double esperado;
    } casos[] = {
        {2.5, 3.0}, {-2.5, -2.0}, {10.5, 11.0}, {10.49, 10.0}, {0.49, 0.0},
        {-0.5, 0.0}, {-0.51, -1.0}, {99.999, 100.0}, {0.0, 0.0},
    };
    for (const auto &c : casos) {
        const double r = redondear_moneda(c.monto);
        EXPECT_EQ(r, c.esperado) << c.monto;
        // Guards the row -0.5, whose result is zero reached from a negative amount.
        EXPECT_FALSE(std::signbit(r) && r == 0.0) << "cero negativo para " << c.monto;
    }
}

// Cents are rounded, not cut: 19.99 × 100 is 1998.9999999999998 in binary, and cutting it would
// lose a cent. The half cent of 0.005 goes to the even neighbour, 0.
TEST(Numeros, CentavosEnteros)
{
    EXPECT_EQ(a_centavos(150.005), 15000);
    EXPECT_EQ(a_centavos(0.005), 0);
    EXPECT_EQ(a_centavos(19.99), 1999);
    EXPECT_EQ(a_centavos(-3.1), -310);
}

TEST(Numeros, TextoCorto)
{
    EXPECT_EQ(texto_corto(0.1), "0.1");
    EXPECT_EQ(texto_corto(47.5), "47.5");
    EXPECT_EQ(texto_corto(3.0), "3");
    EXPECT_EQ(texto_corto(3.0, true), "3.0");
    EXPECT_EQ(texto_corto(0.1 + 0.2), "0.30000000000000004");
    // A stock stored as a decimal goes into sentences in plain digits.
    EXPECT_EQ(texto_corto(100000.0), "100000");
    EXPECT_EQ(texto_corto(100000.0, true), "100000.0");
    EXPECT_EQ(texto_corto(1234567.25), "1234567.25");
    EXPECT_EQ(texto_corto(-20000.0), "-20000");
    EXPECT_EQ(texto_corto(0.0005), "0.0005");
    EXPECT_EQ(texto_corto(0.0), "0");
}

// Blanks around the number are ignored, but the rest must be a number to its end, so "2.5kg" fails
// instead of giving 2.5. A decimal comma passes only when the second argument allows it.
TEST(Numeros, LeerNumeroDeTextoYDeVariant)
{
    EXPECT_EQ(leer_numero(" 2.5 "), 2.5);
    EXPECT_EQ(leer_numero("1,5", true), 1.5);
    EXPECT_FALSE(leer_numero("1,5").has_value());
    EXPECT_FALSE(leer_numero("").has_value());
    EXPECT_FALSE(leer_numero("tres").has_value());
    EXPECT_FALSE(leer_numero("2.5kg").has_value());
    EXPECT_EQ(leer_numero("-4"), -4.0);

    EXPECT_EQ(a_numero(QVariant(7)), 7.0);
    // 2^40 does not fit in 32 bits, so a conversion through int would show up here; a double holds
    // it exactly.
    EXPECT_EQ(a_numero(QVariant(qlonglong(1) << 40)), double(qlonglong(1) << 40));
    EXPECT_EQ(a_numero(QVariant(QStringLiteral("12.5"))), 12.5);
    EXPECT_FALSE(a_numero(QVariant()).has_value());
    EXPECT_FALSE(a_numero(QVariant(QStringLiteral("abc"))).has_value());
}

TEST(Numeros, NoSonNumerosLosInfinitosNiNaNNiLosSignosDobles)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Both readers get the same list, since a variant holding text must be no more lenient than
    // the text itself. 1e309 is well formed but exceeds the range of a double, whereas 1e308 below
    // still fits.
    for (const char *t : {"inf", "-inf", "+inf", "Infinity", "INF", "nan", "NaN", "-nan", "+-5",
                          "++5", "-+5", "--5", "1e309", "-1e309", "+", "-", "12,50"}) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(leer_numero(QString::fromLatin1(t)).has_value());
        EXPECT_FALSE(a_numero(QVariant(QString::fromLatin1(t))).has_value());
    }
    EXPECT_EQ(leer_numero("+5"), 5.0);
    EXPECT_EQ(leer_numero("-5"), -5.0);
    EXPECT_EQ(leer_numero("1e308"), 1e308);
    EXPECT_FALSE(a_numero(QVariant(inf)).has_value());
    EXPECT_FALSE(a_numero(QVariant(-inf)).has_value());
    EXPECT_FALSE(a_numero(QVariant(std::nan(""))).has_value());
}

// A missing or null member takes the default, but one that is present and unreadable gives no
// value. Callers can thus tell absent data from bad data instead of silently working with 7.0.
TEST(Numeros, UnMiembroQueNoEsNumeroNoTomaElValorPorOmision)
{
    Registro r = {{"texto", "12,50"},  {"inf", "inf"},       {"bien", "12.50"},
                  {"numero", 3.5},     {"nulo", nullptr},    {"infinito", HUGE_VAL},
                  {"objeto", {{"a", 1}}}, {"signos", "+-5"}};
    EXPECT_EQ(numero_leido_de(r, "falta", 7.0), 7.0);
    EXPECT_EQ(numero_leido_de(r, "nulo", 7.0), 7.0);
    EXPECT_EQ(numero_leido_de(r, "bien", 7.0), 12.5);
    EXPECT_EQ(numero_leido_de(r, "numero", 7.0), 3.5);
    for (const char *clave : {"texto", "inf", "infinito", "objeto", "signos"}) {
        SCOPED_TRACE(clave);
        EXPECT_FALSE(numero_leido_de(r, clave, 7.0).has_value());
    }
    // The lenient reader still falls back, but never reads "inf" as a number.
    EXPECT_EQ(numero_de(r, "inf", 7.0), 7.0);
    // A comma is not accepted in a record member, so numero_de answers the default where
    // numero_leido_de gave nothing.
    EXPECT_EQ(numero_de(r, "texto", 7.0), 7.0);
}

} // namespace
