#include "comun/tienda_de_marzo.h"

#include <QDate>

namespace {

const QString DESDE = QStringLiteral("2026-03-10");
const QString HASTA = QStringLiteral("2026-03-12");

double num(const Registro &r, const char *clave)
{
    return r.at(clave).get<double>();
}
qint64 ent(const Registro &r, const char *clave)
{
    EXPECT_TRUE(r.at(clave).is_number_integer()) << clave;
    return r.at(clave).get<qint64>();
}

} // namespace

TEST_F(TiendaDeMarzo, ResultadoDelPeriodoNetoDeDevolucionesYFaltantes)
{
    const Registro r = db->resumen_periodo(DESDE, HASTA);
    // Sales of the period: s1 105 + s2 35 + s3 300 = 440 income; 60 + 13 + 180 = 253 cost.
    // Returns dated in the period, whatever the sale's date:
    //   r1 (sale of the 9th): 1 cuaderno, refund 35, cost 1 × 20 = 20;
    //   r2: 4 copies, refund 6, cost 4 × 0.3 = 1.2 (the sale's copies line);
    //   r3 is dated the 13th and does not count.
    // devoluciones 35 + 6 = 41; ingresos 440 − 41 = 399; costos 253 − 21.2 = 231.8;
    // operating profit 399 − 231.8 = 167.2. Shortfalls closed in the period: only the 20 of the
    // 10th (the surplus of 15 and the −0.004 do not count): ganancia 167.2 − 20 = 147.2.
    EXPECT_EQ(ent(r, "num_ventas"), 3);
    EXPECT_NEAR(num(r, "devoluciones_monto"), 41.0, 1e-9);
    EXPECT_NEAR(num(r, "ingresos"), 399.0, 1e-9);
    EXPECT_NEAR(num(r, "costos"), 231.8, 1e-9);
    EXPECT_NEAR(num(r, "ganancia_operativa"), 167.2, 1e-9);
    EXPECT_NEAR(num(r, "faltantes_monto"), 20.0, 1e-9);
    EXPECT_EQ(ent(r, "faltantes_num"), 1);
    EXPECT_NEAR(num(r, "ganancia"), 147.2, 1e-9);

    // The keys in the order the balance merges them; none is shared with the other summaries.
    std::vector<std::string> claves;
    for (auto it = r.begin(); it != r.end(); ++it)
        claves.push_back(it.key());
    EXPECT_EQ(claves, (std::vector<std::string>{"ingresos", "costos", "ganancia_operativa",
                                                "ganancia", "num_ventas", "devoluciones_monto",
                                                "faltantes_monto", "faltantes_num"}));
    for (const Registro &otro : {db->resumen_abonos_periodo(DESDE, HASTA),
                                 db->resumen_movimientos_servicios_periodo(DESDE, HASTA),
                                 db->resumen_caja_servicios_periodo(DESDE, HASTA)})
        for (auto it = otro.begin(); it != otro.end(); ++it)
            EXPECT_FALSE(r.contains(it.key())) << it.key();

    // The day of the return alone: the 11th has no sale, only r1 (−35 income, −20 cost).
    const Registro once = db->resumen_periodo("2026-03-11", "2026-03-11");
    EXPECT_EQ(ent(once, "num_ventas"), 0);
    EXPECT_NEAR(num(once, "ingresos"), -35.0, 1e-9);
    EXPECT_NEAR(num(once, "costos"), -20.0, 1e-9);
    EXPECT_NEAR(num(once, "ganancia"), -15.0, 1e-9);
}

