#include "nucleo/numeros.h"

#include "nucleo/errores.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <system_error>

double redondear_decimales(double x, int decimales)
{
    if (!std::isfinite(x))
        return x;
    char buf[512];
    // to_chars with a precision rounds the exact binary value, ties to even.
    auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimales);
    if (ec != std::errc())
        return x;
    double r = 0.0;
    std::from_chars(buf, fin, r);
    if (r == 0.0)
        r = 0.0; // no "-0"
    return r;
}

qint64 a_centavos(double pesos)
{
    return static_cast<qint64>(std::nearbyint(pesos * 100.0));
}

QString texto_fijo(double x, int decimales)
{
    if (!std::isfinite(x))
        return QString::number(x);
    char buf[512];
    auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimales);
    if (ec != std::errc())
        return QString::number(x, 'f', decimales);
    QString t = QString::fromLatin1(buf, fin - buf);
    // "-0.00" is zero to a person.
    if (t.startsWith(QLatin1Char('-')) && t.mid(1).count(QLatin1Char('0')) + t.count(QLatin1Char('.')) == t.size() - 1)
        t.remove(0, 1);
    return t;
}

QString texto_corto(double x, bool punto_en_enteros)
{
    char buf[64];
    // Plain digits across every quantity a shop holds (100000, not 1e+05); the exponent form is
    // kept for the extremes only, where plain digits would run on for a line.
    const double a = std::fabs(x);
    const bool llano = a == 0.0 || (a >= 1e-4 && a < 1e16);
    auto [fin, ec] = llano ? std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed)
                           : std::to_chars(buf, buf + sizeof buf, x);
    if (ec != std::errc())
        return QString::number(x);
    QString t = QString::fromLatin1(buf, fin - buf);
    if (punto_en_enteros && std::isfinite(x) && !t.contains(QLatin1Char('.'))
        && !t.contains(QLatin1Char('e')))
        t += QStringLiteral(".0");
    return t;
}

QString formato_dinero(double monto, EstiloDinero estilo)
{
    // Not a number is no amount: a dash, never a zero.
    if (!std::isfinite(monto))
        return QStringLiteral("—");
    QString t = texto_fijo(monto, 2);
    bool negativo = t.startsWith(QLatin1Char('-'));
    if (negativo)
        t.remove(0, 1);
    if (t == QLatin1String("0.00"))
        negativo = false;
    const int punto = t.indexOf(QLatin1Char('.'));
    QString entero = punto >= 0 ? t.left(punto) : t;
    const QString resto = punto >= 0 ? t.mid(punto) : QString();
    for (int i = entero.size() - 3; i > 0; i -= 3)
        entero.insert(i, QLatin1Char(','));
    const QString menos = negativo ? QStringLiteral("-") : QString();
    switch (estilo) {
    case EstiloDinero::MenosTrasPeso:
        return QStringLiteral("$") + menos + entero + resto;
    case EstiloDinero::SinPeso:
        return menos + entero + resto;
    case EstiloDinero::Pesos:
        break;
    }
    return menos + QStringLiteral("$") + entero + resto;
}

std::optional<double> leer_numero(const QString &texto, bool coma_decimal)
{
    QString t = texto.trimmed();
    if (coma_decimal)
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty())
        return std::nullopt;
    const QByteArray b = t.toLatin1();
    const char *ini = b.constData();
    const char *fin = ini + b.size();
    // One sign at most: "+-5" is not -5 (from_chars takes a minus but no plus of its own).
    if (*ini == '+') {
        ++ini;
        if (ini != fin && (*ini == '-' || *ini == '+'))
            return std::nullopt;
    }
    double v = 0.0;
    auto [p, ec] = std::from_chars(ini, fin, v);
    // from_chars takes "inf" and "nan"; no amount or quantity of the shop is either.
    if (ec != std::errc() || p != fin || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<double> a_numero(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return std::nullopt;
        return d;
    }
    case QMetaType::QString:
        return leer_numero(v.toString());
    default:
        return std::nullopt;
    }
}

double leer_dinero(const QString &texto, const QString &campo)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return 0.0;
    // Thousands commas only where they can be thousands: 1,234 and 12,345,678.90 pass; 12,5 and
    // 1,23 would silently change the amount tenfold and are refused.
    static const QRegularExpression con_miles(
        QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
    if (t.contains(QLatin1Char(',')) && !con_miles.match(t).hasMatch())
        throw ErrorValidacion(
            QStringLiteral("«%1» no se entiende: la coma separa los miles. Escribe los centavos "
                           "con punto, por ejemplo 12.50.")
                .arg(campo));
    QString sin_comas = t;
    sin_comas.remove(QLatin1Char(','));
    const std::optional<double> n = leer_numero(sin_comas);
    if (!n)
        throw ErrorValidacion(QStringLiteral("«%1» tiene que ser un número.").arg(campo));
    return *n;
}
