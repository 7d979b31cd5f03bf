// Sample data: loading the sample shop of a first run and removing what is left of it.
#include "database/database.h"

#include "datos_ejemplo.h"
#include "numeros.h"
#include "unidades.h"

#include <QHash>

namespace {

QVariant valor(const Registro &r, const char *clave)
{
    auto it = r.find(clave);
    return it == r.end() ? QVariant() : variant_de_json(*it);
}

QString texto(const Registro &r, const char *clave)
{
    return texto_de(r, clave, QString(QLatin1String("")));
}

} // namespace

void Database::cargar_bd_ejemplo()
{
    UnidadDeTrabajo u(*this);
    Conexion &cur = u.cur();

    QHash<QString, qint64> proveedor_por_nombre;
    for (const Registro &p : datos_ejemplo::PROVEEDORES_EJEMPLO()) {
        cur.ejecutar(QStringLiteral("INSERT INTO proveedores (nombre, contacto, telefono, correo, "
                                    "direccion, notas, activo, es_ejemplo) "
                                    "VALUES (?, ?, ?, ?, ?, ?, 1, 1)"),
                     {texto(p, "nombre"), texto(p, "contacto"), texto(p, "telefono"),
                      texto(p, "correo"), texto(p, "direccion"), texto(p, "notas")});
        proveedor_por_nombre.insert(texto(p, "nombre"), cur.ultimo_id());
    }

    for (const Registro &p : datos_ejemplo::PRODUCTOS_EJEMPLO()) {
        const QString nombre_proveedor = texto(p, "proveedor_nombre");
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

    for (const Registro &c : datos_ejemplo::CLIENTES_EJEMPLO()) {
        cur.ejecutar(QStringLiteral("INSERT INTO clientes (nombre, telefono, correo, direccion, "
                                    "descuento, tiene_tarjeta, numero_tarjeta, activo, es_ejemplo) "
                                    "VALUES (?, ?, ?, ?, ?, 0, NULL, 1, 1)"),
                     {texto(c, "nombre"), texto(c, "telefono"), texto(c, "correo"),
                      texto(c, "direccion"), valor(c, "descuento")});
    }

    for (const Registro &s : datos_ejemplo::SERVICIOS_EJEMPLO()) {
        cur.ejecutar(QStringLiteral("INSERT INTO servicios (nombre, costo, activo, es_ejemplo) "
                                    "VALUES (?, ?, 1, 1)"),
                     {texto(s, "nombre"), valor(s, "costo")});
        const qint64 servicio_id = cur.ultimo_id();
        // The ranges of the set are written as a saved service's are: whole starts, prices to
        // four decimals, ascending (the set's own test checks that each is valid).
        if (s.contains("volumen")) {
            for (const Registro &r : s["volumen"])
                cur.ejecutar(QStringLiteral("INSERT INTO servicio_precios (servicio_id, desde, "
                                            "precio) VALUES (?, ?, ?)"),
                             {servicio_id, qlonglong(r[0].get<qint64>()),
                              redondear_decimales(r[1].get<double>(), 4)});
        }
    }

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
    u.commit();
}

namespace {

// Each removal below does what the ordinary removal of its kind does, each its own unit of work
// with its audit row, so that the history and foreign keys are kept exactly as by hand.

void quitar_paquete(Database &db, const Fila &p, const QString &empleado_usuario)
{
    UnidadDeTrabajo u(db);
    const QVariant id = p[QStringLiteral("id")];
    u.cur().ejecutar(QStringLiteral("DELETE FROM paquete_detalle WHERE paquete_id = ?"), {id});
    u.cur().ejecutar(QStringLiteral("DELETE FROM paquetes WHERE id = ?"), {id});
    db._registrar_auditoria(
        u.cur(), empleado_usuario, QStringLiteral("ELIMINAR_PAQUETE"), QStringLiteral("paquete"),
        id.toLongLong(),
        QStringLiteral("Eliminó el paquete '%1'").arg(p.texto(QStringLiteral("nombre"))));
    u.commit();
}

void quitar_producto(Database &db, const Fila &p, const QString &empleado_usuario)
{
    UnidadDeTrabajo u(db);
    Conexion &cur = u.cur();
    const QVariant id = p[QStringLiteral("id")];
    // History names a variant when any sale, movement, return, purchase or package line does;
    // a promotion that names the product keeps it as well.
    const bool con_historia =
        cur.escalar(
               QStringLiteral(
                   "SELECT EXISTS (SELECT 1 FROM variantes v WHERE v.producto_id = ?1 AND ("
                   " EXISTS (SELECT 1 FROM venta_detalle x WHERE x.variante_id = v.id)"
                   " OR EXISTS (SELECT 1 FROM movimientos_inventario x WHERE x.variante_id = v.id)"
                   " OR EXISTS (SELECT 1 FROM devolucion_detalle x WHERE x.variante_id = v.id)"
                   " OR EXISTS (SELECT 1 FROM compra_detalle x WHERE x.variante_id = v.id)"
                   " OR EXISTS (SELECT 1 FROM paquete_detalle x WHERE x.variante_id = v.id)))"
                   " OR EXISTS (SELECT 1 FROM promociones WHERE producto_id = ?1)"),
               {id})
            .toLongLong();
    if (con_historia) {
        cur.ejecutar(QStringLiteral("UPDATE variantes SET activo = 0 WHERE producto_id = ?"), {id});
        cur.ejecutar(QStringLiteral("UPDATE productos SET activo = 0 WHERE id = ?"), {id});
    } else {
        cur.ejecutar(QStringLiteral("DELETE FROM variantes WHERE producto_id = ?"), {id});
        cur.ejecutar(QStringLiteral("DELETE FROM productos WHERE id = ?"), {id});
    }
    db._registrar_auditoria(cur, empleado_usuario, QStringLiteral("ELIMINAR_PRODUCTO"),
                            QStringLiteral("producto"), id.toLongLong(),
                            QStringLiteral("Eliminó '%1'").arg(p.texto(QStringLiteral("nombre"))));
    u.commit();
}

void quitar_cliente(Database &db, const Fila &c, const QString &empleado_usuario)
{
    UnidadDeTrabajo u(db);
    const QVariant id = c[QStringLiteral("id")];
    u.cur().ejecutar(QStringLiteral("UPDATE clientes SET activo = 0 WHERE id = ?"), {id});
    db._registrar_auditoria(
        u.cur(), empleado_usuario, QStringLiteral("ELIMINAR_CLIENTE"), QStringLiteral("cliente"),
        id.toLongLong(),
        QStringLiteral("Eliminó al cliente '%1'").arg(c.texto(QStringLiteral("nombre"))));
    u.commit();
}

void quitar_servicio(Database &db, const Fila &s)
{
    UnidadDeTrabajo u(db);
    u.cur().ejecutar(QStringLiteral("UPDATE servicios SET activo = 0 WHERE id = ?"),
                     {s[QStringLiteral("id")]});
    u.commit();
}

void quitar_proveedor(Database &db, const Fila &p, const QString &empleado_usuario)
{
    UnidadDeTrabajo u(db);
    const QVariant id = p[QStringLiteral("id")];
    u.cur().ejecutar(QStringLiteral("UPDATE proveedores SET activo = 0 WHERE id = ?"), {id});
    db._registrar_auditoria(
        u.cur(), empleado_usuario, QStringLiteral("ELIMINAR_PROVEEDOR"),
        QStringLiteral("proveedor"), id.toLongLong(),
        QStringLiteral("Eliminó al proveedor '%1'").arg(p.texto(QStringLiteral("nombre"))));
    u.commit();
}

} // namespace

Registro Database::eliminar_bd_ejemplo(const QString &empleado_usuario)
{
    // Packages first, so that their lines no longer name the sample variants.
    const Filas paquetes = conn->consultar(
        QStringLiteral("SELECT id, nombre FROM paquetes WHERE es_ejemplo = 1 ORDER BY id"));
    for (const Fila &p : paquetes)
        quitar_paquete(*this, p, empleado_usuario);

    const Filas productos = conn->consultar(QStringLiteral(
        "SELECT id, nombre FROM productos WHERE es_ejemplo = 1 AND activo = 1 ORDER BY id"));
    for (const Fila &p : productos)
        quitar_producto(*this, p, empleado_usuario);

    const Filas clientes = conn->consultar(QStringLiteral(
        "SELECT id, nombre FROM clientes WHERE es_ejemplo = 1 AND activo = 1 ORDER BY id"));
    for (const Fila &c : clientes)
        quitar_cliente(*this, c, empleado_usuario);

    const Filas servicios = conn->consultar(
        QStringLiteral("SELECT id FROM servicios WHERE es_ejemplo = 1 AND activo = 1 ORDER BY id"));
    for (const Fila &s : servicios)
        quitar_servicio(*this, s);

    const Filas proveedores = conn->consultar(QStringLiteral(
        "SELECT id, nombre FROM proveedores WHERE es_ejemplo = 1 AND activo = 1 ORDER BY id"));
    for (const Fila &p : proveedores)
        quitar_proveedor(*this, p, empleado_usuario);

    Registro conteo = Registro::object();
    conteo["productos"] = qint64(productos.size());
    conteo["proveedores"] = qint64(proveedores.size());
    conteo["clientes"] = qint64(clientes.size());
    conteo["servicios"] = qint64(servicios.size());
    conteo["paquetes"] = qint64(paquetes.size());
    return conteo;
}
