// Products and their variants: creation, edits, removal that keeps history, codes, effective
// prices, the searches every screen and server uses, the low-stock list and own categories.
#include "database/buscador_variantes.h"
#include "database/database.h"
#include "database/busqueda_texto.h"
#include "nucleo/numeros.h"
#include "nucleo/unidades.h"

#include <sqlite3.h>

#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// A text that is not null, unlike QString(), for the places where a null one would be bound as
// NULL or read as a missing value.
const QString VACIO = QStringLiteral("");

// The write lock before the first read, for checks that read and then write. When the connection
// already holds the lock (a phone operation that wrote before calling us) the check runs in that
// same transaction, where no other connection can write; opening a second one would fail.
class CerrojoDeEscritura
{
public:
    // The state asked for is that of this connection on the main database file. Only a write
    // transaction already open leads to the nested unit; in the other states an immediate one is
    // started, so the caller holds the write lock from here on.
    explicit CerrojoDeEscritura(Database &db)
    {
        if (sqlite3_txn_state(db.conn->handle(), "main") == SQLITE_TXN_WRITE)
            unidad_.emplace(db);
        else
            inmediata_.emplace(db);
    }
    Conexion &cur() { return unidad_ ? unidad_->cur() : inmediata_->cur(); }
    // Must be called on every path that ends well. A check that throws before it gives up
    // everything written through cur().
    void commit()
    {
        if (unidad_)
            unidad_->commit();
        else
            inmediata_->commit();
    }

private:
    // Exactly one of the two is filled, by the constructor, and stays so for the life of the
    // object. cur() and commit() rely on it when they test only the first.
    std::optional<UnidadDeTrabajo> unidad_;
    std::optional<EscrituraInmediata> inmediata_;
};

// Trimmed text, with an empty or blank one as NULL.
QString limpio_o_nulo(const QString &t)
{
    // Trimming "   " leaves an empty text that is not null, which would be stored as '' and not as
    // NULL. Turning it into QString() gives "no size" or "no color" a single form, which the
    // duplicate check depends on.
    const QString r = t.trimmed();
    return r.isEmpty() ? QString() : r;
}

// A 0 is kept as 0 here: for a variant's own price it means a price of zero, while NULL means that
// the product's price applies.
QVariant numero_o_nulo(std::optional<double> v)
{
    return v ? QVariant(*v) : QVariant();
}

// Here 0 does mean "none", unlike in numero_o_nulo, so a pack size of 0 is stored as NULL. A NaN
// or an infinity is also dropped to NULL without an error.
QVariant empaque_o_nulo(std::optional<double> v)
{
    if (!v || *v == 0.0 || !std::isfinite(*v))
        return QVariant();
    return QVariant(*v);
}

// The finite test is needed beside the sign test because NaN < 0 is false and would pass. A price
// of 0 is accepted.
void validar_precios(double costo, double venta)
{
    if (costo < 0 || venta < 0 || !std::isfinite(costo) || !std::isfinite(venta))
        throw ErrorValidacion(QStringLiteral("Los precios no pueden ser negativos."));
}

// A variant's own prices are optional (null takes the product's); one that is given is a number.
void validar_precios_de_variante(std::optional<double> costo, std::optional<double> venta)
{
    if ((costo && !std::isfinite(*costo)) || (venta && !std::isfinite(*venta)))
        throw ErrorValidacion(QStringLiteral("Los precios deben ser números."));
}

// Callers must store the text returned and not their argument, since the trimming happens only
// here.
QString nombre_valido(const QString &nombre)
{
    const QString n = nombre.trimmed();
    if (n.isEmpty())
        throw ErrorValidacion(QStringLiteral("El nombre del producto es obligatorio."));
    return n;
}

// A number of a record: nothing when missing or null; a value that is not a number is refused
// with the sentence given.
std::optional<double> numero_del_registro(const Registro &r, const char *clave,
                                          const QString &si_no_es_numero)
{
    // The checks must come in this order: r is const, so its [] may only be used on an object
    // already known to hold the key.
    if (!r.is_object() || !r.contains(clave) || r[clave].is_null())
        return std::nullopt;
    // The empty answer above and the refusal below are kept apart on purpose: callers turn a
    // missing figure into 0 or NULL, but one that was written and cannot be read must not become 0
    // silently.
    const std::optional<double> v = a_numero(variant_de_json(r[clave]));
    if (!v || !std::isfinite(*v))
        throw ErrorValidacion(si_no_es_numero);
    return v;
}

// A 0/1 flag of a record; missing or null counts as 1.
bool bandera_del_registro(const Registro &r, const char *clave)
{
    if (!r.is_object() || !r.contains(clave) || r[clave].is_null())
        return true;
    const Registro &v = r[clave];
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_number())
        return v.get<double>() != 0.0;
    // Text that reads as a number follows that number, so "0" is off and " 2 " is on. Other text
    // is on unless it is blank.
    if (v.is_string()) {
        const QString t = de_std(v.get<std::string>()).trimmed();
        if (const auto n = leer_numero(t))
            return *n != 0.0;
        return !t.isEmpty();
    }
    // A list or an object under the key counts as on, like a missing value.
    return true;
}

// The description of a variant for the audit trail: its talla/color, else its code.
QString descripcion_para_auditoria(const Fila &v)
{
    // _formatear_variante_desc answers with a null text, not just an empty one, when both parts
    // are blank; that is what the isNull test below waits for.
    const QString desc = Database::_formatear_variante_desc(v.texto(QStringLiteral("talla")),
                                                            v.texto(QStringLiteral("color")));
    if (!desc.isNull())
        return desc;
    const QString codigo = v.texto(QStringLiteral("codigo"));
    return codigo.isEmpty() ? QStringLiteral("sin código") : QStringLiteral("código ") + codigo;
}

// The rows that history keeps pointing at. A shopping-list line also holds on to its variant: the
// database would refuse to delete it, so such a variant is deactivated like one with history.
const char *const SQL_VARIANTE_CON_HISTORIA =
    "SELECT (EXISTS (SELECT 1 FROM venta_detalle WHERE variante_id = :v)"
    " OR EXISTS (SELECT 1 FROM movimientos_inventario WHERE variante_id = :v)"
    " OR EXISTS (SELECT 1 FROM devolucion_detalle WHERE variante_id = :v)"
    " OR EXISTS (SELECT 1 FROM compra_detalle WHERE variante_id = :v)"
    " OR EXISTS (SELECT 1 FROM paquete_detalle WHERE variante_id = :v)"
    " OR EXISTS (SELECT 1 FROM lista_compra_detalle WHERE variante_id = :v)) AS tiene";

