// Settings, ticket settings, staff notes and the audit trail.
#include "database/database.h"
#include "database/periodos.h"

#include <QDateTime>

// Builds a new object on each call, so get_ticket_config can write the stored values over it
// without altering the defaults for the next caller.
Registro TICKET_CONFIG_DEFAULT()
{
    Registro r = Registro::object();
    r["fuente_familia"] = "Courier New";
    r["fuente_tamano"] = 20;
    r["mostrar_logo"] = true;
    r["negrita"] = false;
    r["campos_extra"] = Registro::array();
    r["ancho_papel_px"] = 576;
    r["escala_contenido"] = 100;
    return r;
}

// An absent key gives `por_omision`, while a row that exists does not: the fallback for its value
// is a non-null empty string. A caller can therefore pass a null default and tell "never set" from
// "set to empty".
QString Database::get_config(const QString &clave, const QString &por_omision)
{
    auto fila = conn->uno(QStringLiteral("SELECT valor FROM config WHERE clave = ?"), {clave});
    if (!fila)
        return por_omision;
    return fila->texto(QStringLiteral("valor"), QString(QLatin1String("")));
}

void Database::set_config(const QString &clave, const QString &valor)
{
    set_configs({{clave, valor}});
}

// Writes the pairs in one unit of work, so a failure halfway leaves none of them stored. An
// existing key is overwritten, and if a key comes twice in the list the later value stays.
void Database::set_configs(const QList<std::pair<QString, QString>> &valores)
{
    UnidadDeTrabajo u(*this);
    // A null string is replaced by an empty one so that the column receives text and not NULL.
    for (const auto &[clave, valor] : valores)
        u.cur().ejecutar(QStringLiteral("INSERT INTO config (clave, valor) VALUES (?, ?) "
                                        "ON CONFLICT(clave) DO UPDATE SET valor = excluded.valor"),
                         {clave, valor.isNull() ? QString(QLatin1String("")) : valor});
    u.commit();
}

// Lays the stored settings over the defaults, so a key missing from the stored text still has a
// value: {"negrita": true} changes the bold flag and leaves the paper width at 576. The merge is
// one level deep; a stored list or object replaces the default whole.
Registro Database::get_ticket_config()
{
    Registro config = TICKET_CONFIG_DEFAULT();
    const std::string guardado = a_std(get_config(QStringLiteral("ticket_config"), QString()));
    if (guardado.empty())
        return config;
    // With its last argument false, the parser reports bad text as a discarded value instead of
    // throwing. Valid JSON that is not an object, such as [1], also falls back to the defaults.
    Registro leido = Registro::parse(guardado, nullptr, false);
    if (leido.is_discarded() || !leido.is_object())
        return config;
    for (auto it = leido.begin(); it != leido.end(); ++it)
        config[it.key()] = it.value();
    return config;
}

void Database::set_ticket_config(const Registro &config)
{
    set_config(QStringLiteral("ticket_config"), de_std(json_con_espacios(config)));
}

// Returns three notes whatever is stored: ["a"] gives "a" and two empty texts, a longer list is
// cut to its first three, and unreadable text gives three empty ones. Callers can index 0 to 2
// without checking the size.
QStringList Database::get_notas_personalizadas()
{
    QStringList notas;
    const std::string guardado = a_std(get_config(QStringLiteral("notas_personalizadas"), QString()));
    if (!guardado.empty()) {
        Registro leido = Registro::parse(guardado, nullptr, false);
        if (!leido.is_discarded() && leido.is_array()) {
            for (const auto &e : leido) {
                if (notas.size() == 3)
                    break;
                // An element that is not text is converted rather than skipped, so the notes after
                // it keep their positions.
                notas.append(texto_del_valor(e, QString(QLatin1String("")), OtroValor::SuJson));
            }
        }
    }
    while (notas.size() < 3)
        notas.append(QString(QLatin1String("")));
    return notas;
}

// Keeps at most three notes; a shorter list is stored as it is and filled up when it is read.
void Database::set_notas_personalizadas(const QStringList &notas)
{
    Registro lista = Registro::array();
    for (int i = 0; i < notas.size() && i < 3; ++i)
        lista.push_back(a_std(notas[i]));
    set_config(QStringLiteral("notas_personalizadas"), de_std(json_con_espacios(lista)));
}

