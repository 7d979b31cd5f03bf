// The period filters compare the stored timestamp with the bounds as text ranges, so that the
// dates' indexes are used. On the March shop, whose rows fall on both sides of every bound, each
// figure and list of a period must be exactly what the statements that compared date(column)
// with the bounds gave: those statements are written out here as the reference.
#include "comun/escritura_en_espera.h"
#include "comun/tienda_de_marzo.h"

#include "database/conexion.h"
#include "database/lectura_repartida.h"
#include "database/periodos.h"
#include "nucleo/numeros.h"

#include <optional>

namespace {

double cent(double x)
{
    return redondear2(x);
}

struct Periodo
{
    const char *desde;
    const char *hasta;
};

// Inside, one day, open at either end, the whole history, reversed, bounds with a time, across a
// month's and a year's end.
const Periodo PERIODOS[] = {
    {"2026-03-10", "2026-03-12"}, {"2026-03-13", "2026-03-13"},
    {"", "2026-03-11"},           {"2026-03-12", ""},
    {"", ""},                     {"2026-03-12", "2026-03-10"},
    {"2026-03-10 23:59:59", "2026-03-12 00:00:00"},
    {"2026-02-28", "2026-03-01"}, {"2025-12-31", "2026-01-15"},
};

// A cart line as the counter hands it to the sale; a variant of 0 is a line without one (a
// service).
Registro linea_de_venta(qint64 v, qint64 p, const char *nombre, double cantidad, double precio,
                        const char *unidad = "pieza")
{
    Registro r = Registro::object();
    r["variante_id"] = v > 0 ? Registro(v) : Registro();
    r["producto_id"] = p > 0 ? Registro(p) : Registro();
    r["nombre"] = nombre;
    r["variante_desc"] = "";
    r["cantidad"] = cantidad;
    r["unidad"] = unidad;
    r["precio_unitario"] = precio;
    r["costo_unitario"] = precio / 2;
    return r;
}

class PeriodosComoAntes : public TiendaDeMarzo
{
protected:
    // The reference filter: date(col) against each bound given.
    QString filtro(const char *columna, QVariantList &p) const
    {
        QString sql;
        if (!desde.isEmpty()) {
            sql += QStringLiteral(" AND date(%1) >= date(?)").arg(QLatin1String(columna));
            p << desde.left(10);
        }
        if (!hasta.isEmpty()) {
            sql += QStringLiteral(" AND date(%1) <= date(?)").arg(QLatin1String(columna));
            p << hasta.left(10);
        }
        return sql;
    }
    Fila uno(const QString &sql, const char *columna)
    {
        QVariantList p;
        const QString f = filtro(columna, p);
        return *db->conn->uno(sql + f, p);
    }
    QList<qint64> ids(const QString &sql, const char *columna, const QString &orden)
    {
        QVariantList p;
        const QString f = filtro(columna, p);
        QList<qint64> r;
        for (const Fila &fila : db->conn->consultar(sql + f + orden, p))
            r << fila.entero("id");
        return r;
    }