// The query names :v six times and a single named value fills them all. It answers one row holding
// 0 or 1. The removals call it to choose between deleting and deactivating, so a new table that
// refers to variants has to be added to the query above.
bool variante_con_historia(Conexion &cur, qint64 variante_id)
{
    const Filas f = cur.consultar(QString::fromLatin1(SQL_VARIANTE_CON_HISTORIA),
                                  QVariantMap{{QStringLiteral("v"), variante_id}});
    return !f.isEmpty() && f.first().entero(QStringLiteral("tiene")) != 0;
}

// v.* still carries the variant's own prices, NULL when it has none, and the two _efectivo columns
// carry the price that applies. With a product price of 120, a variant with NULL gives 120 and one
// with 99 gives 99. The unit of sale and pack size come from the product.
const QString SQL_VARIANTE_CON_PRODUCTO =
    QStringLiteral("SELECT v.*, p.nombre AS nombre_producto, p.categoria AS categoria,"
                   " p.unidad_venta AS unidad_venta, p.por_empaque AS por_empaque,"
                   " COALESCE(v.precio_venta, p.precio_venta) AS precio_venta_efectivo,"
                   " COALESCE(v.precio_costo, p.precio_costo) AS precio_costo_efectivo"
                   " FROM variantes v JOIN productos p ON p.id = v.producto_id");

// The checks that adding and editing a variant share, before the variant itself is looked at.
struct VarianteLimpia
{
    // A null text here means NULL in the table; limpiar_variante never leaves a blank one.
    QString talla, color, codigo;
    double stock = 0, stock_minimo = 0;
    bool controla = true, alerta = true;
};

// Touches no database, so it can run before the write lock is taken. The two figures are passed by
// value because they may be replaced below.
VarianteLimpia limpiar_variante(const QString &talla, const QString &color, const QString &codigo,
                                std::optional<double> stock, std::optional<double> stock_minimo,
                                bool controla_stock, bool alerta_stock)
{
    VarianteLimpia v;
    v.talla = limpio_o_nulo(talla);
    v.color = limpio_o_nulo(color);
    v.codigo = limpio_o_nulo(codigo);
    v.controla = controla_stock;
    // No alert without stock control. The low-stock list and its count test only alerta_stock, so
    // an alert left on here would make uncontrolled variants show up there.
    v.alerta = controla_stock && alerta_stock;
    // Done before the checks below, so that a missing or negative figure is not refused for a
    // variant whose stock is not counted; both are stored as 0.
    if (!controla_stock) {
        stock = 0.0;
        stock_minimo = 0.0;
    }
    // With stock control on, a missing figure is refused too and is not taken as 0. NaN needs its
    // own test, as it is not below 0.
    if (!stock || *stock < 0 || !std::isfinite(*stock))
        throw ErrorValidacion(QStringLiteral("El stock no puede ser negativo."));
    if (!stock_minimo || *stock_minimo < 0 || !std::isfinite(*stock_minimo))
        throw ErrorValidacion(QStringLiteral("El stock mínimo no puede ser negativo."));
    v.stock = *stock;
    v.stock_minimo = *stock_minimo;
    return v;
}

// Must run inside the write lock that also covers the insert or update that follows. Only active
// variants occupy a pair, so the talla/color of a deactivated one can be used again. `excepto` is
// the variant being edited, which would otherwise clash with itself; with none, -1 is compared,
// which no ordinary id equals.
void validar_par_libre(Conexion &cur, qint64 producto_id, const VarianteLimpia &v,
                       std::optional<qint64> excepto)
{
    // IS compares NULL with NULL as equal, as this test wants.
    const bool ocupado = cur.uno(QStringLiteral("SELECT 1 FROM variantes WHERE producto_id = ?"
                                                " AND activo = 1 AND id <> ? AND talla IS ?"
                                                " AND color IS ?"),
                                 {producto_id, excepto.value_or(-1), v.talla, v.color})
                             .has_value();
    if (ocupado)
        throw ErrorValidacion(
            QStringLiteral("Ya existe una variante con esa talla/color para este producto."));
}

// The unit of sale exactly as one of the four keys. Anything else ("m", "metro ", "") would be
// read as pieces everywhere and 1.25 m sold as 1, so it is refused before anything is written.
QString unidad_de_venta(const QString &unidad)
{
    // The text is returned as it came, never corrected, so the call can sit directly among the
    // values of a statement: a refusal happens before that statement runs.
    if (!unidades::es_clave(unidad))
        throw ErrorValidacion(unidades::sin_unidad_valida(unidad));
    return unidad;
}

using busqueda_texto::patron_de;

} // namespace

// ---- Products ------------------------------------------------------------------------------

