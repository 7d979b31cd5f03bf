// Accounts receivable without windows: grouping, labels, the preview of a payment to the total
// and the receipt, checked against what the store really charges.

#include "comun/comun.h"
#include "comun/comun_cuentas.h"
#include "database/constantes_credito.h"
#include "nucleo/numeros.h"
#include "tienda/cuentas_comun.h"

#include <vector>

using namespace cuentas;
using namespace cuentas_prueba;

namespace {

// Builds an account with nothing paid yet, so total and balance are equal. The key joins type and
// number because a debt and a sale may share a number. The date may be a bare day or carry a time,
// and the ordering tests depend on that difference.
Registro cuenta(const char *tipo, qint64 id, const char *fecha, std::optional<qint64> cliente_id,
                const QString &cliente, double saldo = 10.0)
{
    Registro c = Registro::object();
    c["clave"] = std::string(tipo) + ":" + std::to_string(id);
    c["tipo"] = tipo;
    c["id"] = id;
    c["fecha"] = fecha;
    // Without a customer number the field is present as a JSON null, which is what sends the
    // account to grouping by name.
    c["cliente_id"] = cliente_id ? Registro(*cliente_id) : Registro();
    c["cliente"] = a_std(cliente);
    c["total"] = saldo;
    c["pagado"] = 0.0;
    c["saldo"] = saldo;
    return c;
}

// An active customer as the grouping receives it. It carries no name, so the names seen in the
// groups can only come from the accounts.
Registro activo(qint64 id, const QString &telefono, const QString &pais = QStringLiteral("MX"))
{
    Registro c = Registro::object();
    c["id"] = id;
    c["telefono"] = a_std(telefono);
    c["direccion"] = "Calle 5";
    c["telefono_pais"] = a_std(pais);
    return c;
}

// Gives one label=key text per account in group order, so a single comparison covers the order,
// the numbering and which account got which label.
QStringList claves_de(const Registro &grupo)
{
    QStringList r;
    for (const Registro &c : grupo.at("cuentas"))
        r << texto_de(c, "etiqueta") + QLatin1Char('=') + texto_de(c, "clave");
    return r;
}

} // namespace

TEST(PesosDeCuentas, SignoDespuesDelPesoYMiles)
{
    // Here the minus goes after the peso sign, $-5.00, unlike the customer contact texts, which
    // write -$5.00. An amount that rounds to zero shows no sign.
    const std::vector<std::pair<std::optional<double>, const char *>> casos = {
        {0.0, "$0.00"},         {std::nullopt, "$0.00"}, {1234.5, "$1,234.50"},
        {-5.0, "$-5.00"},       {-0.001, "$0.00"},       {1234567.891, "$1,234,567.89"},
        {999.995, "$1,000.00"}, {100.0, "$100.00"},
    };
    for (const auto &[valor, texto] : casos)
        EXPECT_EQ(_pesos(valor), QString::fromUtf8(texto));
}

