/*
 * Gives the tests a fixture whose methods build a shop's history row by row. The parent row comes
 * first and its id goes into the children: a product into its variants, a sale into its lines,
 * payments and returns, a debt into its payments. The row builders end in one write helper, which
 * also supplies the id they return. Amounts that span several tables are not reconciled here, so a
 * test has to pass totals, balances and stock that agree with each other. The readers at the end
 * look at the tables through the same connection.
 */
#pragma once
// Fixtures of the stock-movement, purchase, list, log and summary tests: rows written straight
// into the schema's tables with the dates each test needs, each insert committed at once.

#include "comun/comun.h"

#include <QVariant>
#include <optional>

class ConTiendaMovimientos : public ConBaseDatos
{
protected:
    // Runs one write and commits it; returns the new row's id.
    qint64 insertar(const QString &sql, const QVariantList &parametros = {})
    {
        // The id is read straight after the write, so it belongs to this row only when `sql` is an
        // INSERT. The commit comes last and also closes whatever the caller had written before on
        // this connection, which abono() relies on.
        db->conn->ejecutar(sql, parametros);
        const qint64 id = db->conn->ultimo_id();
        db->conn->commit();
        return id;
    }

    static QVariant nulo() { return QVariant(); }

    // Cost comes before sale price here, while the ConTienda fixture takes the sale price first.
    // Both are doubles, so swapped arguments compile without a warning.
    qint64 producto(const QString &nombre, double costo, double venta,
                    const QString &unidad = QStringLiteral("pieza"), int activo = 1)
    {
        return insertar(QStringLiteral("INSERT INTO productos (nombre, precio_costo, precio_venta, "
                                       "unidad_venta, activo) VALUES (?, ?, ?, ?, ?)"),
                        {nombre, costo, venta, unidad, activo});
    }

    // Left at its defaults, a variant holds 0 units against a minimum of 5 with stock control and
    // alert both on. The QVariant fields start out null, so a test sets only the columns it is
    // about.
    struct Variante
    {
        double stock = 0;
        double minimo = 5;
        int controla = 1;
        int alerta = 1;
        QVariant talla;
        QVariant color;
        QVariant costo;  // own cost, null = the product's
        QVariant precio; // own sale price, null = the product's
        int activo = 1;
        QVariant caducidad;
    };

    qint64 variante(qint64 producto_id, const Variante &v)
    {
        return insertar(QStringLiteral("INSERT INTO variantes (producto_id, talla, color, stock, "
                                       "stock_minimo, controla_stock, alerta_stock, precio_costo, "
                                       "precio_venta, activo, caducidad) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {producto_id, v.talla, v.color, v.stock, v.minimo, v.controla, v.alerta,
                         v.costo, v.precio, v.activo, v.caducidad});
    }
    // Changes the stock alone: variante(id, 3) gives 3 units against the default minimum of 5,
    // still with no cost, price or expiry of its own.
    qint64 variante(qint64 producto_id, double stock)
    {
        Variante v;
        v.stock = stock;
        return variante(producto_id, v);
    }

    qint64 proveedor(const QString &nombre, int activo = 1)
    {
        return insertar(QStringLiteral("INSERT INTO proveedores (nombre, activo) VALUES (?, ?)"),
                        {nombre, activo});
    }

    qint64 cliente(const QString &nombre, const QString &telefono = QStringLiteral("5512345678"))
    {
        return insertar(QStringLiteral("INSERT INTO clientes (nombre, telefono) VALUES (?, ?)"),
                        {nombre, telefono});
    }

    // The balance is written as given and not worked out from the total and the money received, so
    // a credit sale needs both `recibido` and `saldo` from the test. Total and cost are likewise
    // not summed from the lines.
    qint64 venta(const QString &fecha, double total, double costo_total,
                 const QString &metodo = QStringLiteral("Efectivo"), QVariant recibido = QVariant(),
                 double saldo = 0, std::optional<qint64> cliente_id = std::nullopt)
    {
        // Leaving `recibido` out means paid in full, with change 0. With a total of 150 and 200
        // received, the row gets 50 of change.
        if (!recibido.isValid())
            recibido = total;
        return insertar(
            QStringLiteral("INSERT INTO ventas (fecha, total, costo_total, metodo_pago, "
                           "cliente, cliente_id, recibido, cambio, saldo_pendiente) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {fecha, total, costo_total, metodo, QStringLiteral("Público"), opcional(cliente_id),
             recibido, recibido.toDouble() - total, saldo});
    }

