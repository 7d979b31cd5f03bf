/*
 * Checks how a customer's payment becomes whole cents, is split over debts and credit sales, and
 * is written to the database. The first two suites call the rounding and splitting functions
 * alone; the later ones use the ConCredito fixture, whose helpers create customers, sales and
 * debts and read balances back. Account records built by cuenta go into the split or the charge,
 * and the parts returned are compared with stored balances and payment rows. The last tests let a
 * second connection hold the write lock, to show that a payment waits for it and then works from
 * the balance it finds.
 */
#include "comun/comun_credito.h"
#include "comun/espera_del_candado.h"

#include <QThread>
#include <atomic>
#include <functional>
#include <thread>

namespace {

// Builds an account record like those a screen passes to the split. Date and balance are QVariant
// so that a test can leave either out. For "deuda" and 2 the clave is "deuda:2" and the etiqueta
// "D2"; only the first letter of the type is looked at, so any type not starting with d gets a V.
Registro cuenta(const char *tipo, qint64 id, const QVariant &fecha, const QVariant &saldo)
{
    Registro r = Registro::object();
    r["clave"] = std::string(tipo) + ":" + std::to_string(id);
    r["tipo"] = tipo;
    r["id"] = id;
    r["fecha"] = json_de_variant(fecha);
    r["saldo"] = json_de_variant(saldo);
    r["etiqueta"] = std::string(tipo[0] == 'd' ? "D" : "V") + std::to_string(id);
    return r;
}

// Amounts are compared as whole cents, so that a tiny floating-point difference in a sum or
// subtraction does not fail a test.
qint64 centavos(const Registro &r, const char *clave)
{
    return a_centavos(numero_de(r, clave));
}

} // namespace

TEST(CentavosDelAbono, RedondeaElProductoConEmpatesAlPar)
{
    struct Caso
    {
        QVariant monto;
        qint64 centavos;
        // Empty when the amount is accepted. Otherwise it is the expected refusal, and centavos is
        // not looked at.
        const char *mensaje;
    };
    const Caso casos[] = {
        {150.005, 15000, ""}, // 15000.5 as a double: the tie goes to the even cent
        {150.015, 15001, ""}, // 15001.499999999998
        {0.025, 2, ""},       // 2.5 → 2, not 3
        {0.015, 2, ""},       // 1.5 → 2
        {0.006, 1, ""},
        {150.004, 15000, ""},
        {100.01, 10001, ""},
        {QStringLiteral(" 12.5 "), 1250, ""},
        {qlonglong(7), 700, ""},
        {0.005, 0, "El monto del abono debe ser mayor a cero."},
        {0.004, 0, "El monto del abono debe ser mayor a cero."},
        {0.0, 0, "El monto del abono debe ser mayor a cero."},
        {-20.0, 0, "El monto del abono debe ser mayor a cero."},
        {QStringLiteral("doce"), 0, "El monto del abono no es un número."},
        {QVariant(), 0, "El monto del abono no es un número."},
        {std::nan(""), 0, "El monto del abono no es un número."},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.monto.toString().toStdString());
        if (*c.mensaje) {
            EXPECT_EQ(rechazo([&] { _centavos_del_abono(c.monto); }), QString::fromUtf8(c.mensaje));
        } else {
            EXPECT_EQ(_centavos_del_abono(c.monto), c.centavos);
        }
    }
    // Far beyond any balance it is still a number of cents, refused later as too much.
    EXPECT_GT(_centavos_del_abono(1e300), qint64(1) << 52);
}

// The order is date, then debt before sale, then number. The 125.00 is 12500 cents: 10000 to debt
// 2 and 1000 each to sales 3 and 9 leave 500 for sale 7, which owes 5000.
TEST(RepartirAlTotal, OrdenaPorFechaDeudaAntesQueVentaYLuegoNumero)
{
    // Given in a shuffled order; the split fills oldest first.
    const QList<Registro> cuentas = {
        cuenta("venta", 7, "2026-05-10 09:00:00", 50.0),
        cuenta("venta", 9, "2026-05-10 00:00:00", 10.0),
        cuenta("deuda", 2, "2026-05-10", 100.0), // a bare day sorts at midnight
        cuenta("venta", 3, "2026-05-10 00:00:00", 10.0),
        cuenta("venta", 1, "2026-04-01 10:00:00", 0.004), // too small to take part
        cuenta("deuda", 5, QVariant(), QVariant()),       // no balance
    };
    const QList<Registro> r = repartir_al_total(cuentas, 125.0);
    // Two of the six accounts drop out, the one of 0.004 and the one with no balance. This must
    // stop the test on failure, because the loop below indexes four elements.
    ASSERT_EQ(r.size(), 4);
    // The first three fall on the same midnight, so type and then number decide among them; sale 7
    // comes last because of its 09:00.
    const std::pair<const char *, qint64> orden[] = {
        {"deuda", 2}, {"venta", 3}, {"venta", 9}, {"venta", 7}};
    const qint64 aplicado[] = {10000, 1000, 1000, 500};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r[i]["tipo"], orden[i].first);
        EXPECT_EQ(r[i]["id"], orden[i].second);
        EXPECT_EQ(centavos(r[i], "aplicado"), aplicado[i]);
    }
    // A copy of the account with every key kept.
    EXPECT_EQ(r[0]["etiqueta"], "D2");
    EXPECT_EQ(r[0]["clave"], "deuda:2");
    EXPECT_EQ(r[0]["saldo"], 100.0);
    // The part is handed back as an amount with decimals, not as cents, and must be a
    // floating-point number even when it is a round 100.
    EXPECT_TRUE(r[0]["aplicado"].is_number_float());
}

