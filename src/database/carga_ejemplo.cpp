// Sample data: loading the sample shop of a first run and removing what is left of it.
#include "database/database.h"

#include "database/datos_ejemplo.h"
#include "nucleo/numeros.h"
#include "nucleo/unidades.h"

#include <QHash>

namespace {

// A missing key gives an invalid QVariant, which these inserts use as SQL NULL, so an optional
// field left out of the sample set is stored as unknown and not as 0.
QVariant valor(const Registro &r, const char *clave)
{
    auto it = r.find(clave);
    return it == r.end() ? QVariant() : variant_de_json(*it);
}

// Unlike valor, a missing key gives a text that is not null here, because a null QString would be
// bound as NULL.
QString texto(const Registro &r, const char *clave)
{
    return texto_de(r, clave, QString(QLatin1String("")));
}

} // namespace

void Database::cargar_bd_ejemplo()
{
    // One unit covers the whole load: a failure at any insert leaves before the commit at the end,
    // so a half-filled sample shop is never kept.
    UnidadDeTrabajo u(*this);
    Conexion &cur = u.cur();

    // The sample products name their supplier by text, while the table wants its id. The suppliers
    // are therefore inserted first and their new ids remembered here.
    QHash<QString, qint64> proveedor_por_nombre;
    for (const Registro &p : datos_ejemplo::PROVEEDORES_EJEMPLO()) {
        cur.ejecutar(QStringLiteral("INSERT INTO proveedores (nombre, contacto, telefono, correo, "
                                    "direccion, notas, activo, es_ejemplo) "
                                    "VALUES (?, ?, ?, ?, ?, ?, 1, 1)"),
                     {texto(p, "nombre"), texto(p, "contacto"), texto(p, "telefono"),
                      texto(p, "correo"), texto(p, "direccion"), texto(p, "notas")});
        // The id has to be read straight after its own insert, since the next insert replaces it.
        proveedor_por_nombre.insert(texto(p, "nombre"), cur.ultimo_id());
    }

    for (const Registro &p : datos_ejemplo::PRODUCTOS_EJEMPLO()) {
        const QString nombre_proveedor = texto(p, "proveedor_nombre");
        // value() would answer 0 for an unknown name, which would be stored as if it were an id.
        // Asking contains() first turns that case into NULL, a product without a supplier.
        const QVariant proveedor_id = proveedor_por_nombre.contains(nombre_proveedor)
                                          ? QVariant(proveedor_por_nombre.value(nombre_proveedor))
                                          : QVariant();
        cur.ejecutar(QStringLiteral("INSERT INTO productos (nombre, descripcion, categoria, "
                                    "tipo_producto, precio_costo, precio_venta, proveedor, "
                                    "proveedor_id, unidad_venta, por_empaque, activo, es_ejemplo) "
                                    "VALUES (?, ?, ?, ?, ?, ?, '', ?, ?, ?, 1, 1)"),
                     {texto(p, "nombre"), texto(p, "descripcion"), texto(p, "categoria"),
                      texto(p, "tipo_producto"), valor(p, "precio_costo"), valor(p, "precio_venta"),
                      proveedor_id, unidades::normalizar(texto(p, "unidad_venta")),
                      valor(p, "por_empaque")});
        // Kept in a variable before the variants go in, because each of their inserts changes the
        // last id.
        const qint64 producto_id = cur.ultimo_id();
        for (const Registro &v : p["variantes"]) {
            // The variant sells at its product's prices; stock control and alert keep their
            // defaults.
            cur.ejecutar(QStringLiteral("INSERT INTO variantes (producto_id, talla, color, codigo, "
                                        "stock, stock_minimo, activo, es_ejemplo) "
                                        "VALUES (?, ?, ?, ?, ?, ?, 1, 1)"),
                         {producto_id, valor(v, "talla"), valor(v, "color"), valor(v, "codigo"),
                          valor(v, "stock"), valor(v, "stock_minimo")});
        }
    }

    // Sample customers have no card, so the flag is written as 0 together with a NULL number.
    for (const Registro &c : datos_ejemplo::CLIENTES_EJEMPLO()) {
        cur.ejecutar(QStringLiteral("INSERT INTO clientes (nombre, telefono, correo, direccion, "
                                    "descuento, tiene_tarjeta, numero_tarjeta, activo, es_ejemplo) "
                                    "VALUES (?, ?, ?, ?, ?, 0, NULL, 1, 1)"),
                     {texto(c, "nombre"), texto(c, "telefono"), texto(c, "correo"),
                      texto(c, "direccion"), valor(c, "descuento")});
    }

    // The "volumen" key is optional: a service without it gets no rows in servicio_precios and
    // keeps only its base cost.
    for (const Registro &s : datos_ejemplo::SERVICIOS_EJEMPLO()) {
        cur.ejecutar(QStringLiteral("INSERT INTO servicios (nombre, costo, activo, es_ejemplo) "
                                    "VALUES (?, ?, 1, 1)"),
                     {texto(s, "nombre"), valor(s, "costo")});
        const qint64 servicio_id = cur.ultimo_id();
        // The ranges of the set are written as a saved service's are: whole starts, prices to
        // four decimals, ascending (the set's own test checks that each is valid).
        if (s.contains("volumen")) {
            // Each range is a pair, the starting quantity at 0 and the price at 1. A price of
            // 1.23456 would be stored as 1.2346.
            for (const Registro &r : s["volumen"])
                cur.ejecutar(QStringLiteral("INSERT INTO servicio_precios (servicio_id, desde, "
                                            "precio) VALUES (?, ?, ?)"),
                             {servicio_id, qlonglong(r[0].get<qint64>()),
                              redondear_decimales(r[1].get<double>(), 4)});
        }
    }

    // Packages come after the products because their lines find each variant by its code, and this
    // same unit must already have inserted it.
    for (const Registro &p : datos_ejemplo::PAQUETES_EJEMPLO()) {
        cur.ejecutar(
            QStringLiteral("INSERT INTO paquetes (nombre, codigo, precio_especial, activo, "
                           "es_ejemplo) VALUES (?, ?, ?, 1, 1)"),
            {texto(p, "nombre"), valor(p, "codigo"), valor(p, "precio_especial")});
        const qint64 paquete_id = cur.ultimo_id();
        for (const Registro &a : p["articulos"]) {
            // A code missing from the set leaves the variant null and the insert fails, which
            // undoes the whole load.
            const QVariant variante_id =
                cur.escalar(QStringLiteral("SELECT id FROM variantes WHERE codigo = ?"),
                            {variant_de_json(a[0])});
            cur.ejecutar(QStringLiteral("INSERT INTO paquete_detalle (paquete_id, variante_id, "
                                        "cantidad) VALUES (?, ?, ?)"),
                         {paquete_id, variante_id, variant_de_json(a[1])});
        }
    }
    // Nothing of the load is kept until this point is reached.
    u.commit();
}

