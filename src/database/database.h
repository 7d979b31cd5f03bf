#pragma once
// The only way to the shop's data. One object per thread, each with its own connection `conn`.
// Every public write is one unit of work; methods with a leading underscore take the caller's
// open cursor and never commit. Operations are defined in one source file per topic.

#include "database/conexion.h"
#include "database/constantes_catalogo.h"
#include "database/constantes_clientes.h"
#include "database/contrasenas.h"
#include "database/constantes_credito.h"
#include "database/constantes_precios.h"
#include "database/constantes_ventas.h"
#include "database/constantes_movimientos.h"
#include "database/funciones.h"
#include "database/permisos.h"
#include "nucleo/errores.h"
#include "nucleo/registro.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <functional>
#include <optional>

class Database;
struct CabeceraDeArchivo;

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
// A transaction already open on the connection is committed first, except inside an
// EscrituraAgrupada, which already holds the lock: there the scope joins the group.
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

// Several store operations written as one: takes the write lock at once ("BEGIN IMMEDIATE") and,
// while open, the units of work and immediate write scopes of the operations run through `db`
// join it: their commits wait for this one, and a rollback of any of them undoes the whole group
// (a commit after such a rollback throws instead of writing the rest). Leaving without commit
// rolls back. The connection is the calling thread's; groups do not nest.
class EscrituraAgrupada
{
public:
    explicit EscrituraAgrupada(Database &db);
    ~EscrituraAgrupada();
    EscrituraAgrupada(const EscrituraAgrupada &) = delete;
    EscrituraAgrupada &operator=(const EscrituraAgrupada &) = delete;

    void commit();

private:
    void soltar();

    Database &db_;
    std::shared_ptr<Conexion> real_;
    std::shared_ptr<Conexion> envoltura_;
    bool terminada_ = false;
};

// One read snapshot over several reads (a screen's refresh): every read sees the file as it was
// at the first one, however the counter writes meanwhile. Inside a transaction the caller already
// holds, the reads join it as they are. Writes nothing: leaving ends the snapshot.
class LecturaFija
{
public:
    explicit LecturaFija(Database &db);
    ~LecturaFija();
    LecturaFija(const LecturaFija &) = delete;
    LecturaFija &operator=(const LecturaFija &) = delete;

private:
    Database &db_;
    bool propia_ = false;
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
    // Reads every one of `lecturas` at once, each through a Database of its own on a connection
    // of its own, all of them seeing the file as this one does (one snapshot, as LecturaFija);
    // a reading that could not be done apart is done through this one after the others. Each
    // reading starts its answer afresh and writes nothing; only a failure here is thrown.
    void leer_a_la_vez(const std::vector<std::function<void(Database &)>> &lecturas);
    // Whether the connection is there and open (a closed object answers every call with an error).
    bool abierta() const;
    // The path the connection opened, as it was given (the servers open their own from it).
    QString ruta_abierta() const;
    // The change counter and schema cookie of the open file, read from the file itself.
    CabeceraDeArchivo cabecera_del_archivo() const;
    // Closes the connection and opens `db_name` again, as on construction (tables created and
    // migrated). Whoever holds this object keeps using it: after the file under `db_name` was
    // swapped (a database import), every later call reads the new file. Throws ErrorBaseDatos
    // when the file cannot be opened; the object is then left closed.
    void reabrir();

