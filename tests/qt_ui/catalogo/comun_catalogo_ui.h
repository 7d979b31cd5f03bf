#pragma once
// Fixture of the catalogue screens' tests: a real shop file with articles made through the
// store; the fitting check is the shared one (cabe_en_pantalla).

#include "qt_ui/comun/cabe_en_pantalla.h"
#include "qt_ui/comun/esperas.h"
#include "qt_ui/comun/modales.h"
#include "qt_ui/comun/tienda_ui.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QRect>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

class ConCatalogoUi : public ConTiendaUi
{
protected:
    // A product with one variant; returns the variant's id.
    qint64 articulo(const QString &nombre, double stock, double minimo = 2,
                    const QString &codigo = QString(), double precio = 20, double costo = 10,
                    const QString &unidad = QStringLiteral("pieza"), bool alerta = true,
                    bool controla = true)
    {
        Registro v = Registro::object();
        v["stock"] = stock;
        v["stock_minimo"] = minimo;
        v["codigo"] = a_std(codigo);
        v["alerta_stock"] = alerta;
        v["controla_stock"] = controla;
        const qint64 p = db->agregar_producto_con_variantes(
            nombre, QString(), QStringLiteral("Escritura"), costo, precio, QString(), {v},
            QString(), std::nullopt, QString(), QString(), unidad);
        return db->conn->escalar("SELECT MAX(id) FROM variantes WHERE producto_id = ?", {p})
            .toLongLong();
    }
    qint64 producto_de(qint64 variante)
    {
        return db->conn->escalar("SELECT producto_id FROM variantes WHERE id = ?", {variante})
            .toLongLong();
    }
    double stock_de(qint64 variante)
    {
        return db->conn->escalar("SELECT stock FROM variantes WHERE id = ?", {variante}).toDouble();
    }
};
