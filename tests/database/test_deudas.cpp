/*
 * Exercises the store's customer debts from capture to removal: single and batch entry, payments,
 * corrections, history and the customer's total. Apart from the date-key test, the tests act
 * through the `db` of the ConCredito fixture and read the result back from it, so both the answer
 * and the stored rows are checked. Many are tables of cases: an expected message means the call
 * must be refused and leave debts, history and audit as they were, and an empty message means it
 * must go through. Refusals are compared word for word by way of `rechazo`, which yields the error
 * text, or an empty text when nothing was thrown. Two tests open a second connection to the same
 * data, to pay or hold the write lock while a correction is under way.
 */
#include "comun/comun_credito.h"

#include <functional>
#include <thread>

namespace {

// Builds one row of a batch. The amount is a Registro rather than a double so that a case can pass
// a number, a text or null. The name given here serves the error messages; the stored debt shows
// the name of the customer record instead.
Registro capturada(qint64 cliente_id, const Registro &monto, const char *nota,
                   const char *nombre = "Lupita", const char *fecha = nullptr)
{
    Registro r = Registro::object();
    r["cliente_id"] = cliente_id;
    r["cliente"] = nombre;
    r["monto"] = monto;
    r["nota"] = nota;
    // With no date the key is left out altogether, which is how a batch row asks for today's date.
    if (fecha)
        r["fecha"] = fecha;
    return r;
}

// The sentence a stale correction is refused with; %1 takes the list of differences. It holds
// accented UTF-8 text, hence the QString::fromUtf8 where it is used.
const char *const CAMBIO_DE_DEUDA =
    "Esta deuda cambió mientras la tenías abierta (%1): seguramente llegó un abono o una "
    "corrección del teléfono. No se corrigió nada; vuelve a abrirla para ver cómo está ahora.";

} // namespace

// The key is compared as plain text, so every form of a date has to line up character by
// character. Blanks are trimmed, a bare day gains midnight and fractions of a second are cut,
// while a time without seconds stays as it is.
TEST(FechaParaOrdenar, LlevaTodoAUnaMismaForma)
{
    const std::pair<QString, QString> casos[] = {
        {"2026-05-10", "2026-05-10 00:00:00"},
        {"  2026-05-10 ", "2026-05-10 00:00:00"},
        {"2026-05-10 14:30:05", "2026-05-10 14:30:05"},
        {"2026-05-10 14:30:05.123456", "2026-05-10 14:30:05"},
        {"2026-05-10 14:30", "2026-05-10 14:30"},
        {"", ""},
        {QString(), ""},
    };
    for (const auto &[entrada, clave] : casos)
        EXPECT_EQ(fecha_para_ordenar(entrada), clave) << entrada.toStdString();
    // Qt treats a null QString and an empty one as equal, so the table above cannot tell them
    // apart; this line pins that a null input gives an empty key that is not null.
    EXPECT_FALSE(fecha_para_ordenar(QString()).isNull());
    // A bare day sorts with midnight, before any later time of that day.
    EXPECT_EQ(fecha_para_ordenar("2026-05-10"), fecha_para_ordenar("2026-05-10 00:00:00"));
    EXPECT_LT(fecha_para_ordenar("2026-05-10"), fecha_para_ordenar("2026-05-10 00:00:01"));
}

// One batch mixes the accepted forms: a number, a number given as text, a note with blanks around
// it, and rows with and without a date. Each id is then read back to see what was made of them.
TEST_F(ConCredito, LoteDeDeudasSeGuardaEntero)
{
    const qint64 ana = cliente("Ana Ruiz López");
    const qint64 beto = cliente("Beto Sánchez Mora");
    const QString hoy = hoy_texto();
    const QList<qint64> ids = db->registrar_deudas_iniciales(
        {capturada(ana, 150.005, "  Cuadernos y plumas  ", "Ana", "2026-03-01"),
         capturada(beto, 99.999, "Mochila"), capturada(ana, "12.5", "Copias")},
        "dueña");
    ASSERT_EQ(ids.size(), 3);
    // Ids rise in the order of the rows, so a caller can pair each returned id with the row it
    // came from.
    EXPECT_LT(ids[0], ids[1]);
    EXPECT_LT(ids[1], ids[2]);
    const auto uno = db->obtener_deuda_inicial(ids[0]);
    ASSERT_TRUE(uno);
    EXPECT_EQ(uno->numero("monto_original"), 150.0); // rounded to cents from the exact value
    EXPECT_EQ(uno->numero("saldo_pendiente"), 150.0);
    EXPECT_EQ(uno->texto("nota"), "Cuadernos y plumas");
    EXPECT_EQ(uno->texto("fecha"), "2026-03-01");
    // The row said "Ana"; the full name comes from the customer record through cliente_id.
    EXPECT_EQ(uno->texto("cliente"), "Ana Ruiz López");
    EXPECT_EQ(uno->texto("empleado_usuario"), "dueña");
    const auto dos = db->obtener_deuda_inicial(ids[1]);
    // 99.999 rounds up to 100.00, whereas 150.005 above goes down because its nearest binary value
    // lies just under the half cent.
    EXPECT_EQ(dos->numero("monto_original"), 100.0);
    EXPECT_EQ(dos->texto("fecha"), hoy); // no day given: today
    // The whole batch shares one capture time, even though the two debts have different dates of
    // their own.
    EXPECT_EQ(dos->texto("capturada_en"), uno->texto("capturada_en"));
    EXPECT_EQ(dos->texto("capturada_en").left(10), hoy);
    EXPECT_EQ(db->obtener_deuda_inicial(ids[2])->numero("monto_original"), 12.5);
    EXPECT_EQ(contar("correcciones_deuda"), 0);
    EXPECT_FALSE(db->obtener_deuda_inicial(4242));
}

