// School-list packages: ready-made lists of catalogue articles with an optional scanner code and
// an optional special price. A package has no stock; a sale records the articles it brought.
#include "database/database.h"
#include "nucleo/numeros.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace {

// Trims the name and refuses one that is empty or only blanks, so " Kit " is kept as "Kit". Adding
// and editing both call it before they take the write lock, so a bad name fails without holding up
// other connections.
QString nombre_de_paquete(const QString &nombre)
{
    const QString limpio = nombre.trimmed();
    if (limpio.isEmpty())
        throw ErrorValidacion(QStringLiteral("El nombre del paquete es obligatorio."));
    return limpio;
}

// Writes the audit sentence for both adding and editing. Verb "Armó", name "Kit", 3 articles and
// no price give "Armó el paquete 'Kit' (3 artículo(s))". The callers pass the size of the merged
// list, so the number counts different variants, not units. The three-argument arg() replaces in
// one pass, so a name holding "%3" stays as typed.
QString detalle_de_paquete(const QString &verbo, const QString &nombre, qsizetype articulos,
                           std::optional<double> precio_especial)
{
    QString detalle = QStringLiteral("%1 el paquete '%2' (%3 artículo(s)")
                          .arg(verbo, nombre, QString::number(articulos));
    if (precio_especial)
        detalle += QStringLiteral(", a ") + formato_dinero(*precio_especial);
    return detalle + QLatin1Char(')');
}

// Inserts one row per pair in list order, and the readers below sort by pd.id to give that order
// back. It works on the caller's cursor, so the rows belong to the same transaction as the package
// row.
void escribir_articulos(Conexion &cur, qint64 paquete_id,
                        const QList<std::pair<qint64, double>> &articulos)
{
    for (const auto &[variante_id, cantidad] : articulos)
        cur.ejecutar(
            QStringLiteral("INSERT INTO paquete_detalle (paquete_id, variante_id, cantidad) "
                           "VALUES (?, ?, ?)"),
            {qlonglong(paquete_id), qlonglong(variante_id), cantidad});
}

// An empty QVariant stands for "no special price", the same form that _precio_especial accepts as
// none.
QVariant precio_o_nulo(std::optional<double> precio)
{
    return precio ? QVariant(*precio) : QVariant();
}

} // namespace

// Has three outcomes: no value for null or empty text, an exception for anything that is not a
// usable price, or a price already rounded to two decimals and above zero.
std::optional<double> Database::_precio_especial(const QVariant &precio_especial)
{
    if (!precio_especial.isValid() || precio_especial.isNull())
        return std::nullopt;
    // Only the empty text means "no special price" besides null; blanks are a price not typed
    // right, and are refused with the same sentence as any other text that is no number.
    if (precio_especial.typeId() == QMetaType::QString && precio_especial.toString().isEmpty())
        return std::nullopt;
    const std::optional<double> leido = a_numero(precio_especial);
    if (!leido || !std::isfinite(*leido))
        throw ErrorValidacion(QStringLiteral("El precio del paquete tiene que ser un número."));
    // Rounding comes before the test for zero. A typed 0.004 is above zero but rounds to 0.00, and
    // a stored zero would be taken by listar_paquetes for a package without a special price.
    const double precio = redondear2(*leido);
    if (!(precio > 0))
        throw ErrorValidacion(QStringLiteral("El precio del paquete debe ser mayor a cero."));
    return precio;
}

