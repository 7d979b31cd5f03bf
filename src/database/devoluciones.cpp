// Returns of goods from a sale: what is still returnable, the refund, the restock and the cash
// that leaves the drawer.
//
// The refund of what comes back is its share of what the sale actually charged for it (after
// promotions, package prices, the customer's discount and the rounding of the sale down to whole
// pesos), never the list price: a return can never give back more than was paid. Shares are
// taken cumulatively per variant, so the returns of one variant add up to exactly what it was
// sold for, to the cent, however they are split.
#include "database/database.h"
#include "nucleo/numeros.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

std::optional<qint64> variante_del_item(const Registro &item)
{
    if (es_nulo_en(item, "variante_id"))
        return std::nullopt;
    return entero_de(item, "variante_id");
}

struct Vendido
{
    double cantidad = 0.0;
    double importe = 0.0;
};

} // namespace

CantidadesPorVariante Database::cantidades_devueltas(qint64 venta_id)
{
    CantidadesPorVariante r;
    const Filas filas = conn->consultar(
        QStringLiteral("SELECT dd.variante_id AS variante_id, SUM(dd.cantidad) AS cantidad "
                       "FROM devolucion_detalle dd JOIN devoluciones d ON d.id = dd.devolucion_id "
                       "WHERE d.venta_id = ? GROUP BY dd.variante_id"),
        {venta_id});
    for (const Fila &f : filas) {
        std::optional<qint64> clave;
        if (!f.es_nulo(QStringLiteral("variante_id")))
            clave = f.entero(QStringLiteral("variante_id"));
        r[clave] = f.numero(QStringLiteral("cantidad"), 0.0);
    }
    return r;
}

