// Suppliers: the list, the name rule, deactivation and the purchase history of one supplier.
#include "database/database.h"

namespace {

// The leading space lets this be appended straight after a WHERE clause, as both list queries do.
// NOCASE keeps "acme" and "Acme" together, and id settles ties so that equal names always come out
// in the same order.
const QString ORDEN_PROVEEDORES = QStringLiteral(" ORDER BY nombre COLLATE NOCASE, id");

// The optional fields default to the empty text, never to NULL.
QString o_vacio(const QString &texto)
{
    // Qt treats a null QString and an empty one as equal under ==, so isNull() is needed to tell
    // them apart.
    return texto.isNull() ? QString(QLatin1String("")) : texto;
}

// Adding and editing both call this before they open a unit of work, so a blank name throws before
// anything is written. The name is stored trimmed: "  Acme " becomes "Acme".
QString nombre_de_proveedor(const QString &nombre)
{
    const QString n = nombre.trimmed();
    if (n.isEmpty())
        throw ErrorValidacion(QStringLiteral("El nombre del proveedor es obligatorio."));
    return n;
}

} // namespace

Filas Database::listar_proveedores()
{
    return conn->consultar(QStringLiteral("SELECT * FROM proveedores WHERE activo = 1") +
                           ORDEN_PROVEEDORES);
}

Filas Database::buscar_proveedores(const QString &texto)
{
    // Blank text gives "%%", which matches any non-NULL name, so an empty search box returns the
    // whole active list.
    const QString patron = QLatin1Char('%') + texto.trimmed() + QLatin1Char('%');
    return conn->consultar(QStringLiteral("SELECT * FROM proveedores WHERE activo = 1 AND "
                                          "(nombre LIKE ? OR contacto LIKE ? OR telefono LIKE ? "
                                          "OR correo LIKE ?)") +
                               ORDEN_PROVEEDORES,
                           {patron, patron, patron, patron});
}

// There is no filter on activo, so a deactivated supplier can still be looked up by id.
std::optional<Fila> Database::obtener_proveedor(qint64 proveedor_id)
{
    return conn->uno(QStringLiteral("SELECT * FROM proveedores WHERE id = ?"), {proveedor_id});
}

qint64 Database::agregar_proveedor(const QString &nombre, const QString &contacto,
                                   const QString &telefono, const QString &correo,
                                   const QString &direccion, const QString &notas, bool es_ejemplo)
{
    const QString n = nombre_de_proveedor(nombre);
    UnidadDeTrabajo t(*this);
    t.cur().ejecutar(QStringLiteral("INSERT INTO proveedores (nombre, contacto, telefono, correo, "
                                    "direccion, notas, activo, es_ejemplo) "
                                    "VALUES (?, ?, ?, ?, ?, ?, 1, ?)"),
                     {n, o_vacio(contacto), o_vacio(telefono), o_vacio(correo), o_vacio(direccion),
                      o_vacio(notas), es_ejemplo ? 1 : 0});
    // Read before any other insert on this connection, because the last id belongs to the most
    // recent one.
    const qint64 id = t.cur().ultimo_id();
    t.commit();
    return id;
}

// Every text field is overwritten, so the caller must pass the current value of those it wants to
// keep. activo and es_ejemplo are left as they were.
void Database::editar_proveedor(qint64 proveedor_id, const QString &nombre, const QString &contacto,
                                const QString &telefono, const QString &correo,
                                const QString &direccion, const QString &notas)
{
    const QString n = nombre_de_proveedor(nombre);
    UnidadDeTrabajo t(*this);
    t.cur().ejecutar(
        QStringLiteral("UPDATE proveedores SET nombre = ?, contacto = ?, telefono = ?, "
                       "correo = ?, direccion = ?, notas = ? WHERE id = ?"),
        {n, o_vacio(contacto), o_vacio(telefono), o_vacio(correo), o_vacio(direccion),
         o_vacio(notas), proveedor_id});
    t.commit();
}

void Database::eliminar_proveedor(qint64 proveedor_id, const QString &empleado_usuario)
{
    // The row stays: its products and purchases keep pointing to it.
    const auto proveedor = obtener_proveedor(proveedor_id);
    // The audit text needs a name even when no row matches: for id 7 it then reads "Eliminó al
    // proveedor 'id 7'".
    const QString nombre =
        proveedor ? proveedor->texto("nombre") : QStringLiteral("id %1").arg(proveedor_id);
    UnidadDeTrabajo t(*this);
    t.cur().ejecutar(QStringLiteral("UPDATE proveedores SET activo = 0 WHERE id = ?"),
                     {proveedor_id});
    // Written through the same cursor as the UPDATE, so the deactivation and its audit entry are
    // committed together.
    _registrar_auditoria(t.cur(), empleado_usuario, QStringLiteral("ELIMINAR_PROVEEDOR"),
                         QStringLiteral("proveedor"), proveedor_id,
                         QStringLiteral("Eliminó al proveedor '%1'").arg(nombre));
    t.commit();
}

// limite trims only the list of purchases; the count and the sum cover all of them. With 30
// purchases and a limit of 10, "compras" holds 10 entries while "num_compras" is 30.
Registro Database::historial_compras_proveedor(qint64 proveedor_id, int limite)
{
    Registro compras = Registro::array();
    for (const Fila &f :
         conn->consultar(QStringLiteral("SELECT * FROM compras WHERE proveedor_id = ? "
                                        "ORDER BY fecha DESC, id DESC LIMIT ?"),
                         {proveedor_id, limite}))
        compras.push_back(f.a_registro());
    // SUM over no rows is NULL, so COALESCE turns a supplier without purchases into 0.0.
    const auto resumen =
        conn->uno(QStringLiteral("SELECT COUNT(*) AS num, COALESCE(SUM(total), 0.0) "
                                 "AS suma FROM compras WHERE proveedor_id = ?"),
                  {proveedor_id});
    Registro r = Registro::object();
    r["compras"] = compras;
    r["num_compras"] = resumen ? resumen->entero("num") : 0;
    r["total_comprado"] = resumen ? resumen->numero("suma") : 0.0;
    return r;
}
