// A whole day at the counter recorded through the store's own operations, and every figure the
// owner reads at its end (cash count, payment history, period summaries) checked against the
// arithmetic written out here, to the cent.
#include "comun/comun_ventas.h"

#include <map>

namespace {

class DiaDeTienda : public ConTienda
{
protected:
    void SetUp() override
    {
        ConTienda::SetUp();
        cuaderno = producto("Cuaderno", 35.0, 20.0);
        v_cuaderno = variante(cuaderno, 100);
        colores = producto("Colores", 25.0, 12.0);
        v_colores = variante(colores, 50);
        rosa = cliente("Rosa Méndez Ruiz");
        luz = db->agregar_tipo_pago_servicio("Luz", 10);
        telcel = db->agregar_tipo_recarga("Telcel", 5);
    }

    qint64 vender(const QList<Registro> &carrito, const QString &metodo,
                  std::optional<double> recibido, std::optional<qint64> cliente_id = {})
    {
        return db->registrar_venta(carrito, metodo, "", recibido, "ana", 0, cliente_id);
    }

    Registro de_paquete(qint64 v, qint64 p, const QString &nombre, double cantidad, double precio,
                        double costo)
    {
        Registro r = renglon(v, p, nombre, cantidad, precio, costo);
        r["precio_de_paquete"] = true;
        return r;
    }

    // The return item of one line of a sale, as the returns dialog builds it.
    Registro de_la_linea(qint64 venta_id, int indice, double cantidad)
    {
        const Fila l = db->obtener_venta(venta_id).detalle.at(indice);
        Registro r = Registro::object();
        r["venta_detalle_id"] = l.entero("id");
        r["variante_id"] = l.es_nulo("variante_id") ? Registro() : Registro(l.entero("variante_id"));
        r["nombre_producto"] = a_std(l.texto("nombre_producto"));
        r["cantidad"] = cantidad;
        r["precio_unitario"] = l.numero("precio_unitario");
        return r;
    }

    static double num(const Registro &r, const char *clave) { return r.at(clave).get<double>(); }
    static qint64 ent(const Registro &r, const char *clave) { return r.at(clave).get<qint64>(); }

    qint64 cuaderno = 0, v_cuaderno = 0, colores = 0, v_colores = 0, rosa = 0, luz = 0,
           telcel = 0;
};

} // namespace

