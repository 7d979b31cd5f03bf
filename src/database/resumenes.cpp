// The figures of the owner's balance for a period: sales and profit by day, income and cost net
// of returns and cash shortfalls, credit, stock and service movements, cash and bill payments
// and the value of the stock (the best and worst sellers are in mas_y_menos_vendidos.cpp).
// Everything is read from the stored rows at the moment of the call; nothing here writes.
#include "database/database.h"
#include "database/movimientos_internos.h"
#include "database/periodos.h"
#include "nucleo/numeros.h"

#include <QDate>
#include <QHash>

using movimientos_internos::filtro_periodo;
using movimientos_internos::FiltroPeriodo;

namespace movimientos_internos {

FiltroPeriodo filtro_periodo(const QString &columna, const QString &fecha_inicio,
                             const QString &fecha_fin)
{
    FiltroPeriodo f;
    periodos::acotar_por_dia(f.sql, f.parametros, columna, fecha_inicio, fecha_fin);
    return f;
}

} // namespace movimientos_internos

namespace {

// A bound that reads as a calendar day; an invalid QDate otherwise.
QDate dia_de(const QString &texto)
{
    if (texto.size() != 10)
        return {};
    return QDate::fromString(texto, QStringLiteral("yyyy-MM-dd"));
}

} // namespace

QString Database::_solo_fecha(const QString &fecha)
{
    if (fecha.isEmpty())
        return QString();
    return fecha.left(10);
}

QList<Registro> Database::ganancia_por_dia(const QString &fecha_inicio, const QString &fecha_fin)
{
    const FiltroPeriodo f = filtro_periodo(QStringLiteral("fecha"), fecha_inicio, fecha_fin);
    const Filas filas = conn->consultar(
        QStringLiteral("SELECT date(fecha) AS dia, COALESCE(SUM(total), 0) AS ingresos, "
                       "COALESCE(SUM(costo_total), 0) AS costos, COUNT(*) AS num_ventas "
                       "FROM ventas WHERE date(fecha) IS NOT NULL") +
            f.sql + QStringLiteral(" GROUP BY date(fecha) ORDER BY dia"),
        f.parametros);

    auto registro = [](const QString &dia, double ingresos, double costos, qint64 num) {
        Registro r = Registro::object();
        r["dia"] = a_std(dia);
        r["ingresos"] = ingresos;
        r["costos"] = costos;
        r["ganancia"] = ingresos - costos;
        r["num_ventas"] = num;
        return r;
    };

    QString primero = _solo_fecha(fecha_inicio);
    QString ultimo = _solo_fecha(fecha_fin);
    if (primero.isNull() && !filas.isEmpty())
        primero = filas.first().texto(QStringLiteral("dia"));
    if (ultimo.isNull() && !filas.isEmpty())
        ultimo = filas.last().texto(QStringLiteral("dia"));
    if (primero.isNull() || ultimo.isNull())
        return {};

    const QDate desde = dia_de(primero);
    const QDate hasta = dia_de(ultimo);
    QList<Registro> serie;
    if (!desde.isValid() || !hasta.isValid()) {
        // Bounds that are not days: only the days that had sales, without gaps filled.
        for (const Fila &f : filas)
            serie << registro(f.texto(QStringLiteral("dia")), f.numero(QStringLiteral("ingresos")),
                              f.numero(QStringLiteral("costos")),
                              f.entero(QStringLiteral("num_ventas")));
        return serie;
    }
    if (desde > hasta)
        return {};

    QHash<QString, Fila> por_dia;
    for (const Fila &f : filas)
        por_dia.insert(f.texto(QStringLiteral("dia")), f);
    for (QDate d = desde; d <= hasta; d = d.addDays(1)) {
        const QString dia = d.toString(QStringLiteral("yyyy-MM-dd"));
        const auto it = por_dia.constFind(dia);
        if (it == por_dia.constEnd())
            serie << registro(dia, 0.0, 0.0, 0);
        else
            serie << registro(dia, it->numero(QStringLiteral("ingresos")),
                              it->numero(QStringLiteral("costos")),
                              it->entero(QStringLiteral("num_ventas")));
    }
    return serie;
}

