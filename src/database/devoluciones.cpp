// Returns of goods from a sale: what is still returnable, the refund, the restock and the cash
// that leaves the drawer.
//
// A returned item is one line of its sale. The refund of what comes back is its share of what
// the sale actually charged for that line (after promotions, package prices, the customer's
// discount and the rounding of the sale down to whole pesos), never the list price: a return can
// never give back more than was paid. Shares are taken cumulatively per line, so the returns of
// one line add up to exactly what it was sold for, to the cent, however they are split. Lines are
// never pooled: two services of one sale, or a variant sold loose and in a package, each keep
// their own price.
#include "database/database.h"
#include "database/devoluciones_internas.h"
#include "nucleo/numeros.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

std::optional<qint64> variante_del_item(const Registro &item)
{
    if (es_nulo_en(item, "variante_id"))
        return std::nullopt;
    return entero_de(item, "variante_id");
}

struct RenglonVendido
{
    qint64 id = 0;
    std::optional<qint64> variante_id;
    QString nombre;
    double cantidad = 0.0;
    double precio_unitario = 0.0;
    double importe = 0.0;
    double devuelto = 0.0;
    double reembolsado = 0.0;
};

// Whether a returned row or item without a line number may stand for this line: the same
// variant, and for a service (no variant) the same name.
bool corresponde(const RenglonVendido &r, std::optional<qint64> variante_id, const QString &nombre)
{
    if (r.variante_id != variante_id)
        return false;
    return variante_id.has_value() || r.nombre == nombre;
}

// The sale's lines with what has been returned of each. Returns recorded before a return named
// its line carry only the variant (and the name): they are laid on the matching lines in order.
QList<RenglonVendido> renglones_con_devuelto(Conexion &cur, qint64 venta_id)
{
    QList<RenglonVendido> renglones;
    for (const Fila &f : cur.consultar(
             QStringLiteral("SELECT id, variante_id, nombre_producto, cantidad, precio_unitario, "
                            "subtotal FROM venta_detalle WHERE venta_id = ? ORDER BY id"),
             {venta_id})) {
        RenglonVendido r;
        r.id = f.entero(QStringLiteral("id"));
        if (!f.es_nulo(QStringLiteral("variante_id")))
            r.variante_id = f.entero(QStringLiteral("variante_id"));
        r.nombre = f.texto(QStringLiteral("nombre_producto"));
        r.cantidad = f.numero(QStringLiteral("cantidad"), 0.0);
        r.precio_unitario = f.numero(QStringLiteral("precio_unitario"), 0.0);
        r.importe = f.numero(QStringLiteral("subtotal"), 0.0);
        renglones << r;
    }
    const Filas devueltos = cur.consultar(
        QStringLiteral("SELECT dd.venta_detalle_id AS renglon, dd.variante_id AS variante_id, "
                       "dd.nombre_producto AS nombre, dd.cantidad AS cantidad, "
                       "dd.subtotal AS reembolso "
                       "FROM devolucion_detalle dd JOIN devoluciones d ON d.id = dd.devolucion_id "
                       "WHERE d.venta_id = ? ORDER BY dd.id"),
        {venta_id});
    for (const Fila &f : devueltos) {
        const double cantidad = f.numero(QStringLiteral("cantidad"), 0.0);
        const double reembolso = f.numero(QStringLiteral("reembolso"), 0.0);
        if (!f.es_nulo(QStringLiteral("renglon"))) {
            const qint64 id = f.entero(QStringLiteral("renglon"));
            for (RenglonVendido &r : renglones)
                if (r.id == id) {
                    r.devuelto += cantidad;
                    r.reembolsado += reembolso;
                }
            continue;
        }
        std::optional<qint64> variante;
        if (!f.es_nulo(QStringLiteral("variante_id")))
            variante = f.entero(QStringLiteral("variante_id"));
        const QString nombre = f.texto(QStringLiteral("nombre"));
        double resto = cantidad;
        RenglonVendido *ultimo = nullptr;
        for (RenglonVendido &r : renglones) {
            if (!corresponde(r, variante, nombre))
                continue;
            ultimo = &r;
            const double cabe = std::min(resto, std::max(0.0, r.cantidad - r.devuelto));
            r.devuelto += cabe;
            if (cantidad > 0.0)
                r.reembolsado += reembolso * cabe / cantidad;
            resto -= cabe;
            if (resto <= 0.0)
                break;
        }
        if (ultimo && resto > 0.0) {
            ultimo->devuelto += resto;
            if (cantidad > 0.0)
                ultimo->reembolsado += reembolso * resto / cantidad;
        }
    }
    return renglones;
}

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

