// Debts from before the system (the paper notebook): capture, payments, corrections, removal.
#include "database/database.h"
#include "nucleo/numeros.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <sqlite3.h>

namespace {

// Shared by the single capture and the edit. The batch capture words its own message because it
// has to say whose line is at fault.
const QString SIN_NOTA =
    QStringLiteral("Escribe de qué viene la deuda: sin eso, después nadie sabe qué se llevó.");

// A member read as a number: a JSON number, or a text that reads as one; nothing otherwise.
std::optional<double> numero_en(const Registro &r, const char *clave)
{
    // A null member is answered here, before any attempt to read it as a number.
    return es_nulo_en(r, clave) ? std::nullopt : numero_leido_de(r, clave);
}

// A value as a number rounded to cents, or null when it is not a number.
Registro _numero_o_nada(const Registro &r, const char *clave)
{
    const std::optional<double> v = numero_en(r, clave);
    // Null and zero stay distinct: an amount that cannot be read is kept as null in the correction
    // history instead of appearing as a debt of 0.00.
    return v ? Registro(redondear2(*v)) : Registro(nullptr);
}

// A key that holds null still counts as present. _revisar_que_no_cambio depends on this
// difference, since a missing key means "do not compare".
bool contiene(const Registro &r, const char *clave)
{
    return r.is_object() && r.find(clave) != r.end();
}

// Gives the before and after sides of a correction one shape, whose four keys
// _insertar_correccion_deuda reads back. The amounts are records rather than doubles so that they
// can be null.
Registro estado(const Registro &monto, const Registro &saldo, const QString &nota,
                const QString &fecha)
{
    Registro r = Registro::object();
    r["monto"] = monto;
    r["saldo"] = saldo;
    r["nota"] = a_std(nota);
    r["fecha"] = a_std(fecha);
    return r;
}

// A customer that exists but is no longer active gives false as well, so new debts are refused for
// both cases with the same answer.
bool cliente_activo(Conexion &cur, const QVariant &cliente_id)
{
    return cur
        .uno(QStringLiteral("SELECT 1 FROM clientes WHERE id = ? AND activo = 1"), {cliente_id})
        .has_value();
}

// "%Y-%m-%d %H:%M:%S" or "%Y-%m-%d", a real day and time.
bool es_fecha_de_deuda(const QString &t)
{
    // The time part is one optional group: either all of hours, minutes and seconds are there or
    // none of them.
    static const QRegularExpression forma(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?: (\\d{2}):(\\d{2}):(\\d{2}))?$"));
    const auto m = forma.match(t);
    if (!m.hasMatch())
        return false;
    // The pattern only counts digits, so a 30 February or a month 13 gets this far and is turned
    // away by the calendar.
    if (!QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()).isValid())
        return false;
    // Group 4 is empty when the text has no time, and a valid day is enough by itself.
    if (m.capturedLength(4) == 0)
        return true;
    return QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()).isValid();
}

