// Payments on credit sales, one payment spread over a customer's accounts, and their histories.
#include "database/database.h"

#include <cmath>
#include "database/periodos.h"
#include "nucleo/numeros.h"

#include <algorithm>

namespace {

// registrar_abono and abonar_al_total call this before they take the write lock, so a method
// missing from METODOS_PAGO_ABONO is refused before anything is read or written. The
// _aplicar_abono_venta step does not repeat the check and counts on its caller having made it.
void exigir_metodo_de_abono(const QString &metodo_pago)
{
    if (!METODOS_PAGO_ABONO.contains(metodo_pago))
        throw ErrorValidacion(QStringLiteral("Método de pago inválido: ") + metodo_pago);
}

// The identity of an account: sales and earlier debts are numbered in separate tables, so the id
// alone does not tell ("venta", 3) from ("deuda", 3).
struct Par
{
    QString tipo;
    qint64 id;
};

// The (tipo, id) of an account given as a record or as a plain pair ["venta", 3].
Par par_de(const Registro &cuenta)
{
    // A pair is first turned into a record so that texto_de and entero_de convert both forms by
    // the same rules: ["venta", 3] becomes tipo "venta" and id 3. Elements after the second are
    // ignored.
    if (cuenta.is_array() && cuenta.size() >= 2) {
        const Registro &t = cuenta[0];
        const Registro &i = cuenta[1];
        Registro r = Registro::object();
        r["tipo"] = t;
        r["id"] = i;
        return {texto_de(r, "tipo"), entero_de(r, "id", 0)};
    }
    return {texto_de(cuenta, "tipo"), entero_de(cuenta, "id", 0)};
}

} // namespace

// Records one payment on a sale and returns the balance before and after it. It works on the
// caller's cursor and does not commit, so the payment row and the new balance become permanent
// together with whatever else the caller writes. The checks run before the first write.
std::pair<double, double> Database::_aplicar_abono_venta(Conexion &cur, qint64 venta_id,
                                                         std::optional<double> monto,
                                                         const QString &metodo_pago,
                                                         const QString &empleado_usuario,
                                                         const QString &fecha)
{
    auto venta = cur.uno(QStringLiteral("SELECT id, saldo_pendiente FROM ventas WHERE id = ?"),
                         {qlonglong(venta_id)});
    if (!venta)
        throw ErrorValidacion(QStringLiteral("La venta no existe."));
    const double saldo = venta->numero(QStringLiteral("saldo_pendiente"));
    // Half a cent is the line between owed and settled here and in the lists below, so leftovers
    // of decimal arithmetic do not count as debt. Written as a negation, the test also stops a
    // balance that is not a number.
    if (!(saldo > 0.005))
        throw ErrorValidacion(QStringLiteral("Esta venta ya no tiene saldo pendiente."));
    if (!monto || !std::isfinite(*monto) || !(*monto > 0))
        throw ErrorValidacion(QStringLiteral("El monto del abono debe ser mayor a cero."));
    // One cent of slack lets through an amount that differs from the balance just by rounding. The
    // result is then held at zero below, so a payment of 100.005 on a balance of 100.00 leaves 0
    // and not a negative balance.
    if (*monto > saldo + 0.01)
        throw ErrorValidacion(
            QStringLiteral("El abono (%1) no puede ser mayor al saldo pendiente (%2).")
                .arg(formato_dinero(*monto), formato_dinero(saldo)));
    const double nuevo = std::max(0.0, redondear2(saldo - *monto));
    cur.ejecutar(QStringLiteral("INSERT INTO abonos (venta_id, fecha, monto, empleado_usuario, "
                                "metodo_pago) VALUES (?, ?, ?, ?, ?)"),
                 {qlonglong(venta_id), fecha, *monto, empleado_usuario, metodo_pago});
    // The payment is added to `recibido` as well as to its own row; historial_abonos depends on
    // that when it subtracts the later payments to recover the down payment. `cambio` rises by the
    // same amount, so the difference between the two columns stays put. COALESCE is needed because
    // NULL plus an amount would stay NULL.
    cur.ejecutar(QStringLiteral("UPDATE ventas SET saldo_pendiente = ?, "
                                "recibido = COALESCE(recibido, 0) + ?, "
                                "cambio = COALESCE(cambio, 0) + ? WHERE id = ?"),
                 {nuevo, *monto, *monto, qlonglong(venta_id)});
    return {saldo, nuevo};
}

double Database::registrar_abono(qint64 venta_id, std::optional<double> monto,
                                 const QString &empleado_usuario, const QString &metodo_pago)
{
    exigir_metodo_de_abono(metodo_pago);
    // The lock is taken before the balance is read, so no other writer can change it between the
    // check of the amount and the update.
    auto w = _escritura_inmediata();
    const double despues =
        _aplicar_abono_venta(w.cur(), venta_id, monto, metodo_pago, empleado_usuario, ahora_texto())
            .second;
    w.commit();
    return despues;
}

