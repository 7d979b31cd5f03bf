// Employees: accounts, the login check, the rule of the last active administrator and the
// cashier permissions.
#include "database/database.h"

#include <QStringList>

namespace {

// Every column of `empleados` except the password hash, which never leaves this file.
const QString COLUMNAS_EMPLEADO =
    QStringLiteral("id, usuario, nombre_completo, es_admin, activo, permisos_json");

// Joined to the end of a SELECT, hence the leading space. NOCASE folds only ASCII letters, so 'Á'
// sorts after 'z'; the id keeps equal names in a fixed order.
const QString ORDEN_EMPLEADOS = QStringLiteral(" ORDER BY nombre_completo COLLATE NOCASE, id");

const QString ADMIN_OBLIGATORIO = QStringLiteral("Debe existir al menos un administrador activo.");
const QString EMPLEADO_NO_EXISTE = QStringLiteral("Ese empleado ya no existe.");

// The employee's row without its hash, read on the write's own cursor; refused when it is gone.
std::optional<Fila> empleado_existente(Conexion &cur, qint64 empleado_id)
{
    auto actual = cur.uno(QStringLiteral("SELECT ") + COLUMNAS_EMPLEADO +
                              QStringLiteral(" FROM empleados WHERE id = ?"),
                          {empleado_id});
    if (!actual)
        throw ErrorValidacion(EMPLEADO_NO_EXISTE);
    // Never empty here, so callers dereference the result without testing it.
    return actual;
}

// Nothing is trimmed, so spaces count as characters; an emoji outside the basic plane counts once
// although it takes two UTF-16 units.
bool password_suficiente(const QString &password)
{
    // Characters, not UTF-16 units: "ñandú" has five.
    return password.toUcs4().size() >= 4;
}

// Throws before any hash is made, so a short password is never stored by the callers.
void exigir_password(const QString &password)
{
    if (!password_suficiente(password))
        throw ErrorValidacion(QStringLiteral("La contraseña debe tener al menos 4 caracteres."));
}

// Overlays on `base` the known flags of a JSON object given as text; anything that is not a
// JSON object is ignored whole.
void superponer_permisos(Registro &base, const QString &texto)
{
    // An empty text means no layer of its own: `base` stays as it came.
    if (texto.trimmed().isEmpty())
        return;
    // The last argument turns exceptions off: malformed text gives a discarded value, tested
    // below, instead of a throw.
    const Registro leido = Registro::parse(a_std(texto), nullptr, false);
    if (leido.is_discarded() || !leido.is_object())
        return;
    // Walks the known flags, not the keys that were read: an unknown key never reaches `base`, and
    // a flag missing from the text keeps the value of the layer below.
    for (const PermisoCajero &p : PERMISOS_CAJERO) {
        auto it = leido.find(p.clave);
        if (it != leido.end())
            base[p.clave] = es_verdadero_json(*it);
    }
}

} // namespace

// Builds a new object on each call, holding every known flag, so callers may overlay their own
// layers on it freely.
Registro PERMISOS_CAJERO_DEFAULT()
{
    Registro r = Registro::object();
    for (const PermisoCajero &p : PERMISOS_CAJERO)
        r[p.clave] = p.por_omision;
    return r;
}

// The 6 must equal the size of PERMISOS_CAJERO: the filling loop is bounded by that table, so a
// seventh permission without a change here would be written past the end of the array.
const std::array<std::pair<QString, QString>, 6> &PERMISOS_CAJERO_ETIQUETAS()
{
    // Filled once, at the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const std::array<std::pair<QString, QString>, 6> etiquetas = [] {
        std::array<std::pair<QString, QString>, 6> e;
        for (size_t i = 0; i < PERMISOS_CAJERO.size(); ++i)
            e[i] = {QString::fromUtf8(PERMISOS_CAJERO[i].clave),
                    QString::fromUtf8(PERMISOS_CAJERO[i].etiqueta)};
        return e;
    }();
    return etiquetas;
}

