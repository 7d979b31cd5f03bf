/*
 * Builds the records a cart is made of, and packs a whole cart into a held sale or reads it back.
 * Each line is filled with values taken from a variant, article or service record when it is
 * built, so later changes to that record do not reach it. A package line starts as an ordinary
 * variant line and then has its price replaced and its marks added, while a service line is built
 * separately because it has no variant or stock. The row overloads convert to a record and
 * delegate, which keeps each line's shape in one place.
 */
#include "caja/carrito.h"

#include "nucleo/numeros.h"
#include "nucleo/unidades.h"
#include "database/utilidades.h"

#include <limits>

namespace {

// Keeps the value's own JSON type, which is why ids and the category come through here and not
// through the text or number readers. A missing key or a record that is not an object gives null.
Registro valor_de(const Registro &r, const char *clave)
{
    if (!r.is_object())
        return nullptr;
    auto it = r.find(clave);
    return it == r.end() ? Registro(nullptr) : *it;
}

} // namespace

Registro renglon_del_carrito(const Registro &variante, double cantidad)
{
    const QString unidad = unidades::normalizar(texto_de(variante, "unidad_venta"));
    // A record without this field counts as stock-controlled; an explicit 0 is what lifts the
    // limit.
    const bool controla_stock = entero_de(variante, "controla_stock", 1) != 0;
    Registro r = Registro::object();
    r["variante_id"] = valor_de(variante, "id");
    r["producto_id"] = valor_de(variante, "producto_id");
    r["nombre"] = a_std(texto_de(variante, "nombre_producto", QStringLiteral("")));
    r["variante_desc"] = a_std(utilidades::descripcion_de_variante(variante));
    r["cantidad"] = unidades::redondear(cantidad, unidad);
    r["unidad"] = a_std(unidad);
    r["precio_unitario"] = numero_de(variante, "precio_venta_efectivo");
    r["costo_unitario"] = numero_de(variante, "precio_costo_efectivo");
    r["categoria"] = valor_de(variante, "categoria");
    // Read by the screen alone for its "＋" check; never sent anywhere, so infinity is safe.
    r["stock_disponible"] =
        controla_stock ? numero_de(variante, "stock") : std::numeric_limits<double>::infinity();
    return r;
}

Registro renglon_del_carrito(const Fila &variante, double cantidad)
{
    return renglon_del_carrito(variante.a_registro(), cantidad);
}

Registro renglon_de_paquete(const Registro &articulo, double cantidad, double factor,
                            const QString &paquete)
{
    Registro r = renglon_del_carrito(articulo, cantidad);
    // Starts from the article's price: 12.50 with a factor of 0.9 is stored as 11.25. The cost
    // keeps the article's full value, so the line's margin shrinks with the discount.
    r["precio_unitario"] = redondear2(numero_de(articulo, "precio_venta_efectivo") * factor);
    r["precio_de_paquete"] = true;
    r["paquete"] = a_std(paquete);
    return r;
}

Registro renglon_de_paquete(const Fila &articulo, double cantidad, double factor,
                            const QString &paquete)
{
    return renglon_de_paquete(articulo.a_registro(), cantidad, factor, paquete);
}

Registro renglon_de_servicio(const Registro &servicio, double cantidad, double precio_unitario)
{
    Registro r = Registro::object();
    r["variante_id"] = nullptr;
    r["producto_id"] = nullptr;
    r["nombre"] = a_std(texto_de(servicio, "nombre", QStringLiteral("")));
    r["cantidad"] = unidades::redondear(cantidad, unidades::PIEZA);
    r["precio_unitario"] = precio_unitario;
    r["costo_unitario"] = 0.0;
    r["categoria"] = nullptr;
    // A service has nothing to run out of, so a check against stock never stops it.
    r["stock_disponible"] = std::numeric_limits<double>::infinity();
    r["es_servicio"] = true;
    r["servicio_id"] = valor_de(servicio, "id");
    return r;
}

Registro renglon_de_servicio(const Fila &servicio, double cantidad, double precio_unitario)
{
    return renglon_de_servicio(servicio.a_registro(), cantidad, precio_unitario);
}

QString unidad_de_renglon(const Registro &renglon)
{
    return unidades::normalizar(texto_de(renglon, "unidad"));
}

Registro venta_en_espera(const Carrito &carrito, const QDateTime &hora)
{
    Registro r = Registro::object();
    r["hora"] = a_std(hora.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    Registro lineas = Registro::array();
    for (const Registro &linea : carrito)
        lineas.push_back(linea);
    r["carrito"] = std::move(lineas);
    return r;
}

// A record that is not an object, or has no array under its cart key, gives an empty cart. The
// lines themselves are not checked here.
Carrito carrito_de(const Registro &espera)
{
    Carrito carrito;
    if (!espera.is_object())
        return carrito;
    auto it = espera.find("carrito");
    if (it == espera.end() || !it->is_array())
        return carrito;
    for (const Registro &linea : *it)
        carrito << linea;
    return carrito;
}