// The amount is bound twice because a new debt starts with its whole amount pending. Nothing is
// checked, rounded or committed here: callers pass cleaned values and own the transaction. fecha
// is the day of the debt, capturada the moment it was typed in.
void insertar_deuda(Conexion &cur, qint64 cliente_id, double monto, const QString &fecha,
                    const QString &nota, const QString &empleado_usuario, const QString &capturada)
{
    cur.ejecutar(QStringLiteral("INSERT INTO deudas_iniciales (cliente_id, monto_original, "
                                "saldo_pendiente, fecha, nota, empleado_usuario, capturada_en) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                 {qlonglong(cliente_id), monto, monto, fecha, nota, empleado_usuario, capturada});
}

// SQLite's extended result codes keep the primary code in the low byte, so the mask recognises
// every kind of constraint failure. The foreign key one is 787, and 787 & 255 = 19, which is
// SQLITE_CONSTRAINT.
bool es_rechazo_de_integridad(const ErrorBaseDatos &e)
{
    return (e.codigo() & 0xff) == SQLITE_CONSTRAINT;
}

} // namespace

// All checks come before the unit of work is opened, so a refused debt starts no write. The
// returned id is that of the new row.
qint64 Database::registrar_deuda_inicial(qint64 cliente_id, std::optional<double> monto,
                                         const QString &fecha, const QString &nota,
                                         const QString &empleado_usuario)
{
    // A debt that rounds to $0.00 would be recorded already paid: it is refused like zero.
    if (!monto || !std::isfinite(*monto) || !(redondear2(*monto) > 0))
        throw ErrorValidacion(QStringLiteral("El monto de la deuda debe ser mayor a cero."));
    const QString nota_limpia = nota.trimmed();
    if (nota_limpia.isEmpty())
        throw ErrorValidacion(SIN_NOTA);
    if (!cliente_activo(*conn, qlonglong(cliente_id)))
        throw ErrorValidacion(QStringLiteral("El cliente seleccionado no existe."));
    // The clock is read once, so the default day and the capture time cannot fall on different
    // sides of midnight.
    const QString ahora = ahora_texto();
    const QString dia = fecha.trimmed().isEmpty() ? ahora.left(10) : fecha.trimmed();
    UnidadDeTrabajo u(*this);
    insertar_deuda(u.cur(), cliente_id, redondear2(*monto), dia, nota_limpia, empleado_usuario,
                   ahora);
    const qint64 id = u.cur().ultimo_id();
    u.commit();
    return id;
}

// Works in two passes: the first checks and cleans every item into a Renglon, the second writes
// them all in one unit of work. The returned ids follow the order of items.
QList<qint64> Database::registrar_deudas_iniciales(const QList<Registro> &items,
                                                   const QString &empleado_usuario)
{
    if (items.isEmpty())
        throw ErrorValidacion(QStringLiteral("No hay ninguna deuda que guardar."));
    const QString ahora = ahora_texto();
    const QString hoy = ahora.left(10);

    // Every element is tested before the first row is written: the batch goes in whole or not.
    struct Renglon
    {
        qint64 cliente_id;
        double monto;
        QString fecha;
        QString nota;
    };
    QList<Renglon> renglones;
    for (const Registro &item : items) {
        // Used only to name the customer in error messages; the debt itself is tied to cliente_id.
        QString quien = texto_tal_cual_de(item, "cliente");
        if (quien.isEmpty())
            quien = QStringLiteral("?");
        const std::optional<double> monto = numero_en(item, "monto");
        if (!monto || !(redondear2(*monto) > 0))
            throw ErrorValidacion(
                QStringLiteral("El monto de '%1' debe ser mayor a cero.").arg(quien));
        const QString nota = texto_tal_cual_de(item, "nota").trimmed();
        if (nota.isEmpty())
            throw ErrorValidacion(QStringLiteral("Escribe de qué viene la deuda de '%1': sin eso, "
                                                 "después nadie sabe qué se llevó.")
                                      .arg(quien));
        const std::optional<double> id = numero_en(item, "cliente_id");
        // The id was read as a double, so it must be whole and below 9.0e15, a limit just under
        // 2^53, up to which a double holds every integer exactly. 12.0 is accepted as 12 and 12.5
        // is refused.
        const bool id_entero = id && *id == std::floor(*id) && std::fabs(*id) < 9.0e15;
        // The order matters: id_entero is false when there is no id at all, and the short circuit
        // then keeps *id from being read.
        if (!id_entero || !cliente_activo(*conn, qlonglong(*id)))
            throw ErrorValidacion(
                QStringLiteral("El cliente de uno de los renglones ya no existe (id %1).")
                    .arg(texto_tal_cual_de(item, "cliente_id")));
        const QString fecha = texto_tal_cual_de(item, "fecha").trimmed();
        renglones.append({qint64(*id), redondear2(*monto), fecha.isEmpty() ? hoy : fecha, nota});
    }

    UnidadDeTrabajo u(*this);
    QList<qint64> ids;
    // One Renglon was appended for each item, so the same index gives the cleaned values and the
    // raw item, which is still needed for its corrections.
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Renglon &l = renglones[i];
        insertar_deuda(u.cur(), l.cliente_id, l.monto, l.fecha, l.nota, empleado_usuario, ahora);
        // The id has to be taken before the corrections are noted, because those are inserts too
        // and would replace the last id of the connection.
        const qint64 id = u.cur().ultimo_id();
        // The balance equals the amount because a debt just captured has no payments yet.
        const Registro final_ = estado(l.monto, l.monto, l.nota, l.fecha);
        _anotar_correcciones_de_la_captura(u.cur(), id, l.cliente_id, items[i], final_, ahora);
        ids.append(id);
    }
    // A single commit covers all the debts and their corrections.
    u.commit();
    return ids;
}

