#pragma once
// Rows for the table tests, built as the database builds them: shared column names.

#include "database/fila.h"

#include <memory>

inline Fila fila_de(const QStringList &columnas, const QList<QVariant> &valores)
{
    return Fila(std::make_shared<const QStringList>(columnas), valores);
}

// A product list: id, nombre, precio (a number), existencia (a number or null).
inline Filas productos(const QList<std::tuple<qint64, QString, double, QVariant>> &datos)
{
    auto columnas = std::make_shared<const QStringList>(
        QStringList{QStringLiteral("id"), QStringLiteral("nombre"), QStringLiteral("precio"),
                    QStringLiteral("existencia")});
    Filas filas;
    for (const auto &[id, nombre, precio, existencia] : datos)
        filas.append(Fila(columnas, {qlonglong(id), nombre, precio, existencia}));
    return filas;
}
