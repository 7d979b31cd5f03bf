// The tables and indexes of the shop's file, created where missing on every opening.
//
// Columns that older files lack are added by the migration; the creation statements already hold
// them, except ventas.empleado_usuario and abonos.metodo_pago, which every file (new or old) gets
// from the migration and therefore stand last in their tables.
#include "database/database.h"

#include <QSet>

namespace {

// One thing the file must hold: the name that tells whether it is there and the statement that
// makes it. Both must speak of the same object. If the name differs from the one the statement
// creates, the lookup in _crear_tablas() never finds it, and every opening takes the write lock
// and runs the whole list for nothing. Editing the statement of an existing table reaches new
// files only, because IF NOT EXISTS goes by name and leaves the old table as it is; a new column
// therefore also needs the migration.
struct Objeto
{
    // Write it in lower case. The names read from the file are lowered before the comparison, but
    // this one is not, so "idx_Ventas_fecha" would count as missing forever. Tables and indexes
    // can share one list of names because SQLite does not let an index take the name of a table in
    // the same database. Both pointers refer to string literals, which live as long as the
    // program, so nothing here is owned or freed.
    const char *nombre;
    const char *sql;
};

// In creation order: each table, then the indexes that follow it.
const Objeto OBJETOS[] = {
    {"productos", R"SQL(
CREATE TABLE IF NOT EXISTS productos (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT NOT NULL,
    descripcion TEXT,
    categoria TEXT,
    tipo_producto TEXT,
    precio_costo REAL NOT NULL DEFAULT 0,
    precio_venta REAL NOT NULL DEFAULT 0,
    proveedor TEXT,
    proveedor_id INTEGER REFERENCES proveedores(id),
    activo INTEGER NOT NULL DEFAULT 1,
    es_ejemplo INTEGER NOT NULL DEFAULT 0,
    clave_prod_serv TEXT,
    clave_unidad TEXT,
    unidad_venta TEXT,
    por_empaque REAL
))SQL"},
    {"variantes", R"SQL(
CREATE TABLE IF NOT EXISTS variantes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    producto_id INTEGER NOT NULL REFERENCES productos(id),
    talla TEXT,
    color TEXT,
    codigo TEXT UNIQUE,
    stock INTEGER NOT NULL DEFAULT 0,
    stock_minimo INTEGER NOT NULL DEFAULT 5,
    controla_stock INTEGER NOT NULL DEFAULT 1,
    alerta_stock INTEGER NOT NULL DEFAULT 1,
    precio_venta REAL,
    precio_costo REAL,
    activo INTEGER NOT NULL DEFAULT 1,
    es_ejemplo INTEGER NOT NULL DEFAULT 0,
    caducidad TEXT
))SQL"},
    {"idx_variantes_producto_talla_color",
     "CREATE UNIQUE INDEX IF NOT EXISTS idx_variantes_producto_talla_color "
     "ON variantes (producto_id, talla, color)"},
    {"idx_variantes_producto_id",
     "CREATE INDEX IF NOT EXISTS idx_variantes_producto_id ON variantes (producto_id)"},
    {"ventas", R"SQL(
CREATE TABLE IF NOT EXISTS ventas (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    fecha TEXT NOT NULL,
    total REAL NOT NULL,
    costo_total REAL NOT NULL,
    metodo_pago TEXT,
    cliente TEXT,
    cliente_id INTEGER REFERENCES clientes(id),
    recibido REAL,
    cambio REAL,
    descuento_porcentaje INTEGER NOT NULL DEFAULT 0,
    descuento_monto REAL NOT NULL DEFAULT 0,
    saldo_pendiente REAL NOT NULL DEFAULT 0,
    terminal TEXT
))SQL"},
    {"abonos", R"SQL(
CREATE TABLE IF NOT EXISTS abonos (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    venta_id INTEGER NOT NULL REFERENCES ventas(id),
    fecha TEXT NOT NULL,
    monto REAL NOT NULL,
    empleado_usuario TEXT
))SQL"},
    {"idx_abonos_venta_id", "CREATE INDEX IF NOT EXISTS idx_abonos_venta_id ON abonos (venta_id)"},
    {"deudas_iniciales", R"SQL(
CREATE TABLE IF NOT EXISTS deudas_iniciales (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    cliente_id INTEGER NOT NULL REFERENCES clientes(id),
    monto_original REAL NOT NULL,
    saldo_pendiente REAL NOT NULL,
    fecha TEXT NOT NULL,
    nota TEXT,
    empleado_usuario TEXT,
    capturada_en TEXT NOT NULL
))SQL"},
    {"idx_deudas_iniciales_cliente",
     "CREATE INDEX IF NOT EXISTS idx_deudas_iniciales_cliente ON deudas_iniciales (cliente_id)"},
    {"abonos_deuda_inicial", R"SQL(
CREATE TABLE IF NOT EXISTS abonos_deuda_inicial (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    deuda_id INTEGER NOT NULL REFERENCES deudas_iniciales(id),
    fecha TEXT NOT NULL,
    monto REAL NOT NULL,
    metodo_pago TEXT NOT NULL DEFAULT 'Efectivo',
    empleado_usuario TEXT
))SQL"},
    {"idx_abonos_deuda_inicial",
     "CREATE INDEX IF NOT EXISTS idx_abonos_deuda_inicial ON abonos_deuda_inicial (deuda_id)"},
    // No foreign keys: a correction outlives the debt it corrected.
    {"correcciones_deuda", R"SQL(
CREATE TABLE IF NOT EXISTS correcciones_deuda (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    deuda_id INTEGER NOT NULL,
    cliente_id INTEGER,
    fecha TEXT NOT NULL,
    empleado_usuario TEXT,
    origen TEXT NOT NULL DEFAULT 'tienda',
    motivo TEXT NOT NULL,
    monto_antes REAL,
    monto_despues REAL,
    saldo_antes REAL,
    saldo_despues REAL,
    nota_antes TEXT,
    nota_despues TEXT,
    fecha_antes TEXT,
    fecha_despues TEXT,
    uuid TEXT
))SQL"},
    {"idx_correcciones_deuda_deuda",
     "CREATE INDEX IF NOT EXISTS idx_correcciones_deuda_deuda ON correcciones_deuda (deuda_id)"},
    {"idx_correcciones_deuda_cliente", "CREATE INDEX IF NOT EXISTS idx_correcciones_deuda_cliente "
                                       "ON correcciones_deuda (cliente_id)"},
    {"venta_detalle", R"SQL(
CREATE TABLE IF NOT EXISTS venta_detalle (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    venta_id INTEGER NOT NULL REFERENCES ventas(id),
    variante_id INTEGER REFERENCES variantes(id),
    nombre_producto TEXT NOT NULL,
    variante_desc TEXT,
    cantidad INTEGER NOT NULL,
    unidad_venta TEXT,
    precio_unitario REAL NOT NULL,
    costo_unitario REAL NOT NULL,
    subtotal REAL NOT NULL
))SQL"},
    {"cobros_terminal", R"SQL(
CREATE TABLE IF NOT EXISTS cobros_terminal (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    venta_id INTEGER REFERENCES ventas(id),
    fecha TEXT NOT NULL,
    estado TEXT NOT NULL,
    proveedor TEXT NOT NULL,
    order_id TEXT,
    terminal_id TEXT,
    monto REAL NOT NULL,
    respuesta_raw TEXT,
    error TEXT,
    empleado_usuario TEXT
))SQL"},
    {"idx_cobros_terminal_venta_id",
     "CREATE INDEX IF NOT EXISTS idx_cobros_terminal_venta_id ON cobros_terminal (venta_id)"},
    {"cfdis", R"SQL(
CREATE TABLE IF NOT EXISTS cfdis (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    venta_id INTEGER NOT NULL REFERENCES ventas(id),
    fecha TEXT NOT NULL,
    estado TEXT NOT NULL,
    uuid TEXT,
    serie TEXT,
    folio TEXT,
    receptor_rfc TEXT NOT NULL,
    receptor_nombre TEXT NOT NULL,
    total REAL NOT NULL,
    xml TEXT,
    pdf_base64 TEXT,
    error TEXT,
    empleado_usuario TEXT
))SQL"},
    {"idx_cfdis_venta_id", "CREATE INDEX IF NOT EXISTS idx_cfdis_venta_id ON cfdis (venta_id)"},
    {"config", R"SQL(
CREATE TABLE IF NOT EXISTS config (
    clave TEXT PRIMARY KEY,
    valor TEXT
))SQL"},
    {"empleados", R"SQL(
CREATE TABLE IF NOT EXISTS empleados (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    usuario TEXT UNIQUE NOT NULL,
    password_hash TEXT NOT NULL,
    nombre_completo TEXT NOT NULL,
    es_admin INTEGER NOT NULL DEFAULT 0,
    activo INTEGER NOT NULL DEFAULT 1,
    permisos_json TEXT
))SQL"},
    {"impresoras", R"SQL(
CREATE TABLE IF NOT EXISTS impresoras (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    alias TEXT NOT NULL,
    nombre_sistema TEXT NOT NULL,
    predeterminada INTEGER NOT NULL DEFAULT 0
))SQL"},
    {"clientes", R"SQL(
CREATE TABLE IF NOT EXISTS clientes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT NOT NULL,
    telefono TEXT NOT NULL,
    correo TEXT,
    direccion TEXT,
    descuento INTEGER NOT NULL DEFAULT 0,
    activo INTEGER NOT NULL DEFAULT 1,
    tiene_tarjeta INTEGER NOT NULL DEFAULT 0,
    numero_tarjeta TEXT,
    es_ejemplo INTEGER NOT NULL DEFAULT 0,
    rfc TEXT,
    uso_cfdi TEXT,
    regimen_fiscal TEXT,
    codigo_postal_fiscal TEXT,
    limite_credito REAL NOT NULL DEFAULT 0,
    telefono_pais TEXT NOT NULL DEFAULT 'MX'
))SQL"},
    {"proveedores", R"SQL(
CREATE TABLE IF NOT EXISTS proveedores (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT NOT NULL,
    contacto TEXT,
    telefono TEXT,
    correo TEXT,
    direccion TEXT,
    notas TEXT,
    activo INTEGER NOT NULL DEFAULT 1,
    es_ejemplo INTEGER NOT NULL DEFAULT 0
))SQL"},
    {"servicios", R"SQL(
CREATE TABLE IF NOT EXISTS servicios (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT NOT NULL,
    costo REAL NOT NULL,
    activo INTEGER NOT NULL DEFAULT 1,
    es_ejemplo INTEGER NOT NULL DEFAULT 0
))SQL"},
    {"servicio_precios", R"SQL(
CREATE TABLE IF NOT EXISTS servicio_precios (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    servicio_id INTEGER NOT NULL REFERENCES servicios(id),
    desde REAL NOT NULL,
    precio REAL NOT NULL
))SQL"},
    {"idx_servicio_precios", "CREATE UNIQUE INDEX IF NOT EXISTS idx_servicio_precios ON "
                             "servicio_precios (servicio_id, desde)"},
    {"paquetes", R"SQL(
CREATE TABLE IF NOT EXISTS paquetes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT NOT NULL,
    codigo TEXT UNIQUE,
    precio_especial REAL,
    activo INTEGER NOT NULL DEFAULT 1,
    es_ejemplo INTEGER NOT NULL DEFAULT 0
))SQL"},
    {"paquete_detalle", R"SQL(
CREATE TABLE IF NOT EXISTS paquete_detalle (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    paquete_id INTEGER NOT NULL REFERENCES paquetes(id),
    variante_id INTEGER NOT NULL REFERENCES variantes(id),
    cantidad REAL NOT NULL
))SQL"},
    {"idx_paquete_detalle",
     "CREATE INDEX IF NOT EXISTS idx_paquete_detalle ON paquete_detalle (paquete_id)"},
    {"promociones", R"SQL(
CREATE TABLE IF NOT EXISTS promociones (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    tipo TEXT NOT NULL,
    producto_id INTEGER REFERENCES productos(id),
    nombre_producto TEXT,
    porcentaje REAL,
    precio_especial REAL,
    dia_semana INTEGER,
    dias_semana TEXT,
    alcance TEXT NOT NULL DEFAULT 'TODOS',
    alcance_categoria TEXT,
    fecha_inicio TEXT,
    fecha_fin TEXT,
    activo INTEGER NOT NULL DEFAULT 1
))SQL"},
    {"movimientos_caja", R"SQL(
CREATE TABLE IF NOT EXISTS movimientos_caja (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    fecha TEXT NOT NULL,
    tipo TEXT NOT NULL,
    monto REAL NOT NULL,
    concepto TEXT,
    empleado_usuario TEXT
))SQL"},
    {"movimientos_inventario", R"SQL(
CREATE TABLE IF NOT EXISTS movimientos_inventario (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    fecha TEXT NOT NULL,
    variante_id INTEGER NOT NULL REFERENCES variantes(id),
    nombre_producto TEXT NOT NULL,
    variante_desc TEXT,
    tipo TEXT NOT NULL,
    cantidad INTEGER NOT NULL,
    motivo TEXT,
    empleado_usuario TEXT
))SQL"},
    {"devoluciones", R"SQL(
CREATE TABLE IF NOT EXISTS devoluciones (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    venta_id INTEGER NOT NULL REFERENCES ventas(id),
    fecha TEXT NOT NULL,
    motivo TEXT,
    monto_total REAL NOT NULL,
    empleado_usuario TEXT
))SQL"},
    {"devolucion_detalle", R"SQL(
CREATE TABLE IF NOT EXISTS devolucion_detalle (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    devolucion_id INTEGER NOT NULL REFERENCES devoluciones(id),
    variante_id INTEGER REFERENCES variantes(id),
    nombre_producto TEXT NOT NULL,
    variante_desc TEXT,
    cantidad INTEGER NOT NULL,
    precio_unitario REAL NOT NULL,
    subtotal REAL NOT NULL,
    venta_detalle_id INTEGER
))SQL"},
    {"compras", R"SQL(
CREATE TABLE IF NOT EXISTS compras (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    fecha TEXT NOT NULL,
    proveedor_id INTEGER NOT NULL REFERENCES proveedores(id),
    nombre_proveedor TEXT NOT NULL,
    total REAL NOT NULL,
    notas TEXT,
    empleado_usuario TEXT
))SQL"},
    {"compra_detalle", R"SQL(
CREATE TABLE IF NOT EXISTS compra_detalle (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    compra_id INTEGER NOT NULL REFERENCES compras(id),
    variante_id INTEGER REFERENCES variantes(id),
    nombre_producto TEXT NOT NULL,
    variante_desc TEXT,
    cantidad INTEGER NOT NULL,
    costo_unitario REAL NOT NULL,
    subtotal REAL NOT NULL,
    empaques REAL,
    por_empaque REAL,
    caducidad TEXT
))SQL"},
    {"tipos_pago_servicio", R"SQL(
CREATE TABLE IF NOT EXISTS tipos_pago_servicio (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT NOT NULL,
    comision_default REAL NOT NULL DEFAULT 0,
    activo INTEGER NOT NULL DEFAULT 1
))SQL"},
    {"pagos_servicio", R"SQL(
CREATE TABLE IF NOT EXISTS pagos_servicio (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    fecha TEXT NOT NULL,
    tipo_pago_servicio_id INTEGER REFERENCES tipos_pago_servicio(id),
    nombre_tipo TEXT NOT NULL,
    referencia TEXT,
    monto REAL NOT NULL,
    comision REAL NOT NULL DEFAULT 0,
    empleado_usuario TEXT
))SQL"},
    {"tipos_recarga", R"SQL(
CREATE TABLE IF NOT EXISTS tipos_recarga (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT NOT NULL,
    comision_default REAL NOT NULL DEFAULT 0,
    activo INTEGER NOT NULL DEFAULT 1
))SQL"},
    {"recargas", R"SQL(
CREATE TABLE IF NOT EXISTS recargas (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    fecha TEXT NOT NULL,
    tipo_recarga_id INTEGER REFERENCES tipos_recarga(id),
    nombre_compania TEXT NOT NULL,
    numero_telefono TEXT NOT NULL,
    monto REAL NOT NULL,
    comision REAL NOT NULL DEFAULT 0,
    estado TEXT NOT NULL DEFAULT 'REGISTRADA',
    folio_proveedor TEXT,
    empleado_usuario TEXT
))SQL"},
    {"listas_compra", R"SQL(
CREATE TABLE IF NOT EXISTS listas_compra (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT NOT NULL,
    fecha TEXT NOT NULL,
    proveedor_id INTEGER REFERENCES proveedores(id),
    nombre_proveedor TEXT,
    notas TEXT,
    comprada INTEGER NOT NULL DEFAULT 0,
    fecha_comprada TEXT,
    empleado_usuario TEXT
))SQL"},
    {"lista_compra_detalle", R"SQL(
CREATE TABLE IF NOT EXISTS lista_compra_detalle (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    lista_id INTEGER NOT NULL REFERENCES listas_compra(id),
    variante_id INTEGER REFERENCES variantes(id),
    nombre_producto TEXT NOT NULL,
    variante_desc TEXT,
    cantidad INTEGER NOT NULL,
    costo_estimado REAL
))SQL"},
    {"turnos_caja", R"SQL(
CREATE TABLE IF NOT EXISTS turnos_caja (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    empleado_usuario TEXT NOT NULL,
    fecha_apertura TEXT NOT NULL,
    monto_apertura REAL NOT NULL,
    fecha_cierre TEXT,
    monto_esperado REAL,
    monto_contado REAL,
    diferencia REAL,
    notas_cierre TEXT
))SQL"},
    {"auditoria", R"SQL(
CREATE TABLE IF NOT EXISTS auditoria (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    fecha TEXT NOT NULL,
    empleado_usuario TEXT,
    accion TEXT NOT NULL,
    entidad TEXT,
    entidad_id INTEGER,
    detalle TEXT
))SQL"},
    {"idx_ventas_fecha", "CREATE INDEX IF NOT EXISTS idx_ventas_fecha ON ventas (fecha)"},
    {"idx_venta_detalle_venta_id",
     "CREATE INDEX IF NOT EXISTS idx_venta_detalle_venta_id ON venta_detalle (venta_id)"},
    {"idx_venta_detalle_variante_id",
     "CREATE INDEX IF NOT EXISTS idx_venta_detalle_variante_id ON venta_detalle (variante_id)"},
    {"idx_movimientos_caja_fecha",
     "CREATE INDEX IF NOT EXISTS idx_movimientos_caja_fecha ON movimientos_caja (fecha)"},
    {"idx_movimientos_inventario_fecha",
     "CREATE INDEX IF NOT EXISTS idx_movimientos_inventario_fecha ON movimientos_inventario "
     "(fecha)"},
    {"idx_movimientos_inventario_variante_id",
     "CREATE INDEX IF NOT EXISTS idx_movimientos_inventario_variante_id "
     "ON movimientos_inventario (variante_id)"},
    {"idx_promociones_producto_id",
     "CREATE INDEX IF NOT EXISTS idx_promociones_producto_id ON promociones (producto_id)"},
    {"idx_devoluciones_venta_id",
     "CREATE INDEX IF NOT EXISTS idx_devoluciones_venta_id ON devoluciones (venta_id)"},
    {"idx_devolucion_detalle_variante_id",
     "CREATE INDEX IF NOT EXISTS idx_devolucion_detalle_variante_id "
     "ON devolucion_detalle (variante_id)"},
    {"idx_turnos_caja_fecha_apertura",
     "CREATE INDEX IF NOT EXISTS idx_turnos_caja_fecha_apertura ON turnos_caja (fecha_apertura)"},
    {"idx_auditoria_fecha", "CREATE INDEX IF NOT EXISTS idx_auditoria_fecha ON auditoria (fecha)"},
    {"idx_compras_fecha", "CREATE INDEX IF NOT EXISTS idx_compras_fecha ON compras (fecha)"},
    {"idx_compras_proveedor_id",
     "CREATE INDEX IF NOT EXISTS idx_compras_proveedor_id ON compras (proveedor_id)"},
    {"idx_compra_detalle_compra_id",
     "CREATE INDEX IF NOT EXISTS idx_compra_detalle_compra_id ON compra_detalle (compra_id)"},
    {"idx_compra_detalle_variante_id",
     "CREATE INDEX IF NOT EXISTS idx_compra_detalle_variante_id ON compra_detalle (variante_id)"},
    {"idx_pagos_servicio_fecha",
     "CREATE INDEX IF NOT EXISTS idx_pagos_servicio_fecha ON pagos_servicio (fecha)"},
    {"idx_pagos_servicio_tipo_id", "CREATE INDEX IF NOT EXISTS idx_pagos_servicio_tipo_id ON "
                                   "pagos_servicio (tipo_pago_servicio_id)"},
    {"idx_recargas_fecha", "CREATE INDEX IF NOT EXISTS idx_recargas_fecha ON recargas (fecha)"},
    {"idx_recargas_tipo_id",
     "CREATE INDEX IF NOT EXISTS idx_recargas_tipo_id ON recargas (tipo_recarga_id)"},
    // The period sums of the balance bound these dates.
    {"idx_devoluciones_fecha",
     "CREATE INDEX IF NOT EXISTS idx_devoluciones_fecha ON devoluciones (fecha)"},
    {"idx_abonos_fecha", "CREATE INDEX IF NOT EXISTS idx_abonos_fecha ON abonos (fecha)"},
    {"idx_abonos_deuda_inicial_fecha",
     "CREATE INDEX IF NOT EXISTS idx_abonos_deuda_inicial_fecha ON abonos_deuda_inicial (fecha)"},
    {"idx_turnos_caja_fecha_cierre",
     "CREATE INDEX IF NOT EXISTS idx_turnos_caja_fecha_cierre ON turnos_caja (fecha_cierre)"},
    // The period's sales summed from the index alone.
    {"idx_ventas_fecha_importes",
     "CREATE INDEX IF NOT EXISTS idx_ventas_fecha_importes ON ventas (fecha, total, costo_total)"},
    {"sync_operaciones", R"SQL(
CREATE TABLE IF NOT EXISTS sync_operaciones (
    uuid TEXT PRIMARY KEY,
    tipo TEXT NOT NULL,
    fecha_operacion TEXT,
    fecha_aplicada TEXT NOT NULL,
    resultado TEXT NOT NULL,
    detalle TEXT,
    entidad_id INTEGER
))SQL"},
    {"idx_sync_operaciones_fecha",
     "CREATE INDEX IF NOT EXISTS idx_sync_operaciones_fecha ON sync_operaciones (fecha_aplicada)"},
    {"movil_operaciones", R"SQL(
CREATE TABLE IF NOT EXISTS movil_operaciones (
    uuid TEXT PRIMARY KEY,
    tipo TEXT NOT NULL,
    resultado TEXT NOT NULL,
    entidad_id INTEGER,
    mensaje TEXT,
    telefono TEXT,
    procesada TEXT NOT NULL
))SQL"},
};

} // namespace