TEST(AgruparCuentas, PorIdYPorNombreConEtiquetasPorFecha)
{
    // The accounts are listed out of date order on purpose of the check: the grouping has to sort
    // them itself before it numbers them.
    const QList<Registro> cuentas = {
        // Customer 1: debts of 10 and 20 May and a sale of 15 May.
        cuenta("deuda", 2, "2026-05-20", 1, "Lupita"),
        cuenta("venta", 5, "2026-05-15 12:00:00", 1, "Lupita"),
        cuenta("deuda", 1, "2026-05-10", 1, "Lupita"),
        // Customer 2: a debt noted on a day and a sale at 09:00 of that day; a sale and a debt
        // at the same instant; two debts on the same day go by number.
        cuenta("venta", 8, "2026-03-01 09:00:00", 2, "beto"),
        cuenta("deuda", 4, "2026-03-01", 2, "beto"),
        cuenta("venta", 9, "2026-03-02 10:00:00", 2, "beto"),
        cuenta("deuda", 6, "2026-03-02 10:00:00", 2, "beto"),
        cuenta("deuda", 5, "2026-03-02 10:00:00", 2, "beto"),
        // Unregistered names: "Ana " and "ana" together (named after the older), "Ána" apart.
        cuenta("venta", 11, "2026-02-02 10:00:00", std::nullopt, "ana"),
        cuenta("venta", 10, "2026-02-01 10:00:00", std::nullopt, "Ana "),
        cuenta("venta", 12, "2026-02-01 11:00:00", std::nullopt, "Ána"),
        // Customer 3 was deactivated: kept, without phone or address.
        cuenta("deuda", 7, "2026-01-05", 3, "Carmen"),
    };
    // Customer 3 is absent from the active list, and the lower-case country of customer 2 must
    // come out as US.
    const QList<Registro> grupos =
        agrupar_cuentas(cuentas, {activo(1, "5512345678"), activo(2, "2125551234", "us")});

    ASSERT_EQ(grupos.size(), 5);
    QStringList nombres;
    for (const Registro &g : grupos)
        nombres << texto_de(g, "clave");
    // Groups go by name without regard to case, not by date: Carmen has the oldest account and is
    // third. The accented Ána sorts after Lupita, since á follows the plain letters.
    EXPECT_EQ(nombres, (QStringList{"nombre:ana", "id:2", "id:3", "id:1", "nombre:ána"}));

    EXPECT_EQ(texto_de(grupos[0], "cliente"), "Ana ");
    EXPECT_EQ(claves_de(grupos[0]), (QStringList{"V1=venta:10", "V2=venta:11"}));
    // A group formed by name has no customer record behind it, so its number is null, its phone is
    // empty and its country falls back to MX.
    EXPECT_TRUE(es_nulo_en(grupos[0], "cliente_id"));
    EXPECT_EQ(texto_de(grupos[0], "telefono"), "");
    EXPECT_EQ(texto_de(grupos[0], "telefono_pais"), "MX");

    // A bare day sorts before any time on that day, so debt 4 precedes the 09:00 sale. At the same
    // instant debts go before sales, then the lower number first: 5, 6 and then sale 9. D and V
    // are numbered separately, each from 1.
    EXPECT_EQ(claves_de(grupos[1]), (QStringList{"D1=deuda:4", "V1=venta:8", "D2=deuda:5",
                                                 "D3=deuda:6", "V2=venta:9"}));
    EXPECT_EQ(texto_de(grupos[1], "telefono_pais"), "US");
    EXPECT_EQ(texto_de(grupos[1], "telefono"), "2125551234");

    EXPECT_EQ(texto_de(grupos[2], "cliente"), "Carmen");
    EXPECT_EQ(texto_de(grupos[2], "telefono"), "");
    EXPECT_EQ(texto_de(grupos[2], "direccion"), "");
    EXPECT_EQ(texto_de(grupos[2], "telefono_pais"), "MX");

    EXPECT_EQ(etiquetas_de(grupos[3]), "D1, V1, D2");
    EXPECT_EQ(texto_de(grupos[3], "direccion"), "Calle 5");
    // Three accounts of 10 each add up to the group's balance.
    EXPECT_DOUBLE_EQ(numero_de(grupos[3], "saldo"), 30.0);

    EXPECT_EQ(texto_de(grupos[4], "cliente"), "Ána");
}

TEST(NombreDeLaCuenta, EtiquetaYDetalle)
{
    // The note is trimmed before it is joined to the label, and a note of blanks counts as none,
    // leaving the label alone. Sales show their ticket number padded to six digits.
    Registro d = cuenta("deuda", 3, "2026-01-01", 1, "x");
    d["etiqueta"] = "D2";
    d["nota"] = "  refrigerador ";
    Registro sin_nota = d;
    sin_nota["nota"] = "   ";
    Registro v = cuenta("venta", 12, "2026-01-01", 1, "x");
    v["etiqueta"] = "V1";
    // An account that never went through the grouping has no label. Its name then starts with the
    // bare letter of its type.
    Registro sin_etiqueta = cuenta("venta", 7, "2026-01-01", 1, "x");
    EXPECT_EQ(_nombre_de_la_cuenta(d), "D2 · refrigerador");
    EXPECT_EQ(_nombre_de_la_cuenta(sin_nota), "D2");
    EXPECT_EQ(_nombre_de_la_cuenta(v), "V1 · Ticket #000012");
    EXPECT_EQ(_nombre_de_la_cuenta(sin_etiqueta), "V · Ticket #000007");
}

