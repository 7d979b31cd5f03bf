// The shop's file format: what a new file holds, what an older file becomes on opening, and that
// an opening never writes to a file that is already current.
#include "comun/comun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

namespace {

// Checks the database format from the outside, by reading SQLite's own catalogue and comparing it
// with lists kept here. Small helpers turn tables, indexes, columns and foreign keys into sets,
// maps or ordered lists, and the constants after them hold what a new file must contain. Old files
// are built from SQL scripts through a bare Conexion and then opened with Database, whose
// constructor brings them up to date. The tests compare the result with a new file, look at the
// migrated rows, and compare file bytes around a second opening. Those bytes are read only once
// the connection is closed.
QByteArray bytes_de(const QString &ruta)
{
    QFile f(ruta);
    // Empty bytes stand for a file that could not be opened, which is why
    // ReabrirUnArchivoActualNoLoToca asserts that its first reading is not empty.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Builds a database file from one of the old-version scripts of the test data.
void construir_desde(const QString &script, const QString &ruta)
{
    // DATOS_PRUEBA has to be a string literal, since it is joined to "/" at compile time. The
    // ASSERT on the next line needs a function returning void, and leaves only this function when
    // it fails.
    QFile f(QStringLiteral(DATOS_PRUEBA "/") + script);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << script.toStdString();
    // A bare Conexion and not a Database: opening through Database would already bring the file up
    // to date, and no old file would be left to test.
    Conexion c(ruta);
    c.ejecutar_script(QString::fromUtf8(f.readAll()));
    c.cerrar();
}

// The query must give its result a column called `name`. A set is returned because the order in
// which tables or indexes were created is of no interest to the callers.
QSet<QString> nombres(Conexion &c, const QString &sql)
{
    QSet<QString> s;
    for (const Fila &f : c.consultar(sql))
        s.insert(f.texto("name"));
    return s;
}

// Leaves out SQLite's internal tables, such as the sqlite_sequence that AUTOINCREMENT brings. The
// prefix is compared with substr because in LIKE the underscore matches any character.
QSet<QString> tablas(Conexion &c)
{
    return nombres(c, "SELECT name FROM sqlite_master WHERE type = 'table'"
                      " AND substr(name, 1, 7) <> 'sqlite_'");
}

// Only indexes with the `idx_` prefix. Those SQLite creates by itself for UNIQUE columns are
// called sqlite_autoindex_ and are not seen here, so the uniqueness of a code or a user name is
// tested by inserting duplicates.
QSet<QString> indices_idx(Conexion &c)
{
    return nombres(c, "SELECT name FROM sqlite_master WHERE type = 'index'"
                      " AND substr(name, 1, 4) = 'idx_'");
}

QStringList columnas(Conexion &c, const QString &tabla)
{
    QStringList l;
    for (const Fila &f : c.consultar("SELECT name FROM pragma_table_info(?) ORDER BY cid", {tabla}))
        l << f.texto("name");
    return l;
}

// Each column's declaration, keyed by name, so that files whose columns stand in different
// orders can be compared.
QMap<QString, QString> declaraciones(Conexion &c, const QString &tabla)
{
    QMap<QString, QString> m;
    // Builds type|notnull|default|pk. A REAL NOT NULL DEFAULT 0 column gives "REAL|1|0|0". The
    // default is the SQL text, so a text default keeps its quotes, as in 'Efectivo', and "-" marks
    // a column with no default.
    for (const Fila &f : c.consultar("SELECT * FROM pragma_table_info(?)", {tabla}))
        m.insert(f.texto("name"), QStringLiteral("%1|%2|%3|%4")
                                      .arg(f.texto("type"))
                                      .arg(f.entero("notnull"))
                                      .arg(f.es_nulo("dflt_value") ? "-" : f.texto("dflt_value"))
                                      .arg(f.entero("pk")));
    return m;
}

// Writes each key as child.column->parent(column), for example "abonos.venta_id->ventas(id)". What
// a key does on delete or update is not part of the text, so a change there would not show in this
// set.
QSet<QString> llaves_foraneas(Conexion &c)
{
    QSet<QString> s;
    for (const QString &t : tablas(c))
        for (const Fila &f : c.consultar("SELECT * FROM pragma_foreign_key_list(?)", {t}))
            s.insert(QStringLiteral("%1.%2->%3(%4)")
                         .arg(t, f.texto("from"), f.texto("table"), f.texto("to")));
    return s;
}

// The whole catalogue with the SQL text of each entry, so even a change of wording in a
// declaration shows. Sorting by type and name makes two lists comparable line by line.
QStringList maestro(Conexion &c)
{
    QStringList l;
    for (const Fila &f : c.consultar("SELECT type, name, tbl_name, sql FROM sqlite_master"
                                     " ORDER BY type, name"))
        l << f.texto("type") + "|" + f.texto("name") + "|" + f.texto("tbl_name") + "|" +
                 f.texto("sql");
    return l;
}

// Table name to its columns, in order, joined by commas with no spaces: the text must equal what
// columnas() gives after join(','). A new column must be added at its exact place. Migrated files
// are not held to this order; their declarations are compared by column name.
const QMap<QString, QString> COLUMNAS_ESPERADAS = {
    {"productos",
     "id,nombre,descripcion,categoria,tipo_producto,precio_costo,precio_venta,proveedor,"
     "proveedor_id,activo,es_ejemplo,clave_prod_serv,clave_unidad,unidad_venta,"
     "por_empaque"},
    {"variantes",
     "id,producto_id,talla,color,codigo,stock,stock_minimo,controla_stock,alerta_stock,"
     "precio_venta,precio_costo,activo,es_ejemplo,caducidad"},
    {"ventas", "id,fecha,total,costo_total,metodo_pago,cliente,cliente_id,recibido,cambio,"
               "descuento_porcentaje,descuento_monto,saldo_pendiente,terminal,empleado_usuario"},
    {"abonos", "id,venta_id,fecha,monto,empleado_usuario,metodo_pago"},
    {"deudas_iniciales",
     "id,cliente_id,monto_original,saldo_pendiente,fecha,nota,empleado_usuario,capturada_en"},
    {"abonos_deuda_inicial", "id,deuda_id,fecha,monto,metodo_pago,empleado_usuario"},
    {"correcciones_deuda",
     "id,deuda_id,cliente_id,fecha,empleado_usuario,origen,motivo,monto_antes,"
     "monto_despues,saldo_antes,saldo_despues,nota_antes,nota_despues,"
     "fecha_antes,fecha_despues,uuid"},
    {"venta_detalle", "id,venta_id,variante_id,nombre_producto,variante_desc,cantidad,unidad_venta,"
                      "precio_unitario,costo_unitario,subtotal"},
    {"cobros_terminal", "id,venta_id,fecha,estado,proveedor,order_id,terminal_id,monto,"
                        "respuesta_raw,error,empleado_usuario"},
    {"cfdis", "id,venta_id,fecha,estado,uuid,serie,folio,receptor_rfc,receptor_nombre,total,xml,"
              "pdf_base64,error,empleado_usuario"},
    {"config", "clave,valor"},
    {"empleados", "id,usuario,password_hash,nombre_completo,es_admin,activo,permisos_json"},
    {"impresoras", "id,alias,nombre_sistema,predeterminada"},
    {"clientes", "id,nombre,telefono,correo,direccion,descuento,activo,tiene_tarjeta,"
                 "numero_tarjeta,es_ejemplo,rfc,uso_cfdi,regimen_fiscal,codigo_postal_fiscal,"
                 "limite_credito,telefono_pais"},
    {"proveedores", "id,nombre,contacto,telefono,correo,direccion,notas,activo,es_ejemplo"},
    {"servicios", "id,nombre,costo,activo,es_ejemplo"},
    {"servicio_precios", "id,servicio_id,desde,precio"},
    {"paquetes", "id,nombre,codigo,precio_especial,activo,es_ejemplo"},
    {"paquete_detalle", "id,paquete_id,variante_id,cantidad"},
    {"promociones", "id,tipo,producto_id,nombre_producto,porcentaje,precio_especial,dia_semana,"
                    "dias_semana,alcance,alcance_categoria,fecha_inicio,fecha_fin,activo"},
    {"movimientos_caja", "id,fecha,tipo,monto,concepto,empleado_usuario"},
    {"movimientos_inventario", "id,fecha,variante_id,nombre_producto,variante_desc,tipo,cantidad,"
                               "motivo,empleado_usuario"},
    {"devoluciones", "id,venta_id,fecha,motivo,monto_total,empleado_usuario"},
    {"devolucion_detalle", "id,devolucion_id,variante_id,nombre_producto,variante_desc,cantidad,"
                           "precio_unitario,subtotal,venta_detalle_id"},
    {"compras", "id,fecha,proveedor_id,nombre_proveedor,total,notas,empleado_usuario"},
    {"compra_detalle", "id,compra_id,variante_id,nombre_producto,variante_desc,cantidad,"
                       "costo_unitario,subtotal,empaques,por_empaque,caducidad"},
    {"tipos_pago_servicio", "id,nombre,comision_default,activo"},
    {"pagos_servicio", "id,fecha,tipo_pago_servicio_id,nombre_tipo,referencia,monto,comision,"
                       "empleado_usuario"},
    {"tipos_recarga", "id,nombre,comision_default,activo"},
    {"recargas", "id,fecha,tipo_recarga_id,nombre_compania,numero_telefono,monto,comision,estado,"
                 "folio_proveedor,empleado_usuario"},
    {"listas_compra", "id,nombre,fecha,proveedor_id,nombre_proveedor,notas,comprada,"
                      "fecha_comprada,empleado_usuario"},
    {"lista_compra_detalle",
     "id,lista_id,variante_id,nombre_producto,variante_desc,cantidad,costo_estimado"},
    {"turnos_caja", "id,empleado_usuario,fecha_apertura,monto_apertura,fecha_cierre,monto_esperado,"
                    "monto_contado,diferencia,notas_cierre"},
    {"auditoria", "id,fecha,empleado_usuario,accion,entidad,entidad_id,detalle"},
    {"sync_operaciones", "uuid,tipo,fecha_operacion,fecha_aplicada,resultado,detalle,entidad_id"},
    {"movil_operaciones", "uuid,tipo,resultado,entidad_id,mensaje,telefono,procesada"},
};

// Names only: this set says nothing of the columns an index covers or whether it is unique. Both
// new and migrated files are compared with it, so an index added to the format must be created in
// old files too.
const QSet<QString> INDICES_ESPERADOS = {
    "idx_variantes_producto_talla_color",
    "idx_variantes_producto_id",
    "idx_ventas_fecha",
    "idx_ventas_cliente_id",
    "idx_abonos_venta_id",
    "idx_deudas_iniciales_cliente",
    "idx_abonos_deuda_inicial",
    "idx_correcciones_deuda_deuda",
    "idx_correcciones_deuda_cliente",
    "idx_venta_detalle_venta_id",
    "idx_venta_detalle_variante_id",
    "idx_cobros_terminal_venta_id",
    "idx_cfdis_venta_id",
    "idx_servicio_precios",
    "idx_paquete_detalle",
    "idx_promociones_producto_id",
    "idx_movimientos_caja_fecha",
    "idx_movimientos_inventario_fecha",
    "idx_movimientos_inventario_variante_id",
    "idx_devoluciones_venta_id",
    "idx_devolucion_detalle_variante_id",
    "idx_compras_fecha",
    "idx_compras_proveedor_id",
    "idx_compra_detalle_compra_id",
    "idx_compra_detalle_variante_id",
    "idx_pagos_servicio_fecha",
    "idx_pagos_servicio_tipo_id",
    "idx_recargas_fecha",
    "idx_recargas_tipo_id",
    "idx_turnos_caja_fecha_apertura",
    "idx_auditoria_fecha",
    "idx_sync_operaciones_fecha",
    "idx_productos_proveedor_id",
    "idx_ventas_saldo_pendiente",
    "idx_devoluciones_fecha",
    "idx_abonos_fecha",
    "idx_abonos_deuda_inicial_fecha",
    "idx_turnos_caja_fecha_cierre",
    "idx_ventas_cliente_fecha",
    "idx_ventas_empleado_fecha",
    "idx_ventas_metodo_fecha",
    "idx_venta_detalle_vendidos",
    "idx_ventas_fecha_importes",
    "idx_variantes_stock_bajo",
};

// Written in the form that llaves_foraneas() builds. `correcciones_deuda` has a deuda_id and a
// cliente_id but no entry here, because its rows must be able to stay after the debt is gone.
const QSet<QString> LLAVES_ESPERADAS = {
    "productos.proveedor_id->proveedores(id)",
    "variantes.producto_id->productos(id)",
    "ventas.cliente_id->clientes(id)",
    "abonos.venta_id->ventas(id)",
    "deudas_iniciales.cliente_id->clientes(id)",
    "abonos_deuda_inicial.deuda_id->deudas_iniciales(id)",
    "venta_detalle.venta_id->ventas(id)",
    "venta_detalle.variante_id->variantes(id)",
    "cobros_terminal.venta_id->ventas(id)",
    "cfdis.venta_id->ventas(id)",
    "servicio_precios.servicio_id->servicios(id)",
    "paquete_detalle.paquete_id->paquetes(id)",
    "paquete_detalle.variante_id->variantes(id)",
    "promociones.producto_id->productos(id)",
    "movimientos_inventario.variante_id->variantes(id)",
    "devoluciones.venta_id->ventas(id)",
    "devolucion_detalle.devolucion_id->devoluciones(id)",
    "devolucion_detalle.variante_id->variantes(id)",
    "compras.proveedor_id->proveedores(id)",
    "compra_detalle.compra_id->compras(id)",
    "compra_detalle.variante_id->variantes(id)",
    "pagos_servicio.tipo_pago_servicio_id->tipos_pago_servicio(id)",
    "recargas.tipo_recarga_id->tipos_recarga(id)",
    "listas_compra.proveedor_id->proveedores(id)",
    "lista_compra_detalle.lista_id->listas_compra(id)",
    "lista_compra_detalle.variante_id->variantes(id)",
};

} // namespace

TEST_F(ConBaseDatos, ArchivoNuevoTieneLasTablasYLosIndicesDelFormato)
{
    Conexion &c = *db->conn;
    QSet<QString> esperadas;
    for (auto it = COLUMNAS_ESPERADAS.begin(); it != COLUMNAS_ESPERADAS.end(); ++it)
        esperadas.insert(it.key());
    // A table written twice in the list would leave a single key in the map without any error, so
    // the count is checked before the comparison. The index list gets the same check with 44.
    ASSERT_EQ(esperadas.size(), 36);
    EXPECT_EQ(tablas(c), esperadas);
    ASSERT_EQ(INDICES_ESPERADOS.size(), 44);
    EXPECT_EQ(indices_idx(c), INDICES_ESPERADOS);
    EXPECT_EQ(llaves_foraneas(c), LLAVES_ESPERADAS);

    // Compared as one joined text, so a missing, extra or displaced column fails and the message
    // shows both complete lists.
    for (auto it = COLUMNAS_ESPERADAS.begin(); it != COLUMNAS_ESPERADAS.end(); ++it)
        EXPECT_EQ(columnas(c, it.key()).join(','), it.value()) << it.key().toStdString();

    // The two unique indexes over several columns, and the primary key of the day-to-day tables.
    const std::pair<const char *, const char *> unicos[] = {
        {"variantes", "idx_variantes_producto_talla_color"},
        {"servicio_precios", "idx_servicio_precios"},
    };
    // The index set holds only names, so uniqueness is asked for separately. "unique" is quoted
    // because it is an SQL keyword.
    for (const auto &[tabla, indice] : unicos)
        EXPECT_EQ(
            c.escalar("SELECT \"unique\" FROM pragma_index_list(?) WHERE name = ?", {tabla, indice})
                .toLongLong(),
            1)
            << indice;
    // With AUTOINCREMENT SQLite does not give the number of a deleted sale to a new one. The word
    // appears only in the SQL text of the table, so it is searched for there.
    EXPECT_NE(c.escalar("SELECT sql FROM sqlite_master WHERE name = 'ventas'")
                  .toString()
                  .indexOf("AUTOINCREMENT"),
              -1);
}

TEST_F(ConBaseDatos, DeclaracionesDeLasColumnas)
{
    struct Caso
    {
        const char *tabla, *columna, *declaracion; // type|notnull|default|pk
    };
    // A selection of columns, not the full list. In `config` and `sync_operaciones` the text key
    // shows notnull 0 because SQLite does not add NOT NULL to such a primary key by itself.
    const Caso casos[] = {
        {"productos", "id", "INTEGER|0|-|1"},
        {"productos", "nombre", "TEXT|1|-|0"},
        {"productos", "precio_costo", "REAL|1|0|0"},
        {"productos", "activo", "INTEGER|1|1|0"},
        {"productos", "es_ejemplo", "INTEGER|1|0|0"},
        {"productos", "por_empaque", "REAL|0|-|0"},
        {"variantes", "codigo", "TEXT|0|-|0"},
        {"variantes", "stock", "INTEGER|1|0|0"},
        {"variantes", "stock_minimo", "INTEGER|1|5|0"},
        {"variantes", "controla_stock", "INTEGER|1|1|0"},
        {"variantes", "alerta_stock", "INTEGER|1|1|0"},
        {"variantes", "precio_venta", "REAL|0|-|0"},
        {"ventas", "total", "REAL|1|-|0"},
        {"ventas", "descuento_porcentaje", "INTEGER|1|0|0"},
        {"ventas", "saldo_pendiente", "REAL|1|0|0"},
        {"ventas", "empleado_usuario", "TEXT|0|-|0"},
        {"abonos", "metodo_pago", "TEXT|1|'Efectivo'|0"},
        {"abonos_deuda_inicial", "metodo_pago", "TEXT|1|'Efectivo'|0"},
        {"deudas_iniciales", "capturada_en", "TEXT|1|-|0"},
        {"correcciones_deuda", "origen", "TEXT|1|'tienda'|0"},
        {"correcciones_deuda", "motivo", "TEXT|1|-|0"},
        {"venta_detalle", "cantidad", "INTEGER|1|-|0"},
        {"cobros_terminal", "venta_id", "INTEGER|0|-|0"},
        {"cfdis", "venta_id", "INTEGER|1|-|0"},
        {"config", "clave", "TEXT|0|-|1"},
        {"empleados", "usuario", "TEXT|1|-|0"},
        {"empleados", "es_admin", "INTEGER|1|0|0"},
        {"impresoras", "predeterminada", "INTEGER|1|0|0"},
        {"clientes", "telefono", "TEXT|1|-|0"},
        {"clientes", "limite_credito", "REAL|1|0|0"},
        {"clientes", "telefono_pais", "TEXT|1|'MX'|0"},
        {"paquete_detalle", "cantidad", "REAL|1|-|0"},
        {"promociones", "dia_semana", "INTEGER|0|-|0"},
        {"promociones", "alcance", "TEXT|1|'TODOS'|0"},
        {"compra_detalle", "empaques", "REAL|0|-|0"},
        {"pagos_servicio", "comision", "REAL|1|0|0"},
        {"tipos_recarga", "comision_default", "REAL|1|0|0"},
        {"recargas", "estado", "TEXT|1|'REGISTRADA'|0"},
        {"listas_compra", "comprada", "INTEGER|1|0|0"},
        {"lista_compra_detalle", "cantidad", "INTEGER|1|-|0"},
        {"turnos_caja", "empleado_usuario", "TEXT|1|-|0"},
        {"auditoria", "accion", "TEXT|1|-|0"},
        {"sync_operaciones", "uuid", "TEXT|0|-|1"},
        {"sync_operaciones", "fecha_aplicada", "TEXT|1|-|0"},
        {"movil_operaciones", "procesada", "TEXT|1|-|0"},
    };
    // value() gives an empty text for a column that is not there, which matches no declaration, so
    // a missing column fails with its table and name in the message.
    for (const Caso &k : casos)
        EXPECT_EQ(declaraciones(*db->conn, k.tabla).value(k.columna).toStdString(), k.declaracion)
            << k.tabla << "." << k.columna;
}

TEST_F(ConBaseDatos, UnicidadYLlavesForaneasDelCatalogo)
{
    Conexion &c = *db->conn;
    // Two products are needed: the repeated code below is tried on product 2 while the variant
    // that holds it belongs to product 1.
    c.ejecutar("INSERT INTO productos (id, nombre) VALUES (1, 'Cuaderno'), (2, 'Lápiz')");
    // Without size and colour, two variants of one product never conflict; nor do two without code.
    c.ejecutar("INSERT INTO variantes (id, producto_id, codigo) VALUES (1, 1, NULL), (2, 1, NULL)");
    c.ejecutar("INSERT INTO variantes (id, producto_id, talla, color, codigo)"
               " VALUES (3, 1, 'Grande', 'Azul', '7501')");
    c.ejecutar("INSERT INTO paquetes (nombre, codigo) VALUES ('Lista 1', NULL), ('Lista 2', NULL),"
               " ('Lista 3', 'L3')");
    c.ejecutar("INSERT INTO servicios (id, nombre, costo) VALUES (1, 'Copia', 1.5)");
    c.ejecutar("INSERT INTO servicio_precios (servicio_id, desde, precio) VALUES (1, 100, 1)");
    c.ejecutar("INSERT INTO empleados (usuario, password_hash, nombre_completo)"
               " VALUES ('ana', 'h', 'Ana')");
    // The starting rows must be committed, because the rollback after each refused insert would
    // otherwise take them away and the next duplicate would find nothing to clash with.
    c.commit();

    // Each statement repeats one unique value and is otherwise valid. The first shows that a code
    // is unique over the whole catalogue and not per product; the fourth repeats service 1 from
    // 100 units with another price, so the price is not part of the key.
    const char *repetidos[] = {
        "INSERT INTO variantes (producto_id, codigo) VALUES (2, '7501')",
        "INSERT INTO variantes (producto_id, talla, color) VALUES (1, 'Grande', 'Azul')",
        "INSERT INTO paquetes (nombre, codigo) VALUES ('Otra', 'L3')",
        "INSERT INTO servicio_precios (servicio_id, desde, precio) VALUES (1, 100, 0.8)",
        "INSERT INTO empleados (usuario, password_hash, nombre_completo) VALUES ('ana', 'x', "
        "'Otra')",
    };
    for (const char *sql : repetidos) {
        try {
            c.ejecutar(sql);
            ADD_FAILURE() << "aceptó " << sql;
        } catch (const ErrorBaseDatos &e) {
            // Any database error would reach this handler; es_unicidad() makes sure that the
            // statement failed for the duplicate and not for a mistake in its SQL.
            EXPECT_TRUE(e.es_unicidad()) << sql;
        }
        // Brings the connection back to the committed rows, so that one attempt cannot affect the
        // next.
        c.rollback();
    }

    // A variant that a sale line names cannot go; nor can a line name a variant that is not there.
    c.ejecutar("INSERT INTO ventas (id, fecha, total, costo_total) VALUES (1, '2024-05-01 "
               "10:00:00', 35, 20)");
    c.ejecutar(
        "INSERT INTO venta_detalle (venta_id, variante_id, nombre_producto, cantidad,"
        " precio_unitario, costo_unitario, subtotal) VALUES (1, 3, 'Cuaderno', 1, 35, 20, 35)");
    // Committed for the same reason as before: sale 1 and its line must outlast the rollbacks that
    // follow.
    c.commit();
    // Two deletions of rows that others still name and two inserts that name rows that do not
    // exist, variant 99 and sale 42. SQLite enforces foreign keys only on a connection that has
    // turned them on, so this also checks how the store opens its own.
    const char *huerfanos[] = {
        "DELETE FROM variantes WHERE id = 3",
        "DELETE FROM productos WHERE id = 1",
        "INSERT INTO venta_detalle (venta_id, variante_id, nombre_producto, cantidad,"
        " precio_unitario, costo_unitario, subtotal) VALUES (1, 99, 'X', 1, 1, 1, 1)",
        "INSERT INTO abonos (venta_id, fecha, monto) VALUES (42, '2024-05-01', 10)",
    };
    for (const char *sql : huerfanos) {
        try {
            c.ejecutar(sql);
            ADD_FAILURE() << "aceptó " << sql;
        } catch (const ErrorBaseDatos &e) {
            EXPECT_TRUE(e.es_llave_foranea()) << sql;
        }
        c.rollback();
    }
    // The three variants inserted at the start are still there, so the refused deletions removed
    // nothing.
    EXPECT_EQ(c.escalar("SELECT COUNT(*) FROM variantes").toLongLong(), 3);
    // A correction outlives its debt: it names none by key.
    c.ejecutar("INSERT INTO correcciones_deuda (deuda_id, cliente_id, fecha, motivo)"
               " VALUES (77, 88, '2024-05-01 10:00:00', 'Error de captura')");
    c.commit();
}

TEST_F(ConBaseDatos, LasCantidadesConservanSuTipo)
{
    Conexion &c = *db->conn;
    c.ejecutar("INSERT INTO productos (id, nombre, unidad_venta) VALUES (1, 'Listón', 'metro')");
    // The column is INTEGER and the value is bound as 3.0. SQLite's affinity turns a real with no
    // fraction into an integer, so the stock must come back as 3 and not as 3.0.
    c.ejecutar("INSERT INTO variantes (id, producto_id, stock) VALUES (1, 1, ?)", {3.0});
    c.ejecutar("INSERT INTO ventas (id, fecha, total, costo_total) VALUES (1, '2024-05-01 "
               "10:00:00', 95, 40)");
    // `cantidad` is declared INTEGER too, but 47.5 cannot become an integer without loss, so
    // SQLite keeps it as a real. Sales by the metre depend on this.
    c.ejecutar("INSERT INTO venta_detalle (venta_id, variante_id, nombre_producto, cantidad,"
               " unidad_venta, precio_unitario, costo_unitario, subtotal)"
               " VALUES (1, 1, 'Listón', ?, 'metro', 2, 1, 95)",
               {47.5});
    c.commit();
    const QVariant cantidad = c.escalar("SELECT cantidad FROM venta_detalle");
    EXPECT_EQ(cantidad.typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(cantidad.toDouble(), 47.5);
    const QVariant stock = c.escalar("SELECT stock FROM variantes");
    EXPECT_EQ(stock.typeId(), QMetaType::LongLong);
    EXPECT_EQ(stock.toLongLong(), 3);
}

TEST_F(ConBaseDatos, ReabrirUnArchivoActualNoLoToca)
{
    // Gives the file a row of its own, so that the comparison is not made on a database just
    // created.
    db->set_config("nombre_quelmora", "Papelería La Pluma");
    const QStringList antes = maestro(*db->conn);
    // Closes the connection, so that everything is on disk and nothing else holds the file when
    // its bytes are read.
    db.reset();
    const QByteArray bytes_antes = bytes_de(ruta);
    ASSERT_FALSE(bytes_antes.isEmpty());

    // Each turn opens and closes the file completely, so a write at either moment would show in
    // the bytes compared afterwards. `en_transaccion` also shows that opening leaves no
    // transaction behind.
    for (int i = 0; i < 2; ++i) {
        Database otra(ruta);
        EXPECT_EQ(maestro(*otra.conn), antes);
        EXPECT_FALSE(otra.conn->en_transaccion());
    }
    EXPECT_EQ(bytes_de(ruta), bytes_antes);
    // SQLite keeps its rollback journal beside the file under this suffix; one left there would
    // point to a write that did not finish.
    EXPECT_FALSE(QFile::exists(ruta + "-journal"));
}

TEST_F(ConBaseDatos, UnArchivoActualSeAbreMientrasOtraConexionEscribe)
{
    // Opening a current file needs no write lock, so it does not wait for a writer.
    db->conn->ejecutar_script("BEGIN IMMEDIATE");
    // The row stays uncommitted while BEGIN IMMEDIATE holds the write lock, so any write made by
    // the second opening would have to wait.
    db->conn->ejecutar("INSERT INTO config (clave, valor) VALUES ('x', 'y')");
    QElapsedTimer reloj;
    reloj.start();
    std::unique_ptr<Database> otra;
    ASSERT_NO_THROW(otra = std::make_unique<Database>(ruta));
    // Waiting for the writer would take the whole busy time-out (5 s).
    EXPECT_LT(reloj.elapsed(), 4500);
    // The second connection reads the last committed state, where `x` does not exist, so
    // get_config returns the default it was given.
    EXPECT_EQ(otra->get_config("x", "nada"), "nada");
    otra.reset();
    db->conn->rollback();
}

TEST(Esquema, UnArchivoQueNoEsBaseDeDatosNoSeAbre)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath("texto.db");
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The content must not be empty, since SQLite takes an empty file for a new database. 4096
    // bytes of 'x' lack the header that SQLite looks for.
    f.write(QByteArray(4096, 'x'));
    f.close();
    // The braces matter: `Database(ruta)` as a statement would declare a variable called `ruta`
    // and not open the file.
    EXPECT_THROW(Database{ruta}, ErrorBaseDatos);
}

namespace {

// Runs its tests once for each old script. `ruta` is an old file that no Database has opened yet,
// so the test itself decides when the migration happens, and `nueva` is a file of the current
// format to compare with.
class ArchivoAntiguo : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ruta = dir.filePath("antiguo.db");
        construir_desde(QString::fromLatin1(GetParam()), ruta);
        nueva = std::make_unique<Database>(dir.filePath("nueva.db"));
    }

