/*
 * Exercises employee accounts through the store's database object: how passwords are stored and
 * checked, who may log in, what editing, deactivating and deleting an account do, and how a
 * cashier's permissions are worked out. Two tests call the password functions directly; the others
 * create accounts with crear_empleado and read the outcome back through autenticar,
 * obtener_empleado, the lists and the audit table. Refusals are matched against their sentence,
 * and often against row counts taken before and after, to show that a refused operation wrote
 * nothing. Two rules shape the order of calls: an active administrator must remain after each
 * change, and an account must be inactive before it can be deleted for good.
 */
#include "comun/comun_personas.h"

namespace {

// These sentences must match what the store reports letter for letter: the test with two
// connections counts the outcomes that equal ULTIMO_ADMIN.
const QString ULTIMO_ADMIN = QStringLiteral("Debe existir al menos un administrador activo.");
const QString PASSWORD_CORTA = QStringLiteral("La contraseña debe tener al menos 4 caracteres.");
const QString YA_NO_EXISTE = QStringLiteral("Ese empleado ya no existe.");

} // namespace

// The stored text carries its own salt, so verifying needs nothing but the password and that text.
// This is why a and b differ and yet both accept the same password.
TEST(Contrasenas, FormaGuardadaEsSalHexadecimalYHashPbkdf2)
{
    const QString a = _hash_password(QStringLiteral("contraseña"));
    const QString b = _hash_password(QStringLiteral("contraseña"));
    static const QRegularExpression forma(QStringLiteral("^[0-9a-f]{32}\\$[0-9a-f]{64}$"));
    // 16 bytes of salt as 32 hexadecimal digits, the "$" and 32 bytes of hash as 64 digits: 32 + 1
    // + 64 = 97.
    EXPECT_EQ(a.size(), 97);
    EXPECT_EQ(LARGO_PASSWORD_GUARDADA, 97);
    EXPECT_TRUE(forma.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b); // a new salt each time
    EXPECT_TRUE(_verificar_password(QStringLiteral("contraseña"), a));
    EXPECT_TRUE(_verificar_password(QStringLiteral("contraseña"), b));
    EXPECT_FALSE(_verificar_password(QStringLiteral("contrasena"), a));

    // Known answers of PBKDF2-HMAC-SHA256, 100,000 rounds, over the UTF-8 bytes of the password.
    EXPECT_EQ(_hash_password(QStringLiteral("contraseña"),
                             QStringLiteral("00112233445566778899aabbccddeeff")),
              QStringLiteral("00112233445566778899aabbccddeeff$"
                             "7ad62088604008555ecbba11c9e0ed789e02c8451ea0a401533fc0a44aea4cae"));
    // A password made of spaces is hashed as it stands; trimming it would give another hash.
    EXPECT_EQ(
        _hash_password(QStringLiteral("    "), QStringLiteral("ffeeddccbbaa99887766554433221100")),
        QStringLiteral("ffeeddccbbaa99887766554433221100$"
                       "4f253f7b9515cc66d950930db3d19746c76bcf6dd5cc3bfacddfc9e79042b08c"));
    // A given salt has to be hexadecimal; "zz" is refused with an exception and is not hashed as
    // plain text.
    EXPECT_THROW(_hash_password(QStringLiteral("x"), QStringLiteral("zz")), std::invalid_argument);
}

// The password tried is the right one each time, so only the form of the stored text can cause the
// refusal. A malformed text must give false and not throw, since a damaged row would otherwise
// break the login.
TEST(Contrasenas, FormasMalHechasNuncaVerifican)
{
    const QString buena = _hash_password(QStringLiteral("1234"));
    // Field 0 before the "$" is the salt and field 1 after it the hash. The samples below are put
    // together from these good halves, so most of them miss the valid form by a single detail.
    const QString sal = buena.section(QLatin1Char('$'), 0, 0);
    const QString hash = buena.section(QLatin1Char('$'), 1, 1);
    const QString malas[] = {
        QString(),
        QStringLiteral(""),
        sal + hash,                  // without "$"
        buena + QStringLiteral("$"), // two of them
        sal + QStringLiteral("$") + hash + QStringLiteral("$") + hash,
        QStringLiteral("xyz") + sal.mid(3) + QStringLiteral("$") + hash, // salt not hexadecimal
        sal.toUpper() + QStringLiteral("$") + hash, // not the text that would be written
        sal + QStringLiteral("$") + hash.left(63),
        QStringLiteral("$") + hash,
    };
    for (const QString &m : malas)
        EXPECT_FALSE(_verificar_password(QStringLiteral("1234"), m)) << m.toStdString();
    // The control case: the same password against the untouched text verifies, so the refusals
    // above don't come from the password.
    EXPECT_TRUE(_verificar_password(QStringLiteral("1234"), buena));
}