    // The best and worst sellers of the period and limit against the statements that totalled
    // the lines straight from the sales: the same rows in the same order, the quantities of the
    // same kind (whole or not) and value, the amounts to the cent.
    void vendidos_como_antes(int limite)
    {
        SCOPED_TRACE(limite);
        QVariantList p;
        const QString fl = filtro("v.fecha", p);
        QVariantList p2 = p;
        p << limite;
        const Filas mas = db->conn->consultar(
            "SELECT vd.nombre_producto AS nombre_producto, SUM(vd.cantidad) AS cantidad_total, "
            "SUM(vd.subtotal) AS total_vendido, MAX(vd.unidad_venta) AS unidad_venta "
            "FROM venta_detalle vd JOIN ventas v ON v.id = vd.venta_id WHERE 1 = 1" + fl +
                " GROUP BY vd.nombre_producto ORDER BY cantidad_total DESC, "
                "LOWER(vd.nombre_producto) LIMIT ?",
            p);
        p2 << limite;
        const Filas menos = db->conn->consultar(
            "SELECT p.nombre AS nombre_producto, COALESCE(SUM(s.cantidad), 0) AS "
            "cantidad_total, COALESCE(SUM(s.subtotal), 0) AS total_vendido FROM productos p "
            "LEFT JOIN variantes va ON va.producto_id = p.id LEFT JOIN (SELECT vd.variante_id, "
            "vd.cantidad, vd.subtotal FROM venta_detalle vd JOIN ventas v ON v.id = "
            "vd.venta_id WHERE vd.variante_id IS NOT NULL" + fl +
                ") s ON s.variante_id = va.id WHERE p.activo = 1 GROUP BY p.id ORDER BY "
                "cantidad_total ASC, LOWER(p.nombre), p.id LIMIT ?",
            p2);
        const Database::VendidosDelPeriodo juntos =
            db->productos_mas_y_menos_vendidos(desde, hasta, limite);
        for (const auto &[viejas, nuevas] :
             {std::pair{mas, db->productos_mas_vendidos(desde, hasta, limite)},
              std::pair{mas, juntos.mas_vendidos},
              std::pair{menos, db->productos_menos_vendidos(desde, hasta, limite)},
              std::pair{menos, juntos.menos_vendidos}}) {
            ASSERT_EQ(nuevas.size(), viejas.size());
            for (int i = 0; i < viejas.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(nuevas[i].columnas(), viejas[i].columnas());
                EXPECT_EQ(nuevas[i].texto("nombre_producto"), viejas[i].texto("nombre_producto"));
                EXPECT_EQ(nuevas[i]["cantidad_total"].typeId(),
                          viejas[i]["cantidad_total"].typeId());
                EXPECT_EQ(nuevas[i].numero("cantidad_total"), viejas[i].numero("cantidad_total"));
                EXPECT_EQ(cent(nuevas[i].numero("total_vendido")),
                          cent(viejas[i].numero("total_vendido")));
                EXPECT_EQ(nuevas[i]["unidad_venta"], viejas[i]["unidad_venta"]);
            }
        }
    }

    QString desde, hasta;
};

} // namespace

