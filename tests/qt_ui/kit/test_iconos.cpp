#include "qt_ui/kit/iconos_qt.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {
// How many pixels of the drawing are opaque and coloured (not grey).
std::pair<int, int> tinta(const QIcon &icono)
{
    const QImage img = icono.pixmap(LADO_DEL_ICONO, LADO_DEL_ICONO).toImage();
    int opacos = 0, de_color = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.alpha() > 200) {
                ++opacos;
                if (c.hsvSaturation() > 80)
                    ++de_color;
            }
        }
    return {opacos, de_color};
}
} // namespace

TEST(Iconos, ElEmojiSePintaEnColorYSeGuarda)
{
    const QIcon tienda = icono_para_emoji(QStringLiteral("🏪"));
    ASSERT_FALSE(tienda.isNull());
    const auto [opacos, de_color] = tinta(tienda);
    EXPECT_GT(opacos, 1000);  // the drawing fills a good part of the square
    EXPECT_GT(de_color, 500); // drawn by the colour emoji font, not as a grey outline
    EXPECT_EQ(icono_para_emoji(QStringLiteral("🏪")).cacheKey(), tienda.cacheKey());
    EXPECT_NE(icono_para_emoji(QStringLiteral("🔑")).cacheKey(), tienda.cacheKey());
}

TEST(Iconos, LaVentanaTomaElIcono)
{
    QWidget ventana;
    poner_icono_ventana(&ventana, QStringLiteral("🎨"));
    EXPECT_EQ(ventana.windowIcon().cacheKey(), icono_para_emoji(QStringLiteral("🎨")).cacheKey());
    poner_icono_ventana(nullptr, QStringLiteral("🎨")); // ignored
}