TEST_F(ConPersonas, LaContrasenaGuardadaVerificaAlEntrar)
{
    EXPECT_FALSE(db->hay_empleados());
    // The blanks around the user name and the full name are there to be trimmed; the checks on the
    // row below expect both without them.
    const qint64 id = db->crear_empleado(QStringLiteral("  dueno "), QStringLiteral("secreta"),
                                         QStringLiteral(" Ana Pérez "), true);
    EXPECT_TRUE(db->hay_empleados());

    const QString guardada =
        db->conn->escalar(QStringLiteral("SELECT password_hash FROM empleados WHERE id = ?"), {id})
            .toString();
    EXPECT_EQ(guardada.size(), 97);
    EXPECT_FALSE(guardada.contains(QStringLiteral("secreta")));
    EXPECT_TRUE(_verificar_password(QStringLiteral("secreta"), guardada));

    // The user name typed at login is trimmed as well, so " dueno  " finds "dueno".
    const auto fila = db->autenticar(QStringLiteral(" dueno  "), QStringLiteral("secreta"));
    ASSERT_TRUE(fila);
    EXPECT_EQ(fila->entero("id"), id);
    EXPECT_EQ(fila->texto("usuario"), "dueno");
    EXPECT_EQ(fila->texto("nombre_completo"), "Ana Pérez");
    EXPECT_EQ(fila->entero("es_admin"), 1);
    EXPECT_EQ(fila->entero("activo"), 1);
    // Wrong case in the password, an unknown user and a leading blank in the password all give an
    // empty result, not an exception. The last one shows that passwords, unlike user names, are
    // not trimmed.
    EXPECT_FALSE(db->autenticar(QStringLiteral("dueno"), QStringLiteral("Secreta")));
    EXPECT_FALSE(db->autenticar(QStringLiteral("nadie"), QStringLiteral("secreta")));
    EXPECT_FALSE(db->autenticar(QStringLiteral("dueno"), QStringLiteral(" secreta")));
    // Neither creating an account nor logging in, with or without success, leaves a row in the
    // audit.
    EXPECT_EQ(contar("auditoria"), 0);
}

// Whatever way a row leaves the store, it must come without password_hash, so that no caller can
// show or log it by accident. The other six columns must still be there.
TEST_F(ConPersonas, NingunaFilaEntregadaLlevaElHash)
{
    const qint64 id = db->crear_empleado("dueno", "secreta", "Ana", true);
    db->crear_empleado("caja", "1234", "Beto", false);
    // Optionals hold both kinds of result: the single lookups return one that may be empty, and
    // the rows of the lists are wrapped when appended.
    QList<std::optional<Fila>> filas = {db->obtener_empleado(id),
                                        db->autenticar("dueno", "secreta")};
    for (const Fila &f : db->listar_empleados())
        filas.append(f);
    for (const Fila &f : db->listar_empleados_activos())
        filas.append(f);
    // Two single lookups, two rows from the full list and two from the active one. Without this
    // count an empty list would let the loop pass having checked less.
    ASSERT_EQ(filas.size(), 6);
    for (const auto &f : filas) {
        ASSERT_TRUE(f);
        EXPECT_FALSE(f->contiene("password_hash"));
        for (const char *columna :
             {"id", "usuario", "nombre_completo", "es_admin", "activo", "permisos_json"})
            EXPECT_TRUE(f->contiene(columna)) << columna;
    }
}

