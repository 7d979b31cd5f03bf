#pragma once
// The units in which the shop sells and the arithmetic of quantities: rounding to the unit,
// display, reading what a person typed, packs to sale units and the amount at a unit price.
// Stock, sales, purchases and returns are always counted in the product's unit of sale.
//
// A unit argument is any text: it always goes through `normalizar` first, so an unknown or empty
// unit behaves as a piece. Quantities and prices may come as numbers or as text (a QVariant);
// the double overloads are the same functions for callers that already hold a number.

#include <QLatin1String>
#include <QMap>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>

namespace unidades {

inline constexpr QLatin1String PIEZA("pieza");
inline constexpr QLatin1String METRO("metro");
inline constexpr QLatin1String KILO("kilo");
inline constexpr QLatin1String LITRO("litro");
inline constexpr QLatin1String POR_OMISION = PIEZA;

struct Unidad
{
    QLatin1String clave;
    QLatin1String nombre;
    QLatin1String corto; // symbol shown after a quantity
    int decimales;       // metres to the centimetre, kilos to the gram, litres to the centilitre
};

inline constexpr std::array<Unidad, 4> UNIDADES{{
    {PIEZA, QLatin1String("Pieza"), QLatin1String("pz"), 0},
    {METRO, QLatin1String("Metro"), QLatin1String("m"), 2},
    {KILO, QLatin1String("Kilo"), QLatin1String("kg"), 3},
    {LITRO, QLatin1String("Litro"), QLatin1String("L"), 2},
}};

// Each key to its unit.
const QMap<QString, Unidad> &POR_CLAVE();

// The key trimmed and lower-cased when it is one of the four, else "pieza" (also null or empty).
QString normalizar(const QString &unidad);
QString nombre(const QString &unidad);
QString corto(const QString &unidad);
int decimales(const QString &unidad);
// True for units counted whole (pieces, and anything unrecognised).
bool es_entera(const QString &unidad);
// True only for one of the four keys exactly as stored ("metro", never "m", "Metro" or "metro ").
bool es_clave(const QString &unidad);
// The sentence that refuses a unit key the store does not know.
QString sin_unidad_valida(const QString &unidad);

// The quantity rounded to the unit from its exact binary value, ties to even (2.5 pieces → 2,
// 2.675 m → 2.67). A value that cannot be read as a number (or is not finite) gives 0.0.
double redondear(const QVariant &cantidad, const QString &unidad);
double redondear(double cantidad, const QString &unidad);

// Display text: pieces whole ("3 pz"), other units with exactly their decimals ("23.50 m",
// "4.250 kg"); no thousands separator; the symbol only when `con_unidad`.
QString formatear(const QVariant &cantidad, const QString &unidad, bool con_unidad = true);
QString formatear(double cantidad, const QString &unidad, bool con_unidad = true);

// A quantity as a person counts it in a sentence: pieces whole and spelled ("1 pieza",
// "2 piezas"), other units in their shortest digits with the symbol ("0.5 m", "1.5 kg").
QString en_palabras(double cantidad, const QString &unidad);

// What a person typed into a quantity field of this unit, taken as meant: a decimal point or a
// comma (the same thing in a quantity) only where the unit has decimals and no more decimals
// than it has, so "1.5" metres is 1.5 and "1.5" pieces is refused, never 15. Empty, not a number
// or negative is refused too. A refusal throws ErrorValidacion naming the field by `campo`.
double leer_cantidad(const QString &texto, const QString &unidad, const QString &campo);

// What a person typed ("1,5" reads as 1.5), rounded to the unit; nothing for empty text, text
// that is not a number, a negative number or a value that is not finite. Zero is accepted.
std::optional<double> leer(const QString &texto, const QString &unidad);

// Sale units brought by `cajas` packs of `por_empaque` each, rounded to the unit. Packs that are
// not a number give 0.0; a pack size missing, not a number, zero or negative counts as 1.
double del_empaque(const QVariant &cajas, const QVariant &por_empaque,
                   const QString &unidad = PIEZA);
double del_empaque(double cajas, double por_empaque, const QString &unidad = PIEZA);

// What a quantity costs: the quantity rounded to its unit times the price, rounded to cents.
// A price that is not a number gives 0.0.
double importe(const QVariant &cantidad, const QVariant &precio, const QString &unidad);
double importe(double cantidad, double precio, const QString &unidad);

} // namespace unidades