class ConCuentas : public ConBaseDatos
{
};

TEST_F(ConCuentas, LeeVentasYDeudasDeLaTiendaYAgrupaPorCliente)
{
    const qint64 ana = cliente(*db, "Ana López");
    const qint64 beto = cliente(*db, "Beto Ruiz", "2125551234", "US");
    // 150.00 with 50.00 down leaves a balance of 100.00.
    const qint64 v1 = venta_a_credito(*db, ana, 150.0, 50.0, "2026-05-10 09:00:00");
    const qint64 d1 = deuda(*db, ana, 80.0, "2026-05-10", "útiles");
    // A cash sale owes nothing, so it must not appear: three accounts are expected from four sales
    // and debts.
    venta_de_contado(*db, 30.0);
    const qint64 v2 = venta_a_credito(*db, beto, 99.99, 0.0, "2026-05-11 10:00:00", "Apartado");
    db->registrar_abono_deuda_inicial(d1, 30.0, "Efectivo", "caja1");

    const QList<Registro> todas = cuentas_por_cobrar(*db);
    ASSERT_EQ(todas.size(), 3);
    // The flat list puts sales ahead of debts whatever their dates. Only the grouping orders an
    // account list by date.
    EXPECT_EQ(texto_de(todas[0], "clave"), QStringLiteral("venta:%1").arg(v1));
    EXPECT_DOUBLE_EQ(numero_de(todas[0], "pagado"), 50.0);
    EXPECT_DOUBLE_EQ(numero_de(todas[0], "saldo"), 100.0);
    EXPECT_EQ(texto_de(todas[0], "origen"), "Abonos");
    EXPECT_EQ(texto_de(todas[2], "clave"), QStringLiteral("deuda:%1").arg(d1));
    EXPECT_EQ(texto_de(todas[2], "origen"), "Deuda anterior");
    EXPECT_EQ(texto_de(todas[2], "nota"), "útiles");
    EXPECT_DOUBLE_EQ(numero_de(todas[2], "total"), 80.0);
    EXPECT_DOUBLE_EQ(numero_de(todas[2], "pagado"), 30.0);

    const QList<Registro> grupos = cuentas_por_cliente(*db);
    ASSERT_EQ(grupos.size(), 2);
    EXPECT_EQ(texto_de(grupos[0], "cliente"), "Ana López");
    // Both accounts are of 10 May. The debt has a bare day and so comes before the sale at 09:00.
    EXPECT_EQ(etiquetas_de(grupos[0]), "D1, V1");
    // The sale still owes 100.00 and the debt 80.00 − 30.00 = 50.00.
    EXPECT_DOUBLE_EQ(numero_de(grupos[0], "saldo"), 150.0);
    EXPECT_EQ(texto_de(grupos[1], "telefono_pais"), "US");
    EXPECT_EQ(texto_de(grupos[1].at("cuentas")[0], "clave"), QStringLiteral("venta:%1").arg(v2));

    // A deactivated customer keeps the rows of their accounts, without phone or address.
    db->eliminar_cliente(beto, "dueña");
    const QList<Registro> despues = cuentas_por_cliente(*db);
    ASSERT_EQ(despues.size(), 2);
    EXPECT_EQ(texto_de(despues[1], "cliente"), "Beto Ruiz");
    EXPECT_EQ(texto_de(despues[1], "telefono"), "");
    // With the phone gone there is no number to write to, so no reminder link is offered.
    EXPECT_EQ(enlace_de_recordatorio(despues[1], "Papelería"), std::nullopt);
}