TEST_F(TiendaDeMarzo, CreditoDelPeriodoYLoQueSeDebeHoy)
{
    const Registro r = db->resumen_abonos_periodo(DESDE, HASTA);
    // Credit sales of the period: only s3 (300, 120 owed today). s4 is of February.
    EXPECT_EQ(ent(r, "num_ventas_abono_apartado"), 1);
    EXPECT_NEAR(num(r, "monto_ventas_abono_apartado"), 300.0, 1e-9);
    EXPECT_NEAR(num(r, "saldo_pendiente_actual"), 120.0, 1e-9);
    // Down payment of s3 rebuilt: 300 − 120 − (50 + 30) = 100. Later payments dated in the
    // period, whatever the sale: 50 (s3, 12th) + 200 (s4, 11th) = 250; the 30 of the 13th is out
    // and s4's down payment (0) is of February. 100 + 250 = 350.
    EXPECT_NEAR(num(r, "abonos_cobrados_periodo"), 350.0, 1e-9);
    // Payments on prior debts in the period: 100 (the 50 of the 14th is out).
    EXPECT_NEAR(num(r, "abonos_deudas_anteriores_periodo"), 100.0, 1e-9);
    EXPECT_NEAR(num(r, "abonos_cobrados_total_periodo"), 450.0, 1e-9);
    // Owed today: sales s3 120 + s4 300 = 420 (the 0.004 one is not owed); debt d1 250 (d2 paid).
    EXPECT_EQ(ent(r, "por_cobrar_num"), 3);
    EXPECT_NEAR(num(r, "por_cobrar_credito"), 420.0, 1e-9);
    EXPECT_NEAR(num(r, "por_cobrar_deudas_anteriores"), 250.0, 1e-9);
    EXPECT_NEAR(num(r, "por_cobrar_total"), 670.0, 1e-9);

    // What is owed today does not depend on the period.
    const Registro otro = db->resumen_abonos_periodo("2025-01-01", "2025-01-31");
    EXPECT_EQ(ent(otro, "num_ventas_abono_apartado"), 0);
    EXPECT_EQ(num(otro, "abonos_cobrados_total_periodo"), 0.0);
    EXPECT_EQ(ent(otro, "por_cobrar_num"), 3);
    EXPECT_NEAR(num(otro, "por_cobrar_total"), 670.0, 1e-9);
}

TEST_F(TiendaDeMarzo, MovimientosServiciosCajaYPagosDeServicios)
{
    const Registro m = db->resumen_movimientos_servicios_periodo(DESDE, HASTA);
    // Entries 12 (count) + 2.5 (purchase of ribbon); one exit of 3. Service lines of the
    // period's sales: s2's 10 copies, 15.00 (s5's copies are of the 13th).
    EXPECT_EQ(ent(m, "entradas_num"), 2);
    EXPECT_NEAR(num(m, "entradas_cantidad"), 14.5, 1e-9);
    EXPECT_EQ(ent(m, "salidas_num"), 1);
    EXPECT_EQ(ent(m, "salidas_cantidad"), 3); // a whole sum stays a whole number
    EXPECT_EQ(ent(m, "servicios_num"), 1);
    EXPECT_NEAR(num(m, "servicios_total"), 15.0, 1e-9);

    const Registro c = db->resumen_caja_servicios_periodo(DESDE, HASTA);
    // In 500; out 35 + 6 (refunds) + 120.50 = 161.50. Bills: 350 + 10 + 200.50 + 7.50 = 568.
    // The purchase wrote no cash movement and the top-up counts nowhere.
    EXPECT_NEAR(num(c, "caja_entradas"), 500.0, 1e-9);
    EXPECT_NEAR(num(c, "caja_salidas"), 161.5, 1e-9);
    EXPECT_EQ(ent(c, "pagos_servicio_num"), 2);
    EXPECT_NEAR(num(c, "pagos_servicio_total"), 568.0, 1e-9);
}

