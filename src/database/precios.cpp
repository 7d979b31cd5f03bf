// The line pricer: one cart line priced by the best single rule that runs today. The counter's
// display, the payment dialog and the sale recorder all ask here, so the amount shown is the
// amount recorded.
#include "database/database.h"
#include "database/precio_de_linea.h"
#include "nucleo/numeros.h"
#include "database/utilidades.h"

#include <cmath>

namespace {

const QString TIPO_2X1 = QStringLiteral("2X1");
const QString TIPO_3X2 = QStringLiteral("3X2");
const QString TIPO_PRECIO_ESPECIAL = QStringLiteral("PRECIO_ESPECIAL");

// The pricer reads every promotion that could touch a product's line in one statement with one
// text, so the connection prepares it once and each line costs one read: the product's own
// promotions (not its day discounts) and every day promotion (day discounts of any scope, and the
// 2x1 and 3x2 of a category).
const QString SQL_PROMOCIONES_DEL_RENGLON = QStringLiteral(
    "SELECT id, tipo, producto_id, porcentaje, precio_especial, dias_semana, alcance, "
    "alcance_categoria, fecha_inicio, fecha_fin FROM promociones WHERE activo = 1 AND "
    "((producto_id = ? AND tipo <> 'PORCENTAJE_DIA') OR tipo = 'PORCENTAJE_DIA' "
    "OR producto_id IS NULL) ORDER BY id");
const QString TIPO_PORCENTAJE_DIA = QStringLiteral("PORCENTAJE_DIA");


// Floor division and a modulo that takes the divisor's sign, on fractional numbers too, as the
// units paid under a 2x1 or 3x2 are counted (2.5 kilos under a 2x1 pay 1.5).
std::pair<double, double> division_entera(double a, double b)
{
    double resto = std::fmod(a, b);
    double cociente = (a - resto) / b;
    if (resto != 0.0) {
        if ((b < 0) != (resto < 0)) {
            resto += b;
            cociente -= 1.0;
        }
    } else {
        resto = std::copysign(0.0, b);
    }
    double piso;
    if (cociente != 0.0) {
        piso = std::floor(cociente);
        if (cociente - piso > 0.5)
            piso += 1.0;
    } else {
        piso = std::copysign(0.0, a / b);
    }
    return {piso, resto};
}

std::optional<qint64> id_de(const Registro &item, const char *clave)
{
    if (!item.is_object())
        return std::nullopt;
    auto it = item.find(clave);
    if (it == item.end() || !it->is_number())
        return std::nullopt;
    return entero_de(item, clave);
}

} // namespace

SubtotalDeLinea Database::subtotal_de_renglon(const Registro &item,
                                              double descuento_cliente_porcentaje)
{
    const double cantidad = numero_de(item, "cantidad");
    const double precio = numero_de(item, "precio_unitario");
    // The package's special price already holds the reduction.
    if (bandera_de(item, "precio_de_paquete"))
        return {cantidad * precio, std::nullopt};
    return calcular_subtotal_linea(id_de(item, "producto_id"), texto_de(item, "categoria"),
                                   cantidad, precio, descuento_cliente_porcentaje);
}

SubtotalDeLinea Database::calcular_subtotal_linea(std::optional<qint64> producto_id,
                                                  const QString &categoria, double cantidad,
                                                  double precio_unitario,
                                                  double descuento_cliente_porcentaje)
{
    Filas promociones;
    if (producto_id)
        promociones = conn->consultar(SQL_PROMOCIONES_DEL_RENGLON, {qlonglong(*producto_id)});
    return precio_de_linea(promociones, producto_id, categoria, cantidad, precio_unitario,
                           descuento_cliente_porcentaje, QDateTime::currentDateTime());
}

