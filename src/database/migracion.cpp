// Brings files written by older versions up to date. The file keeps no schema version: each step
// looks at what the table has now and only adds what is missing, so the same steps serve a file of
// any age, one whose migration was cut short, and a current file, which is left untouched.
#include "database/database.h"

#include <QRegularExpression>
#include <QSet>
#include <initializer_list>

const QList<Database::PatronDeEntidad> Database::_ENTIDAD_EN_EL_DETALLE = {
    {QStringLiteral("deuda_nueva"), QStringLiteral("^Deuda anterior #([0-9]+)")},
    {QStringLiteral("cliente_nuevo"), QStringLiteral("^Cliente #([0-9]+)")},
    // The greedy run stops at the last "(#n)" of the first line.
    {QStringLiteral("cliente_nuevo"), QStringLiteral("^Ya existía como [^\\n]*\\(#([0-9]+)\\)")},
};

namespace {

struct Columna
{
    const char *nombre;
    const char *declaracion;
};

// Runs the steps in order. Without `aplicar` it only looks and reports whether any step has
// something to do; with it, it does it on the cursor it was given.
class Pasos
{
public:
    Pasos(Conexion &cur, bool aplicar) : cur_(cur), aplicar_(aplicar) {}

    bool pendiente() const { return pendiente_; }

    QSet<QString> columnas_de(const QString &tabla)
    {
        QSet<QString> actuales;
        for (const Fila &f :
             cur_.consultar(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {tabla}))
            actuales.insert(f.texto(QStringLiteral("name")).toLower());
        return actuales;
    }

    bool tiene_columna(const char *tabla, const char *columna)
    {
        return columnas_de(QString::fromLatin1(tabla)).contains(QString::fromLatin1(columna));
    }

    // Adds each column the table lacks; says whether it added (or would add) `vigilada`.
    bool columnas(const char *tabla, std::initializer_list<Columna> lista,
                  const char *vigilada = nullptr)
    {
        const QString nombre_tabla = QString::fromLatin1(tabla);
        const QSet<QString> actuales = columnas_de(nombre_tabla);
        bool agregada = false;
        for (const Columna &c : lista) {
            const QString columna = QString::fromLatin1(c.nombre);
            if (actuales.contains(columna))
                continue;
            pendiente_ = true;
            if (vigilada && columna == QLatin1String(vigilada))
                agregada = true;
            if (aplicar_)
                cur_.ejecutar_script(
                    QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                        .arg(nombre_tabla, columna, QString::fromLatin1(c.declaracion)));
        }
        return agregada;
    }

    void indice(const char *nombre, const char *sobre)
    {
        const QString indice = QString::fromLatin1(nombre);
        const bool existe =
            cur_.escalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master "
                                        "WHERE type = 'index' AND name = ? COLLATE NOCASE"),
                         {indice})
                .toLongLong() > 0;
        if (existe)
            return;
        pendiente_ = true;
        if (aplicar_)
            cur_.ejecutar_script(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2")
                                     .arg(indice, QString::fromLatin1(sobre)));
    }

    // Older rows kept a single weekday in dia_semana; the current reader looks at dias_semana.
    void dias_de_la_semana()
    {
        // Nothing to look at while columns are still missing (the look-only pass stops here),
        // nor in a table that never had the old column.
        if (!aplicar_ && pendiente_)
            return;
        if (!tiene_columna("promociones", "dia_semana") ||
            !tiene_columna("promociones", "dias_semana"))
            return;
        static const QString condicion = QStringLiteral(
            " WHERE dia_semana IS NOT NULL AND (dias_semana IS NULL OR dias_semana = '')");
        if (aplicar_)
            cur_.ejecutar(
                QStringLiteral("UPDATE promociones SET dias_semana = CAST(dia_semana AS TEXT)") +
                condicion);
        else if (cur_.escalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM promociones") +
                              condicion + QStringLiteral(")"))
                     .toLongLong())
            pendiente_ = true;
    }