// Rebuilds the history of changes made to an item before it was delivered. With two corrections
// whose earlier amounts were 100 and 120 and a delivered amount of 150, it writes two rows: 100 →
// 120 and 120 → 150. An item without a correcciones array is normal and writes nothing.
void Database::_anotar_correcciones_de_la_captura(Conexion &cur, qint64 deuda_id, qint64 cliente_id,
                                                  const Registro &item, const Registro &final_,
                                                  const QString &ahora)
{
    if (!item.is_object())
        return;
    auto lista = item.find("correcciones");
    if (lista == item.end() || !lista->is_array())
        return;
    // Elements that are not objects are dropped first, so that "the next one" below always means
    // the next usable correction. The pointers refer into item, which outlives this call.
    std::vector<const Registro *> correcciones;
    for (const Registro &c : *lista)
        if (c.is_object())
            correcciones.push_back(&c);

    QString origen = texto_tal_cual_de(item, "origen").trimmed();
    if (origen.isEmpty())
        origen = QStringLiteral("tienda");
    const QString uuid = texto_tal_cual_de(item, "uuid");

    // Each correction carries only what the debt was before it; what it became is what the
    // next one found, and for the last the values the batch delivers.
    auto antes_de = [](const Registro &c) {
        static const Registro vacio = Registro::object();
        auto it = c.find("antes");
        const Registro &a = (it != c.end() && it->is_object()) ? *it : vacio;
        const Registro monto = _numero_o_nada(a, "monto");
        return estado(monto, monto, texto_tal_cual_de(a, "nota").trimmed(),
                      texto_tal_cual_de(a, "fecha").trimmed());
    };
    for (size_t i = 0; i < correcciones.size(); ++i) {
        const Registro &c = *correcciones[i];
        const Registro antes = antes_de(c);
        // The bound check stops at the last correction, which has no successor and takes final_
        // instead.
        const Registro despues =
            i + 1 < correcciones.size() ? antes_de(*correcciones[i + 1]) : final_;
        QString fecha = texto_tal_cual_de(c, "fecha").trimmed();
        // A correction that carries no moment of its own takes the capture time of the batch.
        if (fecha.isEmpty())
            fecha = ahora;
        // The employee is passed empty, and all corrections of one item share its uuid.
        _insertar_correccion_deuda(cur, deuda_id, cliente_id, fecha, QString(), origen,
                                   texto_tal_cual_de(c, "motivo").trimmed(), antes, despues,
                                   uuid.isEmpty() ? QString() : uuid);
    }
}

// Capture, edit and removal all write their history through this method, on the caller's
// connection object and without committing, so the row stands or falls with the change it
// describes. It returns the id of the new correction.
qint64 Database::_insertar_correccion_deuda(Conexion &cur, qint64 deuda_id,
                                            std::optional<qint64> cliente_id, const QString &fecha,
                                            const QString &empleado_usuario, const QString &origen,
                                            const QString &motivo, const Registro &antes,
                                            const Registro &despues, const QString &uuid)
{
    // A key missing from either side becomes a null QVariant, so an incomplete state can still be
    // recorded.
    auto valor = [](const Registro &r, const char *clave) {
        auto it = r.find(clave);
        return it == r.end() ? QVariant() : variant_de_json(*it);
    };
    // Values are bound by position, and each before value is followed by its after value. A change
    // in the column list has to be repeated in the same place of the value list.
    cur.ejecutar(
        QStringLiteral("INSERT INTO correcciones_deuda (deuda_id, cliente_id, fecha, "
                       "empleado_usuario, origen, motivo, monto_antes, monto_despues, "
                       "saldo_antes, saldo_despues, nota_antes, nota_despues, fecha_antes, "
                       "fecha_despues, uuid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "?, ?, ?)"),
        {qlonglong(deuda_id), opcional(cliente_id), fecha, empleado_usuario,
         origen.trimmed().isEmpty() ? QStringLiteral("tienda") : origen,
         motivo.isNull() ? QString(QLatin1String("")) : motivo, valor(antes, "monto"),
         valor(despues, "monto"), valor(antes, "saldo"), valor(despues, "saldo"),
         valor(antes, "nota"), valor(despues, "nota"), valor(antes, "fecha"),
         valor(despues, "fecha"), uuid});
    return cur.ultimo_id();
}

