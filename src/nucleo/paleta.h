#pragma once
// The fixed colours of the program and the colour arithmetic shared by the interface and the
// drawn images (tickets, reports). No widgets here: the current appearance and the style sheets
// live in qt_ui/estilos_qt.

#include <QLatin1StringView>
#include <QString>
#include <array>
#include <optional>

// Fixed colours of the drawings, independent of the colour the shop chose for the interface.
inline constexpr QLatin1StringView COLOR_PRIMARIO{"#1565c0"};
inline constexpr QLatin1StringView COLOR_PELIGRO{"#c62828"};

// Factory values of the interface colours that the shop can change.
inline constexpr QLatin1StringView PRIMARIO_DE_FABRICA{"#1565c0"};
inline constexpr QLatin1StringView PRIMARIO_OSCURO_DE_FABRICA{"#0d47a1"};
inline constexpr QLatin1StringView ENCABEZADO_TABLA_DE_FABRICA{"#e3e7ef"};
inline constexpr QLatin1StringView TEXTO_ENCABEZADO_TABLA_DE_FABRICA{"#222222"};
inline constexpr QLatin1StringView ZEBRA_DE_FABRICA{"#f2f4f8"};

// The fixed palette of the interface.
inline constexpr QLatin1StringView EXITO{"#2e7d32"};
inline constexpr QLatin1StringView PELIGRO{"#c62828"};
inline constexpr QLatin1StringView FONDO{"#f5f6fa"};
inline constexpr QLatin1StringView FONDO_ALT{"#eeeeee"};
inline constexpr QLatin1StringView BORDE{"#d0d3d9"};
inline constexpr QLatin1StringView AZUL_SUAVE{"#e3f2fd"};
inline constexpr QLatin1StringView AZUL{"#1565c0"};
inline constexpr QLatin1StringView VIOLETA{"#7b1fa2"};
inline constexpr QLatin1StringView TEXTO{"#1a1a1a"};
inline constexpr QLatin1StringView TEXTO_TENUE{"#555555"};
inline constexpr QLatin1StringView TEXTO_MUY_TENUE{"#888888"};
inline constexpr QLatin1StringView BORDE_BOTON{"#b9bfc7"};
inline constexpr QLatin1StringView COLOR_VENTAS{"#ffb74d"};
inline constexpr QLatin1StringView TEXTO_VENTAS{"#5c4200"};
inline constexpr QLatin1StringView COLOR_RAIL{"#eeeeee"}; // the neutral FONDO_ALT
// Dark theme.
inline constexpr QLatin1StringView O_FONDO{"#1e1f22"};
inline constexpr QLatin1StringView O_PANEL{"#2b2d30"};
inline constexpr QLatin1StringView O_ZEBRA{"#26282c"};
inline constexpr QLatin1StringView O_BORDE{"#3a3d41"};
inline constexpr QLatin1StringView O_ENCABEZADO{"#2f3236"};
inline constexpr QLatin1StringView O_TEXTO{"#e3e3e3"};
inline constexpr QLatin1StringView O_TEXTO_TENUE{"#9aa0a6"};

// Red, green and blue of a colour text: only "#" plus six hexadecimal digits (after trimming)
// has channels.
std::optional<std::array<int, 3>> canales_de(const QString &color);

// "#" and three lower-case hexadecimal pairs.
QString texto_de_canales(int rojo, int verde, int azul);

// Moves each channel towards white by `factor`, truncating; a colour without channels gives
// "#ffffff". "#8d6e63" → "#cbbdb8".
QString aclarar(const QString &color, double factor = 0.55);

// Multiplies each channel by `factor`, truncating; a colour without channels gives the factory
// dark shade "#0d47a1". "#1565c0" → "#0f4b90".
QString oscurecer(const QString &color, double factor = 0.75);

// The lightening of the drawn pages: leading "#" signs removed, each channel moved towards white
// by `factor` to the nearest integer (halves to even) and kept within 0..255.
// "#1565c0" with 0.92 → "#ecf3fa". A text that is not three hexadecimal pairs gives "#ffffff".
QString _aclarar_color(const QString &color_hex, double factor);