TEST_F(PeriodosComoAntes, CifrasYListasDeCadaPeriodo)
{
    for (const Periodo &per : PERIODOS) {
        desde = QString::fromLatin1(per.desde);
        hasta = QString::fromLatin1(per.hasta);
        SCOPED_TRACE(QStringLiteral("%1 … %2").arg(desde, hasta).toStdString());

        // Income and cost net of returns, shortfalls.
        const Fila v = uno("SELECT COALESCE(SUM(total), 0) AS t, COALESCE(SUM(costo_total), 0) "
                           "AS c, COUNT(*) AS n FROM ventas WHERE 1 = 1",
                           "fecha");
        const Fila d = uno(
            "SELECT COALESCE(SUM(dd.subtotal), 0) AS monto, COALESCE(SUM(dd.cantidad * COALESCE(("
            "  SELECT vd.costo_unitario FROM venta_detalle vd WHERE vd.id = dd.venta_detalle_id), ("
            "  SELECT vd.costo_unitario FROM venta_detalle vd WHERE vd.venta_id = dv.venta_id AND ("
            "    (dd.variante_id IS NOT NULL AND vd.variante_id = dd.variante_id) OR "
            "    (dd.variante_id IS NULL AND vd.variante_id IS NULL "
            "     AND vd.nombre_producto = dd.nombre_producto)) "
            "  ORDER BY vd.id LIMIT 1), 0)), 0) AS costo "
            "FROM devolucion_detalle dd JOIN devoluciones dv ON dv.id = dd.devolucion_id "
            "WHERE 1 = 1",
            "dv.fecha");
        const Fila f = uno("SELECT COALESCE(SUM(-diferencia), 0) AS monto, COUNT(*) AS n "
                           "FROM turnos_caja WHERE fecha_cierre IS NOT NULL AND diferencia < "
                           "-0.005",
                           "fecha_cierre");
        const Registro r = db->resumen_periodo(desde, hasta);
        EXPECT_EQ(r.at("num_ventas").get<qint64>(), v.entero("n"));
        EXPECT_EQ(cent(r.at("ingresos").get<double>()), cent(v.numero("t") - d.numero("monto")));
        EXPECT_EQ(cent(r.at("costos").get<double>()), cent(v.numero("c") - d.numero("costo")));
        EXPECT_EQ(cent(r.at("devoluciones_monto").get<double>()), cent(d.numero("monto")));
        EXPECT_EQ(cent(r.at("faltantes_monto").get<double>()), cent(f.numero("monto")));
        EXPECT_EQ(r.at("faltantes_num").get<qint64>(), f.entero("n"));

        // Credit of the period.
        const Fila credito = uno("SELECT COUNT(*) AS n, COALESCE(SUM(v.total), 0) AS t, "
                                 "COALESCE(SUM(v.saldo_pendiente), 0) AS s FROM ventas v "
                                 "WHERE v.metodo_pago IN ('Abonos', 'Apartado')",
                                 "v.fecha");
        const Fila deudas = uno("SELECT COALESCE(SUM(monto), 0) AS s FROM abonos_deuda_inicial "
                                "WHERE 1 = 1",
                                "fecha");
        const Registro a = db->resumen_abonos_periodo(desde, hasta);
        EXPECT_EQ(a.at("num_ventas_abono_apartado").get<qint64>(), credito.entero("n"));
        EXPECT_EQ(cent(a.at("monto_ventas_abono_apartado").get<double>()), cent(credito.numero("t")));
        EXPECT_EQ(cent(a.at("saldo_pendiente_actual").get<double>()), cent(credito.numero("s")));
        EXPECT_EQ(cent(a.at("abonos_deudas_anteriores_periodo").get<double>()),
                  cent(deudas.numero("s")));

        // Stock movements, cash and bill payments.
        const Fila m = uno("SELECT COALESCE(SUM(tipo = 'ENTRADA'), 0) AS e, "
                           "COALESCE(SUM(tipo = 'SALIDA'), 0) AS s FROM movimientos_inventario "
                           "WHERE 1 = 1",
                           "fecha");
        const Registro ms = db->resumen_movimientos_servicios_periodo(desde, hasta);
        EXPECT_EQ(ms.at("entradas_num").get<qint64>(), m.entero("e"));
        EXPECT_EQ(ms.at("salidas_num").get<qint64>(), m.entero("s"));
        const Fila c = uno("SELECT COALESCE(SUM(CASE WHEN tipo = 'ENTRADA' THEN monto END), 0) "
                           "AS e, COALESCE(SUM(CASE WHEN tipo = 'SALIDA' THEN monto END), 0) AS s "
                           "FROM movimientos_caja WHERE 1 = 1",
                           "fecha");
        const Fila ps = uno("SELECT COUNT(*) AS n, COALESCE(SUM(monto), 0) + "
                            "COALESCE(SUM(comision), 0) AS t FROM pagos_servicio WHERE 1 = 1",
                            "fecha");
        const Registro cs = db->resumen_caja_servicios_periodo(desde, hasta);
        EXPECT_EQ(cent(cs.at("caja_entradas").get<double>()), cent(c.numero("e")));
        EXPECT_EQ(cent(cs.at("caja_salidas").get<double>()), cent(c.numero("s")));
        EXPECT_EQ(cs.at("pagos_servicio_num").get<qint64>(), ps.entero("n"));
        EXPECT_EQ(cent(cs.at("pagos_servicio_total").get<double>()), cent(ps.numero("t")));

        // Profit by day: every day that had sales, with its figures.
        {
            QVariantList p;
            const QString fl = filtro("fecha", p);
            const Filas dias = db->conn->consultar(
                "SELECT date(fecha) AS dia, SUM(total) AS t, COUNT(*) AS n FROM ventas "
                "WHERE date(fecha) IS NOT NULL" + fl + " GROUP BY date(fecha)", p);
            QMap<QString, Registro> serie;
            for (const Registro &dia : db->ganancia_por_dia(desde, hasta))
                serie.insert(QString::fromStdString(dia.at("dia").get<std::string>()), dia);
            qint64 con_ventas = 0;
            for (const Registro &dia : serie)
                con_ventas += dia.at("num_ventas").get<qint64>() > 0;
            EXPECT_EQ(con_ventas, dias.size());
            for (const Fila &dia : dias) {
                ASSERT_TRUE(serie.contains(dia.texto("dia"))) << dia.texto("dia").toStdString();
                const Registro &nuevo = serie[dia.texto("dia")];
                EXPECT_EQ(cent(nuevo.at("ingresos").get<double>()), cent(dia.numero("t")));
                EXPECT_EQ(nuevo.at("num_ventas").get<qint64>(), dia.entero("n"));
            }
        }

        // Best and worst sellers, row by row: the first ten, and every one in its order.
        vendidos_como_antes(10);
        vendidos_como_antes(-1);

        // The lists of the period, in their order.
        const QString reciente = QStringLiteral(" ORDER BY fecha DESC, id DESC");
        EXPECT_EQ(ids_de(db->historial_ventas(desde, hasta)),
                  ids("SELECT id FROM ventas WHERE 1 = 1", "fecha", reciente));
        EXPECT_EQ(ids_de(db->listar_movimientos_caja(desde, hasta)),
                  ids("SELECT id FROM movimientos_caja WHERE 1 = 1", "fecha", reciente));
        EXPECT_EQ(ids_de(db->listar_movimientos_inventario(desde, hasta)),
                  ids("SELECT id FROM movimientos_inventario WHERE 1 = 1", "fecha", reciente));
        EXPECT_EQ(ids_de(db->listar_faltantes_caja(desde, hasta)),
                  ids("SELECT id FROM turnos_caja WHERE fecha_cierre IS NOT NULL AND "
                      "diferencia < -0.005",
                      "fecha_cierre", " ORDER BY fecha_cierre DESC, id DESC"));
        EXPECT_EQ(db->listar_pagos_servicio(desde, hasta).size(),
                  ids("SELECT id FROM pagos_servicio WHERE 1 = 1", "fecha", "").size());
        EXPECT_EQ(db->listar_recargas(desde, hasta).size(),
                  ids("SELECT id FROM recargas WHERE 1 = 1", "fecha", "").size());
    }
}

