#pragma once
// A shop with customers that owe: credit sales written as the sale recorder leaves them, and
// debts from the notebook.

#include "comun/comun.h"
#include "nucleo/numeros.h"

#include <QElapsedTimer>
#include <cmath>
#include <ostream>

// Readable failures for Qt texts.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

class ConCredito : public ConBaseDatos
{
protected:
    // A direct change of the fixture, committed at once as any unit of work would be.
    void escribir(const QString &sql, const QVariantList &parametros = {})
    {
        db->conn->ejecutar(sql, parametros);
        db->conn->commit();
    }

    qint64 cliente(const QString &nombre = QStringLiteral("Lupita Pérez Gómez"), bool activo = true)
    {
        escribir("INSERT INTO clientes (nombre, telefono, activo) VALUES (?, ?, ?)",
                 {nombre, QStringLiteral("5512345678"), activo ? 1 : 0});
        return db->conn->ultimo_id();
    }

    // A sale left with a balance: what "Abonos"/"Apartado" store for a down payment `recibido`.
    qint64 venta_a_credito(std::optional<qint64> cliente_id, double total, double recibido,
                           const QString &fecha, const QString &metodo = QStringLiteral("Abonos"),
                           const QString &nombre = QStringLiteral("Lupita"))
    {
        const double saldo = std::max(0.0, redondear2(total - recibido));
        escribir("INSERT INTO ventas (fecha, total, costo_total, metodo_pago, cliente, cliente_id, "
                 "recibido, cambio, saldo_pendiente, empleado_usuario) "
                 "VALUES (?, ?, 0, ?, ?, ?, ?, ?, ?, 'vendedora')",
                 {fecha, total, metodo, nombre, opcional(cliente_id), recibido, recibido - total,
                  saldo});
        return db->conn->ultimo_id();
    }

    qint64 venta_de_contado(std::optional<qint64> cliente_id, double total, const QString &fecha)
    {
        escribir("INSERT INTO ventas (fecha, total, costo_total, metodo_pago, cliente, cliente_id, "
                 "recibido, cambio, saldo_pendiente, empleado_usuario) "
                 "VALUES (?, ?, 0, 'Efectivo', 'Mostrador', ?, ?, 0, 0, 'vendedora')",
                 {fecha, total, opcional(cliente_id), total});
        return db->conn->ultimo_id();
    }

    qint64 deuda(qint64 cliente_id, double monto, const QString &fecha,
                 const QString &nota = QStringLiteral("Cuaderno de la libreta"))
    {
        return db->registrar_deuda_inicial(cliente_id, monto, fecha, nota, "dueña");
    }

    double saldo_venta(qint64 id)
    {
        return db->conn->escalar("SELECT saldo_pendiente FROM ventas WHERE id = ?", {qlonglong(id)})
            .toDouble();
    }
    double saldo_deuda(qint64 id)
    {
        return db->conn
            ->escalar("SELECT saldo_pendiente FROM deudas_iniciales WHERE id = ?", {qlonglong(id)})
            .toDouble();
    }
    qint64 contar(const QString &tabla)
    {
        return db->conn->escalar("SELECT COUNT(*) FROM " + tabla).toLongLong();
    }

    // A second connection on the same file, as a server thread would hold.
    std::unique_ptr<Database> otra_conexion() { return std::make_unique<Database>(ruta); }
};

// Runs `f` and returns the refusal's sentence, or "" when it was not refused.
template <typename F> QString rechazo(F &&f)
{
    try {
        f();
    } catch (const ErrorValidacion &e) {
        return e.mensaje();
    }
    return QString();
}