// The order of the checks is user name, full name, password. The first two cases also break a
// later rule, so the sentence received tells which check ran first.
TEST_F(ConPersonas, CrearRechazaEnEsteOrden)
{
    struct Caso
    {
        const char *usuario, *password, *nombre;
        QString frase;
    };
    const Caso casos[] = {
        {"   ", "", "", QStringLiteral("El usuario es obligatorio.")},
        {"caja", "", "  ", QStringLiteral("El nombre completo es obligatorio.")},
        {"caja", "", "Beto", PASSWORD_CORTA},
        {"caja", "abc", "Beto", PASSWORD_CORTA},
        {"caja", "ñañ", "Beto", PASSWORD_CORTA}, // three characters, six bytes
    };
    for (const Caso &c : casos)
        EXPECT_RECHAZO(db->crear_empleado(c.usuario, c.password, c.nombre, false), c.frase);
    // Validation comes before the insert, so no refused case leaves a row behind.
    EXPECT_EQ(contar("empleados"), 0);

    // Four characters of any kind, spaces included, are enough.
    const qint64 espacios = db->crear_empleado("caja", "    ", "Beto", false);
    EXPECT_TRUE(db->autenticar("caja", "    "));
    EXPECT_FALSE(db->autenticar("caja", ""));
    db->crear_empleado("caja2", "ñañá", "Carla", false);
    EXPECT_TRUE(db->autenticar("caja2", "ñañá"));

    // A repeated user name is not refused with a sentence: it comes up as a database error from
    // the UNIQUE constraint, and callers can recognise it with es_unicidad. " caja " collides with
    // "caja" because it is trimmed before it is stored.
    try {
        db->crear_empleado(" caja ", "otra1", "Otro", false);
        // Reached only if the insert went through; without it the test would pass when nothing is
        // thrown.
        ADD_FAILURE() << "un usuario repetido debía fallar";
    } catch (const ErrorBaseDatos &e) {
        EXPECT_TRUE(e.es_unicidad());
        EXPECT_TRUE(e.mensaje().contains("UNIQUE"));
    }
    EXPECT_EQ(contar("empleados"), 2);
    // The failed insert must not leave a transaction open, or later work on this connection would
    // run inside it.
    EXPECT_FALSE(db->conn->en_transaccion());
    EXPECT_EQ(db->obtener_empleado(espacios)->texto("nombre_completo"), "Beto");
}

TEST_F(ConPersonas, UsuarioDistingueMayusculasYSoloEntranLosActivos)
{
    // "Caja1" and "caja1" are two separate accounts, so the uniqueness of user names depends on
    // case and the lookup at login has to do the same.
    const qint64 mayus = db->crear_empleado("Caja1", "uno11", "Uno", false);
    const qint64 minus = db->crear_empleado("caja1", "dos22", "Dos", false);
    db->crear_empleado("dueno", "admin", "Dueño", true);
    EXPECT_NE(db->conn->escalar("SELECT password_hash FROM empleados WHERE id = ?", {mayus}),
              db->conn->escalar("SELECT password_hash FROM empleados WHERE id = ?", {minus}));

    const auto entra = db->autenticar(" caja1 ", "dos22");
    ASSERT_TRUE(entra);
    EXPECT_EQ(entra->entero("id"), minus);
    // The password of "Caja1" must not open "caja1": a lookup that ignored case could pick the
    // wrong row.
    EXPECT_FALSE(db->autenticar(" caja1 ", "uno11"));
    EXPECT_EQ(db->autenticar("Caja1", "uno11")->entero("id"), mayus);

    // eliminar_empleado only sets activo to 0. The row stays, so the full list still has 3
    // employees while the active one has 2, and the login is refused even with the right password.
    db->eliminar_empleado(minus, "dueno");
    EXPECT_FALSE(db->autenticar("caja1", "dos22"));
    EXPECT_EQ(db->obtener_empleado(minus)->entero("activo"), 0);
    EXPECT_EQ(db->listar_empleados().size(), 3);
    EXPECT_EQ(db->listar_empleados_activos().size(), 2);
}

