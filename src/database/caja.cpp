// The cash shift, the cash put into or taken out of the drawer, and the cash count.
//
// Sales, payments, bill payments and top-ups carry no shift number: they belong to the shift
// whose window (opening to the moment of the count) holds their time.
#include "database/database.h"
#include "database/busqueda_texto.h"
#include "database/periodos.h"
#include "nucleo/numeros.h"

#include <cmath>

namespace {

// SUM over no rows is NULL in SQL, so whatever `a_numero` cannot turn into a number counts as 0.0.
// A shift without cash sales or payments then adds nothing to the count.
double suma(Conexion &cur, const QString &sql, const QVariantList &p)
{
    return a_numero(cur.escalar(sql, p)).value_or(0.0);
}

} // namespace

using periodos::acotar_por_dia;

// A shift is open while its `fecha_cierre` is NULL. Should several rows qualify, the one with the
// highest id wins; with none the optional is empty.
std::optional<Fila> Database::turno_abierto()
{
    return conn->uno(QStringLiteral(
        "SELECT * FROM turnos_caja WHERE fecha_cierre IS NULL ORDER BY id DESC LIMIT 1"));
}

// Refuses a blank user and an opening amount that is absent, not finite or below zero; 0 is
// accepted, for a drawer that starts empty. These checks run before the write lock is asked for,
// so a refused call never holds it.
qint64 Database::abrir_turno(const QString &empleado_usuario, std::optional<double> monto_apertura)
{
    if (empleado_usuario.trimmed().isEmpty())
        throw ErrorValidacion(
            QStringLiteral("Se requiere un empleado con sesión iniciada para abrir un turno."));
    if (!monto_apertura || !std::isfinite(*monto_apertura) || !(*monto_apertura >= 0.0))
        throw ErrorValidacion(QStringLiteral("El monto de apertura no puede ser negativo."));
    // The test for an open shift and the new row go under one write lock: one drawer, one shift.
    auto w = _escritura_inmediata();
    if (w.cur().uno(
            QStringLiteral("SELECT id FROM turnos_caja WHERE fecha_cierre IS NULL LIMIT 1")))
        throw ErrorValidacion(QStringLiteral("Ya hay un turno de caja abierto."));
    // `fecha_cierre` is not among the columns given: a null there is what `turno_abierto` and the
    // check above take as open. `fecha_apertura` later becomes the lower end of the window that
    // `calcular_corte_caja` sums over.
    w.cur().ejecutar(QStringLiteral("INSERT INTO turnos_caja (empleado_usuario, fecha_apertura, "
                                    "monto_apertura) VALUES (?, ?, ?)"),
                     {empleado_usuario, ahora_texto(), *monto_apertura});
    const qint64 id = w.cur().ultimo_id();
    w.commit();
    return id;
}

// Both ends of the range count. An aggregate without GROUP BY gives exactly one row even when no
// sale matches, which is why the result is dereferenced without a test, and COALESCE turns the
// NULL sums into 0. `a_credito` is a number of sales, not an amount: a sale of 300 in 'Efectivo'
// and one of 500 in 'Apartado' give total 800 and a_credito 1.
Fila Database::resumen_ventas_entre(const QString &desde, const QString &hasta)
{
    return *conn->uno(QStringLiteral("SELECT COALESCE(SUM(total), 0) AS total, "
                                     "COALESCE(SUM(CASE WHEN metodo_pago IN ('Abonos', 'Apartado') "
                                     "THEN 1 ELSE 0 END), 0) AS a_credito "
                                     "FROM ventas WHERE fecha >= ? AND fecha <= ?"),
                      {desde, hasta});
}