TEST_F(PeriodosComoAntes, LasSumasDelPeriodoUsanLosIndicesDeLaFecha)
{
    // What the planner does with each period statement: a search on the date's index, never a
    // full scan of the history.
    const struct
    {
        const char *tabla;
        const char *columna;
        const char *indice;
    } casos[] = {{"ventas", "fecha", "idx_ventas_fecha"},
                 {"devoluciones", "fecha", "idx_devoluciones_fecha"},
                 {"abonos", "fecha", "idx_abonos_fecha"},
                 {"abonos_deuda_inicial", "fecha", "idx_abonos_deuda_inicial_fecha"},
                 {"movimientos_caja", "fecha", "idx_movimientos_caja_fecha"},
                 {"movimientos_inventario", "fecha", "idx_movimientos_inventario_fecha"},
                 {"turnos_caja", "fecha_cierre", "idx_turnos_caja_fecha_cierre"},
                 {"pagos_servicio", "fecha", "idx_pagos_servicio_fecha"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tabla);
        QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE 1 = 1").arg(c.tabla);
        QVariantList p;
        periodos::acotar_por_dia(sql, p, QString::fromLatin1(c.columna), "2026-03-10",
                                 "2026-03-12");
        QString plan;
        bool busca = false;
        for (const Fila &f : db->conn->consultar("EXPLAIN QUERY PLAN " + sql, p)) {
            const QString paso = f.texto("detail");
            plan += paso + "\n";
            // A search within the bounds; a scan of the whole index would read the history.
            busca = busca || (paso.startsWith(QStringLiteral("SEARCH")) &&
                              paso.contains(QStringLiteral("INDEX %1 (").arg(c.indice)));
        }
        EXPECT_TRUE(busca) << plan.toStdString();
    }
}