qint64 Database::agregar_producto_con_variantes(
    const QString &nombre, const QString &descripcion, const QString &categoria,
    double precio_costo, double precio_venta, const QString &proveedor,
    const QList<Registro> &variantes, const QString &tipo_producto,
    std::optional<qint64> proveedor_id, const QString &clave_prod_serv, const QString &clave_unidad,
    const QString &unidad_venta, std::optional<double> por_empaque)
{
    // The product's own data is checked before the unit opens, but each variant is checked inside
    // the loop, when the product and the earlier variants are already inserted. A bad variant
    // throws out of the unit, which undoes them as well.
    const QString n = nombre_valido(nombre);
    validar_precios(precio_costo, precio_venta);
    // This path requires at least one variant, whereas agregar_producto stores a product with
    // none.
    if (variantes.isEmpty())
        throw ErrorValidacion(QStringLiteral("Agrega al menos una talla/color."));

    UnidadDeTrabajo u(*this);
    u.cur().ejecutar(QStringLiteral("INSERT INTO productos (nombre, descripcion, categoria,"
                                    " tipo_producto, precio_costo, precio_venta, proveedor,"
                                    " proveedor_id, activo, es_ejemplo, clave_prod_serv,"
                                    " clave_unidad, unidad_venta, por_empaque)"
                                    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, 0, ?, ?, ?, ?)"),
                     {n, descripcion, categoria, tipo_producto, precio_costo, precio_venta,
                      proveedor, opcional(proveedor_id), limpio_o_nulo(clave_prod_serv),
                      limpio_o_nulo(clave_unidad), unidad_de_venta(unidad_venta),
                      empaque_o_nulo(por_empaque)});
    // Read before the loop, whose inserts change the last id.
    const qint64 producto_id = u.cur().ultimo_id();

    // One sentence serves for a figure below zero and for one that is not a number, for both stock
    // and minimum.
    const QString negativo = QStringLiteral("El stock no puede ser negativo.");
    // The pairs already seen in this list. The product is new, so no stored variant can clash with
    // it and validar_par_libre is not needed.
    QSet<QString> vistos;
    for (const Registro &r : variantes) {
        const QString talla = limpio_o_nulo(texto_de(r, "talla", QString(), OtroValor::SuJson));
        const QString color = limpio_o_nulo(texto_de(r, "color", QString(), OtroValor::SuJson));
        // Same rule as in limpiar_variante: without control the alert is off and both figures stay
        // 0. They are not even read in that case, so an unreadable stock is no error.
        const bool controla = bandera_del_registro(r, "controla_stock");
        const bool alerta = controla && bandera_del_registro(r, "alerta_stock");
        double stock = 0, minimo = 0;
        if (controla) {
            stock = numero_del_registro(r, "stock", negativo).value_or(0.0);
            minimo = numero_del_registro(r, "stock_minimo", negativo).value_or(0.0);
        }
        // A plain comparison is enough, since numero_del_registro has already refused NaN and
        // infinities.
        if (stock < 0 || minimo < 0)
            throw ErrorValidacion(negativo);
        // A null value and a text are told apart in the key, so (null, null) repeats only itself.
        const auto parte = [](const QString &t) {
            return t.isNull() ? QStringLiteral("-") : QStringLiteral("+") + t;
        };
        // The zero character keeps the two halves apart. Without it, talla "A+B" with color "C"
        // and talla "A" with color "B+C" would both give "+A+B+C" and be taken as repeated.
        const QString par = parte(talla) + QChar(0) + parte(color);
        if (vistos.contains(par))
            throw ErrorValidacion(QStringLiteral("Hay dos tallas/colores repetidos en la lista."));
        vistos.insert(par);

        const QString no_es_precio = QStringLiteral("Los precios no pueden ser negativos.");
        // A price left out stays NULL, so the variant follows later changes of the product's
        // price. Copying the product's price here would freeze it.
        const QVariant precio_v =
            numero_o_nulo(numero_del_registro(r, "precio_venta", no_es_precio));
        const QVariant precio_c =
            numero_o_nulo(numero_del_registro(r, "precio_costo", no_es_precio));
        // A record without the key stores NULL, as the null text is bound that way.
        const QString caducidad = r.is_object() && r.contains("caducidad")
                                      ? _fecha_de_caducidad(variant_de_json(r["caducidad"]))
                                      : QString();
        u.cur().ejecutar(
            QStringLiteral("INSERT INTO variantes (producto_id, talla, color, codigo,"
                           " stock, stock_minimo, controla_stock, alerta_stock,"
                           " precio_venta, precio_costo, activo, es_ejemplo, caducidad)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0, ?)"),
            {producto_id, talla, color,
             limpio_o_nulo(texto_de(r, "codigo", QString(), OtroValor::SuJson)), stock, minimo,
             controla ? 1 : 0, alerta ? 1 : 0, precio_v, precio_c, caducidad});
    }
    // The product and all its variants become visible to other connections together.
    u.commit();
    return producto_id;
}

// Stores the product alone, with no variant. The reads that join variantes with productos return
// nothing for it until agregar_variante adds one.
qint64 Database::agregar_producto(const QString &nombre, const QString &descripcion,
                                  const QString &categoria, double precio_costo,
                                  double precio_venta, const QString &proveedor,
                                  const QString &tipo_producto, std::optional<qint64> proveedor_id,
                                  bool es_ejemplo, const QString &clave_prod_serv,
                                  const QString &clave_unidad, const QString &unidad_venta,
                                  std::optional<double> por_empaque)
{
    validar_precios(precio_costo, precio_venta);
    const QString n = nombre_valido(nombre);
    UnidadDeTrabajo u(*this);
    u.cur().ejecutar(QStringLiteral("INSERT INTO productos (nombre, descripcion, categoria,"
                                    " tipo_producto, precio_costo, precio_venta, proveedor,"
                                    " proveedor_id, activo, es_ejemplo, clave_prod_serv,"
                                    " clave_unidad, unidad_venta, por_empaque)"
                                    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?)"),
                     {n, descripcion, categoria, tipo_producto, precio_costo, precio_venta,
                      proveedor, opcional(proveedor_id), es_ejemplo ? 1 : 0,
                      limpio_o_nulo(clave_prod_serv), limpio_o_nulo(clave_unidad),
                      unidad_de_venta(unidad_venta), empaque_o_nulo(por_empaque)});
    // Taken before the commit, while this insert is still the last one of the connection.
    const qint64 id = u.cur().ultimo_id();
    u.commit();
    return id;
}

// Only the product row changes. Variants whose own price is NULL show the new price at their next
// read, through the COALESCE of SQL_VARIANTE_CON_PRODUCTO, while those with their own price keep
// it.
void Database::editar_producto(qint64 producto_id, const QString &nombre,
                               const QString &descripcion, const QString &categoria,
                               double precio_costo, double precio_venta, const QString &proveedor,
                               const QString &tipo_producto, const QString &empleado_usuario,
                               std::optional<qint64> proveedor_id, const QString &clave_prod_serv,
                               const QString &clave_unidad, const QString &unidad_venta,
                               std::optional<double> por_empaque)
{
    validar_precios(precio_costo, precio_venta);
    const QString n = nombre_valido(nombre);
    UnidadDeTrabajo u(*this);
    // SQLite counts a matched row as changed even when each value stays the same, so saving
    // without edits gives 1 and only a missing id gives 0.
    const qint64 cambiados = u.cur().ejecutar(
        QStringLiteral("UPDATE productos SET nombre = ?, descripcion = ?, categoria = ?,"
                       " tipo_producto = ?, precio_costo = ?, precio_venta = ?, proveedor = ?,"
                       " proveedor_id = ?, clave_prod_serv = ?, clave_unidad = ?,"
                       " unidad_venta = ?, por_empaque = ? WHERE id = ?"),
        {n, descripcion, categoria, tipo_producto, precio_costo, precio_venta, proveedor,
         opcional(proveedor_id), limpio_o_nulo(clave_prod_serv), limpio_o_nulo(clave_unidad),
         unidad_de_venta(unidad_venta), empaque_o_nulo(por_empaque), producto_id});
    // Editing a product another device removed must not be told as done.
    if (cambiados == 0)
        throw ErrorValidacion(QStringLiteral("El producto seleccionado no existe."));
    // Written in the same unit as the edit, so that neither can be kept without the other.
    _registrar_auditoria(u.cur(), empleado_usuario, QStringLiteral("EDITAR_PRODUCTO"),
                         QStringLiteral("producto"), producto_id,
                         QStringLiteral("Editó '%1' (costo %2, venta %3)")
                             .arg(n, formato_dinero(precio_costo), formato_dinero(precio_venta)));
    u.commit();
}

