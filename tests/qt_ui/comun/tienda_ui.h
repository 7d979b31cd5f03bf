#pragma once
// A shop on a real database file in its own temporary folder, for the widget tests of the menu,
// its dialogs and the maintenance operations. The process-wide appearance goes back to the
// factory values after each test.

#include "database/database.h"
#include "qt_ui/kit/estilos_qt.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class ConTiendaUi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(carpeta.isValid());
        ruta = carpeta.filePath(QStringLiteral("velostra.db"));
        db = std::make_unique<Database>(ruta);
        aplicar_color(QString());
        aplicar_apariencia();
    }
    void TearDown() override
    {
        db.reset();
        aplicar_color(QString());
        aplicar_apariencia();
    }

    // The sample catalogue, an administrator, a cashier and a closed shift with a cash movement.
    void con_tienda()
    {
        db->cargar_bd_ejemplo();
        admin_id = db->crear_empleado(QStringLiteral("admin"), QStringLiteral("secreta1"),
                                      QStringLiteral("Administradora"), true);
        cajero_id = db->crear_empleado(QStringLiteral("beto"), QStringLiteral("secreta2"),
                                       QStringLiteral("Beto Cajero"));
        db->abrir_turno(QStringLiteral("admin"), 300.0);
        db->registrar_movimiento_caja(QStringLiteral("ENTRADA"), 50.0, QStringLiteral("Cambio"),
                                      QStringLiteral("admin"));
        db->cerrar_turno(db->turno_abierto()->entero(QStringLiteral("id")), 350.0);
    }

    qint64 contar(const QString &tabla)
    {
        return db->conn->escalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabla).toLongLong();
    }

    QString sub(const QString &nombre) const { return carpeta.filePath(nombre); }

    QTemporaryDir carpeta;
    QString ruta;
    std::unique_ptr<Database> db;
    qint64 admin_id = 0;
    qint64 cajero_id = 0;
};
