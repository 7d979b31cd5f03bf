// The catalogue rules of the screens: typed prices, the inventory's order, expiry texts and the
// capture of purchases and shopping lists by package or by unit.
#include "tienda/catalogo_comun.h"

#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "nucleo/unidades.h"

#include <algorithm>

namespace catalogo_comun {

// Typed text goes to leer_dinero unchanged, with campo beside it, so this form reads money by the
// same rule as every other caller of that function.
double leer_precio(const QString &texto, const QString &campo)
{
    return leer_dinero(texto, campo);
}

// Builds one key per row, sorts the keys and copies the rows out in that order, so the
// lower-casing and the low-stock test run once per row and not in each comparison.
Filas bajo_de_stock_primero(Filas filas)
{
    struct Llave
    {
        bool bajo;
        QString nombre;
        qsizetype i;
    };
    // Rows of one query share their columns: find the five positions once, not per row (a
    // lookup by name per field and row costs more than the rest of a keystroke).
    QStringList nombres = {QStringLiteral("controla_stock"), QStringLiteral("alerta_stock"),
                           QStringLiteral("stock_minimo"), QStringLiteral("stock"),
                           QStringLiteral("nombre_producto")};
    // The address stands for the shared column list. An empty input has no first row to take it
    // from, hence the null pointer.
    const QStringList *columnas = filas.isEmpty() ? nullptr : &filas.first().columnas();
    int pos[5] = {-1, -1, -1, -1, -1};
    if (columnas)
        for (int k = 0; k < 5; ++k)
            pos[k] = int(columnas->indexOf(nombres[k]));
    // Integers and doubles skip the general conversion. Other types go through a_numero, and
    // por_omision applies when that yields nothing.
    const auto numero = [](const QVariant &v, double por_omision) {
        if (v.typeId() == QMetaType::LongLong)
            return double(v.toLongLong());
        if (v.typeId() == QMetaType::Double)
            return v.toDouble();
        return a_numero(v).value_or(por_omision);
    };
    QList<Llave> llaves;
    llaves.reserve(filas.size());
    for (qsizetype i = 0; i < filas.size(); ++i) {
        const Fila &f = filas[i];
        // The positions found above hold only for rows with that same column list. Another list,
        // or one without the product name, is read by name instead.
        if (&f.columnas() != columnas || pos[4] < 0) {
            llaves.append(
                {esta_bajo_de_stock(f), f.texto(QStringLiteral("nombre_producto")).toLower(), i});
            continue;
        }
        // A column the query did not bring has position -1 and reads as a null value, so numero
        // falls back to 1 for the flags and the minimum and to 0 for the stock.
        const auto valor = [&](int k) { return pos[k] < 0 ? QVariant() : f.valor(pos[k]); };
        const bool controla = numero(valor(0), 1) != 0;
        const bool alerta = numero(valor(1), 1) != 0;
        // The minimum itself already counts as low: with a minimum of 3, a stock of 3 is low and 4
        // is not.
        const double minimo = numero(valor(2), 1);
        const double stock = numero(valor(3), 0);
        // The same test as esta_bajo_de_stock.
        const bool bajo = controla && alerta && stock <= minimo;
        llaves.append({bajo, f.valor(pos[4]).toString().toLower(), i});
    }
    // The sort must be stable, because the comparison does not look at the original index. Names
    // compare by character code, so an initial "ñ" or accented vowel comes after "z".
    std::stable_sort(llaves.begin(), llaves.end(), [](const Llave &a, const Llave &b) {
        if (a.bajo != b.bajo)
            return a.bajo;
        return a.nombre < b.nombre;
    });
    Filas salida;
    salida.reserve(filas.size());
    for (const Llave &k : llaves)
        salida.append(filas[k.i]);
    return salida;
}

Filas con_caducidad_primero(const Filas &filas, int limite)
{
    // Neither list grows beyond limite, since further rows could not be returned. With a limit of
    // 100, 30 dated rows and 200 undated ones give the 30 followed by the first 70.
    Filas fechadas, resto;
    for (const Fila &f : filas) {
        if (!f.texto(QStringLiteral("caducidad")).isEmpty()) {
            if (fechadas.size() < limite)
                fechadas.append(f);
        } else if (resto.size() < limite) {
            resto.append(f);
        }
    }
    return fechadas + resto.mid(0, std::max<qsizetype>(0, limite - fechadas.size()));
}

// ---- Expiry ----------------------------------------------------------------------------------

namespace {

// Ten characters cover year, month and day, so a time after them is ignored. Null or unreadable
// input gives an invalid QDate, which the callers test for.
QDate fecha_iso(const QVariant &fecha)
{
    if (fecha.isNull())
        return QDate();
    return QDate::fromString(fecha.toString().left(10), Qt::ISODate);
}

QDate hoy_o(QDate hoy)
{
    return hoy.isValid() ? hoy : QDate::currentDate();
}

} // namespace

QString texto_de_fecha(const QVariant &fecha)
{
    const QString t = fecha.isNull() ? QString() : fecha.toString();
    if (t.isEmpty())
        return QString();
    const QDate d = fecha_iso(fecha);
    // Unreadable text comes back whole, not cut to the ten characters that were tried.
    return d.isValid() ? d.toString(FORMATO_EN_PANTALLA) : t;
}

std::optional<int> dias_para_caducar(const QVariant &fecha, QDate hoy)
{
    const QDate d = fecha_iso(fecha);
    if (!d.isValid())
        return std::nullopt;
    // The count is negative once the date has passed: three days ago gives -3, which
    // texto_de_plazo words as "caducó hace 3 días".
    return int(hoy_o(hoy).daysTo(d));
}

QString texto_de_plazo(std::optional<int> dias)
{
    if (!dias)
        return QString();
    const int d = *dias;
    if (d < -1)
        return QStringLiteral("caducó hace %1 días").arg(-d);
    if (d == -1)
        return QStringLiteral("caducó ayer");
    if (d == 0)
        return QStringLiteral("caduca hoy");
    if (d == 1)
        return QStringLiteral("caduca mañana");
    return QStringLiteral("caduca en %1 días").arg(d);
}

QString color_de_caducidad(const QVariant &fecha, int dias_aviso, QDate hoy)
{
    const std::optional<int> d = dias_para_caducar(fecha, hoy);
    if (!d)
        return QString();
    if (*d < 0)
        return ROJO_CADUCADO;
    // Both ends are included: with dias_aviso at 30, days 0 to 30 are orange and day 31 has no
    // colour.
    if (*d <= dias_aviso)
        return NARANJA_POR_CADUCAR;
    return QString();
}

// ---- Purchases -----------------------------------------------------------------------------

std::optional<double> empaque_de(const QVariant &por_empaque)
{
    const std::optional<double> n = a_numero(por_empaque);
    // Written as a negated "greater than" so that NaN is turned away too, along with 1 and
    // anything below it.
    if (!n || !(*n > 1))
        return std::nullopt;
    return n;
}

double costo_efectivo(const Fila &variante)
{
    // The order sets the priority. A zero counts as absent, so an effective cost of 0 falls
    // through to the variant's own cost.
    for (const char *campo : {"precio_costo_efectivo", "precio_costo"}) {
        const double c = a_numero(variante[campo]).value_or(0.0);
        if (c != 0.0)
            return c;
    }
    return 0.0;
}

// Two packages of 100 at 150.00 each give empaques 2, a unit cost of 1.5 and a subtotal of 300.00.
// By unit, empaques stays empty and the typed cost is kept unrounded.
Captura capturar(double cantidad, double costo, std::optional<double> por_empaque,
                 const QString &unidad)
{
    Captura c;
    if (por_empaque && *por_empaque > 1) {
        c.empaques = cantidad;
        c.cantidad_en_unidades = unidades::del_empaque(cantidad, *por_empaque, unidad);
        c.costo_por_unidad = redondear_decimales(costo / *por_empaque, 4);
    } else {
        c.cantidad_en_unidades = unidades::redondear(cantidad, unidad);
        c.costo_por_unidad = costo;
    }
    // Taken from the typed figures, not from the rounded unit cost: one package of 3 at 10.00 has
    // a unit cost of 3.3333, which would add up to 9.9999, yet the subtotal is 10.00.
    c.subtotal = redondear2(cantidad * costo);
    return c;
}

QString cantidad_comprada(const Registro &renglon)
{
    const QString unidad = unidades::normalizar(texto_de(renglon, "unidad"));
    QString t = unidades::formatear(numero_de(renglon, "cantidad"), unidad);
    // The bracket needs both values; a line lacking either shows just its units.
    if (!es_nulo_en(renglon, "empaques") && !es_nulo_en(renglon, "por_empaque"))
        t += QStringLiteral(" (%1 de %2)")
                 .arg(texto_corto(numero_de(renglon, "empaques")),
                      unidades::formatear(numero_de(renglon, "por_empaque"), unidad));
    return t;
}

void sumar_item(QList<Registro> &items, const Registro &nuevo)
{
    const qint64 id = entero_de(nuevo, "variante_id");
    for (Registro &r : items) {
        if (entero_de(r, "variante_id") != id)
            continue;
        // Only quantity and cost change; the item's other fields stay as they were. An item of 3
        // at 12.00 that receives 2 with no cost becomes 5 at 12.00.
        r["cantidad"] = numero_de(r, "cantidad") + numero_de(nuevo, "cantidad");
        if (numero_de(nuevo, "costo_estimado") != 0.0)
            r["costo_estimado"] = numero_de(nuevo, "costo_estimado");
        return;
    }
    items.append(nuevo);
}

double total_estimado(const QList<Registro> &items)
{
    // The sum is returned unrounded.
    double total = 0;
    for (const Registro &r : items)
        total += numero_de(r, "costo_estimado") * numero_de(r, "cantidad");
    return total;
}

int renglones_sin_costo(const QList<Registro> &items)
{
    return int(std::count_if(items.begin(), items.end(), [](const Registro &r) {
        // Zero means "no cost" here just as in sumar_item, so these are the items that add nothing
        // to total_estimado.
        return numero_de(r, "costo_estimado") == 0.0;
    }));
}

} // namespace catalogo_comun
