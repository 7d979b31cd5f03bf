// The printer register: names for people, names for the system, and at most one default.
#include "database/database.h"

// Both names are trimmed and checked before the unit of work opens, so a blank one throws without
// touching the table. Returns the id of the new row.
qint64 Database::agregar_impresora(const QString &alias, const QString &nombre_sistema,
                                   bool predeterminada)
{
    const QString a = alias.trimmed();
    const QString sistema = nombre_sistema.trimmed();
    if (a.isEmpty())
        throw ErrorValidacion(QStringLiteral("El alias de la impresora es obligatorio."));
    if (sistema.isEmpty())
        throw ErrorValidacion(
            QStringLiteral("El nombre de la impresora en el sistema es obligatorio."));
    UnidadDeTrabajo t(*this);
    // Clearing the old default shares the unit of work with the insert, so the two are committed
    // together.
    if (predeterminada)
        t.cur().ejecutar(QStringLiteral("UPDATE impresoras SET predeterminada = 0 "
                                        "WHERE predeterminada <> 0"));
    t.cur().ejecutar(
        QStringLiteral("INSERT INTO impresoras (alias, nombre_sistema, predeterminada) "
                       "VALUES (?, ?, ?)"),
        {a, sistema, predeterminada ? 1 : 0});
    const qint64 id = t.cur().ultimo_id();
    t.commit();
    return id;
}

// NOCASE ignores case for ASCII letters only; id settles equal aliases.
Filas Database::listar_impresoras()
{
    return conn->consultar(
        QStringLiteral("SELECT * FROM impresoras ORDER BY alias COLLATE NOCASE, id"));
}

// Should several rows carry the flag, the lowest id wins.
std::optional<Fila> Database::obtener_impresora_predeterminada()
{
    return conn->uno(QStringLiteral("SELECT * FROM impresoras WHERE predeterminada = 1 "
                                    "ORDER BY id LIMIT 1"));
}

// Clears first, then marks, so the chosen printer ends as the single default. An id that matches
// no row leaves none marked.
void Database::establecer_impresora_predeterminada(qint64 impresora_id)
{
    UnidadDeTrabajo t(*this);
    t.cur().ejecutar(QStringLiteral("UPDATE impresoras SET predeterminada = 0 "
                                    "WHERE predeterminada <> 0"));
    t.cur().ejecutar(QStringLiteral("UPDATE impresoras SET predeterminada = 1 WHERE id = ?"),
                     {impresora_id});
    t.commit();
}

// Deleting the default promotes no other printer, and an unknown id deletes nothing.
void Database::eliminar_impresora(qint64 impresora_id)
{
    UnidadDeTrabajo t(*this);
    t.cur().ejecutar(QStringLiteral("DELETE FROM impresoras WHERE id = ?"), {impresora_id});
    t.commit();
}