// Sorting by character code would put capitals first and give Ana, Carla, beto; the lists must
// give Ana, beto, Carla.
TEST_F(ConPersonas, ListasPorNombreSinImportarMayusculas)
{
    db->crear_empleado("u1", "1234", "beto", true);
    db->crear_empleado("u2", "1234", "Ana", false);
    const qint64 c = db->crear_empleado("u3", "1234", "Carla", false);
    db->eliminar_empleado(c);
    QStringList todos, activos;
    for (const Fila &f : db->listar_empleados())
        todos << f.texto("nombre_completo");
    for (const Fila &f : db->listar_empleados_activos())
        activos << f.texto("nombre_completo");
    EXPECT_EQ(todos, (QStringList{"Ana", "beto", "Carla"}));
    EXPECT_EQ(activos, (QStringList{"Ana", "beto"}));
    // An id that doesn't exist gives an empty optional, not an error.
    EXPECT_FALSE(db->obtener_empleado(999));
}

TEST_F(ConPersonas, ElUltimoAdministradorActivoNoSePierde)
{
    const qint64 admin = db->crear_empleado("dueno", "admin", "Dueño", true);
    const qint64 cajero = db->crear_empleado("caja", "1234", "Cajero", false);
    // An inactive administrator does not count as the other one.
    const qint64 inactivo = db->crear_empleado("viejo", "1234", "Viejo", true);
    sql("UPDATE empleados SET activo = 0 WHERE id = ?", {inactivo});
    // Counted after the setup, so the comparison below covers just the four refused attempts.
    const qint64 auditorias = contar("auditoria");

    struct Intento
    {
        const char *como;
        std::function<void()> hacer;
    };
    // Each entry would leave the shop without an active administrator by another route. They are
    // kept as functions so that each call runs inside the loop, under the check that expects the
    // refusal.
    const Intento intentos[] = {
        {"quitarle el administrador", [&] { db->editar_empleado(admin, "Dueño", false, true); }},
        {"desactivarlo al editar", [&] { db->editar_empleado(admin, "Dueño", true, false); }},
        {"ambas cosas", [&] { db->editar_empleado(admin, "Dueño", false, false, "nueva1"); }},
        {"darlo de baja", [&] { db->eliminar_empleado(admin, "dueno"); }},
    };
    for (const Intento &i : intentos) {
        SCOPED_TRACE(i.como);
        EXPECT_RECHAZO(i.hacer(), ULTIMO_ADMIN);
    }
    EXPECT_EQ(contar("auditoria"), auditorias);
    // The third attempt also carried the new password "nueva1". The old one still opening the
    // account shows that a refused edit is dropped whole, not just its flags.
    EXPECT_TRUE(db->autenticar("dueno", "admin"));
    EXPECT_EQ(db->obtener_empleado(admin)->entero("es_admin"), 1);
    EXPECT_FALSE(db->conn->en_transaccion());

    // A cashier and an administrator that keeps both qualities are not affected.
    db->editar_empleado(cajero, "Cajero", false, false);
    // The only administrator can still be renamed: the rule looks at the flags after the edit, and
    // here both stay true.
    db->editar_empleado(admin, "Dueño Nuevo", true, true);

    // With a second active administrator each of them goes through.
    db->editar_empleado(cajero, "Cajero", true, true);
    // The cashier has just become an administrator, so this one may give up the role. That makes
    // the cashier the last one, whose removal is then refused until the role is given back here.
    db->editar_empleado(admin, "Dueño", false, true);
    EXPECT_RECHAZO(db->eliminar_empleado(cajero), ULTIMO_ADMIN);
    db->editar_empleado(admin, "Dueño", true, true);
    db->eliminar_empleado(cajero, "dueno");
    EXPECT_EQ(db->obtener_empleado(cajero)->entero("activo"), 0);
}