// There is no outer transaction: if one removal throws, those already done stay done and no count
// is returned. Calling it again is the way to go on, since the queries pick up only what still
// remains.
Registro Database::eliminar_bd_ejemplo(const QString &empleado_usuario)
{
    // Each row goes through the ordinary removal of its kind, each its own unit of work with its
    // audit row, so that the history and foreign keys are kept exactly as by hand.
    // Packages first, so that their lines no longer name the sample variants.
    const Filas paquetes =
        conn->consultar(QStringLiteral("SELECT id FROM paquetes WHERE es_ejemplo = 1 ORDER BY id"));
    for (const Fila &p : paquetes)
        eliminar_paquete(p.entero(QStringLiteral("id")), empleado_usuario);

    // A product with history is only deactivated and keeps es_ejemplo = 1. Without the activo = 1
    // test, a second call would remove it again, write another audit row and count it twice.
    const Filas productos = conn->consultar(
        QStringLiteral("SELECT id FROM productos WHERE es_ejemplo = 1 AND activo = 1 ORDER BY id"));
    for (const Fila &p : productos)
        eliminar_producto(p.entero(QStringLiteral("id")), empleado_usuario);

    const Filas clientes = conn->consultar(
        QStringLiteral("SELECT id FROM clientes WHERE es_ejemplo = 1 AND activo = 1 ORDER BY id"));
    for (const Fila &c : clientes)
        eliminar_cliente(c.entero(QStringLiteral("id")), empleado_usuario);

    const Filas servicios = conn->consultar(
        QStringLiteral("SELECT id FROM servicios WHERE es_ejemplo = 1 AND activo = 1 ORDER BY id"));
    for (const Fila &s : servicios)
        eliminar_servicio(s.entero(QStringLiteral("id")));

    // Suppliers go after the products, which point at them through proveedor_id.
    const Filas proveedores = conn->consultar(QStringLiteral(
        "SELECT id FROM proveedores WHERE es_ejemplo = 1 AND activo = 1 ORDER BY id"));
    for (const Fila &p : proveedores)
        eliminar_proveedor(p.entero(QStringLiteral("id")), empleado_usuario);

    // The counts are the sizes of the lists read before removing, so a row that was only
    // deactivated counts the same as one that was deleted.
    Registro conteo = Registro::object();
    conteo["productos"] = qint64(productos.size());
    conteo["proveedores"] = qint64(proveedores.size());
    conteo["clientes"] = qint64(clientes.size());
    conteo["servicios"] = qint64(servicios.size());
    conteo["paquetes"] = qint64(paquetes.size());
    return conteo;
}
