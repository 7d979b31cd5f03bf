// Quantities as a person types them into a field of an article's unit, and as sentences say them.
#include "nucleo/errores.h"
#include "nucleo/unidades.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace unidades;

// Reads accepted and refused texts from one table. A lone comma works as a decimal point, but a
// comma together with a point is refused instead of being guessed as thousands.
TEST(CantidadTecleada, SeLeeEnLaUnidadDelArticulo)
{
    struct Caso
    {
        const char *texto;
        // Decides how many decimals are allowed: none for pieces, two for metres, three for kilos.
        // For pieces even "15." is refused, with no digit after the point.
        QLatin1String unidad;
        std::optional<double> esperado; // nothing: refused
        const char *frase = nullptr;    // the start of the refusal
    };
    const Caso casos[] = {
        {"1.5", METRO, 1.5},
        {"1,5", METRO, 1.5},
        {" 2.25 ", METRO, 2.25},
        {"0.125", KILO, 0.125},
        {"3", PIEZA, 3.0},
        {"0", PIEZA, 0.0},
        {"1.5", PIEZA, std::nullopt, "«Cantidad» va sin decimales"},
        {"1,5", PIEZA, std::nullopt, "«Cantidad» va sin decimales"},
        {"15.", PIEZA, std::nullopt, "«Cantidad» va sin decimales"},
        {"1e-1", PIEZA, std::nullopt, "«Cantidad» va sin decimales"},
        {"1.234", METRO, std::nullopt, "«Cantidad» lleva a lo más 2 decimales en metros."},
        {"1.2345", KILO, std::nullopt, "«Cantidad» lleva a lo más 3 decimales en kilos."},
        {"1,234.5", METRO, std::nullopt, "«Cantidad» tiene que ser un número."},
        {"abc", LITRO, std::nullopt, "«Cantidad» tiene que ser un número."},
        {"-2", METRO, std::nullopt, "«Cantidad» no puede ser negativa."},
        {"", METRO, std::nullopt, "Falta escribir «Cantidad»."},
    };
    for (const Caso &c : casos) {
        // Label for failure messages, since the same text appears with different units.
        const std::string ctx = std::string(c.texto) + " " + std::string(c.unidad.data());
        // Tests whether a value is present, not whether it is non-zero, so the accepted "0" goes
        // through this branch.
        if (c.esperado) {
            EXPECT_EQ(leer_cantidad(QString::fromUtf8(c.texto), c.unidad, "Cantidad"), *c.esperado)
                << ctx;
            continue;
        }
        try {
            leer_cantidad(QString::fromUtf8(c.texto), c.unidad, "Cantidad");
            ADD_FAILURE() << ctx << " was read";
        } catch (const ErrorValidacion &e) {
            // Compares only the beginning, so the table can leave out the rest of a longer
            // message.
            EXPECT_TRUE(e.mensaje().startsWith(QString::fromUtf8(c.frase)))
                << ctx << ": " << e.mensaje().toStdString();
        }
    }
}

// Pieces are written in full and are singular only for 1, so zero is plural. The other units use a
// symbol that never changes.
TEST(CantidadTecleada, EnUnaFraseConSuUnidad)
{
    EXPECT_EQ(en_palabras(1, PIEZA), "1 pieza");
    EXPECT_EQ(en_palabras(2, PIEZA), "2 piezas");
    EXPECT_EQ(en_palabras(0, PIEZA), "0 piezas");
    EXPECT_EQ(en_palabras(0.5, METRO), "0.5 m");
    EXPECT_EQ(en_palabras(1.5, KILO), "1.5 kg");
    EXPECT_EQ(en_palabras(2, LITRO), "2 L");
}

TEST(CantidadTecleada, SoloLasCuatroClavesSonUnidades)
{
    for (const Unidad &u : UNIDADES)
        EXPECT_TRUE(es_clave(u.clave)) << u.clave.data();
    // Near misses: the check neither trims nor ignores capitals, so "metro " and "Metro" fail
    // along with abbreviations and plurals.
    for (const char *otra : {"m", "metro ", "", "Metro", "pz", "kilos"})
        EXPECT_FALSE(es_clave(QString::fromUtf8(otra))) << otra;
    EXPECT_EQ(sin_unidad_valida("m"),
              "«m» no es una unidad de venta: usa pieza, metro, kilo o litro.");
    // An empty unit gets its own sentence, instead of quoting nothing between «».
    EXPECT_EQ(sin_unidad_valida(""), "Falta la unidad de venta: usa pieza, metro, kilo o litro.");
}

} // namespace