// A batch is all or nothing. In the first case the bad row stands between two good ones, so saving
// row by row would leave one debt behind and the count would not be zero.
TEST_F(ConCredito, LoteDeDeudasRechazadoNoGuardaNada)
{
    const qint64 ana = cliente("Ana Ruiz López");
    // A debt for this customer is refused with the same words as one for an id that was never
    // there, such as 777.
    const qint64 baja = cliente("Carla Díaz Núñez", false);
    // The amount is zero so that the row is refused for it, and the message has to show '?' in
    // place of the missing name.
    Registro sin_nombre = capturada(ana, 0.0, "x");
    sin_nombre.erase("cliente");
    // A row without the amount key must be refused like a zero amount, not fail in some other way.
    Registro sin_monto = capturada(ana, nullptr, "x", "Ana");
    sin_monto.erase("monto");
    // `mensaje` is the complete expected text. Amounts are judged after rounding to cents: 0.004
    // becomes 0.00 and is refused just as 0 and -3 are.
    struct Caso
    {
        QList<Registro> items;
        QString mensaje;
    };
    const Caso casos[] = {
        {{}, "No hay ninguna deuda que guardar."},
        {{capturada(ana, 10.0, "ok"), capturada(baja, 20.0, "ok", "Carla"),
          capturada(ana, 5.0, "ok")},
         QStringLiteral("El cliente de uno de los renglones ya no existe (id %1).").arg(baja)},
        {{capturada(ana, 10.0, "ok"), capturada(777, 20.0, "ok")},
         "El cliente de uno de los renglones ya no existe (id 777)."},
        {{capturada(ana, 10.0, "ok"), capturada(ana, 0.0, "ok", "Ana")},
         "El monto de 'Ana' debe ser mayor a cero."},
        {{capturada(ana, -3.0, "ok", "Ana")}, "El monto de 'Ana' debe ser mayor a cero."},
        {{capturada(ana, 0.004, "ok", "Ana")}, "El monto de 'Ana' debe ser mayor a cero."},
        {{capturada(ana, "mucho", "ok", "Ana")}, "El monto de 'Ana' debe ser mayor a cero."},
        {{sin_monto}, "El monto de 'Ana' debe ser mayor a cero."},
        {{sin_nombre}, "El monto de '?' debe ser mayor a cero."},
        {{capturada(ana, 10.0, "   ", "Ana")},
         "Escribe de qué viene la deuda de 'Ana': sin eso, después nadie sabe qué se llevó."},
    };
    for (const Caso &c : casos) {
        EXPECT_EQ(rechazo([&] { db->registrar_deudas_iniciales(c.items, "dueña"); }), c.mensaje);
        EXPECT_EQ(contar("deudas_iniciales"), 0) << c.mensaje.toStdString();
        // The cases share one connection, so a transaction left open by one refusal would carry
        // over into the next case.
        EXPECT_FALSE(db->conn->en_transaccion());
    }
}

// A debt captured on a phone may bring its earlier corrections. They only carry the values before
// each change, so the values after it are worked out: each correction ends where the next one
// begins, and the last ends at the debt as delivered.
TEST_F(ConCredito, LaCapturaTraeSusCorreccionesDelTelefono)
{
    const qint64 ana = cliente("Ana Ruiz López");
    Registro item = capturada(ana, 180.0, "Uniforme completo", "Ana", "2026-05-12");
    item["origen"] = "Teléfono de Rosa";
    item["uuid"] = "op-1234-5678";
    // Three entries give two history rows, because the one that is not a record is skipped without
    // refusing the debt. The amount "no sé" and the empty date test what happens to values that
    // cannot be used.
    item["correcciones"] = Registro::array(
        {Registro{{"fecha", "2026-05-12 10:00:00"},
                  {"motivo", " Eran dos playeras "},
                  {"antes", {{"monto", 100.004}, {"nota", " Uniforme "}, {"fecha", "2026-05-11"}}}},
         "no es un registro",
         Registro{{"fecha", ""},
                  {"antes", {{"monto", "no sé"}, {"nota", "Uniforme y playeras"}}}}});
    const qint64 id = db->registrar_deudas_iniciales({item}, "dueña").at(0);
    const Filas filas = db->listar_correcciones_deuda(std::nullopt, id);
    ASSERT_EQ(filas.size(), 2);
    // The second correction has no date and takes the capture time, so its place next to the fixed
    // date of the first depends on the clock. The rows are told apart by their reason instead of
    // their position.
    const bool al_reves = filas[0].texto("motivo") == "Eran dos playeras";
    const Fila &primera = filas[al_reves ? 0 : 1];
    const Fila &segunda = filas[al_reves ? 1 : 0];
    EXPECT_EQ(primera.texto("fecha"), "2026-05-12 10:00:00");
    EXPECT_EQ(primera.texto("motivo"), "Eran dos playeras");
    EXPECT_EQ(primera.numero("monto_antes"), 100.0);
    // No balance was sent: it is taken to be the same as the amount, 100.004 rounded to 100.00.
    EXPECT_EQ(primera.numero("saldo_antes"), 100.0);
    EXPECT_EQ(primera.texto("nota_antes"), "Uniforme");
    EXPECT_EQ(primera.texto("fecha_antes"), "2026-05-11");
    // It ends where the second one began.
    EXPECT_TRUE(primera.es_nulo("monto_despues"));
    // "no sé" is no number, so the amount and balance it would have given stay null rather than
    // turning into zero, which would read as a debt wiped out.
    EXPECT_TRUE(primera.es_nulo("saldo_despues"));
    EXPECT_EQ(primera.texto("nota_despues"), "Uniforme y playeras");
    EXPECT_EQ(primera.texto("fecha_despues"), "");
    // The last one ends at the values delivered.
    EXPECT_EQ(segunda.texto("fecha"), db->obtener_deuda_inicial(id)->texto("capturada_en"));
    EXPECT_EQ(segunda.texto("motivo"), "");
    // The same unusable amount seen from the other side: the end of the first correction and the
    // start of the second are both unknown.
    EXPECT_TRUE(segunda.es_nulo("monto_antes"));
    EXPECT_EQ(segunda.numero("monto_despues"), 180.0);
    EXPECT_EQ(segunda.numero("saldo_despues"), 180.0);
    EXPECT_EQ(segunda.texto("nota_despues"), "Uniforme completo");
    EXPECT_EQ(segunda.texto("fecha_despues"), "2026-05-12");
    for (const Fila &f : filas) {
        // "dueña" saved the batch but did not make these corrections, so no employee is put on
        // them; the device and the uuid of the capture are copied to each row.
        EXPECT_TRUE(f.es_nulo("empleado_usuario"));
        EXPECT_EQ(f.texto("origen"), "Teléfono de Rosa");
        EXPECT_EQ(f.texto("uuid"), "op-1234-5678");
        EXPECT_EQ(f.entero("cliente_id"), ana);
        EXPECT_EQ(f.texto("nota_actual"), "Uniforme completo");
    }
    // Without a device the origin is the shop.
    Registro local = capturada(ana, 10.0, "Lápiz");
    local["correcciones"] = Registro::array({Registro{{"antes", {{"monto", 12}}}}});
    const qint64 otra = db->registrar_deudas_iniciales({local}).at(0);
    const Filas f = db->listar_correcciones_deuda(std::nullopt, otra);
    ASSERT_EQ(f.size(), 1);
    EXPECT_EQ(f[0].texto("origen"), "tienda");
    EXPECT_TRUE(f[0].es_nulo("uuid"));
}