    // Writes the line only: the sale's total and the variant's stock stay as they were. The
    // subtotal is derived, so 3 units at 12.5 are stored with 37.5.
    qint64 renglon_venta(qint64 venta_id, std::optional<qint64> variante_id, const QString &nombre,
                         double cantidad, double precio, double costo)
    {
        return insertar(
            QStringLiteral("INSERT INTO venta_detalle (venta_id, variante_id, "
                           "nombre_producto, cantidad, precio_unitario, "
                           "costo_unitario, subtotal) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {venta_id, opcional(variante_id), nombre, cantidad, precio, costo, cantidad * precio});
    }

    // The refunded amount is taken as given; a test that also adds lines has to make their
    // subtotals add up to it.
    qint64 devolucion(qint64 venta_id, const QString &fecha, double monto_total)
    {
        return insertar(QStringLiteral("INSERT INTO devoluciones (venta_id, fecha, motivo, "
                                       "monto_total) VALUES (?, ?, 'No le quedó', ?)"),
                        {venta_id, fecha, monto_total});
    }

    // Records what came back without putting it into stock; a test that needs the units on the
    // shelf sets the variant's stock itself.
    qint64 renglon_devolucion(qint64 devolucion_id, std::optional<qint64> variante_id,
                              const QString &nombre, double cantidad, double precio)
    {
        return insertar(
            QStringLiteral("INSERT INTO devolucion_detalle (devolucion_id, variante_id, "
                           "nombre_producto, cantidad, precio_unitario, subtotal) "
                           "VALUES (?, ?, ?, ?, ?, ?)"),
            {devolucion_id, opcional(variante_id), nombre, cantidad, precio, cantidad * precio});
    }

    // The pending balance is not lowered here, so the test gives venta() the balance it wants to
    // find after the payment. A sale made with 50 received shows 80 after a payment of 30.
    qint64 abono(qint64 venta_id, const QString &fecha, double monto,
                 const QString &metodo = QStringLiteral("Efectivo"))
    {
        // As a recorded payment does: the sale's `recibido` grows with it.
        db->conn->ejecutar(QStringLiteral("UPDATE ventas SET recibido = recibido + ? WHERE id = ?"),
                           {monto, venta_id});
        // The insert has to come second: its commit covers the UPDATE above as well, and the id
        // returned is that of the payment.
        return insertar(QStringLiteral("INSERT INTO abonos (venta_id, fecha, monto, metodo_pago) "
                                       "VALUES (?, ?, ?, ?)"),
                        {venta_id, fecha, monto, metodo});
    }

    // Original amount and balance are separate, so a partly paid debt can be written directly, for
    // example 300 with 120 still owed. The one date serves both as the debt's date and as its time
    // of capture.
    qint64 deuda(qint64 cliente_id, double monto, double saldo, const QString &fecha)
    {
        return insertar(QStringLiteral("INSERT INTO deudas_iniciales (cliente_id, monto_original, "
                                       "saldo_pendiente, fecha, nota, capturada_en) "
                                       "VALUES (?, ?, ?, ?, 'Útiles de agosto', ?)"),
                        {cliente_id, monto, saldo, fecha, fecha});
    }

    // Unlike abono(), this leaves the parent row alone: the balance given to deuda() must already
    // count this payment.
    qint64 abono_deuda(qint64 deuda_id, const QString &fecha, double monto)
    {
        return insertar(QStringLiteral("INSERT INTO abonos_deuda_inicial (deuda_id, fecha, monto) "
                                       "VALUES (?, ?, ?)"),
                        {deuda_id, fecha, monto});
    }

    // The drawer is always expected to hold 1000 and the counted amount follows from the
    // difference: -20 stores 980 counted, 15 stores 1015.
    qint64 turno_cerrado(const QString &apertura, const QString &cierre, double diferencia)
    {
        return insertar(QStringLiteral("INSERT INTO turnos_caja (empleado_usuario, fecha_apertura, "
                                       "monto_apertura, fecha_cierre, monto_esperado, "
                                       "monto_contado, diferencia) VALUES ('ana', ?, 500, ?, 1000, "
                                       "?, ?)"),
                        {apertura, cierre, 1000 + diferencia, diferencia});
    }

    qint64 movimiento_caja(const QString &fecha, const QString &tipo, double monto,
                           const QString &concepto = QStringLiteral("Gasto"))
    {
        return insertar(
            QStringLiteral("INSERT INTO movimientos_caja (fecha, tipo, monto, concepto) "
                           "VALUES (?, ?, ?, ?)"),
            {fecha, tipo, monto, concepto});
    }

    // The commission is stored beside the amount and not added to it, so 200 with a commission of
    // 10 stays 200 and 10.
    qint64 pago_servicio(const QString &fecha, double monto, double comision)
    {
        return insertar(
            QStringLiteral("INSERT INTO pagos_servicio (fecha, nombre_tipo, referencia, "
                           "monto, comision) VALUES (?, 'Luz', '123', ?, ?)"),
            {fecha, monto, comision});
    }

    qint64 recarga(const QString &fecha, double monto, double comision)
    {
        return insertar(QStringLiteral("INSERT INTO recargas (fecha, nombre_compania, "
                                       "numero_telefono, monto, comision) "
                                       "VALUES (?, 'Telcel', '5512345678', ?, ?)"),
                        {fecha, monto, comision});
    }

    // Adds a log entry and nothing more. The variant's stock does not move, so a test can give the
    // log and the stock figures that differ.
    qint64 movimiento_inventario(const QString &fecha, qint64 variante_id, const QString &tipo,
                                 double cantidad, const QString &motivo = QStringLiteral("Conteo"))
    {
        return insertar(QStringLiteral("INSERT INTO movimientos_inventario (fecha, variante_id, "
                                       "nombre_producto, tipo, cantidad, motivo) "
                                       "VALUES (?, ?, 'x', ?, ?, ?)"),
                        {fecha, variante_id, tipo, cantidad, motivo});
    }

    QVariant valor(const QString &sql, const QVariantList &parametros = {})
    {
        return db->conn->escalar(sql, parametros);
    }
    // A table name cannot be bound as an SQL parameter, so it is joined into the text; pass a
    // literal name. Inactive rows count too.
    qint64 contar(const QString &tabla)
    {
        return db->conn->escalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabla).toLongLong();
    }
    // Handed back as a QVariant, so a test can tell a null from a real 0 before converting it.
    QVariant stock(qint64 variante_id)
    {
        return valor(QStringLiteral("SELECT stock FROM variantes WHERE id = ?"), {variante_id});
    }
    QVariant caducidad(qint64 variante_id)
    {
        return valor(QStringLiteral("SELECT caducidad FROM variantes WHERE id = ?"), {variante_id});
    }
};
