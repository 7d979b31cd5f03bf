/*
 * Turns quantities and prices, given as numbers or loose text, into values rounded to a unit of
 * sale, and back into display text. Except in es_clave and sin_unidad_valida, a unit argument is
 * resolved by unidad_de, whose table entry supplies the decimals, name and symbol the rest works
 * with. The QVariant overloads filter their input through numero_finito and hand over to the
 * double ones, so the arithmetic exists once. For typed text, leer_cantidad reports a refusal by
 * throwing and leer by returning nothing.
 */
#include "nucleo/unidades.h"

#include "nucleo/errores.h"
#include "nucleo/numeros.h"

#include <algorithm>
#include <cmath>

namespace unidades {

namespace {
// The reference points into the constexpr table, so it stays valid for the whole run. An unknown
// key falls to the first entry, which has to remain the piece: " KILO " finds kilo, "caja" gives
// pieza.
const Unidad &unidad_de(const QString &unidad)
{
    const QString clave = unidad.trimmed().toLower();
    for (const Unidad &u : UNIDADES)
        if (clave == u.clave)
            return u;
    return UNIDADES[0];
}

std::optional<double> numero_finito(const QVariant &v)
{
    const std::optional<double> n = a_numero(v);
    if (!n || !std::isfinite(*n))
        return std::nullopt;
    return n;
}
} // namespace

const QMap<QString, Unidad> &POR_CLAVE()
{
    // Built on the first call and kept, so callers share one map by reference.
    static const QMap<QString, Unidad> tabla = [] {
        QMap<QString, Unidad> t;
        for (const Unidad &u : UNIDADES)
            t.insert(QString(u.clave), u);
        return t;
    }();
    return tabla;
}

QString normalizar(const QString &unidad) { return QString(unidad_de(unidad).clave); }
QString nombre(const QString &unidad) { return QString(unidad_de(unidad).nombre); }
QString corto(const QString &unidad) { return QString(unidad_de(unidad).corto); }
int decimales(const QString &unidad) { return unidad_de(unidad).decimales; }
bool es_entera(const QString &unidad) { return decimales(unidad) == 0; }

bool es_clave(const QString &unidad)
{
    for (const Unidad &u : UNIDADES)
        if (unidad == u.clave)
            return true;
    return false;
}

QString sin_unidad_valida(const QString &unidad)
{
    if (unidad.trimmed().isEmpty())
        return QStringLiteral("Falta la unidad de venta: usa pieza, metro, kilo o litro.");
    return QStringLiteral("«%1» no es una unidad de venta: usa pieza, metro, kilo o litro.")
        .arg(unidad);
}

QString en_palabras(double cantidad, const QString &unidad)
{
    // Rounded before the singular is chosen: 1.4 pieces become exactly 1.0 and read "1 pieza",
    // while 0 reads "0 piezas".
    const double q = redondear(cantidad, unidad);
    if (es_entera(unidad))
        return texto_fijo(q, 0) + (q == 1.0 ? QStringLiteral(" pieza") : QStringLiteral(" piezas"));
    return texto_corto(q) + QLatin1Char(' ') + corto(unidad);
}

double leer_cantidad(const QString &texto, const QString &unidad, const QString &campo)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        throw ErrorValidacion(QStringLiteral("Falta escribir «%1».").arg(campo));
    const int separadores = int(t.count(QLatin1Char('.')) + t.count(QLatin1Char(',')));
    const int caben = decimales(unidad);
    // Checked before parsing, so "1.0" pieces is refused too, although its value is whole.
    if (separadores > 0 && caben == 0)
        throw ErrorValidacion(
            QStringLiteral("«%1» va sin decimales: escribe un número entero, sin punto ni coma.").arg(campo));
    // Two or more separators, as in "1,234.50", count as not a number instead of being taken for
    // thousands.
    const std::optional<double> n =
        separadores > 1 ? std::nullopt : leer_numero(t, /*coma_decimal=*/true);
    if (!n)
        throw ErrorValidacion(QStringLiteral("«%1» tiene que ser un número.").arg(campo));
    if (caben == 0 && *n != std::floor(*n)) // "1e-1"
        throw ErrorValidacion(
            QStringLiteral("«%1» va sin decimales: escribe un número entero, sin punto ni coma.").arg(campo));
    if (*n < 0.0)
        throw ErrorValidacion(QStringLiteral("«%1» no puede ser negativa.").arg(campo));
    // Counts the characters after the separator; max works because the absent sign gives -1.
    // "1.255" metres has 5 - 1 - 1 = 3, over the 2 allowed, so it is refused rather than rounded.
    if (separadores == 1) {
        const qsizetype punto = std::max(t.indexOf(QLatin1Char('.')), t.indexOf(QLatin1Char(',')));
        if (t.size() - punto - 1 > caben)
            throw ErrorValidacion(QStringLiteral("«%1» lleva a lo más %2 decimales en %3.")
                                      .arg(campo)
                                      .arg(caben)
                                      .arg(nombre(unidad).toLower() + QLatin1Char('s')));
    }
    return redondear(*n, unidad);
}