TEST_F(TiendaDeMarzo, GananciaPorDiaConLosDiasSinVentas)
{
    const QList<Registro> serie = db->ganancia_por_dia(DESDE, HASTA);
    ASSERT_EQ(serie.size(), 3);
    // The 10th: s1 + s2 = 140 income, 73 cost; the 11th nothing (returns are not subtracted);
    // the 12th: s3 counts with its whole total.
    struct Dia
    {
        const char *dia;
        double ingresos, costos;
        qint64 num;
    };
    const Dia esperado[] = {
        {"2026-03-10", 140, 73, 2}, {"2026-03-11", 0, 0, 0}, {"2026-03-12", 300, 180, 1}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(serie[i]["dia"], esperado[i].dia);
        EXPECT_NEAR(num(serie[i], "ingresos"), esperado[i].ingresos, 1e-9);
        EXPECT_NEAR(num(serie[i], "costos"), esperado[i].costos, 1e-9);
        EXPECT_NEAR(num(serie[i], "ganancia"), esperado[i].ingresos - esperado[i].costos, 1e-9);
        EXPECT_EQ(ent(serie[i], "num_ventas"), esperado[i].num);
    }
    // Without bounds: from the first day with sales (January 15th) to the last (March 13th):
    // 17 days of January, 28 of February and 13 of March.
    const QList<Registro> todo = db->ganancia_por_dia();
    ASSERT_EQ(todo.size(), 17 + 28 + 13);
    EXPECT_EQ(todo.first()["dia"], "2026-01-15");
    EXPECT_EQ(todo.last()["dia"], "2026-03-13");
}

TEST_F(TiendaDeMarzo, MasYMenosVendidos)
{
    // Lines of the period grouped by the name on the line: copies 10, cuadernos 3, ribbon 2.5,
    // one backpack.
    const Filas mas = db->productos_mas_vendidos(DESDE, HASTA);
    ASSERT_EQ(mas.size(), 4);
    const QStringList nombres{"Copias", "Cuaderno", "Listón", "Mochila"};
    const double cantidades[] = {10, 3, 2.5, 1};
    const double totales[] = {15, 105, 20, 300};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(mas[i].texto("nombre_producto"), nombres[i]);
        EXPECT_DOUBLE_EQ(mas[i].numero("cantidad_total"), cantidades[i]);
        EXPECT_DOUBLE_EQ(mas[i].numero("total_vendido"), totales[i]);
    }
    EXPECT_EQ(db->productos_mas_vendidos(DESDE, HASTA, 2).size(), 2);

    // Every active product, least sold first; the eraser (never sold) and the calculator (sold
    // in February only) at 0, ordered without regard to case; services and the inactive product
    // are not listed.
    const Filas menos = db->productos_menos_vendidos(DESDE, HASTA);
    const QStringList orden{"borrador", "Calculadora", "Mochila", "Listón", "Cuaderno"};
    ASSERT_EQ(menos.size(), orden.size());
    for (int i = 0; i < orden.size(); ++i)
        EXPECT_EQ(menos[i].texto("nombre_producto"), orden[i]) << i;
    EXPECT_EQ(menos[0].numero("cantidad_total"), 0.0);
    EXPECT_EQ(menos[0].numero("total_vendido"), 0.0);
    EXPECT_DOUBLE_EQ(menos[4].numero("cantidad_total"), 3);
    EXPECT_DOUBLE_EQ(menos[4].numero("total_vendido"), 105);
    EXPECT_EQ(db->productos_menos_vendidos(DESDE, HASTA, 2).size(), 2);
}

TEST_F(TiendaDeMarzo, ValorDelInventario)
{
    // Active variants of active products:
    //   cuaderno 10 × 20 | 10 × 35; ribbon 50 × 3.5 (own cost) | 50 × 8; eraser 100 × 2 | 100 × 5;
    //   backpack 4 × 180 | 4 × 300; calculator 2 × 300 | 2 × 500.
    // cost 200 + 175 + 200 + 720 + 600 = 1895; sale 350 + 400 + 500 + 1200 + 1000 = 3450.
    const Registro v = db->valor_inventario();
    EXPECT_NEAR(num(v, "costo"), 1895.0, 1e-9);
    EXPECT_NEAR(num(v, "venta"), 3450.0, 1e-9);
}

