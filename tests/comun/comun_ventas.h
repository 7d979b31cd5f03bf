/*
 * Sets up a shop in the database and builds the records that sale and return operations take as
 * input. The methods that insert commit before they return, so another connection to the same file
 * can see the rows, and the ids they give back go into the static builders, which touch no table.
 * A test usually writes product and variant, builds lines from their ids, runs the operation under
 * test and then reads stock or row counts. Time is handled from both ends: one helper ages the
 * stored history, another writes a moment near the present.
 */
#pragma once
// Fixtures of the sales, returns, cash and top-up tests: a small shop written with plain INSERTs,
// so these tests rest on the schema alone and not on the catalogue's own operations.

#include "comun/comun.h"
#include "nucleo/numeros.h"

#include <QDate>
#include <QDateTime>

class ConTienda : public ConBaseDatos
{
protected:
    // Sale price first, then cost, the reverse of the order in ConTiendaMovimientos; a swap would
    // compile silently.
    qint64 producto(const QString &nombre, double precio, double costo = 0.0,
                    const QString &categoria = QString(), const QString &unidad = QString())
    {
        db->conn->ejecutar("INSERT INTO productos (nombre, categoria, precio_costo, precio_venta, "
                           "unidad_venta) VALUES (?, ?, ?, ?, ?)",
                           {nombre, categoria, costo, precio, unidad});
        db->conn->commit();
        return db->conn->ultimo_id();
    }

    // The flag is stored as 1 or 0. Price and cost are not written here, so the variant's own
    // columns keep whatever default the schema gives them.
    qint64 variante(qint64 producto_id, double stock, bool controla_stock = true,
                    const QString &talla = QString())
    {
        db->conn->ejecutar("INSERT INTO variantes (producto_id, talla, stock, controla_stock) "
                           "VALUES (?, ?, ?, ?)",
                           {producto_id, talla, stock, controla_stock ? 1 : 0});
        db->conn->commit();
        return db->conn->ultimo_id();
    }

    qint64 cliente(const QString &nombre, double limite_credito = 0.0)
    {
        db->conn->ejecutar(
            "INSERT INTO clientes (nombre, telefono, limite_credito) VALUES (?, ?, ?)",
            {nombre, QStringLiteral("5512345678"), limite_credito});
        db->conn->commit();
        return db->conn->ultimo_id();
    }

    // The hash is a plain 'x', a placeholder to fill the column; the row is there for its user and
    // full name.
    void empleado(const QString &usuario, const QString &nombre_completo)
    {
        db->conn->ejecutar("INSERT INTO empleados (usuario, password_hash, nombre_completo) "
                           "VALUES (?, 'x', ?)",
                           {usuario, nombre_completo});
        db->conn->commit();
    }

    // Original amount and balance are the same, so the debt starts with nothing paid. Its fixed
    // date is not among those that envejecer_historial() rewrites.
    qint64 deuda_inicial(qint64 cliente_id, double saldo)
    {
        db->conn->ejecutar("INSERT INTO deudas_iniciales (cliente_id, monto_original, "
                           "saldo_pendiente, fecha, nota, capturada_en) "
                           "VALUES (?, ?, ?, '2025-01-10', 'cuaderno', '2025-01-10 10:00:00')",
                           {cliente_id, saldo, saldo});
        db->conn->commit();
        return db->conn->ultimo_id();
    }