// When several reasons to refuse apply, the message shows which check runs first: not a number,
// not above zero, nothing owed, too much.
TEST(RepartirAlTotal, RechazaEnOrdenMontoNadaDebidoYDemasiado)
{
    // Half a cent and zero both count as paid, so this customer owes nothing.
    const QList<Registro> pagadas = {cuenta("venta", 1, "2026-05-01", 0.005),
                                     cuenta("deuda", 1, "2026-05-01", 0.0)};
    struct Caso
    {
        QList<Registro> cuentas;
        QVariant monto;
        const char *mensaje;
    };
    // The first two rows also owe nothing, yet the complaint is about the amount. The last row
    // shows that the limit is the sum of the accounts, 1000 + 234.50, written with a thousands
    // separator.
    const Caso casos[] = {
        {pagadas, QStringLiteral("x"), "El monto del abono no es un número."},
        {pagadas, 0.004, "El monto del abono debe ser mayor a cero."},
        {pagadas, 10.0, "Ese cliente ya no debe nada."},
        {{}, 10.0, "Ese cliente ya no debe nada."},
        {{cuenta("venta", 1, "2026-05-01", 150.0)},
         150.01,
         "No puede ser mayor a lo que debe ($150.00)."},
        {{cuenta("venta", 1, "2026-05-01", 1000.0), cuenta("deuda", 1, "2026-05-01", 234.5)},
         1234.51,
         "No puede ser mayor a lo que debe ($1,234.50)."},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(rechazo([&] { repartir_al_total(c.cuentas, c.monto); }),
                  QString::fromUtf8(c.mensaje));
    // Half a cent above the balance is absorbed by the rounding to cents.
    const auto r = repartir_al_total({cuenta("venta", 1, "2026-05-01", 150.0)}, 150.004);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(centavos(r[0], "aplicado"), 15000);
}

// The same payments, charged for real: each case on its own customer with five open accounts
// (and one too small to count), checked against the split written by hand.
TEST_F(ConCredito, AbonoAlTotalRepartidoEnCentavosExactos)
{
    struct Caso
    {
        QVariant monto;
        // Cents expected for each account in filling order. The list ends where the money ends,
        // and accounts beyond its end must keep their balance.
        std::vector<qint64> partes;
        const char *mensaje;
    };
    // Accounts in the order they are filled: D (bare day), V same key, V 09:00, D and V of
    // 2026-06-01 08:00. Owed: 100.00 + 0.03 + 50.00 + 25.50 + 33.33 = 208.86.
    const Caso casos[] = {
        {120.0, {10000, 3, 1997}, ""},
        {150.005, {10000, 3, 4997}, ""},
        {150.015, {10000, 3, 4998}, ""},
        {0.006, {1}, ""},
        {0.025, {2}, ""},
        {100.004, {10000}, ""},
        {100.02, {10000, 2}, ""},
        {160.0, {10000, 3, 5000, 997}, ""},
        {208.86, {10000, 3, 5000, 2550, 3333}, ""},
        {208.864, {10000, 3, 5000, 2550, 3333}, ""},
        {0.005, {}, "El monto del abono debe ser mayor a cero."},
        {0.004, {}, "El monto del abono debe ser mayor a cero."},
        {208.87, {}, "No puede ser mayor a lo que debe ($208.86)."},
        {QStringLiteral("cien"), {}, "El monto del abono no es un número."},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.monto.toString().toStdString());
        // A new customer for each case, since the accounts of the previous one have already been
        // paid down.
        const qint64 cli = cliente();
        const qint64 d1 = deuda(cli, 100.0, "2026-05-10");
        // Total less down payment is what is owed: 20.00 - 19.97 leaves 0.03. This sale shares its
        // midnight with the bare-day debt above, so the debt must be filled first.
        const qint64 vb = venta_a_credito(cli, 20.0, 19.97, "2026-05-10 00:00:00");
        const qint64 va = venta_a_credito(cli, 80.0, 30.0, "2026-05-10 09:00:00", "Apartado");
        const qint64 d3 = deuda(cli, 25.5, "2026-06-01 08:00:00");
        const qint64 vd = venta_a_credito(cli, 100.0, 66.67, "2026-06-01 08:00:00");
        const qint64 vc = venta_a_credito(cli, 10.0, 0.0, "2026-04-01 10:00:00");
        // This sale is the oldest of all, so it would take the first cent if its 0.004 counted as
        // owed.
        escribir("UPDATE ventas SET saldo_pendiente = 0.004 WHERE id = ?", {qlonglong(vc)});
        const std::vector<std::pair<QString, qint64>> orden = {
            {"deuda", d1}, {"venta", vb}, {"venta", va}, {"deuda", d3}, {"venta", vd}};

        // The accounts as the receivables screen builds them, newest first on purpose.
        QList<Registro> cuentas;
        // The listing comes oldest first, so prepending turns it round. A split that merely
        // followed the order it was given would fail.
        for (const Fila &v : db->listar_ventas_con_saldo_pendiente(cli))
            cuentas.prepend(cuenta("venta", v.entero("id"), v["fecha"], v["saldo_pendiente"]));
        for (const Fila &d : db->listar_deudas_iniciales(cli))
            cuentas.prepend(cuenta("deuda", d.entero("id"), d["fecha"], d["saldo_pendiente"]));
        // Added by hand because the listing leaves out balances this small; the payment itself
        // must skip it too.
        cuentas.append(cuenta("venta", vc, "2026-04-01 10:00:00", 0.004));
        // Three sales and two debts from the listings plus the tiny sale. Seven would mean that
        // the listing had included the tiny one as well.
        ASSERT_EQ(cuentas.size(), 6);

        // Reads the stored balance anew on each call, so the same lambda serves before and after
        // the payment.
        auto saldo_de = [&](const std::pair<QString, qint64> &c) {
            return a_centavos(c.first == "venta" ? saldo_venta(c.second) : saldo_deuda(c.second));
        };
        std::vector<qint64> antes;
        for (const auto &c : orden)
            antes.push_back(saldo_de(c));
        // These counts cover the whole tables, where earlier cases have left rows, so only the
        // difference from here on is meaningful.
        const qint64 filas_antes = contar("abonos") + contar("abonos_deuda_inicial");

        if (*c.mensaje) {
            EXPECT_EQ(rechazo([&] { db->abonar_al_total(cuentas, c.monto, "Efectivo", "caja1"); }),
                      QString::fromUtf8(c.mensaje));
            for (size_t i = 0; i < orden.size(); ++i)
                EXPECT_EQ(saldo_de(orden[i]), antes[i]);
            EXPECT_EQ(contar("abonos") + contar("abonos_deuda_inicial"), filas_antes);
            // The next case goes on with this same connection, so a transaction left open by a
            // refusal would carry over into it.
            EXPECT_FALSE(db->conn->en_transaccion());
            continue;
        }

        // The preview and the charge agree.
        const QList<Registro> vista = repartir_al_total(cuentas, c.monto);
        const QList<Registro> partes = db->abonar_al_total(cuentas, c.monto, "Efectivo", "caja1");
        // Both sizes must match before the loop, which indexes the two lists by the length of the
        // expected one.
        ASSERT_EQ(size_t(partes.size()), c.partes.size());
        ASSERT_EQ(size_t(vista.size()), c.partes.size());
        qint64 suma = 0;
        for (size_t i = 0; i < c.partes.size(); ++i) {
            const Registro &p = partes[qsizetype(i)];
            EXPECT_EQ(texto_de(p, "tipo"), orden[i].first);
            EXPECT_EQ(entero_de(p, "id"), orden[i].second);
            EXPECT_EQ(centavos(p, "aplicado"), c.partes[i]);
            EXPECT_EQ(centavos(vista[qsizetype(i)], "aplicado"), c.partes[i]);
            EXPECT_EQ(centavos(p, "saldo_antes"), antes[i]);
            EXPECT_EQ(centavos(p, "saldo_despues"), antes[i] - c.partes[i]);
            // All parts belong to one payment and carry the same time, even when they land in
            // different tables.
            EXPECT_EQ(p["fecha"], partes[0]["fecha"]);
            suma += c.partes[i];
        }
        // No cent is lost or made up in the split: 150.015 becomes 15001, which is 10000 + 3 +
        // 4998.
        EXPECT_EQ(suma, _centavos_del_abono(c.monto));
        // Every balance went down by exactly its part; the rest stayed.
        for (size_t i = 0; i < orden.size(); ++i) {
            const qint64 parte = i < c.partes.size() ? c.partes[i] : 0;
            EXPECT_EQ(saldo_de(orden[i]), antes[i] - parte) << i;
        }
        // Compared as a raw amount, because in cents 0.004 and 0 would look the same and a balance
        // wiped to zero would go unnoticed.
        EXPECT_DOUBLE_EQ(saldo_venta(vc), 0.004);
        // The payment rows of this customer add up to the payment, all with one time.
        qint64 en_filas = 0;
        const QString fecha = texto_de(partes[0], "fecha");
        // UNION ALL keeps rows that are equal in all four columns; a plain UNION would merge two
        // equal parts of one payment and the sum would fall short. Both halves filter by customer
        // to leave out the rows of earlier cases.
        for (const Fila &f : db->conn->consultar(
                 "SELECT a.monto, a.fecha, a.metodo_pago, a.empleado_usuario FROM abonos a "
                 "JOIN ventas v ON v.id = a.venta_id WHERE v.cliente_id = ? UNION ALL "
                 "SELECT a.monto, a.fecha, a.metodo_pago, a.empleado_usuario "
                 "FROM abonos_deuda_inicial a JOIN deudas_iniciales d ON d.id = a.deuda_id "
                 "WHERE d.cliente_id = ?",
                 {cli, cli})) {
            en_filas += a_centavos(f.numero("monto"));
            EXPECT_EQ(f.texto("fecha"), fecha);
            EXPECT_EQ(f.texto("metodo_pago"), "Efectivo");
            EXPECT_EQ(f.texto("empleado_usuario"), "caja1");
        }
        EXPECT_EQ(en_filas, suma);
        EXPECT_EQ(contar("abonos") + contar("abonos_deuda_inicial") - filas_antes,
                  qint64(c.partes.size()));
        // What the customer still owes is what was owed less the payment.
        EXPECT_EQ(a_centavos(db->adeudo_total_cliente(cli)), 20886 - suma);
        EXPECT_FALSE(db->conn->en_transaccion());
    }
}