    // Declared before `nueva` so that it is destroyed after it: the database is closed before its
    // directory is removed.
    QTemporaryDir dir;
    QString ruta;
    std::unique_ptr<Database> nueva;
};

} // namespace

TEST_P(ArchivoAntiguo, QuedaConElFormatoActualYNoCambiaAlReabrir)
{
    QStringList maestro_migrado;
    {
        // Opening is the whole migration; the test calls nothing else. The inner block closes the
        // file at its end, before the bytes are read.
        Database db(ruta);
        Conexion &c = *db.conn;
        Conexion &n = *nueva->conn;
        EXPECT_EQ(tablas(c), tablas(n));
        EXPECT_EQ(indices_idx(c), INDICES_ESPERADOS);
        EXPECT_EQ(llaves_foraneas(c), LLAVES_ESPERADAS);
        // Compared by column name, since a column added later stands at the end of the table while
        // a new file has it elsewhere.
        for (const QString &t : tablas(n))
            EXPECT_EQ(declaraciones(c, t), declaraciones(n, t)) << t.toStdString();
        // Lists the rows whose parent is missing, so an empty result means that the old rows
        // satisfy the foreign keys as well as the new declarations do.
        EXPECT_TRUE(c.consultar("PRAGMA foreign_key_check").isEmpty());
        EXPECT_EQ(c.escalar("PRAGMA integrity_check").toString(), "ok");
        EXPECT_FALSE(c.en_transaccion());
        maestro_migrado = maestro(c);
    }
    // Read once the migration is closed. The second opening must find nothing left to do; a step
    // that repeated itself would change these bytes.
    const QByteArray bytes = bytes_de(ruta);
    {
        Database otra(ruta);
        EXPECT_EQ(maestro(*otra.conn), maestro_migrado);
    }
    EXPECT_EQ(bytes_de(ruta), bytes);
}