// A product is either deleted with all its variants or deactivated with all of them, never a mix.
// One promotion or one variant with history is enough to keep everything, so what refers to those
// rows can still find them.
void Database::eliminar_producto(qint64 producto_id, const QString &empleado_usuario)
{
    UnidadDeTrabajo u(*this);
    // The name is read first because the audit row needs it after the product may be gone.
    const auto producto =
        u.cur().uno(QStringLiteral("SELECT nombre FROM productos WHERE id = ?"), {producto_id});
    if (!producto)
        throw ErrorValidacion(QStringLiteral("El producto seleccionado no existe."));

    // Promotions point at the product itself and not at a variant, so the history check of the
    // variants would not find them.
    bool conservar =
        u.cur()
            .uno(QStringLiteral("SELECT 1 FROM promociones WHERE producto_id = ?"), {producto_id})
            .has_value();
    // Takes inactive variants too: one removed earlier because of its sales is just the kind that
    // forces the product to stay.
    const Filas variantes = u.cur().consultar(
        QStringLiteral("SELECT id FROM variantes WHERE producto_id = ?"), {producto_id});
    for (const Fila &v : variantes) {
        // Once there is a reason to keep the product, the remaining variants need no query.
        if (conservar)
            break;
        conservar = variante_con_historia(u.cur(), v.entero(QStringLiteral("id")));
    }
    if (conservar) {
        // The variants are switched off as well, because some reads, such as
        // producto_tiene_variantes, look only at the variant's own flag.
        u.cur().ejecutar(QStringLiteral("UPDATE variantes SET activo = 0 WHERE producto_id = ?"),
                         {producto_id});
        u.cur().ejecutar(QStringLiteral("UPDATE productos SET activo = 0 WHERE id = ?"),
                         {producto_id});
    } else {
        // Variants go before their product, since they refer to it by producto_id.
        u.cur().ejecutar(QStringLiteral("DELETE FROM variantes WHERE producto_id = ?"),
                         {producto_id});
        u.cur().ejecutar(QStringLiteral("DELETE FROM productos WHERE id = ?"), {producto_id});
    }
    _registrar_auditoria(
        u.cur(), empleado_usuario, QStringLiteral("ELIMINAR_PRODUCTO"), QStringLiteral("producto"),
        producto_id, QStringLiteral("Eliminó '%1'").arg(producto->texto(QStringLiteral("nombre"))));
    u.commit();
}

// Also returns a deactivated product, so that old records can still show it. Callers that need an
// active one must look at activo.
std::optional<Fila> Database::obtener_producto(qint64 producto_id)
{
    return conn->uno(QStringLiteral("SELECT * FROM productos WHERE id = ?"), {producto_id});
}

// With campo "nombre" the text is looked for in the name only; with any other value, in the name
// or the category. A null pattern means that no text filter applies.
Filas Database::buscar_productos(const QString &texto, bool solo_activos, const QString &campo,
                                 std::optional<qint64> proveedor_id)
{
    // The condition that is always true lets each filter below start with AND, whichever of them
    // are present.
    QString sql = QStringLiteral("SELECT * FROM productos WHERE 1 = 1");
    // The placeholders are positional, so values must be appended in the same order as their
    // conditions; the category search needs the pattern twice.
    QVariantList p;
    const QString patron = patron_de(texto);
    if (!patron.isNull()) {
        if (campo == QLatin1String("nombre")) {
            sql += QStringLiteral(" AND nombre LIKE ? ESCAPE '\\'");
            p << patron;
        } else {
            sql +=
                QStringLiteral(" AND (nombre LIKE ? ESCAPE '\\' OR categoria LIKE ? ESCAPE '\\')");
            p << patron << patron;
        }
    }
    if (solo_activos)
        sql += QStringLiteral(" AND activo = 1");
    if (proveedor_id) {
        sql += QStringLiteral(" AND proveedor_id = ?");
        p << qlonglong(*proveedor_id);
    }
    sql += QStringLiteral(" ORDER BY nombre COLLATE NOCASE");
    return conn->consultar(sql, p);
}

bool Database::producto_tiene_variantes(qint64 producto_id, bool solo_activas)
{
    const QString sql =
        solo_activas
            ? QStringLiteral("SELECT 1 FROM variantes WHERE producto_id = ? AND activo = 1 LIMIT 1")
            : QStringLiteral("SELECT 1 FROM variantes WHERE producto_id = ? LIMIT 1");
    return conn->uno(sql, {producto_id}).has_value();
}

// ---- Variants ------------------------------------------------------------------------------

qint64 Database::agregar_variante(qint64 producto_id, const QString &talla, const QString &color,
                                  const QString &codigo, std::optional<double> stock,
                                  std::optional<double> stock_minimo,
                                  std::optional<double> precio_venta,
                                  std::optional<double> precio_costo, bool es_ejemplo,
                                  bool controla_stock, bool alerta_stock)
{
    // Cleaning and price checks come before the lock, so bad input is refused without holding up
    // other connections.
    const VarianteLimpia v =
        limpiar_variante(talla, color, codigo, stock, stock_minimo, controla_stock, alerta_stock);
    validar_precios_de_variante(precio_costo, precio_venta);
    // Both checks below and the insert run under this one lock. Otherwise two devices could each
    // find the same talla/color free and both add it.
    CerrojoDeEscritura w(*this);
    // A deactivated product counts as missing here: an active variant under it would be left out
    // of the searches that ask for both flags.
    if (!w.cur().uno(QStringLiteral("SELECT 1 FROM productos WHERE id = ? AND activo = 1"),
                     {producto_id}))
        throw ErrorValidacion(QStringLiteral("El producto seleccionado no existe."));
    validar_par_libre(w.cur(), producto_id, v, std::nullopt);
    w.cur().ejecutar(QStringLiteral("INSERT INTO variantes (producto_id, talla, color, codigo,"
                                    " stock, stock_minimo, controla_stock, alerta_stock,"
                                    " precio_venta, precio_costo, activo, es_ejemplo)"
                                    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)"),
                     {producto_id, v.talla, v.color, v.codigo, v.stock, v.stock_minimo,
                      v.controla ? 1 : 0, v.alerta ? 1 : 0, numero_o_nulo(precio_venta),
                      numero_o_nulo(precio_costo), es_ejemplo ? 1 : 0});
    const qint64 id = w.cur().ultimo_id();
    w.commit();
    return id;
}

