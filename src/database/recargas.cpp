// Money taken on behalf of others: utility-bill payments and phone top-ups, each with its own
// register of types. The cash count expects amount plus commission of every record.
#include "database/database.h"
#include "database/periodos.h"

namespace {

// The two registers of types are alike; only their tables, words and audit entries differ.
struct RegistroDeTipos
{
    // Placed into the SQL text with arg(), because a table name cannot be bound as a parameter.
    QString tabla;
    // Message thrown by validar_tipo when the name is blank.
    QString nombre_obligatorio;
    // Action and entity are the words written to the audit log when a type is deactivated.
    QString accion_eliminar;
    QString entidad;
    QString detalle_eliminar; // %1: the type's name
};

// Built on the first call and kept until the program ends, so the returned reference stays valid
// for callers. The initializers are positional and must follow the field order of RegistroDeTipos;
// since all are QString, a swapped pair would still compile.
const RegistroDeTipos &TIPOS_PAGO_SERVICIO()
{
    static const RegistroDeTipos r{QStringLiteral("tipos_pago_servicio"),
                                   QStringLiteral("El nombre del tipo de servicio es obligatorio."),
                                   QStringLiteral("ELIMINAR_TIPO_PAGO_SERVICIO"),
                                   QStringLiteral("tipo_pago_servicio"),
                                   QStringLiteral("Eliminó el tipo de servicio '%1'")};
    return r;
}

const RegistroDeTipos &TIPOS_RECARGA()
{
    static const RegistroDeTipos r{
        QStringLiteral("tipos_recarga"), QStringLiteral("El nombre de la compañía es obligatorio."),
        QStringLiteral("ELIMINAR_TIPO_RECARGA"), QStringLiteral("tipo_recarga"),
        QStringLiteral("Eliminó la compañía de recarga '%1'")};
    return r;
}

// One text shared by the type registers and by both kinds of record, so the same rule always gives
// the same message.
const QString &COMISION_NEGATIVA()
{
    static const QString t = QStringLiteral("La comisión no puede ser negativa.");
    return t;
}

// Common gate for adding and editing a type. It returns the trimmed name and throws on the first
// broken rule, the name being checked before the commission. Once it returns, comision is known to
// hold a value, which is why its callers dereference it without another test.
QString validar_tipo(const RegistroDeTipos &r, const QString &nombre,
                     std::optional<double> comision)
{
    const QString limpio = nombre.trimmed();
    if (limpio.isEmpty())
        throw ErrorValidacion(r.nombre_obligatorio);
    // A missing value, an infinity and NaN are refused along with negatives. Zero passes, so a
    // type may carry no commission.
    if (!comision || !std::isfinite(*comision) || !(*comision >= 0.0))
        throw ErrorValidacion(COMISION_NEGATIVA());
    return limpio;
}

Filas listar_tipos(Conexion &cur, const RegistroDeTipos &r)
{
    // Table names come from the fixed list above, never from outside.
    return cur.consultar(
        QStringLiteral("SELECT * FROM %1 WHERE activo = 1 ORDER BY nombre, id").arg(r.tabla));
}

// Unlike listar_tipos, this ignores activo and so also finds deactivated types. The cursor is a
// parameter so that eliminar_tipo can read inside its own unit of work.
std::optional<Fila> obtener_tipo(Conexion &cur, const RegistroDeTipos &r, qint64 id)
{
    return cur.uno(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(r.tabla), {id});
}

// Shared query behind both record lists; tabla and columna_tipo are literals supplied by the two
// public methods, while the values are bound.
Filas listar_registros(Conexion &cur, const QString &tabla, const QString &columna_tipo,
                       const QString &fecha_inicio, const QString &fecha_fin,
                       std::optional<qint64> tipo_id)
{
    // The always-true condition lets each later filter be added as " AND ..." without checking
    // whether it is the first.
    QString sql = QStringLiteral("SELECT * FROM %1 WHERE 1 = 1").arg(tabla);
    QVariantList p;
    periodos::acotar_por_dia(sql, p, QStringLiteral("fecha"), fecha_inicio, fecha_fin);
    // No value and 0 both mean every type. With type 3 on recargas, the text gains " AND
    // tipo_recarga_id = ?" and 3 goes to the end of p, since the values must stand in the same
    // order as their placeholders.
    if (tipo_id && *tipo_id != 0) {
        sql += QStringLiteral(" AND %1 = ?").arg(columna_tipo);
        p << *tipo_id;
    }
    // Newest first; id orders records that carry the same fecha.
    sql += QStringLiteral(" ORDER BY fecha DESC, id DESC");
    return cur.consultar(sql, p);
}

// Accepts plain digits only, with no separators or prefix: "5512345678" passes, while "55 1234
// 5678" has 12 characters and fails on length.
bool diez_digitos(const QString &numero)
{
    if (numero.size() != 10)
        return false;
    // Compared against '0' to '9' rather than with QChar::isDigit(), which would also accept
    // digits of other scripts.
    for (QChar c : numero)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

// ---- Types --------------------------------------------------------------------------------

Filas Database::listar_tipos_pago_servicio()
{
    return listar_tipos(*conn, TIPOS_PAGO_SERVICIO());
}

Filas Database::listar_tipos_recarga()
{
    return listar_tipos(*conn, TIPOS_RECARGA());
}

std::optional<Fila> Database::obtener_tipo_pago_servicio(qint64 tipo_id)
{
    return obtener_tipo(*conn, TIPOS_PAGO_SERVICIO(), tipo_id);
}

std::optional<Fila> Database::obtener_tipo_recarga(qint64 tipo_id)
{
    return obtener_tipo(*conn, TIPOS_RECARGA(), tipo_id);
}

namespace {

// Backs both public methods that add a type; the register passed in decides the table and the
// error text. Validation comes before the unit of work, so a refused type never opens one.
qint64 agregar_tipo(Database &db, const RegistroDeTipos &r, const QString &nombre,
                    std::optional<double> comision)
{
    const QString limpio = validar_tipo(r, nombre, comision);
    UnidadDeTrabajo u(db);
    u.cur().ejecutar(QStringLiteral("INSERT INTO %1 (nombre, comision_default, activo) "
                                    "VALUES (?, ?, 1)")
                         .arg(r.tabla),
                     {limpio, *comision});
    // Taken from the cursor that ran the INSERT, before anything else is inserted through it.
    const qint64 id = u.cur().ultimo_id();
    u.commit();
    return id;
}

// Changes the name and default commission for later use only. Records already taken keep the name
// and commission copied into them at the time, so a rename does not alter past entries.
void editar_tipo(Database &db, const RegistroDeTipos &r, qint64 id, const QString &nombre,
                 std::optional<double> comision)
{
    const QString limpio = validar_tipo(r, nombre, comision);
    UnidadDeTrabajo u(db);
    u.cur().ejecutar(
        QStringLiteral("UPDATE %1 SET nombre = ?, comision_default = ? WHERE id = ?").arg(r.tabla),
        {limpio, *comision, id});
    u.commit();
}

// Deactivates the type instead of deleting the row, so records that hold its id still have
// something to point to. The lookup, the update and the audit entry all run on the same cursor and
// share one commit.
void eliminar_tipo(Database &db, const RegistroDeTipos &r, qint64 id,
                   const QString &empleado_usuario)
{
    UnidadDeTrabajo u(db);
    const std::optional<Fila> tipo = obtener_tipo(u.cur(), r, id);
    // With no matching row the id stands in for the name, so type 4 is logged as 'id 4'.
    const QString nombre =
        tipo ? tipo->texto(QStringLiteral("nombre")) : QStringLiteral("id %1").arg(id);
    u.cur().ejecutar(QStringLiteral("UPDATE %1 SET activo = 0 WHERE id = ?").arg(r.tabla), {id});
    db._registrar_auditoria(u.cur(), empleado_usuario, r.accion_eliminar, r.entidad, id,
                            r.detalle_eliminar.arg(nombre));
    u.commit();
}

} // namespace

// The public methods for types only choose the register; the rules and the SQL live in the helpers
// above, so a change there affects services and top-ups alike.
qint64 Database::agregar_tipo_pago_servicio(const QString &nombre,
                                            std::optional<double> comision_default)
{
    return agregar_tipo(*this, TIPOS_PAGO_SERVICIO(), nombre, comision_default);
}

qint64 Database::agregar_tipo_recarga(const QString &nombre, std::optional<double> comision_default)
{
    return agregar_tipo(*this, TIPOS_RECARGA(), nombre, comision_default);
}

void Database::editar_tipo_pago_servicio(qint64 tipo_id, const QString &nombre,
                                         std::optional<double> comision_default)
{
    editar_tipo(*this, TIPOS_PAGO_SERVICIO(), tipo_id, nombre, comision_default);
}

void Database::editar_tipo_recarga(qint64 tipo_id, const QString &nombre,
                                   std::optional<double> comision_default)
{
    editar_tipo(*this, TIPOS_RECARGA(), tipo_id, nombre, comision_default);
}

void Database::eliminar_tipo_pago_servicio(qint64 tipo_id, const QString &empleado_usuario)
{
    eliminar_tipo(*this, TIPOS_PAGO_SERVICIO(), tipo_id, empleado_usuario);
}

void Database::eliminar_tipo_recarga(qint64 tipo_id, const QString &empleado_usuario)
{
    eliminar_tipo(*this, TIPOS_RECARGA(), tipo_id, empleado_usuario);
}

// ---- Records ------------------------------------------------------------------------------

qint64 Database::registrar_pago_servicio(qint64 tipo_pago_servicio_id, const QString &referencia,
                                         std::optional<double> monto,
                                         std::optional<double> comision,
                                         const QString &empleado_usuario)
{
    // Written as !(x > 0.0) so that NaN, which fails every comparison, is refused too. Zero is
    // refused here, whereas the commission below may be zero.
    if (!monto || !std::isfinite(*monto) || !(*monto > 0.0))
        throw ErrorValidacion(QStringLiteral("El monto del recibo debe ser mayor a cero."));
    if (!comision || !std::isfinite(*comision) || !(*comision >= 0.0))
        throw ErrorValidacion(COMISION_NEGATIVA());
    // Looked up before writing, both to refuse an unknown id and to obtain the name that is copied
    // into the record.
    const std::optional<Fila> tipo = obtener_tipo_pago_servicio(tipo_pago_servicio_id);
    if (!tipo)
        throw ErrorValidacion(QStringLiteral("Ese tipo de servicio no existe."));
    // The reference is optional. Trimming a null text can leave it null, so it is replaced by the
    // empty text before it is bound.
    QString ref = referencia.trimmed();
    if (ref.isNull())
        ref = QStringLiteral("");
    UnidadDeTrabajo u(*this);
    // nombre_tipo stores the type's name as it is now, so the record stays readable after a
    // rename. The commission is the caller's figure; the type's comision_default is not consulted
    // here.
    u.cur().ejecutar(QStringLiteral("INSERT INTO pagos_servicio (fecha, tipo_pago_servicio_id, "
                                    "nombre_tipo, referencia, monto, comision, empleado_usuario) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {ahora_texto(), tipo_pago_servicio_id, tipo->texto(QStringLiteral("nombre")),
                      ref, *monto, *comision, empleado_usuario});
    const qint64 id = u.cur().ultimo_id();
    u.commit();
    return id;
}

// Checks run in a fixed order, phone, amount, commission and then company, and the first failure
// is the one reported. Nothing is written until all four pass.
qint64 Database::registrar_recarga(qint64 tipo_recarga_id, const QString &numero_telefono,
                                   std::optional<double> monto, std::optional<double> comision,
                                   const QString &empleado_usuario)
{
    // Surrounding spaces are dropped before the digits are counted, and this trimmed number is the
    // one stored.
    const QString telefono = numero_telefono.trimmed();
    if (!diez_digitos(telefono))
        throw ErrorValidacion(
            QStringLiteral("El número de teléfono debe tener exactamente 10 dígitos."));
    if (!monto || !std::isfinite(*monto) || !(*monto > 0.0))
        throw ErrorValidacion(QStringLiteral("El monto de la recarga debe ser mayor a cero."));
    if (!comision || !std::isfinite(*comision) || !(*comision >= 0.0))
        throw ErrorValidacion(COMISION_NEGATIVA());
    const std::optional<Fila> tipo = obtener_tipo_recarga(tipo_recarga_id);
    if (!tipo)
        throw ErrorValidacion(QStringLiteral("Esa compañía de recarga no existe."));
    UnidadDeTrabajo u(*this);
    // Each top-up starts with the estado 'REGISTRADA', set in the SQL itself, and keeps a copy of
    // the company's name as bill payments do.
    u.cur().ejecutar(QStringLiteral("INSERT INTO recargas (fecha, tipo_recarga_id, "
                                    "nombre_compania, numero_telefono, monto, comision, estado, "
                                    "empleado_usuario) VALUES (?, ?, ?, ?, ?, ?, 'REGISTRADA', ?)"),
                     {ahora_texto(), tipo_recarga_id, tipo->texto(QStringLiteral("nombre")),
                      telefono, *monto, *comision, empleado_usuario});
    const qint64 id = u.cur().ultimo_id();
    u.commit();
    return id;
}

// The column name must belong to the table named beside it: each register of records refers to its
// types through a differently named column.
Filas Database::listar_pagos_servicio(const QString &fecha_inicio, const QString &fecha_fin,
                                      std::optional<qint64> tipo_pago_servicio_id)
{
    return listar_registros(*conn, QStringLiteral("pagos_servicio"),
                            QStringLiteral("tipo_pago_servicio_id"), fecha_inicio, fecha_fin,
                            tipo_pago_servicio_id);
}

Filas Database::listar_recargas(const QString &fecha_inicio, const QString &fecha_fin,
                                std::optional<qint64> tipo_recarga_id)
{
    return listar_registros(*conn, QStringLiteral("recargas"), QStringLiteral("tipo_recarga_id"),
                            fecha_inicio, fecha_fin, tipo_recarga_id);
}