// The store's own table of payments over five accounts, seen from the window: the preview shows
// exactly what the charge then records, and the receipt tells what was charged.
TEST_F(ConCuentas, AbonoAlTotalSobreCincoCuentasAlCentavo)
{
    // The parts are whole cents, one per account in the order they are filled; accounts the
    // payment does not reach are left out. An empty message means the amount is accepted.
    struct Caso
    {
        QVariant monto;
        std::vector<qint64> partes;
        const char *mensaje;
    };
    // Filled in this order: D (bare day), V at midnight, V 09:00, D and V of 2026-06-01 08:00.
    // Owed: 100.00 + 0.03 + 50.00 + 25.50 + 33.33 = 208.86.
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
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.monto.toString().toStdString());
        // Every case gets a customer of its own, so a payment made in one case cannot change the
        // balances of the next.
        ++n;
        const qint64 cli =
            cliente(*db, QStringLiteral("Cliente %1").arg(n), QStringLiteral("55123400%1").arg(n, 2, 10, QLatin1Char('0')));
        const qint64 d1 = deuda(*db, cli, 100.0, "2026-05-10", "libreta");
        // A sale owes its total less the down payment: 20.00 − 19.97 = 0.03 here, then 80.00 −
        // 30.00 = 50.00 and 100.00 − 66.67 = 33.33.
        const qint64 vb = venta_a_credito(*db, cli, 20.0, 19.97, "2026-05-10 00:00:00");
        const qint64 va = venta_a_credito(*db, cli, 80.0, 30.0, "2026-05-10 09:00:00", "Apartado");
        const qint64 d3 = deuda(*db, cli, 25.5, "2026-06-01 08:00:00", "cuaderno");
        const qint64 vd = venta_a_credito(*db, cli, 100.0, 66.67, "2026-06-01 08:00:00");
        // The expected keys in filling order; part i of a charge must fall on account i of this
        // list.
        const QStringList orden = {
            QStringLiteral("deuda:%1").arg(d1), QStringLiteral("venta:%1").arg(vb),
            QStringLiteral("venta:%1").arg(va), QStringLiteral("deuda:%1").arg(d3),
            QStringLiteral("venta:%1").arg(vd)};

        Registro grupo;
        // Customers of earlier cases may still owe and are in the list too, so the group is picked
        // by customer number.
        for (const Registro &g : cuentas_por_cliente(*db))
            if (entero_de(g, "cliente_id") == cli)
                grupo = g;
        // Stops the test when the customer was not found, since grupo would still be a JSON null
        // and the reads below need an object.
        ASSERT_TRUE(grupo.is_object());
        EXPECT_EQ(etiquetas_de(grupo), "D1, V1, V2, D2, V3");
        EXPECT_DOUBLE_EQ(numero_de(grupo, "saldo"), 208.86);
        QList<Registro> lista;
        for (const Registro &x : grupo.at("cuentas"))
            lista << x;

        // The preview receives no database, only the accounts as read and the amount. Its lines
        // are kept to be compared with what the charge records.
        const auto [lineas, error] = desglose_del_abono(lista, c.monto);
        // A refused amount must give its message and no lines. The case ends here, without trying
        // the charge.
        if (*c.mensaje) {
            EXPECT_EQ(error.value_or(QString()), QString::fromUtf8(c.mensaje));
            EXPECT_TRUE(lineas.isEmpty());
            continue;
        }
        ASSERT_FALSE(error) << error->toStdString();
        ASSERT_EQ(size_t(lineas.size()), c.partes.size());

        const QList<Registro> partes = db->abonar_al_total(lista, c.monto, "Efectivo", "caja1");
        // The sizes have to match before the loop indexes both lists and the preview lines by the
        // same position.
        ASSERT_EQ(size_t(partes.size()), c.partes.size());
        qint64 suma = 0;
        // Each part must name the right account and carry the right cents. The amount is then
        // looked for in the preview line with the colon before it and the bracket after it, so the
        // remaining balance in the same line cannot stand in for it.
        for (size_t i = 0; i < c.partes.size(); ++i) {
            const Registro &p = partes[int(i)];
            EXPECT_EQ(texto_de(p, "tipo") + ":" + QString::number(entero_de(p, "id")), orden[int(i)]);
            EXPECT_EQ(a_centavos(numero_de(p, "aplicado")), c.partes[i]);
            suma += c.partes[i];
            // The preview's line shows the same amount.
            EXPECT_TRUE(lineas[int(i)].contains(
                QStringLiteral(": ") + _pesos(double(c.partes[i]) / 100.0) + QStringLiteral("  (")))
                << lineas[int(i)].toStdString();
        }

        // Starts at zero so that a customer with no group left counts as owing nothing.
        double queda = 0.0;
        for (const Registro &g : cuentas_por_cliente(*db))
            if (entero_de(g, "cliente_id") == cli)
                queda = numero_de(g, "saldo");
        // Compared in whole cents, since subtracting the decimal amounts could differ in the last
        // binary digits.
        EXPECT_EQ(a_centavos(queda), 20886 - suma);
        // The group was read before the charge, so accounts that this payment settles are still in
        // it, with their labels. The parts and the new balance come from after it.
        const Registro recibo = armar_comprobante(grupo, partes, "Efectivo", "Caja Uno", queda);
        EXPECT_EQ(a_centavos(numero_de(recibo, "total_abonado")), suma);
        EXPECT_EQ(a_centavos(numero_de(recibo, "queda")), 20886 - suma);
        EXPECT_EQ(texto_de(recibo, "fecha"), texto_de(partes.first(), "fecha"));
        EXPECT_EQ(texto_de(recibo.at("partes")[0], "etiqueta"), "D1");
        EXPECT_EQ(texto_de(recibo.at("partes")[0], "nota"), "libreta");
    }
}

