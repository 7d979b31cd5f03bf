#pragma once
// The only way to the shop's data. One object per thread, each with its own connection `conn`.
// Every public write is one unit of work; methods with a leading underscore take the caller's
// open cursor and never commit. Operations are defined in one source file per topic.

#include "database/conexion.h"
#include "database/constantes_catalogo.h"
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
    // Settings key of the categories the shop added to the built-in ones (a JSON list of texts).
    static inline const QString CLAVE_CONFIG_CATEGORIAS = QStringLiteral("categorias_producto_propias");

    // Products. Prices are per unit of sale; an empty or zero `por_empaque` is stored as NULL.
    // `variantes` holds `variante_nueva` records: talla, color, codigo, stock, stock_minimo,
    // controla_stock, alerta_stock, precio_venta, precio_costo, caducidad (all optional).
    qint64 agregar_producto_con_variantes(const QString &nombre, const QString &descripcion,
                                          const QString &categoria, double precio_costo,
                                          double precio_venta, const QString &proveedor,
                                          const QList<Registro> &variantes,
                                          const QString &tipo_producto = QString(),
                                          std::optional<qint64> proveedor_id = std::nullopt,
                                          const QString &clave_prod_serv = QString(),
                                          const QString &clave_unidad = QString(),
                                          const QString &unidad_venta = QString(),
                                          std::optional<double> por_empaque = std::nullopt);
    qint64 agregar_producto(const QString &nombre, const QString &descripcion,
                            const QString &categoria, double precio_costo, double precio_venta,
                            const QString &proveedor, const QString &tipo_producto = QString(),
                            std::optional<qint64> proveedor_id = std::nullopt,
                            bool es_ejemplo = false, const QString &clave_prod_serv = QString(),
                            const QString &clave_unidad = QString(),
                            const QString &unidad_venta = QString(),
                            std::optional<double> por_empaque = std::nullopt);
    void editar_producto(qint64 producto_id, const QString &nombre, const QString &descripcion,
                         const QString &categoria, double precio_costo, double precio_venta,
                         const QString &proveedor, const QString &tipo_producto = QString(),
                         const QString &empleado_usuario = QString(),
                         std::optional<qint64> proveedor_id = std::nullopt,
                         const QString &clave_prod_serv = QString(),
                         const QString &clave_unidad = QString(),
                         const QString &unidad_venta = QString(),
                         std::optional<double> por_empaque = std::nullopt);
    void eliminar_producto(qint64 producto_id, const QString &empleado_usuario = QString());
    std::optional<Fila> obtener_producto(qint64 producto_id);
    Filas buscar_productos(const QString &texto = QString(), bool solo_activos = true,
                           const QString &campo = QStringLiteral("todo"),
                           std::optional<qint64> proveedor_id = std::nullopt);
    bool producto_tiene_variantes(qint64 producto_id, bool solo_activas = true);

    // Variants. A missing stock or minimum is refused unless the variant does not count stock;
    // null own prices mean the product's prices apply.
    qint64 agregar_variante(qint64 producto_id, const QString &talla, const QString &color,
                            const QString &codigo, std::optional<double> stock,
                            std::optional<double> stock_minimo,
                            std::optional<double> precio_venta = std::nullopt,
                            std::optional<double> precio_costo = std::nullopt,
                            bool es_ejemplo = false, bool controla_stock = true,
                            bool alerta_stock = true);
    void editar_variante(qint64 variante_id, const QString &talla, const QString &color,
                         const QString &codigo, std::optional<double> stock,
                         std::optional<double> stock_minimo,
                         std::optional<double> precio_venta = std::nullopt,
                         std::optional<double> precio_costo = std::nullopt,
                         const QString &empleado_usuario = QString(), bool controla_stock = true,
                         bool alerta_stock = true);
    void eliminar_variante(qint64 variante_id, const QString &empleado_usuario = QString());
    // `variante_con_producto` rows: every `variantes` column plus nombre_producto, categoria,
    // unidad_venta, por_empaque, precio_venta_efectivo and precio_costo_efectivo.
    std::optional<Fila> obtener_variante(qint64 variante_id);
    Filas listar_variantes_producto(qint64 producto_id, bool solo_activas = true);
    // Also adds descripcion, tipo_producto, proveedor and proveedor_id of the product.
    Filas buscar_variantes(const QString &texto = QString(), bool solo_activos = true,
                           std::optional<qint64> proveedor_id = std::nullopt,
                           const QString &campo = QStringLiteral("todo"));
    std::shared_ptr<BuscadorDeVariantes> _buscador_variantes;
    std::optional<Fila> variante_por_codigo(const QString &codigo);
    std::optional<Fila> variante_por_codigo_cualquiera(const QString &codigo);
    Filas productos_stock_bajo();
    // talla and color joined by " / ", or a null QString when both are empty.
    static QString _formatear_variante_desc(const QString &talla, const QString &color);

    // Own categories, in creation order.
    QStringList listar_categorias_propias();
    QString agregar_categoria_propia(const QString &nombre,
                                     const QStringList &existentes = QStringList());

    // ---- Expiry dates -------------------------------------------------------------------
    static constexpr int DIAS_AVISO_CADUCIDAD = 7;

    bool caducidades_activas();
    int dias_aviso_caducidad();
    // `dias_aviso` a number or numeric text; QVariant() keeps the current warning days.
    void configurar_caducidades(bool activas, const QVariant &dias_aviso = QVariant());
    // The date as stored ("YYYY-MM-DD") or a null QString for none; refuses what is not a date.
    static QString _fecha_de_caducidad(const QVariant &fecha);
    void poner_caducidad(qint64 variante_id, const QVariant &fecha);
    // `fecha` already read by _fecha_de_caducidad (null: the goods came without a date).
    void _caducidad_al_recibir(Conexion &cur, qint64 variante_id, const QString &fecha);
    // `variante_por_caducar` rows: every `variantes` column plus nombre_producto, categoria,
    // unidad_venta, por_empaque and dias_restantes. A null `hoy` is today's local date.
    Filas variantes_por_caducar(std::optional<int> dias = std::nullopt, const QDate &hoy = QDate());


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