TEST_P(ArchivoAntiguo, DosConexionesQueLoAbrenALaVezTerminanBien)
{
    constexpr int hilos = 3;
    for (int ronda = 0; ronda < 4; ++ronda) {
        // Each round needs a new copy of the old file, because once a file has been migrated there
        // is nothing left for the threads to compete for.
        const QString copia = dir.filePath(QStringLiteral("ronda%1.db").arg(ronda));
        construir_desde(QString::fromLatin1(GetParam()), copia);
        // Holds the threads until all three have arrived, so that the openings overlap as much as
        // possible and do not follow one another.
        std::latch salida(hilos);
        // Each thread writes only its own place, and the main thread reads them after the joins,
        // so no lock is needed.
        std::vector<std::string> errores(hilos);
        std::vector<std::thread> th;
        for (int i = 0; i < hilos; ++i)
            th.emplace_back([&, i] {
                salida.arrive_and_wait();
                // An exception that left the thread function would end the whole program, so its
                // text is kept and checked later with the round and the thread number.
                try {
                    Database db(copia);
                    db.get_config("nombre_quelmora");
                } catch (const std::exception &e) {
                    errores[i] = e.what();
                }
            });
        for (auto &t : th)
            t.join();
        for (int i = 0; i < hilos; ++i)
            EXPECT_EQ(errores[i], "") << "ronda " << ronda << ", hilo " << i;
        // Looks at what the three openings left together. An index that was skipped or a column
        // that was not added would show here even if no thread had reported an error.
        Database db(copia);
        EXPECT_EQ(indices_idx(*db.conn), INDICES_ESPERADOS);
        EXPECT_EQ(columnas(*db.conn, "clientes").size(), 16);
    }
}

