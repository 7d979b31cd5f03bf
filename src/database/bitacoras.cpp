// The two logs of outside services around a sale: every card-terminal charge attempt (approved or
// not, linked to a sale or not) and every attempt to stamp a sale's electronic invoice. The callers
// hand finished values; a value the table refuses fails at the database and reaches them.
#include "database/database.h"
#include "database/movimientos_internos.h"

using movimientos_internos::filtro_periodo;
using movimientos_internos::FiltroPeriodo;

namespace {

// Keeps "not given" apart from "given but empty": a null string is stored as NULL and an empty one
// as empty text.
QVariant texto(const QString &t)
{
    return t.isNull() ? QVariant() : QVariant(t);
}

} // namespace

// Adds one row per charge attempt and returns its id, which is what actualizar_cobro_terminal
// needs later to record the outcome. An attempt made before its sale exists is stored with a NULL
// sale.
qint64 Database::registrar_cobro_terminal(const QString &estado, const QString &proveedor,
                                          double monto, std::optional<qint64> venta_id,
                                          const QString &order_id, const QString &terminal_id,
                                          const QString &respuesta_raw, const QString &error,
                                          const QString &empleado_usuario)
{
    UnidadDeTrabajo u(*this);
    u.cur().ejecutar(
        QStringLiteral("INSERT INTO cobros_terminal (venta_id, fecha, estado, "
                       "proveedor, order_id, terminal_id, monto, respuesta_raw, error, "
                       "empleado_usuario) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {opcional(venta_id), ahora_texto(), texto(estado), texto(proveedor), texto(order_id),
         texto(terminal_id), monto, texto(respuesta_raw), texto(error), texto(empleado_usuario)});
    // The id is read on the same cursor as the insert and before the commit, so it is the one of
    // this row.
    const qint64 id = u.cur().ultimo_id();
    u.commit();
    return id;
}

// Builds the UPDATE from the arguments that were given. With just the sale 12 besides the state,
// the statement is SET estado = ?, venta_id = ? WHERE id = ? and the values are the state, 12 and
// the charge id. An id that matches no row changes nothing and raises no error.
void Database::actualizar_cobro_terminal(qint64 cobro_id, const QString &estado,
                                         std::optional<qint64> venta_id,
                                         std::optional<QString> respuesta_raw,
                                         std::optional<QString> error)
{
    // What is left out keeps its stored value: the sale is linked later without losing the
    // provider's final answer.
    QString sql = QStringLiteral("UPDATE cobros_terminal SET estado = ?");
    QVariantList parametros{texto(estado)};
    if (venta_id) {
        sql += QStringLiteral(", venta_id = ?");
        parametros << *venta_id;
    }
    // An absent optional keeps the stored answer, while one that holds a null string replaces it
    // with NULL; `error` follows the same rule.
    if (respuesta_raw) {
        sql += QStringLiteral(", respuesta_raw = ?");
        parametros << texto(*respuesta_raw);
    }
    if (error) {
        sql += QStringLiteral(", error = ?");
        parametros << texto(*error);
    }
    sql += QStringLiteral(" WHERE id = ?");
    // The id goes last because its placeholder closes the statement, after however many columns
    // were added.
    parametros << cobro_id;
    UnidadDeTrabajo u(*this);
    u.cur().ejecutar(sql, parametros);
    u.commit();
}

// The period narrows the rows first and the limit then keeps the newest of them, by id. The limit
// is appended after the period's own parameters to match the order of the placeholders.
Filas Database::listar_cobros_terminal(const QString &fecha_inicio, const QString &fecha_fin,
                                       int limite)
{
    FiltroPeriodo f = filtro_periodo(QStringLiteral("fecha"), fecha_inicio, fecha_fin);
    f.parametros << limite;
    return conn->consultar(QStringLiteral("SELECT * FROM cobros_terminal WHERE 1 = 1") + f.sql +
                               QStringLiteral(" ORDER BY id DESC LIMIT ?"),
                           f.parametros);
}

std::optional<Fila> Database::obtener_cobro_terminal(qint64 cobro_id)
{
    return conn->uno(QStringLiteral("SELECT * FROM cobros_terminal WHERE id = ?"), {cobro_id});
}

// A sale can have several attempts, for instance a refused one and then an approved one; the first
// row is the latest.
Filas Database::cobros_terminal_por_venta(qint64 venta_id)
{
    return conn->consultar(
        QStringLiteral("SELECT * FROM cobros_terminal WHERE venta_id = ? ORDER BY id DESC"),
        {venta_id});
}

// Adds a row on each call and does not touch earlier ones, so a failed attempt stays beside the
// one that succeeds later for the same sale. It returns the new row's id, the one obtener_cfdi and
// marcar_cfdi_cancelado take.
qint64 Database::registrar_cfdi(qint64 venta_id, const QString &estado, const QString &receptor_rfc,
                                const QString &receptor_nombre, double total, const QString &uuid,
                                const QString &serie, const QString &folio, const QString &xml,
                                const QString &pdf_base64, const QString &error,
                                const QString &empleado_usuario)
{
    UnidadDeTrabajo u(*this);
    u.cur().ejecutar(QStringLiteral("INSERT INTO cfdis (venta_id, fecha, estado, uuid, serie, "
                                    "folio, receptor_rfc, receptor_nombre, total, xml, pdf_base64, "
                                    "error, empleado_usuario) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {venta_id, ahora_texto(), texto(estado), texto(uuid), texto(serie),
                      texto(folio), texto(receptor_rfc), texto(receptor_nombre), total, texto(xml),
                      texto(pdf_base64), texto(error), texto(empleado_usuario)});
    const qint64 id = u.cur().ultimo_id();
    u.commit();
    return id;
}

Filas Database::cfdis_por_venta(qint64 venta_id)
{
    return conn->consultar(
        QStringLiteral("SELECT * FROM cfdis WHERE venta_id = ? ORDER BY id DESC"), {venta_id});
}

std::optional<Fila> Database::obtener_cfdi(qint64 cfdi_id)
{
    return conn->uno(QStringLiteral("SELECT * FROM cfdis WHERE id = ?"), {cfdi_id});
}

// Changes just the state, so the stored XML, PDF and identifiers of the cancelled invoice remain
// readable. It takes the row's own id, not the sale's, and other invoices of that sale keep their
// state.
void Database::marcar_cfdi_cancelado(qint64 cfdi_id)
{
    UnidadDeTrabajo u(*this);
    u.cur().ejecutar(QStringLiteral("UPDATE cfdis SET estado = 'cancelada' WHERE id = ?"),
                     {cfdi_id});
    u.commit();
}

// Works like listar_cobros_terminal: period filter, newest ids first, and the limit bound after
// the filter's parameters.
Filas Database::listar_cfdis(const QString &fecha_inicio, const QString &fecha_fin, int limite)
{
    FiltroPeriodo f = filtro_periodo(QStringLiteral("fecha"), fecha_inicio, fecha_fin);
    f.parametros << limite;
    return conn->consultar(QStringLiteral("SELECT * FROM cfdis WHERE 1 = 1") + f.sql +
                               QStringLiteral(" ORDER BY id DESC LIMIT ?"),
                           f.parametros);
}
