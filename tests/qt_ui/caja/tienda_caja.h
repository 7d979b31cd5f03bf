#pragma once
// A counter on a real shop file: articles made through the catalogue's own operations, a
// cashier, and helpers to answer the counter's dialogs and check that they fit a small screen.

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
                    const QString &codigo = QString(), const QString &unidad = QString(),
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

// Whether a window shown at 1024×600 lies inside that screen with every visible button inside it.
inline void cabe_en_el_mostrador(QWidget *ventana)
{
    const QRect pantalla(0, 0, 1024, 600);
    // The kit fits a dialog again when it is first shown: to this screen, not the offscreen one.
    ConPantalla con(pantalla.size());
    encajar_en(ventana, pantalla);
    ventana->move(0, 0);
    ventana->show();
    QTest::qWait(20);
    EXPECT_LE(ventana->width(), pantalla.width()) << ventana->windowTitle().toStdString();
    EXPECT_LE(ventana->height(), pantalla.height() - ALTO_DEL_MARCO)
        << ventana->windowTitle().toStdString();
    for (QAbstractButton *b : ventana->findChildren<QAbstractButton *>()) {
        if (!b->isVisibleTo(ventana))
            continue;
        // What lies in a scrolling area is reached by scrolling; the area itself must fit.
        bool desplazable = false;
        for (QWidget *w = b->parentWidget(); w && w != ventana; w = w->parentWidget())
            desplazable = desplazable || qobject_cast<QScrollArea *>(w) != nullptr;
        if (desplazable)
            continue;
        const QRect r(b->mapTo(ventana, QPoint(0, 0)), b->size());
        EXPECT_TRUE(ventana->rect().contains(r))
            << b->text().toStdString() << " fuera de " << ventana->windowTitle().toStdString();
    }
    ventana->hide();
}
