// Stock entries and exits made by hand (inventory screen, movements screen, tablet, phone), the
// movement log they leave, and the receiving rule of expiry dates that entries and purchases share.
#include "database/database.h"
#include "database/movimientos_internos.h"
#include "numeros.h"
#include "unidades.h"
#include "utilidades.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

using movimientos_internos::filtro_periodo;
using movimientos_internos::FiltroPeriodo;

namespace {

// Monday of ISO week `semana` of `anio` plus `dia` − 1 days; invalid when the week does not exist.
QDate fecha_de_semana(int anio, int semana, int dia)
{
    if (semana < 1 || semana > 53 || dia < 1 || dia > 7)
        return {};
    // Week 1 is the one that holds January 4th.
    const QDate cuatro(anio, 1, 4);
    const QDate lunes = cuatro.addDays(1 - cuatro.dayOfWeek());
    const QDate d = lunes.addDays(qint64(semana - 1) * 7 + (dia - 1));
    int anio_iso = 0;
    if (d.weekNumber(&anio_iso) != semana || anio_iso != anio)
        return {};
    return d;
}

// The ISO 8601 calendar dates a person or a device may send: YYYY-MM-DD, YYYYMMDD and the week
// dates YYYY-Www-D, YYYYWwwD, YYYY-Www, YYYYWww.
QDate leer_fecha_iso(const QString &t)
{
    static const QRegularExpression extendida(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})$"));
    static const QRegularExpression basica(QStringLiteral("^([0-9]{4})([0-9]{2})([0-9]{2})$"));
    static const QRegularExpression semana_ext(
        QStringLiteral("^([0-9]{4})-W([0-9]{2})(?:-([0-9]))?$"));
    static const QRegularExpression semana_bas(QStringLiteral("^([0-9]{4})W([0-9]{2})([0-9])?$"));

    for (const QRegularExpression *re : {&extendida, &basica}) {
        const auto m = re->match(t);
        if (m.hasMatch())
            return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    }
    for (const QRegularExpression *re : {&semana_ext, &semana_bas}) {
        const auto m = re->match(t);
        if (m.hasMatch()) {
            const int dia = m.captured(3).isEmpty() ? 1 : m.captured(3).toInt();
            return fecha_de_semana(m.captured(1).toInt(), m.captured(2).toInt(), dia);
        }
    }
    return {};
}

QString texto_de_cantidad(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double)
        return texto_corto(v.toDouble());
    return v.toString();
}

} // namespace

