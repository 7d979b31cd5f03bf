/*
 * Checks the units of sale and the arithmetic built on them. A unit name is first normalised to a
 * key, the key decides how many decimals a quantity keeps, and rounding, printing, package and
 * amount calculations all depend on those decimals. Stored quantities that cannot be read count as
 * zero, while text typed by a person is refused with an empty optional. Several functions are also
 * tried with unit constants or with the unit left out.
 */
#include "nucleo/unidades.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace unidades;

TEST(Unidades, TablaEnSuOrden)
{
    // ASSERT stops the test here if the size is wrong, before the loop indexes both tables in
    // step.
    ASSERT_EQ(UNIDADES.size(), 4u);
    const struct
    {
        const char *clave, *nombre, *corto;
        int decimales;
    } esperadas[] = {
        {"pieza", "Pieza", "pz", 0},
        {"metro", "Metro", "m", 2},
        {"kilo", "Kilo", "kg", 3},
        {"litro", "Litro", "L", 2},
    };
    // The same data is reached by position, by the functions that take a key, and through the
    // POR_CLAVE map, so an edit to one route that misses another fails here.
    for (size_t i = 0; i < UNIDADES.size(); ++i) {
        EXPECT_EQ(UNIDADES[i].clave, QLatin1String(esperadas[i].clave));
        EXPECT_EQ(nombre(QString(UNIDADES[i].clave)), QString::fromLatin1(esperadas[i].nombre));
        EXPECT_EQ(corto(QString(UNIDADES[i].clave)), QString::fromLatin1(esperadas[i].corto));
        EXPECT_EQ(decimales(QString(UNIDADES[i].clave)), esperadas[i].decimales);
        EXPECT_EQ(POR_CLAVE().value(QString::fromLatin1(esperadas[i].clave)).decimales,
                  esperadas[i].decimales);
    }
    EXPECT_EQ(POR_CLAVE().size(), 4);
    EXPECT_EQ(QString(POR_OMISION), "pieza");
    EXPECT_EQ(QString(PIEZA), "pieza");
    EXPECT_EQ(QString(METRO), "metro");
    EXPECT_EQ(QString(KILO), "kilo");
    EXPECT_EQ(QString(LITRO), "litro");
}

// Case and outer blanks are ignored, but the whole word must match: "kilos" is not "kilo".
// Unknown, blank and null units become pieces, which are counted whole.
TEST(Unidades, NormalizarYDatosDeLaUnidad)
{
    const struct
    {
        QString unidad;
        const char *clave, *nombre;
        bool entera;
    } casos[] = {
        {" Kilo ", "kilo", "Kilo", false}, {"METRO", "metro", "Metro", false},
        {"litro", "litro", "Litro", false}, {"pieza", "pieza", "Pieza", true},
        {"caja", "pieza", "Pieza", true},   {QString(), "pieza", "Pieza", true},
        {"", "pieza", "Pieza", true},       {"  ", "pieza", "Pieza", true},
        {"kilos", "pieza", "Pieza", true},
    };
    for (const auto &c : casos) {
        EXPECT_EQ(normalizar(c.unidad), QString::fromLatin1(c.clave)) << c.unidad.toStdString();
        EXPECT_EQ(nombre(c.unidad), QString::fromLatin1(c.nombre)) << c.unidad.toStdString();
        EXPECT_EQ(es_entera(c.unidad), c.entera) << c.unidad.toStdString();
    }
    // These lookups normalise their argument too, so callers may pass a unit as it was stored.
    EXPECT_EQ(corto(" kilo"), "kg");
    EXPECT_EQ(decimales("Metro"), 2);
    EXPECT_EQ(decimales("nada"), 0);
}

// The unit picks the decimals and ties go to even: 3.5 pieces give 4, 2.5 give 2. Missing,
// unreadable, NaN and infinite quantities become 0.0 rather than spreading into totals.
TEST(Unidades, RedondearAlaUnidad)
{
    const struct
    {
        QVariant cantidad;
        QString unidad;
        double esperado;
    } casos[] = {
        {2.5, "pieza", 2.0},
        {3.5, "pieza", 4.0},
        {2.4999, "pieza", 2.0},
        {2.5, "caja", 2.0}, // unknown units count whole
        {QStringLiteral("abc"), "metro", 0.0},
        {QVariant(), "metro", 0.0},
        {2.675, "metro", 2.67},
        {0.125, "metro", 0.12},
        {2.345, "metro", 2.35},
        {0.1 + 0.2, "litro", 0.3},
        {1.0005, "kilo", 1.0},
        {1.2345, "kilo", 1.234},
        {QStringLiteral(" 4.25 "), "kilo", 4.25},
        {QStringLiteral("1,5"), "metro", 0.0}, // a comma is only accepted where a person types
        {7, "metro", 7.0},
        {qlonglong(12), "pieza", 12.0},
        {std::numeric_limits<double>::quiet_NaN(), "kilo", 0.0},
        {std::numeric_limits<double>::infinity(), "pieza", 0.0},
    };
    for (const auto &c : casos)
        EXPECT_EQ(redondear(c.cantidad, c.unidad), c.esperado)
            << c.cantidad.toString().toStdString() << " " << c.unidad.toStdString();
    // Unit constants must give the same results as the spelled-out names.
    EXPECT_EQ(redondear(2.675, METRO), 2.67);
    EXPECT_EQ(redondear(3.5, PIEZA), 4.0);
}

