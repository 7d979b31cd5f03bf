/*
 * Fills a new store with synthetic rows, letting SQLite generate them from a recursive count
 * instead of sending them one at a time. Each value is computed from the row number by modulo and
 * multiplication, so apart from the dates, which hang from today, the generated rows come out the
 * same on each run. The order of the inserts matters: products precede variants, sales precede
 * their lines, and totals, debts and payments are derived from rows already written. The bulk goes
 * in one transaction, and today's shift is opened after its commit.
 */
#pragma once
// A year of business at the size of a real shop, written once per benchmark run through plain SQL
// over the store's own schema: 25,000 products with 50,000 variants, 2,000 customers, 100,000
// sales with 300,000 lines spread over the last 365 days (some on credit, with payments), 417,000
// stock movements, 5,000 cash movements, 20,000 audit rows and a closed shift for every day, plus
// the open shift of today. The owner logs in as "dueña" / "clave1".

#include "database/database.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QString>
#include <cstdio>

namespace tienda_grande {

inline constexpr int PRODUCTOS = 25000;
// Tied to the product count because the variant insert gives product p the variants 2p - 1 and 2p.
inline constexpr int VARIANTES = 2 * PRODUCTOS;
inline constexpr int CLIENTES = 2000;
inline constexpr int VENTAS = 100000;
// With 100,000 sales this makes 300,000 lines; the line insert also divides by it to find the sale
// of each line.
inline constexpr int RENGLONES_POR_VENTA = 3;
inline constexpr int MOVIMIENTOS_INVENTARIO = 417000;
inline constexpr int MOVIMIENTOS_CAJA = 5000;
inline constexpr int AUDITORIA = 20000;

// The i-th of `n` timestamps spread evenly over the 365 days that end today, as the store writes
// them ("yyyy-MM-dd HH:mm:ss"); `i` and `n` are SQL expressions.
inline QString fecha_sql(const QString &i, int n)
{
    // With n = 100000 consecutive rows are 0.00365 days apart, a little over five minutes, and i =
    // n lands on midnight at the start of today. The strftime codes pass through arg() untouched
    // because it replaces only a percent sign followed by a number.
    return QStringLiteral("strftime('%Y-%m-%d %H:%M:%S', julianday('%1') + (%2) * 365.0 / %3)")
        .arg(QDate::currentDate().addDays(-365).toString(QStringLiteral("yyyy-MM-dd")), i)
        .arg(n);
}

// Rows 1..n of a recursive count, to insert from.
inline QString serie(int n)
{
    // Leaves the statement open for an INSERT ... SELECT over table n. The first row exists before
    // the limit is tested, so `n` must be at least 1; serie(3) yields 1, 2 and 3.
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                          "WHERE i < %1) ")
        .arg(n);
}