TEST_F(ConCuentas, VistaPreviaYComprobanteDeDeudaYVenta)
{
    const qint64 cli = cliente(*db, "Lupita");
    // Six cash sales use up the first ticket numbers so that the credit sale becomes number 7,
    // which the expected texts spell out.
    for (int i = 0; i < 6; ++i)
        venta_de_contado(*db, 10.0);
    deuda(*db, cli, 33.33, "2026-05-01", "útiles");
    // The counter rounds a total to whole pesos: 67.00 with 0.33 down leaves 66.67.
    const qint64 v = venta_a_credito(*db, cli, 67.0, 0.33, "2026-05-02 10:00:00");
    ASSERT_EQ(v, 7);
    const Registro grupo = cuentas_por_cliente(*db).first();
    QList<Registro> lista;
    for (const Registro &x : grupo.at("cuentas"))
        lista << x;

    // 33.33 settles the debt and the remaining 16.67 goes to the sale: 66.67 − 16.67 = 50.00.
    const auto vista = desglose_del_abono(lista, 50.0);
    EXPECT_EQ(vista.first, (QStringList{"D1 · útiles: $33.33  (la liquida)",
                                        "V1 · Ticket #000007: $16.67  (le quedan $50.00)"}));
    // The two accounts owe exactly 100.00. One cent more is refused, while 100.004 rounds to the
    // debt and passes.
    EXPECT_EQ(desglose_del_abono(lista, 100.01).second.value_or(QString()),
              "No puede ser mayor a lo que debe ($100.00).");
    EXPECT_EQ(desglose_del_abono(lista, 100.004).second, std::nullopt);

    // A phone paid 10 pesos of the sale meanwhile: the receipt tells the balances of the charge.
    db->registrar_abono(v, 10.0, "telefono", "Efectivo");
    // The list still says the sale owes 66.67, but the charge works from the stored balance of
    // 56.67. That is why the receipt reads 56.67 before and 40.00 after, where the preview
    // promised 50.00.
    const QList<Registro> partes = db->abonar_al_total(lista, 50.0, "Transferencia", "caja1");
    // The last argument is what the customer still owes, and the receipt prints it as given. It is
    // not worked out from the parts: the sale alone keeps 40.00 while the text says 6.67.
    const Registro recibo = armar_comprobante(grupo, partes, "Transferencia", "Caja Uno", 6.67);
    ASSERT_EQ(recibo.at("partes").size(), 2u);
    const Registro &venta = recibo.at("partes")[1];
    EXPECT_EQ(texto_de(venta, "etiqueta"), "V1");
    EXPECT_EQ(texto_de(venta, "nota"), "Ticket #000007");
    EXPECT_DOUBLE_EQ(numero_de(venta, "saldo_antes"), 56.67);
    EXPECT_DOUBLE_EQ(numero_de(venta, "aplicado"), 16.67);
    EXPECT_DOUBLE_EQ(numero_de(venta, "saldo_despues"), 40.0);
    EXPECT_EQ(texto_del_comprobante(recibo),
              "Se abonaron $50.00 a Lupita:\n"
              "• D1 · útiles: $33.33  (la liquida)\n"
              "• V1 · Ticket #000007: $16.67  (le quedan $40.00)\n"
              "\n"
              "Sigue debiendo $6.67.");

    Registro pagado = recibo;
    // Less than half a cent counts as nothing owed, so the closing sentence changes.
    pagado["queda"] = 0.004;
    EXPECT_TRUE(texto_del_comprobante(pagado).endsWith("\n\nYa no debe nada."));
    // With no parts there is no payment to take a date from, so the date is empty, and an unknown
    // balance is stored as zero.
    const Registro vacio = armar_comprobante(grupo, {}, "Efectivo", "", std::nullopt);
    EXPECT_EQ(texto_de(vacio, "fecha"), "");
    EXPECT_DOUBLE_EQ(numero_de(vacio, "queda"), 0.0);
}

