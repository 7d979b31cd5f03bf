#pragma once
// The only way to the shop's data. One object per thread, each with its own connection `conn`.
// Every public write is one unit of work; methods with a leading underscore take the caller's
// open cursor and never commit. Operations are defined in one source file per topic.

#include "database/conexion.h"
#include "database/constantes_movimientos.h"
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
    // Every bound is a day "%Y-%m-%d" or null (open); a longer text counts by its first 10
    // characters. Read only.
    static QString _solo_fecha(const QString &fecha);
    // One record per calendar day (`dia`, `ingresos`, `costos`, `ganancia`, `num_ventas`).
    QList<Registro> ganancia_por_dia(const QString &fecha_inicio = QString(),
                                     const QString &fecha_fin = QString());
    // `ingresos`, `costos`, `ganancia_operativa`, `ganancia`, `num_ventas`, `devoluciones_monto`,
    // `faltantes_monto`, `faltantes_num`.
    Registro resumen_periodo(const QString &fecha_inicio = QString(),
                             const QString &fecha_fin = QString());
    // Credit sales of the period, payments collected in it and what is owed today.
    Registro resumen_abonos_periodo(const QString &fecha_inicio = QString(),
                                    const QString &fecha_fin = QString());
    // Stock entries and exits, and service lines sold.
    Registro resumen_movimientos_servicios_periodo(const QString &fecha_inicio = QString(),
                                                   const QString &fecha_fin = QString());
    // Cash movements and bill payments.
    Registro resumen_caja_servicios_periodo(const QString &fecha_inicio = QString(),
                                            const QString &fecha_fin = QString());
    // Rows `nombre_producto`, `cantidad_total`, `total_vendido`.
    Filas productos_mas_vendidos(const QString &fecha_inicio = QString(),
                                 const QString &fecha_fin = QString(), int limite = 10);
    Filas productos_menos_vendidos(const QString &fecha_inicio = QString(),
                                   const QString &fecha_fin = QString(), int limite = 10);
    // `costo`, `venta` of the stock of every active variant of an active product.
    Registro valor_inventario();

    // ---- Stock movements, purchases, shopping lists -------------------------------------
    // A manual entry or exit of a counted variant, under the write lock taken before the stock is
    // read; returns the movement's id. `caducidad` (null, a date or a date text) is applied by the
    // receiving rule only to an entry with `se_pidio_caducidad`.
    qint64 registrar_movimiento_inventario(qint64 variante_id, const QString &tipo,
                                           std::optional<double> cantidad, const QString &motivo,
                                           const QString &empleado_usuario = QString(),
                                           const QVariant &caducidad = QVariant(),
                                           bool se_pidio_caducidad = false);
    // Inserts one movement dated now with the trimmed reason; never commits.
    qint64 _insertar_movimiento_inventario(Conexion &cur, qint64 variante_id,
                                           const QString &nombre_producto,
                                           const QString &variante_desc, const QString &tipo,
                                           double cantidad, const QString &motivo,
                                           const QString &empleado_usuario);
    Filas listar_movimientos_inventario(const QString &fecha_inicio = QString(),
                                        const QString &fecha_fin = QString());

    // Lines: `variante_id`, `producto_id`, `nombre`, `variante_desc`, `cantidad` and
    // `costo_unitario` in units of sale, optional `empaques`, `por_empaque`, and `caducidad`
    // (the key present, even null, means the expiry date was asked). Returns the purchase's id.
    qint64 registrar_compra(qint64 proveedor_id, const QList<Registro> &items,
                            const QString &empleado_usuario = QString(),
                            const QString &notas = QString(), bool actualizar_costo = true);
    // A supplier of 0 (or none) lists every supplier's purchases.
    Filas listar_compras(const QString &fecha_inicio = QString(), const QString &fecha_fin = QString(),
                         std::optional<qint64> proveedor_id = std::nullopt);
    CompraConDetalle obtener_compra(qint64 compra_id);

    // Lines: `variante_id`, `nombre_producto`, `variante_desc`, `cantidad`, `costo_estimado`.
    // Without `lista_id` a new list is made; with it that list is rewritten. Returns its id.
    qint64 guardar_lista_compra(const QString &nombre, const QList<Registro> &items,
                                std::optional<qint64> proveedor_id = std::nullopt,
                                const QString &notas = QString(),
                                const QString &empleado_usuario = QString(),
                                std::optional<qint64> lista_id = std::nullopt);
    // List rows plus `renglones` and `total_estimado`; pending lists first, then newest.
    Filas listar_listas_compra(bool incluir_compradas = true);
    ListaCompraConDetalle obtener_lista_compra(qint64 lista_id);
    void eliminar_lista_compra(qint64 lista_id, const QString &empleado_usuario = QString());
    void marcar_lista_comprada(qint64 lista_id, bool comprada = true);
    // One proposed line per variant at or below its minimum: `variante_id`, `nombre_producto`,
    // `variante_desc`, `cantidad`, `costo_estimado`, `stock`, `stock_minimo`.
    QList<Registro> sugerencia_lista_compra();

    // ---- Card-charge and invoice logs ---------------------------------------------------
    // These write what the callers give, without tests; each write commits at once.
    qint64 registrar_cobro_terminal(const QString &estado, const QString &proveedor, double monto,
                                    std::optional<qint64> venta_id = std::nullopt,
                                    const QString &order_id = QString(),
                                    const QString &terminal_id = QString(),
                                    const QString &respuesta_raw = QString(),
                                    const QString &error = QString(),
                                    const QString &empleado_usuario = QString());
    // Always sets `estado`; each of the others only when given (left out keeps what is stored).
    void actualizar_cobro_terminal(qint64 cobro_id, const QString &estado,
                                   std::optional<qint64> venta_id = std::nullopt,
                                   std::optional<QString> respuesta_raw = std::nullopt,
                                   std::optional<QString> error = std::nullopt);
    Filas listar_cobros_terminal(const QString &fecha_inicio = QString(),
                                 const QString &fecha_fin = QString(), int limite = 200);
    std::optional<Fila> obtener_cobro_terminal(qint64 cobro_id);
    Filas cobros_terminal_por_venta(qint64 venta_id);

    qint64 registrar_cfdi(qint64 venta_id, const QString &estado, const QString &receptor_rfc,
                          const QString &receptor_nombre, double total,
                          const QString &uuid = QString(), const QString &serie = QString(),
                          const QString &folio = QString(), const QString &xml = QString(),
                          const QString &pdf_base64 = QString(), const QString &error = QString(),
                          const QString &empleado_usuario = QString());
    Filas cfdis_por_venta(qint64 venta_id);
    std::optional<Fila> obtener_cfdi(qint64 cfdi_id);
    void marcar_cfdi_cancelado(qint64 cfdi_id);
    Filas listar_cfdis(const QString &fecha_inicio = QString(), const QString &fecha_fin = QString(),
                       int limite = 200);

    // ---- Device operation logs ----------------------------------------------------------

    // ---- Backups and maintenance --------------------------------------------------------

    // ---- Sample data --------------------------------------------------------------------
};

// Optional integer as a bindable value (NULL when empty).
inline QVariant opcional(std::optional<qint64> v) { return v ? QVariant(qlonglong(*v)) : QVariant(); }
// Local time now as "%Y-%m-%d %H:%M:%S" and today's date as "%Y-%m-%d".
QString ahora_texto();
QString hoy_texto();