// Two tests with two scripts make four runs. The script of a further old version only has to be
// added here, provided it stands in the test data directory.
INSTANTIATE_TEST_SUITE_P(Versiones, ArchivoAntiguo,
                         ::testing::Values("esquema_antiguo_inicial.sql",
                                           "esquema_antiguo_intermedio.sql"));

TEST(Migracion, LasFilasAntiguasTomanLosValoresPorOmision)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath("antiguo.db");
    construir_desde("esquema_antiguo_inicial.sql", ruta);
    Database db(ruta);
    Conexion &c = *db.conn;

    // An expected value that is an invalid QVariant means that the column must be NULL, which is
    // different from expecting 0 or an empty text.
    struct Caso
    {
        const char *consulta;
        QVariant esperado;
    };
    // Mixes columns filled by a default, columns left NULL, and data that must come through
    // unchanged, such as the total of 41 or the stock of 3. Product 1 keeps its supplier as text
    // while proveedor_id stays NULL: the migration does not link the two by name.
    const Caso casos[] = {
        {"SELECT metodo_pago FROM abonos WHERE id = 1", "Efectivo"},
        {"SELECT empleado_usuario FROM abonos WHERE id = 1", "admin"},
        {"SELECT telefono_pais FROM clientes WHERE id = 2", "MX"},
        {"SELECT descuento FROM clientes WHERE id = 1", 0},
        {"SELECT tiene_tarjeta FROM clientes WHERE id = 1", 0},
        {"SELECT limite_credito FROM clientes WHERE id = 1", 0},
        {"SELECT es_ejemplo FROM clientes WHERE id = 1", 0},
        {"SELECT rfc FROM clientes WHERE id = 1", QVariant()},
        {"SELECT controla_stock FROM variantes WHERE id = 2", 1},
        {"SELECT alerta_stock FROM variantes WHERE id = 2", 1},
        {"SELECT caducidad FROM variantes WHERE id = 2", QVariant()},
        {"SELECT stock FROM variantes WHERE id = 2", 3},
        {"SELECT alcance FROM promociones WHERE id = 2", "TODOS"},
        {"SELECT precio_especial FROM promociones WHERE id = 2", QVariant()},
        {"SELECT fecha_inicio FROM promociones WHERE id = 2", QVariant()},
        {"SELECT es_ejemplo FROM productos WHERE id = 1", 0},
        {"SELECT proveedor FROM productos WHERE id = 1", "Papelera del Centro"},
        {"SELECT proveedor_id FROM productos WHERE id = 1", QVariant()},
        {"SELECT unidad_venta FROM productos WHERE id = 1", QVariant()},
        {"SELECT es_ejemplo FROM proveedores WHERE id = 1", 0},
        {"SELECT es_ejemplo FROM servicios WHERE id = 1", 0},
        {"SELECT permisos_json FROM empleados WHERE id = 1", QVariant()},
        {"SELECT descuento_porcentaje FROM ventas WHERE id = 1", 0},
        {"SELECT descuento_monto FROM ventas WHERE id = 1", 0},
        {"SELECT saldo_pendiente FROM ventas WHERE id = 1", 0},
        {"SELECT cliente_id FROM ventas WHERE id = 1", QVariant()},
        {"SELECT empleado_usuario FROM ventas WHERE id = 1", QVariant()},
        {"SELECT terminal FROM ventas WHERE id = 1", QVariant()},
        {"SELECT total FROM ventas WHERE id = 1", 41},
        {"SELECT unidad_venta FROM venta_detalle WHERE id = 1", QVariant()},
        {"SELECT empaques FROM compra_detalle WHERE id = 1", QVariant()},
        {"SELECT COUNT(*) FROM venta_detalle", 2},
        {"SELECT valor FROM config WHERE clave = 'nombre_quelmora'", "Papelería La Pluma"},
    };
    for (const Caso &k : casos) {
        const QVariant v = c.escalar(k.consulta);
        // The expected value chooses the comparison: NULL, text, or number. Numbers are compared
        // as doubles, so an expected 0 matches both an integer column and a REAL one.
        if (!k.esperado.isValid())
            EXPECT_TRUE(v.isNull()) << k.consulta;
        else if (k.esperado.typeId() == QMetaType::QString)
            EXPECT_EQ(v.toString(), k.esperado.toString()) << k.consulta;
        else
            EXPECT_DOUBLE_EQ(v.toDouble(), k.esperado.toDouble()) << k.consulta;
    }

    // Columns that the file lacked follow those it had.
    EXPECT_EQ(columnas(c, "ventas").join(','),
              "id,fecha,total,costo_total,metodo_pago,cliente,recibido,cambio,empleado_usuario,"
              "terminal,descuento_porcentaje,descuento_monto,cliente_id,saldo_pendiente");
    // A new file has dias_semana right after dia_semana; here it comes last. Code that reads
    // columns by position would therefore get different values from the two kinds of file.
    EXPECT_EQ(columnas(c, "promociones").join(','),
              "id,tipo,producto_id,nombre_producto,porcentaje,dia_semana,activo,precio_especial,"
              "alcance,alcance_categoria,fecha_fin,fecha_inicio,dias_semana");
}