TEST_F(ConCredito, AbonoAlTotalPagaLaVentaComoUnAbonoSuelto)
{
    const qint64 cli = cliente();
    const qint64 v = venta_a_credito(cli, 300.0, 50.0, "2026-05-01 10:00:00");
    // The record says a balance of 0 and no date, and the payment still goes through: the type and
    // number find the sale, and the stored balance counts.
    const auto partes = db->abonar_al_total({cuenta("venta", v, "", 0)}, 100.0, "Tarjeta", "caja1");
    ASSERT_EQ(partes.size(), 1);
    auto fila =
        db->conn->uno("SELECT recibido, cambio, saldo_pendiente FROM ventas WHERE id = ?", {v});
    // The payment of 100 is added to the 50 received at the sale. The cambio rises by the same
    // amount and ends at 150 - 300 = -150, the negative of what is still owed.
    EXPECT_DOUBLE_EQ(fila->numero("recibido"), 150.0);
    EXPECT_DOUBLE_EQ(fila->numero("cambio"), -150.0);
    EXPECT_DOUBLE_EQ(fila->numero("saldo_pendiente"), 150.0);
    const Filas abonos = db->listar_abonos_venta(v);
    ASSERT_EQ(abonos.size(), 1);
    EXPECT_EQ(abonos[0].texto("metodo_pago"), "Tarjeta");
    EXPECT_EQ(abonos[0].texto("fecha"), texto_de(partes[0], "fecha"));
}

