// Device operation logs: what each phone operation, remote-register sale and collections-app
// operation did, kept by the device's identifier so that a resend is answered from the log.
#include "database/database.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <algorithm>

// A join condition shared by two queries, which must name deudas_iniciales d and sync_operaciones
// s. The id alone is not enough: a debt captured at 11:00 cannot come from an operation applied at
// 09:00, even if their ids match, so the time test rules it out.
const QString Database::_DEUDA_ES_LA_CAPTURADA =
    QStringLiteral("d.id = s.entidad_id AND d.capturada_en <= s.fecha_aplicada");

namespace {

// A null QString is what reaches the database as NULL, so an absent message or detail is stored as
// NULL rather than as empty text.
QString nulo_si_vacio(const QString &texto)
{
    return texto.isEmpty() ? QString() : texto;
}

// The text ends inside the ON clause, so callers can append their own WHERE or ORDER BY. Testing
// the type within the join keeps operations of other types in the result with their stored
// entidad_id. A 'deuda_nueva' whose debt no longer matches also stays, but with a NULL entidad_id.
QString consulta_procesadas()
{
    return QStringLiteral("SELECT s.uuid AS uuid, s.resultado AS resultado,"
                          " CASE WHEN s.tipo = 'deuda_nueva' THEN d.id ELSE s.entidad_id END"
                          " AS entidad_id"
                          " FROM sync_operaciones s"
                          " LEFT JOIN deudas_iniciales d ON s.tipo = 'deuda_nueva' AND ") +
           Database::_DEUDA_ES_LA_CAPTURADA;
}

} // namespace

std::optional<Fila> Database::movil_operacion(const QString &uuid)
{
    return conn->uno(QStringLiteral("SELECT * FROM movil_operaciones WHERE uuid = ?"), {uuid});
}

// A plain INSERT, so it never overwrites an earlier answer, unlike sync_marcar_operacion.
void Database::anotar_movil_operacion(const QString &uuid, const QString &tipo,
                                      const QString &resultado, const QString &entidad,
                                      std::optional<qint64> entidad_id, const QString &mensaje,
                                      const QString &telefono, const QString &detalle,
                                      const QString &empleado_usuario)
{
    UnidadDeTrabajo u(*this);
    u.cur().ejecutar(QStringLiteral("INSERT INTO movil_operaciones (uuid, tipo, resultado, "
                                    "entidad_id, mensaje, telefono, procesada) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {uuid, tipo, resultado, opcional(entidad_id), nulo_si_vacio(mensaje), telefono,
                      ahora_texto()});
    // An empty detalle means the operation is logged without an audit entry. When there is one, it
    // shares the commit with the log row.
    if (!detalle.isEmpty())
        _registrar_auditoria(u.cur(), empleado_usuario, QStringLiteral("APP_MOVIL"), entidad,
                             entidad_id, detalle);
    u.commit();
}

std::optional<Fila> Database::sync_operacion(const QString &uuid)
{
    return conn->uno(QStringLiteral("SELECT * FROM sync_operaciones WHERE uuid = ?"), {uuid});
}

// Marking a uuid again replaces its row where the table holds uuid unique. fecha_aplicada is set
// to the current time on each call, and the debt join compares capturada_en with it, so a debt
// must not be captured later than its operation is marked.
void Database::sync_marcar_operacion(const QString &uuid, const QString &tipo,
                                     const QString &fecha_operacion, const QString &resultado,
                                     const QString &detalle, std::optional<qint64> entidad_id)
{
    UnidadDeTrabajo u(*this);
    u.cur().ejecutar(QStringLiteral("INSERT OR REPLACE INTO sync_operaciones (uuid, tipo, "
                                    "fecha_operacion, fecha_aplicada, resultado, detalle, "
                                    "entidad_id) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {uuid, tipo, fecha_operacion, ahora_texto(), resultado, nulo_si_vacio(detalle),
                      opcional(entidad_id)});
    u.commit();
}

Filas Database::sync_operaciones_procesadas()
{
    return conn->consultar(consulta_procesadas() + QStringLiteral(" ORDER BY s.rowid"));
}