// Works in two steps: it reads the names in the file and compares them with OBJETOS, and only when
// one is missing does it take the write lock and run the statements. Presence is judged by name
// alone: a table that lacks a column, or an index built on other columns, counts as present and is
// left alone. An index statement runs against the table as it stands in the file, old or new, so
// SQLite refuses it if a column it names has not been added by then.
void Database::_crear_tablas()
{
    // Only reads while everything is there, so an up-to-date file is never written (nor locked)
    // by an opening; names in SQLite do not depend on case.
    QSet<QString> existentes;
    // The catalogue also returns what SQLite makes for itself, such as sqlite_sequence for
    // AUTOINCREMENT and the automatic indexes behind UNIQUE and text primary keys, besides any
    // table or index not in the list. They do no harm, since the set is only asked about the names
    // in OBJETOS and nothing is dropped for being extra. Views and triggers are left out by the
    // type filter. In a new, empty file the query gives no rows, the set stays empty and
    // everything counts as missing.
    for (const Fila &f : conn->consultar(
             QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'index')")))
        existentes.insert(f.texto(QStringLiteral("name")).toLower());
    // One flag for the whole list, not a list of what is missing, because running every statement
    // again is harmless. A file that has everything except idx_ventas_fecha_importes sets it just
    // as an empty file does; the difference is that only one statement then changes anything. Once
    // it is true the `||` skips the remaining lookups, and it never goes back to false. An entry
    // added to OBJETOS is picked up here without further code, and reaches existing files at their
    // next opening.
    bool falta = false;
    for (const Objeto &o : OBJETOS)
        falta = falta || !existentes.contains(QString::fromLatin1(o.nombre));
    // Leaves before asking for the write lock. Without this return each opening would queue behind
    // whoever is writing, for as long as the connection's busy wait allows, and could fail with
    // the lock error although there was nothing to create. Deciding without the lock is enough
    // because the statements below only add: if another connection creates the missing objects
    // right after this read, the answer is out of date, but all it costs is one run of the list
    // that changes nothing.
    if (!falta)
        return;

    // Under the write lock, so that connections opening the same file at once take turns; each
    // statement keeps what another one created meanwhile.
    auto w = _escritura_inmediata();
    // Runs the whole list in its order. An index needs its table to exist, so it must come after
    // it: in an empty file productos and variantes are made before the two indexes on variantes.
    // Foreign keys do not need that order: productos points to proveedores, which comes much
    // later, and SQLite looks for the parent table only when rows are written. The transaction
    // belongs to `w`, so no statement in the list may carry a BEGIN or COMMIT of its own.
    for (const Objeto &o : OBJETOS)
        w.cur().ejecutar_script(QString::fromUtf8(o.sql));
    // Other connections see the new tables and indexes only from here on, all at once; leaving
    // earlier by an exception skips it. Take two connections that both find an empty file: the
    // first gets the lock, creates everything and commits; the second then gets its turn, runs the
    // same list, finds each name taken and commits without having altered a table. The next
    // opening finds every name and returns above without the lock.
    w.commit();
}
