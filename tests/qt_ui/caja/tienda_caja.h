#pragma once
// A counter on a real shop file: articles made through the catalogue's own operations, a
// cashier, and helpers to answer the counter's dialogs and check that they fit a small screen.

#include "qt_ui/comun/comprobar_que_cabe.h"
#include "qt_ui/comun/cabe_en_pantalla.h"
#include "qt_ui/comun/guion_de_modales.h"
#include "qt_ui/comun/tienda_ui.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QTest>

class ConCaja : public ConTiendaUi
{
protected:
    void SetUp() override
    {
        ConTiendaUi::SetUp();
        db->crear_empleado(QStringLiteral("beto"), QStringLiteral("secreta2"),
                           QStringLiteral("Beto Cajero"), true);
    }

    // An article of one variant: its variant id. A stock of -1 means it does not count stock.
    qint64 articulo(const QString &nombre, double precio, double stock,
                    const QString &codigo = QString(), const QString &unidad = QStringLiteral("pieza"),
                    const QString &categoria = QStringLiteral("Escritura"), double costo = 0.0)
    {
        Registro v = Registro::object();
        v["stock"] = stock < 0 ? 0.0 : stock;
        v["stock_minimo"] = 0.0;
        v["controla_stock"] = stock < 0 ? 0 : 1;
        if (!codigo.isEmpty())
            v["codigo"] = codigo.toStdString();
        const qint64 producto = db->agregar_producto_con_variantes(
            nombre, QString(), categoria, costo, precio, QString(), {v}, QString(), std::nullopt,
            QString(), QString(), unidad);
        return db->listar_variantes_producto(producto).first().entero(QStringLiteral("id"));
    }

    double stock_de(qint64 variante_id)
    {
        return db->obtener_variante(variante_id)->numero(QStringLiteral("stock"));
    }

    qint64 abrir(double monto = 500.0)
    {
        return db->abrir_turno(QStringLiteral("beto"), monto);
    }
};

