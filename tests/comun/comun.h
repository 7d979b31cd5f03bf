#pragma once
// Shared fixtures of the core tests: a fresh database file in its own temporary folder.

#include "database/database.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class ConBaseDatos : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(carpeta.isValid());
        ruta = carpeta.filePath(QStringLiteral("prueba.db"));
        db = std::make_unique<Database>(ruta);
    }
    void TearDown() override { db.reset(); }

    QTemporaryDir carpeta;
    QString ruta;
    std::unique_ptr<Database> db;
};

// The `id` of each row, in order.
inline QList<qint64> ids_de(const Filas &filas)
{
    QList<qint64> r;
    for (const Fila &f : filas)
        r << f.entero("id");
    return r;
}