// Checks each article and merges repeated variants, stopping at the first bad one. It reads the
// catalogue through the caller's cursor, so the callers take the write lock first and the articles
// cannot change before they are written.
QList<std::pair<qint64, double>>
Database::_articulos_de_paquete(Conexion &cur, const QList<ArticuloPaquete> &articulos)
{
    QList<std::pair<qint64, double>> unidos;
    for (const auto &[variante_id, cantidad_dada] : articulos) {
        // The finite test is needed besides the one for zero, because infinity is greater than
        // zero and would pass it.
        const std::optional<double> cantidad = a_numero(cantidad_dada);
        if (!cantidad || !std::isfinite(*cantidad))
            throw ErrorValidacion(
                QStringLiteral("La cantidad de cada artículo tiene que ser un número."));
        if (!(*cantidad > 0))
            throw ErrorValidacion(
                QStringLiteral("La cantidad de cada artículo debe ser mayor a cero."));
        // Both the variant and its product must be active. Since editing sends the whole list
        // again, a package that still holds a retired article cannot be saved until that article
        // is taken out.
        const auto vigente =
            cur.uno(QStringLiteral("SELECT v.id FROM variantes v JOIN productos p ON "
                                   "p.id = v.producto_id WHERE v.id = ? AND v.activo = 1 "
                                   "AND p.activo = 1"),
                    {qlonglong(variante_id)});
        if (!vigente)
            throw ErrorValidacion(
                QStringLiteral("Uno de los artículos ya no está en el inventario."));
        // A repeated variant adds to its first entry, which keeps its place: (7, 2), (9, 1), (7,
        // 3) becomes (7, 5), (9, 1). The capture copies the id under a new name because a C++17
        // lambda cannot capture a structured binding directly.
        auto ya = std::find_if(unidos.begin(), unidos.end(),
                               [id = variante_id](const auto &a) { return a.first == id; });
        if (ya != unidos.end())
            ya->second += *cantidad;
        else
            unidos.append({variante_id, *cantidad});
    }
    if (unidos.isEmpty())
        throw ErrorValidacion(QStringLiteral("Agrega al menos un artículo al paquete."));
    return unidos;
}

// Returns the trimmed code, or a null string when there is none, and throws if the code is taken.
// An edit passes its own package id so that it can keep the code it already has.
QString Database::_codigo_de_paquete(Conexion &cur, const QString &codigo,
                                     std::optional<qint64> paquete_id)
{
    const QString limpio = codigo.trimmed();
    if (limpio.isEmpty())
        return QString();
    // Any variant counts, active or not: the scanner could not tell the two apart.
    if (cur.uno(QStringLiteral("SELECT id FROM variantes WHERE codigo = ?"), {limpio}))
        throw ErrorValidacion(QStringLiteral("Ese código ya es de un producto: al pasarlo por el "
                                             "lector no se sabría cuál de los dos es."));
    // In SQLite, IS NOT treats null as a value: with a null parameter the test holds for every
    // stored id, so a new package is compared with all of them. With <> the result would be null
    // and a clash would go unnoticed.
    if (cur.uno(QStringLiteral("SELECT id FROM paquetes WHERE codigo = ? AND id IS NOT ?"),
                {limpio, opcional(paquete_id)}))
        throw ErrorValidacion(QStringLiteral("Ya hay otro paquete con ese código."));
    return limpio;
}

// Checks what needs no database first, then validates the articles and the code under the write
// lock, and writes the package, its articles and the audit row in one transaction. Returns the id
// of the new package.
qint64 Database::agregar_paquete(const QString &nombre, const QList<ArticuloPaquete> &articulos,
                                 const QString &codigo, const QVariant &precio_especial,
                                 const QString &empleado_usuario, bool es_ejemplo)
{
    const QString limpio = nombre_de_paquete(nombre);
    const std::optional<double> precio = _precio_especial(precio_especial);

    // The code is tested against the variants, which another connection could be writing:
    // the write lock comes before the reads.
    auto w = _escritura_inmediata();
    const auto unidos = _articulos_de_paquete(w.cur(), articulos);
    const QString codigo_limpio = _codigo_de_paquete(w.cur(), codigo);
    w.cur().ejecutar(
        QStringLiteral("INSERT INTO paquetes (nombre, codigo, precio_especial, activo, es_ejemplo) "
                       "VALUES (?, ?, ?, 1, ?)"),
        {limpio, codigo_limpio, precio_o_nulo(precio), es_ejemplo ? 1 : 0});
    // Read before the article rows go in, since each later insert changes the connection's last
    // id.
    const qint64 id = w.cur().ultimo_id();
    escribir_articulos(w.cur(), id, unidos);
    _registrar_auditoria(w.cur(), empleado_usuario, QStringLiteral("AGREGAR_PAQUETE"),
                         QStringLiteral("paquete"), id,
                         detalle_de_paquete(QStringLiteral("Armó"), limpio, unidos.size(), precio));
    w.commit();
    return id;
}

