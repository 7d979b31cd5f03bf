/*
 * Exercises the customer side of the Database through a fixture's shared db: adding, finding
 * duplicates, editing, correcting contact data, deactivating, reactivating and searching. The
 * tests write through those calls, or through plain SQL where a call would refuse the row, then
 * read the record back to see what was stored. Refusals are compared by their whole sentence, so
 * the wording and the order of the checks are both part of the contract. Where a test checks side
 * effects, it counts rows, looks at the audit table or makes sure no transaction was left open.
 */
#include "comun/comun_personas.h"

namespace {

const QString DIEZ_DIGITOS = QStringLiteral("El teléfono debe tener exactamente 10 dígitos.");
// Starts with a space because it is appended straight after the full stop of "edítalo." in the
// duplicate sentence.
const QString DADO_DE_BAJA =
    QStringLiteral(" Está dado de baja: reactívalo desde Clientes en vez de crear otro.");

// Builds the refusal that adding and whole-record editing give for a duplicate. The name and phone
// are those of the customer already stored, not the ones being typed, and porque says which of the
// two matched. Contact corrections word theirs differently, so their tests spell it out.
QString repetido(const QString &nombre, const QString &telefono, const QString &porque,
                 const QString &baja = QString())
{
    // The four values go in through one arg call, which replaces them in a single pass, so a
    // percent sign inside a name could not be taken for a placeholder. With the default baja, the
    // last one leaves nothing behind.
    return QStringLiteral("«%1» (teléfono %2) %3. El mismo cliente no puede estar dos veces: "
                          "búscalo en la lista y edítalo.%4")
        .arg(nombre, telefono, porque, baja);
}

// Keeps the order of the rows, so comparing the result with a list also checks how the query
// sorts.
QStringList nombres(const Filas &filas)
{
    QStringList n;
    for (const Fila &f : filas)
        n << f.texto("nombre");
    return n;
}

} // namespace

class ConClientes : public ConPersonas
{
protected:
    // Whole-record edit that only changes what the test names.
    void editar(qint64 id, const QString &nombre, const QString &telefono,
                const QString &correo = QString(), const QString &pais = QString())
    {
        // The row is dereferenced unchecked, so the id must exist. The test for a missing customer
        // calls editar_cliente directly for that reason.
        const Fila c = *db->obtener_cliente(id);
        // A null correo means "keep the stored one", while an empty but non-null string is passed
        // on as given. The country gets no such treatment: a null one reaches editar_cliente as
        // null, and that call keeps the stored country itself.
        db->editar_cliente(id, nombre, telefono, correo.isNull() ? c.texto("correo") : correo,
                           c.texto("direccion"), c.numero("descuento"), c.entero("tiene_tarjeta"),
                           c.texto("numero_tarjeta"), c.texto("rfc"), c.texto("uso_cfdi"),
                           c.texto("regimen_fiscal"), c.texto("codigo_postal_fiscal"),
                           c.numero("limite_credito"), pais);
    }
};