TEST_F(PeriodosComoAntes, VendidosConEmpatesYNombresCambiados)
{
    // Today, through the counter: three pieces each of an agenda (lower case), a ruler sold as
    // two variants, the notebook, and the notebook again under the name it had on an older
    // label; one and a half metres of ribbon.
    db->conn->ejecutar("INSERT INTO empleados (usuario, password_hash, nombre_completo) "
                       "VALUES ('ana', 'x', 'Ana López')");
    db->conn->commit();
    const qint64 agenda = producto("agenda", 30, 50);
    const qint64 v_agenda = variante(agenda, 20);
    const qint64 regla = producto("Regla", 5, 12);
    Variante chica;
    chica.stock = 20;
    chica.talla = "15 cm";
    const qint64 v_regla_chica = variante(regla, chica);
    Variante grande = chica;
    grande.talla = "30 cm";
    const qint64 v_regla_grande = variante(regla, grande);
    db->registrar_venta({linea_de_venta(v_agenda, agenda, "agenda", 3, 50),
                         linea_de_venta(v_regla_chica, regla, "Regla", 1, 12),
                         linea_de_venta(v_cuaderno, cuaderno, "Cuaderno", 3, 35),
                         linea_de_venta(v_liston, liston, "Listón", 1.5, 8, "metro")},
                        "Efectivo", "", 500.0, "ana");
    db->registrar_venta({linea_de_venta(v_regla_grande, regla, "Regla", 2, 12),
                         linea_de_venta(v_cuaderno, cuaderno, "Cuaderno rayado", 3, 35)},
                        "Tarjeta", "", 200.0, "ana");

    // Ties on the quantity go by the name regardless of case; a line keeps the name it was
    // sold under, while the worst sellers add up each product's variants under its name now.
    desde = hasta = QDate::currentDate().toString(Qt::ISODate);
    const auto nombres = [](const Filas &filas) {
        QStringList r;
        for (const Fila &f : filas)
            r << f.texto("nombre_producto") + " " + QString::number(f.numero("cantidad_total"));
        return r;
    };
    EXPECT_EQ(nombres(db->productos_mas_vendidos(desde, hasta)),
              QStringList({"agenda 3", "Cuaderno 3", "Cuaderno rayado 3", "Regla 3",
                           "Listón 1.5"}));
    EXPECT_EQ(nombres(db->productos_menos_vendidos(desde, hasta)),
              QStringList({"borrador 0", "Calculadora 0", "Mochila 0", "Listón 1.5", "agenda 3",
                           "Regla 3", "Cuaderno 6"}));

    // And as the statements over the sales gave them, over periods that take today's sales
    // (the whole history, from March on) or leave them out.
    for (const auto &[d, h] : {std::pair{desde, hasta}, std::pair{QString(), QString()},
                               std::pair{QString("2026-03-12"), QString()},
                               std::pair{QString("2026-03-10"), QString("2026-03-12")}}) {
        desde = d;
        hasta = h;
        SCOPED_TRACE(QStringLiteral("%1 … %2").arg(desde, hasta).toStdString());
        for (const int limite : {2, 4, 10, -1})
            vendidos_como_antes(limite);
    }
}

namespace {

// The March shop with a catalogue wide enough for the best and worst sellers of a long period
// to be read in spans of variants at once: 150 products of one variant each, then a second
// variant of the first one (far from its first in number, so the two fall in different spans).
// Today's sales are most of the shop's sales: the lines are read from their ranking index.
class VendidosEnPiezas : public PeriodosComoAntes
{
protected:
    void SetUp() override
    {
        PeriodosComoAntes::SetUp();
        db->conn->ejecutar("INSERT INTO empleados (usuario, password_hash, nombre_completo) "
                           "VALUES ('ana', 'x', 'Ana López')");
        db->conn->commit();
        for (int i = 0; i < 150; ++i) {
            const QString nombre = QStringLiteral("%1 modelo %2")
                                       .arg(i % 3 ? QStringLiteral("Lápiz") : QStringLiteral("goma"))
                                       .arg(i % 40);
            productos << producto(nombre, 3 + i % 7, 6 + i % 11);
            variantes << variante(productos.last(), 500);
        }
        lejana = variante(productos[0], 500);
        // 30 sales of four lines: spread over the variants, a service line in every third, the
        // far variant of the first product, whole and fractional quantities, cents.
        for (int k = 0; k < 30; ++k) {
            QList<Registro> lineas;
            for (int j = 0; j < 3; ++j) {
                const int i = (k * 37 + j * 53) % 150;
                lineas << linea_de_venta(variantes[i], productos[i],
                                         qPrintable(QStringLiteral("Artículo %1").arg(i % 40)),
                                         (k + j) % 4 ? 1 + (k + j) % 3 : 0.25, 3.35 + i % 9);
            }
            if (k % 3 == 0)
                lineas << linea_de_venta(0, 0, "Copias", 10 + k, 1.5);
            else
                lineas << linea_de_venta(lejana, productos[0], "Artículo 0", 1, 7.15);
            db->registrar_venta(lineas, "Efectivo", "", 10000.0, "ana");
        }
        desde = hasta = QDate::currentDate().toString(Qt::ISODate);
    }