qint64 Database::registrar_devolucion(qint64 venta_id, const QList<Registro> &items,
                                      const QString &motivo, const QString &empleado_usuario)
{
    // The sale's balance is read and lowered here, so the whole return runs under the write lock.
    auto w = _escritura_inmediata();
    Conexion &cur = w.cur();

    const std::optional<Fila> venta = cur.uno(
        QStringLiteral("SELECT id, total, saldo_pendiente FROM ventas WHERE id = ?"), {venta_id});
    if (!venta)
        throw ErrorValidacion(QStringLiteral("La venta no existe."));
    if (items.isEmpty())
        throw ErrorValidacion(QStringLiteral("Selecciona al menos un producto para devolver."));
    const QString razon = motivo.trimmed();
    if (razon.isEmpty())
        throw ErrorValidacion(QStringLiteral("El motivo de la devolución es obligatorio."));

    const CantidadesPorVariante devueltas = cantidades_devueltas(venta_id);
    std::map<std::optional<qint64>, Vendido> vendidas;
    double suma_renglones = 0.0;
    const Filas renglones =
        cur.consultar(QStringLiteral("SELECT variante_id, cantidad, subtotal FROM venta_detalle "
                                     "WHERE venta_id = ? ORDER BY id"),
                      {venta_id});
    for (const Fila &r : renglones) {
        std::optional<qint64> clave;
        if (!r.es_nulo(QStringLiteral("variante_id")))
            clave = r.entero(QStringLiteral("variante_id"));
        Vendido &v = vendidas[clave];
        v.cantidad += r.numero(QStringLiteral("cantidad"), 0.0);
        v.importe += r.numero(QStringLiteral("subtotal"), 0.0);
        suma_renglones += r.numero(QStringLiteral("subtotal"), 0.0);
    }
    // When the sale was rounded down to whole pesos the customer paid less than its lines add up
    // to; every share is taken from what was paid.
    const double total = venta->numero(QStringLiteral("total"), 0.0);
    const double factor =
        (suma_renglones > total && suma_renglones > 0.0) ? total / suma_renglones : 1.0;

    struct Linea
    {
        std::optional<qint64> variante_id;
        QString nombre;
        QString desc;
        double cantidad;
        double reembolso;
    };
    QList<Linea> lineas;
    std::set<std::optional<qint64>> vistas;
    double reembolso = 0.0;
    for (const Registro &item : items) {
        const QString nombre = texto_de(item, "nombre_producto", QStringLiteral(""));
        const double cantidad = numero_de(item, "cantidad", 0.0);
        if (!(cantidad > 0.0))
            throw ErrorValidacion(QStringLiteral("La cantidad a devolver debe ser mayor a cero."));
        const std::optional<qint64> clave = variante_del_item(item);
        // Each item is checked against what remains of its variant; the same variant twice
        // would be checked twice against the same remainder.
        if (!vistas.insert(clave).second)
            throw ErrorValidacion(
                QStringLiteral("'%1' viene dos veces en la devolución. Junta las cantidades en "
                               "un solo renglón.")
                    .arg(nombre));
        const Vendido vendido = vendidas.count(clave) ? vendidas.at(clave) : Vendido{};
        const double ya = devueltas.count(clave) ? devueltas.at(clave) : 0.0;
        const double disponible = vendido.cantidad - ya;
        if (cantidad > disponible)
            throw ErrorValidacion(
                QStringLiteral("No puedes devolver %1 de '%2'. Disponible para devolución: %3")
                    .arg(texto_corto(cantidad), nombre, texto_corto(disponible)));
        const double pagado = vendido.importe * factor;
        const double parte = std::max(0.0, redondear2(pagado * (ya + cantidad) / vendido.cantidad) -
                                               redondear2(pagado * ya / vendido.cantidad));
        lineas.append({clave, nombre, texto_de(item, "variante_desc"), cantidad, parte});
        reembolso += parte;
    }
    reembolso = redondear2(reembolso);

    // Cents rounded per variant may add up past the sale's total; the excess comes off the last
    // lines.
    const double reembolsado =
        a_numero(cur.escalar(QStringLiteral("SELECT SUM(monto_total) FROM "
                                            "devoluciones WHERE venta_id = ?"),
                             {venta_id}))
            .value_or(0.0);
    double exceso = redondear2(reembolsado + reembolso - total);
    for (int i = int(lineas.size()) - 1; i >= 0 && exceso > 0.0; --i) {
        const double quita = std::min(exceso, lineas[i].reembolso);
        lineas[i].reembolso = redondear2(lineas[i].reembolso - quita);
        reembolso = redondear2(reembolso - quita);
        exceso = redondear2(exceso - quita);
    }
    if (!(reembolso > 0.0))
        throw ErrorValidacion(QStringLiteral("El monto a reembolsar debe ser mayor a cero."));

    // What the customer still owes is forgiven first; only what had been paid goes back as cash.
    const double saldo = venta->numero(QStringLiteral("saldo_pendiente"), 0.0);
    double al_saldo = 0.0;
    if (saldo > 0.005)
        al_saldo = std::min(reembolso, saldo);
    const double en_efectivo = redondear2(reembolso - al_saldo);

    const QString fecha = ahora_texto();
    cur.ejecutar(QStringLiteral("INSERT INTO devoluciones (venta_id, fecha, motivo, monto_total, "
                                "empleado_usuario) VALUES (?, ?, ?, ?, ?)"),
                 {venta_id, fecha, razon, reembolso, empleado_usuario});
    const qint64 devolucion_id = cur.ultimo_id();
    for (const Linea &l : lineas) {
        cur.ejecutar(QStringLiteral("INSERT INTO devolucion_detalle (devolucion_id, variante_id, "
                                    "nombre_producto, variante_desc, cantidad, precio_unitario, "
                                    "subtotal) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {devolucion_id, opcional(l.variante_id), l.nombre, l.desc, l.cantidad,
                      l.reembolso / l.cantidad, l.reembolso});
        if (l.variante_id)
            cur.ejecutar(QStringLiteral("UPDATE variantes SET stock = stock + ? "
                                        "WHERE id = ? AND controla_stock = 1"),
                         {l.cantidad, *l.variante_id});
    }
    if (al_saldo > 0.0) {
        cur.ejecutar(QStringLiteral("UPDATE ventas SET saldo_pendiente = ?, "
                                    "cambio = COALESCE(cambio, 0) + ? WHERE id = ?"),
                     {std::max(0.0, redondear2(saldo - al_saldo)), al_saldo, venta_id});
    }
    if (en_efectivo > 0.005)
        _insertar_movimiento_caja(
            cur, QStringLiteral("SALIDA"), en_efectivo,
            QStringLiteral("Devolución venta #%1").arg(venta_id, 6, 10, QLatin1Char('0')),
            empleado_usuario);
    w.commit();
    return devolucion_id;
}