// Only reads: it sums each source of cash over the shift's window and returns the parts beside the
// expected total, so it can be called as often as wanted while the shift is open. `cerrar_turno`
// calls it for the figures it stores.
Registro Database::calcular_corte_caja(qint64 turno_id)
{
    Conexion &cur = *conn;
    const std::optional<Fila> turno =
        cur.uno(QStringLiteral("SELECT * FROM turnos_caja WHERE id = ?"), {turno_id});
    if (!turno)
        throw ErrorValidacion(QStringLiteral("Ese turno no existe."));
    const QString desde = turno->texto(QStringLiteral("fecha_apertura"));
    // Taken once and shared by all the sums below. If each query took its own time, a sale
    // recorded between two of them could be in one part of the count and outside another.
    const QString hasta = ahora_texto();
    const QVariantList v{desde, hasta};

    // Sums `total` and not the money handed over, since the change went back to the customer.
    const double ventas_efectivo =
        suma(cur,
             QStringLiteral("SELECT SUM(total) FROM ventas WHERE metodo_pago = 'Efectivo' "
                            "AND fecha >= ? AND fecha <= ?"),
             v);
    // Payments live in two tables, those on a credit sale and those on an initial debt; cash from
    // both goes into the drawer.
    const double abonos_efectivo =
        suma(cur,
             QStringLiteral("SELECT SUM(monto) FROM abonos WHERE metodo_pago = 'Efectivo' "
                            "AND fecha >= ? AND fecha <= ?"),
             v) +
        suma(cur,
             QStringLiteral("SELECT SUM(monto) FROM abonos_deuda_inicial "
                            "WHERE metodo_pago = 'Efectivo' AND fecha >= ? AND fecha <= ?"),
             v);
    // The cash kept from the credit sales made in the shift is in the drawer too: what each
    // received up to its total (the change went back), less what was paid on it afterwards, which
    // the payments above already count.
    const double anticipos_efectivo = redondear2(
        suma(cur,
             QStringLiteral("SELECT SUM(MIN(COALESCE(v.recibido, 0), v.total) - COALESCE("
                            "(SELECT SUM(a.monto) FROM abonos a WHERE a.venta_id = v.id), 0)) "
                            "FROM ventas v WHERE v.metodo_pago IN ('Abonos', 'Apartado') "
                            "AND v.fecha >= ? AND v.fecha <= ?"),
             v));
    // Amounts of both kinds are stored above zero and only `tipo` tells the direction, so the two
    // are summed apart and the withdrawals subtracted at the end.
    const double entradas = suma(cur,
                                 QStringLiteral("SELECT SUM(monto) FROM movimientos_caja WHERE "
                                                "tipo = 'ENTRADA' AND fecha >= ? AND fecha <= ?"),
                                 v);
    const double salidas = suma(cur,
                                QStringLiteral("SELECT SUM(monto) FROM movimientos_caja WHERE "
                                               "tipo = 'SALIDA' AND fecha >= ? AND fecha <= ?"),
                                v);
    // `total` already contains the commission. A bill of 200 with a commission of 10 gives total
    // 210 and comision 10; adding both to the drawer would count the 10 twice.
    const std::optional<Fila> pagos =
        cur.uno(QStringLiteral("SELECT SUM(monto + comision) AS total, SUM(comision) AS comision "
                               "FROM pagos_servicio WHERE fecha >= ? AND fecha <= ?"),
                v);
    // COALESCE keeps the top-ups whose state is NULL: compared directly, NULL <> 'FALLIDA' is not
    // true and those rows would drop out of the sum.
    const std::optional<Fila> recargas =
        cur.uno(QStringLiteral("SELECT SUM(monto + comision) AS total, SUM(comision) AS comision "
                               "FROM recargas WHERE COALESCE(estado, '') <> 'FALLIDA' "
                               "AND fecha >= ? AND fecha <= ?"),
                v);
    const double pagos_total = pagos ? pagos->numero(QStringLiteral("total"), 0.0) : 0.0;
    const double pagos_comision = pagos ? pagos->numero(QStringLiteral("comision"), 0.0) : 0.0;
    const double recargas_total = recargas ? recargas->numero(QStringLiteral("total"), 0.0) : 0.0;
    const double recargas_comision =
        recargas ? recargas->numero(QStringLiteral("comision"), 0.0) : 0.0;
    const double apertura = turno->numero(QStringLiteral("monto_apertura"), 0.0);

    Registro corte = Registro::object();
    corte["turno_id"] = turno->entero(QStringLiteral("id"));
    corte["empleado_usuario"] = a_std(turno->texto(QStringLiteral("empleado_usuario")));
    corte["fecha_apertura"] = a_std(desde);
    corte["fecha_hasta"] = a_std(hasta);
    corte["monto_apertura"] = apertura;
    corte["ventas_efectivo"] = ventas_efectivo;
    corte["abonos_efectivo"] = abonos_efectivo;
    corte["anticipos_efectivo"] = anticipos_efectivo;
    corte["entradas_caja"] = entradas;
    corte["salidas_caja"] = salidas;
    corte["pagos_servicio_total"] = pagos_total;
    corte["pagos_servicio_comision"] = pagos_comision;
    corte["recargas_total"] = recargas_total;
    corte["recargas_comision"] = recargas_comision;
    // The two commissions stay out because their totals include them. With opening 500, sales
    // 1200, entries 100, withdrawals 300, bills 210, top-ups 52, payments 150 and down payments
    // 100, the drawer should hold 2012.
    corte["monto_esperado"] = apertura + ventas_efectivo + entradas - salidas + pagos_total +
                              recargas_total + abonos_efectivo + anticipos_efectivo;
    return corte;
}