std::map<qint64, double> Database::cantidades_devueltas_por_renglon(qint64 venta_id)
{
    std::map<qint64, double> r;
    for (const RenglonVendido &v : renglones_con_devuelto(*conn, venta_id))
        r[v.id] = v.devuelto;
    return r;
}

void devoluciones_internas::anotar_devoluciones(Conexion &cur, VentaConDetalle &v)
{
    if (!v.venta)
        return;
    const qint64 venta_id = v.venta->entero(QStringLiteral("id"));
    std::map<qint64, const RenglonVendido *> por_id;
    const QList<RenglonVendido> renglones = renglones_con_devuelto(cur, venta_id);
    for (const RenglonVendido &r : renglones)
        por_id[r.id] = &r;
    for (Fila &d : v.detalle) {
        const auto it = por_id.find(d.entero(QStringLiteral("id")));
        if (it == por_id.end() || !(it->second->devuelto > 0.0))
            continue;
        d.poner(QStringLiteral("cantidad_devuelta"), it->second->devuelto);
        d.poner(QStringLiteral("reembolso"), redondear2(it->second->reembolsado));
    }
    const double devuelto = redondear2(
        a_numero(cur.escalar(QStringLiteral("SELECT SUM(monto_total) FROM devoluciones "
                                            "WHERE venta_id = ?"),
                             {venta_id}))
            .value_or(0.0));
    // A return first forgives what was still owed and pays the rest back in cash. Payments only
    // ever add to `recibido` and returns only lower the balance, so what the returns forgave is
    // what was owed before any of them, less what is owed now.
    Fila &venta = *v.venta;
    const double total = venta.numero(QStringLiteral("total"));
    const double recibido = venta.numero(QStringLiteral("recibido"));
    const double saldo = venta.numero(QStringLiteral("saldo_pendiente"));
    const double perdonado = venta.es_nulo(QStringLiteral("recibido"))
                                 ? 0.0
                                 : std::max(0.0, redondear2(total - recibido) - saldo);
    venta.poner(QStringLiteral("devuelto"), devuelto);
    venta.poner(QStringLiteral("reembolsado"), std::max(0.0, redondear2(devuelto - perdonado)));
}

CalculoDevolucion Database::calcular_devolucion(qint64 venta_id, const QList<Registro> &items)
{
    return _calcular_devolucion(*conn, venta_id, items, nullptr);
}