// Both filters are optional and combine; with neither, every debt is returned, settled ones
// included. The left join keeps debts whose customer row is not found, with cliente null.
Filas Database::listar_deudas_iniciales(std::optional<qint64> cliente_id, bool solo_pendientes)
{
    QString sql = QStringLiteral("SELECT d.*, c.nombre AS cliente FROM deudas_iniciales d "
                                 "LEFT JOIN clientes c ON c.id = d.cliente_id WHERE 1 = 1");
    QVariantList p;
    // Half a cent is the line between owing and paid throughout these methods, so a remainder left
    // by floating-point arithmetic does not count as a debt.
    if (solo_pendientes)
        sql += QStringLiteral(" AND d.saldo_pendiente > 0.005");
    if (cliente_id) {
        // The placeholder and its value are added in the same branch, which keeps the positions in
        // p in step with the text.
        sql += QStringLiteral(" AND d.cliente_id = ?");
        p << qlonglong(*cliente_id);
    }
    sql += QStringLiteral(" ORDER BY d.fecha, c.nombre, d.id");
    return conn->consultar(sql, p);
}

// An unknown id gives an empty optional, not an error, so the caller has to test the result.
std::optional<Fila> Database::obtener_deuda_inicial(qint64 deuda_id)
{
    return conn->uno(QStringLiteral("SELECT d.*, c.nombre AS cliente FROM deudas_iniciales d "
                                    "LEFT JOIN clientes c ON c.id = d.cliente_id WHERE d.id = ?"),
                     {qlonglong(deuda_id)});
}

// Payments with the same fecha fall back to the order in which they were entered.
Filas Database::listar_abonos_deuda_inicial(qint64 deuda_id)
{
    return conn->consultar(QStringLiteral("SELECT * FROM abonos_deuda_inicial WHERE deuda_id = ? "
                                          "ORDER BY fecha, id"),
                           {qlonglong(deuda_id)});
}

// Reads the balance, checks the payment against it, records it and lowers the balance, all without
// committing. The caller should already hold the write lock, or another payment could slip in
// between the read and the update. It returns the balance before and after.
std::pair<double, double> Database::_aplicar_abono_deuda(Conexion &cur, qint64 deuda_id,
                                                         std::optional<double> monto,
                                                         const QString &metodo_pago,
                                                         const QString &empleado_usuario,
                                                         const QString &fecha)
{
    auto deuda =
        cur.uno(QStringLiteral("SELECT id, saldo_pendiente FROM deudas_iniciales WHERE id = ?"),
                {qlonglong(deuda_id)});
    if (!deuda)
        throw ErrorValidacion(QStringLiteral("Esa deuda ya no existe."));
    const double saldo = deuda->numero(QStringLiteral("saldo_pendiente"));
    if (!(saldo > 0.005))
        throw ErrorValidacion(QStringLiteral("Esa deuda ya está saldada."));
    if (!monto || !std::isfinite(*monto) || !(*monto > 0))
        throw ErrorValidacion(QStringLiteral("El monto del abono debe ser mayor a cero."));
    // One cent of slack lets through a payment that exceeds the balance only by rounding: against
    // 50.00, a payment of 50.005 passes and 50.02 is refused.
    if (*monto > saldo + 0.01)
        throw ErrorValidacion(
            QStringLiteral("El abono (%1) no puede ser mayor a lo que se debe (%2).")
                .arg(formato_dinero(*monto), formato_dinero(saldo)));
    // Clamped because the slack above can make the difference negative. A payment of 20.25 on
    // 120.50 leaves 100.25.
    const double nuevo = std::max(0.0, redondear2(saldo - *monto));
    cur.ejecutar(QStringLiteral("INSERT INTO abonos_deuda_inicial (deuda_id, fecha, monto, "
                                "metodo_pago, empleado_usuario) VALUES (?, ?, ?, ?, ?)"),
                 {qlonglong(deuda_id), fecha, *monto, metodo_pago, empleado_usuario});
    cur.ejecutar(QStringLiteral("UPDATE deudas_iniciales SET saldo_pendiente = ? WHERE id = ?"),
                 {nuevo, qlonglong(deuda_id)});
    return {saldo, nuevo};
}

