/*
 * Seeds a per-test database along two paths: articles go through the store's own call, while
 * history rows are inserted directly with SQL. A test first makes an article and keeps the variant
 * id it gets back, then passes that id on to plant rows in a chosen table or to look up the
 * product. Everything runs on the one connection inherited from the base fixture, so last-insert
 * ids depend on the order of the statements.
 */
#pragma once
// Fixtures of the catalogue tests: articles made through the store, and the history rows that
// sales, returns, purchases, stock movements, packages and shopping lists leave behind, written
// straight into their tables as those operations write them.

#include "comun/comun.h"

class ConCatalogo : public ConBaseDatos
{
protected:
    // A product with one variant (fields of `variante_nueva`); returns the variant's id.
    qint64 articulo(const QString &nombre, Registro variante = Registro::object(),
                    double precio = 20.0, const QString &categoria = QStringLiteral("Escritura"),
                    double costo = 10.0)
    {
        // Defaults fill only absent keys, so a test that passes a stock of 0 keeps its 0. The
        // record is taken by value, leaving the caller's own untouched.
        if (!variante.contains("stock"))
            variante["stock"] = 10;
        if (!variante.contains("stock_minimo"))
            variante["stock_minimo"] = 2;
        const qint64 p = db->agregar_producto_con_variantes(nombre, QString(), categoria, costo,
                                                            precio, QString(), {variante});
        // The store call hands back the product's id, so the variant is looked up by it; with a
        // single variant passed in, the highest id is that one.
        return db->conn->escalar("SELECT MAX(id) FROM variantes WHERE producto_id = ?", {p})
            .toLongLong();
    }

    qint64 producto_de(qint64 variante_id)
    {
        return db->conn->escalar("SELECT producto_id FROM variantes WHERE id = ?", {variante_id})
            .toLongLong();
    }

    qint64 contar(const QString &tabla)
    {
        // A placeholder can bind a value but not a table name, hence the concatenation.
        return db->conn->escalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabla).toLongLong();
    }

    // One row of `tabla` that names the variant, with the parent rows it needs.
    void nombrar_en(const QString &tabla, qint64 v)
    {
        Conexion &c = *db->conn;
        const QString ahora = ahora_texto();
        if (tabla == "venta_detalle" || tabla == "devolucion_detalle") {
            c.ejecutar("INSERT INTO ventas (fecha, total, costo_total) VALUES (?, 20, 10)",
                       {ahora});
            // Kept in a variable because the insert into devoluciones below moves the last id on.
            const qint64 venta = c.ultimo_id();
            if (tabla == "venta_detalle") {
                c.ejecutar("INSERT INTO venta_detalle (venta_id, variante_id, nombre_producto,"
                           " cantidad, precio_unitario, costo_unitario, subtotal)"
                           " VALUES (?, ?, 'x', 1, 20, 10, 20)",
                           {venta, v});
            } else {
                // This sale gets no venta_detalle row, so the variant is named by the return
                // alone.
                c.ejecutar(
                    "INSERT INTO devoluciones (venta_id, fecha, monto_total) VALUES (?, ?, 20)",
                    {venta, ahora});
                c.ejecutar("INSERT INTO devolucion_detalle (devolucion_id, variante_id,"
                           " nombre_producto, cantidad, precio_unitario, subtotal)"
                           " VALUES (?, ?, 'x', 1, 20, 20)",
                           {c.ultimo_id(), v});
            }
        } else if (tabla == "movimientos_inventario") {
            c.ejecutar("INSERT INTO movimientos_inventario (fecha, variante_id, nombre_producto,"
                       " tipo, cantidad) VALUES (?, ?, 'x', 'ENTRADA', 1)",
                       {ahora, v});
        } else if (tabla == "compra_detalle") {
            c.ejecutar("INSERT INTO proveedores (nombre) VALUES ('Distribuidora')");
            c.ejecutar("INSERT INTO compras (fecha, proveedor_id, nombre_proveedor, total)"
                       " VALUES (?, ?, 'Distribuidora', 10)",
                       {ahora, c.ultimo_id()});
            // The last id is read before this insert runs, so it is still the purchase's; one
            // statement earlier it was the supplier's.
            c.ejecutar("INSERT INTO compra_detalle (compra_id, variante_id, nombre_producto,"
                       " cantidad, costo_unitario, subtotal) VALUES (?, ?, 'x', 1, 10, 10)",
                       {c.ultimo_id(), v});
        } else if (tabla == "paquete_detalle") {
            c.ejecutar("INSERT INTO paquetes (nombre) VALUES ('Lista de primero')");
            c.ejecutar("INSERT INTO paquete_detalle (paquete_id, variante_id, cantidad)"
                       " VALUES (?, ?, 2)",
                       {c.ultimo_id(), v});
        } else if (tabla == "lista_compra_detalle") {
            c.ejecutar("INSERT INTO listas_compra (nombre, fecha) VALUES ('Lunes', ?)", {ahora});
            c.ejecutar("INSERT INTO lista_compra_detalle (lista_id, variante_id, nombre_producto,"
                       " cantidad) VALUES (?, ?, 'x', 3)",
                       {c.ultimo_id(), v});
        } else {
            // Marks the test as failed without leaving the function, so a mistyped table name
            // cannot pass as a prepared row.
            ADD_FAILURE() << "tabla sin preparar: " << tabla.toStdString();
        }
        // One commit covers parents and detail together.
        c.commit();
    }
};