// The records passed in only say which accounts to pay. Balances and dates come from the database,
// so stale figures, repeated accounts and vanished ones do no harm to the split.
TEST_F(ConCredito, AbonoAlTotalLeeLosSaldosDeNuevoYSaltaLoQueYaNoExiste)
{
    const qint64 cli = cliente();
    const qint64 v = venta_a_credito(cli, 100.0, 50.0, "2026-05-01 10:00:00");
    const qint64 d = deuda(cli, 40.0, "2026-05-02");

    // The screen still shows 500 owing on the sale; only the stored 50 counts.
    EXPECT_EQ(
        rechazo([&] { db->abonar_al_total({cuenta("venta", v, "2026-01-01", 500.0)}, 100.0); }),
        "No puede ser mayor a lo que debe ($50.00).");

    // The same account twice, plain pairs, and accounts that no longer exist.
    const QList<Registro> cuentas = {Registro::array({"venta", v}), cuenta("venta", v, "", 50.0),
                                     Registro::array({"deuda", d}), cuenta("deuda", 999, "", 10.0),
                                     cuenta("venta", 998, "", 10.0)};
    // 90 is exactly 50 + 40, each account counted once. Had the repeated sale counted twice, it
    // would have taken the remaining 40 as well and left the debt nothing. The plain pairs carry
    // no date, so the sale comes first by its stored one.
    const auto partes = db->abonar_al_total(cuentas, 90.0);
    ASSERT_EQ(partes.size(), 2);
    EXPECT_EQ(partes[0]["tipo"], "venta");
    EXPECT_EQ(partes[0]["aplicado"], 50.0);
    EXPECT_EQ(partes[1]["tipo"], "deuda");
    EXPECT_EQ(partes[1]["aplicado"], 40.0);
    EXPECT_EQ(db->listar_abonos_venta(v).size(), 1);
    EXPECT_EQ(db->listar_abonos_deuda_inicial(d).size(), 1);

    // Nothing left with a balance among what was passed.
    EXPECT_EQ(rechazo([&] { db->abonar_al_total(cuentas, 1.0); }), "Ese cliente ya no debe nada.");
    // Accounts that do not exist give the same refusal as accounts already paid.
    EXPECT_EQ(rechazo([&] { db->abonar_al_total({cuenta("deuda", 999, "", 1.0)}, 1.0); }),
              "Ese cliente ya no debe nada.");
}

// Method, amount, account types and an empty list can be judged without reading the database, so a
// wrong entry is refused at once even while another till is writing.
TEST_F(ConCredito, AbonoAlTotalRechazaAntesDeTomarElCandado)
{
    const qint64 cli = cliente();
    const qint64 v = venta_a_credito(cli, 100.0, 0.0, "2026-05-01 10:00:00");
    struct Caso
    {
        QList<Registro> cuentas;
        QVariant monto;
        QString metodo;
        QString mensaje;
    };
    // "Abonos" is a way of selling on credit, not a way of paying, and is refused like an unknown
    // method. In the row with "apartado" the bad account stands behind a good one, so the whole
    // list has to be checked.
    const Caso casos[] = {
        {{cuenta("venta", v, "", 1)}, 10.0, "Cheque", "Método de pago inválido: Cheque"},
        {{cuenta("venta", v, "", 1)}, 10.0, "Abonos", "Método de pago inválido: Abonos"},
        {{cuenta("venta", v, "", 1)}, "diez", "Efectivo", "El monto del abono no es un número."},
        {{cuenta("venta", v, "", 1)},
         0.004,
         "Efectivo",
         "El monto del abono debe ser mayor a cero."},
        {{cuenta("venta", v, "", 1), cuenta("apartado", 2, "", 1)},
         10.0,
         "Efectivo",
         "Tipo de cuenta desconocido: 'apartado'"},
        {{}, 10.0, "Efectivo", "Ese cliente no tiene cuentas a las que abonar."},
    };
    // Another connection holds the write lock: each refusal still comes at once.
    auto otra = otra_conexion();
    // The customer and the sale had to be written before this, since the lock keeps this test's
    // own connection from writing until the commit below.
    auto candado = otra->_escritura_inmediata();
    for (const Caso &c : casos) {
        // Watches this connection for one case; esperando would be true if the call had run into
        // the held lock.
        EsperaDelCandado nunca(*db->conn, false);
        EXPECT_EQ(rechazo([&] { db->abonar_al_total(c.cuentas, c.monto, c.metodo); }), c.mensaje);
        EXPECT_FALSE(nunca.esperando()) << c.mensaje.toStdString();
    }
    candado.commit();
    EXPECT_EQ(contar("abonos"), 0);
}