    // What the best sellers of today give for a name.
    double vendido_hoy(const QString &nombre)
    {
        for (const Fila &f : db->productos_mas_vendidos(desde, hasta, -1))
            if (f.texto("nombre_producto") == nombre)
                return f.numero("cantidad_total");
        return 0.0;
    }

    QList<qint64> productos, variantes;
    qint64 lejana = 0;
};

} // namespace

TEST_F(VendidosEnPiezas, LeidosAPiezasComoAntes)
{
    if (lectura_repartida::piezas() < 2)
        GTEST_SKIP() << "una sola CPU: se lee entero";
    const long long antes = lectura_repartida::piezas_leidas_aparte();
    for (const int limite : {3, 10, 200, -1})
        vendidos_como_antes(limite);
    EXPECT_GT(lectura_repartida::piezas_leidas_aparte(), antes);

    // The names total across the spans: the first product's two variants, sold under one name.
    const Filas mas = db->productos_mas_vendidos(desde, hasta, -1);
    const auto articulo0 = std::find_if(mas.begin(), mas.end(), [](const Fila &f) {
        return f.texto("nombre_producto") == QStringLiteral("Artículo 0");
    });
    ASSERT_NE(articulo0, mas.end());
    EXPECT_GE(articulo0->numero("cantidad_total"), 20.0);
}

// Inside a write of our own not yet committed, the other connections could not see it: the
// rankings must count it all the same.
TEST_F(VendidosEnPiezas, CuentanLoQueLaEscrituraAunNoConfirma)
{
    const double antes = vendido_hoy("Artículo 0");
    EscrituraAgrupada grupo(*db);
    db->registrar_venta({linea_de_venta(lejana, productos[0], "Artículo 0", 40, 7.15),
                         linea_de_venta(variantes[149], productos[149], "Artículo 29", 35, 3.35)},
                        "Efectivo", "", 10000.0, "ana");
    for (const int limite : {3, -1})
        vendidos_como_antes(limite);
    EXPECT_EQ(vendido_hoy("Artículo 0"), antes + 40);
}

// A sale waiting to commit keeps new readers out until the readers already in leave. Read while
// it waits, the rankings neither wait for it (it waits for them) nor miss a piece: they give the
// file as it was, and the sale then commits.
TEST_F(VendidosEnPiezas, UnaVentaEsperandoNoLasDetieneNiLesQuitaPiezas)
{
    const QString hoy = desde;
    const double vendido = vendido_hoy("Artículo 0");
    const Filas antes_mas = db->productos_mas_vendidos(desde, hasta, -1);
    const Filas antes_menos = db->productos_menos_vendidos(desde, hasta, -1);
    std::optional<LecturaFija> lectura(std::in_place, *db);
    db->conn->escalar("SELECT COUNT(*) FROM ventas");

    EscrituraEnEspera caja(ruta, [&](Database &otra) {
        otra.registrar_venta({linea_de_venta(lejana, productos[0], "Artículo 0", 50, 7.15)},
                             "Efectivo", "", 10000.0, "ana");
    });
    ASSERT_TRUE(caja.esperando()) << caja.fallo().toStdString();

    const long long aparte = lectura_repartida::piezas_leidas_aparte();
    const Database::VendidosDelPeriodo ahora = db->productos_mas_y_menos_vendidos(hoy, hoy, -1);
    EXPECT_EQ(lectura_repartida::piezas_leidas_aparte(), aparte);
    const auto iguales = [](const Filas &a, const Filas &b) {
        ASSERT_EQ(a.size(), b.size());
        for (int i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].texto("nombre_producto"), b[i].texto("nombre_producto"));
            EXPECT_EQ(a[i]["cantidad_total"], b[i]["cantidad_total"]);
            EXPECT_EQ(a[i]["total_vendido"], b[i]["total_vendido"]);
        }
    };
    iguales(ahora.mas_vendidos, antes_mas);
    iguales(ahora.menos_vendidos, antes_menos);
    EXPECT_FALSE(caja.hecha());

    lectura.reset();
    EXPECT_TRUE(caja.terminar()) << caja.fallo().toStdString();
    EXPECT_EQ(vendido_hoy("Artículo 0"), vendido + 50);
}
