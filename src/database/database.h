#pragma once
// The only way to the shop's data. One object per thread, each with its own connection `conn`.
// Every public write is one unit of work; methods with a leading underscore take the caller's
// open cursor and never commit. Operations are defined in one source file per topic.

#include "database/conexion.h"
#include "database/constantes_ventas.h"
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
    // Records a cart (a list of cart lines) as one sale, in one immediate write transaction, and
    // returns its number. `recibido` may be empty outside credit.
    qint64 registrar_venta(const QList<Registro> &carrito, const QString &metodo_pago,
                           const QString &cliente, std::optional<double> recibido,
                           const QString &empleado_usuario = QString(),
                           double descuento_porcentaje = 0,
                           std::optional<qint64> cliente_id = std::nullopt,
                           bool precios_fijos = false, bool permitir_sin_stock = false);
    VentaConDetalle obtener_venta(qint64 venta_id);
    Filas historial_ventas(const QString &fecha_inicio = QString(),
                           const QString &fecha_fin = QString());
    // `ventas` (newest first, at most `limite`), `num_compras`, `total_gastado`.
    Registro historial_compras_cliente(qint64 cliente_id, int limite = 100);
    // Never raises: the sale stands whatever happens here.
    void marcar_venta_de_terminal(qint64 venta_id, const QString &terminal);
    CantidadesPorVariante cantidades_devueltas(qint64 venta_id);
    // Items: `variante_id` (null for services), `nombre_producto`, `variante_desc`, `cantidad`,
    // `precio_unitario`. Returns the new return's number.
    qint64 registrar_devolucion(qint64 venta_id, const QList<Registro> &items,
                                const QString &motivo,
                                const QString &empleado_usuario = QString());

    // ---- Credit sales and payments ------------------------------------------------------

    // ---- Prior debts --------------------------------------------------------------------

    // ---- Cash shifts and cash movements -------------------------------------------------
    std::optional<Fila> turno_abierto();
    qint64 abrir_turno(const QString &empleado_usuario, std::optional<double> monto_apertura);
    // The `corte` of a shift from its opening to now.
    Registro calcular_corte_caja(qint64 turno_id);
    // The `corte` at closing, with `monto_contado` and `diferencia`.
    Registro cerrar_turno(qint64 turno_id, std::optional<double> monto_contado,
                          const QString &notas_cierre = QString());
    Filas listar_turnos_caja(int limite = 50);
    // `faltantes_monto`, `faltantes_num` of the shifts closed in the period.
    Registro resumen_faltantes_caja(const QString &fecha_inicio = QString(),
                                    const QString &fecha_fin = QString());
    Filas listar_faltantes_caja(const QString &fecha_inicio = QString(),
                                const QString &fecha_fin = QString());
    qint64 registrar_movimiento_caja(const QString &tipo, std::optional<double> monto,
                                     const QString &concepto,
                                     const QString &empleado_usuario = QString());
    qint64 _insertar_movimiento_caja(Conexion &cur, const QString &tipo,
                                     std::optional<double> monto, const QString &concepto,
                                     const QString &empleado_usuario);
    Filas listar_movimientos_caja(const QString &fecha_inicio = QString(),
                                  const QString &fecha_fin = QString());
    // `entradas`, `salidas`, `saldo`.
    Registro saldo_movimientos_caja(const QString &fecha_inicio = QString(),
                                    const QString &fecha_fin = QString());

    // ---- Top-ups and bill payments ------------------------------------------------------
    Filas listar_tipos_pago_servicio();
    std::optional<Fila> obtener_tipo_pago_servicio(qint64 tipo_id);
    qint64 agregar_tipo_pago_servicio(const QString &nombre,
                                      std::optional<double> comision_default = 0.0);
    void editar_tipo_pago_servicio(qint64 tipo_id, const QString &nombre,
                                   std::optional<double> comision_default = 0.0);
    void eliminar_tipo_pago_servicio(qint64 tipo_id, const QString &empleado_usuario = QString());
    qint64 registrar_pago_servicio(qint64 tipo_pago_servicio_id, const QString &referencia,
                                   std::optional<double> monto,
                                   std::optional<double> comision = 0.0,
                                   const QString &empleado_usuario = QString());
    // A type id of 0 (or none) lists every type's records.
    Filas listar_pagos_servicio(const QString &fecha_inicio = QString(),
                                const QString &fecha_fin = QString(),
                                std::optional<qint64> tipo_pago_servicio_id = std::nullopt);

    Filas listar_tipos_recarga();
    std::optional<Fila> obtener_tipo_recarga(qint64 tipo_id);
    qint64 agregar_tipo_recarga(const QString &nombre, std::optional<double> comision_default = 0.0);
    void editar_tipo_recarga(qint64 tipo_id, const QString &nombre,
                             std::optional<double> comision_default = 0.0);
    void eliminar_tipo_recarga(qint64 tipo_id, const QString &empleado_usuario = QString());
    qint64 registrar_recarga(qint64 tipo_recarga_id, const QString &numero_telefono,
                             std::optional<double> monto, std::optional<double> comision = 0.0,
                             const QString &empleado_usuario = QString());
    Filas listar_recargas(const QString &fecha_inicio = QString(),
                          const QString &fecha_fin = QString(),
                          std::optional<qint64> tipo_recarga_id = std::nullopt);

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