private:
    Conexion &cur_;
    bool aplicar_;
    bool pendiente_ = false;
};

// The steps, in their order. Returns whether anything was (or would be) done.
template <typename Rescate> bool recorrer(Conexion &cur, bool aplicar, Rescate rescatar)
{
    Pasos p(cur, aplicar);
    // The two links that older files lack get the same key as in a new file; the columns arrive
    // empty, so no old row can break it.
    p.columnas("promociones", {{"precio_especial", "REAL"}});
    p.columnas("ventas", {{"empleado_usuario", "TEXT"}, {"terminal", "TEXT"}});
    // The tickets search walks the distinct texts of these columns and takes their sales, newest
    // first; the credit sales of a period are found by their method.
    p.indice("idx_ventas_cliente_fecha", "ventas (cliente, fecha)");
    p.indice("idx_ventas_empleado_fecha", "ventas (empleado_usuario, fecha)");
    p.indice("idx_ventas_metodo_fecha", "ventas (metodo_pago, fecha)");
    p.columnas("productos", {{"tipo_producto", "TEXT"},
                             {"proveedor_id", "INTEGER REFERENCES proveedores(id)"},
                             {"es_ejemplo", "INTEGER NOT NULL DEFAULT 0"},
                             {"clave_prod_serv", "TEXT"},
                             {"clave_unidad", "TEXT"},
                             {"unidad_venta", "TEXT"},
                             {"por_empaque", "REAL"}});
    p.indice("idx_productos_proveedor_id", "productos (proveedor_id)");
    p.columnas("venta_detalle", {{"unidad_venta", "TEXT"}});
    // The best and worst sellers total the lines by variant, name and unit from this index
    // alone, in its order.
    p.indice("idx_venta_detalle_vendidos", "venta_detalle (variante_id, nombre_producto, "
                                           "unidad_venta, venta_id, cantidad, subtotal)");
    p.columnas("compra_detalle",
               {{"empaques", "REAL"}, {"por_empaque", "REAL"}, {"caducidad", "TEXT"}});
    p.columnas("abonos", {{"metodo_pago", "TEXT NOT NULL DEFAULT 'Efectivo'"}});
    p.columnas("variantes", {{"controla_stock", "INTEGER NOT NULL DEFAULT 1"},
                             {"alerta_stock", "INTEGER NOT NULL DEFAULT 1"},
                             {"caducidad", "TEXT"}});
    // Only the variants low on stock, in the order the list shows them: the list and its count
    // read these few instead of every variant.
    p.indice("idx_variantes_stock_bajo", "variantes (stock, id) WHERE activo = 1 "
                                         "AND alerta_stock = 1 AND stock <= stock_minimo");
    p.columnas("proveedores", {{"es_ejemplo", "INTEGER NOT NULL DEFAULT 0"}});
    p.columnas("servicios", {{"es_ejemplo", "INTEGER NOT NULL DEFAULT 0"}});
    p.columnas("empleados", {{"permisos_json", "TEXT"}});
    p.columnas("clientes", {{"descuento", "INTEGER NOT NULL DEFAULT 0"},
                            {"tiene_tarjeta", "INTEGER NOT NULL DEFAULT 0"},
                            {"numero_tarjeta", "TEXT"},
                            {"es_ejemplo", "INTEGER NOT NULL DEFAULT 0"},
                            {"rfc", "TEXT"},
                            {"uso_cfdi", "TEXT"},
                            {"regimen_fiscal", "TEXT"},
                            {"codigo_postal_fiscal", "TEXT"},
                            {"limite_credito", "REAL NOT NULL DEFAULT 0"},
                            {"telefono_pais", "TEXT NOT NULL DEFAULT 'MX'"}});
    // The entity numbers are read back from the details only once in a file's life: when the
    // column arrives.
    if (p.columnas("sync_operaciones", {{"entidad_id", "INTEGER"}}, "entidad_id") && aplicar)
        rescatar(cur);
    p.columnas("promociones", {{"alcance", "TEXT NOT NULL DEFAULT 'TODOS'"},
                               {"alcance_categoria", "TEXT"},
                               {"fecha_fin", "TEXT"},
                               {"fecha_inicio", "TEXT"},
                               {"dias_semana", "TEXT"}});
    p.dias_de_la_semana();
    p.columnas("ventas", {{"descuento_porcentaje", "INTEGER NOT NULL DEFAULT 0"},
                          {"descuento_monto", "REAL NOT NULL DEFAULT 0"},
                          {"cliente_id", "INTEGER REFERENCES clientes(id)"},
                          {"saldo_pendiente", "REAL NOT NULL DEFAULT 0"}});
    p.indice("idx_ventas_cliente_id", "ventas (cliente_id)");
    // The open accounts are counted after every sale.
    p.indice("idx_ventas_saldo_pendiente", "ventas (saldo_pendiente)");
    // A returned line names the sale line it comes from; older rows stay without it.
    p.columnas("devolucion_detalle", {{"venta_detalle_id", "INTEGER"}});
    return p.pendiente();
}

} // namespace

