#pragma once
// Customers that owe, made through the shop's own operations: registered customers, credit sales
// recorded by the sale recorder (a service line, paid "Abonos" with a down payment) and debts
// from the notebook. Only the sale's timestamp is moved afterwards, to put accounts in an order.

#include "comun/comun_credito.h"
#include "database/database.h"
#include "nucleo/registro.h"

#include <QString>
#include <optional>

namespace cuentas_prueba {

inline qint64 cliente(Database &db, const QString &nombre,
                      const QString &telefono = QStringLiteral("5512345678"),
                      const QString &pais = QStringLiteral("MX"))
{
    return db.agregar_cliente(nombre, telefono, QString(), QStringLiteral("Calle 5 #12"), 0, false,
                              QString(), false, QString(), QString(), QString(), QString(), 0,
                              pais);
}

// A credit sale of `total` with `enganche` paid at the counter; returns its number.
inline qint64 venta_a_credito(Database &db, qint64 cliente_id, double total, double enganche,
                              const QString &fecha = QString(),
                              const QString &metodo = QStringLiteral("Abonos"))
{
    Registro linea = Registro::object();
    linea["variante_id"] = nullptr;
    linea["producto_id"] = nullptr;
    linea["nombre"] = "Engargolado";
    linea["cantidad"] = 1.0;
    linea["precio_unitario"] = total;
    linea["costo_unitario"] = 0.0;
    const qint64 id =
        db.registrar_venta({linea}, metodo, QString(), enganche, QStringLiteral("caja1"), 0, cliente_id);
    if (!fecha.isEmpty()) {
        db.conn->ejecutar(QStringLiteral("UPDATE ventas SET fecha = ? WHERE id = ?"),
                          {fecha, qlonglong(id)});
        db.conn->commit();
    }
    return id;
}

inline qint64 venta_de_contado(Database &db, double total)
{
    Registro linea = Registro::object();
    linea["variante_id"] = nullptr;
    linea["producto_id"] = nullptr;
    linea["nombre"] = "Copias";
    linea["cantidad"] = 1.0;
    linea["precio_unitario"] = total;
    linea["costo_unitario"] = 0.0;
    return db.registrar_venta({linea}, QStringLiteral("Efectivo"), QString(), total,
                              QStringLiteral("caja1"));
}

inline qint64 deuda(Database &db, qint64 cliente_id, double monto, const QString &fecha,
                    const QString &nota = QStringLiteral("Cuaderno"))
{
    return db.registrar_deuda_inicial(cliente_id, monto, fecha, nota, QStringLiteral("dueña"));
}

} // namespace cuentas_prueba
