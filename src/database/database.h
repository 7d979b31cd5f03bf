#pragma once
// The only way to the shop's data. One object per thread, each with its own connection `conn`.
// Every public write is one unit of work; methods with a leading underscore take the caller's
// open cursor and never commit. Operations are defined in one source file per topic.

#include "database/conexion.h"
#include "database/funciones.h"
#include "errores.h"
#include "registro.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class Database;

// The unit of work of a public write: the first write opens the transaction (deferred), `commit()`
// ends it once through the current `conn`; leaving without commit rolls back through `conn`.
class UnidadDeTrabajo
{
public:
    explicit UnidadDeTrabajo(Database &db);
    ~UnidadDeTrabajo();
    UnidadDeTrabajo(const UnidadDeTrabajo &) = delete;
    UnidadDeTrabajo &operator=(const UnidadDeTrabajo &) = delete;

    Conexion &cur();
    void commit();

private:
    Database &db_;
    int excepciones_al_entrar_;
    bool terminada_ = false;
};

// The immediate write scope: takes the write lock ("BEGIN IMMEDIATE") before anything is read.
// A transaction already open on the connection is committed first.
class EscrituraInmediata
{
public:
    explicit EscrituraInmediata(Database &db);
    ~EscrituraInmediata();
    EscrituraInmediata(const EscrituraInmediata &) = delete;
    EscrituraInmediata &operator=(const EscrituraInmediata &) = delete;

    Conexion &cur();
    void commit();

private:
    Database &db_;
    bool terminada_ = false;
};

// Built-in ticket appearance, overlaid by the stored `ticket_config`.
Registro TICKET_CONFIG_DEFAULT();

class Database
{
public:
    explicit Database(const QString &db_name = QStringLiteral("velostra.db"));
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    QString db_name;
    std::shared_ptr<Conexion> conn;

    void close();

    // ---- Settings and staff notes -------------------------------------------------------
    QString get_config(const QString &clave, const QString &por_omision = QString());
    void set_config(const QString &clave, const QString &valor);
    Registro get_ticket_config();
    void set_ticket_config(const Registro &config);
    QStringList get_notas_personalizadas();
    void set_notas_personalizadas(const QStringList &notas);

    // ---- Audit trail ----------------------------------------------------------------------
    // A null `empleado_usuario` (QString()) is stored as NULL; so is an empty `entidad_id`.
    void registrar_auditoria(const QString &empleado_usuario, const QString &accion,
                             const QString &entidad, std::optional<qint64> entidad_id,
                             const QString &detalle);
    void _registrar_auditoria(Conexion &cur, const QString &empleado_usuario, const QString &accion,
                              const QString &entidad, std::optional<qint64> entidad_id,
                              const QString &detalle);
    Filas listar_auditoria(const QString &fecha_inicio = QString(), const QString &fecha_fin = QString(),
                           const QString &texto = QString(), int limite = 500);
    qint64 contar_auditoria();
    qint64 eliminar_auditoria_antigua(int dias, const QString &empleado_usuario = QString());

    // ---- Write scopes -------------------------------------------------------------------
    EscrituraInmediata _escritura_inmediata() { return EscrituraInmediata(*this); }

    // ---- Schema and migration -----------------------------------------------------------
    void _crear_tablas();
    void _migrar();
    // Fills sync_operaciones.entidad_id of older rows from their detail text, where the number
    // can be trusted; runs with the migration's cursor and does not commit.
    void _rescatar_entidades_sincronizadas(Conexion &cur);

    // Where older versions left, in the detail of a device operation, the number of what it
    // created: per kind of operation, the patterns tried in order (the first match decides);
    // the first capture group holds the number.
    struct PatronDeEntidad
    {
        QString tipo;
        QString patron;
    };
    static const QList<PatronDeEntidad> _ENTIDAD_EN_EL_DETALLE;

    // ---- Catalogue (products, variants, categories) --------------------------------------

    // ---- Expiry dates -------------------------------------------------------------------

    // ---- Line pricing and promotions ----------------------------------------------------

    // ---- Services and packages ----------------------------------------------------------

    // ---- Employees and permissions ------------------------------------------------------

    // ---- Customers and suppliers --------------------------------------------------------

    // ---- Printers -----------------------------------------------------------------------

    // ---- Sales and returns --------------------------------------------------------------

    // ---- Credit sales and payments ------------------------------------------------------

    // ---- Prior debts --------------------------------------------------------------------

    // ---- Cash shifts and cash movements -------------------------------------------------

    // ---- Top-ups and bill payments ------------------------------------------------------

    // ---- Period summaries ---------------------------------------------------------------

    // ---- Stock movements, purchases, shopping lists -------------------------------------

    // ---- Card-charge and invoice logs ---------------------------------------------------

    // ---- Device operation logs ----------------------------------------------------------

    // ---- Backups and maintenance --------------------------------------------------------

    // ---- Sample data --------------------------------------------------------------------
};

// Optional integer as a bindable value (NULL when empty).
inline QVariant opcional(std::optional<qint64> v) { return v ? QVariant(qlonglong(*v)) : QVariant(); }
// Local time now as "%Y-%m-%d %H:%M:%S" and today's date as "%Y-%m-%d".
QString ahora_texto();
QString hoy_texto();
