#pragma once
// Exact decimal rounding and the texts of numbers and money, shared by every module.

#include <QString>
#include <QVariant>
#include <optional>

// `x` rounded to `decimales` places from its exact binary value, exact ties to even
// (2.675 → 2.67, 12.125 → 12.12, 0.125 → 0.12).
double redondear_decimales(double x, int decimales);
inline double redondear2(double x) { return redondear_decimales(x, 2); }

// Integer cents of an amount, as the cent splits count them (150.005 → 15000).
qint64 a_centavos(double pesos);

// Fixed text with `decimales` places, locale-free, rounded as `redondear_decimales`.
QString texto_fijo(double x, int decimales);

// Shortest text that reads back as the same double ("0.1", "47.5", "3", "100000"), in plain
// digits from 0.0001 up to 1e16; with
// `punto_en_enteros` a whole value keeps ".0" ("3.0").
QString texto_corto(double x, bool punto_en_enteros = false);

// How money is written: where the minus goes, and whether the peso sign is there at all.
enum class EstiloDinero {
    Pesos,        // "$1,234.50", "-$5.00": screens, tickets, messages
    MenosTrasPeso, // "$-5.00": report sheets, the balance, accounts receivable
    SinPeso,      // "1,234.50", "-5.00": where a caption or the line already says "$"
};
// Money with thousands commas and two decimals (rounded as `texto_fijo`). An amount that
// rounds to zero is never written with a minus; what is not a finite number is "—".
QString formato_dinero(double monto, EstiloDinero estilo = EstiloDinero::Pesos);

// A number read from a QVariant (int, real or numeric text); nothing when it is not a number,
// and nothing for NaN and the infinities, which are no amount.
std::optional<double> a_numero(const QVariant &v);
// The same for text: trimmed, a decimal comma accepted when `coma_decimal`.
std::optional<double> leer_numero(const QString &texto, bool coma_decimal = false);

// An amount of money as a person typed it: commas are thousands separators, so they must stand
// before groups of three digits ("1,234.50"); "12,5" and "12,50" are refused rather than read as
// 125 or 1250. Empty reads as 0. A refusal throws ErrorValidacion with the sentence to show,
// naming the field by `campo`.
double leer_dinero(const QString &texto, const QString &campo);