// Replaces the name, code, price and whole article list, so the caller must pass everything and
// not just what changed. The id and the es_ejemplo mark stay as they were.
void Database::editar_paquete(qint64 paquete_id, const QString &nombre,
                              const QList<ArticuloPaquete> &articulos, const QString &codigo,
                              const QVariant &precio_especial, const QString &empleado_usuario)
{
    const QString limpio = nombre_de_paquete(nombre);
    const std::optional<double> precio = _precio_especial(precio_especial);

    auto w = _escritura_inmediata();
    // Tested under the write lock, so the package cannot be deleted by another connection between
    // this check and the UPDATE. An inactive package counts as gone.
    if (!w.cur().uno(QStringLiteral("SELECT id FROM paquetes WHERE id = ? AND activo = 1"),
                     {qlonglong(paquete_id)}))
        throw ErrorValidacion(QStringLiteral("Ese paquete ya no existe."));
    const auto unidos = _articulos_de_paquete(w.cur(), articulos);
    const QString codigo_limpio = _codigo_de_paquete(w.cur(), codigo, paquete_id);
    w.cur().ejecutar(
        QStringLiteral(
            "UPDATE paquetes SET nombre = ?, codigo = ?, precio_especial = ? WHERE id = ?"),
        {limpio, codigo_limpio, precio_o_nulo(precio), qlonglong(paquete_id)});
    // The old list is dropped and written anew instead of compared, which also stores any change
    // of order. The new list has passed its checks by now.
    w.cur().ejecutar(QStringLiteral("DELETE FROM paquete_detalle WHERE paquete_id = ?"),
                     {qlonglong(paquete_id)});
    escribir_articulos(w.cur(), paquete_id, unidos);
    _registrar_auditoria(
        w.cur(), empleado_usuario, QStringLiteral("EDITAR_PAQUETE"), QStringLiteral("paquete"),
        paquete_id, detalle_de_paquete(QStringLiteral("Editó"), limpio, unidos.size(), precio));
    w.commit();
}

// Removes the rows for good instead of clearing activo. The name is read first because the audit
// sentence needs it once the row is gone. Unlike editing, the lookup does not ask for activo = 1,
// so an inactive package can be deleted too.
void Database::eliminar_paquete(qint64 paquete_id, const QString &empleado_usuario)
{
    UnidadDeTrabajo u(*this);
    const auto paquete = u.cur().uno(QStringLiteral("SELECT nombre FROM paquetes WHERE id = ?"),
                                     {qlonglong(paquete_id)});
    if (!paquete)
        throw ErrorValidacion(QStringLiteral("Ese paquete ya no existe."));
    // The articles go before their package, so no detail row is ever left pointing at a missing
    // one.
    u.cur().ejecutar(QStringLiteral("DELETE FROM paquete_detalle WHERE paquete_id = ?"),
                     {qlonglong(paquete_id)});
    u.cur().ejecutar(QStringLiteral("DELETE FROM paquetes WHERE id = ?"), {qlonglong(paquete_id)});
    _registrar_auditoria(
        u.cur(), empleado_usuario, QStringLiteral("ELIMINAR_PAQUETE"), QStringLiteral("paquete"),
        paquete_id,
        QStringLiteral("Eliminó el paquete '%1'").arg(paquete->texto(QStringLiteral("nombre"))));
    u.commit();
}

// Gives each article with all its variant columns plus the product data. Retired articles are
// listed too, with vigente = 0, so the caller has to look at that flag. The effective prices fall
// back to the product's only when the variant's is null; a variant price of 0 is kept.
Filas Database::articulos_de_paquete(qint64 paquete_id)
{
    return conn->consultar(
        QStringLiteral(
            "SELECT v.*, pd.cantidad AS cantidad, p.nombre AS nombre_producto, p.categoria AS "
            "categoria, "
            "p.unidad_venta AS unidad_venta, p.por_empaque AS por_empaque, "
            "CASE WHEN v.activo = 1 AND p.activo = 1 THEN 1 ELSE 0 END AS vigente, "
            "COALESCE(v.precio_venta, p.precio_venta) AS precio_venta_efectivo, "
            "COALESCE(v.precio_costo, p.precio_costo) AS precio_costo_efectivo "
            "FROM paquete_detalle pd JOIN variantes v ON v.id = pd.variante_id "
            "JOIN productos p ON p.id = v.producto_id WHERE pd.paquete_id = ? ORDER BY pd.id"),
        {qlonglong(paquete_id)});
}