// The payment method is checked before the write lock is taken, so a wrong one blocks nobody. The
// result is the balance that remains.
double Database::registrar_abono_deuda_inicial(qint64 deuda_id, std::optional<double> monto,
                                               const QString &metodo_pago,
                                               const QString &empleado_usuario)
{
    if (!METODOS_PAGO_ABONO.contains(metodo_pago))
        throw ErrorValidacion(QStringLiteral("Método de pago inválido: ") + metodo_pago);
    auto w = _escritura_inmediata();
    const double despues =
        _aplicar_abono_deuda(w.cur(), deuda_id, monto, metodo_pago, empleado_usuario, ahora_texto())
            .second;
    w.commit();
    return despues;
}

// Compares the debt as the user last saw it with the row just read. Only the keys present in
// esperado are compared, and an empty one turns the check off. Differences are gathered first, so
// the error lists all of them at once.
void Database::_revisar_que_no_cambio(const Fila &deuda, const Registro &esperado)
{
    if (!esperado.is_object() || esperado.empty())
        return;
    QStringList diferencias;
    auto revisar_monto = [&](const char *clave, const QString &columna, const QString &nombre) {
        if (!contiene(esperado, clave))
            return;
        const double guardado = deuda.numero(columna, 0.0);
        const std::optional<double> visto = numero_en(esperado, clave);
        // An expected amount that is null or unreadable counts as a difference, since it cannot
        // confirm the stored one.
        if (!visto || std::fabs(*visto - guardado) > 0.005)
            diferencias << QStringLiteral("%1 ya es %2").arg(nombre, formato_dinero(guardado));
    };
    revisar_monto("monto", QStringLiteral("monto_original"), QStringLiteral("el total"));
    revisar_monto("saldo", QStringLiteral("saldo_pendiente"), QStringLiteral("lo que debe"));
    if (contiene(esperado, "nota")) {
        const QString guardada = deuda.texto(QStringLiteral("nota")).trimmed();
        if (texto_tal_cual_de(esperado, "nota").trimmed() != guardada)
            diferencias << QStringLiteral("de qué viene ya dice «%1»").arg(guardada);
    }
    if (contiene(esperado, "fecha")) {
        const QString guardada = deuda.texto(QStringLiteral("fecha"));
        // Both dates go through the same conversion, so two spellings that give the same sort key
        // are not reported as a change.
        if (fecha_para_ordenar(texto_tal_cual_de(esperado, "fecha")) !=
            fecha_para_ordenar(guardada))
            diferencias << QStringLiteral("la fecha ya es %1").arg(guardada.trimmed().left(10));
    }
    if (!diferencias.isEmpty())
        throw DeudaCambiada(
            QStringLiteral(
                "Esta deuda cambió mientras la tenías abierta (%1): seguramente llegó un "
                "abono o una corrección del teléfono. No se corrigió nada; vuelve a "
                "abrirla para ver cómo está ahora.")
                .arg(diferencias.join(QStringLiteral("; "))));
}

