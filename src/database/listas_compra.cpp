// Shopping lists: saved plans of what to buy from a supplier, with an estimated cost, and the
// proposal of what is at or below its minimum. Nothing here moves stock.
#include "database/database.h"
#include "nucleo/unidades.h"
#include "database/utilidades.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace {

QVariant valor_de(const Registro &r, const char *clave)
{
    // The key is looked for first because at() throws on a missing one; a null QVariant is stored
    // as NULL.
    if (!r.is_object() || !r.contains(clave))
        return QVariant();
    return variant_de_json(r.at(clave));
}

const QString NO_EXISTE = QStringLiteral("Esa lista ya no existe.");

} // namespace

// Without lista_id a new list is created; with it, that list's heading is updated and its lines
// are replaced as a whole. Either way the list's id is returned.
qint64 Database::guardar_lista_compra(const QString &nombre, const QList<Registro> &items,
                                      std::optional<qint64> proveedor_id, const QString &notas,
                                      const QString &empleado_usuario,
                                      std::optional<qint64> lista_id)
{
    const QString titulo = nombre.trimmed();
    if (titulo.isEmpty())
        throw ErrorValidacion(
            QStringLiteral("La lista necesita un nombre para poder encontrarla después."));
    if (items.isEmpty())
        throw ErrorValidacion(
            QStringLiteral("La lista está vacía: agrégale al menos un producto."));
    for (const Registro &item : items) {
        // A missing quantity reads as 0 and is refused, and the negated comparison refuses NaN
        // too. Every item is checked before the transaction opens, so one bad line leaves a saved
        // list as it was.
        if (!(numero_de(item, "cantidad", 0.0) > 0))
            throw ErrorValidacion(QStringLiteral("La cantidad de '%1' debe ser mayor a cero.")
                                      .arg(texto_de(item, "nombre_producto", QStringLiteral("?"))));
    }

    QVariant nombre_proveedor;
    // The name is stored beside the id, so a list shows the supplier's name as of its last save;
    // saving again refreshes it.
    if (proveedor_id) {
        // Its name as it is now, whether the supplier is still active or not.
        nombre_proveedor = conn->escalar(
            QStringLiteral("SELECT nombre FROM proveedores WHERE id = ?"), {*proveedor_id});
    }
    // Without a supplier both the id and the name go in as NULL, so saving an existing list this
    // way clears the supplier it had.
    const QVariant proveedor = opcional(proveedor_id);
    const QVariant nota = notas.isEmpty() ? QVariant() : QVariant(notas);

    UnidadDeTrabajo u(*this);
    qint64 id = 0;
    if (!lista_id) {
        u.cur().ejecutar(QStringLiteral("INSERT INTO listas_compra (nombre, fecha, proveedor_id, "
                                        "nombre_proveedor, notas, empleado_usuario) "
                                        "VALUES (?, ?, ?, ?, ?, ?)"),
                         {titulo, ahora_texto(), proveedor, nombre_proveedor, nota,
                          empleado_usuario.isNull() ? QVariant() : QVariant(empleado_usuario)});
        id = u.cur().ultimo_id();
    } else {
        // The row count of the UPDATE tells whether the list exists. SQLite counts matched rows
        // even when the values stay the same, so saving without changes is not taken for a missing
        // list.
        id = *lista_id;
        // Who made it and when stay as they were.
        if (u.cur().ejecutar(
                QStringLiteral("UPDATE listas_compra SET nombre = ?, proveedor_id = ?, "
                               "nombre_proveedor = ?, notas = ? WHERE id = ?"),
                {titulo, proveedor, nombre_proveedor, nota, id}) == 0)
            throw ErrorValidacion(NO_EXISTE);
        // Lines are not matched one by one with the old ones: all are deleted and inserted again,
        // so a line's id does not survive a save.
        u.cur().ejecutar(QStringLiteral("DELETE FROM lista_compra_detalle WHERE lista_id = ?"),
                         {id});
    }
    // Inserted in the order of items, which obtener_lista_compra gives back by sorting on id.
    for (const Registro &item : items) {
        const QString desc = texto_de(item, "variante_desc");
        u.cur().ejecutar(QStringLiteral("INSERT INTO lista_compra_detalle (lista_id, variante_id, "
                                        "nombre_producto, variante_desc, cantidad, costo_estimado) "
                                        "VALUES (?, ?, ?, ?, ?, ?)"),
                         {id, valor_de(item, "variante_id"),
                          texto_de(item, "nombre_producto", QStringLiteral("")),
                          desc.isEmpty() ? QVariant() : QVariant(desc),
                          numero_de(item, "cantidad", 0.0), valor_de(item, "costo_estimado")});
    }
    u.commit();
    return id;
}

Filas Database::listar_listas_compra(bool incluir_compradas)
{
    // The count and the total are subqueries per list, so a list without lines still appears, with
    // 0 in both. A line without a cost adds nothing: 2 at 10 plus 3 at NULL totals 20. Pending
    // lists come before bought ones.
    return conn->consultar(
        QStringLiteral("SELECT l.*, "
                       "(SELECT COUNT(*) FROM lista_compra_detalle d WHERE d.lista_id = l.id) "
                       "  AS renglones, "
                       "(SELECT COALESCE(SUM(d.cantidad * COALESCE(d.costo_estimado, 0)), 0) "
                       "   FROM lista_compra_detalle d WHERE d.lista_id = l.id) AS total_estimado "
                       "FROM listas_compra l ") +
        (incluir_compradas ? QString() : QStringLiteral("WHERE l.comprada = 0 ")) +
        QStringLiteral("ORDER BY l.comprada ASC, l.fecha DESC, l.id DESC"));
}