    struct Promo
    {
        Promo(const QString &tipo_, const QVariant &producto_id_ = {},
              const QVariant &porcentaje_ = {}, const QString &alcance_ = QStringLiteral("TODOS"),
              const QString &alcance_categoria_ = {}, const QString &dias_semana_ = {},
              const QVariant &precio_especial_ = {}, const QString &fecha_fin_ = {})
            : tipo(tipo_), producto_id(producto_id_), porcentaje(porcentaje_), alcance(alcance_),
              alcance_categoria(alcance_categoria_), dias_semana(dias_semana_),
              precio_especial(precio_especial_), fecha_fin(fecha_fin_)
        {
        }
        QString tipo;
        QVariant producto_id;
        QVariant porcentaje;
        QString alcance;
        QString alcance_categoria;
        QString dias_semana;
        QVariant precio_especial;
        QString fecha_fin;
    };
    // The row is always written as active, and no start date is set.
    qint64 promocion(const Promo &p)
    {
        db->conn->ejecutar("INSERT INTO promociones (tipo, producto_id, porcentaje, alcance, "
                           "alcance_categoria, dias_semana, precio_especial, fecha_fin, activo) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)",
                           {p.tipo, p.producto_id, p.porcentaje, p.alcance, p.alcance_categoria,
                            p.dias_semana, p.precio_especial, p.fecha_fin});
        db->conn->commit();
        return db->conn->ultimo_id();
    }

    // A cart line as the checkout screen builds it.
    static Registro renglon(qint64 variante_id, qint64 producto_id, const QString &nombre,
                            double cantidad, double precio, double costo = 0.0,
                            const QString &categoria = QString())
    {
        Registro r = Registro::object();
        r["variante_id"] = variante_id;
        r["producto_id"] = producto_id;
        r["nombre"] = a_std(nombre);
        r["variante_desc"] = "";
        r["cantidad"] = cantidad;
        r["unidad"] = "pieza";
        r["precio_unitario"] = precio;
        r["costo_unitario"] = costo;
        // A category that was not given becomes a JSON null, while an empty but non-null string
        // stays text, so the two cases remain distinct in the line.
        r["categoria"] = categoria.isNull() ? Registro() : Registro(a_std(categoria));
        return r;
    }

    // Both ids are null because the line points at no catalogue article. The keys for description,
    // unit and category are left out altogether, unlike in renglon().
    static Registro servicio(const QString &nombre, double cantidad, double precio)
    {
        Registro r = Registro::object();
        r["variante_id"] = nullptr;
        r["producto_id"] = nullptr;
        r["nombre"] = a_std(nombre);
        r["cantidad"] = cantidad;
        r["precio_unitario"] = precio;
        r["costo_unitario"] = 0.0;
        return r;
    }

    // One article of a return, as the returns dialog hands it over.
    static Registro devolver(std::optional<qint64> variante_id, const QString &nombre,
                             double cantidad, double precio)
    {
        // The name goes under "nombre_producto" here, not under "nombre" as in a sale line, and
        // there is no product id. Without a variant the key is still present, holding null.
        Registro r = Registro::object();
        r["variante_id"] = variante_id ? Registro(*variante_id) : Registro();
        r["nombre_producto"] = a_std(nombre);
        r["variante_desc"] = "";
        r["cantidad"] = cantidad;
        r["precio_unitario"] = precio;
        return r;
    }

    // The conversion turns a null value into 0, so a result of 0 does not prove by itself that the
    // variant exists.
    double stock(qint64 variante_id)
    {
        return db->conn->escalar("SELECT stock FROM variantes WHERE id = ?", {variante_id})
            .toDouble();
    }

    qint64 filas(const char *tabla)
    {
        return db->conn->escalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabla)).toLongLong();
    }

    // Moves every dated record of the history out of any window that starts from now on.
    void envejecer_historial()
    {
        // The name is placed in the text because SQL cannot bind a table name. Each table listed
        // must have a `fecha` column; a new dated table has to be added here or its rows stay
        // recent.
        for (const char *t : {"ventas", "abonos", "abonos_deuda_inicial", "movimientos_caja",
                              "pagos_servicio", "recargas", "devoluciones"})
            db->conn->ejecutar(
                QStringLiteral("UPDATE %1 SET fecha = '2000-01-01 00:00:00'").arg(t));
        db->conn->commit();
    }

    // Uses local time in the same year-first layout as the dates above, so comparing the texts
    // also compares the moments. With 90 at 10:01:00 it gives 09:59:30 of that day; a negative
    // number gives a future time.
    static QString hace(int segundos)
    {
        return QDateTime::currentDateTime().addSecs(-segundos).toString("yyyy-MM-dd HH:mm:ss");
    }
};