// The stock given replaces the stored one outright, so the caller must pass the final figure. For
// a change relative to the current stock, as when 2 units are added, editar_producto_con_variante
// takes the difference instead. The product row is left as it is.
void Database::editar_variante(qint64 variante_id, const QString &talla, const QString &color,
                               const QString &codigo, std::optional<double> stock,
                               std::optional<double> stock_minimo,
                               std::optional<double> precio_venta,
                               std::optional<double> precio_costo, const QString &empleado_usuario,
                               bool controla_stock, bool alerta_stock)
{
    const VarianteLimpia v =
        limpiar_variante(talla, color, codigo, stock, stock_minimo, controla_stock, alerta_stock);
    validar_precios_de_variante(precio_costo, precio_venta);
    CerrojoDeEscritura w(*this);
    // Brings the product's id for the duplicate check and its name for the audit text, and shows
    // at the same time that the variant still exists.
    const auto actual = w.cur().uno(
        QStringLiteral("SELECT v.producto_id, p.nombre AS nombre_producto FROM variantes v"
                       " JOIN productos p ON p.id = v.producto_id WHERE v.id = ?"),
        {variante_id});
    if (!actual)
        throw ErrorValidacion(QStringLiteral("Esa variante ya no existe."));
    // The variant's own id is left out of the search, so that saving it with an unchanged
    // talla/color is not refused.
    validar_par_libre(w.cur(), actual->entero(QStringLiteral("producto_id")), v, variante_id);
    w.cur().ejecutar(QStringLiteral("UPDATE variantes SET talla = ?, color = ?, codigo = ?,"
                                    " stock = ?, stock_minimo = ?, controla_stock = ?,"
                                    " alerta_stock = ?, precio_venta = ?, precio_costo = ?"
                                    " WHERE id = ?"),
                     {v.talla, v.color, v.codigo, v.stock, v.stock_minimo, v.controla ? 1 : 0,
                      v.alerta ? 1 : 0, numero_o_nulo(precio_venta), numero_o_nulo(precio_costo),
                      variante_id});
    // For example: Editó 'Camisa' (M / Azul): código A1, and then the stock. The part in
    // parentheses is dropped when the variant has neither talla nor color.
    QString detalle =
        QStringLiteral("Editó '%1'").arg(actual->texto(QStringLiteral("nombre_producto")));
    const QString desc = _formatear_variante_desc(v.talla, v.color);
    if (!desc.isNull())
        detalle += QStringLiteral(" (%1)").arg(desc);
    // Both values go in with one arg call, which replaces them in a single pass. With two chained
    // calls, a code containing "%2" would be taken for the second placeholder.
    detalle +=
        QStringLiteral(": código %1, stock %2")
            .arg(v.codigo.isNull() ? QStringLiteral("sin código") : v.codigo, texto_corto(v.stock));
    _registrar_auditoria(w.cur(), empleado_usuario, QStringLiteral("EDITAR_VARIANTE"),
                         QStringLiteral("variante"), variante_id, detalle);
    w.commit();
}

// Saves the product and one of its variants as a single change, with one audit row for each; a
// refusal at any point undoes both. The variant's own prices are cleared to NULL, so from then on
// it sells at the product's prices. The product's other variants are not touched.
void Database::editar_producto_con_variante(const EdicionDeProducto &e,
                                            const QString &empleado_usuario)
{
    validar_precios(e.precio_costo, e.precio_venta);
    const QString n = nombre_valido(e.nombre);
    // Needed before the stock is worked out, because the rounding of the new figure depends on the
    // unit.
    const QString unidad = unidad_de_venta(e.unidad_venta);
    // The date is converted before the lock is taken, so that a refusal does not interrupt a
    // transaction already begun.
    const QString caducidad = e.caducidad ? _fecha_de_caducidad(*e.caducidad) : QString();

    CerrojoDeEscritura w(*this);
    const auto actual = w.cur().uno(
        QStringLiteral("SELECT producto_id, stock FROM variantes WHERE id = ?"), {e.variante_id});
    // A variant of another product is refused as if it did not exist; otherwise the edit would
    // change one product's data and another one's variant.
    if (!actual || actual->entero(QStringLiteral("producto_id")) != e.producto_id)
        throw ErrorValidacion(QStringLiteral("Esa variante ya no existe."));
    double stock = actual->numero(QStringLiteral("stock"));
    // The change is added to the stock just read, so a sale made while the form was open is not
    // overwritten: with 10 on opening, 7 now and a change of +5, the result is 12 and not 15. It
    // stops at zero: 3 with a change of -5 gives 0. Without a change, the stored figure goes back
    // as it was.
    if (e.cambio_de_stock)
        stock = std::max(0.0, unidades::redondear(stock + *e.cambio_de_stock, unidad));
    // This cleaning needs the current stock, so it has to wait for the lock, but it still comes
    // before the first write. Switching stock control off here sets the stock to 0, whatever was
    // computed above.
    const VarianteLimpia v = limpiar_variante(e.talla, e.color, e.codigo, stock, e.stock_minimo,
                                              e.controla_stock, e.alerta_stock);

    const qint64 cambiados = w.cur().ejecutar(
        QStringLiteral("UPDATE productos SET nombre = ?, descripcion = ?, categoria = ?,"
                       " tipo_producto = ?, precio_costo = ?, precio_venta = ?, proveedor = ?,"
                       " proveedor_id = ?, clave_prod_serv = ?, clave_unidad = ?,"
                       " unidad_venta = ?, por_empaque = ? WHERE id = ?"),
        {n, e.descripcion, e.categoria, e.tipo_producto, e.precio_costo, e.precio_venta,
         e.proveedor, opcional(e.proveedor_id), limpio_o_nulo(e.clave_prod_serv),
         limpio_o_nulo(e.clave_unidad), unidad, empaque_o_nulo(e.por_empaque), e.producto_id});
    // Same check as in editar_producto, with the difference that the error also gives up the lock.
    if (cambiados == 0)
        throw ErrorValidacion(QStringLiteral("El producto seleccionado no existe."));
    _registrar_auditoria(
        w.cur(), empleado_usuario, QStringLiteral("EDITAR_PRODUCTO"), QStringLiteral("producto"),
        e.producto_id,
        QStringLiteral("Editó '%1' (costo %2, venta %3)")
            .arg(n, formato_dinero(e.precio_costo), formato_dinero(e.precio_venta)));

    // Runs after the product is already updated; if the pair is taken, the exception undoes that
    // update and its audit row too.
    validar_par_libre(w.cur(), e.producto_id, v, e.variante_id);
    // `stock` was read under the write lock, so no other connection has moved it since.
    w.cur().ejecutar(QStringLiteral("UPDATE variantes SET talla = ?, color = ?, codigo = ?,"
                                    " stock = ?, stock_minimo = ?, controla_stock = ?,"
                                    " alerta_stock = ?, precio_venta = NULL, precio_costo = NULL"
                                    " WHERE id = ?"),
                     {v.talla, v.color, v.codigo, v.stock, v.stock_minimo, v.controla ? 1 : 0,
                      v.alerta ? 1 : 0, e.variante_id});
    // A caducidad left out of the edit keeps the stored date; one that is present replaces it,
    // even with NULL when the converted text is null.
    if (e.caducidad)
        w.cur().ejecutar(QStringLiteral("UPDATE variantes SET caducidad = ? WHERE id = ?"),
                         {caducidad, e.variante_id});
    // Uses the new name of the product, already cleaned, whereas editar_variante shows the stored
    // one.
    QString detalle = QStringLiteral("Editó '%1'").arg(n);
    const QString desc = _formatear_variante_desc(v.talla, v.color);
    if (!desc.isNull())
        detalle += QStringLiteral(" (%1)").arg(desc);
    detalle +=
        QStringLiteral(": código %1, stock %2")
            .arg(v.codigo.isNull() ? QStringLiteral("sin código") : v.codigo, texto_corto(v.stock));
    _registrar_auditoria(w.cur(), empleado_usuario, QStringLiteral("EDITAR_VARIANTE"),
                         QStringLiteral("variante"), e.variante_id, detalle);
    w.commit();
}

