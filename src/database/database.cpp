// Opening and closing the store, the two write scopes and the local clock.
#include "database/database.h"

#include "database/buscador_variantes.h"
#include "database/cambios_publicados.h"
#include "database/conexion_sin_confirmar.h"
#include "database/espera_breve.h"
#include "database/lectura_repartida.h"

#include <QDateTime>
#include <exception>
#include <stdexcept>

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
    espera_breve::esperar_el_candado(conn->handle());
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

Database::Database(const QString &nombre, Conexion &prestada)
    : db_name(nombre)
    , conn(std::shared_ptr<Conexion>(), &prestada)
    , conexion_prestada_(true)
{}

void Database::leer_a_la_vez(const std::vector<std::function<void(Database &)>> &lecturas)
{
    LecturaFija lectura(*this);
    Conexion &propia = *conn;
    lectura_repartida::repartir(propia, int(lecturas.size()), [&](Conexion &c, int i) {
        if (&c == &propia)
            return lecturas[size_t(i)](*this);
        Database lector(db_name, c);
        lecturas[size_t(i)](lector);
    });
}

Database::~Database()
{
    if (conexion_prestada_)
        return;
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

bool Database::abierta() const
{
    return conn && conn->abierta();
}

QString Database::ruta_abierta() const
{
    return conn->ruta();
}

CabeceraDeArchivo Database::cabecera_del_archivo() const
{
    return leer_cabecera(conn->handle());
}

LecturaFija::LecturaFija(Database &db) : db_(db)
{
    if (!db_.conn->en_transaccion()) {
        db_.conn->ejecutar_script(QStringLiteral("BEGIN"));
        propia_ = true;
    }
}

LecturaFija::~LecturaFija()
{
    if (propia_ && db_.conn->en_transaccion()) {
        try {
            db_.conn->ejecutar_script(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
    }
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

namespace {

// The connection of an open group: what tells a write scope inside it to join the group.
class ConexionAgrupada : public ConexionSinConfirmar
{
public:
    using ConexionSinConfirmar::ConexionSinConfirmar;
};

bool en_un_grupo(const Database &db)
{
    return dynamic_cast<const ConexionAgrupada *>(db.conn.get()) != nullptr;
}

} // namespace

EscrituraInmediata::EscrituraInmediata(Database &db)
    : db_(db)
{
    // The group took the lock before reading anything, so its operations read under it.
    if (en_un_grupo(db_))
        return;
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

EscrituraAgrupada::EscrituraAgrupada(Database &db)
    : db_(db)
{
    if (en_un_grupo(db_))
        throw std::logic_error("EscrituraAgrupada dentro de otra");
    if (db_.conn->en_transaccion())
        db_.conn->commit();
    db_.conn->ejecutar_script(QStringLiteral("BEGIN IMMEDIATE"));
    real_ = db_.conn;
    envoltura_ = std::make_shared<ConexionAgrupada>(*real_);
    db_.conn = envoltura_;
}

EscrituraAgrupada::~EscrituraAgrupada()
{
    if (terminada_)
        return;
    soltar();
    try {
        real_->rollback();
    } catch (...) {
    }
}

void EscrituraAgrupada::soltar()
{
    db_.conn = real_;
    terminada_ = true;
}

void EscrituraAgrupada::commit()
{
    const bool revertida = static_cast<const ConexionAgrupada &>(*envoltura_).revertida;
    soltar();
    try {
        // Whatever was written after a rollback is not the group's whole work.
        if (revertida)
            throw ErrorBaseDatos(QStringLiteral("Una parte de la operación se deshizo a medias."),
                                 0);
        real_->commit();
    } catch (...) {
        try {
            real_->rollback();
        } catch (...) {
        }
        throw;
    }
}