// Either change is allowed by itself, because the other administrator remains; both together would
// leave none. The count and the write must therefore act as one step across connections: if both
// counted before either wrote, each would still see two administrators and go ahead.
TEST_F(ConPersonas, DosConexionesQuitandoAdministradoresALaVez)
{
    const qint64 a = db->crear_empleado("ana", "1234", "Ana", true);
    const qint64 b = db->crear_empleado("beto", "1234", "Beto", true);
    const QStringList salidas = a_la_vez({
        [&](Database &d) { d.eliminar_empleado(a, "beto"); },
        [&](Database &d) { d.editar_empleado(b, "Beto", false, true, QString(), "ana"); },
    });
    // One went through, the other one was refused with the sentence and wrote nothing.
    EXPECT_EQ(salidas.count(QString(QLatin1String(""))), 1) << salidas.join(" | ").toStdString();
    EXPECT_EQ(salidas.count(ULTIMO_ADMIN), 1) << salidas.join(" | ").toStdString();
    EXPECT_EQ(db->conn->escalar("SELECT COUNT(*) FROM empleados WHERE es_admin = 1 AND activo = 1")
                  .toLongLong(),
              1);
    // Only the change that went through is audited; the refused one adds no row.
    EXPECT_EQ(contar("auditoria"), 1);
}

TEST_F(ConPersonas, EditarCambiaLoPedidoYLoDejaEnLaAuditoria)
{
    db->crear_empleado("dueno", "admin", "Dueño", true);
    const qint64 id = db->crear_empleado("caja", "vieja", "Beto", false);

    struct Caso
    {
        const char *nombre;
        bool admin, activo;
        const char *password;
        QString detalle;
    };
    // The cases run in order on the same employee, and each detail names what changed from the
    // state the previous one left. The third starts from an active administrator and so reports
    // three changes; the fourth only has to turn the account back on. A change of name alone adds
    // nothing in parentheses.
    const Caso casos[] = {
        {" Beto Ruiz ", false, true, "", QStringLiteral("Editó a 'caja'")},
        {"Beto Ruiz", true, true, "", QStringLiteral("Editó a 'caja' (ahora es admin)")},
        {"Beto Ruiz", false, false, "nueva",
         QStringLiteral("Editó a 'caja' (ya no es admin, desactivado, contraseña cambiada)")},
        {"Beto Ruiz", false, true, "", QStringLiteral("Editó a 'caja' (activado)")},
    };
    for (const Caso &c : casos) {
        db->editar_empleado(id, c.nombre, c.admin, c.activo, c.password, "dueno");
        const auto fila = ultima_auditoria();
        EXPECT_EQ(fila->texto("detalle"), c.detalle);
        EXPECT_EQ(fila->texto("accion"), "EDITAR_EMPLEADO");
        EXPECT_EQ(fila->texto("entidad"), "empleado");
        EXPECT_EQ(fila->entero("entidad_id"), id);
        EXPECT_EQ(fila->texto("empleado_usuario"), "dueno");
    }
    const auto emp = db->obtener_empleado(id);
    EXPECT_EQ(emp->texto("nombre_completo"), "Beto Ruiz");
    EXPECT_EQ(emp->entero("es_admin"), 0);
    EXPECT_EQ(emp->entero("activo"), 1);
    // The empty new password of the last edit kept the one changed before it.
    EXPECT_TRUE(db->autenticar("caja", "nueva"));
    EXPECT_FALSE(db->autenticar("caja", "vieja"));

    const qint64 auditorias = contar("auditoria");
    EXPECT_RECHAZO(db->editar_empleado(id, "  ", false, true),
                   "El nombre completo es obligatorio.");
    // This edit also asks for the administrator flag; the check on es_admin further down shows
    // that the short password stopped that part too.
    EXPECT_RECHAZO(db->editar_empleado(id, "Beto", true, true, "abc"), PASSWORD_CORTA);
    EXPECT_RECHAZO(db->editar_empleado(999, "Nadie", false, true), YA_NO_EXISTE);
    EXPECT_EQ(contar("auditoria"), auditorias);
    EXPECT_EQ(db->obtener_empleado(id)->entero("es_admin"), 0);
    EXPECT_TRUE(db->autenticar("caja", "nueva"));
}