// The product stays even when its last variant goes. Rows that history refers to are only switched
// off, the same rule that eliminar_producto applies to a whole product.
void Database::eliminar_variante(qint64 variante_id, const QString &empleado_usuario)
{
    UnidadDeTrabajo u(*this);
    // Everything the audit text needs is read now, since after a delete there would be no row to
    // describe.
    const auto v = u.cur().uno(
        QStringLiteral("SELECT v.talla, v.color, v.codigo, p.nombre AS nombre_producto"
                       " FROM variantes v JOIN productos p ON p.id = v.producto_id WHERE v.id = ?"),
        {variante_id});
    if (!v)
        throw ErrorValidacion(QStringLiteral("Esa variante ya no existe."));
    // A deactivated variant keeps its code in the table: variante_por_codigo no longer finds it,
    // but variante_por_codigo_cualquiera does.
    if (variante_con_historia(u.cur(), variante_id))
        u.cur().ejecutar(QStringLiteral("UPDATE variantes SET activo = 0 WHERE id = ?"),
                         {variante_id});
    else
        u.cur().ejecutar(QStringLiteral("DELETE FROM variantes WHERE id = ?"), {variante_id});
    _registrar_auditoria(
        u.cur(), empleado_usuario, QStringLiteral("ELIMINAR_VARIANTE"), QStringLiteral("variante"),
        variante_id,
        QStringLiteral("Eliminó variante (%1) de '%2'")
            .arg(descripcion_para_auditoria(*v), v->texto(QStringLiteral("nombre_producto"))));
    u.commit();
}

// Deactivated variants are returned too, with the effective prices worked out by the shared query.
std::optional<Fila> Database::obtener_variante(qint64 variante_id)
{
    return conn->uno(SQL_VARIANTE_CON_PRODUCTO + QStringLiteral(" WHERE v.id = ?"), {variante_id});
}

// These are the bare variant rows: the prices are the variant's own and may be NULL, with no
// effective ones beside them. SQLite sorts NULL first, so variants without a talla lead the list.
Filas Database::listar_variantes_producto(qint64 producto_id, bool solo_activas)
{
    return conn->consultar(QStringLiteral("SELECT * FROM variantes WHERE producto_id = ?") +
                               (solo_activas ? QStringLiteral(" AND activo = 1") : QString()) +
                               QStringLiteral(" ORDER BY talla, color"),
                           {producto_id});
}

// Asks for the searcher at first use and then keeps it. It is shared by database name, and the
// callers still test the pointer afterwards, so an empty one leads them to the plain statement;
// the next call tries again.
void Database::preparar_busqueda()
{
    if (!_buscador_variantes)
        _buscador_variantes = BuscadorDeVariantes::compartido(db_name);
}

namespace {

// The WHERE of the search statement, its values put in `p`.
QString donde_buscar(const QString &texto, bool solo_activos, std::optional<qint64> proveedor_id,
                     bool solo_nombre, QVariantMap &p)
{
    // Named values are used because :t appears up to five times with one value, and because the
    // caller can add its own to the same map, as pagina_de_inventario does with its limit.
    QString sql = QStringLiteral(" WHERE 1 = 1");
    const QString patron = patron_de(texto);
    if (!patron.isNull()) {
        if (solo_nombre)
            sql += QStringLiteral(" AND p.nombre LIKE :t ESCAPE '\\'");
        else
            sql +=
                QStringLiteral(" AND (p.nombre LIKE :t ESCAPE '\\' OR v.codigo LIKE :t ESCAPE '\\'"
                               " OR p.categoria LIKE :t ESCAPE '\\' OR v.talla LIKE :t ESCAPE '\\'"
                               " OR v.color LIKE :t ESCAPE '\\')");
        p.insert(QStringLiteral("t"), patron);
    }
    // Both flags are needed: a single variant can be switched off while its product stays active.
    if (solo_activos)
        sql += QStringLiteral(" AND v.activo = 1 AND p.activo = 1");
    if (proveedor_id) {
        sql += QStringLiteral(" AND p.proveedor_id = :prov");
        p.insert(QStringLiteral("prov"), qlonglong(*proveedor_id));
    }
    return sql;
}

// The inventory's low-stock test (catalogo_comun::esta_bajo_de_stock) over the stored columns,
// which the schema keeps NOT NULL: in SQL for the statement, in C++ for the copy's rows. The
// tests hold both equal to the screens' rule.
const QString BAJO_EN_EL_INVENTARIO =
    QStringLiteral("(v.controla_stock <> 0 AND v.alerta_stock <> 0 AND v.stock <= v.stock_minimo)");

// Rows of one read share their columns: the four positions are found again only when a row
// comes from another read, not for every row.
class BajoDeStock
{
public:
    // Keeps state between calls, so one object should serve one walk over rows that stay alive.
    // The column list is recognized by its address alone, and a freed list's address could be used
    // again by another read.
    bool operator()(const Fila &f)
    {
        if (&f.columnas() != columnas_) {
            columnas_ = &f.columnas();
            int i = 0;
            // The order of these names fixes the meaning of pos_: 0 control, 1 alert, 2 stock and
            // 3 minimum, as the test below reads them.
            for (const char *nombre : {"controla_stock", "alerta_stock", "stock", "stock_minimo"})
                pos_[i++] = int(columnas_->indexOf(QLatin1String(nombre)));
        }
        // Reaching the minimum already counts as low: stock 2 with minimum 2 is low, 3 is not.
        // This must stay equal to BAJO_EN_EL_INVENTARIO, or the page would be ordered differently
        // depending on which path answered.
        return f.valor(pos_[0]).toDouble() != 0 && f.valor(pos_[1]).toDouble() != 0 &&
               f.valor(pos_[2]).toDouble() <= f.valor(pos_[3]).toDouble();
    }

private:
    // Null at the start, so the first row always looks up its positions.
    const QStringList *columnas_ = nullptr;
    int pos_[4] = {-1, -1, -1, -1};
};

} // namespace