Registro Database::resumen_periodo(const QString &fecha_inicio, const QString &fecha_fin)
{
    const FiltroPeriodo fv = filtro_periodo(QStringLiteral("fecha"), fecha_inicio, fecha_fin);
    const Fila ventas =
        *conn->uno(QStringLiteral("SELECT COALESCE(SUM(total), 0) AS ingresos, "
                                  "COALESCE(SUM(costo_total), 0) AS costos, COUNT(*) AS num "
                                  "FROM ventas WHERE 1 = 1") +
                       fv.sql,
                   fv.parametros);

    // Returns count by their own date, whatever the sale's. A returned line takes the unit cost
    // of the sale line it names; an older one, which names none, that of the first line of its
    // sale with the same variant, so a variant standing on several lines of the sale (a package
    // line and a plain one) still counts once. A returned service line has no variant: it is tied
    // to the sale's first service line of the same name, and its refund comes off the income too,
    // since that money left the drawer as well.
    const FiltroPeriodo fd = filtro_periodo(QStringLiteral("d.fecha"), fecha_inicio, fecha_fin);
    const Fila devueltas = *conn->uno(
        QStringLiteral("SELECT COALESCE(SUM(dd.subtotal), 0) AS monto, "
                       "COALESCE(SUM(dd.cantidad * COALESCE(("
                       "  SELECT vd.costo_unitario FROM venta_detalle vd "
                       "  WHERE vd.id = dd.venta_detalle_id), ("
                       "  SELECT vd.costo_unitario FROM venta_detalle vd "
                       "  WHERE vd.venta_id = d.venta_id AND ("
                       "    (dd.variante_id IS NOT NULL AND vd.variante_id = dd.variante_id) OR "
                       "    (dd.variante_id IS NULL AND vd.variante_id IS NULL "
                       "     AND vd.nombre_producto = dd.nombre_producto)) "
                       "  ORDER BY vd.id LIMIT 1), 0)), 0) AS costo "
                       "FROM devolucion_detalle dd JOIN devoluciones d ON d.id = dd.devolucion_id "
                       "WHERE 1 = 1") +
            fd.sql,
        fd.parametros);

    // Shortfalls by the day the shift was closed; surpluses never offset them.
    const Registro faltantes = resumen_faltantes_caja(fecha_inicio, fecha_fin);

    const double devoluciones_monto = devueltas.numero(QStringLiteral("monto"));
    const double ingresos = ventas.numero(QStringLiteral("ingresos")) - devoluciones_monto;
    const double costos =
        ventas.numero(QStringLiteral("costos")) - devueltas.numero(QStringLiteral("costo"));
    const double operativa = ingresos - costos;
    const double faltantes_monto = numero_de(faltantes, "faltantes_monto", 0.0);

    Registro r = Registro::object();
    r["ingresos"] = ingresos;
    r["costos"] = costos;
    r["ganancia_operativa"] = operativa;
    r["ganancia"] = operativa - faltantes_monto;
    r["num_ventas"] = ventas.entero(QStringLiteral("num"));
    r["devoluciones_monto"] = devoluciones_monto;
    r["faltantes_monto"] = faltantes_monto;
    r["faltantes_num"] = entero_de(faltantes, "faltantes_num", 0);
    return r;
}

Registro Database::resumen_abonos_periodo(const QString &fecha_inicio, const QString &fecha_fin)
{
    const FiltroPeriodo fv = filtro_periodo(QStringLiteral("v.fecha"), fecha_inicio, fecha_fin);
    // The down payment of a credit sale is not stored by itself: it is what the sale received, up
    // to its total (the change went back), once the later payments are taken out.
    const Fila credito = *conn->uno(
        QStringLiteral(
            "SELECT COUNT(*) AS num, COALESCE(SUM(v.total), 0) AS monto, "
            "COALESCE(SUM(v.saldo_pendiente), 0) AS saldo, "
            "COALESCE(SUM(MIN(COALESCE(v.recibido, v.total - v.saldo_pendiente), v.total) - "
            "COALESCE("
            "  (SELECT SUM(a.monto) FROM abonos a WHERE a.venta_id = v.id), 0)), 0) AS anticipos "
            "FROM ventas v WHERE v.metodo_pago IN ('Abonos', 'Apartado')") +
            fv.sql,
        fv.parametros);

    const FiltroPeriodo fa = filtro_periodo(QStringLiteral("fecha"), fecha_inicio, fecha_fin);
    const double abonos_ventas =
        conn->escalar(QStringLiteral("SELECT COALESCE(SUM(monto), 0) FROM abonos WHERE 1 = 1") +
                          fa.sql,
                      fa.parametros)
            .toDouble();
    const double abonos_deudas =
        conn->escalar(QStringLiteral(
                          "SELECT COALESCE(SUM(monto), 0) FROM abonos_deuda_inicial WHERE 1 = 1") +
                          fa.sql,
                      fa.parametros)
            .toDouble();

    // Owed today, whatever the period.
    const Fila ventas_debidas = *conn->uno(
        QStringLiteral("SELECT COUNT(*) AS num, COALESCE(SUM(saldo_pendiente), 0) AS saldo "
                       "FROM ventas WHERE saldo_pendiente > 0.005"));
    const Fila deudas_debidas = *conn->uno(
        QStringLiteral("SELECT COUNT(*) AS num, COALESCE(SUM(saldo_pendiente), 0) AS saldo "
                       "FROM deudas_iniciales WHERE saldo_pendiente > 0.005"));
    const double por_ventas = ventas_debidas.numero(QStringLiteral("saldo"));
    const double por_deudas = deudas_debidas.numero(QStringLiteral("saldo"));

    // Each down payment is a difference of amounts in cents: their sum is kept in cents too.
    const double cobrados =
        redondear2(credito.numero(QStringLiteral("anticipos")) + abonos_ventas);

    Registro r = Registro::object();
    r["num_ventas_abono_apartado"] = credito.entero(QStringLiteral("num"));
    r["monto_ventas_abono_apartado"] = credito.numero(QStringLiteral("monto"));
    r["saldo_pendiente_actual"] = credito.numero(QStringLiteral("saldo"));
    r["abonos_cobrados_periodo"] = cobrados;
    r["por_cobrar_num"] =
        ventas_debidas.entero(QStringLiteral("num")) + deudas_debidas.entero(QStringLiteral("num"));
    r["por_cobrar_total"] = redondear2(por_ventas + por_deudas);
    r["por_cobrar_credito"] = redondear2(por_ventas);
    r["por_cobrar_deudas_anteriores"] = redondear2(por_deudas);
    r["abonos_deudas_anteriores_periodo"] = abonos_deudas;
    r["abonos_cobrados_total_periodo"] = redondear2(cobrados + abonos_deudas);
    return r;
}