// Spreads one payment over several accounts: it checks and deduplicates the list, reads the
// current balances under the write lock, lets repartir_al_total decide each share and applies the
// shares one by one. It returns one record per share, with the balance before and after.
QList<Registro> Database::abonar_al_total(const QList<Registro> &cuentas, const QVariant &monto,
                                          const QString &metodo_pago,
                                          const QString &empleado_usuario)
{
    exigir_metodo_de_abono(metodo_pago);
    // Nothing is kept from this call; it stands here so that an amount it refuses stops the
    // operation before the lock is taken.
    _centavos_del_abono(monto);

    QList<Par> pares;
    for (const Registro &c : cuentas) {
        const Par p = par_de(c);
        if (p.tipo != QLatin1String("venta") && p.tipo != QLatin1String("deuda"))
            throw ErrorValidacion(QStringLiteral("Tipo de cuenta desconocido: '%1'").arg(p.tipo));
        // An account listed twice would enter the split with its balance counted twice: a debt of
        // 100 would look like 200. The list ["venta", 3], ["venta", 3], ["deuda", 3] leaves two
        // accounts.
        const bool repetido = std::any_of(pares.begin(), pares.end(), [&](const Par &q) {
            return q.tipo == p.tipo && q.id == p.id;
        });
        if (!repetido)
            pares.append(p);
    }
    if (pares.isEmpty())
        throw ErrorValidacion(QStringLiteral("Ese cliente no tiene cuentas a las que abonar."));

    auto w = _escritura_inmediata();
    // Only the balances read under the lock count, never those the screen showed.
    QList<Registro> vigentes;
    for (const Par &p : pares) {
        // The check above let through just two types, so whatever is not "venta" is a "deuda"
        // here.
        const QString sql = p.tipo == QLatin1String("venta")
                                ? QStringLiteral("SELECT id, fecha, saldo_pendiente FROM ventas "
                                                 "WHERE id = ?")
                                : QStringLiteral("SELECT id, fecha, saldo_pendiente FROM "
                                                 "deudas_iniciales WHERE id = ?");
        auto fila = w.cur().uno(sql, {qlonglong(p.id)});
        // An account that no longer exists is left out and the amount is split among the rest.
        if (!fila)
            continue;
        Registro r = Registro::object();
        r["tipo"] = a_std(p.tipo);
        r["id"] = p.id;
        r["fecha"] = json_de_variant((*fila)["fecha"]);
        r["saldo"] = fila->numero(QStringLiteral("saldo_pendiente"));
        vigentes.append(std::move(r));
    }
    // One timestamp is taken for the whole operation, so the shares of a single payment carry the
    // same date in the histories.
    const QString fecha = ahora_texto();
    const QList<Registro> reparto = repartir_al_total(vigentes, monto);

    QList<Registro> partes;
    for (const Registro &r : reparto) {
        const QString tipo = texto_de(r, "tipo");
        const qint64 id = entero_de(r, "id");
        const double aplicado = numero_de(r, "aplicado");
        // Both functions return (before, after), and each share passes through the same checks as
        // a single payment. If one throws, the commit below is not reached and no share is kept.
        const auto [antes, despues] =
            tipo == QLatin1String("venta")
                ? _aplicar_abono_venta(w.cur(), id, aplicado, metodo_pago, empleado_usuario, fecha)
                : _aplicar_abono_deuda(w.cur(), id, aplicado, metodo_pago, empleado_usuario, fecha);
        Registro parte = Registro::object();
        parte["tipo"] = a_std(tipo);
        parte["id"] = id;
        parte["aplicado"] = aplicado;
        parte["saldo_antes"] = antes;
        parte["saldo_despues"] = despues;
        parte["fecha"] = a_std(fecha);
        partes.append(std::move(parte));
    }
    w.commit();
    return partes;
}

// Sales still owed, oldest first, for one customer or for everyone. `cliente_actual` is the
// customer's present name, or the name stored on the sale when the customer is gone or has a blank
// name. TRIM is given its characters because by default SQLite strips spaces alone, and a name
// made of tabs or line breaks would pass as filled.
Filas Database::listar_ventas_con_saldo_pendiente(std::optional<qint64> cliente_id)
{
    QString sql =
        QStringLiteral("SELECT v.*, CASE WHEN c.id IS NOT NULL AND TRIM(COALESCE(c.nombre, ''), "
                       "' ' || char(9) || char(10) || char(11) || char(12) || char(13)) <> '' "
                       "THEN c.nombre ELSE v.cliente END AS cliente_actual "
                       "FROM ventas v LEFT JOIN clientes c ON c.id = v.cliente_id "
                       "WHERE v.saldo_pendiente > 0.005");
    QVariantList p;
    if (cliente_id) {
        sql += QStringLiteral(" AND v.cliente_id = ?");
        p << qlonglong(*cliente_id);
    }
    sql += QStringLiteral(" ORDER BY v.fecha, v.id");
    return conn->consultar(sql, p);
}