// Truth by content, not by meaning: 0, "", [] and {} are false, while "false" and "0" are true
// because they are non-empty strings.
bool es_verdadero_json(const Registro &valor)
{
    if (valor.is_boolean())
        return valor.get<bool>();
    // Tested before is_number(), which also accepts integers; that way only fractional types reach
    // the comparison as double.
    if (valor.is_number_integer())
        return valor.get<qint64>() != 0;
    if (valor.is_number())
        return valor.get<double>() != 0.0;
    if (valor.is_string())
        return !valor.get<std::string>().empty();
    if (valor.is_array() || valor.is_object())
        return !valor.empty();
    // What is left is mostly null, which counts as false.
    return false;
}

// Inactive accounts count too; EXISTS stops at the first row.
bool Database::hay_empleados()
{
    return conn->escalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM empleados)")).toLongLong() !=
           0;
}

// Checks and hash are done before the transaction opens, so it lasts only for the insert. A
// repeated `usuario` is refused by the column's UNIQUE, which tells 'Caja' from 'caja'.
// permisos_json stays NULL, so the new employee follows the shop-wide permissions.
qint64 Database::crear_empleado(const QString &usuario, const QString &password,
                                const QString &nombre_completo, bool es_admin, bool activo)
{
    const QString u = usuario.trimmed();
    const QString nombre = nombre_completo.trimmed();
    if (u.isEmpty())
        throw ErrorValidacion(QStringLiteral("El usuario es obligatorio."));
    if (nombre.isEmpty())
        throw ErrorValidacion(QStringLiteral("El nombre completo es obligatorio."));
    exigir_password(password);

    const QString guardada = _hash_password(password);
    UnidadDeTrabajo t(*this);
    t.cur().ejecutar(
        QStringLiteral("INSERT INTO empleados (usuario, password_hash, nombre_completo, "
                       "es_admin, activo) VALUES (?, ?, ?, ?, ?)"),
        {u, guardada, nombre, es_admin ? 1 : 0, activo ? 1 : 0});
    // Read on the same cursor before anything else is inserted there, or it would be another row's
    // id.
    const qint64 id = t.cur().ultimo_id();
    t.commit();
    return id;
}

// `empleado` is the row before the change and the two flags are its state after it. Call it under
// the write lock and before the UPDATE, as editing and deactivating do.
void Database::_exigir_otro_administrador(Conexion &cur, const Fila &empleado, bool seguira_admin,
                                          bool seguira_activo)
{
    const bool es_admin_activo = empleado.entero("es_admin") != 0 && empleado.entero("activo") != 0;
    // Someone who is not an active administrator now, or who stays one, cannot lower the count.
    if (!es_admin_activo || (seguira_admin && seguira_activo))
        return;
    // Counts the others only. With 1 and 2 as active administrators, demoting 1 finds one left and
    // passes; demoting 2 afterwards finds 0 and is refused.
    const qint64 otros =
        cur.escalar(QStringLiteral("SELECT COUNT(*) FROM empleados "
                                   "WHERE es_admin = 1 AND activo = 1 AND id <> ?"),
                    {empleado["id"]})
            .toLongLong();
    if (otros == 0)
        throw ErrorValidacion(ADMIN_OBLIGATORIO);
}

