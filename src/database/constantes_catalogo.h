#pragma once
// Types that the catalogue and expiry-date operations of Database take in their declarations.

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

// The copy of the searchable catalogue behind `buscar_variantes` (one per Database).
class BuscadorDeVariantes;

// What the product form saves of one product and its one variant, in one unit of work.
struct EdicionDeProducto
{
    qint64 producto_id = 0;
    QString nombre, descripcion, categoria;
    double precio_costo = 0, precio_venta = 0;
    // Kept as the product had them: the form does not show them.
    QString proveedor, tipo_producto, clave_prod_serv, clave_unidad;
    std::optional<qint64> proveedor_id;
    QString unidad_venta = QStringLiteral("pieza");
    std::optional<double> por_empaque;

    qint64 variante_id = 0;
    QString talla, color, codigo;
    // Added to the stock as stored at the moment of the write (never an absolute value, so a
    // sale made meanwhile on another connection keeps its decrease); nothing leaves it alone.
    std::optional<double> cambio_de_stock;
    double stock_minimo = 0;
    bool controla_stock = true, alerta_stock = true;
    // Written as given (null clears it) when set; unset leaves the variant's date alone.
    std::optional<QVariant> caducidad;
};