// The quantity is rounded to its unit before printing, so 2.5 pieces print as "2 pz". Zeros are
// padded up to the unit's decimals, and thousands are not grouped, unlike money.
TEST(Unidades, Formatear)
{
    const struct
    {
        QVariant cantidad;
        QString unidad;
        bool con_unidad;
        const char *texto;
    } casos[] = {
        {3.0, "pieza", true, "3 pz"},
        {23.5, "metro", true, "23.50 m"},
        {4.25, "kilo", false, "4.250"},
        {4.25, "kilo", true, "4.250 kg"},
        {1234.5, "litro", true, "1234.50 L"},
        {2.5, "pieza", true, "2 pz"},
        {2.675, "metro", true, "2.67 m"},
        {0.0, "kilo", true, "0.000 kg"},
        {QStringLiteral("abc"), "pieza", true, "0 pz"},
        {1000000.0, "pieza", false, "1000000"},
        {5, "caja", true, "5 pz"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(formatear(c.cantidad, c.unidad, c.con_unidad), QString::fromUtf8(c.texto))
            << c.texto;
    // With the third argument left out, the short unit name is appended.
    EXPECT_EQ(formatear(23.5, METRO), "23.50 m");
}

// Typed text may use a decimal comma, and what is read is already rounded to the unit: "1,2345"
// kilos give 1.234. Negative, blank or malformed text gives no value, which keeps it distinct from
// a typed "0".
TEST(Unidades, LeerLoQueSeEscribio)
{
    const struct
    {
        QString texto;
        QString unidad;
        std::optional<double> esperado;
    } casos[] = {
        {"1,5", "metro", 1.5},
        {" 1.5 ", "metro", 1.5},
        {"2.5", "pieza", 2.0},
        {"0", "kilo", 0.0},
        {"1,2345", "kilo", 1.234},
        {"2.675", "metro", 2.67},
        {"-1", "metro", std::nullopt},
        {"-0,5", "kilo", std::nullopt},
        {"", "pieza", std::nullopt},
        {"   ", "pieza", std::nullopt},
        {QString(), "pieza", std::nullopt},
        {"tres", "pieza", std::nullopt},
        {"1,000.5", "metro", std::nullopt},
        {"2 kg", "kilo", std::nullopt},
        {"nan", "kilo", std::nullopt},
        {"inf", "pieza", std::nullopt},
    };
    for (const auto &c : casos) {
        const std::optional<double> r = leer(c.texto, c.unidad);
        EXPECT_EQ(r.has_value(), c.esperado.has_value()) << c.texto.toStdString();
        // Both sides must hold a value before being dereferenced; a disagreement was already
        // reported by the line above.
        if (r && c.esperado) {
            EXPECT_EQ(*r, *c.esperado) << c.texto.toStdString();
        }
    }
}

TEST(Unidades, DelEmpaque)
{
    const struct
    {
        QVariant cajas;
        QVariant por_empaque;
        QString unidad;
        double esperado;
    } casos[] = {
        {2, 100, "pieza", 200.0},
        {2, 0, "pieza", 2.0},
        {2, QVariant(), "pieza", 2.0},
        {2, -12, "pieza", 2.0},
        {2, QStringLiteral("doce"), "pieza", 2.0},
        {QStringLiteral("x"), 100, "pieza", 0.0},
        {QVariant(), 100, "pieza", 0.0},
        {QStringLiteral("3"), QStringLiteral("2.5"), "metro", 7.5},
        {1.5, 0.333, "metro", 0.5},    // 0.4995 rounded to the centimetre
        {3, 0.3335, "kilo", 1.001},    // 1.0005000000000002 rounded to the gram
        {1, 2.5, "pieza", 2.0},        // whole pieces, tie to even
    };
    for (const auto &c : casos)
        EXPECT_EQ(del_empaque(c.cajas, c.por_empaque, c.unidad), c.esperado)
            << c.cajas.toString().toStdString() << " x " << c.por_empaque.toString().toStdString();
    EXPECT_EQ(del_empaque(2.0, 100.0), 200.0);
    EXPECT_EQ(del_empaque(QVariant(3), QVariant(4)), 12.0); // pieces when no unit is given
}

// The quantity is rounded to its unit first and the product to cents afterwards. Without the first
// step 0.333 m × 15.5 would be 5.1615 and charge 5.16 instead of 5.12. A negative price is let
// through and gives a negative amount.
TEST(Unidades, Importe)
{
    const struct
    {
        QVariant cantidad;
        QVariant precio;
        QString unidad;
        double esperado;
    } casos[] = {
        {0.333, 15.5, "metro", 5.12},   // 0.33 × 15.5 = 5.115 → 5.12 from the binary value
        {2.5, 10, "pieza", 20.0},       // 2 pieces
        {2, QStringLiteral("abc"), "pieza", 0.0},
        {2, QVariant(), "pieza", 0.0},
        {QStringLiteral("abc"), 10, "pieza", 0.0},
        {1.25, 33.335, "kilo", 41.67},  // 41.66875
        {3, 33.335, "pieza", 100.0},    // 100.00499… stays at 100.00
        {1.0, QStringLiteral("19.99"), "litro", 19.99},
        {4, -2.5, "pieza", -10.0},
    };
    for (const auto &c : casos)
        EXPECT_EQ(importe(c.cantidad, c.precio, c.unidad), c.esperado)
            << c.cantidad.toString().toStdString() << " a " << c.precio.toString().toStdString();
    EXPECT_EQ(importe(0.333, 15.5, METRO), 5.12);
    // An unusable price charges nothing, as with the text and empty prices above.
    EXPECT_EQ(importe(1.0, std::numeric_limits<double>::quiet_NaN(), PIEZA), 0.0);
    EXPECT_EQ(importe(1e308, 10.0, PIEZA), 0.0); // overflow gives nothing rather than inf
}

} // namespace