// 100 over 30, 40 and 50 gives parts of 30, 40 and 30. The third one fails when the first two are
// already applied, so the test sees whether those are undone.
TEST_F(ConCredito, AbonoAlTotalSeDeshaceEnteroSiUnaParteFalla)
{
    const qint64 cli = cliente();
    const qint64 d = deuda(cli, 30.0, "2026-05-01");
    const qint64 v1 = venta_a_credito(cli, 40.0, 0.0, "2026-05-02 10:00:00");
    const qint64 v2 = venta_a_credito(cli, 50.0, 0.0, "2026-05-03 10:00:00");
    // In SQLite, RAISE(ABORT) undoes only the statement that failed and leaves the transaction
    // open with its earlier changes. Undoing the first two parts is therefore up to the payment
    // itself.
    db->conn->ejecutar_script(QStringLiteral("CREATE TRIGGER falla_tercera BEFORE INSERT ON abonos "
                                             "WHEN NEW.venta_id = %1 BEGIN "
                                             "SELECT RAISE(ABORT, 'disco lleno'); END")
                                  .arg(v2));
    const QList<Registro> cuentas = {cuenta("deuda", d, "", 0), cuenta("venta", v1, "", 0),
                                     cuenta("venta", v2, "", 0)};
    EXPECT_THROW(db->abonar_al_total(cuentas, 100.0), ErrorBaseDatos);
    EXPECT_EQ(contar("abonos"), 0);
    EXPECT_EQ(contar("abonos_deuda_inicial"), 0);
    EXPECT_DOUBLE_EQ(saldo_deuda(d), 30.0);
    EXPECT_DOUBLE_EQ(saldo_venta(v1), 40.0);
    // The amount received is raised along with the balance being lowered, so it has to go back
    // too.
    EXPECT_EQ(db->conn->escalar("SELECT recibido FROM ventas WHERE id = ?", {v1}).toDouble(), 0.0);
    EXPECT_FALSE(db->conn->en_transaccion());

    // With the trigger gone the same list goes through on the same connection, which shows that
    // the failure left nothing behind to block it.
    db->conn->ejecutar_script("DROP TRIGGER falla_tercera");
    const auto partes = db->abonar_al_total(cuentas, 100.0);
    ASSERT_EQ(partes.size(), 3);
    EXPECT_EQ(partes[2]["aplicado"], 30.0);
    EXPECT_DOUBLE_EQ(saldo_venta(v2), 20.0);
}

// A payment on one sale allows one cent over the balance, unlike the payment on the total, which
// refuses 208.87 against 208.86.
TEST_F(ConCredito, AbonoAUnaVenta)
{
    const qint64 cli = cliente();
    struct Caso
    {
        double saldo;
        // No amount at all is refused with the same message as zero.
        std::optional<double> monto;
        QString metodo;
        // Balance expected afterwards, both returned and stored. It is not used when a refusal is
        // expected.
        double queda;
        QString mensaje;
    };
    // The balance left is rounded to cents: 1500 - 1234.567 = 265.433 becomes 265.43, and 100 -
    // 33.333 = 66.667 becomes 66.67. Paying 100.01 on 100.00 leaves 0, not a cent below it.
    const Caso casos[] = {
        {100.0, 100.01, "Efectivo", 0.0, ""}, // one cent of tolerance
        {100.0, 100.02, "Efectivo", 0.0,
         "El abono ($100.02) no puede ser mayor al saldo pendiente ($100.00)."},
        {1500.0, 1234.567, "Transferencia", 265.43, ""},
        {100.0, 33.333, "Tarjeta", 66.67, ""},
        {100.0, 0.0, "Efectivo", 0.0, "El monto del abono debe ser mayor a cero."},
        {100.0, -5.0, "Efectivo", 0.0, "El monto del abono debe ser mayor a cero."},
        {100.0, std::nullopt, "Efectivo", 0.0, "El monto del abono debe ser mayor a cero."},
        {0.005, 1.0, "Efectivo", 0.0, "Esta venta ya no tiene saldo pendiente."},
        {100.0, 10.0, "Vales", 0.0, "Método de pago inválido: Vales"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.mensaje.toStdString());
        const qint64 v = venta_a_credito(cli, 2000.0, 0.0, "2026-05-01 10:00:00");
        // The balance is set directly, which allows values such as 0.005 and does not depend on
        // the sale's total of 2000.
        escribir("UPDATE ventas SET saldo_pendiente = ? WHERE id = ?", {c.saldo, v});
        if (c.mensaje.isEmpty()) {
            EXPECT_DOUBLE_EQ(db->registrar_abono(v, c.monto, "caja1", c.metodo), c.queda);
            EXPECT_DOUBLE_EQ(saldo_venta(v), c.queda);
            const Filas a = db->listar_abonos_venta(v);
            ASSERT_EQ(a.size(), 1);
            EXPECT_DOUBLE_EQ(a[0].numero("monto"), *c.monto); // stored as passed
            EXPECT_EQ(a[0].texto("metodo_pago"), c.metodo);
            EXPECT_EQ(a[0].texto("empleado_usuario"), "caja1");
        } else {
            EXPECT_EQ(rechazo([&] { db->registrar_abono(v, c.monto, "caja1", c.metodo); }),
                      c.mensaje);
            EXPECT_DOUBLE_EQ(saldo_venta(v), c.saldo);
            EXPECT_TRUE(db->listar_abonos_venta(v).isEmpty());
        }
        EXPECT_FALSE(db->conn->en_transaccion());
    }
    EXPECT_EQ(rechazo([&] { db->registrar_abono(4242, 10.0); }), "La venta no existe.");

    // A sale stored without received amount or change counts them from 0.
    const qint64 v = venta_a_credito(cli, 80.0, 0.0, "2026-05-01 10:00:00");
    // In SQL, NULL plus 30 is still NULL, so an addition that did not replace the NULL would lose
    // the payment from both columns.
    escribir("UPDATE ventas SET recibido = NULL, cambio = NULL WHERE id = ?", {v});
    db->registrar_abono(v, 30.0);
    auto fila = db->conn->uno("SELECT recibido, cambio FROM ventas WHERE id = ?", {v});
    EXPECT_DOUBLE_EQ(fila->numero("recibido"), 30.0);
    EXPECT_DOUBLE_EQ(fila->numero("cambio"), 30.0);
}