// `usuario` cannot be changed here, and an empty `nueva_password` keeps the present one. Password,
// data and audit entry share one transaction, so a refusal midway throws before the commit.
void Database::editar_empleado(qint64 empleado_id, const QString &nombre_completo, bool es_admin,
                               bool activo, const QString &nueva_password,
                               const QString &empleado_usuario)
{
    const QString nombre = nombre_completo.trimmed();
    if (nombre.isEmpty())
        throw ErrorValidacion(QStringLiteral("El nombre completo es obligatorio."));

    // The write lock comes before the administrator count, so two screens taking away the last
    // two administrators at once cannot both see "another one is left".
    auto w = _escritura_inmediata();
    // Holds the values before the UPDATEs; the audit text below compares against them.
    const auto actual = empleado_existente(w.cur(), empleado_id);
    _exigir_otro_administrador(w.cur(), *actual, es_admin, activo);

    // Not trimmed: a single space is a new password, and is then refused as too short.
    const bool cambia_password = !nueva_password.isEmpty();
    if (cambia_password) {
        exigir_password(nueva_password);
        w.cur().ejecutar(QStringLiteral("UPDATE empleados SET password_hash = ? WHERE id = ?"),
                         {_hash_password(nueva_password), empleado_id});
    }
    w.cur().ejecutar(QStringLiteral("UPDATE empleados SET nombre_completo = ?, es_admin = ?, "
                                    "activo = ? WHERE id = ?"),
                     {nombre, es_admin ? 1 : 0, activo ? 1 : 0, empleado_id});

    QStringList cambios;
    const bool era_admin = actual->entero("es_admin") != 0;
    const bool era_activo = actual->entero("activo") != 0;
    // Only real changes of state are listed, e.g. "Editó a 'caja1' (ya no es admin, contraseña
    // cambiada)". A changed name alone leaves no parenthesis.
    if (era_admin != es_admin)
        cambios << (es_admin ? QStringLiteral("ahora es admin") : QStringLiteral("ya no es admin"));
    if (era_activo != activo)
        cambios << (activo ? QStringLiteral("activado") : QStringLiteral("desactivado"));
    if (cambia_password)
        cambios << QStringLiteral("contraseña cambiada");
    QString detalle = QStringLiteral("Editó a '%1'").arg(actual->texto("usuario"));
    if (!cambios.isEmpty())
        detalle += QStringLiteral(" (") + cambios.join(QStringLiteral(", ")) + QLatin1Char(')');
    // Written on the same cursor as the edit, so neither is kept without the other.
    _registrar_auditoria(w.cur(), empleado_usuario, QStringLiteral("EDITAR_EMPLEADO"),
                         QStringLiteral("empleado"), empleado_id, detalle);
    w.commit();
}

// Only switches the account off: the row stays, but the login and the list of active employees no
// longer find it. Repeating it on an inactive employee is accepted and adds another audit entry.
void Database::eliminar_empleado(qint64 empleado_id, const QString &empleado_usuario)
{
    auto w = _escritura_inmediata();
    const auto actual = empleado_existente(w.cur(), empleado_id);
    // The false says the employee will stop being active, which makes an active administrator go
    // through the count whatever the role.
    _exigir_otro_administrador(w.cur(), *actual, actual->entero("es_admin") != 0, false);
    w.cur().ejecutar(QStringLiteral("UPDATE empleados SET activo = 0 WHERE id = ?"), {empleado_id});
    _registrar_auditoria(w.cur(), empleado_usuario, QStringLiteral("ELIMINAR_EMPLEADO"),
                         QStringLiteral("empleado"), empleado_id,
                         QStringLiteral("Eliminó a '%1' (%2)")
                             .arg(actual->texto("nombre_completo"), actual->texto("usuario")));
    w.commit();
}

// Takes only accounts already switched off, so the administrator rule needs no check: an inactive
// one is not in that count. The schema's other tables keep `usuario` as plain text without a
// foreign key, so their rows neither block the deletion nor change with it.
void Database::eliminar_empleado_permanente(qint64 empleado_id, const QString &empleado_usuario)
{
    auto w = _escritura_inmediata();
    const auto actual = empleado_existente(w.cur(), empleado_id);
    if (actual->entero("activo") != 0)
        throw ErrorValidacion(QStringLiteral(
            "Solo se pueden eliminar permanentemente empleados que ya están inactivos. Primero "
            "elimínalo (baja lógica) desde la pestaña Empleados."));
    _registrar_auditoria(w.cur(), empleado_usuario, QStringLiteral("ELIMINAR_EMPLEADO_PERMANENTE"),
                         QStringLiteral("empleado"), empleado_id,
                         QStringLiteral("Eliminó permanentemente a '%1' (%2)")
                             .arg(actual->texto("nombre_completo"), actual->texto("usuario")));
    w.cur().ejecutar(QStringLiteral("DELETE FROM empleados WHERE id = ?"), {empleado_id});
    w.commit();
}

// Inactive employees are included; listar_empleados_activos() leaves them out.
Filas Database::listar_empleados()
{
    return conn->consultar(QStringLiteral("SELECT ") + COLUMNAS_EMPLEADO +
                           QStringLiteral(" FROM empleados") + ORDEN_EMPLEADOS);
}