TEST(Migracion, ElDiaUnicoAntiguoPasaALaListaDeDias)
{
    struct Caso
    {
        const char *script;
        int promocion;
        QVariant dias;
    };
    // The expected list of days for each promotion. Day 0 must become "0" and not be taken for a
    // missing day, a promotion expected as NULL must stay so, and "0,1" is a list of two days.
    const Caso casos[] = {
        {"esquema_antiguo_inicial.sql", 1, "4"},
        {"esquema_antiguo_inicial.sql", 2, QVariant()},
        {"esquema_antiguo_inicial.sql", 3, "0"},
        {"esquema_antiguo_intermedio.sql", 1, "2"},
        {"esquema_antiguo_intermedio.sql", 2, "0,1"},
        {"esquema_antiguo_intermedio.sql", 3, QVariant()},
        {"esquema_antiguo_intermedio.sql", 4, "5"},
        {"esquema_antiguo_intermedio.sql", 5, ""},
    };
    QTemporaryDir dir;
    // Declared after `dir`, so the databases are closed before the directory goes. QMap copies its
    // values, which is why it holds shared_ptr and not unique_ptr.
    QMap<QString, std::shared_ptr<Database>> abiertas;
    for (const Caso &k : casos) {
        // The reference adds an empty entry the first time a script appears. That entry is then
        // filled in place, so each script is built and migrated once and its database serves all
        // its promotions.
        auto &db = abiertas[k.script];
        if (!db) {
            const QString ruta = dir.filePath(QString::fromLatin1(k.script) + ".db");
            construir_desde(k.script, ruta);
            db = std::make_shared<Database>(ruta);
        }
        const QVariant v =
            db->conn->escalar("SELECT dias_semana FROM promociones WHERE id = ?", {k.promocion});
        if (!k.dias.isValid()) {
            EXPECT_TRUE(v.isNull()) << k.script << " #" << k.promocion;
        } else {
            // A single day has to be stored as text: the type check tells "4" from the integer 4,
            // which toString() would make look the same.
            EXPECT_EQ(v.typeId(), QMetaType::QString) << k.script << " #" << k.promocion;
            EXPECT_EQ(v.toString(), k.dias.toString()) << k.script << " #" << k.promocion;
        }
    }
}

