/*
 * Gathers the figures of a period's balance and words its rows for display. leer_balance fills a
 * structure with several groups of queries run at once, while datos_del_balance merges the totals
 * into one flat record, query after query. The remaining functions work on a row or amount already
 * read and do not touch the database. The two that judge a shift's cash share diferencia_de and
 * TOLERANCIA, so the text and the flag agree.
 */
#include "reportes/balance_comun.h"

#include "database/database.h"
#include "database/utilidades.h"
#include "nucleo/numeros.h"
#include "reportes/reporte.h"

#include <cmath>

namespace {

// On a repeated name the value from `origen` replaces the one in `destino`.
void fusionar(Registro &destino, const Registro &origen)
{
    for (auto it = origen.begin(); it != origen.end(); ++it)
        destino[it.key()] = it.value();
}

} // namespace

LecturaDelBalance leer_balance(Database &db, const QString &desde, const QString &hasta)
{
    // The groups write into this one object by reference without a lock, which holds only while
    // each field belongs to a single group. Inside a group use its own `d`, not `db`.
    LecturaDelBalance l;
    // Read at once, each group on a connection of its own, all from the same snapshot: the
    // rankings (the longest) first.
    db.leer_a_la_vez({
        [&](Database &d) {
            Database::VendidosDelPeriodo vendidos = d.productos_mas_y_menos_vendidos(desde, hasta, 10);
            l.mas_vendidos = std::move(vendidos.mas_vendidos);
            l.menos_vendidos = std::move(vendidos.menos_vendidos);
        },
        [&](Database &d) { l.resumen = d.resumen_periodo(desde, hasta); },
        [&](Database &d) {
            l.inventario = d.valor_inventario();
            l.turno_abierto = d.turno_abierto().has_value();
            l.turnos = d.listar_turnos_caja(20);
        },
        [&](Database &d) {
            // One more row than the page tells whether there is more; the export reads it all.
            l.stock_bajo = d.productos_stock_bajo(Database::FILAS_POR_PAGINA + 1);
            // Must be worked out before the resize, which drops the extra row. With a page of 50,
            // 51 rows read would set the flag and leave 50.
            l.mas_stock_bajo = l.stock_bajo.size() > Database::FILAS_POR_PAGINA;
            if (l.mas_stock_bajo)
                l.stock_bajo.resize(Database::FILAS_POR_PAGINA);
            // The screen shows the newest page of the period's sales; the export reads them all.
            l.ventas = d.historial_ventas(desde, hasta, QString(), Database::FILAS_POR_PAGINA);
        },
        [&](Database &d) {
            l.resumen_abonos = d.resumen_abonos_periodo(desde, hasta);
            l.abonos = d.historial_abonos(desde, hasta);
        },
    });
    return l;
}

Registro datos_del_balance(Database &db, const QString &desde, const QString &hasta)
{
    // Not used again by name: it lives until the return, so it spans all the queries below.
    LecturaFija lectura(db);
    Registro r = db.resumen_periodo(desde, hasta);
    r["valor_inventario"] = numero_de(db.valor_inventario(), "costo");
    const QString caja = db.get_config(QStringLiteral("monto_caja_inicial"), QStringLiteral("0"));
    // The setting is stored as text; one that does not read as a number counts as 0.
    r["caja_inicial"] = leer_numero(caja).value_or(0.0);
    // Merge order matters if two summaries share a name, since the later one wins.
    fusionar(r, db.resumen_abonos_periodo(desde, hasta));
    fusionar(r, db.resumen_movimientos_servicios_periodo(desde, hasta));
    fusionar(r, db.resumen_caja_servicios_periodo(desde, hasta));
    return r;
}

QString _pesos(const QVariant &monto)
{
    // An amount that is null or not a number is shown as zero.
    return reporte::_dinero(a_numero(monto).value_or(0.0));
}

QString texto_de_pago(const Fila &venta)
{
    const QString m = venta.texto(QStringLiteral("metodo_pago"));
    if (m == QLatin1String("Apartado"))
        return QStringLiteral("Pedido especial");
    return m.isEmpty() ? QStringLiteral("—") : m;
}

// An old debt shows its plain number and a sale is padded to six digits: 42 gives "Deuda anterior
// #42" or "Venta #000042". Longer numbers are not cut.
QString texto_de_cuenta(const Fila &abono)
{
    const qint64 id = abono.entero(QStringLiteral("venta_id"));
    if (abono.texto(QStringLiteral("tipo")) == QLatin1String("deuda"))
        return QStringLiteral("Deuda anterior #%1").arg(id);
    return QStringLiteral("Venta #%1").arg(id, 6, 10, QLatin1Char('0'));
}

namespace {
std::optional<double> diferencia_de(const Fila &turno)
{
    // Nothing counted is kept apart from a counted 0, which is a real count and may be a shortage.
    if (turno.es_nulo(QStringLiteral("monto_contado")))
        return std::nullopt;
    return turno.numero(QStringLiteral("monto_contado")) - turno.numero(QStringLiteral("monto_esperado"));
}
} // namespace

QString texto_de_diferencia(const Fila &turno)
{
    const std::optional<double> d = diferencia_de(turno);
    if (!d)
        return QStringLiteral("—");
    // Tested before the sign, so a tiny floating-point remainder is not worded as a shortage.
    // Counted 480 against an expected 500 gives -20: "faltaron" with the amount as 20.
    if (std::fabs(*d) < TOLERANCIA)
        return QStringLiteral("cuadró");
    return (*d < 0 ? QStringLiteral("faltaron ") : QStringLiteral("sobraron "))
           + reporte::_dinero(std::fabs(*d));
}

// A shift without a count is not reported as off; there is nothing to compare yet.
bool turno_descuadrado(const Fila &turno)
{
    const std::optional<double> d = diferencia_de(turno);
    return d && std::fabs(*d) >= TOLERANCIA;
}

QString nombre_de_la_variante(const Fila &fila)
{
    QString nombre = fila.texto(QStringLiteral("nombre_producto"));
    if (nombre.isEmpty())
        nombre = QStringLiteral("—");
    return utilidades::nombre_con_variante(nombre, utilidades::descripcion_de_variante(fila));
}
