// Purchases from suppliers: the receipt raises stock (by relative updates only), can update the
// product's cost, moves expiry dates by the receiving rule and leaves one stock movement per line.
#include "database/database.h"
#include "database/movimientos_internos.h"
#include "nucleo/numeros.h"

using movimientos_internos::filtro_periodo;
using movimientos_internos::FiltroPeriodo;

namespace {

QVariant valor_de(const Registro &r, const char *clave)
{
    if (!r.is_object() || !r.contains(clave))
        return QVariant();
    return variant_de_json(r.at(clave));
}

// Text that is stored as given, the empty text included (never NULL).
QString sin_nulo(const QString &t)
{
    return t.isNull() ? QStringLiteral("") : t;
}

QVariant texto_o_nulo(const QString &t)
{
    return t.isEmpty() ? QVariant() : QVariant(t);
}

// One purchase line once its values have been read and tested.
struct Renglon
{
    QVariant variante_id;
    QString nombre;
    QString variante_desc;
    double cantidad = 0;
    double costo = 0;
    double subtotal = 0;
    QVariant empaques;
    QVariant por_empaque;
    bool pidio_caducidad = false;
    QVariant caducidad;
};

} // namespace

qint64 Database::registrar_compra(qint64 proveedor_id, const QList<Registro> &items,
                                  const QString &empleado_usuario, const QString &notas,
                                  bool actualizar_costo, std::optional<qint64> lista_id)
{
    const auto proveedor =
        conn->uno(QStringLiteral("SELECT nombre FROM proveedores WHERE id = ? AND activo = 1"),
                  {proveedor_id});
    if (!proveedor)
        throw ErrorValidacion(QStringLiteral("El proveedor seleccionado no existe."));
    if (items.isEmpty())
        throw ErrorValidacion(QStringLiteral("Agrega al menos un producto a la compra."));

    QList<Renglon> renglones;
    double total = 0;
    for (const Registro &item : items) {
        Renglon r;
        r.variante_id = valor_de(item, "variante_id");
        r.nombre = texto_de(item, "nombre", QStringLiteral(""));
        r.variante_desc = texto_de(item, "variante_desc", QStringLiteral(""));
        // A value that is there and does not read as a finite number is refused, never taken
        // as its default: one "inf" here would give the variant infinite stock for good.
        const std::optional<double> cantidad = numero_leido_de(item, "cantidad", 0.0);
        const std::optional<double> costo = numero_leido_de(item, "costo_unitario", 0.0);
        if (!cantidad || !(*cantidad > 0))
            throw ErrorValidacion(
                QStringLiteral("La cantidad de '%1' debe ser mayor a cero.").arg(r.nombre));
        if (!costo)
            throw ErrorValidacion(
                QStringLiteral("El costo de '%1' debe ser un número.").arg(r.nombre));
        if (*costo < 0)
            throw ErrorValidacion(
                QStringLiteral("El costo de '%1' no puede ser negativo.").arg(r.nombre));
        r.cantidad = *cantidad;
        r.costo = *costo;
        r.empaques = valor_de(item, "empaques");
        r.por_empaque = valor_de(item, "por_empaque");
        // The key itself tells whether the date was asked: present with null means the goods
        // came without one; absent means expiry dates are off and the variant's date stays.
        r.pidio_caducidad = item.is_object() && item.contains("caducidad");
        if (r.pidio_caducidad) {
            const QString leida = _fecha_de_caducidad(valor_de(item, "caducidad"));
            r.caducidad = leida.isNull() ? QVariant() : QVariant(leida);
        }
        // What was paid for the line, to the cent: 144 pieces of a $100.00 box are $100.00,
        // whatever the four-decimal unit cost multiplies back to.
        r.subtotal =
            redondear2(item.is_object() && item.contains("subtotal") && !item["subtotal"].is_null()
                           ? numero_de(item, "subtotal", r.cantidad * r.costo)
                           : r.cantidad * r.costo);
        if (r.subtotal < 0)
            throw ErrorValidacion(
                QStringLiteral("El costo de '%1' no puede ser negativo.").arg(r.nombre));
        total += r.subtotal;
        renglones << r;
    }

    const QString nombre_proveedor = proveedor->texto(QStringLiteral("nombre"));
    UnidadDeTrabajo u(*this);
    u.cur().ejecutar(QStringLiteral("INSERT INTO compras (fecha, proveedor_id, nombre_proveedor, "
                                    "total, notas, empleado_usuario) VALUES (?, ?, ?, ?, ?, ?)"),
                     {ahora_texto(), proveedor_id, nombre_proveedor, redondear2(total),
                      sin_nulo(notas.trimmed()),
                      empleado_usuario.isNull() ? QVariant() : QVariant(empleado_usuario)});
    const qint64 compra_id = u.cur().ultimo_id();
    const QString motivo =
        QStringLiteral("Compra a '%1' (folio #%2)").arg(nombre_proveedor).arg(compra_id);

    for (const Renglon &r : renglones) {
        u.cur().ejecutar(
            QStringLiteral("INSERT INTO compra_detalle (compra_id, variante_id, nombre_producto, "
                           "variante_desc, cantidad, costo_unitario, subtotal, empaques, "
                           "por_empaque, caducidad) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {compra_id, r.variante_id, r.nombre, texto_o_nulo(r.variante_desc), r.cantidad, r.costo,
             r.subtotal, r.empaques, r.por_empaque, r.caducidad});
        const qint64 variante_id = r.variante_id.toLongLong();
        // The date depends on what was on the shelf before this delivery.
        if (r.pidio_caducidad)
            _caducidad_al_recibir(u.cur(), variante_id, r.caducidad.toString());
        // Relative to the stored value: a sale committed meanwhile on another connection keeps
        // its decrease.
        u.cur().ejecutar(QStringLiteral("UPDATE variantes SET stock = stock + ? "
                                        "WHERE id = ? AND controla_stock = 1"),
                         {r.cantidad, r.variante_id});
        // A line without cost (a shopping list's item with none) says nothing of the cost.
        if (actualizar_costo && r.costo > 0) {
            const qint64 propias =
                u.cur().ejecutar(QStringLiteral("UPDATE variantes SET precio_costo = ? "
                                                "WHERE id = ? AND precio_costo IS NOT NULL"),
                                 {r.costo, r.variante_id});
            if (propias == 0)
                u.cur().ejecutar(QStringLiteral("UPDATE productos SET precio_costo = ? WHERE id = "
                                                "(SELECT producto_id FROM variantes WHERE id = ?)"),
                                 {r.costo, r.variante_id});
        }
        _insertar_movimiento_inventario(u.cur(), variante_id, r.nombre, r.variante_desc,
                                        QStringLiteral("ENTRADA"), r.cantidad, motivo,
                                        empleado_usuario);
    }
    if (lista_id)
        u.cur().ejecutar(QStringLiteral("UPDATE listas_compra SET comprada = 1, fecha_comprada = ? "
                                        "WHERE id = ?"),
                         {ahora_texto(), *lista_id});
    u.commit();
    return compra_id;
}

Filas Database::listar_compras(const QString &fecha_inicio, const QString &fecha_fin,
                               std::optional<qint64> proveedor_id)
{
    FiltroPeriodo f = filtro_periodo(QStringLiteral("fecha"), fecha_inicio, fecha_fin);
    if (proveedor_id && *proveedor_id != 0) {
        f.sql += QStringLiteral(" AND proveedor_id = ?");
        f.parametros << *proveedor_id;
    }
    return conn->consultar(QStringLiteral("SELECT * FROM compras WHERE 1 = 1") + f.sql +
                               QStringLiteral(" ORDER BY fecha DESC, id DESC"),
                           f.parametros);
}

CompraConDetalle Database::obtener_compra(qint64 compra_id)
{
    CompraConDetalle c;
    c.compra = conn->uno(QStringLiteral("SELECT * FROM compras WHERE id = ?"), {compra_id});
    c.renglones = conn->consultar(
        QStringLiteral("SELECT * FROM compra_detalle WHERE compra_id = ? ORDER BY id"),
        {compra_id});
    return c;
}
