#include "nucleo/unidades.h"

#include "nucleo/numeros.h"

#include <cmath>

namespace unidades {

namespace {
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