// Trims the scanned text the way _codigo_de_paquete does when saving, so stray blanks do not spoil
// the match. Blank text is answered without a query.
std::optional<Fila> Database::paquete_por_codigo(const QString &codigo)
{
    const QString limpio = codigo.trimmed();
    if (limpio.isEmpty())
        return std::nullopt;
    return conn->uno(QStringLiteral("SELECT * FROM paquetes WHERE codigo = ? AND activo = 1"),
                     {limpio});
}

// Lists the active packages whose name or code contains the text, then adds three computed fields
// to each row: articulos, precio_normal and precio. A second query brings the articles of all of
// them, which avoids one query per package.
Filas Database::listar_paquetes(const QString &texto)
{
    // Blank text gives the pattern "%%", which matches any name, so the whole list comes back.
    // Both queries share this pattern and must keep the same filter, or a listed package would
    // show no articles.
    const QVariantMap patron{
        {QStringLiteral("t"), QStringLiteral("%") + texto.trimmed() + QStringLiteral("%")}};
    Filas paquetes = conn->consultar(QStringLiteral("SELECT * FROM paquetes WHERE activo = 1 AND "
                                                    "(nombre LIKE :t OR codigo LIKE :t) "
                                                    "ORDER BY nombre COLLATE NOCASE, id"),
                                     patron);
    // Every article of the listed packages in one pass, in stored order.
    const Filas articulos = conn->consultar(
        QStringLiteral(
            "SELECT pd.paquete_id AS paquete_id, pd.cantidad AS cantidad, "
            "CASE WHEN v.activo = 1 AND p.activo = 1 THEN 1 ELSE 0 END AS vigente, "
            "COALESCE(v.precio_venta, p.precio_venta) AS precio_venta_efectivo "
            "FROM paquete_detalle pd JOIN paquetes pq ON pq.id = pd.paquete_id "
            "JOIN variantes v ON v.id = pd.variante_id JOIN productos p ON p.id = v.producto_id "
            "WHERE pq.activo = 1 AND (pq.nombre LIKE :t OR pq.codigo LIKE :t) "
            "ORDER BY pd.paquete_id, pd.id"),
        patron);
    // The running totals of one package. The zero defaults matter, because they are what a package
    // without article rows ends up with.
    struct Suma
    {
        qint64 articulos = 0;
        double normal = 0.0;
    };
    QHash<qint64, Suma> sumas;
    for (const Fila &a : articulos) {
        Suma &s = sumas[a.entero(QStringLiteral("paquete_id"))];
        ++s.articulos;
        // A retired article is counted but adds no money: 2 at 10.00 in force and 1 at 5.00
        // retired give 2 articles and a normal price of 20.00.
        if (a.entero(QStringLiteral("vigente")) == 1)
            s.normal += a.numero(QStringLiteral("cantidad")) *
                        a.numero(QStringLiteral("precio_venta_efectivo"));
    }
    for (Fila &paquete : paquetes) {
        const Suma s = sumas.value(paquete.entero(QStringLiteral("id")));
        // Rounded once, after adding. Three lines of 0.25 at 1.05 add up to 0.7875, which gives
        // 0.79; rounding each line to 0.26 first would give 0.78.
        const double normal = redondear2(s.normal);
        const double especial = paquete.numero(QStringLiteral("precio_especial"));
        paquete.poner(QStringLiteral("articulos"), qlonglong(s.articulos));
        paquete.poner(QStringLiteral("precio_normal"), normal);
        // Zero can mean "no special price" here because _precio_especial refuses any price that
        // rounds to zero.
        paquete.poner(QStringLiteral("precio"), especial != 0.0 ? especial : normal);
    }
    return paquetes;
}
