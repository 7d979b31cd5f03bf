// Services sold at the counter without stock (copies, prints, binding), with a price of one and
// optional volume prices: from a given quantity on, every unit of the line costs less.
#include "database/database.h"
#include "nucleo/numeros.h"

#include <algorithm>
#include <cmath>

namespace {

// No filter on activo, so obtener_servicio and precio_de_servicio still find a service that
// eliminar_servicio has withdrawn.
const QString SQL_SERVICIO = QStringLiteral("SELECT * FROM servicios WHERE id = ?");

// Blanks at the ends are cut before the test, so a name of spaces alone throws, and both writers
// store the trimmed form.
QString nombre_de_servicio(const QString &nombre)
{
    const QString limpio = nombre.trimmed();
    if (limpio.isEmpty())
        throw ErrorValidacion(QStringLiteral("El nombre del servicio es obligatorio."));
    return limpio;
}

// The finite test stops infinity, which would pass the comparison with zero. The price comes back
// as given, without the rounding that range prices get.
double costo_de_servicio(std::optional<double> costo)
{
    if (!costo || !std::isfinite(*costo) || !(*costo > 0))
        throw ErrorValidacion(QStringLiteral("El precio del servicio debe ser mayor a cero."));
    return *costo;
}

} // namespace

Filas Database::listar_servicios()
{
    return conn->consultar(QStringLiteral(
        "SELECT * FROM servicios WHERE activo = 1 ORDER BY nombre COLLATE NOCASE, id"));
}

// Blank text leaves the pattern "%%", which matches any name, so an empty search lists the active
// services just as listar_servicios does.
Filas Database::buscar_servicios(const QString &texto)
{
    return conn->consultar(
        QStringLiteral("SELECT * FROM servicios WHERE activo = 1 AND nombre LIKE ? "
                       "ORDER BY nombre COLLATE NOCASE, id"),
        {QStringLiteral("%") + texto.trimmed() + QStringLiteral("%")});
}

std::optional<Fila> Database::obtener_servicio(qint64 servicio_id)
{
    return conn->uno(SQL_SERVICIO, {qlonglong(servicio_id)});
}

// Checks each range by itself, then sorts and compares neighbours, so the caller may give them in
// any order. With a price of one of 1.00, (100, 0.50) and (20, 0.80) come back as 20 then 100;
// (100, 0.90) beside (20, 0.80) throws, since the price would rise with the quantity. An empty
// list passes and returns empty.
RangosDeVolumen Database::_rangos_de_volumen(double costo, const QList<RangoDado> &volumen)
{
    RangosDeVolumen rangos;
    for (const auto &[desde_dado, precio_dado] : volumen) {
        const std::optional<double> desde = a_numero(desde_dado);
        const std::optional<double> precio = a_numero(precio_dado);
        // The size limit comes before the conversion to qint64 further down, which is undefined
        // for a double outside that type's range.
        if (!desde || !precio || !std::isfinite(*desde) || !std::isfinite(*precio) ||
            std::fabs(*desde) > 9.0e15)
            throw ErrorValidacion(QStringLiteral("Cada rango lleva desde cuántas y a qué precio."));
        if (*desde < 2 || std::floor(*desde) != *desde)
            throw ErrorValidacion(QStringLiteral("Un rango empieza desde 2 o más, en números "
                                                 "enteros: de 1 es el precio del servicio."));
        // Checked as it is kept, to four decimals, so no range is stored at a price of zero.
        const double guardado = redondear_decimales(*precio, 4);
        // A price of 0.00004 is above zero as typed but rounds to 0.0000, and is refused here.
        if (!(guardado > 0))
            throw ErrorValidacion(QStringLiteral("El precio de un rango debe ser mayor a cero."));
        rangos << RangoDeVolumen{qint64(*desde), guardado};
    }
    std::sort(rangos.begin(), rangos.end());

    // The price of one acts as a range starting at 1, so the first real range is held to the same
    // rule as the rest. Equal prices pass; only a rise throws.
    qint64 desde_anterior = 1;
    double precio_anterior = costo;
    for (const auto &[desde, precio] : rangos) {
        // Comparing with the previous start alone is enough to find duplicates because the list is
        // sorted.
        if (desde == desde_anterior)
            throw ErrorValidacion(QStringLiteral("Hay dos rangos que empiezan en %1.").arg(desde));
        if (precio > precio_anterior)
            throw ErrorValidacion(
                QStringLiteral(
                    "De %1 en adelante (%2) no puede costar más que antes (%3): el precio "
                    "por volumen baja con la cantidad.")
                    .arg(QString::number(desde), formato_dinero(precio),
                         formato_dinero(precio_anterior)));
        desde_anterior = desde;
        precio_anterior = precio;
    }
    return rangos;
}