TEST(Migracion, RescataLosNumerosDeLasOperacionesDeDispositivos)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath("antiguo.db");
    construir_desde("esquema_antiguo_inicial.sql", ruta);
    Database db(ruta);

    // Operation uuid to the number expected in entidad_id; an invalid QVariant means that the
    // column stays NULL. Several operations may lead to the same record, as the three that expect
    // 7 do.
    const QMap<QString, QVariant> esperado = {
        {"deuda-ok", 7},
        {"deuda-duplicada", 7},
        {"deuda-misma-hora", 7},
        {"deuda-antes-de-capturar", QVariant()},
        {"deuda-inexistente", QVariant()},
        {"deuda-antes-del-borrado", QVariant()},
        {"deuda-al-borrar", QVariant()},
        {"deuda-tras-borrar", 3},
        {"deuda-rechazada", QVariant()},
        {"deuda-sin-numero", QVariant()},
        {"deuda-no-al-inicio", QVariant()},
        {"deuda-sin-detalle", QVariant()},
        {"cliente-nuevo", 12},
        {"cliente-antes-del-borrado", 5},
        {"cliente-ya-existia", 9},
        {"cliente-segunda-linea", 4},
        {"cliente-numero-en-otra-linea", QVariant()},
        {"cliente-patron-de-deuda", QVariant()},
        {"cliente-rechazado", QVariant()},
        {"venta-terminal", QVariant()},
    };
    const Filas filas = db.conn->consultar("SELECT uuid, entidad_id FROM sync_operaciones");
    // Together with the check of each uuid below, this makes the two sets equal: `uuid` is the
    // primary key, so the same count and no unknown name leave none out.
    ASSERT_EQ(filas.size(), esperado.size());
    for (const Fila &f : filas) {
        const QString uuid = f.texto("uuid");
        // value() also gives an invalid QVariant for an unknown uuid, which would then pass as an
        // expected NULL; the name is therefore checked first.
        ASSERT_TRUE(esperado.contains(uuid)) << uuid.toStdString();
        const QVariant v = esperado.value(uuid);
        if (v.isValid())
            EXPECT_EQ(f["entidad_id"], QVariant(qlonglong(v.toInt()))) << uuid.toStdString();
        else
            EXPECT_TRUE(f.es_nulo("entidad_id")) << uuid.toStdString();
    }
}