// Adds the audit row on the caller's cursor without committing, so the row is kept or lost
// together with the action it describes. The public registrar_auditoria wraps it in a unit of work
// of its own.
void Database::_registrar_auditoria(Conexion &cur, const QString &empleado_usuario,
                                    const QString &accion, const QString &entidad,
                                    std::optional<qint64> entidad_id, const QString &detalle)
{
    cur.ejecutar(QStringLiteral("INSERT INTO auditoria (fecha, empleado_usuario, accion, entidad, "
                                "entidad_id, detalle) VALUES (?, ?, ?, ?, ?, ?)"),
                 {ahora_texto(), empleado_usuario, accion, entidad, opcional(entidad_id), detalle});
}

void Database::registrar_auditoria(const QString &empleado_usuario, const QString &accion,
                                   const QString &entidad, std::optional<qint64> entidad_id,
                                   const QString &detalle)
{
    UnidadDeTrabajo u(*this);
    _registrar_auditoria(u.cur(), empleado_usuario, accion, entidad, entidad_id, detalle);
    u.commit();
}

// The condition 1 = 1 gives each optional filter something to follow with AND. The search text is
// compared with the user, the action and the detail, and a blank one adds no filter. The limit is
// bound last, as its placeholder is the last.
Filas Database::listar_auditoria(const QString &fecha_inicio, const QString &fecha_fin,
                                 const QString &texto, int limite)
{
    QString sql = QStringLiteral("SELECT * FROM auditoria WHERE 1 = 1");
    QVariantList p;
    periodos::acotar_por_dia(sql, p, QStringLiteral("fecha"), fecha_inicio, fecha_fin);
    const QString t = texto.trimmed();
    if (!t.isEmpty()) {
        const QString patron = QStringLiteral("%") + t + QStringLiteral("%");
        sql += QStringLiteral(" AND (empleado_usuario LIKE ? OR accion LIKE ? OR detalle LIKE ?)");
        p << patron << patron << patron;
    }
    sql += QStringLiteral(" ORDER BY fecha DESC, id DESC LIMIT ?");
    p << limite;
    return conn->consultar(sql, p);
}

qint64 Database::contar_auditoria()
{
    return conn->escalar(QStringLiteral("SELECT COUNT(*) FROM auditoria")).toLongLong();
}

qint64 Database::eliminar_auditoria_antigua(int dias, const QString &empleado_usuario)
{
    // Fewer than one day would reach rows written moments ago, up to the whole trail.
    if (dias < 1)
        throw ErrorValidacion(QStringLiteral("Escribe al menos 1 día: solo se pueden eliminar "
                                             "registros de auditoría con un día o más de "
                                             "antigüedad."));
    // The format runs from year to second with fixed widths, so comparing dates as text gives
    // their order in time. With 30 days, a row dated exactly 30 days ago to the second stays.
    const QString corte = QDateTime::currentDateTime().addDays(-dias).toString(
        QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    UnidadDeTrabajo u(*this);
    const qint64 cantidad = u.cur()
                                .escalar(QStringLiteral("SELECT COUNT(*) FROM auditoria WHERE fecha < ?"),
                                         {corte})
                                .toLongLong();
    // With nothing to delete the method leaves without a commit and adds no audit row, so repeated
    // cleanings do not fill the trail.
    if (cantidad == 0)
        return 0;
    u.cur().ejecutar(QStringLiteral("DELETE FROM auditoria WHERE fecha < ?"), {corte});
    // The deletion is itself recorded, in the same unit of work, so the trail cannot be shortened
    // without a trace. The new row carries the present time and is written after the DELETE.
    _registrar_auditoria(u.cur(), empleado_usuario, QStringLiteral("ELIMINAR_AUDITORIA_ANTIGUA"),
                         QStringLiteral("sistema"), std::nullopt,
                         QStringLiteral("Se eliminaron %1 registro(s) de auditoría con más de %2 días "
                                        "de antigüedad.")
                             .arg(cantidad)
                             .arg(dias));
    u.commit();
    return cantidad;
}
