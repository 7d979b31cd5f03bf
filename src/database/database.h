#pragma once
// The only way to the shop's data. One object per thread, each with its own connection `conn`.
// Every public write is one unit of work; methods with a leading underscore take the caller's
// open cursor and never commit. Operations are defined in one source file per topic.

#include "database/conexion.h"
#include "database/constantes_precios.h"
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
    // The only percentages and durations (days) a promotion may take; no duration = no end.
    static constexpr std::array<int, 8> PORCENTAJES_DESCUENTO{10, 15, 20, 25, 30, 40, 50, 60};
    static constexpr std::array<int, 4> DURACIONES_PROMOCION_DIAS{3, 7, 15, 30};
    static const QStringList ALCANCES_PROMOCION_DIA;
    // The kinds each scope of a day promotion allows.
    static const QMap<QString, QStringList> TIPOS_POR_ALCANCE;

    // Prices one cart line (a `renglon_del_carrito`): a package-priced line at quantity × unit
    // price, any other through `calcular_subtotal_linea`.
    SubtotalDeLinea subtotal_de_renglon(const Registro &item,
                                        double descuento_cliente_porcentaje = 0.0);
    // The best single rule for a line: the list price (or a running price change), the product's
    // promotion, a day promotion or the customer's discount, whichever is strictly lowest first.
    SubtotalDeLinea calcular_subtotal_linea(std::optional<qint64> producto_id,
                                            const QString &categoria, double cantidad,
                                            double precio_unitario,
                                            double descuento_cliente_porcentaje = 0.0);
    static SubtotalDeLinea _subtotal_de_promocion(const Fila &promo, double cantidad,
                                                  double precio_unitario,
                                                  const QString &etiqueta_porcentaje);
    static bool _promocion_dia_aplica(const Fila &promo_dia, const QString &categoria,
                                      std::optional<qint64> producto_id);
    // Whether a promotion runs on the local date of `ahora` (an invalid time means now).
    static bool _corre_hoy(const Fila &promo, const QDateTime &ahora = QDateTime());

    // Switches off the active promotions whose end date has passed; commits, no audit row.
    // Writes (and takes the write lock) only when there is one to switch off.
    qint64 desactivar_promociones_vencidas();
    Filas listar_promociones();
    Filas promociones_activas_hoy();
    qint64 agregar_promocion_producto(qint64 producto_id, const QString &tipo,
                                      std::optional<double> porcentaje = std::nullopt,
                                      std::optional<int> dias_duracion = std::nullopt,
                                      const QString &empleado_usuario = QString(),
                                      const std::optional<QList<int>> &dias_semana = std::nullopt,
                                      const QVariant &precio_especial = QVariant());
    qint64 agregar_promocion_dia(std::optional<double> porcentaje,
                                 std::optional<int> dia_semana = std::nullopt,
                                 const QString &alcance = QStringLiteral("TODOS"),
                                 const QString &alcance_categoria = QString(),
                                 const QString &empleado_usuario = QString(),
                                 const std::optional<QList<int>> &dias_semana = std::nullopt,
                                 std::optional<qint64> producto_id = std::nullopt,
                                 std::optional<int> dias_duracion = std::nullopt,
                                 const QString &tipo = QStringLiteral("PORCENTAJE_DIA"));
    void eliminar_promocion(qint64 promocion_id, const QString &empleado_usuario = QString());

    static QString texto_alcance_promocion_dia(const QString &alcance,
                                               const QString &alcance_categoria,
                                               const QString &nombre_producto);
    // Weekday numbers to the stored text ("0,1,2"); null for none (every day).
    static QString dias_a_texto(const QList<double> &dias);
    static QString dias_a_texto(const QList<int> &dias);
    static QList<int> dias_de_texto(const QString &texto);
    static QString texto_de_dias(const QString &texto_dias);

    // ---- Services and packages ----------------------------------------------------------
    Filas listar_servicios();
    Filas buscar_servicios(const QString &texto);
    std::optional<Fila> obtener_servicio(qint64 servicio_id);
    // `volumen`: the volume prices as (desde, precio) pairs; none = no ranges.
    qint64 agregar_servicio(const QString &nombre, std::optional<double> costo,
                            bool es_ejemplo = false,
                            const std::optional<QList<RangoDado>> &volumen = std::nullopt);
    // A given list (even empty) replaces the volume prices; none keeps them.
    void editar_servicio(qint64 servicio_id, const QString &nombre, std::optional<double> costo,
                         const std::optional<QList<RangoDado>> &volumen = std::nullopt);
    RangosDeVolumen precios_por_volumen(qint64 servicio_id);
    // The unit price for that quantity: every unit at the price of the highest range reached.
    double precio_de_servicio(qint64 servicio_id, std::optional<double> cantidad);
    void eliminar_servicio(qint64 servicio_id);
    static RangosDeVolumen _rangos_de_volumen(double costo, const QList<RangoDado> &volumen);
    void _escribir_rangos(Conexion &cur, qint64 servicio_id, const RangosDeVolumen &rangos);

    // Packages. `codigo` QString() or blank = none; `precio_especial` null or empty text = none.
    qint64 agregar_paquete(const QString &nombre, const QList<ArticuloPaquete> &articulos,
                           const QString &codigo = QString(),
                           const QVariant &precio_especial = QVariant(),
                           const QString &empleado_usuario = QString(), bool es_ejemplo = false);
    void editar_paquete(qint64 paquete_id, const QString &nombre,
                        const QList<ArticuloPaquete> &articulos, const QString &codigo = QString(),
                        const QVariant &precio_especial = QVariant(),
                        const QString &empleado_usuario = QString());
    void eliminar_paquete(qint64 paquete_id, const QString &empleado_usuario = QString());
    // Every column of each article's variant plus `cantidad`, `nombre_producto`, `categoria`,
    // `unidad_venta`, `por_empaque`, `vigente`, `precio_venta_efectivo`, `precio_costo_efectivo`,
    // in stored order, articles no longer sold included.
    Filas articulos_de_paquete(qint64 paquete_id);
    std::optional<Fila> paquete_por_codigo(const QString &codigo);
    // Every column of `paquetes` plus `articulos`, `precio_normal` and `precio`.
    Filas listar_paquetes(const QString &texto = QString());
    // Checks and merges the articles (a variant given twice adds up at its first position).
    static QList<std::pair<qint64, double>>
    _articulos_de_paquete(Conexion &cur, const QList<ArticuloPaquete> &articulos);
    // The trimmed code, or QString() for none; refuses a variant's code and another package's.
    static QString _codigo_de_paquete(Conexion &cur, const QString &codigo,
                                      std::optional<qint64> paquete_id = std::nullopt);
    static std::optional<double> _precio_especial(const QVariant &precio_especial);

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