namespace movimientos_internos {

QVariant fecha_de_caducidad(const QVariant &fecha)
{
    if (fecha.isNull() || !fecha.isValid())
        return QVariant();
    QDate d;
    if (fecha.typeId() == QMetaType::QDateTime) {
        d = fecha.toDateTime().date();
    } else if (fecha.typeId() == QMetaType::QDate) {
        d = fecha.toDate();
    } else {
        const QString texto = fecha.toString();
        if (texto.isEmpty())
            return QVariant();
        d = leer_fecha_iso(texto.trimmed().left(10));
        if (!d.isValid())
            throw ErrorValidacion(
                QStringLiteral("La fecha de caducidad no es válida: %1").arg(texto));
    }
    if (!d.isValid())
        throw ErrorValidacion(
            QStringLiteral("La fecha de caducidad no es válida: %1").arg(fecha.toString()));
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

void caducidad_al_recibir(Conexion &cur, qint64 variante_id, const QVariant &fecha)
{
    const auto v = cur.uno(
        QStringLiteral("SELECT stock, controla_stock, caducidad FROM variantes WHERE id = ?"),
        {variante_id});
    if (!v)
        return;
    const bool cuenta = v->entero(QStringLiteral("controla_stock")) == 1;
    const bool quedaba = cuenta && v->numero(QStringLiteral("stock")) > 0;
    const QString guardada = v->texto(QStringLiteral("caducidad"));
    const bool tenia = !v->es_nulo(QStringLiteral("caducidad")) && !guardada.isEmpty();

    QVariant nueva;
    if (!fecha.isNull()) {
        const QString llega = fecha.toString();
        // The older goods expire first: while some remain, their date is the one to watch.
        if (quedaba && tenia && guardada.left(10) <= llega)
            return;
        nueva = llega;
    } else {
        // The stored date belonged to goods already sold; left alone it would make the new,
        // undated goods look as if they were about to expire.
        if (!(cuenta && !quedaba && tenia))
            return;
        nueva = QVariant();
    }
    cur.ejecutar(QStringLiteral("UPDATE variantes SET caducidad = ? WHERE id = ?"),
                 {nueva, variante_id});
}

} // namespace movimientos_internos

qint64 Database::_insertar_movimiento_inventario(Conexion &cur, qint64 variante_id,
                                                 const QString &nombre_producto,
                                                 const QString &variante_desc, const QString &tipo,
                                                 double cantidad, const QString &motivo,
                                                 const QString &empleado_usuario)
{
    cur.ejecutar(QStringLiteral("INSERT INTO movimientos_inventario (fecha, variante_id, "
                                "nombre_producto, variante_desc, tipo, cantidad, motivo, "
                                "empleado_usuario) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                 {ahora_texto(), variante_id, nombre_producto,
                  variante_desc.isEmpty() ? QVariant() : QVariant(variante_desc), tipo, cantidad,
                  motivo.isNull() ? QVariant() : QVariant(motivo.trimmed()),
                  empleado_usuario.isNull() ? QVariant() : QVariant(empleado_usuario)});
    return cur.ultimo_id();
}

qint64 Database::registrar_movimiento_inventario(qint64 variante_id, const QString &tipo,
                                                 std::optional<double> cantidad,
                                                 const QString &motivo,
                                                 const QString &empleado_usuario,
                                                 const QVariant &caducidad, bool se_pidio_caducidad)
{
    const QString clase = tipo.trimmed().toUpper();
    if (clase != QLatin1String("ENTRADA") && clase != QLatin1String("SALIDA"))
        throw ErrorValidacion(QStringLiteral("Tipo de movimiento inválido."));
    if (!cantidad || !std::isfinite(*cantidad) || !(*cantidad > 0))
        throw ErrorValidacion(QStringLiteral("La cantidad debe ser mayor a cero."));
    const QVariant fecha = movimientos_internos::fecha_de_caducidad(caducidad);

    // The stock is read and written under one write lock, taken before the read, so that a sale
    // or an entry committed by another connection in between is never written over.
    auto w = _escritura_inmediata();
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
    if (!entrada && *cantidad > stock)
        throw ErrorValidacion(
            QStringLiteral("Stock insuficiente. Disponible: %1, solicitado: %2")
                .arg(texto_de_cantidad((*v)[QStringLiteral("stock")]), texto_corto(*cantidad)));

    const double nuevo = unidades::redondear(entrada ? stock + *cantidad : stock - *cantidad,
                                             v->texto(QStringLiteral("unidad_venta")));
    if (entrada && se_pidio_caducidad)
        movimientos_internos::caducidad_al_recibir(w.cur(), variante_id, fecha);
    w.cur().ejecutar(QStringLiteral("UPDATE variantes SET stock = ? WHERE id = ?"),
                     {nuevo, variante_id});
    const qint64 id = _insertar_movimiento_inventario(w.cur(), variante_id, nombre,
                                                      utilidades::descripcion_de_variante(*v),
                                                      clase, *cantidad, motivo, empleado_usuario);
    w.commit();
    return id;
}

Filas Database::listar_movimientos_inventario(const QString &fecha_inicio, const QString &fecha_fin)
{
    const FiltroPeriodo f = filtro_periodo(QStringLiteral("fecha"), fecha_inicio, fecha_fin);
    return conn->consultar(QStringLiteral("SELECT * FROM movimientos_inventario WHERE 1 = 1") +
                               f.sql + QStringLiteral(" ORDER BY fecha DESC, id DESC"),
                           f.parametros);
}