TEST_F(ConPersonas, BajaYEliminacionPermanente)
{
    db->crear_empleado("dueno", "admin", "Dueño", true);
    const qint64 id = db->crear_empleado("caja", "1234", "Beto Ruiz", false);

    // Permanent deletion is refused while the employee is active, which forces the two steps in
    // order: deactivate first, then delete.
    EXPECT_RECHAZO(db->eliminar_empleado_permanente(id, "dueno"),
                   "Solo se pueden eliminar permanentemente empleados que ya están inactivos. "
                   "Primero elimínalo (baja lógica) desde la pestaña Empleados.");
    EXPECT_TRUE(db->obtener_empleado(id));

    db->eliminar_empleado(id, "dueno");
    auto fila = ultima_auditoria();
    EXPECT_EQ(fila->texto("accion"), "ELIMINAR_EMPLEADO");
    EXPECT_EQ(fila->texto("detalle"), "Eliminó a 'Beto Ruiz' (caja)");

    db->eliminar_empleado_permanente(id, "dueno");
    EXPECT_FALSE(db->obtener_empleado(id));
    // The audit row outlives the employee: it keeps the id, and the name and user name as text,
    // since the row they came from can no longer be read.
    fila = ultima_auditoria();
    EXPECT_EQ(fila->texto("accion"), "ELIMINAR_EMPLEADO_PERMANENTE");
    EXPECT_EQ(fila->texto("entidad"), "empleado");
    EXPECT_EQ(fila->entero("entidad_id"), id);
    EXPECT_EQ(fila->texto("detalle"), "Eliminó permanentemente a 'Beto Ruiz' (caja)");
    EXPECT_EQ(db->listar_empleados().size(), 1);

    EXPECT_RECHAZO(db->eliminar_empleado(id), YA_NO_EXISTE);
    EXPECT_RECHAZO(db->eliminar_empleado_permanente(id), YA_NO_EXISTE);
    // One row for the deactivation and one for the deletion; the three refusals added none.
    EXPECT_EQ(contar("auditoria"), 2);
}

// Permissions have three levels: the built-in defaults, the shop-wide key laid over them, and the
// employee's own flags, which set the shop-wide key aside once saved.
TEST_F(ConPersonas, PermisosPorNivelesYSuForma)
{
    const qint64 id = db->crear_empleado("caja", "1234", "Beto", false);
    const Registro omision = PERMISOS_CAJERO_DEFAULT();
    // Compared as text because the order of the keys matters too: the same six come in the same
    // order in the saved column, and the labels follow it, with ver_reportes fourth at index 3.
    EXPECT_EQ(json_con_espacios(omision),
              "{\"agregar_producto\": false, \"editar_precios\": false, \"eliminar_producto\": "
              "false, \"ver_reportes\": false, \"gestionar_promociones\": true, "
              "\"eliminar_clientes\": true}");
    EXPECT_EQ(db->get_permisos_empleado(id), omision);
    EXPECT_EQ(PERMISOS_CAJERO_ETIQUETAS()[3].second, "Ver la pestaña Reportes / Balance");

    // The old shop-wide key is the base of everyone without flags of their own.
    db->set_config("permisos_cajero", R"({"ver_reportes": true, "desconocido": true})");
    Registro esperado = omision;
    esperado["ver_reportes"] = true;
    EXPECT_EQ(db->get_permisos_empleado(id), esperado);
    EXPECT_EQ(db->get_permisos_empleado(999), esperado); // no row: levels 1 and 2
    EXPECT_EQ(db->_permisos_globales_heredados(), esperado);

    // Saved flags replace both levels, all six at once.
    Registro propios = Registro::object();
    // Only two flags are given. The four left out are filled from the defaults before saving,
    // which is why gestionar_promociones and eliminar_clientes are stored as true.
    propios["ver_reportes"] = false;
    propios["agregar_producto"] = true;
    db->set_permisos_empleado(id, propios, "dueno");
    EXPECT_EQ(db->obtener_empleado(id)->texto("permisos_json"),
              "{\"agregar_producto\": true, \"editar_precios\": false, \"eliminar_producto\": "
              "false, \"ver_reportes\": false, \"gestionar_promociones\": true, "
              "\"eliminar_clientes\": true}");
    Registro ahora = omision;
    ahora["agregar_producto"] = true;
    EXPECT_EQ(db->get_permisos_empleado(id), ahora);
    // The detail lists the labels of the permissions that are granted after the change, in key
    // order, not the ones that were switched.
    auto fila = ultima_auditoria();
    EXPECT_EQ(fila->texto("accion"), "EDITAR_PERMISOS");
    EXPECT_EQ(fila->texto("entidad"), "empleado");
    EXPECT_EQ(fila->texto("detalle"),
              "Permisos de 'caja' actualizados: Agregar productos nuevos al inventario, Crear y "
              "eliminar promociones, Eliminar clientes");

    // Unreadable own flags fall back to levels 1 and 2.
    for (const char *malo : {"{no es json", "[true]", "\"ver_reportes\""}) {
        sql("UPDATE empleados SET permisos_json = ? WHERE id = ?", {malo, id});
        EXPECT_EQ(db->get_permisos_empleado(id), esperado) << malo;
    }
}

