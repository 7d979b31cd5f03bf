// A ticket reprinted after the sale moved on: a credit sale, a payment and a return of one line,
// read back through the store and drawn as text, against the ticket worked out by hand; and a
// cash sale returned whole, whose refund went back as cash.
#include "caja/ticket.h"

#include "comun/comun_ventas.h"

// Stocks the shop for both tests with an employee and three products of one variant each. The
// helpers read the sale back from the store, so tickets and returns rest on what was saved rather
// than on what the test passed in.
class Reimpresion : public ConTienda
{
protected:
    void SetUp() override
    {
        ConTienda::SetUp();
        // Sales are registered under "ana", while the ticket prints the full name given here.
        empleado("ana", "Ana López Ruiz");
        cuaderno_p = producto("Cuaderno rayado", 45.0, 20.0);
        cuaderno = variante(cuaderno_p, 50);
        goma_p = producto("Goma blanca", 8.5, 3.0);
        goma = variante(goma_p, 50);
        plumones_p = producto("Plumones punta fina", 25.5, 10.0);
        plumones = variante(plumones_p, 50);
    }
    // Builds a return line from the stored sale line at position indice, which must exist. It
    // carries that line's own id and unit price, so one eraser comes back at the 8.50 it was sold
    // for; just the quantity is the caller's choice.
    Registro de_la_linea(qint64 venta_id, int indice, double cantidad)
    {
        const Fila l = db->obtener_venta(venta_id).detalle.at(indice);
        Registro r = Registro::object();
        r["venta_detalle_id"] = l.entero("id");
        r["variante_id"] = l.entero("variante_id");
        r["nombre_producto"] = a_std(l.texto("nombre_producto"));
        r["cantidad"] = cantidad;
        r["precio_unitario"] = l.numero("precio_unitario");
        return r;
    }
    // Loads the sale anew on each call, so payments and returns registered since then appear. The
    // sale must exist, as v.venta is used without a check.
    QString ticket(qint64 venta_id)
    {
        const VentaConDetalle v = db->obtener_venta(venta_id);
        QList<Registro> detalle;
        for (const Fila &d : v.detalle)
            detalle << d.a_registro();
        return generar_ticket_texto("Papelería Azul", v.venta->a_registro(), detalle);
    }
    // The names ending in _p hold product ids and the others variant ids; a sale line needs both.
    qint64 cuaderno_p = 0, cuaderno = 0, goma_p = 0, goma = 0, plumones_p = 0, plumones = 0;
};

TEST_F(Reimpresion, CreditoConAbonoYDevolucionCuadraEnElTicket)
{
    const qint64 lupita = cliente("Lupita Pérez", 1000.0);
    // 2 × 45.00 + 1 × 8.50 + 3 × 25.50 = 175.00; 50.00 down, 125.00 owed.
    const qint64 id = db->registrar_venta(
        {renglon(cuaderno, cuaderno_p, "Cuaderno rayado", 2, 45.0, 20.0),
         renglon(goma, goma_p, "Goma blanca", 1, 8.5, 3.0),
         renglon(plumones, plumones_p, "Plumones punta fina", 3, 25.5, 10.0)},
        "Abonos", "Lupita Pérez", 50.0, "ana", 0, lupita);
    db->registrar_abono(id, 40.0, "ana", "Efectivo"); // 85.00 owed
    db->registrar_devolucion(id, {de_la_linea(id, 1, 1)}, "no la quiso", "ana"); // 8.50 forgiven

    // The test does not fix the moment of the sale, so the expected ticket takes the stored date.
    const QString fecha = db->obtener_venta(id).venta->texto("fecha");
    // 175.00 − 8.50 returned − 90.00 paid = 76.50 still owed.
    const QStringList esperado{
        "========================================",
        "             Papelería Azul             ",
        "========================================",
        QStringLiteral("Ticket No: %1").arg(id, 6, 10, QLatin1Char('0')),
        "Fecha: " + fecha,
        "Cliente: Lupita Pérez",
        "Atendido por: Ana López Ruiz",
        "----------------------------------------",
        "Producto          Cant   P.Unit    Subt.",
        "----------------------------------------",
        "Cuaderno rayado         2     45.00     90.00",
        "Goma blanca             1      8.50      8.50",
        "  Devuelto              1               -8.50",
        "Plumones punta fina",
        "                        3     25.50     76.50",
        "----------------------------------------",
        "                       TOTAL:    175.00",
        "Pago: Abonos",
        "                    Devuelto:      8.50",
        "                    Recibido:     90.00",
        "             Saldo pendiente:     76.50",
        "========================================",
        "        ¡Gracias por su compra!         ",
        "           Conserve su ticket           ",
        "========================================",
    };
    // Compared as one text, so spacing and line order count too. "Plumones punta fina", with 19
    // letters and spaces, takes a line of its own above its figures, while the 15 of "Cuaderno
    // rayado" share theirs. The 90.00 received is the 50.00 down plus the 40.00 payment.
    EXPECT_EQ(ticket(id), esperado.join('\n'));

    // The sales list carries what came back: 175.00 sold, 8.50 returned, 166.50 stays.
    const Filas lista = db->historial_ventas();
    ASSERT_EQ(lista.size(), 1);
    EXPECT_DOUBLE_EQ(lista[0].numero("devuelto"), 8.5);
    EXPECT_DOUBLE_EQ(lista[0].numero("total_neto"), 166.5);
}

TEST_F(Reimpresion, VentaDeContadoDevueltaEnteraReembolsaEnEfectivo)
{
    // 50.00 is handed over for a sale of 45.00, so 5.00 of change is already part of the sale
    // before the return.
    const qint64 id = db->registrar_venta(
        {renglon(cuaderno, cuaderno_p, "Cuaderno rayado", 1, 45.0, 20.0)}, "Efectivo", "", 50.0,
        "ana");
    db->registrar_devolucion(id, {de_la_linea(id, 0, 1)}, "defecto", "ana");
    const QStringList lineas = ticket(id).split('\n');
    // 45.00 − 45.00 returned − 50.00 received + 45.00 paid back = −5.00, the change.
    const QStringList pie{
        "                       TOTAL:     45.00",
        "Pago: Efectivo",
        "                    Devuelto:     45.00",
        "                    Recibido:     50.00",
        "                 Reembolsado:     45.00",
        "                      Cambio:      5.00",
    };
    // Finds the footer by its total line, so the header, with its date and number, stays out of
    // the comparison.
    const int desde = int(lineas.indexOf(pie.first()));
    // indexOf gives -1 when the total is missing; stopping here prints the ticket instead of
    // comparing a meaningless slice.
    ASSERT_GE(desde, 0) << ticket(id).toStdString();
    EXPECT_EQ(lineas.mid(desde, pie.size()), pie);
    // The returned line stays on the ticket, with its refund as a negative amount below it.
    EXPECT_TRUE(lineas.contains("  Devuelto              1              -45.00")) << ticket(id).toStdString();
    const Filas lista = db->historial_ventas();
    ASSERT_EQ(lista.size(), 1);
    EXPECT_DOUBLE_EQ(lista[0].numero("devuelto"), 45.0);
    // The net total sets the return against the sale, 45.00 − 45.00; the 50.00 received and the
    // change play no part.
    EXPECT_DOUBLE_EQ(lista[0].numero("total_neto"), 0.0);
}