// Replaces the whole set: the old rows go first, and an empty list leaves the service with its
// price of one only. It writes through the caller's cursor and doesn't commit, so the ranges
// belong to the same unit of work as the service row.
void Database::_escribir_rangos(Conexion &cur, qint64 servicio_id, const RangosDeVolumen &rangos)
{
    cur.ejecutar(QStringLiteral("DELETE FROM servicio_precios WHERE servicio_id = ?"),
                 {qlonglong(servicio_id)});
    for (const auto &[desde, precio] : rangos)
        cur.ejecutar(
            QStringLiteral(
                "INSERT INTO servicio_precios (servicio_id, desde, precio) VALUES (?, ?, ?)"),
            {qlonglong(servicio_id), double(desde), precio});
}

// All input is checked before the unit of work opens, so a bad name, price or range throws with
// nothing written. Here a missing volumen and an empty one mean the same, unlike in
// editar_servicio.
qint64 Database::agregar_servicio(const QString &nombre, std::optional<double> costo,
                                  bool es_ejemplo, const std::optional<QList<RangoDado>> &volumen)
{
    const QString limpio = nombre_de_servicio(nombre);
    const double precio = costo_de_servicio(costo);
    const RangosDeVolumen rangos = _rangos_de_volumen(precio, volumen.value_or(QList<RangoDado>()));

    UnidadDeTrabajo u(*this);
    u.cur().ejecutar(
        QStringLiteral(
            "INSERT INTO servicios (nombre, costo, activo, es_ejemplo) VALUES (?, ?, 1, ?)"),
        {limpio, precio, es_ejemplo ? 1 : 0});
    // Taken before the ranges are written, because those inserts go through the same cursor.
    const qint64 id = u.cur().ultimo_id();
    _escribir_rangos(u.cur(), id, rangos);
    u.commit();
    return id;
}

// A missing volumen keeps the stored ranges, an empty list deletes them and a filled one replaces
// them.
void Database::editar_servicio(qint64 servicio_id, const QString &nombre,
                               std::optional<double> costo,
                               const std::optional<QList<RangoDado>> &volumen)
{
    const QString limpio = nombre_de_servicio(nombre);
    const double precio = costo_de_servicio(costo);
    RangosDeVolumen rangos;
    if (volumen) {
        rangos = _rangos_de_volumen(precio, *volumen);
    } else {
        // The stored ranges must still hold under the new price of one.
        QList<RangoDado> guardados;
        for (const auto &[desde, precio_rango] : precios_por_volumen(servicio_id))
            guardados << RangoDado{qlonglong(desde), precio_rango};
        // Called only for its exceptions; the result is dropped. With a stored range of 20 at
        // 0.80, lowering the price of one to 0.70 throws here, before anything is updated.
        _rangos_de_volumen(precio, guardados);
    }

    UnidadDeTrabajo u(*this);
    u.cur().ejecutar(QStringLiteral("UPDATE servicios SET nombre = ?, costo = ? WHERE id = ?"),
                     {limpio, precio, qlonglong(servicio_id)});
    // Without volumen, rangos is still empty, and writing it would erase the stored ranges.
    if (volumen)
        _escribir_rangos(u.cur(), servicio_id, rangos);
    u.commit();
}

RangosDeVolumen Database::precios_por_volumen(qint64 servicio_id)
{
    RangosDeVolumen rangos;
    for (const Fila &f :
         conn->consultar(QStringLiteral("SELECT desde, precio FROM servicio_precios "
                                        "WHERE servicio_id = ? ORDER BY desde"),
                         {qlonglong(servicio_id)}))
        rangos << RangoDeVolumen{qint64(f.numero(QStringLiteral("desde"))),
                                 f.numero(QStringLiteral("precio"))};
    return rangos;
}

// Takes the range with the highest start that the quantity reaches. With ranges 20 at 0.80 and 100
// at 0.50, 19 units pay the service's costo, 20 pay 0.80 each and 150 pay 0.50 each. A missing
// quantity counts as 0, below the lowest start allowed, so it gives the price of one.
double Database::precio_de_servicio(qint64 servicio_id, std::optional<double> cantidad)
{
    const auto servicio = conn->uno(SQL_SERVICIO, {qlonglong(servicio_id)});
    if (!servicio)
        throw ErrorValidacion(QStringLiteral("Ese servicio ya no existe."));
    const auto rango =
        conn->uno(QStringLiteral("SELECT precio FROM servicio_precios WHERE servicio_id = ? "
                                 "AND desde <= ? ORDER BY desde DESC LIMIT 1"),
                  {qlonglong(servicio_id), cantidad.value_or(0.0)});
    if (rango)
        return rango->numero(QStringLiteral("precio"));
    return servicio->numero(QStringLiteral("costo"));
}

// The row and its ranges stay in place: the service leaves both listings but can still be read and
// priced by id.
void Database::eliminar_servicio(qint64 servicio_id)
{
    UnidadDeTrabajo u(*this);
    u.cur().ejecutar(QStringLiteral("UPDATE servicios SET activo = 0 WHERE id = ?"),
                     {qlonglong(servicio_id)});
    u.commit();
}