double redondear(double cantidad, const QString &unidad)
{
    if (!std::isfinite(cantidad))
        return 0.0;
    return redondear_decimales(cantidad, decimales(unidad));
}

double redondear(const QVariant &cantidad, const QString &unidad)
{
    const std::optional<double> n = numero_finito(cantidad);
    return n ? redondear(*n, unidad) : 0.0;
}

QString formatear(double cantidad, const QString &unidad, bool con_unidad)
{
    const Unidad &u = unidad_de(unidad);
    QString texto = texto_fijo(redondear(cantidad, unidad), u.decimales);
    if (con_unidad)
        texto += QLatin1Char(' ') + QString(u.corto);
    return texto;
}

QString formatear(const QVariant &cantidad, const QString &unidad, bool con_unidad)
{
    return formatear(redondear(cantidad, unidad), unidad, con_unidad);
}

std::optional<double> leer(const QString &texto, const QString &unidad)
{
    // More lenient than leer_cantidad: excess decimals are rounded, so "1.5" pieces gives 2 here
    // instead of an error.
    const std::optional<double> n = leer_numero(texto, /*coma_decimal=*/true);
    if (!n || !std::isfinite(*n) || *n < 0.0)
        return std::nullopt;
    return redondear(*n, unidad);
}

double del_empaque(double cajas, double por_empaque, const QString &unidad)
{
    if (!std::isfinite(cajas))
        return 0.0;
    if (!std::isfinite(por_empaque) || por_empaque <= 0.0)
        por_empaque = 1.0;
    // Only the product is rounded: 2.5 packs of 3 pieces give 7.5, hence 8 by ties to even;
    // rounding the packs first would give 6.
    return redondear(cajas * por_empaque, unidad);
}

double del_empaque(const QVariant &cajas, const QVariant &por_empaque, const QString &unidad)
{
    const std::optional<double> n = numero_finito(cajas);
    if (!n)
        return 0.0;
    return del_empaque(*n, numero_finito(por_empaque).value_or(1.0), unidad);
}

double importe(double cantidad, double precio, const QString &unidad)
{
    if (!std::isfinite(precio))
        return 0.0;
    // The quantity is rounded first so that the charge matches the quantity displayed: 1.2346 kg
    // at 100 is charged as 1.235 kg, 123.50 and not 123.46. A product that overflows gives 0.0.
    const double monto = redondear(cantidad, unidad) * precio;
    return std::isfinite(monto) ? redondear2(monto) : 0.0;
}

double importe(const QVariant &cantidad, const QVariant &precio, const QString &unidad)
{
    const std::optional<double> p = numero_finito(precio);
    if (!p)
        return 0.0;
    return importe(redondear(cantidad, unidad), *p, unidad);
}

} // namespace unidades