Filas Database::listar_empleados_activos()
{
    return conn->consultar(QStringLiteral("SELECT ") + COLUMNAS_EMPLEADO +
                           QStringLiteral(" FROM empleados WHERE activo = 1") + ORDEN_EMPLEADOS);
}

// Finds inactive accounts as well; empty when the id is not there.
std::optional<Fila> Database::obtener_empleado(qint64 empleado_id)
{
    return conn->uno(QStringLiteral("SELECT ") + COLUMNAS_EMPLEADO +
                         QStringLiteral(" FROM empleados WHERE id = ?"),
                     {empleado_id});
}

// Matches the text exactly, untrimmed, and regardless of `activo`, so a name is still found after
// the account is switched off. Once the row is deleted there is none.
std::optional<QString> Database::nombre_completo_de(const QString &usuario)
{
    const auto fila = conn->uno(
        QStringLiteral("SELECT nombre_completo FROM empleados WHERE usuario = ?"), {usuario});
    if (!fila)
        return std::nullopt;
    return fila->texto("nombre_completo");
}

// The user name is trimmed as it was on creation; the password is taken as typed.
std::optional<Fila> Database::autenticar(const QString &usuario, const QString &password)
{
    // A missing account, an inactive one and a wrong password all give the same answer.
    const auto cuenta = conn->uno(QStringLiteral("SELECT id, password_hash FROM empleados "
                                                 "WHERE usuario = ? AND activo = 1"),
                                  {usuario.trimmed()});
    if (!cuenta || !_verificar_password(password, cuenta->texto("password_hash")))
        return std::nullopt;
    // A second read through the column list without the hash, so the caller never receives it.
    return obtener_empleado(cuenta->entero("id"));
}

// The lower two layers: built-in defaults, then whatever flags the shop-wide setting names.
Registro Database::_permisos_globales_heredados()
{
    Registro permisos = PERMISOS_CAJERO_DEFAULT();
    superponer_permisos(permisos, get_config(QStringLiteral("permisos_cajero"), QString()));
    return permisos;
}

// The employee's own flags go last and win. A flag on by default, off shop-wide and absent from
// permisos_json ends off; with true in permisos_json it ends on. `es_admin` plays no part here.
Registro Database::get_permisos_empleado(qint64 empleado_id)
{
    Registro permisos = _permisos_globales_heredados();
    const QVariant propios = conn->escalar(
        QStringLiteral("SELECT permisos_json FROM empleados WHERE id = ?"), {empleado_id});
    if (!propios.isNull())
        superponer_permisos(permisos, propios.toString());
    return permisos;
}

// Writes every known flag, so from then on the shop-wide setting no longer affects this employee.
void Database::set_permisos_empleado(qint64 empleado_id, const Registro &permisos,
                                     const QString &empleado_usuario)
{
    const auto empleado = obtener_empleado(empleado_id);
    if (!empleado)
        throw ErrorValidacion(QStringLiteral("Ese empleado no existe."));

    Registro guardar = Registro::object();
    QStringList encendidos;
    for (const PermisoCajero &p : PERMISOS_CAJERO) {
        // A flag the caller leaves out takes the built-in default, not its stored or shop-wide
        // value; pass the full set to keep the rest.
        bool valor = p.por_omision;
        if (permisos.is_object()) {
            auto it = permisos.find(p.clave);
            if (it != permisos.end())
                valor = es_verdadero_json(*it);
        }
        guardar[p.clave] = valor;
        if (valor)
            encendidos << QString::fromUtf8(p.etiqueta);
    }

    UnidadDeTrabajo t(*this);
    t.cur().ejecutar(QStringLiteral("UPDATE empleados SET permisos_json = ? WHERE id = ?"),
                     {de_std(json_con_espacios(guardar, true)), empleado_id});
    // Names the flags left on, not those that changed; "ninguno" when all are off.
    _registrar_auditoria(t.cur(), empleado_usuario, QStringLiteral("EDITAR_PERMISOS"),
                         QStringLiteral("empleado"), empleado_id,
                         QStringLiteral("Permisos de '%1' actualizados: %2")
                             .arg(empleado->texto("usuario"),
                                  encendidos.isEmpty() ? QStringLiteral("ninguno")
                                                       : encendidos.join(QStringLiteral(", "))));
    t.commit();
}