TEST_F(DiaDeTienda, CorteHistorialYResumenesCuadranAlCentavo)
{
    const QString hoy = ahora_texto().left(10);
    const qint64 turno = db->abrir_turno("ana", 500.0);
    // A debt from before the system, the oldest of Rosa's accounts.
    const qint64 deuda = db->registrar_deuda_inicial(rosa, 400.0, "2026-01-05", "cuaderno viejo");

    // S1, cash: 2 cuadernos (70) + 10 copies × 1.50 (15) + a binding (30) = 115; pays with 200.
    const qint64 s1 = vender({renglon(v_cuaderno, cuaderno, "Cuaderno", 2, 35, 20),
                              servicio("Copia", 10, 1.50), servicio("Engargolado", 1, 30)},
                             "Efectivo", 200.0);
    // S2, card: 2 colores loose (50) + a package of colores 20 and cuaderno 30 = 100.
    const qint64 s2 = vender({renglon(v_colores, colores, "Colores", 2, 25, 12),
                              de_paquete(v_colores, colores, "Colores", 1, 20, 12),
                              de_paquete(v_cuaderno, cuaderno, "Cuaderno", 1, 30, 20)},
                             "Tarjeta", 100.0);
    // S3, "Abonos" paid at once with change: 12 colores = 300, hands over 350, gets 50 back.
    const qint64 s3 =
        vender({renglon(v_colores, colores, "Colores", 12, 25, 12)}, "Abonos", 350.0, rosa);
    // S4, "Apartado": 4 cuadernos = 140 with 40 down; 100 owed.
    const qint64 s4 =
        vender({renglon(v_cuaderno, cuaderno, "Cuaderno", 4, 35, 20)}, "Apartado", 40.0, rosa);
    for (qint64 s : {s1, s2, s3, s4})
        ASSERT_GT(s, 0);
    EXPECT_EQ(db->obtener_venta(s3).venta->numero("cambio"), 50.0);
    EXPECT_EQ(db->obtener_venta(s3).venta->numero("saldo_pendiente"), 0.0);

    // 450 in cash to Rosa's total: the oldest first, the debt's 400, then 50 of S4. Then 20 by
    // transfer on S4: 30 still owed.
    const QList<Registro> partes = db->abonar_al_total(
        {Registro::array({"deuda", deuda}), Registro::array({"venta", s4})}, 450.0, "Efectivo",
        "ana");
    ASSERT_EQ(partes.size(), 2);
    EXPECT_EQ(num(partes[0], "aplicado"), 400.0);
    EXPECT_EQ(num(partes[1], "aplicado"), 50.0);
    EXPECT_EQ(db->registrar_abono(s4, 20.0, "ana", "Transferencia"), 30.0);

    // Returns, each paid back in cash: the binding (30.00), the package's colores (20.00), one of
    // S1's loose cuadernos (35.00).
    const qint64 d1 = db->registrar_devolucion(s1, {de_la_linea(s1, 2, 1)}, "mal hecho", "ana");
    const qint64 d2 = db->registrar_devolucion(s2, {de_la_linea(s2, 1, 1)}, "repetido", "ana");
    const qint64 d3 = db->registrar_devolucion(s1, {de_la_linea(s1, 0, 1)}, "roto", "ana");
    const auto monto = [&](qint64 d) {
        return db->conn->escalar("SELECT monto_total FROM devoluciones WHERE id = ?", {d})
            .toDouble();
    };
    EXPECT_EQ(monto(d1), 30.00);
    EXPECT_EQ(monto(d2), 20.00);
    EXPECT_EQ(monto(d3), 35.00);

    db->registrar_recarga(telcel, "5512345678", 100.0, 5.0, "ana");      // 105 in
    db->registrar_pago_servicio(luz, "123456", 350.0, 10.0, "ana");       // 360 in
    db->registrar_movimiento_caja("ENTRADA", 200.0, "Cambio del banco", "ana");
    db->registrar_movimiento_caja("SALIDA", 120.50, "Garrafón y limpieza", "ana");

    // The drawer: 500 opening + 115 cash sale + 450 cash payment (the transfer is not cash)
    // + 340 kept from the credit sales (S3: 300 of its 350, the 50 went back; S4: 40 down)
    // + 200 in − (120.50 + 30 + 20 + 35) out + 360 bill + 105 top-up = 1,864.50.
    const Registro corte = db->calcular_corte_caja(turno);
    EXPECT_EQ(num(corte, "monto_apertura"), 500.0);
    EXPECT_EQ(num(corte, "ventas_efectivo"), 115.0);
    EXPECT_EQ(num(corte, "abonos_efectivo"), 450.0);
    EXPECT_EQ(num(corte, "anticipos_efectivo"), 340.0);
    EXPECT_EQ(num(corte, "entradas_caja"), 200.0);
    EXPECT_EQ(num(corte, "salidas_caja"), 205.50);
    EXPECT_EQ(num(corte, "pagos_servicio_total"), 360.0);
    EXPECT_EQ(num(corte, "recargas_total"), 105.0);
    EXPECT_EQ(num(corte, "monto_esperado"), 1864.50);
    const Registro cierre = db->cerrar_turno(turno, 1864.50, "");
    EXPECT_EQ(num(cierre, "diferencia"), 0.0);

    // Payment history: S3's down payment is the 300 kept, S4's the 40; its two payments; the
    // 400 on the old debt. 300 + 40 + 50 + 20 + 400 = 810.
    const Filas historial = db->historial_abonos(hoy, hoy, rosa);
    ASSERT_EQ(historial.size(), 5);
    std::map<std::pair<qint64, QString>, double> por_origen;
    double suma = 0.0;
    for (const Fila &f : historial) {
        por_origen[{f.entero("venta_id"), f.texto("origen")}] += f.numero("monto");
        suma += f.numero("monto");
    }
    const auto origen = [&](qint64 id, const char *o) { return por_origen[{id, o}]; };
    EXPECT_EQ(origen(s3, "Pago inicial"), 300.0);
    EXPECT_EQ(origen(s4, "Pago inicial"), 40.0);
    EXPECT_EQ(origen(s4, "Abono"), 70.0);
    EXPECT_EQ(origen(deuda, "Deuda anterior"), 400.0);
    EXPECT_EQ(redondear2(suma), 810.0);

    // The day's result: sales 115 + 100 + 300 + 140 = 655, cost 40 + 56 + 144 + 80 = 320.
    // Returns 85 at their lines' cost: the binding 0, the package's colores 12, a cuaderno 20.
    // 655 − 85 = 570; 320 − 32 = 288; 570 − 288 = 282; the shift balanced, no shortfall.
    const Registro r = db->resumen_periodo(hoy, hoy);
    EXPECT_EQ(ent(r, "num_ventas"), 4);
    EXPECT_EQ(num(r, "devoluciones_monto"), 85.0);
    EXPECT_EQ(num(r, "ingresos"), 570.0);
    EXPECT_EQ(num(r, "costos"), 288.0);
    EXPECT_EQ(num(r, "ganancia_operativa"), 282.0);
    EXPECT_EQ(num(r, "faltantes_monto"), 0.0);
    EXPECT_EQ(num(r, "ganancia"), 282.0);

    // Credit: S3 and S4, 440; 30 owed. Collected on sales: down payments 300 + 40 and the
    // payments 50 + 20 = 410; on the old debt 400; 810 in all. Owed today: S4's 30 only.
    const Registro a = db->resumen_abonos_periodo(hoy, hoy);
    EXPECT_EQ(ent(a, "num_ventas_abono_apartado"), 2);
    EXPECT_EQ(num(a, "monto_ventas_abono_apartado"), 440.0);
    EXPECT_EQ(num(a, "saldo_pendiente_actual"), 30.0);
    EXPECT_EQ(num(a, "abonos_cobrados_periodo"), 410.0);
    EXPECT_EQ(num(a, "abonos_deudas_anteriores_periodo"), 400.0);
    EXPECT_EQ(num(a, "abonos_cobrados_total_periodo"), 810.0);
    EXPECT_EQ(ent(a, "por_cobrar_num"), 1);
    EXPECT_EQ(num(a, "por_cobrar_total"), 30.0);
    EXPECT_EQ(num(a, "por_cobrar_credito"), 30.0);
    EXPECT_EQ(num(a, "por_cobrar_deudas_anteriores"), 0.0);

    // Services sold: the copies 15 and the binding 30 (lines as sold; no stock movement today).
    const Registro m = db->resumen_movimientos_servicios_periodo(hoy, hoy);
    EXPECT_EQ(ent(m, "servicios_num"), 2);
    EXPECT_EQ(num(m, "servicios_total"), 45.0);
    EXPECT_EQ(ent(m, "entradas_num"), 0);
    EXPECT_EQ(ent(m, "salidas_num"), 0);

    // Cash in 200; out 120.50 + the refunds 85 = 205.50; one bill of 350 + 10.
    const Registro c = db->resumen_caja_servicios_periodo(hoy, hoy);
    EXPECT_EQ(num(c, "caja_entradas"), 200.0);
    EXPECT_EQ(num(c, "caja_salidas"), 205.50);
    EXPECT_EQ(ent(c, "pagos_servicio_num"), 1);
    EXPECT_EQ(num(c, "pagos_servicio_total"), 360.0);

    // Stock: cuadernos 100 − 2 − 1 − 4 + 1 = 94; colores 50 − 2 − 1 − 12 + 1 = 36.
    EXPECT_EQ(stock(v_cuaderno), 94.0);
    EXPECT_EQ(stock(v_colores), 36.0);
}