TEST(Migracion, NoVuelveALeerLosDetallesSiLaColumnaYaExistia)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath("intermedio.db");
    construir_desde("esquema_antiguo_intermedio.sql", ruta);
    Database db(ruta);
    Conexion &c = *db.conn;
    // This row must still have no number after opening. The script's table already had the column,
    // so the details are not searched again and a NULL found there is left alone.
    EXPECT_TRUE(
        c.escalar("SELECT entidad_id FROM sync_operaciones WHERE uuid = 'cliente-sin-numero'")
            .isNull());
    EXPECT_EQ(c.escalar("SELECT entidad_id FROM sync_operaciones WHERE uuid = 'cliente-con-numero'")
                  .toLongLong(),
              4);
    // What the file already held stays as it was; the rest follows it.
    EXPECT_EQ(c.escalar("SELECT metodo_pago FROM abonos WHERE id = 1").toString(), "Tarjeta");
    // Joining the columns checks them in one comparison, and in SQL a NULL in any part makes the
    // whole result NULL, so a lost value cannot go unnoticed.
    EXPECT_EQ(c.escalar("SELECT empleado_usuario || '/' || terminal FROM ventas").toString(),
              "maria/CAJA-2");
    // The supplier link that was already in the file is kept, unlike the initial script's product,
    // which ends with none.
    EXPECT_EQ(c.escalar("SELECT proveedor_id FROM productos").toLongLong(), 1);
    EXPECT_EQ(c.escalar("SELECT descuento || '/' || numero_tarjeta || '/' || telefono_pais"
                        " FROM clientes")
                  .toString(),
              "10/T-0001/MX");
    // tipo_producto stands after activo here, while in a new file it is the fifth column: the
    // migration adds at the end and does not rebuild the table.
    EXPECT_EQ(columnas(c, "productos").join(','),
              "id,nombre,descripcion,categoria,precio_costo,precio_venta,proveedor,activo,"
              "tipo_producto,proveedor_id,es_ejemplo,clave_prod_serv,clave_unidad,unidad_venta,"
              "por_empaque");
}