// Tries the shared searcher first and falls back to SQL when it gives no answer. Both take the
// same text, filters and choice of field, so a filter added to one has to be added to the other.
Filas Database::buscar_variantes(const QString &texto, bool solo_activos,
                                 std::optional<qint64> proveedor_id, const QString &campo)
{
    // Any campo other than "nombre" searches name, code, category, talla and color.
    const bool solo_nombre = campo == QLatin1String("nombre");
    preparar_busqueda();
    // No value means that the searcher could not answer; an empty list is a real answer, nothing
    // found, and is returned without asking the database again.
    if (_buscador_variantes)
        if (auto filas =
                _buscador_variantes->buscar(*conn, texto, solo_activos, proveedor_id, solo_nombre))
            return *filas;

    // Inside a transaction, and while the copy is not ready, the statement itself answers with
    // what this connection sees.
    QVariantMap p;
    // donde_buscar also fills p, so the text must be built in its own statement before p is passed
    // on.
    const QString sql = BuscadorDeVariantes::sql_base() +
                        donde_buscar(texto, solo_activos, proveedor_id, solo_nombre, p);
    return conn->consultar(sql + BuscadorDeVariantes::orden(), p);
}

// Gives the first `limite` active variants that match, those low on stock before the others, each
// group in the usual search order. hay_mas says whether any were left out. Both paths below must
// give the same page.
Database::PaginaDeVariantes Database::pagina_de_inventario(const QString &texto, int limite)
{
    PaginaDeVariantes pagina;
    // A limit of 0 or less is raised to 1, since a negative LIMIT means no limit in SQLite and
    // would also spoil the arithmetic of the page.
    limite = std::max(limite, 1);
    preparar_busqueda();
    if (_buscador_variantes)
        if (auto filas = _buscador_variantes->buscar(*conn, texto, true, std::nullopt, false)) {
            // The copy hands over every row found (shared, not copied): a walk picks the page.
            BajoDeStock bajo;
            // The rows that are not low, held back until it is known how much room the low ones
            // leave. It never needs more than a full page.
            Filas resto;
            // The walk goes to the end even with the page full of ordinary rows, because a low one
            // further on must still come before them.
            for (const Fila &f : *filas) {
                if (bajo(f)) {
                    if (pagina.filas.size() < limite)
                        pagina.filas.append(f);
                } else if (resto.size() < limite) {
                    resto.append(f);
                }
            }
            // With a limit of 50 and 12 low rows, the first 38 of the others complete the page.
            // When the low ones already fill it, the count is 0 and nothing is added.
            pagina.filas += resto.mid(0, limite - pagina.filas.size());
            // Compares all the rows found and not those picked, so exactly `limite` matches means
            // there are no more.
            pagina.hay_mas = filas->size() > limite;
            return pagina;
        }

    // One more row than the page tells whether there are more.
    QVariantMap p;
    // The usual order is reused as a second sorting key: what follows its first "BY " is placed
    // after the low-stock test. That text must therefore contain "BY ", with its one space, for
    // the cut of 3 characters to fall in the right place. The test is worth 1 or 0, so DESC puts
    // the low ones first.
    const QString orden = BuscadorDeVariantes::orden();
    const QString sql =
        BuscadorDeVariantes::sql_base() + donde_buscar(texto, true, std::nullopt, false, p) +
        QStringLiteral(" ORDER BY %1 DESC, ").arg(BAJO_EN_EL_INVENTARIO) +
        orden.mid(orden.indexOf(QStringLiteral("BY ")) + 3) + QStringLiteral(" LIMIT :limite");
    // For a page of 50, 51 rows are asked for; if all 51 come, there are more and the last is
    // dropped below.
    p.insert(QStringLiteral("limite"), limite + 1);
    pagina.filas = conn->consultar(sql, p);
    pagina.hay_mas = pagina.filas.size() > limite;
    if (pagina.hay_mas)
        pagina.filas.resize(limite);
    return pagina;
}

// Finds only what can be sold now, with variant and product both active, and brings the effective
// prices. A null code is replaced because a comparison with NULL is never true.
std::optional<Fila> Database::variante_por_codigo(const QString &codigo)
{
    return conn->uno(SQL_VARIANTE_CON_PRODUCTO +
                         QStringLiteral(" WHERE v.codigo = ? AND v.activo = 1 AND p.activo = 1"),
                     {codigo.isNull() ? VACIO : codigo});
}

// Also sees deactivated variants, which still hold their code, so it suits checking whether a code
// is already taken. The row has only the variant's columns, without product data or effective
// prices.
std::optional<Fila> Database::variante_por_codigo_cualquiera(const QString &codigo)
{
    return conn->uno(QStringLiteral("SELECT * FROM variantes WHERE codigo = ?"),
                     {codigo.isNull() ? VACIO : codigo});
}

// Compares the start of each code and does not use LIKE, so "%" and "_" in the prefix are plain
// characters: "ab_" finds "AB_1" but not "ABC1". ?1 is used twice with a single value. Codes of
// deactivated variants are included, as they are still taken.
QStringList Database::codigos_con_prefijo(const QString &prefijo)
{
    QStringList codigos;
    for (const Fila &f : conn->consultar(
             QStringLiteral("SELECT codigo FROM variantes WHERE codigo IS NOT NULL"
                            " AND lower(substr(codigo, 1, length(?1))) = lower(?1)"),
             {prefijo}))
        codigos.append(f.texto(QStringLiteral("codigo")));
    return codigos;
}

