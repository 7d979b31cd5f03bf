#pragma once
// The shop of the period-summary tests, shared with the balance screen's tests so that both
// check the same figures worked out by hand.
#include "comun/comun_movimientos.h"

// A small shop in March 2026; the period is the 10th to the 12th. Rows dated the 9th or earlier
// and the 13th or later are outside it. The expected figures of each test are worked out by hand
// in its comments.
class TiendaDeMarzo : public ConTiendaMovimientos
{
protected:
    void SetUp() override
    {
        ConTiendaMovimientos::SetUp();
        // Catalogue. Stocks are what the shelf holds now (they need not follow the sales).
        cuaderno = producto("Cuaderno", 20, 35);
        v_cuaderno = variante(cuaderno, 10);
        Variante inactiva;
        inactiva.stock = 9;
        inactiva.talla = "B5";
        inactiva.activo = 0;
        variante(cuaderno, inactiva); // a deactivated variant: not part of the stock value
        liston = producto("Listón", 4, 8, "metro");
        Variante propia;
        propia.stock = 50;
        propia.costo = 3.5; // own cost, sale price from the product
        v_liston = variante(liston, propia);
        borrador = producto("borrador", 2, 5); // lower case, never sold
        variante(borrador, 100);
        const qint64 viejo = producto("Descontinuado", 1, 2, "pieza", 0);
        variante(viejo, 7); // inactive product: out of the stock value and the rankings
        mochila = producto("Mochila", 180, 300);
        v_mochila = variante(mochila, 4);
        calculadora = producto("Calculadora", 300, 500);
        v_calculadora = variante(calculadora, 2);

        const qint64 ana = cliente("Ana López Pérez");
        const qint64 beto = cliente("Beto Ruiz Gómez", "5587654321");

        // Sales.
        s0 = venta("2026-03-09 10:00:00", 70, 40); // before: 2 cuadernos
        renglon_venta(s0, v_cuaderno, "Cuaderno", 2, 35, 20);
        s1 = venta("2026-03-10 09:15:00", 105, 60); // 3 cuadernos
        renglon_venta(s1, v_cuaderno, "Cuaderno", 3, 35, 20);
        // By card: 2.5 m of ribbon (20, cost 10) and 10 copies (15, cost 3).
        s2 = venta("2026-03-10 18:40:00", 35, 13, "Tarjeta");
        renglon_venta(s2, v_liston, "Listón", 2.5, 8, 4);
        renglon_venta(s2, std::nullopt, "Copias", 10, 1.5, 0.3);
        // On credit: 300 with 100 down; 50 paid on the 12th and 30 on the 13th: 120 owed.
        s3 = venta("2026-03-12 12:00:00", 300, 180, "Abonos", 100, 120, ana);
        renglon_venta(s3, v_mochila, "Mochila", 1, 300, 180);
        abono(s3, "2026-03-12 15:00:00", 50);
        abono(s3, "2026-03-13 10:00:00", 30);
        // Put aside last month with nothing down; 200 paid on the 11th: 300 owed.
        s4 = venta("2026-02-20 11:00:00", 500, 300, "Apartado", 0, 300, ana);
        renglon_venta(s4, v_calculadora, "Calculadora", 1, 500, 300);
        abono(s4, "2026-03-11 13:00:00", 200);
        s5 = venta("2026-03-13 09:00:00", 50, 20.5); // after: a cuaderno and 10 copies
        renglon_venta(s5, v_cuaderno, "Cuaderno", 1, 35, 20);
        renglon_venta(s5, std::nullopt, "Copias", 10, 1.5, 0.05);
        // A sale whose balance is below half a cent is not owed.
        venta("2026-01-15 10:00:00", 10, 5, "Abonos", 9.996, 0.004, beto);

        // Returns, each recorded as the counter records it (refund, restock and cash out), then
        // moved to its day. The shelf stocks above stay what they were.
        devolver(s0, "2026-03-11 12:00:00", v_cuaderno, "Cuaderno", 1, 35); // a sale of the 9th
        devolver(s2, "2026-03-12 10:00:00", std::nullopt, "Copias", 4, 1.5);
        devolver(s1, "2026-03-13 09:30:00", v_cuaderno, "Cuaderno", 1, 35); // after the period
        db->conn->ejecutar("UPDATE variantes SET stock = 10 WHERE id = ?", {v_cuaderno});
        db->conn->commit();

        // Debts from before the system.
        const qint64 d1 = deuda(beto, 400, 250, "2026-01-05");
        abono_deuda(d1, "2026-03-11 17:00:00", 100);
        abono_deuda(d1, "2026-03-14 17:00:00", 50);
        const qint64 d2 = deuda(beto, 80, 0, "2026-01-06");
        abono_deuda(d2, "2026-02-01 10:00:00", 80);

        // Cash shifts by their closing day.
        turno_cerrado("2026-03-09 20:00:00", "2026-03-10 21:00:00", -20);    // shortfall, inside
        turno_cerrado("2026-03-11 08:00:00", "2026-03-11 21:00:00", 15);     // surplus
        turno_cerrado("2026-03-12 08:00:00", "2026-03-12 21:00:00", -0.004); // balanced
        turno_cerrado("2026-03-13 08:00:00", "2026-03-13 21:00:00", -7);     // after

        // Cash movements besides the refunds.
        movimiento_caja("2026-03-10 08:00:00", "ENTRADA", 500, "Aporte del dueño");
        movimiento_caja("2026-03-12 16:00:00", "SALIDA", 120.5, "Garrafón y limpieza");
        movimiento_caja("2026-03-09 08:00:00", "ENTRADA", 10, "Cambio");

        // Bill payments and a top-up (top-ups are in no summary).
        pago_servicio("2026-03-10 11:00:00", 350, 10);
        pago_servicio("2026-03-12 11:00:00", 200.5, 7.5);
        pago_servicio("2026-03-13 11:00:00", 100, 5);
        recarga("2026-03-11 11:00:00", 100, 5);

        // Stock movements: a count, a purchase of ribbon and a loss inside; two outside.
        movimiento_inventario("2026-03-10 19:00:00", v_cuaderno, "ENTRADA", 12);
        const qint64 prov = proveedor("Papelera del Centro");
        const qint64 compra =
            insertar("INSERT INTO compras (fecha, proveedor_id, nombre_proveedor, total) "
                     "VALUES ('2026-03-11 09:00:00', ?, 'Papelera del Centro', 8.75)",
                     {prov});
        insertar("INSERT INTO compra_detalle (compra_id, variante_id, nombre_producto, cantidad, "
                 "costo_unitario, subtotal) VALUES (?, ?, 'Listón', 2.5, 3.5, 8.75)",
                 {compra, v_liston});
        movimiento_inventario("2026-03-11 09:00:00", v_liston, "ENTRADA", 2.5,
                              "Compra a 'Papelera del Centro' (folio #1)");
        movimiento_inventario("2026-03-12 18:00:00", v_cuaderno, "SALIDA", 3, "Se mojaron");
        movimiento_inventario("2026-03-13 09:00:00", v_cuaderno, "ENTRADA", 100);
        movimiento_inventario("2026-03-09 09:00:00", v_cuaderno, "SALIDA", 1);
    }

    // One returned item through the real operation; its return row and cash movement get the day.
    void devolver(qint64 venta_id, const QString &fecha, std::optional<qint64> variante_id,
                  const QString &nombre, double cantidad, double precio)
    {
        Registro item = Registro::object();
        item["variante_id"] = variante_id ? Registro(*variante_id) : Registro();
        item["nombre_producto"] = a_std(nombre);
        item["cantidad"] = cantidad;
        item["precio_unitario"] = precio;
        const qint64 d = db->registrar_devolucion(venta_id, {item}, "No le quedó", "ana");
        db->conn->ejecutar("UPDATE devoluciones SET fecha = ? WHERE id = ?", {fecha, d});
        db->conn->ejecutar("UPDATE movimientos_caja SET fecha = ? WHERE id = "
                           "(SELECT MAX(id) FROM movimientos_caja)",
                           {fecha});
        db->conn->commit();
    }

    qint64 cuaderno = 0, liston = 0, borrador = 0, mochila = 0, calculadora = 0;
    qint64 v_cuaderno = 0, v_liston = 0, v_mochila = 0, v_calculadora = 0;
    qint64 s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0;
};