// Checks the counted amount and the shift first, then computes the expected cash, and only then
// writes. The closing and its audit entry share one unit of work, so neither is committed without
// the other. Returns the count with the counted amount and the difference added.
Registro Database::cerrar_turno(qint64 turno_id, std::optional<double> monto_contado,
                                const QString &notas_cierre)
{
    if (!monto_contado || !std::isfinite(*monto_contado) || !(*monto_contado >= 0.0))
        throw ErrorValidacion(QStringLiteral("El monto contado no puede ser negativo."));
    const std::optional<Fila> turno = conn->uno(
        QStringLiteral("SELECT id, fecha_cierre FROM turnos_caja WHERE id = ?"), {turno_id});
    if (!turno)
        throw ErrorValidacion(QStringLiteral("Ese turno no existe."));
    if (!turno->es_nulo(QStringLiteral("fecha_cierre")))
        throw ErrorValidacion(QStringLiteral("Ese turno ya está cerrado."));

    // Counted again now: what is stored is the drawer at the closing moment, not a preview.
    Registro corte = calcular_corte_caja(turno_id);
    const double esperado = corte["monto_esperado"].get<double>();
    // Negative when cash is missing: 1450 counted against 1500 expected gives -50, and 1520 gives
    // 20.
    const double diferencia = *monto_contado - esperado;

    QString notas = notas_cierre.trimmed();
    // Qt tells a null QString from an empty one; the notes are always bound as a non-null string.
    if (notas.isNull())
        notas = QStringLiteral("");

    UnidadDeTrabajo u(*this);
    // The condition on `fecha_cierre` repeats the check made above because another connection may
    // have closed the shift in between. Then no row changes and the call throws before the commit
    // instead of overwriting that closing. The date stored is the end of the window just counted,
    // not a newer time.
    const qint64 cambiados = u.cur().ejecutar(
        QStringLiteral("UPDATE turnos_caja SET fecha_cierre = ?, monto_esperado = ?, "
                       "monto_contado = ?, diferencia = ?, notas_cierre = ? "
                       "WHERE id = ? AND fecha_cierre IS NULL"),
        {de_std(corte["fecha_hasta"].get<std::string>()), esperado, *monto_contado, diferencia,
         notas, turno_id});
    if (cambiados == 0)
        throw ErrorValidacion(QStringLiteral("Ese turno ya está cerrado."));
    // Only a shortage beyond the tolerance is audited: one equal to it, or a surplus of whatever
    // size, leaves no entry. The sign is turned so that the text shows a positive amount.
    if (diferencia < -TOLERANCIA_DESCUADRE_CAJA)
        _registrar_auditoria(u.cur(), de_std(corte["empleado_usuario"].get<std::string>()),
                             QStringLiteral("FALTANTE_CAJA"), QStringLiteral("turnos_caja"),
                             turno_id,
                             QStringLiteral("Faltante de %1 al cerrar el turno (esperado %2, "
                                            "contado %3)")
                                 .arg(formato_dinero(-diferencia), formato_dinero(esperado),
                                      formato_dinero(*monto_contado)));
    u.commit();

    corte["monto_contado"] = *monto_contado;
    corte["diferencia"] = diferencia;
    return corte;
}

// `limite` goes straight to LIMIT, where SQLite takes a negative value as no limit.
Filas Database::listar_turnos_caja(int limite)
{
    return conn->consultar(
        QStringLiteral("SELECT * FROM turnos_caja ORDER BY fecha_apertura DESC, id DESC LIMIT ?"),
        {limite});
}

// Uses the same strict threshold as the audit entry in `cerrar_turno`, so both agree on what a
// shortage is. The sign is turned in the sum: differences of -50 and -20, both beyond the
// tolerance, give faltantes_monto 70 and faltantes_num 2. With no such shift both are 0.
Registro Database::resumen_faltantes_caja(const QString &fecha_inicio, const QString &fecha_fin)
{
    QString sql =
        QStringLiteral("SELECT SUM(-diferencia) AS monto, COUNT(*) AS num FROM turnos_caja "
                       "WHERE fecha_cierre IS NOT NULL AND diferencia < ?");
    // The values must follow the order of the question marks in `sql`: the threshold goes in
    // first, before `acotar_por_dia` receives both.
    QVariantList p{-TOLERANCIA_DESCUADRE_CAJA};
    acotar_por_dia(sql, p, QStringLiteral("fecha_cierre"), fecha_inicio, fecha_fin);
    const std::optional<Fila> f = conn->uno(sql, p);
    Registro r = Registro::object();
    r["faltantes_monto"] = f ? f->numero(QStringLiteral("monto"), 0.0) : 0.0;
    r["faltantes_num"] = f ? f->entero(QStringLiteral("num")) : 0;
    return r;
}

