// Opening and closing the store, the two write scopes and the local clock.
#include "database/database.h"

#include "database/buscador_variantes.h"

#include <QDateTime>
#include <exception>

QString ahora_texto()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString hoy_texto()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

Database::Database(const QString &nombre)
    : db_name(nombre)
{
    abrir();
}

void Database::abrir()
{
    conn = std::make_shared<Conexion>(db_name);
    conn->ejecutar_script(QStringLiteral("PRAGMA foreign_keys = ON"));
    conn->ejecutar_script(QStringLiteral("PRAGMA busy_timeout = 5000"));
    _crear_tablas();
    _migrar();
}

void Database::reabrir()
{
    close();
    abrir();
    // Another file may stand under the name now: the search copy reads it again from the start.
    if (_buscador_variantes)
        _buscador_variantes->olvidar();
}

Database::~Database()
{
    try {
        close();
    } catch (...) {
        // A connection closed from the wrong thread is left to the process end.
    }
}

void Database::close()
{
    if (conn && conn->abierta())
        conn->cerrar();
}

UnidadDeTrabajo::UnidadDeTrabajo(Database &db)
    : db_(db)
    , excepciones_al_entrar_(std::uncaught_exceptions())
{}

UnidadDeTrabajo::~UnidadDeTrabajo()
{
    if (terminada_)
        return;
    try {
        // Leaving by an error always rolls back through the current connection (a phone
        // operation's wrapper must hear of it); a plain early return only undoes a stray write.
        if (std::uncaught_exceptions() > excepciones_al_entrar_ || db_.conn->en_transaccion())
            db_.conn->rollback();
    } catch (...) {
    }
}

Conexion &UnidadDeTrabajo::cur()
{
    return *db_.conn;
}

void UnidadDeTrabajo::commit()
{
    db_.conn->commit();
    terminada_ = true;
}

EscrituraInmediata::EscrituraInmediata(Database &db)
    : db_(db)
{
    if (db_.conn->en_transaccion())
        db_.conn->commit();
    db_.conn->ejecutar_script(QStringLiteral("BEGIN IMMEDIATE"));
}

EscrituraInmediata::~EscrituraInmediata()
{
    if (terminada_)
        return;
    try {
        db_.conn->rollback();
    } catch (...) {
    }
}

Conexion &EscrituraInmediata::cur()
{
    return *db_.conn;
}

void EscrituraInmediata::commit()
{
    db_.conn->commit();
    terminada_ = true;
}