CalculoDevolucion Database::_calcular_devolucion(Conexion &cur, qint64 venta_id,
                                                 const QList<Registro> &items,
                                                 const QString *motivo)
{
    const std::optional<Fila> venta = cur.uno(
        QStringLiteral("SELECT id, total, saldo_pendiente FROM ventas WHERE id = ?"), {venta_id});
    if (!venta)
        throw ErrorValidacion(QStringLiteral("La venta no existe."));
    if (items.isEmpty())
        throw ErrorValidacion(QStringLiteral("Selecciona al menos un producto para devolver."));
    if (motivo && motivo->trimmed().isEmpty())
        throw ErrorValidacion(QStringLiteral("El motivo de la devolución es obligatorio."));

    QList<RenglonVendido> renglones = renglones_con_devuelto(cur, venta_id);
    double suma_renglones = 0.0;
    for (const RenglonVendido &r : std::as_const(renglones))
        suma_renglones += r.importe;
    // When the sale was rounded down to whole pesos the customer paid less than its lines add up
    // to; every share is taken from what was paid.
    const double total = venta->numero(QStringLiteral("total"), 0.0);
    const double factor =
        (suma_renglones > total && suma_renglones > 0.0) ? total / suma_renglones : 1.0;

    CalculoDevolucion c;
    QList<RenglonDeDevolucion> &lineas = c.lineas;
    std::set<qint64> vistos;
    double reembolso = 0.0;
    for (const Registro &item : items) {
        const QString nombre = texto_de(item, "nombre_producto", QStringLiteral(""));
        const std::optional<double> cantidad_leida = numero_leido_de(item, "cantidad", 0.0);
        if (!cantidad_leida || !(*cantidad_leida > 0.0))
            throw ErrorValidacion(QStringLiteral("La cantidad a devolver debe ser mayor a cero."));
        const double cantidad = *cantidad_leida;
        const std::optional<qint64> variante = variante_del_item(item);

        // The item names its line; an item that does not (an older caller) stands for the first
        // line of its variant, or of its service by name, that still has something to return,
        // preferring one sold at the item's unit price.
        RenglonVendido *renglon = nullptr;
        if (item.is_object() && item.contains("venta_detalle_id") &&
            !es_nulo_en(item, "venta_detalle_id")) {
            const qint64 id = entero_de(item, "venta_detalle_id");
            for (RenglonVendido &r : renglones)
                if (r.id == id)
                    renglon = &r;
        } else {
            const std::optional<double> precio = numero_leido_de(item, "precio_unitario", NAN);
            RenglonVendido *primero = nullptr, *con_resto = nullptr, *mismo_precio = nullptr;
            for (RenglonVendido &r : renglones) {
                if (!corresponde(r, variante, nombre))
                    continue;
                if (!primero)
                    primero = &r;
                const bool queda = r.cantidad - r.devuelto > 0.0;
                if (queda && !con_resto)
                    con_resto = &r;
                if (queda && !mismo_precio && precio && r.precio_unitario == *precio)
                    mismo_precio = &r;
            }
            renglon = mismo_precio ? mismo_precio : con_resto ? con_resto : primero;
        }
        if (!renglon)
            throw ErrorValidacion(
                QStringLiteral("No puedes devolver %1 de '%2'. Disponible para devolución: %3")
                    .arg(texto_corto(cantidad), nombre, texto_corto(0.0)));
        // Each item is checked against what remains of its line; the same line twice would be
        // checked twice against the same remainder.
        if (!vistos.insert(renglon->id).second)
            throw ErrorValidacion(
                QStringLiteral("'%1' viene dos veces en la devolución. Junta las cantidades en "
                               "un solo renglón.")
                    .arg(nombre));
        const double ya = renglon->devuelto;
        const double disponible = renglon->cantidad - ya;
        if (cantidad > disponible)
            throw ErrorValidacion(
                QStringLiteral("No puedes devolver %1 de '%2'. Disponible para devolución: %3")
                    .arg(texto_corto(cantidad), nombre, texto_corto(disponible)));
        const double pagado = renglon->importe * factor;
        const double parte =
            std::max(0.0, redondear2(pagado * (ya + cantidad) / renglon->cantidad) -
                              redondear2(pagado * ya / renglon->cantidad));
        lineas.append({renglon->id, renglon->variante_id, nombre, texto_de(item, "variante_desc"),
                       cantidad, parte});
        reembolso += parte;
    }
    reembolso = redondear2(reembolso);

    // Cents rounded per line may add up past the sale's total; the excess comes off the last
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
    c.saldo_antes = saldo;
    c.reembolso = reembolso;
    c.al_saldo = al_saldo;
    c.en_efectivo = redondear2(reembolso - al_saldo);
    return c;
}

qint64 Database::registrar_devolucion(qint64 venta_id, const QList<Registro> &items,
                                      const QString &motivo, const QString &empleado_usuario)
{
    // The sale's balance is read and lowered here, so the whole return runs under the write lock.
    auto w = _escritura_inmediata();
    Conexion &cur = w.cur();

    const QString razon = motivo.trimmed();
    const CalculoDevolucion c = _calcular_devolucion(cur, venta_id, items, &razon);
    const double reembolso = c.reembolso;
    const double al_saldo = c.al_saldo;
    const double en_efectivo = c.en_efectivo;
    const double saldo = c.saldo_antes;

    const QString fecha = ahora_texto();
    cur.ejecutar(QStringLiteral("INSERT INTO devoluciones (venta_id, fecha, motivo, monto_total, "
                                "empleado_usuario) VALUES (?, ?, ?, ?, ?)"),
                 {venta_id, fecha, razon, reembolso, empleado_usuario});
    const qint64 devolucion_id = cur.ultimo_id();
    for (const RenglonDeDevolucion &l : c.lineas) {
        cur.ejecutar(QStringLiteral("INSERT INTO devolucion_detalle (devolucion_id, variante_id, "
                                    "nombre_producto, variante_desc, cantidad, precio_unitario, "
                                    "subtotal, venta_detalle_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {devolucion_id, opcional(l.variante_id), l.nombre, l.desc, l.cantidad,
                      l.reembolso / l.cantidad, l.reembolso, l.renglon_id});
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