// The down payment has no row of its own. The history works it out as the amount received less the
// recorded payments, here 150 - 100 = 50, and gives no row when the result is zero.
TEST_F(ConCredito, HistorialDeAbonosConElPagoInicialReconstruido)
{
    const qint64 ana = cliente("Ana Ruiz López");
    const qint64 beto = cliente("Beto Sánchez Mora");
    // 300 with 50 down, then 100 paid: "Pago inicial" 50 and "Abono" 100.
    const qint64 v1 = venta_a_credito(ana, 300.0, 50.0, "2026-05-01 10:00:00", "Abonos",
                                      "Anita (como se escribió)");
    db->registrar_abono(v1, 100.0, "caja1", "Efectivo");
    // registrar_abono takes no date, so the day is fixed afterwards. The update has no WHERE and
    // touches every row, which works only while this is the sole payment on a sale.
    escribir("UPDATE abonos SET fecha = '2026-05-03 12:00:00'");
    // No down payment: no "Pago inicial" row.
    const qint64 v2 = venta_a_credito(beto, 120.0, 0.0, "2026-05-02 09:00:00", "Apartado", "Beto");
    // A cash sale and a sale paid in full at once are not payments on account.
    venta_de_contado(ana, 75.0, "2026-05-02 11:00:00");
    const qint64 d = deuda(ana, 200.0, "2026-04-01");
    db->registrar_abono_deuda_inicial(d, 60.0, "Transferencia", "caja2");
    escribir("UPDATE abonos_deuda_inicial SET fecha = '2026-05-03 13:00:00'");
    // The customer's name changed after the sale: sales keep the typed name, debts show the
    // current one.
    escribir("UPDATE clientes SET nombre = 'Ana María Ruiz López' WHERE id = ?", {ana});

    const Filas todo = db->historial_abonos();
    ASSERT_EQ(todo.size(), 3);
    // Newest first.
    EXPECT_EQ(todo[0].texto("origen"), "Deuda anterior");
    EXPECT_EQ(todo[0].texto("tipo"), "deuda");
    // For a debt this column holds the debt's number. Sales and debts are numbered separately, so
    // it must be read together with tipo.
    EXPECT_EQ(todo[0].entero("venta_id"), d);
    EXPECT_EQ(todo[0].texto("cliente"), "Ana María Ruiz López");
    EXPECT_EQ(todo[0].texto("metodo_pago"), "Transferencia");
    EXPECT_DOUBLE_EQ(todo[0].numero("monto"), 60.0);
    EXPECT_DOUBLE_EQ(todo[0].numero("venta_total"), 200.0);
    EXPECT_DOUBLE_EQ(todo[0].numero("saldo_pendiente"), 140.0);
    EXPECT_EQ(todo[0].texto("empleado_usuario"), "caja2");
    EXPECT_EQ(todo[0].entero("cliente_id"), ana);

    EXPECT_EQ(todo[1].texto("origen"), "Abono");
    EXPECT_EQ(todo[1].texto("cliente"), "Anita (como se escribió)");
    // A payment on a sale shows the sale's own method, although this one was made in cash; the
    // debt row above shows the method of the payment.
    EXPECT_EQ(todo[1].texto("metodo_pago"), "Abonos");
    EXPECT_DOUBLE_EQ(todo[1].numero("monto"), 100.0);
    EXPECT_EQ(todo[1].texto("empleado_usuario"), "caja1");
    EXPECT_GT(todo[1].entero("orden"), 0);

    EXPECT_EQ(todo[2].texto("origen"), "Pago inicial");
    EXPECT_EQ(todo[2].entero("venta_id"), v1);
    EXPECT_EQ(todo[2].texto("fecha"), "2026-05-01 10:00:00");
    EXPECT_DOUBLE_EQ(todo[2].numero("monto"), 50.0);
    EXPECT_EQ(todo[2].texto("empleado_usuario"), "vendedora");
    EXPECT_DOUBLE_EQ(todo[2].numero("venta_total"), 300.0);
    // Each row shows what is owed now, 300 - 50 - 100 = 150, not what was owed just after that
    // payment.
    EXPECT_DOUBLE_EQ(todo[2].numero("saldo_pendiente"), 150.0);
    // The rebuilt down payment carries 0 here, while a recorded payment has a number above 0.
    EXPECT_EQ(todo[2].entero("orden"), 0);

    // Filters: the registered customer, and inclusive day bounds.
    EXPECT_EQ(db->historial_abonos(QString(), QString(), beto).size(), 0);
    db->registrar_abono(v2, 20.0);
    escribir("UPDATE abonos SET fecha = '2026-05-04 09:00:00' WHERE venta_id = ?", {v2});
    EXPECT_EQ(db->historial_abonos(QString(), QString(), beto).size(), 1);
    // Only the down payment falls on this day, so the date filter must also reach rows that are
    // worked out rather than stored.
    EXPECT_EQ(db->historial_abonos("2026-05-01", "2026-05-01").size(), 1);
    // Both payments were made after noon. As text, "2026-05-03 12:00:00" sorts after "2026-05-03",
    // so the end bound has to cover the whole day.
    EXPECT_EQ(db->historial_abonos("2026-05-03", "2026-05-03", ana).size(), 2);
    EXPECT_EQ(db->historial_abonos("2026-05-02", QString(), ana).size(), 2);
    EXPECT_EQ(db->historial_abonos(QString(), "2026-04-30").size(), 0);
}