// Returns the logged operations among those asked for. Identifiers without a row are simply
// absent, so callers must match by the uuid column and not by position. An empty list runs no
// query at all.
Filas Database::sync_operaciones_procesadas(const QVariantList &uuids)
{
    QStringList limpios;
    QSet<QString> vistos;
    for (const QVariant &v : uuids) {
        // Entries that are not text are skipped rather than converted, so a number in the list
        // never matches an identifier.
        if (v.typeId() != QMetaType::QString)
            continue;
        const QString t = v.toString();
        // Blanks and repeats are dropped while the first appearance keeps its place: "b", "", "a",
        // "b" becomes "b", "a".
        if (t.isEmpty() || vistos.contains(t))
            continue;
        vistos.insert(t);
        limpios.append(t);
    }

    Filas resultado;
    // SQLite limits how many parameters one statement may bind, so the list is queried in slices.
    // mid() shortens the last slice when fewer remain.
    for (qsizetype inicio = 0; inicio < limpios.size(); inicio += _UUIDS_POR_CONSULTA) {
        const QStringList grupo = limpios.mid(inicio, _UUIDS_POR_CONSULTA);
        QVariantList parametros;
        QHash<QString, int> posicion;
        for (int i = 0; i < grupo.size(); ++i) {
            parametros.append(grupo[i]);
            posicion.insert(grupo[i], i);
        }
        // Only the number of placeholders comes from the list; the identifiers are bound.
        QStringList marcas(grupo.size(), QStringLiteral("?"));
        Filas filas = conn->consultar(consulta_procesadas() + QStringLiteral(" WHERE s.uuid IN (") +
                                          marcas.join(QLatin1Char(',')) + QLatin1Char(')'),
                                      parametros);
        // Within a group, in the order the identifiers were asked for.
        std::stable_sort(filas.begin(), filas.end(), [&posicion](const Fila &a, const Fila &b) {
            // IN gives no order of its own, so each row is placed by its identifier's index in the
            // slice. As slices are appended in turn, the whole result follows the requested order.
            return posicion.value(a.texto(QStringLiteral("uuid"))) <
                   posicion.value(b.texto(QStringLiteral("uuid")));
        });
        resultado.append(filas);
    }
    return resultado;
}

Filas Database::sync_operaciones_procesadas(const QStringList &uuids)
{
    QVariantList lista;
    lista.reserve(uuids.size());
    // A null text becomes an invalid QVariant, which the overload above discards because its type
    // is not QString.
    for (const QString &u : uuids)
        lista.append(u.isNull() ? QVariant() : QVariant(u));
    return sync_operaciones_procesadas(lista);
}

// Gives the debt's id only when the operation was a 'deuda_nueva' with the result 'aplicada' and
// the debt still meets the capture condition; otherwise the answer is empty.
std::optional<qint64> Database::sync_deuda_de_la_captura(const QString &uuid)
{
    if (uuid.isEmpty())
        return std::nullopt;
    const QVariant id = conn->escalar(
        QStringLiteral("SELECT d.id FROM sync_operaciones s JOIN deudas_iniciales d ON ") +
            _DEUDA_ES_LA_CAPTURADA +
            QStringLiteral(" WHERE s.uuid = ? AND s.tipo = 'deuda_nueva' AND s.resultado = "
                           "'aplicada'"),
        {uuid});
    // Covers both an answer with no row and a NULL value, either of which toLongLong() would turn
    // into 0.
    if (!id.isValid() || id.isNull())
        return std::nullopt;
    return id.toLongLong();
}

// The LEFT JOIN keeps a sale without a registered customer; nombre_cliente is then NULL, while the
// sale's own cliente text is still returned.
std::optional<Fila> Database::sync_saldo_de_venta(qint64 venta_id)
{
    return conn->uno(QStringLiteral("SELECT v.saldo_pendiente, v.cliente, c.nombre AS nombre_cliente"
                                    " FROM ventas v LEFT JOIN clientes c ON c.id = v.cliente_id"
                                    " WHERE v.id = ?"),
                     {qlonglong(venta_id)});
}

std::optional<Fila> Database::sync_saldo_de_deuda_inicial(qint64 deuda_id)
{
    return conn->uno(QStringLiteral("SELECT d.saldo_pendiente, c.nombre AS nombre_cliente"
                                    " FROM deudas_iniciales d"
                                    " LEFT JOIN clientes c ON c.id = d.cliente_id WHERE d.id = ?"),
                     {qlonglong(deuda_id)});
}

// Today counts as the first day: 1 covers today alone and 7 goes back six days. Zero or a negative
// number is treated as 1.
Filas Database::ventas_por_terminal(int dias)
{
    const QString desde =
        QDate::currentDate().addDays(-std::max(0, dias - 1)).toString(QStringLiteral("yyyy-MM-dd"));
    // The first ten characters of fecha are compared as text, which follows calendar order in the
    // yyyy-MM-dd form. Sales whose terminal is NULL or blank are grouped under 'Esta computadora',
    // and trimming puts "Caja 2 " and "Caja 2" in one group.
    return conn->consultar(
        QStringLiteral("SELECT CASE WHEN TRIM(COALESCE(terminal, '')) = '' THEN 'Esta computadora'"
                       " ELSE TRIM(terminal) END AS donde, COUNT(*) AS cuantas,"
                       " COALESCE(SUM(total), 0.0) AS dinero FROM ventas"
                       " WHERE substr(fecha, 1, 10) >= ? GROUP BY donde ORDER BY dinero DESC"),
        {desde});
}