Filas Database::listar_faltantes_caja(const QString &fecha_inicio, const QString &fecha_fin)
{
    QString sql = QStringLiteral("SELECT * FROM turnos_caja "
                                 "WHERE fecha_cierre IS NOT NULL AND diferencia < ?");
    QVariantList p{-TOLERANCIA_DESCUADRE_CAJA};
    acotar_por_dia(sql, p, QStringLiteral("fecha_cierre"), fecha_inicio, fecha_fin);
    // Added last, because ORDER BY has to follow the whole WHERE clause.
    sql += QStringLiteral(" ORDER BY fecha_cierre DESC, id DESC");
    return conn->consultar(sql, p);
}

// Writes through the caller's connection and does not commit, so the movement can be part of a
// larger unit of work; the caller must commit it.
qint64 Database::_insertar_movimiento_caja(Conexion &cur, const QString &tipo,
                                           std::optional<double> monto, const QString &concepto,
                                           const QString &empleado_usuario)
{
    // " entrada " is stored as "ENTRADA". The sums in `calcular_corte_caja` and
    // `saldo_movimientos_caja` compare the exact text, so another spelling would be left out of
    // both.
    const QString clase = tipo.trimmed().toUpper();
    if (clase != QLatin1String("ENTRADA") && clase != QLatin1String("SALIDA"))
        throw ErrorValidacion(QStringLiteral("Tipo de movimiento inválido."));
    // Zero is refused here, unlike in the opening amount, and so is a negative: a withdrawal is a
    // positive amount of type SALIDA.
    if (!monto || !std::isfinite(*monto) || !(*monto > 0.0))
        throw ErrorValidacion(QStringLiteral("El monto debe ser mayor a cero."));
    cur.ejecutar(QStringLiteral("INSERT INTO movimientos_caja (fecha, tipo, monto, concepto, "
                                "empleado_usuario) VALUES (?, ?, ?, ?, ?)"),
                 {ahora_texto(), clase, *monto, concepto.trimmed(), empleado_usuario});
    return cur.ultimo_id();
}

// The standalone form of `_insertar_movimiento_caja`. When a check there throws, the commit is
// never reached.
qint64 Database::registrar_movimiento_caja(const QString &tipo, std::optional<double> monto,
                                           const QString &concepto, const QString &empleado_usuario)
{
    UnidadDeTrabajo u(*this);
    const qint64 id = _insertar_movimiento_caja(u.cur(), tipo, monto, concepto, empleado_usuario);
    u.commit();
    return id;
}

Filas Database::listar_movimientos_caja(const QString &fecha_inicio, const QString &fecha_fin,
                                        const QString &texto, int limite)
{
    // The condition that always holds gives the optional filters a WHERE clause to extend.
    QString sql = QStringLiteral("SELECT * FROM movimientos_caja WHERE 1 = 1");
    QVariantList p;
    acotar_por_dia(sql, p, QStringLiteral("fecha"), fecha_inicio, fecha_fin);
    busqueda_texto::contiene_en(sql, p, texto,
                                {QStringLiteral("tipo"), QStringLiteral("concepto"),
                                 QStringLiteral("empleado_usuario")});
    sql += QStringLiteral(" ORDER BY fecha DESC, id DESC LIMIT ?");
    // The limit is the last question mark of the statement, so its value goes in after those of
    // the filters.
    p << limite;
    return conn->consultar(sql, p);
}

// Only the movements in and out of the drawer, without the opening amount or sales, so the balance
// can be negative: entries of 300 and withdrawals of 420 give -120. Without matching rows all
// three values are 0.
Registro Database::saldo_movimientos_caja(const QString &fecha_inicio, const QString &fecha_fin)
{
    QString sql =
        QStringLiteral("SELECT SUM(CASE WHEN tipo = 'ENTRADA' THEN monto ELSE 0 END) AS entradas, "
                       "SUM(CASE WHEN tipo = 'SALIDA' THEN monto ELSE 0 END) AS salidas "
                       "FROM movimientos_caja WHERE 1 = 1");
    QVariantList p;
    acotar_por_dia(sql, p, QStringLiteral("fecha"), fecha_inicio, fecha_fin);
    const std::optional<Fila> f = conn->uno(sql, p);
    const double entradas = f ? f->numero(QStringLiteral("entradas"), 0.0) : 0.0;
    const double salidas = f ? f->numero(QStringLiteral("salidas"), 0.0) : 0.0;
    Registro r = Registro::object();
    r["entradas"] = entradas;
    r["salidas"] = salidas;
    r["saldo"] = entradas - salidas;
    return r;
}