    // ---- Settings and staff notes -------------------------------------------------------
    QString get_config(const QString &clave, const QString &por_omision = QString());
    void set_config(const QString &clave, const QString &valor);
    // Several settings that only make sense together, written in one unit of work.
    void set_configs(const QList<std::pair<QString, QString>> &valores);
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
    // The rows a history screen shows at most: the newest; a search reaches the older ones.
    static constexpr int FILAS_POR_PAGINA = 500;
    Filas listar_auditoria(const QString &fecha_inicio = QString(), const QString &fecha_fin = QString(),
                           const QString &texto = QString(), int limite = FILAS_POR_PAGINA);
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
                                          const QString &unidad_venta = QStringLiteral("pieza"),
                                          std::optional<double> por_empaque = std::nullopt);
    qint64 agregar_producto(const QString &nombre, const QString &descripcion,
                            const QString &categoria, double precio_costo, double precio_venta,
                            const QString &proveedor, const QString &tipo_producto = QString(),
                            std::optional<qint64> proveedor_id = std::nullopt,
                            bool es_ejemplo = false, const QString &clave_prod_serv = QString(),
                            const QString &clave_unidad = QString(),
                            const QString &unidad_venta = QStringLiteral("pieza"),
                            std::optional<double> por_empaque = std::nullopt);
    void editar_producto(qint64 producto_id, const QString &nombre, const QString &descripcion,
                         const QString &categoria, double precio_costo, double precio_venta,
                         const QString &proveedor, const QString &tipo_producto = QString(),
                         const QString &empleado_usuario = QString(),
                         std::optional<qint64> proveedor_id = std::nullopt,
                         const QString &clave_prod_serv = QString(),
                         const QString &clave_unidad = QString(),
                         const QString &unidad_venta = QStringLiteral("pieza"),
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
    // The product, its variant (own prices cleared) and optionally its expiry date in one unit of
    // work: a refused variant (a repeated code) leaves the product as it was. Writes the audit
    // rows EDITAR_PRODUCTO and EDITAR_VARIANTE. A stock change that would go below 0 leaves 0.
    void editar_producto_con_variante(const EdicionDeProducto &e,
                                      const QString &empleado_usuario = QString());
    // `variante_con_producto` rows: every `variantes` column plus nombre_producto, categoria,
    // unidad_venta, por_empaque, precio_venta_efectivo and precio_costo_efectivo.
    std::optional<Fila> obtener_variante(qint64 variante_id);
    Filas listar_variantes_producto(qint64 producto_id, bool solo_activas = true);
    // Also adds descripcion, tipo_producto, proveedor and proveedor_id of the product.
    Filas buscar_variantes(const QString &texto = QString(), bool solo_activos = true,
                           std::optional<qint64> proveedor_id = std::nullopt,
                           const QString &campo = QStringLiteral("todo"));
    // The inventory's first page of a search: at most `limite` of the rows buscar_variantes(texto)
    // gives, those low on stock (counted, with the alert on, at or under their minimum) first and
    // each group in the search's order; `hay_mas` when the search found more. The search copy
    // answers when it can, otherwise one statement with the limit: a page never reads the whole
    // catalogue.
    struct PaginaDeVariantes
    {
        Filas filas;
        bool hay_mas = false;
    };
    PaginaDeVariantes pagina_de_inventario(const QString &texto, int limite = FILAS_POR_PAGINA);
    // The search copy of this file, shared with every Database of the process; the first call
    // starts reading it in the background (the program does so when it opens the shop).
    void preparar_busqueda();
    std::shared_ptr<BuscadorDeVariantes> _buscador_variantes;
    std::optional<Fila> variante_por_codigo(const QString &codigo);
    std::optional<Fila> variante_por_codigo_cualquiera(const QString &codigo);
    // The codes of every variant, active or not, that begin with `prefijo` in any letter case.
    QStringList codigos_con_prefijo(const QString &prefijo);
    // The lowest first; at most `limite` rows when it is above 0.
    Filas productos_stock_bajo(int limite = 0);
    // How many rows productos_stock_bajo() gives, counted by the store.
    qint64 contar_stock_bajo();
    // talla and color joined by " / ", or a null QString when both are empty.
    static QString _formatear_variante_desc(const QString &talla, const QString &color);

    // Own categories, in creation order.
    QStringList listar_categorias_propias();
    // The categories active products carry (non-blank), sorted without regard to case.
    QStringList categorias_en_uso();
    QString agregar_categoria_propia(const QString &nombre,
                                     const QStringList &existentes = QStringList());
    // The same, but a category already there (in `existentes` or registered meanwhile by another
    // device) is no refusal: its spelling is returned and nothing is written.
    QString registrar_categoria_propia(const QString &nombre,
                                       const QStringList &existentes = QStringList());
    QString _guardar_categoria_propia(const QString &nombre, const QStringList &existentes,
                                      bool tomar_la_existente);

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
    // The weekdays text a promotion was stored with ("" for every day, or when it is gone).
    QString dias_de_promocion(qint64 promocion_id);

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
    // Rows of employees handed out here never carry `password_hash`: only `autenticar` reads it.
    bool hay_empleados();
    // Written with its access state in the one statement: an employee created without access
    // never exists, even for a moment, with it.
    qint64 crear_empleado(const QString &usuario, const QString &password,
                          const QString &nombre_completo, bool es_admin = false,
                          bool activo = true);
    void editar_empleado(qint64 empleado_id, const QString &nombre_completo, bool es_admin,
                         bool activo, const QString &nueva_password = QString(),
                         const QString &empleado_usuario = QString());
    void eliminar_empleado(qint64 empleado_id, const QString &empleado_usuario = QString());
    void eliminar_empleado_permanente(qint64 empleado_id,
                                      const QString &empleado_usuario = QString());
    Filas listar_empleados();
    Filas listar_empleados_activos();
    std::optional<Fila> obtener_empleado(qint64 empleado_id);
    // The full name of the account `usuario` (active or not), or nothing when there is none.
    std::optional<QString> nombre_completo_de(const QString &usuario);
    std::optional<Fila> autenticar(const QString &usuario, const QString &password);
    Registro get_permisos_empleado(qint64 empleado_id);
    void set_permisos_empleado(qint64 empleado_id, const Registro &permisos,
                               const QString &empleado_usuario = QString());
    Registro _permisos_globales_heredados();
    void _exigir_otro_administrador(Conexion &cur, const Fila &empleado, bool seguira_admin,
                                    bool seguira_activo);

    // ---- Customers and suppliers --------------------------------------------------------
    static constexpr const std::array<CampoDeContacto, 4> &CAMPOS_DE_CONTACTO
        = ::CAMPOS_DE_CONTACTO;
    Filas listar_clientes();
    Filas buscar_clientes(const QString &texto = QString());
    std::optional<Fila> obtener_cliente(qint64 cliente_id);
    std::optional<Fila> cliente_por_telefono(const QString &telefono);
    std::optional<Fila> cliente_duplicado(const QString &nombre, const QString &telefono,
                                          std::optional<qint64> excluir_id = std::nullopt);
    static QString _quejarse_del_duplicado(const Fila &repetido, const QString &nombre,
                                           const QString &telefono);
    qint64 agregar_cliente(const QString &nombre, const QString &telefono,
                           const QString &correo = QString(), const QString &direccion = QString(),
                           double descuento = 0, bool tiene_tarjeta = false,
                           const QString &numero_tarjeta = QString(), bool es_ejemplo = false,
                           const QString &rfc = QString(), const QString &uso_cfdi = QString(),
                           const QString &regimen_fiscal = QString(),
                           const QString &codigo_postal_fiscal = QString(),
                           double limite_credito = 0,
                           const QString &telefono_pais
                           = QString::fromLatin1(PAIS_TELEFONO_POR_OMISION));
    // A null `telefono_pais` keeps the stored country.
    void editar_cliente(qint64 cliente_id, const QString &nombre, const QString &telefono,
                        const QString &correo, const QString &direccion, double descuento,
                        bool tiene_tarjeta, const QString &numero_tarjeta, const QString &rfc,
                        const QString &uso_cfdi, const QString &regimen_fiscal,
                        const QString &codigo_postal_fiscal, double limite_credito,
                        const QString &telefono_pais = QString());
    // Returns the `cambio_de_contacto` records ({campo, antes, despues}) in field order.
    QList<Registro> editar_contacto_cliente(qint64 cliente_id, const QString &nombre,
                                            const QString &telefono, const QString &direccion,
                                            const QString &telefono_pais,
                                            const QString &empleado_usuario = QString(),
                                            const QString &origen = QString(),
                                            const QString &auditoria_detalle = QString());
    Filas listar_clientes_inactivos();
    void reactivar_cliente(qint64 cliente_id, const QString &empleado_usuario = QString());
    void eliminar_cliente(qint64 cliente_id, const QString &empleado_usuario = QString());

    Filas listar_proveedores();
    Filas buscar_proveedores(const QString &texto = QString());
    std::optional<Fila> obtener_proveedor(qint64 proveedor_id);
    qint64 agregar_proveedor(const QString &nombre, const QString &contacto = QString(),
                             const QString &telefono = QString(), const QString &correo = QString(),
                             const QString &direccion = QString(), const QString &notas = QString(),
                             bool es_ejemplo = false);
    void editar_proveedor(qint64 proveedor_id, const QString &nombre, const QString &contacto,
                          const QString &telefono, const QString &correo,
                          const QString &direccion, const QString &notas);
    void eliminar_proveedor(qint64 proveedor_id, const QString &empleado_usuario = QString());
    // {compras: the newest `limite` purchase rows, num_compras, total_comprado} over all of them.
    Registro historial_compras_proveedor(qint64 proveedor_id, int limite = 100);

    // ---- Printers -----------------------------------------------------------------------
    qint64 agregar_impresora(const QString &alias, const QString &nombre_sistema,
                             bool predeterminada = false);
    Filas listar_impresoras();
    std::optional<Fila> obtener_impresora_predeterminada();
    void establecer_impresora_predeterminada(qint64 impresora_id);
    void eliminar_impresora(qint64 impresora_id);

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
    // Newest first. With `texto`, only the sales whose cliente, empleado_usuario or metodo_pago
    // contains it in any letter case; with `limite` >= 0, at most that many.
    Filas historial_ventas(const QString &fecha_inicio = QString(),
                           const QString &fecha_fin = QString(), const QString &texto = QString(),
                           int limite = -1);
    // `ventas` (newest first, at most `limite`), `num_compras`, `total_gastado`.
    Registro historial_compras_cliente(qint64 cliente_id, int limite = 100);
    // Never raises: the sale stands whatever happens here.
    void marcar_venta_de_terminal(qint64 venta_id, const QString &terminal);
    CantidadesPorVariante cantidades_devueltas(qint64 venta_id);
    // What has been returned of each line of the sale, by the line's `venta_detalle` id.
    std::map<qint64, double> cantidades_devueltas_por_renglon(qint64 venta_id);
    // Items: `venta_detalle_id` (the sale line returned), `variante_id` (null for services),
    // `nombre_producto`, `variante_desc`, `cantidad`, `precio_unitario`. An item without its line
    // stands for the first line of its variant (of its service, by name) with something left to
    // return. Returns the new return's number.
    qint64 registrar_devolucion(qint64 venta_id, const QList<Registro> &items,
                                const QString &motivo,
                                const QString &empleado_usuario = QString());
    // What recording these items would give back, by the very arithmetic of the recording:
    // reads only, takes no lock and writes nothing. Throws the recording's ErrorValidacion for a
    // missing sale, an empty list or a quantity that cannot be returned.
    CalculoDevolucion calcular_devolucion(qint64 venta_id, const QList<Registro> &items);
    // The same on the caller's statement context; with `motivo` also the recording's check that
    // a reason was given.
    CalculoDevolucion _calcular_devolucion(Conexion &cur, qint64 venta_id,
                                           const QList<Registro> &items,
                                           const QString *motivo = nullptr);

    // ---- Credit sales and payments ------------------------------------------------------
    // A payment on one credit sale, taken under the write lock; returns the sale's new balance.
    double registrar_abono(qint64 venta_id, std::optional<double> monto,
                           const QString &empleado_usuario = QString(),
                           const QString &metodo_pago = QStringLiteral("Efectivo"));
    // One payment spread over a customer's accounts (records with `tipo` and `id`, such as
    // `cuenta` rows, or plain pairs ["venta", 3]); balances are read again under the write lock.
    // Returns the parts applied, each with `tipo`, `id`, `aplicado`, `saldo_antes`,
    // `saldo_despues` and the shared `fecha`, from which the receipt is built.
    QList<Registro> abonar_al_total(const QList<Registro> &cuentas, const QVariant &monto,
                                    const QString &metodo_pago = QStringLiteral("Efectivo"),
                                    const QString &empleado_usuario = QString());
    Filas listar_ventas_con_saldo_pendiente(std::optional<qint64> cliente_id = std::nullopt);
    // How many accounts are open: the rows of listar_ventas_con_saldo_pendiente() and of
    // listar_deudas_iniciales() with only the pending ones, counted by the store.
    qint64 contar_cuentas_por_cobrar();
    Filas listar_ventas_liquidadas(int limite_por_cliente = 10);
    Filas listar_abonos_venta(qint64 venta_id);
    Filas historial_abonos(const QString &fecha_inicio = QString(),
                           const QString &fecha_fin = QString(),
                           std::optional<qint64> cliente_id = std::nullopt);
    // Balance before and after one payment on a credit sale, on the caller's open transaction.
    std::pair<double, double> _aplicar_abono_venta(Conexion &cur, qint64 venta_id,
                                                   std::optional<double> monto,
                                                   const QString &metodo_pago,
                                                   const QString &empleado_usuario,
                                                   const QString &fecha);

    // ---- Prior debts --------------------------------------------------------------------
    // After-note of the correction row that records a removal.
    static inline const QString NOTA_DE_DEUDA_QUITADA = QStringLiteral("(quitada)");
    static inline const QString _DEUDA_CON_ABONOS = QStringLiteral(
        "Esa deuda ya tiene abonos cobrados, así que no se puede borrar. Si estaba mal capturada, "
        "cóbrale lo que falte o corrígela con el administrador.");

    qint64 registrar_deuda_inicial(qint64 cliente_id, std::optional<double> monto,
                                   const QString &fecha = QString(),
                                   const QString &nota = QString(),
                                   const QString &empleado_usuario = QString());
    // A batch of `deuda_capturada` records, all or nothing; the new ids in order.
    QList<qint64> registrar_deudas_iniciales(const QList<Registro> &items,
                                             const QString &empleado_usuario = QString());
    Filas listar_deudas_iniciales(std::optional<qint64> cliente_id = std::nullopt,
                                  bool solo_pendientes = true);
    std::optional<Fila> obtener_deuda_inicial(qint64 deuda_id);
    Filas listar_abonos_deuda_inicial(qint64 deuda_id);
    double registrar_abono_deuda_inicial(qint64 deuda_id, std::optional<double> monto,
                                         const QString &metodo_pago = QStringLiteral("Efectivo"),
                                         const QString &empleado_usuario = QString());
    // Corrects a debt's total, note and date. `esperado` (an object with any of `monto`,
    // `saldo`, `nota`, `fecha`) is how the debt looked when it was opened; a difference raises
    // DeudaCambiada. Returns the `correccion_aplicada` record.
    Registro editar_deuda_inicial(qint64 deuda_id, const QVariant &monto, const QString &nota,
                                  const QString &fecha, const QString &motivo,
                                  const QString &empleado_usuario = QString(),
                                  const QString &origen = QStringLiteral("tienda"),
                                  const QString &uuid = QString(),
                                  const Registro &esperado = Registro(),
                                  const QString &importado_por = QString());
    Filas listar_correcciones_deuda(std::optional<qint64> cliente_id = std::nullopt,
                                    std::optional<qint64> deuda_id = std::nullopt,
                                    std::optional<qint64> limite = std::nullopt);
    int eliminar_deuda_inicial(qint64 deuda_id, const QString &empleado_usuario = QString(),
                               const QString &motivo = QString());
    // What the customer owes today over credit sales and prior debts, rounded to cents.
    double adeudo_total_cliente(qint64 cliente_id);

    std::pair<double, double> _aplicar_abono_deuda(Conexion &cur, qint64 deuda_id,
                                                   std::optional<double> monto,
                                                   const QString &metodo_pago,
                                                   const QString &empleado_usuario,
                                                   const QString &fecha);
    qint64 _insertar_correccion_deuda(Conexion &cur, qint64 deuda_id,
                                      std::optional<qint64> cliente_id, const QString &fecha,
                                      const QString &empleado_usuario, const QString &origen,
                                      const QString &motivo, const Registro &antes,
                                      const Registro &despues, const QString &uuid);
    void _anotar_correcciones_de_la_captura(Conexion &cur, qint64 deuda_id, qint64 cliente_id,
                                            const Registro &item, const Registro &final_,
                                            const QString &ahora);
    void _revisar_que_no_cambio(const Fila &deuda, const Registro &esperado);

    // ---- Cash shifts and cash movements -------------------------------------------------
    std::optional<Fila> turno_abierto();
    qint64 abrir_turno(const QString &empleado_usuario, std::optional<double> monto_apertura);
    // The `corte` of a shift from its opening to now.
    Registro calcular_corte_caja(qint64 turno_id);
    // The sales between two moments (inclusive): `total` of all of them and `a_credito`, how
    // many went on credit ("Abonos", "Apartado").
    Fila resumen_ventas_entre(const QString &desde, const QString &hasta);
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
    // Newest first. With `texto`, only the movements whose tipo, concepto or empleado_usuario
    // contains it in any letter case; with `limite` >= 0, at most that many.
    Filas listar_movimientos_caja(const QString &fecha_inicio = QString(),
                                  const QString &fecha_fin = QString(),
                                  const QString &texto = QString(), int limite = -1);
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
    // Rows `nombre_producto`, `cantidad_total`, `total_vendido` (the best sellers also
    // `unidad_venta`). Both come from one reading of the period's lines.
    Filas productos_mas_vendidos(const QString &fecha_inicio = QString(),
                                 const QString &fecha_fin = QString(), int limite = 10);
    Filas productos_menos_vendidos(const QString &fecha_inicio = QString(),
                                   const QString &fecha_fin = QString(), int limite = 10);
    struct VendidosDelPeriodo
    {
        Filas mas_vendidos, menos_vendidos;
    };
    // The two rankings at once, for the screens and reports that show both.
    VendidosDelPeriodo productos_mas_y_menos_vendidos(const QString &fecha_inicio = QString(),
                                                      const QString &fecha_fin = QString(),
                                                      int limite = 10);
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
    // Newest first. With `texto`, only the movements whose product, variant, tipo, motivo or
    // empleado_usuario contains it in any letter case; with `limite` >= 0, at most that many.
    Filas listar_movimientos_inventario(const QString &fecha_inicio = QString(),
                                        const QString &fecha_fin = QString(),
                                        const QString &texto = QString(), int limite = -1);

    // Lines: `variante_id`, `producto_id`, `nombre`, `variante_desc`, `cantidad` and
    // `costo_unitario` in units of sale, optional `empaques`, `por_empaque`, `caducidad`
    // (the key present, even null, means the expiry date was asked) and `subtotal` (what was
    // paid for the line, when the capture knows it better than quantity × unit cost). A cost of
    // 0 leaves the cost as it was; the cost is written where the effective cost lives (the
    // variant's own, else its product's). With `lista_id` that shopping list is marked bought in
    // the same transaction. Returns the purchase's id.
    qint64 registrar_compra(qint64 proveedor_id, const QList<Registro> &items,
                            const QString &empleado_usuario = QString(),
                            const QString &notas = QString(), bool actualizar_costo = true,
                            std::optional<qint64> lista_id = std::nullopt);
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
    // Phone operations: one row per identifier. A repeated identifier fails on uniqueness, so
    // callers look it up first; inside a phone operation the row commits with the operation.
    std::optional<Fila> movil_operacion(const QString &uuid);
    void anotar_movil_operacion(const QString &uuid, const QString &tipo, const QString &resultado,
                                const QString &entidad = QString(),
                                std::optional<qint64> entidad_id = std::nullopt,
                                const QString &mensaje = QString(),
                                const QString &telefono = QString(),
                                const QString &detalle = QString(),
                                const QString &empleado_usuario = QString());
    // Remote-register sales and collections-app operations.
    std::optional<Fila> sync_operacion(const QString &uuid);
    void sync_marcar_operacion(const QString &uuid, const QString &tipo,
                               const QString &fecha_operacion, const QString &resultado,
                               const QString &detalle = QString(),
                               std::optional<qint64> entidad_id = std::nullopt);
    // Rows (uuid, resultado, entidad_id) of every logged operation, or of the given identifiers
    // only (non-texts, empty texts and repeats dropped; asked 500 at a time, in group order).
    // The number of a "deuda_nueva" is given only while that debt is still the captured one.
    Filas sync_operaciones_procesadas();
    Filas sync_operaciones_procesadas(const QVariantList &uuids);
    Filas sync_operaciones_procesadas(const QStringList &uuids);
    std::optional<qint64> sync_deuda_de_la_captura(const QString &uuid);
    // What a payment from the street is checked against: the balance (`saldo_pendiente`) and who
    // owes it (`cliente` as the sale wrote it and `nombre_cliente` of the customer's record, on a
    // sale; `nombre_cliente` on a notebook debt). Nothing when the sale or the debt is not there.
    std::optional<Fila> sync_saldo_de_venta(qint64 venta_id);
    std::optional<Fila> sync_saldo_de_deuda_inicial(qint64 deuda_id);
    // The sales of the last `dias` local days (1: today) by register mark: `donde` (the trimmed
    // mark, "Esta computadora" when blank), `cuantas`, `dinero`; most money first.
    Filas ventas_por_terminal(int dias = 1);
    // Join condition (operation `s`, debt `d`) that holds while debt `d` is still the one that
    // operation `s` captured: debt numbers start again from 1 after the history is erased, so
    // the debt must have been captured no later than the operation was applied.
    static const QString _DEUDA_ES_LA_CAPTURADA;
    static constexpr int _UUIDS_POR_CONSULTA = 500;

    // ---- Backups and maintenance --------------------------------------------------------
    // The tables of the operating history, in the order they are emptied.
    static const QStringList TABLAS_HISTORIAL;
    // Compacts the file (VACUUM); the audit row is written once the compaction succeeded.
    void optimizar_bd(const QString &empleado_usuario = QString());
    // Each history table (in the order of TABLAS_HISTORIAL) with its number of rows.
    Registro contar_historial();
    // Rows still marked as sample data and active in `tabla` (one of the program's own table
    // names, never a text from outside); nothing when the table has no such columns.
    std::optional<qint64> contar_ejemplos_activos(const QString &tabla);
    qint64 contar_facturas_timbradas();
    // The file of the open database, as SQLite names it; empty when it cannot say.
    QString archivo_abierto();
    // A complete, checked copy of the open database at `ruta` (created, or replaced): written to a
    // temporary file beside it and given its name only once the copy is whole and passes the
    // integrity check, so a failed copy never leaves a file that looks good.
    void respaldar_a(const QString &ruta);
    // Erases the operating history, first giving back to stock what was sold when
    // `restaurar_stock`. Refused while a cash shift is open. Returns the erase report
    // (conteo, borradas, stock_restaurado, detalle).
    Registro borrar_historial(bool restaurar_stock = true,
                              const QString &empleado_usuario = QString());

    // ---- Sample data --------------------------------------------------------------------
    // Loads the sample shop in one unit of work (no audit row); any failure leaves nothing.
    void cargar_bd_ejemplo();
    // Removes what is left of the sample rows, each removal its own unit of work; returns the
    // counts {productos, proveedores, clientes, servicios, paquetes}.
    Registro eliminar_bd_ejemplo(const QString &empleado_usuario = QString());

private:
    // Opens `db_name` and brings it up to date; shared by the constructor and reabrir().
    void abrir();
    // A reader over a connection lent for one reading of leer_a_la_vez: neither opened nor
    // closed here.
    Database(const QString &nombre, Conexion &prestada);
    bool conexion_prestada_ = false;
};

// Optional integer as a bindable value (NULL when empty).
inline QVariant opcional(std::optional<qint64> v) { return v ? QVariant(qlonglong(*v)) : QVariant(); }
// Local time now as "%Y-%m-%d %H:%M:%S" and today's date as "%Y-%m-%d".
QString ahora_texto();
QString hoy_texto();