// An unknown id does not throw: the heading comes back without a row and the lines empty, so the
// caller has to check the heading.
ListaCompraConDetalle Database::obtener_lista_compra(qint64 lista_id)
{
    ListaCompraConDetalle l;
    l.lista = conn->uno(QStringLiteral("SELECT * FROM listas_compra WHERE id = ?"), {lista_id});
    l.renglones = conn->consultar(
        QStringLiteral("SELECT * FROM lista_compra_detalle WHERE lista_id = ? ORDER BY id"),
        {lista_id});
    return l;
}

void Database::eliminar_lista_compra(qint64 lista_id, const QString &empleado_usuario)
{
    // The name is read before the delete because the audit text needs it afterwards.
    const auto lista =
        conn->uno(QStringLiteral("SELECT nombre FROM listas_compra WHERE id = ?"), {lista_id});
    if (!lista)
        throw ErrorValidacion(NO_EXISTE);
    UnidadDeTrabajo u(*this);
    // Lines go before their heading, so no line is left pointing at a deleted list, and the audit
    // row shares the transaction.
    u.cur().ejecutar(QStringLiteral("DELETE FROM lista_compra_detalle WHERE lista_id = ?"),
                     {lista_id});
    u.cur().ejecutar(QStringLiteral("DELETE FROM listas_compra WHERE id = ?"), {lista_id});
    _registrar_auditoria(u.cur(), empleado_usuario, QStringLiteral("ELIMINAR_LISTA_COMPRA"),
                         QStringLiteral("listas_compra"), lista_id,
                         QStringLiteral("Se eliminó la lista de compra '%1'.")
                             .arg(lista->texto(QStringLiteral("nombre"))));
    u.commit();
}

void Database::marcar_lista_comprada(qint64 lista_id, bool comprada)
{
    UnidadDeTrabajo u(*this);
    // Unmarking clears the purchase date, and marking a list already bought replaces its date with
    // the current one.
    const qint64 cambiadas = u.cur().ejecutar(
        QStringLiteral("UPDATE listas_compra SET comprada = ?, fecha_comprada = ? WHERE id = ?"),
        {comprada ? 1 : 0, comprada ? QVariant(ahora_texto()) : QVariant(), lista_id});
    if (cambiadas == 0)
        throw ErrorValidacion(NO_EXISTE);
    u.commit();
}

// Each entry uses the keys guardar_lista_compra reads, so the proposal can be saved as it stands;
// stock and stock_minimo are extras that saving ignores.
QList<Registro> Database::sugerencia_lista_compra()
{
    // What the stock-alert list shows: active variants of active products with their alert on,
    // at or below their minimum, lowest stock first.
    const Filas filas = productos_stock_bajo();
    // Product costs already looked up, so several variants of one product without a cost of their
    // own need a single query.
    QHash<qint64, QVariant> costo_producto;
    QList<Registro> propuesta;
    for (const Fila &f : filas) {
        const double stock = f.numero(QStringLiteral("stock"));
        const double minimo = f.numero(QStringLiteral("stock_minimo"));
        // What is missing to reach the minimum, in the unit's precision (5 − 2.3 m is 2.7 m).
        const double falta =
            unidades::redondear(minimo - stock, f.texto(QStringLiteral("unidad_venta")));
        QVariant costo = f[QStringLiteral("precio_costo")];
        // Only a NULL cost falls back to the product's; a variant cost of 0 is kept as 0.
        if (f.es_nulo(QStringLiteral("precio_costo"))) {
            // The variant buys at its product's cost.
            const qint64 producto_id = f.entero(QStringLiteral("producto_id"));
            // Tested with contains() and not by value, since a product that is missing or has no
            // cost is remembered as null and must not be queried again.
            if (!costo_producto.contains(producto_id)) {
                const auto p = obtener_producto(producto_id);
                costo_producto.insert(producto_id,
                                      p ? (*p)[QStringLiteral("precio_costo")] : QVariant());
            }
            costo = costo_producto.value(producto_id);
        }
        const QString desc = utilidades::descripcion_de_variante(f);

        Registro r = Registro::object();
        r["variante_id"] = f.entero(QStringLiteral("id"));
        r["nombre_producto"] = a_std(f.texto(QStringLiteral("nombre_producto")));
        r["variante_desc"] = desc.isEmpty() ? Registro() : Registro(a_std(desc));
        // A variant exactly at its minimum lacks 0, yet saving refuses a quantity of 0, so at
        // least 1 is proposed: stock 5 with minimum 5 gives 1, and stock 2 with minimum 5 gives 3.
        const double cantidad = std::max(1.0, falta);
        // Whole quantities go out as JSON integers (3, not 3.0), while 2.7 stays a decimal.
        r["cantidad"] =
            cantidad == std::floor(cantidad) ? Registro(qint64(cantidad)) : Registro(cantidad);
        r["costo_estimado"] = json_de_variant(costo);
        r["stock"] = json_de_variant(f[QStringLiteral("stock")]);
        r["stock_minimo"] = json_de_variant(f[QStringLiteral("stock_minimo")]);
        propuesta << r;
    }
    return propuesta;
}