Registro Database::resumen_movimientos_servicios_periodo(const QString &fecha_inicio,
                                                         const QString &fecha_fin)
{
    const FiltroPeriodo fm = filtro_periodo(QStringLiteral("fecha"), fecha_inicio, fecha_fin);
    const Fila mov = *conn->uno(
        QStringLiteral("SELECT "
                       "COALESCE(SUM(CASE WHEN tipo = 'ENTRADA' THEN 1 ELSE 0 END), 0) AS en_num, "
                       "COALESCE(SUM(CASE WHEN tipo = 'ENTRADA' THEN cantidad END), 0) AS en_cant, "
                       "COALESCE(SUM(CASE WHEN tipo = 'SALIDA' THEN 1 ELSE 0 END), 0) AS sa_num, "
                       "COALESCE(SUM(CASE WHEN tipo = 'SALIDA' THEN cantidad END), 0) AS sa_cant "
                       "FROM movimientos_inventario WHERE 1 = 1") +
            fm.sql,
        fm.parametros);

    const FiltroPeriodo fv = filtro_periodo(QStringLiteral("v.fecha"), fecha_inicio, fecha_fin);
    const Fila serv =
        *conn->uno(QStringLiteral("SELECT COUNT(*) AS num, COALESCE(SUM(vd.subtotal), 0) AS total "
                                  "FROM venta_detalle vd JOIN ventas v ON v.id = vd.venta_id "
                                  "WHERE vd.variante_id IS NULL") +
                       fv.sql,
                   fv.parametros);

    Registro r = Registro::object();
    r["entradas_num"] = mov.entero(QStringLiteral("en_num"));
    // Quantities keep the stored kind: whole sums stay whole, as the reports print them.
    r["entradas_cantidad"] = json_de_variant(mov[QStringLiteral("en_cant")]);
    r["salidas_num"] = mov.entero(QStringLiteral("sa_num"));
    r["salidas_cantidad"] = json_de_variant(mov[QStringLiteral("sa_cant")]);
    r["servicios_num"] = serv.entero(QStringLiteral("num"));
    r["servicios_total"] = serv.numero(QStringLiteral("total"));
    return r;
}

Registro Database::resumen_caja_servicios_periodo(const QString &fecha_inicio,
                                                  const QString &fecha_fin)
{
    const FiltroPeriodo f = filtro_periodo(QStringLiteral("fecha"), fecha_inicio, fecha_fin);
    const Fila caja = *conn->uno(
        QStringLiteral("SELECT "
                       "COALESCE(SUM(CASE WHEN tipo = 'ENTRADA' THEN monto END), 0) AS entradas, "
                       "COALESCE(SUM(CASE WHEN tipo = 'SALIDA' THEN monto END), 0) AS salidas "
                       "FROM movimientos_caja WHERE 1 = 1") +
            f.sql,
        f.parametros);
    const Fila pagos =
        *conn->uno(QStringLiteral("SELECT COUNT(*) AS num, "
                                  "COALESCE(SUM(monto), 0) + COALESCE(SUM(comision), 0) AS total "
                                  "FROM pagos_servicio WHERE 1 = 1") +
                       f.sql,
                   f.parametros);

    Registro r = Registro::object();
    r["caja_entradas"] = caja.numero(QStringLiteral("entradas"));
    r["caja_salidas"] = caja.numero(QStringLiteral("salidas"));
    r["pagos_servicio_num"] = pagos.entero(QStringLiteral("num"));
    r["pagos_servicio_total"] = pagos.numero(QStringLiteral("total"));
    return r;
}

Registro Database::valor_inventario()
{
    const Fila f = *conn->uno(QStringLiteral(
        "SELECT COALESCE(SUM(v.stock * COALESCE(v.precio_costo, p.precio_costo)), 0) AS costo, "
        "COALESCE(SUM(v.stock * COALESCE(v.precio_venta, p.precio_venta)), 0) AS venta "
        "FROM variantes v JOIN productos p ON p.id = v.producto_id "
        "WHERE v.activo = 1 AND p.activo = 1"));
    Registro r = Registro::object();
    r["costo"] = f.numero(QStringLiteral("costo"));
    r["venta"] = f.numero(QStringLiteral("venta"));
    return r;
}