TEST_F(ConCredito, HistorialDeAbonosDaElPagoInicialEnCentavos)
{
    // 33.33 − 0.1 − 0.2 is 33.029999… in floating point: the row shows 33.03.
    const qint64 cli = cliente();
    const qint64 v = venta_a_credito(cli, 100.0, 0.0, "2026-05-01 10:00:00");
    db->registrar_abono(v, 0.1);
    db->registrar_abono(v, 0.2);
    // Set after the two payments, because each of them raises the amount received.
    escribir("UPDATE ventas SET recibido = 33.33, saldo_pendiente = 66.67 WHERE id = ?", {v});
    const Filas h = db->historial_abonos();
    ASSERT_EQ(h.size(), 3);
    EXPECT_EQ(h[2].texto("origen"), "Pago inicial");
    // An exact comparison on purpose: EXPECT_DOUBLE_EQ tolerates the last few bits and could let
    // the unrounded value pass.
    EXPECT_EQ(h[2].numero("monto"), 33.03);
}

TEST_F(ConCredito, VentasConSaldoYVentasLiquidadas)
{
    const qint64 ana = cliente("Ana Ruiz López");
    const qint64 blanco = cliente("   ");
    const qint64 v1 = venta_a_credito(ana, 100.0, 0.0, "2026-05-02 10:00:00", "Abonos", "Anita");
    const qint64 v2 =
        venta_a_credito(blanco, 50.0, 49.994, "2026-05-01 10:00:00", "Abonos", "Sin nombre");
    // A balance counts as owed only above half a cent: 0.006 is listed here, while the 0.005 set
    // further down is not.
    escribir("UPDATE ventas SET saldo_pendiente = 0.006 WHERE id = ?", {v2});
    const qint64 v3 =
        venta_a_credito(std::nullopt, 80.0, 0.0, "2026-05-01 10:00:00", "Apartado", "Don Pepe");
    const qint64 casi = venta_a_credito(ana, 10.0, 0.0, "2026-05-01 08:00:00");
    escribir("UPDATE ventas SET saldo_pendiente = 0.005 WHERE id = ?", {casi});

    const Filas todas = db->listar_ventas_con_saldo_pendiente();
    ASSERT_EQ(todas.size(), 3);
    EXPECT_EQ(todas[0].entero("id"), v2); // oldest first, then by number
    EXPECT_EQ(todas[1].entero("id"), v3);
    EXPECT_EQ(todas[2].entero("id"), v1);
    EXPECT_EQ(todas[0].texto("cliente_actual"), "Sin nombre"); // blank current name
    EXPECT_EQ(todas[1].texto("cliente_actual"), "Don Pepe");   // no registered customer
    EXPECT_EQ(todas[2].texto("cliente_actual"), "Ana Ruiz López");
    EXPECT_TRUE(todas[2].contiene("metodo_pago"));
    EXPECT_EQ(db->listar_ventas_con_saldo_pendiente(ana).size(), 1);

    // Paid sales: registered customers only, the N newest of each, newest first overall.
    const qint64 beto = cliente("Beto Sánchez Mora");
    QList<qint64> de_beto;
    for (int dia = 1; dia <= 4; ++dia)
        de_beto << venta_de_contado(beto, 10.0, QStringLiteral("2026-06-0%1 10:00:00").arg(dia));
    venta_de_contado(std::nullopt, 10.0, "2026-06-09 10:00:00");
    // Paying this sale in full moves it from the owed list to the paid one.
    db->registrar_abono(v1, 100.0);
    const Filas liquidadas = db->listar_ventas_liquidadas(2);
    QList<qint64> ids;
    for (const Fila &f : liquidadas)
        ids << f.entero("id");
    // Two for each customer: Beto's sales of days 4 and 3, then Ana's two. The sale of 9 June is
    // the newest but has no registered customer, and the sale of 0.006 is still owed.
    EXPECT_EQ(ids, (QList<qint64>{de_beto[3], de_beto[2], v1, casi}));
    EXPECT_EQ(liquidadas[0].entero("n_del_cliente"), 1);
    EXPECT_EQ(liquidadas[1].entero("n_del_cliente"), 2);
    // Beto's four and Ana's two, so the default limit for each customer is at least four.
    EXPECT_EQ(db->listar_ventas_liquidadas().size(), 6);
}