// A debt entered alone follows the rules of the batch, but its messages do not quote a customer
// name, since there is only one row to speak of.
TEST_F(ConCredito, DeudaSueltaConSusMensajes)
{
    const qint64 ana = cliente("Ana Ruiz López");
    const qint64 baja = cliente("Carla Díaz Núñez", false);
    struct Caso
    {
        qint64 cliente;
        // An absent amount is refused with the same message as zero.
        std::optional<double> monto;
        QString nota;
        QString mensaje;
    };
    const Caso casos[] = {
        {ana, 0.0, "x", "El monto de la deuda debe ser mayor a cero."},
        {ana, std::nullopt, "x", "El monto de la deuda debe ser mayor a cero."},
        {ana, 0.004, "x", "El monto de la deuda debe ser mayor a cero."},
        {ana, 10.0, "  ",
         "Escribe de qué viene la deuda: sin eso, después nadie sabe qué se llevó."},
        {baja, 10.0, "x", "El cliente seleccionado no existe."},
        {999, 10.0, "x", "El cliente seleccionado no existe."},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(rechazo([&] { db->registrar_deuda_inicial(c.cliente, c.monto, "", c.nota); }),
                  c.mensaje);
    EXPECT_EQ(contar("deudas_iniciales"), 0);
    // 45.678 is stored as 45.68, and the date keeps its time of day once the blanks around it are
    // gone.
    const qint64 id =
        db->registrar_deuda_inicial(ana, 45.678, " 2026-05-10 14:00:00 ", " Tijeras ", "dueña");
    const auto d = db->obtener_deuda_inicial(id);
    EXPECT_EQ(d->numero("monto_original"), 45.68);
    EXPECT_EQ(d->texto("fecha"), "2026-05-10 14:00:00");
    EXPECT_EQ(d->texto("nota"), "Tijeras");
}

// Order is by date first and by customer name within the same date. Zoe's debt is created before
// Ana's on the same day, so sorting by id would give d1 before d2 and fail.
TEST_F(ConCredito, ListaDeDeudasPorFechaYNombre)
{
    const qint64 zoe = cliente("Zoe Ávila Paz");
    const qint64 ana = cliente("Ana Ruiz López");
    const qint64 baja = cliente("Beto Sánchez Mora");
    const qint64 d1 = deuda(zoe, 10.0, "2026-05-10");
    const qint64 d2 = deuda(ana, 10.0, "2026-05-10");
    const qint64 d3 = deuda(baja, 10.0, "2026-05-09 18:00:00");
    const qint64 d4 = deuda(ana, 10.0, "2026-05-11");
    // The customer is switched off only after the debt exists, which is the situation the listing
    // has to cope with.
    escribir("UPDATE clientes SET activo = 0 WHERE id = ?", {baja});
    db->registrar_abono_deuda_inicial(d4, 10.0);

    QList<qint64> ids;
    for (const Fila &f : db->listar_deudas_iniciales())
        ids << f.entero("id");
    // A deactivated customer's debt is still listed; the paid one is not.
    EXPECT_EQ(ids, (QList<qint64>{d3, d2, d1}));
    // Passing false brings back the settled debts too: the three pending ones and d4.
    EXPECT_EQ(db->listar_deudas_iniciales(std::nullopt, false).size(), 4);
    const Filas de_ana = db->listar_deudas_iniciales(ana, false);
    ASSERT_EQ(de_ana.size(), 2);
    EXPECT_EQ(de_ana[0].texto("cliente"), "Ana Ruiz López");
    EXPECT_TRUE(de_ana[0].contiene("capturada_en"));
}

// A payment may exceed the balance by one cent: 100.01 against 100.00 is taken and leaves 0.00,
// not -0.01, while 100.02 is refused. A balance of 0.005 already counts as settled.
TEST_F(ConCredito, AbonoAUnaDeuda)
{
    const qint64 ana = cliente();
    struct Caso
    {
        double saldo;
        std::optional<double> monto;
        QString metodo;
        // The balance expected after an accepted payment; refused cases do not use it.
        double queda;
        QString mensaje;
    };
    const Caso casos[] = {
        {100.0, 100.01, "Efectivo", 0.0, ""},
        {100.0, 100.02, "Efectivo", 0.0,
         "El abono ($100.02) no puede ser mayor a lo que se debe ($100.00)."},
        {2500.0, 1234.5, "Tarjeta", 1265.5, ""},
        {100.0, 0.0, "Efectivo", 0.0, "El monto del abono debe ser mayor a cero."},
        {100.0, std::nullopt, "Efectivo", 0.0, "El monto del abono debe ser mayor a cero."},
        {0.005, 1.0, "Efectivo", 0.0, "Esa deuda ya está saldada."},
        {100.0, 1.0, "Abonos", 0.0, "Método de pago inválido: Abonos"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.mensaje.toStdString());
        const qint64 d = deuda(ana, 3000.0, "2026-05-01");
        // The balance is written straight into the table because a value such as 0.005 cannot be
        // reached through amounts rounded to cents.
        escribir("UPDATE deudas_iniciales SET saldo_pendiente = ? WHERE id = ?", {c.saldo, d});
        if (c.mensaje.isEmpty()) {
            EXPECT_DOUBLE_EQ(db->registrar_abono_deuda_inicial(d, c.monto, c.metodo, "caja1"),
                             c.queda);
            EXPECT_DOUBLE_EQ(saldo_deuda(d), c.queda);
            const Filas a = db->listar_abonos_deuda_inicial(d);
            ASSERT_EQ(a.size(), 1);
            // The payment is stored as handed over, 100.01 included, and is not trimmed to the
            // balance it covered.
            EXPECT_DOUBLE_EQ(a[0].numero("monto"), *c.monto);
            EXPECT_EQ(a[0].texto("metodo_pago"), c.metodo);
            EXPECT_EQ(a[0].texto("empleado_usuario"), "caja1");
        } else {
            EXPECT_EQ(rechazo([&] { db->registrar_abono_deuda_inicial(d, c.monto, c.metodo); }),
                      c.mensaje);
            // A refusal must leave the balance exactly as it was set and record no payment.
            EXPECT_DOUBLE_EQ(saldo_deuda(d), c.saldo);
            EXPECT_TRUE(db->listar_abonos_deuda_inicial(d).isEmpty());
        }
    }
    EXPECT_EQ(rechazo([&] { db->registrar_abono_deuda_inicial(4242, 1.0); }),
              "Esa deuda ya no existe.");
}

// A debt of 900 with 300 paid, corrected to several totals.
TEST_F(ConCredito, CorregirUnaDeudaConAbonos)
{
    const qint64 ana = cliente("Ana Ruiz López");
    struct Caso
    {
        double monto;
        // Expected balance after the correction; it means nothing in the cases that carry a
        // message.
        double saldo;
        QString mensaje;
    };
    const Caso casos[] = {
        {250.0, 0, "El monto no puede quedar por debajo de lo ya abonado ($300.00)."},
        {299.99, 0, "El monto no puede quedar por debajo de lo ya abonado ($300.00)."},
        {299.996, 0.0, ""}, // 300.00 once rounded to cents
        {300.0, 0.0, ""},
        {1000.0, 700.0, ""},
        {1234.567, 934.57, ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.monto);
        const qint64 d = deuda(ana, 900.0, "2026-05-10", "Lista escolar");
        db->registrar_abono_deuda_inicial(d, 300.0);
        // Accepted cases leave audit rows in the database the loop shares, so the count is taken
        // anew before each attempt instead of being compared with zero.
        const qint64 auditorias = db->contar_auditoria();
        if (!c.mensaje.isEmpty()) {
            EXPECT_EQ(rechazo([&] {
                          db->editar_deuda_inicial(d, c.monto, "Lista escolar", "", "Mal sumada",
                                                   "dueña");
                      }),
                      c.mensaje);
            EXPECT_DOUBLE_EQ(db->obtener_deuda_inicial(d)->numero("monto_original"), 900.0);
            EXPECT_EQ(db->listar_correcciones_deuda(std::nullopt, d).size(), 0);
            EXPECT_EQ(db->contar_auditoria(), auditorias);
            continue;
        }
        // The empty date means "keep the stored one", as the `despues` record shows. Note and
        // reason are sent with blanks around them and must come back trimmed.
        const Registro r =
            db->editar_deuda_inicial(d, c.monto, " Lista escolar ", "", " Mal sumada ", "dueña");
        const double monto = redondear2(c.monto);
        EXPECT_EQ(r["deuda_id"], d);
        EXPECT_EQ(r["cliente_id"], ana);
        EXPECT_EQ(r["abonado"], 300.0);
        // Whole records are compared, so a missing or an additional key would fail as well as a
        // wrong value.
        EXPECT_EQ(r["antes"], (Registro{{"monto", 900.0},
                                        {"saldo", 600.0},
                                        {"nota", "Lista escolar"},
                                        {"fecha", "2026-05-10"}}));
        EXPECT_EQ(r["despues"], (Registro{{"monto", monto},
                                          {"saldo", c.saldo},
                                          {"nota", "Lista escolar"},
                                          {"fecha", "2026-05-10"}}));
        // The stored row must agree with the returned record. The paid part is compared in whole
        // cents because a difference such as 1234.57 − 934.57 need not be exactly 300 in binary.
        const auto guardada = db->obtener_deuda_inicial(d);
        EXPECT_EQ(guardada->numero("monto_original"), monto);
        EXPECT_EQ(guardada->numero("saldo_pendiente"), c.saldo);
        // What was paid never changes.
        EXPECT_EQ(
            a_centavos(guardada->numero("monto_original") - guardada->numero("saldo_pendiente")),
            30000);
        const Filas k = db->listar_correcciones_deuda(std::nullopt, d);
        ASSERT_EQ(k.size(), 1);
        // The returned id leads to the history row written for this very correction.
        EXPECT_EQ(k[0].entero("id"), r["correccion_id"].get<qint64>());
        EXPECT_EQ(k[0].texto("motivo"), "Mal sumada");
        EXPECT_EQ(k[0].texto("origen"), "tienda");
        EXPECT_EQ(k[0].texto("empleado_usuario"), "dueña");
        EXPECT_EQ(k[0].numero("saldo_antes"), 600.0);
        EXPECT_EQ(k[0].numero("saldo_despues"), c.saldo);
        // The newest audit entry comes first, so index 0 belongs to the correction just made even
        // after earlier cases.
        const Fila a = db->listar_auditoria().at(0);
        EXPECT_EQ(a.texto("accion"), "EDITAR_DEUDA_ANTERIOR");
        EXPECT_EQ(a.texto("entidad"), "deuda_inicial");
        EXPECT_EQ(a.entero("entidad_id"), d);
        EXPECT_EQ(a.texto("empleado_usuario"), "dueña");
        EXPECT_EQ(
            a.texto("detalle"),
            QStringLiteral("Deuda anterior #%1: $900.00 → %2 (debe %3) · motivo: Mal sumada · "
                           "desde tienda")
                .arg(d)
                .arg(formato_dinero(monto), formato_dinero(c.saldo)));
    }
}

// Each case breaks one rule and the debt must come out unchanged. Changing nothing is refused too,
// so history rows always stand for a real difference in amount, note or date in these cases.
TEST_F(ConCredito, CorreccionRechazadaNoCambiaNada)
{
    const qint64 ana = cliente();
    const qint64 d = deuda(ana, 500.0, "2026-05-10 00:00:00", "Libros");
    const qint64 pagada = deuda(ana, 50.0, "2026-05-10");
    db->registrar_abono_deuda_inicial(pagada, 50.0);
    struct Caso
    {
        qint64 deuda;
        // A QVariant lets a case send a text or no value at all. Both are "not a number", whereas
        // 0.004 is a number that rounds to zero and gets the other message.
        QVariant monto;
        QString nota;
        QString fecha;
        QString motivo;
        QString mensaje;
    };
    // The date cases cover a foreign layout, a day that is not in the calendar and an hour out of
    // range. In the last case "2026-05-10" equals the stored "2026-05-10 00:00:00", since a bare
    // day stands for midnight.
    const Caso casos[] = {
        {4242, 10.0, "x", "", "y", "Esa deuda ya no existe."},
        {pagada, 10.0, "x", "", "y",
         "Esa deuda ya quedó pagada en la tienda: ya no se puede corregir."},
        {d, "quinientos", "Libros", "", "y", "El monto de la deuda no es un número."},
        {d, QVariant(), "Libros", "", "y", "El monto de la deuda no es un número."},
        {d, 0.004, "Libros", "", "y", "El monto de la deuda debe ser mayor a cero."},
        {d, 450.0, " ", "", "y",
         "Escribe de qué viene la deuda: sin eso, después nadie sabe qué se llevó."},
        {d, 450.0, "Libros", "", " ",
         "Escribe el motivo de la corrección: sin eso, nadie le puede explicar al cliente por qué "
         "cambió lo que debe."},
        {d, 450.0, "Libros", "10/05/2026", "y",
         "La fecha de la deuda no se entiende: «10/05/2026»."},
        {d, 450.0, "Libros", "2026-02-30", "y",
         "La fecha de la deuda no se entiende: «2026-02-30»."},
        {d, 450.0, "Libros", "2026-05-11 25:00:00", "y",
         "La fecha de la deuda no se entiende: «2026-05-11 25:00:00»."},
        // Same total (within half a cent), same note and the same instant: nothing to correct.
        {d, 500.004, " Libros ", "", "y",
         "No hay nada que corregir: el monto, de qué viene y la fecha quedaron igual."},
        {d, 500.0, "Libros", "2026-05-10", "y",
         "No hay nada que corregir: el monto, de qué viene y la fecha quedaron igual."},
    };
    for (const Caso &c : casos) {
        EXPECT_EQ(rechazo([&] {
                      db->editar_deuda_inicial(c.deuda, c.monto, c.nota, c.fecha, c.motivo,
                                               "dueña");
                  }),
                  c.mensaje);
        EXPECT_FALSE(db->conn->en_transaccion());
    }
    const auto guardada = db->obtener_deuda_inicial(d);
    EXPECT_EQ(guardada->numero("monto_original"), 500.0);
    EXPECT_EQ(guardada->texto("fecha"), "2026-05-10 00:00:00");
    EXPECT_EQ(contar("correcciones_deuda"), 0);
    // Zero even though a payment was made above: payments to a debt do not write audit rows.
    EXPECT_EQ(db->contar_auditoria(), 0);

    // A new date is stored as written, trimmed; the stored one stays when it is the same instant.
    db->editar_deuda_inicial(d, 500.0, "Libros", " 2026-05-09 ", "Era el sábado", "dueña");
    EXPECT_EQ(db->obtener_deuda_inicial(d)->texto("fecha"), "2026-05-09");
    // The changed amount lets this one through, and the date, being the same instant as the stored
    // one, does not replace the shorter text.
    db->editar_deuda_inicial(d, 510.0, "Libros", "2026-05-09 00:00:00", "Faltó un libro");
    EXPECT_EQ(db->obtener_deuda_inicial(d)->texto("fecha"), "2026-05-09");
}

// Someone else paid while the debt was open for correction.
TEST_F(ConCredito, CorreccionDeUnaDeudaQueCambioEnMedio)
{
    const qint64 ana = cliente();
    const qint64 d = deuda(ana, 500.0, "2026-05-10", "Libros de texto");
    const Fila vista = *db->obtener_deuda_inicial(d);
    // Holds the four values that can be compared, under the same keys as the `antes` and `despues`
    // records.
    Registro esperado = Registro::object();
    esperado["monto"] = vista.numero("monto_original");
    esperado["saldo"] = vista.numero("saldo_pendiente");
    esperado["nota"] = a_std(vista.texto("nota"));
    esperado["fecha"] = a_std(vista.texto("fecha"));

    {
        auto otra = otra_conexion(); // the collections exchange, on its own connection
        otra->registrar_abono_deuda_inicial(d, 100.0, "Efectivo", "cobrador");
    }
    const qint64 auditorias = db->contar_auditoria();
    // Caught by hand rather than through `rechazo` because the type of the exception matters here
    // as well as its text.
    try {
        db->editar_deuda_inicial(d, 450.0, "Libros de texto", "", "Le cobré de más", "dueña",
                                 "tienda", QString(), esperado);
        ADD_FAILURE() << "se corrigió sobre lo que ya no era";
    } catch (const DeudaCambiada &e) {
        // Only the balance is named: the payment took it from 500 to 400, and total, note and date
        // still match.
        EXPECT_EQ(e.mensaje(), QString::fromUtf8(CAMBIO_DE_DEUDA).arg("lo que debe ya es $400.00"));
    }
    const auto ahora = db->obtener_deuda_inicial(d);
    EXPECT_EQ(ahora->numero("monto_original"), 500.0);
    EXPECT_EQ(ahora->numero("saldo_pendiente"), 400.0);
    EXPECT_EQ(contar("correcciones_deuda"), 0);
    EXPECT_EQ(db->contar_auditoria(), auditorias);
    EXPECT_FALSE(db->conn->en_transaccion());

    // Opened again, the same correction goes through.
    esperado["saldo"] = 400.0;
    const Registro r = db->editar_deuda_inicial(d, 450.0, "Libros de texto", "", "Le cobré de más",
                                                "dueña", "tienda", QString(), esperado);
    // The payment made in between is respected: 450 less the 100 already paid leaves 350.
    EXPECT_EQ(r["despues"]["saldo"], 350.0);
}

// Only the keys present in `esperado` are compared. Amounts match to the cent, notes without their
// outer blanks and dates without fractions of a second, which is why the first case counts as
// equal.
TEST_F(ConCredito, CadaDiferenciaConLoQueSeVioSeNombra)
{
    const qint64 ana = cliente();
    const qint64 d = deuda(ana, 1500.0, "2026-05-10 09:30:00", " Uniformes ");
    struct Caso
    {
        Registro esperado;
        // The text that fills %1 of the refusal; empty when the correction must go through.
        // Differences appear in a fixed order, total, balance, note and date, joined by
        // semicolons, and not in the order the case lists them.
        QString diferencias;
    };
    const Caso casos[] = {
        {{{"monto", 1500.004},
          {"saldo", 1499.996},
          {"nota", "Uniformes  "},
          {"fecha", "2026-05-10 09:30:00.5"}},
         ""},
        {{{"monto", 1400}}, "el total ya es $1,500.00"},
        {{{"monto", "mil"}}, "el total ya es $1,500.00"},
        {{{"saldo", nullptr}}, "lo que debe ya es $1,500.00"},
        {{{"nota", "Playeras"}}, "de qué viene ya dice «Uniformes»"},
        {{{"fecha", "2026-05-10"}}, "la fecha ya es 2026-05-10"},
        {{{"fecha", "2026-05-10"}, {"nota", "Playeras"}, {"saldo", 1.0}, {"monto", 1.0}},
         "el total ya es $1,500.00; lo que debe ya es $1,500.00; de qué viene ya dice "
         "«Uniformes»; la fecha ya es 2026-05-10"},
    };
    for (const Caso &c : casos) {
        // DeudaCambiada is passed on so that `rechazo` can return its text; its handler stands
        // first so that the general one cannot take it. Another ErrorValidacion fails the test,
        // since callers could not tell it from a bad value.
        const QString m = rechazo([&] {
            try {
                db->editar_deuda_inicial(d, 1600.0, "Uniformes", "", "Faltaba el suéter", "dueña",
                                         "tienda", QString(), c.esperado);
            } catch (const DeudaCambiada &) {
                throw;
            } catch (const ErrorValidacion &e) {
                ADD_FAILURE() << "no es DeudaCambiada: " << e.what();
            }
        });
        EXPECT_EQ(m, c.diferencias.isEmpty()
                         ? QString()
                         : QString::fromUtf8(CAMBIO_DE_DEUDA).arg(c.diferencias))
            << c.esperado.dump();
        // The accepted case raised the total to 1600; without this reset the later cases would
        // read $1,600.00 where they expect $1,500.00.
        if (m.isEmpty()) // the matching one went through: put it back for the next case
            escribir("UPDATE deudas_iniciales SET monto_original = 1500, "
                     "saldo_pendiente = 1500 WHERE id = ?",
                     {d});
    }
    // The test of what was seen comes before the test of the new values.
    EXPECT_EQ(rechazo([&] {
                  db->editar_deuda_inicial(d, "x", "", "", "", QString(), "tienda", QString(),
                                           Registro{{"monto", 1.0}});
              }),
              QString::fromUtf8(CAMBIO_DE_DEUDA).arg("el total ya es $1,500.00"));
}

// A correction made on a phone and applied at the shop involves two parties: the history row shows
// the device and its uuid with no employee, and the audit row shows who applied it.
TEST_F(ConCredito, CorreccionTraidaDelTelefono)
{
    const qint64 ana = cliente();
    const qint64 d = deuda(ana, 200.0, "2026-05-10", "Copias");
    // The empty Registro means there is nothing to compare with, so the stale check does not
    // apply. The last argument is the user for the audit alone.
    db->editar_deuda_inicial(d, 250.0, "Copias a color", "2026-05-11 08:15:00", "Eran a color",
                             QString(), "Teléfono de Rosa", "op-9", Registro(), "dueña");
    const Fila k = db->listar_correcciones_deuda(ana).at(0);
    EXPECT_TRUE(k.es_nulo("empleado_usuario"));
    EXPECT_EQ(k.texto("origen"), "Teléfono de Rosa");
    EXPECT_EQ(k.texto("uuid"), "op-9");
    EXPECT_EQ(k.texto("fecha_despues"), "2026-05-11 08:15:00");
    const Fila a = db->listar_auditoria().at(0);
    EXPECT_EQ(a.texto("empleado_usuario"), "dueña"); // who applied it at the shop
    EXPECT_EQ(a.texto("detalle"),
              QStringLiteral("Deuda anterior #%1: $200.00 → $250.00 (debe $250.00) · motivo: Eran "
                             "a color · desde Teléfono de Rosa")
                  .arg(d));
}

// Removing a debt deletes its row but keeps a trace: a history row that goes from the old values
// to zero, and an audit entry. A debt with payments cannot be removed.
TEST_F(ConCredito, QuitarUnaDeuda)
{
    const qint64 ana = cliente("Ana Ruiz López");
    const qint64 con_abono = deuda(ana, 80.0, "2026-05-01", "Colores");
    db->registrar_abono_deuda_inicial(con_abono, 10.0);
    // This debt has the highest id when it is removed, so numbering from the largest id left would
    // hand it out again. The last check rules that out, as history and audit rows go on naming it.
    const qint64 d = deuda(ana, 1250.5, "2026-05-02 10:00:00", "Mochila");

    // The id does not exist either, yet the message is about the blank reason: the reason is
    // checked before the debt is looked up.
    EXPECT_EQ(rechazo([&] { db->eliminar_deuda_inicial(4242, "dueña", "  "); }),
              "Escribe por qué se quita la deuda: queda registrado y se ve en el historial del "
              "cliente.");
    EXPECT_EQ(rechazo([&] { db->eliminar_deuda_inicial(4242, "dueña", "Repetida"); }),
              "Esa deuda ya no existe.");
    EXPECT_EQ(rechazo([&] { db->eliminar_deuda_inicial(con_abono, "dueña", "Repetida"); }),
              Database::_DEUDA_CON_ABONOS);
    EXPECT_TRUE(db->obtener_deuda_inicial(con_abono));
    EXPECT_EQ(contar("correcciones_deuda"), 0);

    EXPECT_EQ(db->eliminar_deuda_inicial(d, "dueña", " Se capturó dos veces "), 1);
    EXPECT_FALSE(db->obtener_deuda_inicial(d));
    // The history is still found through the customer, although the debt it refers to is no longer
    // there.
    const Filas k = db->listar_correcciones_deuda(ana);
    ASSERT_EQ(k.size(), 1);
    EXPECT_EQ(k[0].entero("deuda_id"), d);
    EXPECT_EQ(k[0].texto("origen"), "tienda");
    EXPECT_EQ(k[0].texto("empleado_usuario"), "dueña");
    EXPECT_EQ(k[0].texto("motivo"), "Se capturó dos veces");
    EXPECT_EQ(k[0].numero("monto_antes"), 1250.5);
    EXPECT_EQ(k[0].numero("saldo_antes"), 1250.5);
    EXPECT_EQ(k[0].numero("monto_despues"), 0.0);
    EXPECT_EQ(k[0].numero("saldo_despues"), 0.0);
    EXPECT_EQ(k[0].texto("nota_antes"), "Mochila");
    // A fixed note marks the row as a removal, setting it apart from a correction of the amount;
    // the date stays the same on both sides.
    EXPECT_EQ(k[0].texto("nota_despues"), Database::NOTA_DE_DEUDA_QUITADA);
    EXPECT_EQ(k[0].texto("fecha_antes"), "2026-05-02 10:00:00");
    EXPECT_EQ(k[0].texto("fecha_despues"), "2026-05-02 10:00:00");
    EXPECT_TRUE(k[0].es_nulo("nota_actual")); // the debt is gone
    const Fila a = db->listar_auditoria().at(0);
    EXPECT_EQ(a.texto("accion"), "ELIMINAR_DEUDA_ANTERIOR");
    EXPECT_EQ(a.texto("entidad"), "deuda_inicial");
    EXPECT_EQ(a.entero("entidad_id"), d);
    EXPECT_EQ(a.texto("detalle"),
              QStringLiteral("Deuda anterior #%1 de Ana Ruiz López: $1,250.50 «Mochila» · motivo: "
                             "Se capturó dos veces")
                  .arg(d));
    // The number is not given again.
    EXPECT_GT(deuda(ana, 5.0, "2026-05-03"), d);
}

TEST_F(ConCredito, QuitarUnaDeudaQueLaBaseRechaza)
{
    // The database refuses the removal on its own (as the foreign key of a payment would):
    // the same sentence, and nothing is written.
    const qint64 ana = cliente();
    const qint64 d = deuda(ana, 80.0, "2026-05-01");
    // The debt has no payments, so the program's own check lets it pass and the refusal comes from
    // the DELETE itself.
    db->conn->ejecutar_script("CREATE TRIGGER no_borrar BEFORE DELETE ON deudas_iniciales "
                              "BEGIN SELECT RAISE(ABORT, 'tiene abonos'); END");
    EXPECT_EQ(rechazo([&] { db->eliminar_deuda_inicial(d, "dueña", "Repetida"); }),
              Database::_DEUDA_CON_ABONOS);
    EXPECT_TRUE(db->obtener_deuda_inicial(d));
    // In SQLite, RAISE(ABORT) undoes the failing statement but leaves the transaction open.
    // Anything written earlier in it goes away only if the whole transaction is rolled back, which
    // these checks confirm.
    EXPECT_EQ(contar("correcciones_deuda"), 0);
    EXPECT_EQ(db->contar_auditoria(), 0);
    EXPECT_FALSE(db->conn->en_transaccion());
}

TEST_F(ConCredito, HistorialDeCorrecciones)
{
    const qint64 ana = cliente("Ana Ruiz López");
    const qint64 beto = cliente("Beto Sánchez Mora");
    const qint64 d1 = deuda(ana, 100.0, "2026-05-01", "Uno");
    const qint64 d2 = deuda(beto, 100.0, "2026-05-01", "Dos");
    db->editar_deuda_inicial(d1, 110.0, "Uno", "", "a");
    db->editar_deuda_inicial(d1, 120.0, "Uno y medio", "", "b");
    db->editar_deuda_inicial(d2, 130.0, "Dos", "", "c");
    // Giving every row the same time takes the date out of the ordering, so what remains to be
    // seen is how ties are broken.
    escribir("UPDATE correcciones_deuda SET fecha = '2026-05-05 10:00:00'");
    const Filas de_ana = db->listar_correcciones_deuda(ana);
    ASSERT_EQ(de_ana.size(), 2);
    EXPECT_EQ(de_ana[0].texto("motivo"), "b"); // same time: the later row first
    EXPECT_EQ(de_ana[0].texto("nota_actual"), "Uno y medio");
    EXPECT_EQ(db->listar_correcciones_deuda().size(), 3);
    // The third argument limits how many rows come back.
    EXPECT_EQ(db->listar_correcciones_deuda(std::nullopt, std::nullopt, 1).size(), 1);
    // Both filters must hold at once: d1 is Ana's debt, so asking for it under Beto finds nothing.
    EXPECT_EQ(db->listar_correcciones_deuda(beto, d1).size(), 0);
}

// The total joins pending credit sales and earlier debts of one customer: for Ana 0.10 + 0.20 +
// 800.00, for Beto 70.00 + 50.00. Comparison is exact, with no tolerance for binary remainders.
TEST_F(ConCredito, LoQueDebeUnCliente)
{
    const qint64 ana = cliente();
    const qint64 beto = cliente("Beto Sánchez Mora");
    EXPECT_EQ(db->adeudo_total_cliente(ana), 0.0);
    venta_a_credito(ana, 100.0, 99.9, "2026-05-01 10:00:00"); // 0.10
    venta_a_credito(ana, 100.0, 99.8, "2026-05-01 11:00:00"); // 0.20
    const qint64 casi = venta_a_credito(ana, 100.0, 0, "2026-05-01 12:00:00");
    // A leftover of half a cent must not show in the total, in line with a debt of 0.005 being
    // treated as settled.
    escribir("UPDATE ventas SET saldo_pendiente = 0.005 WHERE id = ?", {casi});
    deuda(ana, 800.0, "2026-04-01");
    deuda(beto, 50.0, "2026-04-01");
    venta_a_credito(beto, 70.0, 0.0, "2026-05-01 10:00:00");
    EXPECT_EQ(db->adeudo_total_cliente(ana), 800.3); // exactly, not 800.30000000000007
    EXPECT_EQ(db->adeudo_total_cliente(beto), 120.0);
}

// With the write lock held by another connection, both operations must end in an error that
// identifies itself as a lock, and leave the debt untouched.
TEST_F(ConCredito, CorregirYQuitarEsperanElCandado)
{
    const qint64 ana = cliente();
    const qint64 d = deuda(ana, 100.0, "2026-05-01");
    auto otra = otra_conexion();
    // The lock lasts until the commit further down, so both attempts run against it.
    auto candado = otra->_escritura_inmediata();

    // The correction waits the full busy time before it gives up.
    QElapsedTimer reloj;
    reloj.start();
    try {
        db->editar_deuda_inicial(d, 90.0, "Cuaderno", "", "Descuento");
        ADD_FAILURE() << "se corrigió sin el candado";
    } catch (const ErrorBaseDatos &e) {
        EXPECT_TRUE(e.es_bloqueo());
    }
    // Checked only from below: an attempt that gave up at once would return far sooner, while a
    // slow machine may take longer.
    EXPECT_GE(reloj.elapsed(), 4500);

    // Shortens the wait of this connection to 200 ms, since the full wait has been measured
    // already and the removal only has to show that it fails by the lock.
    db->conn->ejecutar_script("PRAGMA busy_timeout = 200");
    try {
        db->eliminar_deuda_inicial(d, "dueña", "Repetida");
        ADD_FAILURE() << "se quitó sin el candado";
    } catch (const ErrorBaseDatos &e) {
        EXPECT_TRUE(e.es_bloqueo());
    }
    candado.commit();
    EXPECT_TRUE(db->obtener_deuda_inicial(d));
    EXPECT_EQ(db->obtener_deuda_inicial(d)->numero("monto_original"), 100.0);
    EXPECT_EQ(contar("correcciones_deuda"), 0);
}