// Corrects the total of a debt while keeping what was already paid, and derives the new balance
// from both. Every check runs before the first write; the update, the correction row and the audit
// entry are then committed together.
Registro Database::editar_deuda_inicial(qint64 deuda_id, const QVariant &monto, const QString &nota,
                                        const QString &fecha, const QString &motivo,
                                        const QString &empleado_usuario, const QString &origen,
                                        const QString &uuid, const Registro &esperado,
                                        const QString &importado_por)
{
    // What was paid comes from this read, so the lock is taken before it.
    auto w = _escritura_inmediata();
    Conexion &cur = w.cur();
    auto deuda = cur.uno(QStringLiteral("SELECT * FROM deudas_iniciales WHERE id = ?"),
                         {qlonglong(deuda_id)});
    if (!deuda)
        throw ErrorValidacion(QStringLiteral("Esa deuda ya no existe."));
    const double monto_antes = deuda->numero(QStringLiteral("monto_original"));
    const double saldo_antes = deuda->numero(QStringLiteral("saldo_pendiente"));
    if (!(saldo_antes > 0.005))
        throw ErrorValidacion(
            QStringLiteral("Esa deuda ya quedó pagada en la tienda: ya no se puede corregir."));
    // Placed before the checks on the new values, so someone working from an outdated view hears
    // that first.
    _revisar_que_no_cambio(*deuda, esperado);

    const std::optional<double> leido = a_numero(monto);
    if (!leido || !std::isfinite(*leido))
        throw ErrorValidacion(QStringLiteral("El monto de la deuda no es un número."));
    const double monto_nuevo = redondear2(*leido);
    if (!(monto_nuevo > 0))
        throw ErrorValidacion(QStringLiteral("El monto de la deuda debe ser mayor a cero."));
    const QString nota_nueva = nota.trimmed();
    if (nota_nueva.isEmpty())
        throw ErrorValidacion(SIN_NOTA);
    const QString motivo_limpio = motivo.trimmed();
    if (motivo_limpio.isEmpty())
        throw ErrorValidacion(
            QStringLiteral("Escribe el motivo de la corrección: sin eso, nadie le "
                           "puede explicar al cliente por qué cambió lo que debe."));

    const QString fecha_guardada = deuda->texto(QStringLiteral("fecha"));
    QString fecha_nueva = fecha.trimmed();
    // A blank date, or one equal to the stored date for sorting, keeps the stored text exactly as
    // it is. An old date in an unusual form therefore does not stop a correction of the amount;
    // only a different date has to pass es_fecha_de_deuda.
    if (fecha_nueva.isEmpty() ||
        fecha_para_ordenar(fecha_nueva) == fecha_para_ordenar(fecha_guardada))
        fecha_nueva = fecha_guardada;
    else if (!es_fecha_de_deuda(fecha_nueva))
        throw ErrorValidacion(
            QStringLiteral("La fecha de la deuda no se entiende: «%1».").arg(fecha_nueva));

    // What was paid is derived from the row, not from the payments table. With a total of 500 and
    // 300 pending, 200 is paid: a new total of 450 leaves 250 pending, 200 leaves 0 and settles
    // the debt, and 150 is refused.
    const double abonado = redondear2(monto_antes - saldo_antes);
    if (monto_nuevo < abonado - 0.005)
        throw ErrorValidacion(QStringLiteral("El monto no puede quedar por debajo de lo ya abonado "
                                             "(%1).")
                                  .arg(formato_dinero(abonado)));
    const double saldo_nuevo = std::max(0.0, redondear2(monto_nuevo - abonado));
    const QString nota_guardada = deuda->texto(QStringLiteral("nota"), QString(QLatin1String("")));
    const Registro antes = estado(monto_antes, saldo_antes, nota_guardada, fecha_guardada);
    const Registro despues = estado(monto_nuevo, saldo_nuevo, nota_nueva, fecha_nueva);

    // Without this check, saving an unchanged form would leave a correction that corrects nothing.
    // The stored note is trimmed for the comparison because the new one already is.
    if (std::fabs(monto_nuevo - monto_antes) <= 0.005 && nota_nueva == nota_guardada.trimmed() &&
        fecha_para_ordenar(fecha_nueva) == fecha_para_ordenar(fecha_guardada))
        throw ErrorValidacion(QStringLiteral(
            "No hay nada que corregir: el monto, de qué viene y la fecha quedaron igual."));

    // The null test comes first so that a debt without a customer stays without one, instead of
    // getting whatever number a null column reads as.
    const std::optional<qint64> cliente_id =
        deuda->es_nulo(QStringLiteral("cliente_id"))
            ? std::nullopt
            : std::optional<qint64>(deuda->entero(QStringLiteral("cliente_id")));
    const QString donde = origen.trimmed().isEmpty() ? QStringLiteral("tienda") : origen;
    cur.ejecutar(QStringLiteral("UPDATE deudas_iniciales SET monto_original = ?, "
                                "saldo_pendiente = ?, nota = ?, fecha = ? WHERE id = ?"),
                 {monto_nuevo, saldo_nuevo, nota_nueva, fecha_nueva, qlonglong(deuda_id)});
    const qint64 correccion_id = _insertar_correccion_deuda(
        cur, deuda_id, cliente_id, ahora_texto(), empleado_usuario, donde, motivo_limpio, antes,
        despues, uuid.isEmpty() ? QString() : uuid);
    // When importado_por is given, the audit entry names that user, while the correction row keeps
    // empleado_usuario. The texts are filled in by one arg call with several strings, which
    // substitutes in a single pass, so a "%1" typed in the reason is not taken for a placeholder.
    _registrar_auditoria(
        cur, importado_por.isEmpty() ? empleado_usuario : importado_por,
        QStringLiteral("EDITAR_DEUDA_ANTERIOR"), QStringLiteral("deuda_inicial"), deuda_id,
        QStringLiteral("Deuda anterior #%1: %2 → %3 (debe %4) · motivo: %5 · desde %6")
            .arg(deuda_id)
            .arg(formato_dinero(monto_antes), formato_dinero(monto_nuevo),
                 formato_dinero(saldo_nuevo), motivo_limpio, donde));
    w.commit();

    // The result repeats the states written to the history, so the caller can show the change
    // without reading the debt again.
    Registro r = Registro::object();
    r["deuda_id"] = deuda_id;
    r["cliente_id"] = cliente_id ? Registro(*cliente_id) : Registro(nullptr);
    r["abonado"] = abonado;
    r["antes"] = antes;
    r["despues"] = despues;
    r["correccion_id"] = correccion_id;
    return r;
}

