// Stock entries and exits made by hand (inventory screen, movements screen, tablet, phone), the
// movement log they leave, and the receiving rule of expiry dates that entries and purchases share.
#include "database/database.h"
#include "database/movimientos_internos.h"
#include "database/busqueda_texto.h"
#include "nucleo/numeros.h"
#include "nucleo/unidades.h"
#include "database/utilidades.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

using movimientos_internos::filtro_periodo;
using movimientos_internos::FiltroPeriodo;

namespace {

// Monday of ISO week `semana` of `anio` plus `dia` − 1 days; invalid when the week does not exist.
QString texto_de_cantidad(const QVariant &v)
{
    // A double goes through texto_corto, as the requested amount does in the insufficient-stock
    // message, so both figures read alike; any other type keeps the variant's own text.
    if (v.typeId() == QMetaType::Double)
        return texto_corto(v.toDouble());
    return v.toString();
}

} // namespace


// Runs on the caller's connection and neither opens nor commits a transaction, so the log row
// stands or falls with the stock change made beside it.
qint64 Database::_insertar_movimiento_inventario(Conexion &cur, qint64 variante_id,
                                                 const QString &nombre_producto,
                                                 const QString &variante_desc, const QString &tipo,
                                                 double cantidad, const QString &motivo,
                                                 const QString &empleado_usuario)
{
    // Product name and description are stored as text, so the log can be listed without joining
    // the catalogue. An empty variante_desc becomes NULL, while motivo and empleado_usuario become
    // NULL only when the string is null.
    cur.ejecutar(QStringLiteral("INSERT INTO movimientos_inventario (fecha, variante_id, "
                                "nombre_producto, variante_desc, tipo, cantidad, motivo, "
                                "empleado_usuario) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                 {ahora_texto(), variante_id, nombre_producto,
                  variante_desc.isEmpty() ? QVariant() : QVariant(variante_desc), tipo, cantidad,
                  motivo.isNull() ? QVariant() : QVariant(motivo.trimmed()),
                  empleado_usuario.isNull() ? QVariant() : QVariant(empleado_usuario)});
    return cur.ultimo_id();
}

// Arguments are checked before the write lock is taken, and the variant's own conditions under it.
// The stock update and its log row are then committed together, and the id of the log row is
// returned.
qint64 Database::registrar_movimiento_inventario(qint64 variante_id, const QString &tipo,
                                                 std::optional<double> cantidad,
                                                 const QString &motivo,
                                                 const QString &empleado_usuario,
                                                 const QVariant &caducidad, bool se_pidio_caducidad)
{
    // Case and outer spaces are forgiven: " entrada " becomes "ENTRADA", and that normal form is
    // what the log stores.
    const QString clase = tipo.trimmed().toUpper();
    if (clase != QLatin1String("ENTRADA") && clase != QLatin1String("SALIDA"))
        throw ErrorValidacion(QStringLiteral("Tipo de movimiento inválido."));
    // Covers a missing amount, infinities, NaN, zero and negatives; the direction comes from the
    // type, never from the sign.
    if (!cantidad || !std::isfinite(*cantidad) || !(*cantidad > 0))
        throw ErrorValidacion(QStringLiteral("La cantidad debe ser mayor a cero."));
    const QString leida = _fecha_de_caducidad(caducidad);
    const QVariant fecha = leida.isNull() ? QVariant() : QVariant(leida);

    // The stock is read and written under one write lock, taken before the read, so that a sale
    // or an entry committed by another connection in between is never written over.
    auto w = _escritura_inmediata();
    // The inner join makes a variant without its product row count as not existing.
    const auto v = w.cur().uno(
        QStringLiteral("SELECT v.stock, v.controla_stock, v.talla, v.color, "
                       "p.nombre AS nombre_producto, p.unidad_venta "
                       "FROM variantes v JOIN productos p ON p.id = v.producto_id WHERE v.id = ?"),
        {variante_id});
    if (!v)
        throw ErrorValidacion(QStringLiteral("El producto no existe."));
    const QString nombre = v->texto(QStringLiteral("nombre_producto"));
    if (v->entero(QStringLiteral("controla_stock")) != 1)
        throw ErrorValidacion(
            QStringLiteral(
                "'%1' está marcado como «Omitir stock»: no se le lleva cuenta de piezas, "
                "así que no admite entradas ni salidas. Si quieres llevarle inventario, "
                "cámbiale el stock mínimo en Editar Producto.")
                .arg(nombre));
    const double stock = v->numero(QStringLiteral("stock"));
    const bool entrada = clase == QLatin1String("ENTRADA");
    // Taking out exactly what is there is allowed: with 3 in stock, an exit of 3 leaves 0 and an
    // exit of 4 is refused.
    if (!entrada && *cantidad > stock)
        throw ErrorValidacion(
            QStringLiteral("Stock insuficiente. Disponible: %1, solicitado: %2")
                .arg(texto_de_cantidad((*v)[QStringLiteral("stock")]), texto_corto(*cantidad)));

    // Rounding to the unit's precision keeps binary residue out of the stored stock: 0.3 − 0.1
    // gives 0.19999999999999998 as doubles. The log row below takes the amount as requested.
    const double nuevo = unidades::redondear(entrada ? stock + *cantidad : stock - *cantidad,
                                             v->texto(QStringLiteral("unidad_venta")));
    // The flag tells a date that was asked for and left blank (null here) from one never asked
    // for. This runs in the same transaction, while the row still holds the stock from before the
    // entry.
    if (entrada && se_pidio_caducidad)
        _caducidad_al_recibir(w.cur(), variante_id, fecha.toString());
    w.cur().ejecutar(QStringLiteral("UPDATE variantes SET stock = ? WHERE id = ?"),
                     {nuevo, variante_id});
    const qint64 id = _insertar_movimiento_inventario(w.cur(), variante_id, nombre,
                                                      utilidades::descripcion_de_variante(*v),
                                                      clase, *cantidad, motivo, empleado_usuario);
    w.commit();
    return id;
}

Filas Database::listar_movimientos_inventario(const QString &fecha_inicio, const QString &fecha_fin,
                                              const QString &texto, int limite)
{
    // The filter's SQL is appended right after "WHERE 1 = 1", so each fragment must bring its own
    // leading AND.
    FiltroPeriodo f = filtro_periodo(QStringLiteral("fecha"), fecha_inicio, fecha_fin);
    busqueda_texto::contiene_en(f.sql, f.parametros, texto,
                                {QStringLiteral("nombre_producto"), QStringLiteral("variante_desc"),
                                 QStringLiteral("tipo"), QStringLiteral("motivo"),
                                 QStringLiteral("empleado_usuario")});
    // Parameters are positional: period first, then text, then the limit, in the order their
    // placeholders appear. SQLite reads a negative limit as no limit.
    f.parametros << limite;
    // The id settles the order of movements that share the same fecha, newest first.
    return conn->consultar(QStringLiteral("SELECT * FROM movimientos_inventario WHERE 1 = 1") +
                               f.sql + QStringLiteral(" ORDER BY fecha DESC, id DESC LIMIT ?"),
                           f.parametros);
}