// Writes the shop into the file at `ruta` (which must not exist yet) and says how long it took
// and how big the file is on stderr.
inline void construir(const QString &ruta)
{
    // The clock covers everything from creating the schema to destroying the database.
    QElapsedTimer reloj;
    reloj.start();
    {
        // Lives in its own block so that it is destroyed before the file size is read below.
        Database db(ruta);
        db.crear_empleado(QStringLiteral("dueña"), QStringLiteral("clave1"),
                          QStringLiteral("Rosa Elena Marín Torres"), true);
        db.crear_empleado(QStringLiteral("caja1"), QStringLiteral("clave2"),
                          QStringLiteral("Pedro Ruiz Soto"), false);
        Conexion &c = *db.conn;
        // One transaction for the whole load; otherwise each statement would be committed on its
        // own.
        c.ejecutar_script(QStringLiteral("BEGIN"));
        // An SQL expression, not a value: it is pasted into the insert below and picks one of
        // twelve names by row number. The modulo has a space after its percent sign, so arg() does
        // not take it for a placeholder.
        const QString articulos = QStringLiteral(
            "CASE i % 12 WHEN 0 THEN 'Cuaderno profesional' WHEN 1 THEN 'Lápiz' WHEN 2 THEN "
            "'Bolígrafo' WHEN 3 THEN 'Goma' WHEN 4 THEN 'Sacapuntas' WHEN 5 THEN 'Regla' WHEN 6 "
            "THEN 'Carpeta' WHEN 7 THEN 'Marcador' WHEN 8 THEN 'Plumón' WHEN 9 THEN 'Pegamento' "
            "WHEN 10 THEN 'Tijeras' ELSE 'Colores' END");
        // The price stays above the cost for each row: both grow with the row number, 4 + i % 30
        // against 9.5 + i % 60, which leaves a margin of 5.5 or 35.5.
        c.ejecutar_script(serie(PRODUCTOS) +
                          QStringLiteral("INSERT INTO productos (id, nombre, categoria, "
                                         "precio_costo, precio_venta, unidad_venta) "
                                         "SELECT i, %1 || ' modelo ' || i, 'Escritura', "
                                         "4 + i % 30, 9.5 + i % 60, 'pieza' FROM n")
                              .arg(articulos));
        // Integer division pairs the rows: variants 1 and 2 go to product 1, 3 and 4 to product 2,
        // the odd one red and the even one blue. Codes are distinct because the number grows by 7
        // per row, the first being 751000000007. Stock runs from 0 to 39 against a minimum of 5,
        // so one variant in eight is below it.
        c.ejecutar_script(serie(VARIANTES) +
                          QStringLiteral(
                              "INSERT INTO variantes (id, producto_id, talla, color, codigo, "
                              "stock, stock_minimo) SELECT i, (i + 1) / 2, '', "
                              "CASE i % 2 WHEN 0 THEN 'Azul' ELSE 'Rojo' END, "
                              "'75' || (1000000000 + i * 7), i % 40, 5 FROM n"));
        c.ejecutar_script(serie(CLIENTES) +
                          QStringLiteral("INSERT INTO clientes (id, nombre, telefono) "
                                         "SELECT i, 'Cliente ' || i || ' Pérez', "
                                         "'55' || (10000000 + i) FROM n"));
        // The order of the CASE decides the overlaps: sale 150 is divisible by both 50 and 3 and
        // goes on credit, not on card. Every credit sale gets a customer id, and where a name is
        // written it is the one inserted for that id: sale 100 belongs to customer 101. Totals
        // start at 0 and are filled in once the lines exist.
        c.ejecutar_script(
            serie(VENTAS) +
            QStringLiteral(
                "INSERT INTO ventas (id, fecha, total, costo_total, metodo_pago, cliente, "
                "cliente_id, recibido, cambio, saldo_pendiente, empleado_usuario) "
                "SELECT i, %1, 0, 0, CASE WHEN i % 50 = 0 THEN 'Abonos' WHEN i % 3 = 0 THEN "
                "'Tarjeta' WHEN i % 7 = 0 THEN 'Transferencia' ELSE 'Efectivo' END, "
                "CASE WHEN i % 3 = 1 THEN 'Cliente ' || (i % %2 + 1) || ' Pérez' ELSE '' END, "
                "CASE WHEN i % 3 = 1 OR i % 50 = 0 THEN i % %2 + 1 END, NULL, 0, 0, "
                "CASE i % 2 WHEN 0 THEN 'dueña' ELSE 'caja1' END FROM n")
                .arg(fecha_sql(QStringLiteral("i"), VENTAS))
                .arg(CLIENTES));
        // Then the lines, and each sale's total and cost from its lines.
        const int renglones = VENTAS * RENGLONES_POR_VENTA;
        c.ejecutar_script(
            serie(renglones) +
            QStringLiteral("INSERT INTO venta_detalle (venta_id, variante_id, nombre_producto, "
                           "variante_desc, cantidad, unidad_venta, precio_unitario, "
                           "costo_unitario, subtotal) "
                           "SELECT (i - 1) / %1 + 1, v.id, p.nombre, v.color, 1 + i % 3, "
                           "'pieza', p.precio_venta, p.precio_costo, "
                           "(1 + i % 3) * p.precio_venta "
                           "FROM n JOIN variantes v ON v.id = (i * 7919) % %2 + 1 "
                           "JOIN productos p ON p.id = v.producto_id")
                .arg(RENGLONES_POR_VENTA)
                .arg(VARIANTES));
        c.ejecutar_script(QStringLiteral(
            "UPDATE ventas SET total = (SELECT SUM(subtotal) FROM venta_detalle "
            "WHERE venta_id = ventas.id), costo_total = (SELECT SUM(cantidad * costo_unitario) "
            "FROM venta_detalle WHERE venta_id = ventas.id)"));
        // Credit sales: half paid down, the newer ones still owing the rest.
        c.ejecutar_script(QStringLiteral(
            "UPDATE ventas SET recibido = 0, saldo_pendiente = CASE WHEN id > %1 THEN "
            "round(total / 2, 2) ELSE 0 END WHERE metodo_pago = 'Abonos'")
                              .arg(VENTAS * 9 / 10));
        // The payment is whatever the sale no longer owes, so payment plus balance equals the
        // total: 101 with 50.50 pending gets a payment of 50.50.
        c.ejecutar_script(QStringLiteral(
            "INSERT INTO abonos (venta_id, fecha, monto, empleado_usuario, metodo_pago) "
            "SELECT id, fecha, CASE WHEN saldo_pendiente > 0 THEN total - saldo_pendiente "
            "ELSE total END, 'dueña', 'Efectivo' FROM ventas WHERE metodo_pago = 'Abonos'"));
        // Again a multiplier with no factor in common with the variant count, so the movements
        // spread over all of them. The product reaches tens of thousands of millions, which
        // SQLite's 64-bit integers hold.
        c.ejecutar_script(
            serie(MOVIMIENTOS_INVENTARIO) +
            QStringLiteral(
                "INSERT INTO movimientos_inventario (fecha, variante_id, nombre_producto, "
                "variante_desc, tipo, cantidad, motivo, empleado_usuario) "
                "SELECT %1, v.id, p.nombre, v.color, CASE i % 3 WHEN 0 THEN 'SALIDA' ELSE "
                "'ENTRADA' END, 1 + i % 12, CASE i % 4 WHEN 0 THEN 'merma' WHEN 1 THEN "
                "'Compra a proveedor' WHEN 2 THEN 'ajuste por conteo' ELSE 'surtido' END, "
                "'dueña' FROM n JOIN variantes v ON v.id = (i * 104729) % %2 + 1 "
                "JOIN productos p ON p.id = v.producto_id")
                .arg(fecha_sql(QStringLiteral("i"), MOVIMIENTOS_INVENTARIO))
                .arg(VARIANTES));
        // Amounts go from 50.25 to 449.25; the quarter keeps cents in the sums.
        c.ejecutar_script(serie(MOVIMIENTOS_CAJA) +
                          QStringLiteral("INSERT INTO movimientos_caja (fecha, tipo, monto, "
                                         "concepto, empleado_usuario) SELECT %1, CASE i % 2 "
                                         "WHEN 0 THEN 'SALIDA' ELSE 'ENTRADA' END, "
                                         "50 + i % 400 + 0.25, 'Movimiento de caja ' || i, "
                                         "'dueña' FROM n")
                              .arg(fecha_sql(QStringLiteral("i"), MOVIMIENTOS_CAJA)));
        c.ejecutar_script(serie(AUDITORIA) +
                          QStringLiteral("INSERT INTO auditoria (fecha, empleado_usuario, "
                                         "accion, entidad, entidad_id, detalle) SELECT %1, "
                                         "'dueña', 'EDITAR_PRODUCTO', 'productos', i % %2 + 1, "
                                         "'Cambió el precio del producto ' || i FROM n")
                              .arg(fecha_sql(QStringLiteral("i"), AUDITORIA))
                              .arg(PRODUCTOS));
        // Shift i opens at midnight and closes at noon of the same day, the last one yesterday.
        // Every thirtieth is counted 20 short: 4980 against 5000, a difference of -20.
        c.ejecutar_script(serie(365) + QStringLiteral(
            "INSERT INTO turnos_caja (empleado_usuario, fecha_apertura, monto_apertura, "
            "fecha_cierre, monto_esperado, monto_contado, diferencia) SELECT 'dueña', "
            "%1, 500, %2, 5000, 5000 - CASE WHEN i % 30 = 0 THEN 20 ELSE 0 END, "
            "- CASE WHEN i % 30 = 0 THEN 20 ELSE 0 END FROM n")
                              .arg(fecha_sql(QStringLiteral("i - 1"), 365),
                                   fecha_sql(QStringLiteral("i - 0.5"), 365)));
        c.commit();
        // Opened after the commit through the store's own method, and left open, unlike the 365
        // above.
        db.abrir_turno(QStringLiteral("dueña"), 500.0);
    }
    std::fprintf(stderr, "Tienda grande: %.1f MB escritos en %.1f s\n",
                 double(QFileInfo(ruta).size()) / (1024.0 * 1024.0), double(reloj.elapsed()) / 1000.0);
}

} // namespace tienda_grande
