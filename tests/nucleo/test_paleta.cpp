/*
 * Checks the colour helpers on "#rrggbb" text, channel by channel. aclarar and oscurecer cut
 * fractions and fall back to fixed colours on bad input, while _aclarar_color rounds to nearest
 * and is looser about "#".
 */
#include "nucleo/paleta.h"

#include <gtest/gtest.h>

// Lightening moves a channel towards 255: 0x8d is 141, 141 + 114 × 0.55 = 203.7, cut to 203 or
// 0xcb.
TEST(Paleta, AclararYOscurecerTruncanCadaCanal)
{
    struct Caso
    {
        const char *color;
        double factor;
        const char *claro;
        const char *oscuro;
    };
    const Caso casos[] = {
        {"#8d6e63", 0.55, "#cbbdb8", "#69524a"},
        {"#1565c0", 0.55, "#95b9e2", "#0f4b90"},
        {"  #1565C0 ", 0.55, "#95b9e2", "#0f4b90"}, // trimmed; upper-case digits read
        {"#000000", 0.5, "#7f7f7f", "#000000"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.color);
        EXPECT_EQ(aclarar(c.color, c.factor), c.claro);
        // Darkening uses a fixed 0.75, not the row's factor: 141 × 0.75 = 105.75 gives 0x69.
        EXPECT_EQ(oscurecer(c.color, 0.75), c.oscuro);
    }
}

TEST(Paleta, ColorSinCanalesDaLosValoresDeReserva)
{
    // "#+12345" has the right length, but a sign is not a hex digit.
    for (const char *malo : {"", "1565c0", "#1565c", "#1565c0f", "#12g456", "azul", "#+12345"}) {
        SCOPED_TRACE(malo);
        EXPECT_FALSE(canales_de(malo).has_value());
        EXPECT_EQ(aclarar(malo), "#ffffff");
        EXPECT_EQ(oscurecer(malo), "#0d47a1");
    }
}

TEST(Paleta, AclararDeLasPaginasRedondeaAlMasCercano)
{
    struct Caso
    {
        const char *color;
        double factor;
        const char *esperado;
    };
    const Caso casos[] = {
        {"#1565c0", 0.92, "#ecf3fa"},  {"1565c0", 0.92, "#ecf3fa"}, // without "#"
        {"##1565c0", 0.92, "#ecf3fa"},                              // every leading "#" removed
        {"#000000", 0.5, "#808080"},                                // 127.5 → 128 (even)
        {"#020202", 0.5, "#808080"},                                // 128.5 → 128 (even)
        {"#1565c0", 0.0, "#1565c0"},   {"#1565c0", 1.5, "#ffffff"}, // kept within 0..255
        {"#1565c0", -5.0, "#000000"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.color);
        EXPECT_EQ(_aclarar_color(c.color, c.factor), c.esperado);
    }
}