TEST(PaisTelefono, SoloLasClavesConocidas)
{
    struct Caso
    {
        QString dado;
        std::optional<QString> esperado;
    };
    // Surrounding blanks and letter case are forgiven, so "  mx " gives "MX". Anything else must
    // match a whole key: "MEX" is not shortened to "MX", and "CA" is well formed but not in the
    // list.
    const Caso casos[] = {
        {"MX", "MX"},
        {"us", "US"},
        {"  mx ", "MX"},
        {"CA", std::nullopt},
        {QString(), std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"MEX", std::nullopt},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(pais_telefono_valido(c.dado), c.esperado) << c.dado.toStdString();
    EXPECT_STREQ(PAIS_TELEFONO_POR_OMISION, "MX");
    // Reading by index pins the order of both tables as well as their texts, so reordering entries
    // fails here.
    EXPECT_STREQ(PAISES_TELEFONO[1].nombre, "Estados Unidos");
    EXPECT_STREQ(Database::CAMPOS_DE_CONTACTO[2].etiqueta, "dirección");
}

// Most of the invalid fields are piled into one row on purpose: the expected sentence then shows
// which check runs first. The order is name, phone present, phone digits, country, card, credit
// limit.
TEST_F(ConClientes, AltaRechazaEnEsteOrdenSinEscribirNada)
{
    struct Caso
    {
        const char *nombre, *telefono, *pais;
        bool tarjeta;
        const char *numero;
        double limite;
        QString frase;
    };
    // The phone rows miss in different ways. "551234567" has 9 digits and "55123456789" has 11,
    // while "55 1234567" and "55-1234567" are 10 characters long but hold 9 digits, so a check of
    // length alone would let them in. The last two rows use "mx", which is accepted, to get past
    // the country and reach the card and the limit; -0.01 sits just below the allowed zero.
    const Caso casos[] = {
        {"  ", "", "XX", true, "", -1, QStringLiteral("El nombre del cliente es obligatorio.")},
        {"Luna", "  ", "XX", true, "", -1,
         QStringLiteral("El teléfono del cliente es obligatorio.")},
        {"Luna", "551234567", "XX", true, "", -1, DIEZ_DIGITOS},
        {"Luna", "55 1234567", "MX", false, "", 0, DIEZ_DIGITOS},
        {"Luna", "55-1234567", "MX", false, "", 0, DIEZ_DIGITOS},
        {"Luna", "55123456789", "MX", false, "", 0, DIEZ_DIGITOS},
        {"Luna", "５５12345678", "MX", false, "", 0,
         DIEZ_DIGITOS}, // wide digits are not digits here
        {"Luna", "5512345678", "CA", true, "", -1,
         QStringLiteral("No se conoce el país del teléfono: 'CA'.")},
        {"Luna", "5512345678", " ", false, "", 0,
         QStringLiteral("No se conoce el país del teléfono: ' '.")},
        {"Luna", "5512345678", "mx", true, "   ", -1,
         QStringLiteral("Debes leer la tarjeta del cliente.")},
        {"Luna", "5512345678", "mx", true, "A1", -0.01,
         QStringLiteral("El límite de crédito no puede ser negativo.")},
    };
    for (const Caso &c : casos)
        EXPECT_RECHAZO(db->agregar_cliente(c.nombre, c.telefono, "", "", 0, c.tarjeta, c.numero,
                                           false, "", "", "", "", c.limite, c.pais),
                       c.frase);
    // Checked once after all the refusals, so a row left by one of them would show up here.
    EXPECT_EQ(contar("clientes"), 0);
    // A refusal must also leave the connection outside a transaction, or the next write would
    // start inside a stale one.
    EXPECT_FALSE(db->conn->en_transaccion());
}

TEST_F(ConClientes, AltaGuardaLoNormalizado)
{
    // Nearly every text argument carries blanks, to show that name, phone, card number and country
    // are trimmed before storing, and that " us " is also upper-cased.
    const qint64 id =
        db->agregar_cliente("  Luna Ñandú ", " 5512345678 ", "luna@correo.mx", QString(), 12.5,
                            true, "  T-0042 ", false, " ", "G03", "", "  ", 500, " us ");
    const Fila c = *db->obtener_cliente(id);
    EXPECT_EQ(c.texto("nombre"), "Luna Ñandú");
    EXPECT_EQ(c.texto("telefono"), "5512345678");
    EXPECT_EQ(c.texto("telefono_pais"), "US");
    EXPECT_EQ(c.texto("correo"), "luna@correo.mx");
    EXPECT_TRUE(c.es_nulo("direccion"));
    EXPECT_EQ(c.numero("descuento"), 12.5);
    EXPECT_EQ(c.entero("tiene_tarjeta"), 1);
    EXPECT_EQ(c.texto("numero_tarjeta"), "T-0042");
    // These were given as blank text and must be stored as NULL, so that "not filled in" has one
    // form in the table.
    for (const char *vacio : {"rfc", "regimen_fiscal", "codigo_postal_fiscal"})
        EXPECT_TRUE(c.es_nulo(vacio)) << vacio;
    EXPECT_EQ(c.texto("uso_cfdi"), "G03");
    EXPECT_EQ(c.numero("limite_credito"), 500.0);
    EXPECT_EQ(c.entero("activo"), 1);
    EXPECT_EQ(c.entero("es_ejemplo"), 0);

    // The defaults: Mexico, no card, no discount, no limit.
    const Fila d = *db->obtener_cliente(db->agregar_cliente("Sol", "5500000000"));
    EXPECT_EQ(d.texto("telefono_pais"), "MX");
    EXPECT_EQ(d.entero("tiene_tarjeta"), 0);
    EXPECT_TRUE(d.es_nulo("numero_tarjeta"));
    EXPECT_EQ(d.numero("descuento"), 0.0);
    EXPECT_EQ(d.numero("limite_credito"), 0.0);
    // Adding a customer leaves no audit row, unlike deactivating, reactivating or correcting
    // contact data.
    EXPECT_EQ(contar("auditoria"), 0);
}

TEST_F(ConClientes, ElMismoClienteNoEntraDosVeces)
{
    const qint64 luna = db->agregar_cliente("Luna Ñandú", "5511111111");
    const qint64 sol = db->agregar_cliente("Sol García", "5522222222");
    // Deactivated before the cases run: an inactive customer still blocks its name and phone, and
    // the sentence then gains the advice to reactivate it.
    db->eliminar_cliente(sol, "dueno");

    struct Caso
    {
        const char *nombre, *telefono;
        QString frase;
    };
    // Names are compared by a folded key: case, accents, outer blanks and repeated inner blanks do
    // not count. "LUNA  ñandú" and "  luna nandu " therefore both collide with "Luna Ñandú", and
    // the sentence quotes the stored spelling.
    const Caso casos[] = {
        {"LUNA  ñandú", "5599999999", repetido("Luna Ñandú", "5511111111", "ya se llama así")},
        {"  luna nandu ", "5599999999", repetido("Luna Ñandú", "5511111111", "ya se llama así")},
        {"Otra Persona", "5511111111",
         repetido("Luna Ñandú", "5511111111", "ya tiene ese teléfono")},
        // The phone wins over the name, even over an earlier customer's name.
        {"Luna Ñandú", "5522222222",
         repetido("Sol García", "5522222222", "ya tiene ese teléfono", DADO_DE_BAJA)},
        {"sol garcia", "5599999999",
         repetido("Sol García", "5522222222", "ya se llama así", DADO_DE_BAJA)},
    };
    for (const Caso &c : casos)
        EXPECT_RECHAZO(db->agregar_cliente(c.nombre, c.telefono), c.frase);
    EXPECT_EQ(contar("clientes"), 2);

    EXPECT_EQ(db->cliente_duplicado("luna ñandu", "")->entero("id"), luna);
    // The third argument leaves one customer out of the search, so that a record is not reported
    // as a duplicate of itself.
    EXPECT_FALSE(db->cliente_duplicado("luna ñandu", "", luna));
    EXPECT_FALSE(db->cliente_duplicado("  ", "  "));
    // The whole key must match: a longer name that begins with a stored one, or a phone that
    // differs in its last digit, is a different customer.
    EXPECT_FALSE(db->cliente_duplicado("Luna Ñandú Pérez", "5511111112"));
}

TEST_F(ConClientes, DuplicadoPrefiereActivosYLuegoElNumeroMenor)
{
    // Older files may hold repeated rows; the answer is stable among them.
    const qint64 viejo = db->agregar_cliente("Ana", "5511111111");
    // Inserted with SQL because agregar_cliente would refuse both rows. After the next step the
    // oldest row is inactive, and these two are active with higher ids.
    sql("INSERT INTO clientes (nombre, telefono, activo) VALUES "
        "('ana', '5533333333', 1), ('ANA', '5511111111', 1)");
    db->eliminar_cliente(viejo);
    // By name, the two inserted rows are the active matches and the lower id wins, which is the
    // one with phone 5533333333. By phone, the candidates are the inactive oldest row and the
    // active "ANA", so being active beats having the lower id.
    const auto por_nombre = db->cliente_duplicado("ana", "");
    const auto por_telefono = db->cliente_duplicado("", "5511111111");
    EXPECT_EQ(por_nombre->texto("telefono"), "5533333333");
    EXPECT_EQ(por_telefono->texto("nombre"), "ANA");
    EXPECT_EQ(db->cliente_por_telefono(" 5511111111 ")->texto("nombre"), "ANA");
    // With "ANA" deactivated too, both holders of that phone are inactive, and the lower id
    // decides again.
    db->eliminar_cliente(por_telefono->entero("id"));
    EXPECT_EQ(db->cliente_por_telefono("5511111111")->entero("id"), viejo);
    EXPECT_FALSE(db->cliente_por_telefono(""));
    // Nine of the ten digits find nobody, so the phone is not matched by a fragment.
    EXPECT_FALSE(db->cliente_por_telefono("551111111"));
}

TEST_F(ConClientes, DosAltasDelMismoClienteALaVez)
{
    // Each function works on the Database handed to it, and the two run at the same time. The
    // names differ in spelling but share a key, and the phones are equal, so whichever comes
    // second must be refused.
    const QStringList salidas = a_la_vez({
        [](Database &d) { d.agregar_cliente("Luna Ñandú", "5511111111"); },
        [](Database &d) { d.agregar_cliente("luna nandu", "5511111111"); },
    });
    EXPECT_EQ(contar("clientes"), 1);
    EXPECT_EQ(salidas.count(QString(QLatin1String(""))), 1) << salidas.join(" | ").toStdString();
    // Which of the two wins is not fixed, so the expected sentence is built from the name that was
    // actually stored. The reason is the phone in either case, since it is tested before the name.
    const QString nombre = db->listar_clientes().first().texto("nombre");
    EXPECT_EQ(salidas.count(repetido(nombre, "5511111111", "ya tiene ese teléfono")), 1)
        << salidas.join(" | ").toStdString();
}

TEST_F(ConClientes, EditarSoloPruebaLoQueCambio)
{
    const qint64 viejo = db->agregar_cliente("Luna Ñandú", "5511111111");
    // A namesake already in the shop (as older files may hold) does not block other edits.
    sql("INSERT INTO clientes (nombre, telefono) VALUES ('luna ñandú', '5522222222')");
    // Must be read right after the insert: the next agregar_cliente adds another row and would
    // change the last id.
    const qint64 nuevo = db->conn->ultimo_id();
    // Stored with "US" rather than the default, so that a later edit without a country can show
    // that the stored value is kept and not reset to "MX".
    const qint64 otro = db->agregar_cliente("Sol", "5533333333", "", "", 0, false, "", false, "",
                                            "", "", "", 0, "US");

    // This name also belongs to the first customer, but neither name nor phone changes here, so
    // the duplicate test is skipped and the mail is saved.
    editar(nuevo, "luna ñandú", "5522222222", "nuevo@correo.mx");
    EXPECT_EQ(db->obtener_cliente(nuevo)->texto("correo"), "nuevo@correo.mx");
    // Only the letter case changed: the name key is the same, so no test.
    editar(nuevo, "Luna ÑANDÚ", "5522222222");
    EXPECT_EQ(db->obtener_cliente(nuevo)->texto("nombre"), "Luna ÑANDÚ");

    EXPECT_RECHAZO(editar(otro, "Sol", "5511111111"),
                   repetido("Luna Ñandú", "5511111111", "ya tiene ese teléfono"));
    // Two stored customers share this name key; the one with the lower id is named in the
    // sentence.
    EXPECT_RECHAZO(editar(otro, "LUNA ñandu", "5533333333"),
                   repetido("Luna Ñandú", "5511111111", "ya se llama así"));
    EXPECT_RECHAZO(editar(otro, "Sol", "553333333"), DIEZ_DIGITOS);
    EXPECT_RECHAZO(editar(otro, "Sol", "5533333333", "", "CA"),
                   "No se conoce el país del teléfono: 'CA'.");
    // A blank country that is given is refused as when adding; only a null one keeps it.
    for (const char *blanco : {"", " "}) {
        // Names the blank in use when a check fails, as both turns of the loop run the same lines.
        SCOPED_TRACE(blanco);
        EXPECT_RECHAZO(editar(otro, "Sol", "5533333333", "", QString::fromLatin1(blanco)),
                       QStringLiteral("No se conoce el país del teléfono: '%1'.")
                           .arg(QString::fromLatin1(blanco)));
        EXPECT_RECHAZO(db->agregar_cliente("Luna", "5512345678", "", "", 0, false, "", false, "",
                                           "", "", "", 0, QString::fromLatin1(blanco)),
                       QStringLiteral("No se conoce el país del teléfono: '%1'.")
                           .arg(QString::fromLatin1(blanco)));
    }
    EXPECT_RECHAZO(editar(viejo, "", "5511111111"), "El nombre del cliente es obligatorio.");
    // Calls the database directly because the fixture's editar would dereference a row that does
    // not exist.
    EXPECT_RECHAZO(
        db->editar_cliente(999, "Nadie", "5599999999", "", "", 0, false, "", "", "", "", "", 0),
        "Ese cliente ya no existe.");

    // Without a country the stored one stays; with one it is normalised.
    editar(otro, " Sol Ruiz ", " 5533333333 ", "sol@correo.mx");
    Fila s = *db->obtener_cliente(otro);
    EXPECT_EQ(s.texto("telefono_pais"), "US");
    EXPECT_EQ(s.texto("nombre"), "Sol Ruiz");
    EXPECT_EQ(s.texto("telefono"), "5533333333");
    editar(otro, "Sol Ruiz", "5533333333", QString(), "mx");
    EXPECT_EQ(db->obtener_cliente(otro)->texto("telefono_pais"), "MX");

    // Replaces the remaining fields in one call. The card number and RFC are trimmed as when
    // adding, and a blank uso_cfdi becomes NULL.
    db->editar_cliente(otro, "Sol Ruiz", "5533333333", "", "Centro 1", 10, true, " C-1 ", " RFC1 ",
                       "", "616", "", 250.5);
    s = *db->obtener_cliente(otro);
    EXPECT_EQ(s.texto("direccion"), "Centro 1");
    EXPECT_EQ(s.numero("descuento"), 10.0);
    EXPECT_EQ(s.texto("numero_tarjeta"), "C-1");
    EXPECT_EQ(s.texto("rfc"), "RFC1");
    EXPECT_TRUE(s.es_nulo("uso_cfdi"));
    EXPECT_EQ(s.texto("regimen_fiscal"), "616");
    EXPECT_EQ(s.numero("limite_credito"), 250.5);
    EXPECT_RECHAZO(
        db->editar_cliente(otro, "Sol Ruiz", "5533333333", "", "", 0, true, "", "", "", "", "", 0),
        "Debes leer la tarjeta del cliente.");
    EXPECT_RECHAZO(db->editar_cliente(otro, "Sol Ruiz", "5533333333", "", "", 0, false, "", "", "",
                                      "", "", -5),
                   "El límite de crédito no puede ser negativo.");
    // The refused edit with a limit of -5 left the earlier 250.5 in place.
    EXPECT_EQ(db->obtener_cliente(otro)->numero("limite_credito"), 250.5);
    // Whole-record edits write no audit rows, whether they succeed or are refused; contact
    // corrections do.
    EXPECT_EQ(contar("auditoria"), 0);
}

TEST_F(ConClientes, CorreccionDeContactoDesdeLaApp)
{
    const qint64 id = db->agregar_cliente("Luna", "5511111111");
    db->agregar_cliente("Sol García", "5522222222");

    // Nothing differs (blanks and a lower-case country are the same values).
    EXPECT_TRUE(
        db->editar_contacto_cliente(id, " Luna ", "5511111111 ", "", " mx ", "caja").isEmpty());
    // A blank country keeps the stored one here, whereas editar_cliente refuses it. A null address
    // equals one that was never filled in.
    EXPECT_TRUE(
        db->editar_contacto_cliente(id, "Luna", "5511111111", QString(), "", "caja").isEmpty());
    // A correction that changes nothing returns an empty list and leaves no audit row.
    EXPECT_EQ(contar("auditoria"), 0);
    EXPECT_FALSE(db->conn->en_transaccion());

    // Returns one record per field that really changed, holding the normalised values: " Calle 5 "
    // comes back as "Calle 5" and "us" as "US". The phone is the same, so it has no entry.
    const QList<Registro> cambios =
        db->editar_contacto_cliente(id, "Luna Ruiz", "5511111111", " Calle 5 ", "us", "caja",
                                    "Cobranza de Beto", "capturado 2024-05-01 10:00:00");
    // Asserts rather than expects, because the lines below index into the list and must not run if
    // it is shorter.
    ASSERT_EQ(cambios.size(), 3);
    EXPECT_EQ(cambios[0],
              Registro::parse(R"({"campo": "nombre", "antes": "Luna", "despues": "Luna Ruiz"})"));
    // The returned records use the column name "direccion", while the audit text uses the readable
    // label "dirección".
    EXPECT_EQ(cambios[1],
              Registro::parse(R"({"campo": "direccion", "antes": "", "despues": "Calle 5"})"));
    EXPECT_EQ(cambios[2],
              Registro::parse(R"({"campo": "telefono_pais", "antes": "MX", "despues": "US"})"));
    const Fila c = *db->obtener_cliente(id);
    EXPECT_EQ(c.texto("nombre"), "Luna Ruiz");
    EXPECT_EQ(c.texto("direccion"), "Calle 5");
    EXPECT_EQ(c.texto("telefono_pais"), "US");
    auto a = ultima_auditoria();
    EXPECT_EQ(a->texto("accion"), "EDITAR_CLIENTE_APP");
    EXPECT_EQ(a->texto("entidad"), "cliente");
    EXPECT_EQ(a->entero("entidad_id"), id);
    EXPECT_EQ(a->texto("empleado_usuario"), "caja");
    // The same changes in the same order, joined by semicolons, followed by the origin and the
    // capture text exactly as they were passed in.
    EXPECT_EQ(a->texto("detalle"),
              "nombre: Luna → Luna Ruiz; dirección: (vacío) → Calle 5; país del teléfono: MX → US"
              " · desde Cobranza de Beto · capturado 2024-05-01 10:00:00");

    // Without an origin it is an ordinary contact correction; an emptied address is "(vacío)".
    db->editar_contacto_cliente(id, "Luna Ruiz", "5533333333", "", "");
    a = ultima_auditoria();
    EXPECT_EQ(a->texto("accion"), "EDITAR_CLIENTE");
    EXPECT_TRUE(a->es_nulo("empleado_usuario"));
    // The phone comes before the address, which together with the first correction gives the full
    // order: name, phone, address, country.
    EXPECT_EQ(a->texto("detalle"),
              "teléfono: 5511111111 → 5533333333; dirección: Calle 5 → (vacío)");
    EXPECT_EQ(db->obtener_cliente(id)->texto("telefono_pais"), "US");
}

TEST_F(ConClientes, CorreccionDeContactoRechazada)
{
    const qint64 id = db->agregar_cliente("Luna", "5511111111");
    const qint64 sol = db->agregar_cliente("Sol García", "5522222222");
    const qint64 baja = db->agregar_cliente("Mar", "5544444444");
    db->eliminar_cliente(baja);
    // Counted after the setup, because deactivating a customer has already written an audit row.
    const qint64 auditorias = contar("auditoria");

    struct Caso
    {
        qint64 id;
        const char *nombre, *telefono, *pais;
        QString frase;
    };
    // The customer's state is settled before its data: a missing or inactive one is refused even
    // though the values given are valid. The country is quoted as typed, 'ca', not upper-cased.
    // The duplicate sentences carry the id of the customer in conflict, unlike those given when
    // adding.
    const Caso casos[] = {
        {999, "Luna", "5511111111", "",
         QStringLiteral("El cliente #999 ya no existe en la tienda.")},
        {baja, "Mar", "5544444444", "",
         QStringLiteral(
             "«Mar» está dado de baja en la tienda: reactívalo antes de corregirle los datos.")},
        {id, "  ", "5511111111", "", QStringLiteral("El nombre del cliente es obligatorio.")},
        {id, "Luna", "55 1111111", "", DIEZ_DIGITOS},
        {id, "Luna", "5511111111", "ca",
         QStringLiteral("No se conoce el país del teléfono: 'ca'.")},
        {id, "Luna", "5522222222", "",
         QStringLiteral("«Sol García» (#%1, teléfono 5522222222) ya tiene ese teléfono: el mismo "
                        "cliente no puede estar dos veces.")
             .arg(sol)},
        {id, "SOL garcia", "5511111111", "",
         QStringLiteral("«Sol García» (#%1, teléfono 5522222222) ya se llama así: el mismo cliente "
                        "no puede estar dos veces.")
             .arg(sol)},
        // A deactivated customer still holds its phone.
        {id, "Luna", "5544444444", "",
         QStringLiteral("«Mar» (#%1, teléfono 5544444444) ya tiene ese teléfono: el mismo cliente "
                        "no puede estar dos veces.")
             .arg(baja)},
    };
    for (const Caso &c : casos)
        EXPECT_RECHAZO(db->editar_contacto_cliente(c.id, c.nombre, c.telefono, "", c.pais, "caja"),
                       c.frase);
    EXPECT_EQ(contar("auditoria"), auditorias);
    EXPECT_EQ(db->obtener_cliente(id)->texto("telefono"), "5511111111");
    EXPECT_FALSE(db->conn->en_transaccion());
}

TEST_F(ConClientes, BajaYReactivacionConservanLoQueDebe)
{
    const qint64 id = db->agregar_cliente("Luna", "5511111111");
    db->agregar_cliente("beto", "5522222222", "beto@x.mx");
    db->agregar_cliente("Ana", "5533333333");
    // A debt with 120.5 still owed of 300, there to show that deactivating and reactivating do not
    // touch the balance.
    sql("INSERT INTO deudas_iniciales (cliente_id, monto_original, saldo_pendiente, "
        "fecha, nota, capturada_en) VALUES (?, 300, 120.5, '2024-01-01', 'cuaderno', "
        "'2024-01-01 09:00:00')",
        {id});
    // The order ignores case: a plain byte comparison would put "Luna" before "beto".
    EXPECT_EQ(nombres(db->listar_clientes()), (QStringList{"Ana", "beto", "Luna"}));

    db->eliminar_cliente(id, "dueno");
    auto a = ultima_auditoria();
    EXPECT_EQ(a->texto("accion"), "ELIMINAR_CLIENTE");
    EXPECT_EQ(a->texto("detalle"), "Eliminó al cliente 'Luna'");
    EXPECT_EQ(a->entero("entidad_id"), id);
    EXPECT_EQ(nombres(db->listar_clientes()), (QStringList{"Ana", "beto"}));
    EXPECT_EQ(nombres(db->listar_clientes_inactivos()), (QStringList{"Luna"}));
    EXPECT_TRUE(db->buscar_clientes("Luna").isEmpty());
    // Deactivating only clears the flag. The row stays readable by id, though the list and the
    // search leave it out.
    EXPECT_EQ(db->obtener_cliente(id)->entero("activo"), 0);
    EXPECT_RECHAZO(db->agregar_cliente("Luna", "5599999999"),
                   repetido("Luna", "5511111111", "ya se llama así", DADO_DE_BAJA));

    db->reactivar_cliente(id, "dueno");
    a = ultima_auditoria();
    EXPECT_EQ(a->texto("accion"), "REACTIVAR_CLIENTE");
    EXPECT_EQ(a->texto("detalle"), "Reactivó al cliente 'Luna'");
    EXPECT_EQ(db->obtener_cliente(id)->entero("activo"), 1);
    EXPECT_EQ(
        db->conn->escalar("SELECT saldo_pendiente FROM deudas_iniciales WHERE cliente_id = ?", {id})
            .toDouble(),
        120.5);
    EXPECT_TRUE(db->listar_clientes_inactivos().isEmpty());

    const qint64 auditorias = contar("auditoria");
    // Reactivating a missing customer is refused and leaves no audit row, while deactivating one
    // goes through and is recorded.
    EXPECT_RECHAZO(db->reactivar_cliente(999), "Ese cliente ya no existe.");
    EXPECT_EQ(contar("auditoria"), auditorias);
    // Deactivating a missing id changes nothing but leaves its audit row.
    db->eliminar_cliente(999, "dueno");
    // With no name to quote, the audit text falls back on the id.
    EXPECT_EQ(ultima_auditoria()->texto("detalle"), "Eliminó al cliente 'id 999'");
}

TEST_F(ConClientes, BuscarPorNombreTelefonoOCorreo)
{
    db->agregar_cliente("Luna Ñandú", "5511111111", "luna@correo.mx");
    db->agregar_cliente("beto", "5522222222", "b@x.mx");
    db->agregar_cliente("Ana Luna", "5533333333");
    struct Caso
    {
        const char *texto;
        QStringList esperado;
    };
    // Blank text lists everyone, and " luna " is trimmed before matching. A fragment is enough in
    // any of the three fields: "2222" matches inside a phone and "CORREO" inside a mail address,
    // whatever its case.
    const Caso casos[] = {
        {"", {"Ana Luna", "beto", "Luna Ñandú"}},
        {"   ", {"Ana Luna", "beto", "Luna Ñandú"}},
        {" luna ", {"Ana Luna", "Luna Ñandú"}},
        {"2222", {"beto"}},
        {"CORREO", {"Luna Ñandú"}},
        {"Ñandú", {"Luna Ñandú"}},
        // LIKE folds only ASCII letters: accented ones match only themselves.
        {"ñandú", {}},
        {"nandu", {}},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(nombres(db->buscar_clientes(c.texto)), c.esperado) << c.texto;
}

// A value holding a NUL byte goes into the sentence whole.
TEST_F(ConClientes, LaFraseConservaUnValorConNUL)
{
    // Joined from pieces because a plain C string would end at the NUL and lose the "A".
    const QString pais = QStringLiteral("C") + QChar(0) + QStringLiteral("A");
    try {
        db->agregar_cliente("Luna", "5512345678", "", "", 0, false, "", false, "", "", "", "", 0,
                            pais);
        // Reached only if the call did not throw; without it, an accepted country would let the
        // test pass.
        ADD_FAILURE() << "aceptó un país desconocido";
    } catch (const ErrorValidacion &e) {
        EXPECT_EQ(e.mensaje(), QStringLiteral("No se conoce el país del teléfono: '%1'.").arg(pais));
        // Looks at the end of the sentence on its own, so a message cut at the NUL fails however
        // the expected text above was built.
        EXPECT_TRUE(e.mensaje().endsWith(QStringLiteral("A'.")));
    }
}
