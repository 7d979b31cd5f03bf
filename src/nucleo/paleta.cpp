/*
 * Colour texts are split into three integer channels, changed by a factor and written back as
 * text. aclarar and oscurecer read through canales_de, which insists on one "#", while
 * _aclarar_color strips the signs itself and goes straight to leer_pares. All three finish in
 * texto_de_canales.
 */
#include "nucleo/paleta.h"

#include <algorithm>
#include <cmath>

namespace {

std::optional<std::array<int, 3>> leer_pares(const QString &seis)
{
    if (seis.size() != 6)
        return std::nullopt;
    std::array<int, 3> c{};
    for (int i = 0; i < 6; ++i) {
        const char16_t u = seis[i].unicode();
        int v;
        if (u >= '0' && u <= '9')
            v = u - '0';
        else if (u >= 'a' && u <= 'f')
            v = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            v = u - 'A' + 10;
        else
            return std::nullopt;
        // Two digits share one channel: "65" gives 6, then 6 * 16 + 5 = 101.
        c[i / 2] = c[i / 2] * 16 + v;
    }
    return c;
}

} // namespace

std::optional<std::array<int, 3>> canales_de(const QString &color)
{
    const QString t = color.trimmed();
    if (t.size() != 7 || !t.startsWith(QLatin1Char('#')))
        return std::nullopt;
    return leer_pares(t.mid(1));
}

QString texto_de_canales(int rojo, int verde, int azul)
{
    // Two is a minimum width, not a limit: 256 would print as "100" and lengthen the text, so
    // channels must already be within 0..255.
    return QStringLiteral("#%1%2%3")
        .arg(rojo, 2, 16, QLatin1Char('0'))
        .arg(verde, 2, 16, QLatin1Char('0'))
        .arg(azul, 2, 16, QLatin1Char('0'));
}

QString aclarar(const QString &color, double factor)
{
    const auto c = canales_de(color);
    if (!c)
        return QStringLiteral("#ffffff");
    int r[3];
    // Nothing clamps here, so `factor` belongs in 0..1. For 0x8d: 141 + 114 * 0.55 = 203.7, cut to
    // 203 (cb).
    for (int i = 0; i < 3; ++i)
        r[i] = int((*c)[i] + (255 - (*c)[i]) * factor);
    return texto_de_canales(r[0], r[1], r[2]);
}

QString oscurecer(const QString &color, double factor)
{
    const auto c = canales_de(color);
    if (!c)
        return QString(PRIMARIO_OSCURO_DE_FABRICA);
    int r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = int((*c)[i] * factor);
    return texto_de_canales(r[0], r[1], r[2]);
}

QString _aclarar_color(const QString &color_hex, double factor)
{
    QString t = color_hex;
    // Unlike canales_de, accepts no sign or several, but does not trim spaces.
    while (t.startsWith(QLatin1Char('#')))
        t.remove(0, 1);
    const auto c = leer_pares(t);
    if (!c)
        return QStringLiteral("#ffffff");
    int r[3];
    for (int i = 0; i < 3; ++i) {
        // nearbyint rounds halves to even under the default rounding mode.
        const double v = std::nearbyint((*c)[i] + (255 - (*c)[i]) * factor);
        // A factor above 1 would pass 255; clamping comes before the conversion to int.
        r[i] = int(std::clamp(v, 0.0, 255.0));
    }
    return texto_de_canales(r[0], r[1], r[2]);
}