TEST_F(ConCuentas, QuienCobra)
{
    db->crear_empleado("ana", "secreta1", "Ana Cajera");
    const qint64 beto = db->crear_empleado("beto", "secreta2", "Beto Ruiz");
    db->editar_empleado(beto, "Beto Ruiz", false, false);
    // No user gives an empty name, and a user that does not exist comes back as written, so a
    // receipt can still say who charged.
    EXPECT_EQ(nombre_de_quien_cobra(*db, ""), "");
    EXPECT_EQ(nombre_de_quien_cobra(*db, "ana"), "Ana Cajera");
    EXPECT_EQ(nombre_de_quien_cobra(*db, "beto"), "Beto Ruiz"); // inactive still counts
    EXPECT_EQ(nombre_de_quien_cobra(*db, "nadie"), "nadie");
}

TEST(DeudasAnteriores, LoAbonadoYLaFechaQueSeManda)
{
    // Each row holds what was already paid and the new amount of the debt. The remainder is the
    // second less the first: 450.00 − 200.00 = 250.00. The comparison is made to the cent, so
    // 199.996 counts as 200.00 and is allowed with nothing left to pay, while 150.00 is refused.
    const std::vector<std::tuple<double, double, const char *, bool>> abonos = {
        {200.0, 450.0, "Ya abonó $200.00 · quedaría debiendo $250.00", true},
        {200.0, 200.0, "Ya abonó $200.00 · quedaría debiendo $0.00", true},
        {200.0, 199.996, "Ya abonó $200.00 · quedaría debiendo $0.00", true},
        {200.0, 150.0, "No puede quedar por debajo de lo ya abonado ($200.00).", false},
        {0.0, 10.0, "Ya abonó $0.00 · quedaría debiendo $10.00", true},
    };
    for (const auto &[abonado, monto, texto, permitido] : abonos) {
        const auto r = texto_de_lo_abonado(abonado, monto);
        EXPECT_EQ(r.first, QString::fromUtf8(texto));
        EXPECT_EQ(r.second, permitido);
    }
    // Each row holds the stored date, the day chosen and the date to send. The stored time is
    // carried over to the new day, which keeps the debt's place among accounts of that day. A bare
    // day stays bare, and a time not written in full, such as 9:30, is dropped.
    const std::vector<std::tuple<const char *, const char *, const char *>> fechas = {
        {"2026-05-10 14:30:00", "2026-05-10", "2026-05-10 14:30:00"},
        {"2026-05-10 14:30:00", "2026-05-12", "2026-05-12 14:30:00"},
        {"2026-05-10", "2026-05-12", "2026-05-12"},
        {"2026-05-10", "2026-05-10", "2026-05-10"},
        {"2026-05-10 9:30", "2026-05-12", "2026-05-12"},
    };
    for (const auto &[guardada, dia, enviada] : fechas)
        EXPECT_EQ(fecha_para_la_deuda(guardada, dia), enviada);
}