TEST_F(ConPersonas, ValoresDeLosPermisosComoVerdaderoOFalso)
{
    const qint64 id = db->crear_empleado("caja", "1234", "Beto", false);
    struct Caso
    {
        const char *valor;
        bool esperado;
    };
    // Values that aren't booleans count as true unless they are zero, empty or null. The content
    // is not interpreted: "no" is true for being a text that isn't empty, and [0] for being an
    // array with one element.
    const Caso casos[] = {
        {"true", true},       {"1", true},      {"-2.5", true},  {"\"no\"", true}, {"[0]", true},
        {"{\"a\": 0}", true}, {"false", false}, {"0", false},    {"0.0", false},   {"\"\"", false},
        {"[]", false},        {"{}", false},    {"null", false},
    };
    for (const Caso &c : casos) {
        // Written straight into the column so that the stored text is exactly the sample. Both
        // keys tried in this loop are false by default, so a true result can only come from the
        // stored value.
        sql("UPDATE empleados SET permisos_json = ? WHERE id = ?",
            {QStringLiteral("{\"editar_precios\": %1}").arg(c.valor), id});
        EXPECT_EQ(db->get_permisos_empleado(id)["editar_precios"].get<bool>(), c.esperado)
            << c.valor;
        db->set_config("permisos_cajero",
                       QStringLiteral("{\"eliminar_producto\": %1}").arg(c.valor));
        EXPECT_EQ(db->_permisos_globales_heredados()["eliminar_producto"].get<bool>(), c.esperado)
            << c.valor;
    }
}

TEST_F(ConPersonas, GuardarPermisosIncompletosYDeNadie)
{
    const qint64 id = db->crear_empleado("caja", "1234", "Beto", false);
    Registro solo = Registro::object();
    solo["eliminar_clientes"] = false;
    db->set_permisos_empleado(id, solo, "dueno");
    Registro esperado = PERMISOS_CAJERO_DEFAULT();
    esperado["eliminar_clientes"] = false;
    EXPECT_EQ(db->get_permisos_empleado(id), esperado);
    // Two permissions are true by default; with eliminar_clientes saved as false only the
    // promotions one is left to list.
    EXPECT_EQ(ultima_auditoria()->texto("detalle"),
              "Permisos de 'caja' actualizados: Crear y eliminar promociones");

    Registro ninguno = Registro::object();
    // Going through the table of permissions sets each known key, so nothing is left for the
    // defaults to fill in as true.
    for (const PermisoCajero &p : PERMISOS_CAJERO)
        ninguno[p.clave] = false;
    db->set_permisos_empleado(id, ninguno);
    EXPECT_EQ(ultima_auditoria()->texto("detalle"), "Permisos de 'caja' actualizados: ninguno");
    // The shop-wide key no longer reaches someone whose flags were saved.
    db->set_config("permisos_cajero", R"({"ver_reportes": true})");
    EXPECT_EQ(db->get_permisos_empleado(id), ninguno);

    const qint64 auditorias = contar("auditoria");
    // Saving for an unknown id is refused, whereas reading permissions for one gives the shop-wide
    // base.
    EXPECT_RECHAZO(db->set_permisos_empleado(999, solo), "Ese empleado no existe.");
    EXPECT_EQ(contar("auditoria"), auditorias);
}