void Database::_migrar()
{
    auto rescatar = [this](Conexion &cur) { _rescatar_entidades_sincronizadas(cur); };
    // A first look without any lock: a current file is only read.
    if (!recorrer(*conn, false, rescatar))
        return;
    // The changes are made under the write lock, each step looking again: another connection
    // opening the same file at the same moment may have done them while this one waited.
    auto w = _escritura_inmediata();
    recorrer(w.cur(), true, rescatar);
    w.commit();
}

void Database::_rescatar_entidades_sincronizadas(Conexion &cur)
{
    QList<QPair<QString, QRegularExpression>> patrones;
    for (const PatronDeEntidad &p : _ENTIDAD_EN_EL_DETALLE)
        patrones.append({p.tipo, QRegularExpression(p.patron)});

    const Filas filas = cur.consultar(
        QStringLiteral("SELECT rowid AS fila, tipo, detalle, fecha_aplicada FROM sync_operaciones"
                       " WHERE entidad_id IS NULL AND detalle IS NOT NULL"
                       " AND resultado IN ('aplicada', 'duplicada')"));
    for (const Fila &f : filas) {
        const QString tipo = f.texto(QStringLiteral("tipo"));
        const QString detalle = f.texto(QStringLiteral("detalle"));
        std::optional<qint64> numero;
        for (const auto &[tipo_patron, patron] : std::as_const(patrones)) {
            if (tipo_patron != tipo)
                continue;
            const QRegularExpressionMatch m = patron.match(detalle);
            if (!m.hasMatch())
                continue;
            bool ok = false;
            const qint64 n = m.captured(1).toLongLong(&ok);
            if (ok)
                numero = n;
            break;
        }
        if (!numero)
            continue;

        if (tipo == QLatin1String("deuda_nueva")) {
            const QVariant aplicada = f[QStringLiteral("fecha_aplicada")];
            // Debt numbers start again from 1 after the history is erased: a number recorded
            // before the latest erasing may now belong to someone else's debt.
            const bool borrado_despues =
                cur.escalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM auditoria"
                                           " WHERE accion = 'BORRAR_HISTORIAL' AND fecha >= ?)"),
                            {aplicada})
                    .toLongLong();
            if (borrado_despues)
                continue;
            // The debt must still be there, and be the one that existed when the row was applied.
            const bool es_la_misma =
                cur.escalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM deudas_iniciales"
                                           " WHERE id = ? AND capturada_en <= ?)"),
                            {qlonglong(*numero), aplicada})
                    .toLongLong();
            if (!es_la_misma)
                continue;
        }
        cur.ejecutar(QStringLiteral("UPDATE sync_operaciones SET entidad_id = ? WHERE rowid = ?"),
                     {qlonglong(*numero), f[QStringLiteral("fila")]});
    }
}