SubtotalDeLinea precio_de_linea(const Filas &promociones, std::optional<qint64> producto_id,
                                const QString &categoria, double cantidad,
                                double precio_unitario, double descuento_cliente_porcentaje,
                                const QDateTime &ahora)
{
    double precio = precio_unitario;
    double lista = cantidad * precio;
    SubtotalDeLinea mejor{lista, std::nullopt};

    if (producto_id) {
        Filas del_dia;
        bool con_promocion_de_producto = false;
        for (const Fila &promo : promociones) {
            const bool de_producto = !promo.es_nulo(QStringLiteral("producto_id")) &&
                                     promo.texto(QStringLiteral("tipo")) != TIPO_PORCENTAJE_DIA;
            if (!de_producto) {
                del_dia << promo;
                continue;
            }
            // Another product's own promotion (the list may hold the whole shop's).
            if (promo.entero(QStringLiteral("producto_id")) != *producto_id)
                continue;
            // At most one product promotion counts: the first by id that runs today.
            if (con_promocion_de_producto || !Database::_corre_hoy(promo, ahora))
                continue;
            con_promocion_de_producto = true;
            if (promo.texto(QStringLiteral("tipo")) == TIPO_PRECIO_ESPECIAL) {
                // Another list price while it runs, dearer or cheaper; every other candidate,
                // the customer's discount included, starts from it.
                if (!promo.es_nulo(QStringLiteral("precio_especial"))) {
                    precio = promo.numero(QStringLiteral("precio_especial"));
                    lista = cantidad * precio;
                    mejor = {lista, QStringLiteral("Precio especial")};
                }
            } else {
                const SubtotalDeLinea candidato = Database::_subtotal_de_promocion(
                    promo, cantidad, precio, QStringLiteral("Promoción producto"));
                if (candidato.subtotal < mejor.subtotal)
                    mejor = candidato;
            }
        }

        // Day promotions after the product's, from the unit price it may have changed.
        for (const Fila &promo : del_dia) {
            if (!Database::_corre_hoy(promo, ahora)
                || !Database::_promocion_dia_aplica(promo, categoria, producto_id))
                continue;
            const SubtotalDeLinea candidato = Database::_subtotal_de_promocion(
                promo, cantidad, precio, QStringLiteral("Promoción del día"));
            if (candidato.subtotal < mejor.subtotal)
                mejor = candidato;
        }
    }

    if (descuento_cliente_porcentaje != 0.0) {
        const double con_descuento = lista * (1.0 - descuento_cliente_porcentaje / 100.0);
        if (con_descuento < mejor.subtotal)
            mejor = {con_descuento,
                     QStringLiteral("Descuento cliente (%1)")
                         .arg(utilidades::_formato_descuento(descuento_cliente_porcentaje))};
    }
    return mejor;
}

SubtotalDeLinea Database::_subtotal_de_promocion(const Fila &promo, double cantidad,
                                                 double precio_unitario,
                                                 const QString &etiqueta_porcentaje)
{
    const QString tipo = promo.texto(QStringLiteral("tipo"));
    if (tipo == TIPO_2X1 || tipo == TIPO_3X2) {
        const double n = tipo == TIPO_2X1 ? 2.0 : 3.0;
        const double m = n - 1.0;
        const auto [grupos, sueltas] = division_entera(cantidad, n);
        const double pagadas = grupos * m + sueltas;
        return {pagadas * precio_unitario, tipo == TIPO_2X1 ? QStringLiteral("Promoción 2x1")
                                                            : QStringLiteral("Promoción 3x2")};
    }
    const double porcentaje = promo.numero(QStringLiteral("porcentaje"));
    return {cantidad * precio_unitario * (1.0 - porcentaje / 100.0),
            QStringLiteral("%1 (%2%)").arg(etiqueta_porcentaje, texto_fijo(porcentaje, 0))};
}

bool Database::_promocion_dia_aplica(const Fila &promo_dia, const QString &categoria,
                                     std::optional<qint64> producto_id)
{
    const QString alcance = promo_dia.texto(QStringLiteral("alcance"));
    if (alcance == QLatin1String("CATEGORIA")) {
        // Exact text: same case, same accents. A line without category never matches.
        if (categoria.isNull() || promo_dia.es_nulo(QStringLiteral("alcance_categoria")))
            return false;
        return categoria == promo_dia.texto(QStringLiteral("alcance_categoria"));
    }
    if (alcance == QLatin1String("PRODUCTO")) {
        if (!producto_id || promo_dia.es_nulo(QStringLiteral("producto_id")))
            return false;
        return promo_dia.entero(QStringLiteral("producto_id")) == *producto_id;
    }
    return true;
}

bool Database::_corre_hoy(const Fila &promo, const QDateTime &ahora)
{
    const QDate dia = ahora.isValid() ? ahora.date() : QDate::currentDate();
    const QList<int> dias = dias_de_texto(promo.texto(QStringLiteral("dias_semana")));
    // Monday is 0 here; QDate counts it as 1.
    if (!dias.isEmpty() && !dias.contains(dia.dayOfWeek() - 1))
        return false;
    const QString inicio = promo.texto(QStringLiteral("fecha_inicio"));
    const QString fin = promo.texto(QStringLiteral("fecha_fin"));
    if (inicio.isEmpty() && fin.isEmpty())
        return true;
    const QString hoy = dia.toString(QStringLiteral("yyyy-MM-dd"));
    if (!inicio.isEmpty() && inicio > hoy)
        return false;
    if (!fin.isEmpty() && fin < hoy)
        return false;
    return true;
}