// Lists the newest corrections first. The left join matters for removed debts: their corrections
// remain, with nota_actual null because the debt row is gone.
Filas Database::listar_correcciones_deuda(std::optional<qint64> cliente_id,
                                          std::optional<qint64> deuda_id,
                                          std::optional<qint64> limite)
{
    QString sql = QStringLiteral("SELECT k.*, d.nota AS nota_actual FROM correcciones_deuda k "
                                 "LEFT JOIN deudas_iniciales d ON d.id = k.deuda_id WHERE 1 = 1");
    QVariantList p;
    if (cliente_id) {
        sql += QStringLiteral(" AND k.cliente_id = ?");
        p << qlonglong(*cliente_id);
    }
    if (deuda_id) {
        sql += QStringLiteral(" AND k.deuda_id = ?");
        p << qlonglong(*deuda_id);
    }
    sql += QStringLiteral(" ORDER BY k.fecha DESC, k.id DESC");
    // LIMIT closes the statement, so its value has to be the last one appended to p.
    if (limite) {
        sql += QStringLiteral(" LIMIT ?");
        p << qlonglong(*limite);
    }
    return conn->consultar(sql, p);
}

// Removes a debt that has no payments and leaves two traces of it, a last correction down to zero
// and an audit entry. The reason is required before the lock is taken.
int Database::eliminar_deuda_inicial(qint64 deuda_id, const QString &empleado_usuario,
                                     const QString &motivo)
{
    const QString motivo_limpio = motivo.trimmed();
    if (motivo_limpio.isEmpty())
        throw ErrorValidacion(
            QStringLiteral("Escribe por qué se quita la deuda: queda registrado y "
                           "se ve en el historial del cliente."));
    auto w = _escritura_inmediata();
    Conexion &cur = w.cur();
    try {
        auto deuda =
            cur.uno(QStringLiteral("SELECT d.*, c.nombre AS cliente FROM deudas_iniciales d "
                                   "LEFT JOIN clientes c ON c.id = d.cliente_id "
                                   "WHERE d.id = ?"),
                    {qlonglong(deuda_id)});
        if (!deuda)
            throw ErrorValidacion(QStringLiteral("Esa deuda ya no existe."));
        // Checked under the write lock and before the delete, so a debt with payments gets a clear
        // message.
        if (cur.escalar(
                   QStringLiteral("SELECT COUNT(*) FROM abonos_deuda_inicial WHERE deuda_id = ?"),
                   {qlonglong(deuda_id)})
                .toLongLong() > 0)
            throw ErrorValidacion(_DEUDA_CON_ABONOS);

        // The values are copied out before the delete because the correction and the audit entry
        // still need them.
        const double monto = deuda->numero(QStringLiteral("monto_original"));
        const QString nota = deuda->texto(QStringLiteral("nota"), QString(QLatin1String("")));
        const QString fecha = deuda->texto(QStringLiteral("fecha"));
        const std::optional<qint64> cliente_id =
            deuda->es_nulo(QStringLiteral("cliente_id"))
                ? std::nullopt
                : std::optional<qint64>(deuda->entero(QStringLiteral("cliente_id")));
        QString cliente = deuda->texto(QStringLiteral("cliente"));
        if (cliente.isEmpty())
            cliente = QStringLiteral("sin cliente");

        const qint64 borradas = cur.ejecutar(
            QStringLiteral("DELETE FROM deudas_iniciales WHERE id = ?"), {qlonglong(deuda_id)});
        // The closing correction keeps the id of a row that no longer exists. Its after side has
        // zero amounts and a fixed note, and repeats the date, which did not change.
        _insertar_correccion_deuda(
            cur, deuda_id, cliente_id, ahora_texto(), empleado_usuario, QStringLiteral("tienda"),
            motivo_limpio,
            estado(monto, deuda->numero(QStringLiteral("saldo_pendiente")), nota, fecha),
            estado(0.0, 0.0, NOTA_DE_DEUDA_QUITADA, fecha), QString());
        _registrar_auditoria(cur, empleado_usuario, QStringLiteral("ELIMINAR_DEUDA_ANTERIOR"),
                             QStringLiteral("deuda_inicial"), deuda_id,
                             QStringLiteral("Deuda anterior #%1 de %2: %3 «%4» · motivo: %5")
                                 .arg(deuda_id)
                                 .arg(cliente, formato_dinero(monto), nota, motivo_limpio));
        w.commit();
        return int(borradas);
    } catch (const ErrorBaseDatos &e) {
        // A payment that arrived regardless is refused by the foreign key: same sentence.
        if (es_rechazo_de_integridad(e))
            throw ErrorValidacion(_DEUDA_CON_ABONOS);
        // Rethrows the same exception unchanged, so other database failures reach the caller with
        // their own code.
        throw;
    }
}

// Adds what the customer owes on sales and on earlier debts. TOTAL gives 0.0 where SUM would give
// NULL for no rows, so a customer with only one kind of debt still adds up: 120.50 and nothing
// gives 120.50.
double Database::adeudo_total_cliente(qint64 cliente_id)
{
    auto fila = conn->uno(
        QStringLiteral("SELECT (SELECT TOTAL(saldo_pendiente) FROM ventas WHERE cliente_id = ? "
                       "AND saldo_pendiente > 0.005) AS ventas, "
                       "(SELECT TOTAL(saldo_pendiente) FROM deudas_iniciales WHERE cliente_id = ? "
                       "AND saldo_pendiente > 0.005) AS deudas"),
        {qlonglong(cliente_id), qlonglong(cliente_id)});
    // No test for a missing row is needed: a SELECT made only of subqueries, without FROM, returns
    // exactly one row.
    return redondear2(fila->numero(QStringLiteral("ventas")) +
                      fila->numero(QStringLiteral("deudas")));
}