namespace {

// The variants low on stock; one text for the list and its count, so both always agree.
const QString DESDE_STOCK_BAJO =
    QStringLiteral(" FROM variantes v JOIN productos p ON p.id = v.producto_id"
                   " WHERE v.activo = 1 AND p.activo = 1 AND v.alerta_stock = 1"
                   " AND v.stock <= v.stock_minimo");

} // namespace

// The lowest stock comes first, and the id breaks ties so that a limited list is the same at each
// call.
Filas Database::productos_stock_bajo(int limite)
{
    const QString sql =
        QStringLiteral("SELECT v.*, p.nombre AS nombre_producto, p.categoria AS categoria,"
                       " p.unidad_venta AS unidad_venta, p.por_empaque AS por_empaque") +
        DESDE_STOCK_BAJO + QStringLiteral(" ORDER BY v.stock, v.id");
    // A limit of 0 or less means the whole list.
    if (limite > 0)
        return conn->consultar(sql + QStringLiteral(" LIMIT ?"), {limite});
    return conn->consultar(sql);
}

// Counts over the same text as the list, so it gives the full number even when the list shown is
// limited.
qint64 Database::contar_stock_bajo()
{
    return conn->escalar(QStringLiteral("SELECT COUNT(*)") + DESDE_STOCK_BAJO).toLongLong();
}

// "M" and "Azul" give "M / Azul"; with one of them blank, only the other is given and no
// separator. With both blank the result is a null text, which callers test with isNull to leave
// the description out.
QString Database::_formatear_variante_desc(const QString &talla, const QString &color)
{
    QStringList partes;
    for (const QString &t : {talla, color})
        if (!t.trimmed().isEmpty())
            partes << t;
    return partes.isEmpty() ? QString() : partes.join(QStringLiteral(" / "));
}

// ---- Own categories ------------------------------------------------------------------------

namespace {

// Never throws: a stored value that is damaged or is not a JSON list counts as no categories at
// all, so the screens that ask for them keep working.
QStringList categorias_de_texto(const QString &guardado)
{
    QStringList lista;
    const Registro leido = Registro::parse(a_std(guardado), nullptr, false);
    if (leido.is_discarded() || !leido.is_array())
        return lista;
    for (const Registro &e : leido) {
        // A wrong entry is skipped by itself and the valid ones around it are kept. Names are
        // returned as stored, without trimming.
        if (!e.is_string())
            continue;
        const QString t = de_std(e.get<std::string>());
        if (!t.trimmed().isEmpty())
            lista << t;
    }
    return lista;
}

// Only for comparing, never stored or shown: two names with the same key count as one category, as
// with "Ropa" and "ROPA", which both give "ropa".
QString clave_sin_acentos(const QString &t)
{
    return _sin_acentos(t).toLower();
}

} // namespace

// Only the categories saved by hand; those that products carry come from categorias_en_uso, and
// the two lists can overlap.
QStringList Database::listar_categorias_propias()
{
    return categorias_de_texto(get_config(CLAVE_CONFIG_CATEGORIAS, VACIO));
}

// A category disappears from this list when its last active product is removed, unless it was also
// saved as an own one.
QStringList Database::categorias_en_uso()
{
    QStringList en_uso;
    for (const Fila &f : conn->consultar(QStringLiteral(
             "SELECT DISTINCT categoria FROM productos WHERE activo = 1 AND categoria IS NOT NULL"
             " AND TRIM(categoria) <> '' ORDER BY categoria COLLATE NOCASE")))
        en_uso << f.texto(QStringLiteral("categoria"));
    return en_uso;
}

// For a person adding a category on purpose: a name that exists already is an error.
QString Database::agregar_categoria_propia(const QString &nombre, const QStringList &existentes)
{
    return _guardar_categoria_propia(nombre, existentes, false);
}

// For a caller that only needs the category to exist: a repeated name is no error, and the
// spelling already in use is returned. Callers should go on with that result and not with the name
// they passed.
QString Database::registrar_categoria_propia(const QString &nombre, const QStringList &existentes)
{
    return _guardar_categoria_propia(nombre, existentes, true);
}

QString Database::_guardar_categoria_propia(const QString &nombre, const QStringList &existentes,
                                            bool tomar_la_existente)
{
    const QString n = nombre.trimmed();
    if (n.isEmpty())
        throw ErrorValidacion(QStringLiteral("Escribe el nombre de la categoría."));
    // Counts whole characters. QString::size would count two for an emoji, so 30 of them would be
    // refused as 60.
    if (n.toUcs4().size() > 30)
        throw ErrorValidacion(
            QStringLiteral("El nombre de la categoría es demasiado largo (máximo 30 caracteres)."));

    // The list is read and written back whole: the lock keeps a category that another device
    // adds in between from being lost, and decides which of two devices adding the same one at
    // once wrote it first.
    CerrojoDeEscritura w(*this);
    // Read through the connection that holds the lock and not through get_config, so that the list
    // is the one this transaction will replace.
    const auto fila = w.cur().uno(QStringLiteral("SELECT valor FROM config WHERE clave = ?"),
                                  {CLAVE_CONFIG_CATEGORIAS});
    QStringList propias =
        categorias_de_texto(fila ? fila->texto(QStringLiteral("valor"), VACIO) : VACIO);
    const QString clave = clave_sin_acentos(n);
    // The caller's names are looked at before the saved ones, so if both have the category, the
    // caller's spelling is the one reported or returned. For example, registering "ROPA" when
    // "Ropa" exists gives back "Ropa".
    for (const QString &ya : existentes + propias)
        if (clave_sin_acentos(ya) == clave) {
            if (!tomar_la_existente)
                throw ErrorValidacion(QStringLiteral("La categoría «%1» ya existe.").arg(ya));
            // Nothing to write; ending the unit normally leaves a caller's open transaction
            // (a phone operation) as it was, where a refusal would have rolled it back.
            w.commit();
            return ya;
        }

    // Only the saved categories are written back, never `existentes`, which serve for the
    // comparison alone.
    propias << n;
    Registro lista = Registro::array();
    for (const QString &c : std::as_const(propias))
        lista.push_back(a_std(c));
    // Handles the first category, when the config row does not exist yet, and the later ones in
    // one statement.
    w.cur().ejecutar(QStringLiteral("INSERT INTO config (clave, valor) VALUES (?, ?)"
                                    " ON CONFLICT(clave) DO UPDATE SET valor = excluded.valor"),
                     {CLAVE_CONFIG_CATEGORIAS, de_std(json_con_espacios(lista, false))});
    w.commit();
    // The trimmed name, exactly as saved, so the caller can select it in its list.
    return n;
}