// The other connection belongs to this same thread and keeps the lock throughout, so the payment
// can only end by giving up. It must then report a lock error and leave no trace.
TEST_F(ConCredito, AbonoEsperaElCandadoYFallaSinEscribir)
{
    const qint64 cli = cliente();
    const qint64 v = venta_a_credito(cli, 100.0, 0.0, "2026-05-01 10:00:00");
    auto otra = otra_conexion();
    auto candado = otra->_escritura_inmediata();

    QElapsedTimer reloj;
    reloj.start();
    try {
        db->abonar_al_total({cuenta("venta", v, "", 100.0)}, 40.0, "Efectivo", "caja1");
        ADD_FAILURE() << "el abono no esperó al candado";
    } catch (const ErrorBaseDatos &e) {
        EXPECT_TRUE(e.es_bloqueo()) << e.what();
    }
    const qint64 espera = reloj.elapsed();
    // At least the busy time-out; the end is the failure itself, however late a busy machine
    // delivers it.
    EXPECT_GE(espera, 4500);
    candado.commit();
    EXPECT_EQ(contar("abonos"), 0);
    EXPECT_DOUBLE_EQ(saldo_venta(v), 100.0);
    EXPECT_FALSE(db->conn->en_transaccion());
}

TEST_F(ConCredito, CadaAbonoTomaElCandadoAntesDeLeer)
{
    const qint64 cli = cliente();
    const qint64 v = venta_a_credito(cli, 100.0, 0.0, "2026-05-01 10:00:00");
    const qint64 d = deuda(cli, 100.0, "2026-05-01");
    // Shortened wait: what matters here is that every payment needs the lock.
    db->conn->ejecutar_script("PRAGMA busy_timeout = 200");
    auto otra = otra_conexion();
    auto candado = otra->_escritura_inmediata();
    // Covers a sale and a debt, each paid alone and through the payment on the total.
    const std::function<void()> pagos[] = {
        [&] { db->registrar_abono(v, 10.0); },
        [&] { db->abonar_al_total({cuenta("venta", v, "", 0)}, 10.0); },
        [&] { db->registrar_abono_deuda_inicial(d, 10.0); },
        [&] { db->abonar_al_total({cuenta("deuda", d, "", 0)}, 10.0); },
    };
    for (const auto &pago : pagos) {
        try {
            pago();
            ADD_FAILURE() << "se pagó sin el candado";
        } catch (const ErrorBaseDatos &e) {
            EXPECT_TRUE(e.es_bloqueo());
        }
        // Checked after each attempt, since a transaction left open would affect the next payment
        // on this connection.
        EXPECT_FALSE(db->conn->en_transaccion());
    }
    candado.commit();
    EXPECT_EQ(contar("abonos") + contar("abonos_deuda_inicial"), 0);
}

// 50 fits the original balance of 100 but not the 30 left by the first payment. The refusal
// therefore proves that the second payment read the balance after getting the lock.
TEST_F(ConCredito, ElSegundoAbonoLeeElSaldoQueDejoElPrimero)
{
    const qint64 cli = cliente();
    const qint64 v = venta_a_credito(cli, 100.0, 0.0, "2026-05-01 10:00:00");
    // The other connection is in the middle of a payment of 70: it holds the lock and has
    // already lowered the balance, not yet committed.
    auto otra = otra_conexion();
    auto suya = otra->_escritura_inmediata();
    otra->_aplicar_abono_venta(suya.cur(), v, 70.0, "Efectivo", "servidor", ahora_texto());

    // Atomic because this thread reads it while the other may be writing. mensaje needs no such
    // protection, as it is read only after join.
    std::atomic<bool> termino{false};
    QString mensaje;
    std::thread caja([&] {
        Database propia(ruta); // one connection per thread
        // An exception that left the thread's function would end the whole program, so it is
        // turned into text and shows up in the comparison of the message.
        try {
            mensaje = rechazo([&] { propia.registrar_abono(v, 50.0, "caja1"); });
        } catch (const std::exception &e) {
            mensaje = QString::fromUtf8(e.what());
        }
        termino = true;
    });
    // Time for the other thread to reach the lock, well short of the busy time-out. A slow machine
    // cannot fail the next check, since a thread that has not started yet has not finished either.
    QThread::msleep(400);
    EXPECT_FALSE(termino.load()); // waiting for the lock
    // Must come before join; otherwise the other thread would wait for a lock that nobody releases
    // until its time-out ran out.
    suya.commit();
    caja.join();
    EXPECT_EQ(mensaje, "El abono ($50.00) no puede ser mayor al saldo pendiente ($30.00).");
    EXPECT_DOUBLE_EQ(saldo_venta(v), 30.0);
    // The single row is the payment of 70; the refused one wrote nothing.
    EXPECT_EQ(contar("abonos"), 1);
}