TEST_F(ConTiendaMovimientos, SumasSinFilasSonCero)
{
    const Registro p = db->resumen_periodo();
    for (const char *k : {"ingresos", "costos", "ganancia_operativa", "ganancia",
                          "devoluciones_monto", "faltantes_monto"})
        EXPECT_EQ(num(p, k), 0.0) << k;
    EXPECT_EQ(ent(p, "num_ventas"), 0);
    const Registro a = db->resumen_abonos_periodo();
    EXPECT_EQ(ent(a, "por_cobrar_num"), 0);
    EXPECT_EQ(num(a, "por_cobrar_total"), 0.0);
    const Registro m = db->resumen_movimientos_servicios_periodo();
    EXPECT_EQ(ent(m, "entradas_cantidad"), 0);
    EXPECT_EQ(num(db->resumen_caja_servicios_periodo(), "pagos_servicio_total"), 0.0);
    EXPECT_EQ(num(db->valor_inventario(), "costo"), 0.0);
    EXPECT_TRUE(db->productos_mas_vendidos().isEmpty());
    EXPECT_FALSE(db->conn->en_transaccion());
}

TEST_F(ConTiendaMovimientos, DiasDeLaSerieSegunLosLimites)
{
    venta("2026-09-01 10:00:00", 100, 60);
    venta("2026-09-03 10:00:00", 50, 20);
    venta("2026-09-08 23:59:59", 10, 1);
    struct Caso
    {
        const char *desde;
        const char *hasta;
        QStringList dias;
    };
    const Caso casos[] = {
        {"2026-09-01", "2026-09-03", {"2026-09-01", "2026-09-02", "2026-09-03"}},
        // A longer bound counts by its day.
        {"2026-09-02 18:30", "2026-09-03 07:00", {"2026-09-02", "2026-09-03"}},
        {"2026-09-03", "2026-09-01", {}},
        // Only a start: up to the last day with sales in it.
        {"2026-09-07", nullptr, {"2026-09-07", "2026-09-08"}},
        {"2026-09-09", nullptr, {}},
        // A bound that is not a day: only the days with sales, no gaps filled.
        {nullptr, "2026-9-8", {"2026-09-01", "2026-09-03", "2026-09-08"}},
    };
    for (const Caso &c : casos) {
        QStringList dias;
        for (const Registro &r : db->ganancia_por_dia(c.desde, c.hasta))
            dias << de_std(r["dia"].get<std::string>());
        EXPECT_EQ(dias.join(' '), c.dias.join(' '))
            << (c.desde ? c.desde : "-") << " " << (c.hasta ? c.hasta : "-");
    }
    // No bounds: the 1st to the 8th, eight records.
    EXPECT_EQ(db->ganancia_por_dia().size(), 8);
}

TEST_F(ConTiendaMovimientos, SinLimitesNiVentasLaSerieEstaVacia)
{
    EXPECT_TRUE(db->ganancia_por_dia().isEmpty());
    EXPECT_TRUE(db->ganancia_por_dia(QString(), "2026-09-03").isEmpty());
    EXPECT_EQ(db->ganancia_por_dia("2026-09-01", "2026-09-02").size(), 2);
}

TEST_F(ConTiendaMovimientos, VarianteEnDosRenglonesSeDevuelveUnaVez)
{
    // One variant stands on a package line (cost 10) and on a plain line (cost 12) of one sale;
    // one return line of it for 50.00 counts once, at the cost of the sale's first line.
    const qint64 p = producto("Colores", 12, 25);
    const qint64 v = variante(p, 10);
    const qint64 s = venta("2026-05-02 10:00:00", 95, 34);
    renglon_venta(s, v, "Colores", 1, 45, 10); // inside a package
    renglon_venta(s, v, "Colores", 2, 25, 12);
    const qint64 d = devolucion(s, "2026-05-02 12:00:00", 50);
    renglon_devolucion(d, v, "Colores", 2, 25);
    const Registro r = db->resumen_periodo("2026-05-02", "2026-05-02");
    EXPECT_NEAR(num(r, "devoluciones_monto"), 50.0, 1e-9);
    EXPECT_NEAR(num(r, "ingresos"), 45.0, 1e-9);        // 95 − 50
    EXPECT_NEAR(num(r, "costos"), 34.0 - 2 * 10, 1e-9); // 2 returned × 10
}