// Uses the same half-cent limit as listar_ventas_con_saldo_pendiente, so the sales counted are the
// ones that list shows when no customer is given.
qint64 Database::contar_cuentas_por_cobrar()
{
    // The lists join each row to at most one customer, so the joins change no count.
    return conn
        ->escalar(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM ventas WHERE saldo_pendiente > 0.005) + "
            "(SELECT COUNT(*) FROM deudas_iniciales WHERE saldo_pendiente > 0.005)"))
        .toLongLong();
}

// Numbers each customer's settled sales from the newest and keeps the first `limite_por_cliente`:
// with a limit of 5, a customer with 8 gives 5 and one with 2 gives 2. Sales without a customer
// are excluded, since they would share a single partition. The rows carry the extra column
// n_del_cliente.
Filas Database::listar_ventas_liquidadas(int limite_por_cliente)
{
    return conn->consultar(
        QStringLiteral(
            "SELECT * FROM ("
            " SELECT v.*, ROW_NUMBER() OVER (PARTITION BY v.cliente_id "
            "  ORDER BY v.fecha DESC, v.id DESC) AS n_del_cliente"
            " FROM ventas v WHERE v.cliente_id IS NOT NULL AND v.saldo_pendiente <= 0.005"
            ") WHERE n_del_cliente <= ? ORDER BY fecha DESC, id DESC"),
        {limite_por_cliente});
}

Filas Database::listar_abonos_venta(qint64 venta_id)
{
    return conn->consultar(
        QStringLiteral("SELECT * FROM abonos WHERE venta_id = ? ORDER BY fecha, id"),
        {qlonglong(venta_id)});
}

// Joins down payments, later payments on sales and payments on earlier debts into one history. For
// a sale of 1000 with 300 down and 200 paid later, `recibido` is 500, so the first branch gives
// 500 - 200 = 300 and the second gives 200. A sale without a down payment yields about zero there
// and is dropped by the outer filter.
Filas Database::historial_abonos(const QString &fecha_inicio, const QString &fecha_fin,
                                 std::optional<qint64> cliente_id)
{
    // The down payment is not a payment row: it is what the sale has kept minus what was paid
    // on it later. `recibido` is used rather than total minus balance, since a return lowers the
    // balance of a credit sale without any payment; it is taken up to the total, since the change
    // handed back on a down payment above the total was never kept.
    QString sql = QStringLiteral(
        "SELECT * FROM ("
        " SELECT 'venta' AS tipo, v.id AS venta_id, v.fecha AS fecha, v.cliente AS cliente,"
        "  v.metodo_pago AS metodo_pago,"
        "  MIN(COALESCE(v.recibido, v.total - v.saldo_pendiente), v.total)"
        "   - COALESCE((SELECT SUM(a.monto) FROM abonos a WHERE a.venta_id = v.id), 0) AS monto,"
        "  'Pago inicial' AS origen, v.empleado_usuario AS empleado_usuario,"
        "  v.total AS venta_total, v.saldo_pendiente AS saldo_pendiente, 0 AS orden,"
        "  v.cliente_id AS cliente_id"
        " FROM ventas v WHERE v.metodo_pago IN ('Abonos', 'Apartado')"
        " UNION ALL"
        " SELECT 'venta', v.id, a.fecha, v.cliente, v.metodo_pago, a.monto, 'Abono',"
        "  a.empleado_usuario, v.total, v.saldo_pendiente, a.id, v.cliente_id"
        " FROM abonos a JOIN ventas v ON v.id = a.venta_id"
        " UNION ALL"
        " SELECT 'deuda', d.id, ad.fecha, c.nombre, ad.metodo_pago, ad.monto, 'Deuda anterior',"
        "  ad.empleado_usuario, d.monto_original, d.saldo_pendiente, ad.id, d.cliente_id"
        " FROM abonos_deuda_inicial ad JOIN deudas_iniciales d ON d.id = ad.deuda_id"
        " LEFT JOIN clientes c ON c.id = d.cliente_id"
        ") WHERE monto > 0.005");
    QVariantList p;
    // The conditions are added to the outer query, so they reach the three branches alike. Each
    // piece of SQL and its parameters must be appended in the same order, because the placeholders
    // are positional.
    periodos::acotar_por_dia(sql, p, QStringLiteral("fecha"), fecha_inicio, fecha_fin);
    if (cliente_id) {
        sql += QStringLiteral(" AND cliente_id = ?");
        p << qlonglong(*cliente_id);
    }
    // `orden` is 0 for a down payment and the payment's id otherwise, so among rows with the same
    // date the down payment comes last, below the payments that followed it.
    sql += QStringLiteral(" ORDER BY fecha DESC, orden DESC");
    Filas filas = conn->consultar(sql, p);
    // A rebuilt down payment is a difference of amounts kept in cents: show it in cents.
    for (Fila &f : filas)
        if (f.entero(QStringLiteral("orden")) == 0)
            f.poner(QStringLiteral("monto"), redondear2(f.numero(QStringLiteral("monto"))));
    return filas;
}
