// The collections tray import over a shop built through its own operations: each operation
// applied once, to the cent; its refusals, acknowledgements, summaries and audit row.
#include "comun/comun_credito.h"
#include "comun/comun_cuentas.h"
#include "nucleo/errores.h"
#include "red/importar_bandeja.h"

using namespace sincronizacion;
using nlohmann::json;

namespace {

// Adds nothing to ConCredito. It gives the acknowledgement test a suite name of its own while db,
// cliente, deuda and the other helpers still come from the base.
class Acuses : public ConCredito
{
};

// The operations are recorded straight through sync_marcar_operacion, without running an import,
// so each mix of result, detail and row number can be set up by hand. An acknowledgement carries
// entidad_id when a number was recorded and the row it names is still there; the result is
// reported either way.
TEST_F(Acuses, LlevanElNumeroSoloMientrasSigaSiendoSuyo)
{
    const qint64 ana = cliente(QStringLiteral("Ana Ruiz"));
    const qint64 viva = deuda(ana, 120.0, QStringLiteral("2026-01-05"));
    const qint64 quitada = deuda(ana, 80.0, QStringLiteral("2026-01-06"));
    db->sync_marcar_operacion("d-viva", "deuda_nueva", "2026-02-01", "aplicada", "viva", viva);
    db->sync_marcar_operacion("d-quitada", "deuda_nueva", "2026-02-01", "aplicada", "x", quitada);
    db->sync_marcar_operacion("c-nuevo", "cliente_nuevo", "2026-02-01", "aplicada", "c", ana);
    // A payment is recorded with no row number (std::nullopt), so its acknowledgement has nothing
    // to put in entidad_id and must leave the key out rather than send null.
    db->sync_marcar_operacion("pago", "abono", "2026-02-01", "parcial", "p", std::nullopt);
    db->sync_marcar_operacion("malo", "abono", "", "invalida", "", std::nullopt);
    // The removal has to come after the mark: the operation was recorded with a good number that
    // then stopped naming a debt. Its acknowledgement keeps "aplicada" and drops the number.
    db->eliminar_deuda_inicial(quitada, "dueña", "Se capturó dos veces");

    // Keyed by uuid so that the checks below do not depend on the order in which
    // sync_operaciones_procesadas returns its rows.
    QHash<QString, json> acuses;
    for (const Fila &f : db->sync_operaciones_procesadas()) {
        const json a = acuse_de_la_operacion(f);
        acuses.insert(de_std(a["uuid"].get<std::string>()), a);
    }
    // This must stop the test before the lookups: operator[] on a non-const QHash inserts a null
    // value for a missing key, which would hide how many acknowledgements really came back.
    ASSERT_EQ(acuses.size(), 5);
    EXPECT_EQ(acuses["d-viva"],
              (json{{"uuid", "d-viva"}, {"resultado", "aplicada"}, {"entidad_id", viva}}));
    EXPECT_EQ(acuses["d-quitada"], (json{{"uuid", "d-quitada"}, {"resultado", "aplicada"}}));
    EXPECT_EQ(acuses["c-nuevo"],
              (json{{"uuid", "c-nuevo"}, {"resultado", "aplicada"}, {"entidad_id", ana}}));
    EXPECT_EQ(acuses["pago"], (json{{"uuid", "pago"}, {"resultado", "parcial"}}));
    EXPECT_EQ(acuses["malo"], (json{{"uuid", "malo"}, {"resultado", "invalida"}}));
    // The number is a JSON integer, in the order uuid, resultado, entidad_id.
    const Registro r =
        acuse_de_la_operacion(db->sync_operaciones_procesadas(QStringList{"d-viva"})[0]);
    // Comparing the text is what pins the key order and the unquoted number. The checks above go
    // through nlohmann::json, which sorts its keys, so they cannot see the order.
    EXPECT_EQ(r.dump(), "{\"uuid\":\"d-viva\",\"resultado\":\"aplicada\",\"entidad_id\":" +
                            std::to_string(viva) + "}");
}

// A shop built through its own operations, and trays made in memory as the app sends them.
class Cobranza : public ConCredito
{
protected:
    // A null uuid or fecha leaves the key out of the operation altogether, while "" sends the key
    // with an empty value. The import has to cope with both forms, so tests can build either one.
    static json op(const char *tipo, const char *uuid, json datos,
                   const char *fecha = "2026-03-02 10:00:00")
    {
        json o{{"tipo", tipo}, {"datos", std::move(datos)}};
        if (uuid)
            o["uuid"] = uuid;
        if (fecha)
            o["fecha"] = fecha;
        return o;
    }
    // The header values come back in the import's result: aparato as "origen" and corte as
    // "generado". The origin is also stored with each debt correction.
    static json bandeja(json operaciones)
    {
        return json{{"aparato", "Cobrador Juan"},
                    {"corte", "2026-03-02 18:00:00"},
                    {"operaciones", std::move(operaciones)}};
    }
    // Imports run as "dueña", the user that the payment rows and the audit row are then expected
    // to carry.
    Registro importar(const json &b) { return importar_bandeja(*db, b, "dueña"); }

    // The import recognises customers by phone as well as by name, so a test that needs two
    // customers, or one that must be told apart, passes its own number instead of the default.
    qint64 cliente_real(const QString &nombre, const QString &telefono = "5512345678")
    {
        return cuentas_prueba::cliente(*db, nombre, telefono);
    }
    // A credit sale of `total` with `enganche` paid, dated before today's shift.
    qint64 venta(qint64 cliente_id, double total, double enganche)
    {
        return cuentas_prueba::venta_a_credito(*db, cliente_id, total, enganche,
                                               "2026-01-10 10:00:00");
    }
    // The fallback text makes a failed comparison say that the operation was not recorded at all,
    // which is different from being recorded with another result.
    QString resultado_de(const char *uuid)
    {
        const auto f = db->sync_operacion(uuid);
        return f ? f->texto("resultado") : QStringLiteral("sin registro");
    }
    QString detalle_de(const char *uuid)
    {
        const auto f = db->sync_operacion(uuid);
        return f ? f->texto("detalle") : QString();
    }
    // Ordered by id so that the last row belongs to the latest import. The filter on accion keeps
    // out any rows the shop's own operations leave in the same table, so the size counts imports.
    Filas auditorias()
    {
        return db->conn->consultar("SELECT * FROM auditoria WHERE accion = 'IMPORTAR_COBRANZA_APP' "
                                   "ORDER BY id");
    }
    // The const operator[] does not create a missing key, so the list asked for must exist in the
    // result. The import therefore has to return its lists even when they are empty, as the second
    // import of a tray checks.
    static qsizetype tam(const Registro &r, const char *lista)
    {
        return qsizetype(r[lista].size());
    }
};

// One tray with five operations is imported twice. The first pass must move money and create rows:
// 200.25 + 100.10 + 50.00 = 350.35 in payments, one customer and one debt. The second must change
// no balance and add no row except its own audit entry.
TEST_F(Cobranza, AplicaCadaCosaUnaVezAlCentavoYLaSegundaVezNada)
{
    const qint64 ana = cliente_real("Ana Ruiz");
    const qint64 v = venta(ana, 1000.00, 250.50); // owes 749.50
    const qint64 d = cuentas_prueba::deuda(*db, ana, 300.00, "2025-12-01");
    // The shift must be open before the import, because the cash count further down looks for the
    // payments inside it.
    db->abrir_turno("dueña", 500.0);

    // The tray is in the wrong order on purpose: a-3 pays d-beto before that debt appears, and
    // d-beto names a customer that c-beto creates later. It works only if the import handles
    // customers first, then debts, then payments.
    const json b = bandeja({
        op("abono", "a-1", {{"venta_id", v}, {"monto", 200.25}}, "2026-03-02 09:00:00"),
        op("abono_deuda", "a-2", {{"deuda_id", d}, {"monto", 100.10}}),
        op("abono_deuda", "a-3", {{"deuda_uuid", "d-beto"}, {"monto", 50.00}}),
        op("deuda_nueva", "d-beto",
           {{"nombre", " Beto Sánchez "},
            {"telefono", "5598765432"},
            {"monto", 450.75},
            {"nota", "  Mochila y colores "},
            {"fecha", "2026-02-20"}}),
        op("cliente_nuevo", "c-beto",
           {{"nombre", "Beto Sánchez"},
            {"telefono", "5598765432"},
            {"direccion", "Av. 3"},
            {"limite_credito", 800}}),
    });
    const Registro r = importar(b);

    EXPECT_EQ(r["origen"], "Cobrador Juan");
    EXPECT_EQ(r["generado"], "2026-03-02 18:00:00");
    // 749.50 - 200.25 = 549.25 and 300.00 - 100.10 = 199.90. The doubles are compared exactly, so
    // a balance with leftover binary error beyond the cent would fail here.
    EXPECT_EQ(saldo_venta(v), 549.25);
    EXPECT_EQ(saldo_deuda(d), 199.90);
    ASSERT_EQ(tam(r, "clientes_nuevos"), 1);
    const qint64 beto = r["clientes_nuevos"][0]["cliente_id"].get<qint64>();
    EXPECT_EQ(db->obtener_cliente(beto)->texto("direccion"), "Av. 3");
    EXPECT_EQ(db->obtener_cliente(beto)->numero("limite_credito"), 800.0);
    // The operation sent no country, so this is the value the import falls back to.
    EXPECT_EQ(r["clientes_nuevos"][0]["telefono_pais"], "MX");
    // The debt found the customer made earlier in the same tray, and the payment that only knew
    // the capture's identifier went to it.
    ASSERT_EQ(tam(r, "deudas_nuevas"), 1);
    const qint64 nueva = r["deudas_nuevas"][0]["deuda_id"].get<qint64>();
    const auto fila = db->obtener_deuda_inicial(nueva);
    // The debt's name arrived as " Beto Sánchez " and still has to find the customer, so the match
    // cannot depend on the surrounding spaces.
    EXPECT_EQ(fila->entero("cliente_id"), beto);
    EXPECT_EQ(fila->texto("nota"), "Mochila y colores");
    // The debt's own date wins over the operation's, which was 2026-03-02. The operation's date is
    // used when the data brings none, as the debt for Carla shows.
    EXPECT_EQ(fila->texto("fecha"), "2026-02-20");
    // 450.75 captured less the 50.00 of a-3, which named the debt by the uuid of its capture
    // because the phone did not have the shop's number.
    EXPECT_EQ(saldo_deuda(nueva), 400.75);
    EXPECT_EQ(detalle_de("d-beto"),
              QStringLiteral("Deuda anterior #%1 — Beto Sánchez $450.75").arg(nueva));
    EXPECT_EQ(detalle_de("a-1"), QStringLiteral("Venta #%1 — $200.25").arg(v));
    EXPECT_EQ(detalle_de("a-3"), QStringLiteral("Deuda anterior #%1 — $50.00").arg(nueva));
    EXPECT_EQ(tam(r, "abonos_aplicados"), 3);
    // Payments keep their tray order within the list, so index 0 is a-1 and the balance is the
    // sale's.
    EXPECT_EQ(r["abonos_aplicados"][0]["saldo_restante"], 549.25);
    EXPECT_FALSE(hubo_algo_que_revisar(r));
    EXPECT_EQ(resumen_corto(r), "3 abonos ($350.35), 1 cliente nuevo, 1 deuda capturada");

    // Every payment from the app is cash and counts in the open shift.
    for (const char *tabla : {"abonos", "abonos_deuda_inicial"})
        EXPECT_EQ(db->conn
                      ->escalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE metodo_pago <> "
                                               "'Efectivo' AND empleado_usuario = 'dueña'")
                                    .arg(tabla))
                      .toLongLong(),
                  0);
    const Registro corte = db->calcular_corte_caja(db->turno_abierto()->entero("id"));
    // Compared in whole cents, since a sum of doubles may not land exactly on 350.35: 20025 +
    // 10010 + 5000 = 35035.
    EXPECT_EQ(a_centavos(corte["abonos_efectivo"].get<double>()), 35035);

    ASSERT_EQ(auditorias().size(), 1);
    EXPECT_EQ(auditorias()[0].texto("empleado_usuario"), "dueña");
    EXPECT_EQ(auditorias()[0].texto("entidad"), "sincronizacion");
    // The row speaks for the whole import and not for one sale or customer, so it has no number to
    // point to.
    EXPECT_TRUE(auditorias()[0].es_nulo("entidad_id"));
    // The audit text writes every counter, zeros included, while resumen_corto leaves out what did
    // not happen. A new kind of result has to be added to both.
    EXPECT_EQ(auditorias()[0].texto("detalle"),
              "Abonos aplicados: 3 ($350.35) | parciales: 0 | rechazados: 0 | clientes nuevos: 1 "
              "| deudas capturadas: 1 | clientes corregidos: 0 | deudas corregidas: 0 | "
              "correcciones rechazadas: 0 | ya existían: 0 | repetidas: 0 | inválidas: 0");

    // The same tray again: nothing moves, every operation is already there.
    const qint64 abonos = contar("abonos") + contar("abonos_deuda_inicial");
    const Registro otra = importar(b);
    EXPECT_EQ(tam(otra, "ya_importadas"), 5);
    for (const char *l : {"clientes_nuevos", "deudas_nuevas", "abonos_aplicados", "invalidas"})
        EXPECT_EQ(tam(otra, l), 0) << l;
    // c-beto came last in the tray but is reported first: repeated operations are listed in the
    // order the import processes them, not in the order they were sent.
    EXPECT_EQ(otra["ya_importadas"][0]["tipo"], "cliente_nuevo");
    EXPECT_EQ(otra["ya_importadas"][0]["resultado"], "aplicada");
    EXPECT_EQ(resumen_corto(otra), "5 ya estaban");
    EXPECT_EQ(saldo_venta(v), 549.25);
    EXPECT_EQ(saldo_deuda(d), 199.90);
    EXPECT_EQ(saldo_deuda(nueva), 400.75);
    EXPECT_EQ(contar("abonos") + contar("abonos_deuda_inicial"), abonos);
    EXPECT_EQ(contar("clientes"), 2);
    EXPECT_EQ(contar("deudas_iniciales"), 2);
    // A repeated import still leaves a row, so the audit shows that the file was handed in twice
    // even though no money moved.
    EXPECT_EQ(auditorias().size(), 2);
    EXPECT_TRUE(auditorias()[1].texto("detalle").contains(" | repetidas: 5 | "));

    // Returns a value when every operation in the tray is already settled, and nothing otherwise.
    // Callers must check it before reading the count and the date.
    const auto ya = ya_se_importo_completo(*db, b);
    ASSERT_TRUE(ya);
    EXPECT_EQ((*ya)["operaciones"], 5);
    // The date is set while the import runs, so the test cannot know it in advance. It checks that
    // there is one and then builds the expected message around it.
    const QString ultima = de_std((*ya)["ultima_fecha"].get<std::string>());
    EXPECT_FALSE(ultima.isEmpty());
    EXPECT_EQ(texto_ya_importado(*ya),
              "Este archivo ya se había importado el " + ultima +
                  ".\n\nLas 5 operaciones que trae ya estaban registradas, así que no se aplicó "
                  "nada de nuevo: nadie quedó cobrado dos veces.\n\nSi esperabas cobros nuevos, lo "
                  "más probable es que hayas tomado el archivo de la entrega anterior. Genera uno "
                  "nuevo en el teléfono y guárdalo con otro nombre para no confundirlos.");
}

// The customer owes 300 and the phone collected 500. The import applies 300, leaves the sale at
// zero and reports the other 200 as surplus instead of refusing the payment or letting the balance
// go negative.
TEST_F(Cobranza, AbonoMayorQueElSaldoSeAplicaHastaElSaldo)
{
    const qint64 ana = cliente_real("Ana Ruiz");
    const qint64 v = venta(ana, 400.00, 100.00); // owes 300
    const Registro r = importar(bandeja({op("abono", "p-1", {{"venta_id", v}, {"monto", 500}})}));
    EXPECT_EQ(saldo_venta(v), 0.0);
    EXPECT_EQ(resultado_de("p-1"), "parcial");
    EXPECT_EQ(detalle_de("p-1"), "Se aplicaron $300.00 de $500.00; sobraron $200.00");
    // The row in abonos must hold the 300 applied, not the 500 collected; otherwise the sum of
    // payments would exceed the debt.
    EXPECT_EQ(db->conn->escalar("SELECT SUM(monto) FROM abonos WHERE venta_id = ?", {v}).toDouble(),
              300.0);
    ASSERT_EQ(tam(r, "abonos_parciales"), 1);
    const Registro &p = r["abonos_parciales"][0];
    EXPECT_EQ(p["monto_cobrado"], 500.0);
    EXPECT_EQ(p["monto_aplicado"], 300.0);
    EXPECT_EQ(p["sobrante"], 200.0);
    EXPECT_EQ(p["saldo_restante"], 0.0);
    EXPECT_EQ(p["cliente"], "Ana Ruiz");
    EXPECT_TRUE(hubo_algo_que_revisar(r));
    EXPECT_EQ(lo_que_hay_que_revisar(r),
              QStringList{QStringLiteral("• Abono parcial en Venta #%1").arg(v)});
    // A partial payment counts as a payment here but is not added to "por revisar", although
    // hubo_algo_que_revisar is true and the detailed list does name it.
    EXPECT_EQ(resumen_corto(r), "1 abono ($300.00)");
    EXPECT_EQ(resumen_texto(r),
              QStringLiteral("Abonos aplicados completos: 0 ($0.00)\n"
                             "Abonos aplicados a medias: 1 ($300.00 de lo que traían)\n"
                             "Total que entró a la caja: $300.00\n"
                             "Clientes nuevos: 0\n\n"
                             "Abonos que no cupieron completos:\n"
                             "  · Venta #%1 (Ana Ruiz): se cobraron $500.00 pero solo cabían "
                             "$300.00. Sobran $200.00 por devolver o aplicar a otra venta.")
                  .arg(v));
    // The count and the amount cover different things: partial payments are left out of the 0 but
    // their money is in the $300.00, so the amount matches what entered the till.
    EXPECT_TRUE(auditorias()[0].texto("detalle").startsWith(
        "Abonos aplicados: 0 ($300.00) | parciales: 1 | rechazados: 0 |"));
}

// "invalida" is for data that makes no sense by itself, such as an amount that is text, null or
// negative. "rechazada" is for a well-formed payment that the shop's current state does not admit.
// The amount is checked first: x6 names a debt that does not exist and still fails for its null
// amount.
TEST_F(Cobranza, AbonosQueNoSeAplican)
{
    const qint64 ana = cliente_real("Ana Ruiz");
    // The down payment equals the total, so the sale owes nothing from the start and any later
    // payment to it has to be refused.
    const qint64 pagada = venta(ana, 100.00, 100.00);
    const qint64 d = cuentas_prueba::deuda(*db, ana, 80.00, "2025-12-01");
    // Settles the debt in the shop before the import, so that x5 arrives late.
    db->registrar_abono_deuda_inicial(d, 80.0, "Efectivo", "dueña");
    const struct
    {
        json op;
        const char *resultado;
        QString detalle;
    } casos[] = {
        {op("abono", "x1", {{"venta_id", 999}, {"monto", 10}}), "rechazada",
         "La venta #999 no existe en la tienda."},
        {op("abono", "x2", {{"venta_id", pagada}, {"monto", 10}}), "rechazada",
         "Esa venta ya quedó pagada en la tienda; probablemente le cobraron mientras el teléfono "
         "andaba fuera."},
        {op("abono", "x3", {{"venta_id", pagada}, {"monto", "10"}}), "invalida",
         "El monto del abono no es un número: 10"},
        {op("abono", "x4", {{"venta_id", pagada}, {"monto", -5}}), "invalida",
         "El monto del abono debe ser mayor a cero (venía $-5.00)"},
        {op("abono_deuda", "x5", {{"deuda_id", d}, {"monto", 10}}), "rechazada",
         "Esa deuda ya quedó saldada en la tienda; probablemente le cobraron mientras el "
         "teléfono andaba fuera."},
        {op("abono_deuda", "x6", {{"deuda_id", 777}, {"monto", nullptr}}), "invalida",
         "El monto del abono no es un número: null"},
        {op("abono_deuda", "x7", {{"deuda_id", 777}, {"monto", 5}}), "rechazada",
         "La deuda anterior #777 no existe en la tienda."},
    };
    json ops = json::array();
    for (const auto &c : casos)
        ops.push_back(c.op);
    // The cases go in one tray, which also shows that a refused operation does not stop those
    // after it.
    const Registro r = importar(bandeja(ops));
    for (const auto &c : casos) {
        const std::string uuid = c.op["uuid"];
        EXPECT_EQ(resultado_de(uuid.c_str()), c.resultado) << uuid;
        EXPECT_EQ(detalle_de(uuid.c_str()), c.detalle) << uuid;
    }
    // Rejected are x1, x2, x5 and x7; invalid are x3, x4 and x6. Together they make the "7 por
    // revisar" of the short summary.
    EXPECT_EQ(tam(r, "abonos_rechazados"), 4);
    EXPECT_EQ(tam(r, "invalidas"), 3);
    // Index 1 is x2. The sale exists, so the refusal can name its customer; a payment to an
    // unknown sale has none to give.
    EXPECT_EQ(r["abonos_rechazados"][1]["cliente"], "Ana Ruiz");
    // Stays at zero because the sale's down payment is not a row of abonos and the payment that
    // settled the debt lives in abonos_deuda_inicial.
    EXPECT_EQ(contar("abonos"), 0);
    EXPECT_EQ(resumen_corto(r), "7 por revisar");
    EXPECT_EQ(
        lo_que_hay_que_revisar(r)[3],
        QStringLiteral("• Abono rechazado en Venta #999: La venta #999 no existe en la tienda."));
    EXPECT_EQ(lo_que_hay_que_revisar(r)[5],
              QStringLiteral("• Abono rechazado en Deuda anterior #%1: Esa deuda ya quedó saldada "
                             "en la tienda; probablemente le cobraron mientras el teléfono andaba "
                             "fuera.")
                  .arg(d));
}

// Eight rejected payments against the default limit: six lines are shown and a seventh says that 2
// are missing. With a limit of 8 everything fits and that closing line disappears.
TEST_F(Cobranza, OchoRenglonesPorRevisarDanSeisYElResto)
{
    json ops = json::array();
    // No sale has the numbers 900 to 907, so every payment is refused. op copies the uuid into the
    // operation before the temporary string ends with the statement.
    for (int i = 0; i < 8; ++i)
        ops.push_back(op("abono", ("r-" + std::to_string(i)).c_str(),
                         {{"venta_id", 900 + i}, {"monto", 10}}));
    const Registro r = importar(bandeja(ops));
    const QStringList l = lo_que_hay_que_revisar(r);
    ASSERT_EQ(l.size(), 7);
    EXPECT_EQ(l[0], "• Abono rechazado en Venta #900: La venta #900 no existe en la tienda.");
    EXPECT_EQ(l[5], "• Abono rechazado en Venta #905: La venta #905 no existe en la tienda.");
    EXPECT_EQ(l[6], "• …y 2 más, en el recuadro de resultado.");
    EXPECT_EQ(lo_que_hay_que_revisar(r, 8).size(), 8);
}

TEST_F(Cobranza, SinListaDeOperacionesNoSeImportaNiSeAudita)
{
    // Four ways of lacking the list: no key, an object in its place, a string that looks like a
    // list, and a tray that is itself an array. Each must be refused before anything is written.
    for (const json &b : {json{{"aparato", "x"}}, json{{"operaciones", json::object()}},
                          json{{"operaciones", "[]"}}, json::array()}) {
        try {
            importar(b);
            // Without this an import that accepted the tray would pass unnoticed. It records the
            // failure and goes on to the next shape.
            ADD_FAILURE() << b.dump();
        } catch (const ErrorValidacion &e) {
            EXPECT_EQ(e.mensaje(), "El archivo no trae la lista de operaciones.");
        }
        // The same malformed tray must be answered here with "not imported" and not with an
        // exception.
        EXPECT_FALSE(ya_se_importo_completo(*db, b));
    }
    EXPECT_TRUE(auditorias().isEmpty());
    // An empty list is an import that found nothing, and still leaves its row.
    const Registro r = importar(bandeja(json::array()));
    EXPECT_EQ(resumen_corto(r), "nada nuevo");
    EXPECT_EQ(auditorias().size(), 1);
    EXPECT_EQ(r["origen"], "Cobrador Juan");
    // A tray that does not say which device it comes from gets this generic origin.
    EXPECT_EQ(importar(json{{"operaciones", json::array()}})["origen"], "app de cobranza");
}

TEST_F(Cobranza, SinIdentificadorOTipoDesconocidoNoSeRegistra)
{
    const qint64 ana = cliente_real("Ana Ruiz");
    const qint64 v = venta(ana, 100.00, 0.00);
    // A missing uuid, an empty uuid, an unknown type, and an element that is not even an object.
    const json b = bandeja({op("abono", nullptr, {{"venta_id", v}, {"monto", 10}}),
                            op("abono", "", {{"venta_id", v}, {"monto", 10}}),
                            op("regalo", "g-1", json::object()), json(42)});
    // The second round must give the same answers as the first. Since nothing was recorded, the
    // operations may not turn up as already imported.
    for (int vez = 0; vez < 2; ++vez) {
        const Registro r = importar(b);
        ASSERT_EQ(tam(r, "invalidas"), 4);
        // Unknown types are reported before operations without uuid, although they come later in
        // the tray.
        EXPECT_EQ(r["invalidas"][0],
                  (Registro{{"uuid", "g-1"}, {"motivo", "Tipo de operación desconocido: regalo"}}));
        // An element that is not an object has no tipo to show, so the message gives the name of
        // its JSON type instead.
        EXPECT_EQ(r["invalidas"][1]["motivo"], "Tipo de operación desconocido: number");
        // With no identifier to report, the key is left out rather than sent empty.
        EXPECT_FALSE(r["invalidas"][2].contains("uuid"));
        EXPECT_EQ(r["invalidas"][2]["motivo"],
                  "La operación no trae identificador (uuid); no se puede garantizar que no se "
                  "aplique dos veces.");
        EXPECT_EQ(contar("sync_operaciones"), 0);
        EXPECT_EQ(saldo_venta(v), 100.0);
    }
    EXPECT_FALSE(ya_se_importo_completo(*db, b));
}

// An operation recorded as "invalida" is not closed: importing the same file again retries it
// under the same uuid. Only after the debt goes in does the file count as imported.
TEST_F(Cobranza, DeudaDeClienteDadoDeBajaEntraAlReactivarlo)
{
    const qint64 carla = cliente_real("Carla Díaz", "5533334444");
    db->eliminar_cliente(carla, "dueña");
    const json b = bandeja(
        {op("deuda_nueva", "d-carla",
            {{"cliente_id", carla}, {"nombre", "Carla"}, {"monto", 120.5}, {"nota", "Copias"}})});
    Registro r = importar(b);
    EXPECT_EQ(resultado_de("d-carla"), "invalida");
    ASSERT_EQ(tam(r, "invalidas"), 1);
    // The message uses the shop's name, 'Carla Díaz', and not the shorter "Carla" sent by the
    // phone, so that the owner can find whom to reactivate.
    EXPECT_EQ(r["invalidas"][0]["motivo"],
              "'Carla Díaz' está dado de baja: reactívalo y vuelve a importar la entrega para "
              "cargarle la deuda.");
    EXPECT_EQ(contar("deudas_iniciales"), 0);
    // Recorded but still to do: the file does not count as imported.
    EXPECT_FALSE(ya_se_importo_completo(*db, b));

    db->reactivar_cliente(carla, "dueña");
    r = importar(b);
    EXPECT_EQ(resultado_de("d-carla"), "aplicada");
    ASSERT_EQ(tam(r, "deudas_nuevas"), 1);
    const qint64 d = r["deudas_nuevas"][0]["deuda_id"].get<qint64>();
    EXPECT_EQ(saldo_deuda(d), 120.5);
    // No date given: the operation's own.
    EXPECT_EQ(db->obtener_deuda_inicial(d)->texto("fecha"), "2026-03-02 10:00:00");
    // The acknowledgement reflects the second attempt: the earlier "invalida" has been replaced
    // and the number of the new debt is now included.
    const Filas acuse = db->sync_operaciones_procesadas(QStringList{"d-carla"});
    EXPECT_EQ(acuse_de_la_operacion(acuse[0]),
              (Registro{{"uuid", "d-carla"}, {"resultado", "aplicada"}, {"entidad_id", d}}));
    EXPECT_TRUE(ya_se_importo_completo(*db, b));
}

// The cases also fix the order of the checks: amount, then note, then customer. The third has
// neither a note nor a customer and complains about the note. Missing names and phones appear as
// 'sin nombre' and "sin teléfono".
TEST_F(Cobranza, DeudasNuevasQueNoEntran)
{
    const qint64 ana = cliente_real("Ana Ruiz");
    const struct
    {
        json datos;
        const char *motivo;
    } casos[] = {
        {{{"cliente_id", ana}, {"monto", "100"}, {"nota", "x"}},
         "El monto de la deuda no es un número: 100"},
        {{{"nombre", "Ana Ruiz"}, {"monto", 0}, {"nota", "x"}},
         "La deuda de 'Ana Ruiz' viene en $0.00: tiene que ser mayor que cero."},
        {{{"monto", 1234.5}, {"nota", " "}},
         "La deuda de 'sin nombre' no dice de qué viene. Anótalo en el teléfono y vuelve a "
         "entregar."},
        {{{"nombre", "Nadie"}, {"monto", 10}, {"nota", "x"}},
         "La deuda de 'Nadie' (teléfono sin teléfono) no se pudo cargar a nadie: ese cliente no "
         "está en la tienda."},
    };
    json ops = json::array();
    int i = 0;
    for (const auto &c : casos)
        ops.push_back(op("deuda_nueva", ("n" + std::to_string(i++)).c_str(), c.datos));
    const Registro r = importar(bandeja(ops));
    ASSERT_EQ(tam(r, "invalidas"), 4);
    // Starts over so that index and uuid line up again: invalid operations are listed in tray
    // order, and n0 is the first case.
    i = 0;
    for (const auto &c : casos) {
        EXPECT_EQ(r["invalidas"][i]["motivo"], c.motivo);
        EXPECT_EQ(resultado_de(("n" + std::to_string(i)).c_str()), "invalida");
        ++i;
    }
    EXPECT_EQ(contar("deudas_iniciales"), 0);
}

// Anita matches by phone; "ana ruiz" matches by name whatever the case, even with another phone.
// Luis also matches by phone but is inactive, so he is reactivated under the shop's name instead
// of being reported as a duplicate. No case adds a row, so there are still two customers.
TEST_F(Cobranza, ClienteQueYaExistiaOEstabaDadoDeBaja)
{
    const qint64 ana = cliente_real("Ana Ruiz", "5511112222");
    const qint64 luis = cliente_real("Luis Mora", "5566667777");
    db->eliminar_cliente(luis, "dueña");
    const Registro r = importar(bandeja({
        op("cliente_nuevo", "c1", {{"nombre", "Anita"}, {"telefono", "5511112222"}}),
        op("cliente_nuevo", "c2", {{"nombre", "ana ruiz"}, {"telefono", "5500000000"}}),
        op("cliente_nuevo", "c3", {{"nombre", "Luis M."}, {"telefono", "5566667777"}}),
        op("cliente_nuevo", "c4", {{"nombre", ""}, {"telefono", "123"}}),
    }));
    EXPECT_EQ(resultado_de("c1"), "duplicada");
    EXPECT_EQ(detalle_de("c1"),
              QStringLiteral("Ya existía como 'Ana Ruiz' (#%1), teléfono 5511112222").arg(ana));
    EXPECT_EQ(detalle_de("c2"), QStringLiteral("Ya existía como 'Ana Ruiz' (#%1), con el mismo "
                                               "nombre (teléfono 5511112222)")
                                    .arg(ana));
    // "aplicada" and not "duplicada", because the shop did change: the customer is active again
    // and is listed among the new ones with the mark reactivado.
    EXPECT_EQ(resultado_de("c3"), "aplicada");
    EXPECT_EQ(detalle_de("c3"), QStringLiteral("Cliente #%1 — Luis Mora (reactivado)").arg(luis));
    EXPECT_EQ(db->obtener_cliente(luis)->entero("activo"), 1);
    EXPECT_EQ(r["clientes_nuevos"][0]["reactivado"], true);
    EXPECT_EQ(resultado_de("c4"), "invalida");
    ASSERT_EQ(tam(r, "invalidas"), 1);
    // Checks just the prefix, which shows the placeholder for an empty name; the reason after it
    // is left open.
    EXPECT_TRUE(QString::fromStdString(r["invalidas"][0]["motivo"].get<std::string>())
                    .startsWith("Cliente '(sin nombre)': "));
    EXPECT_EQ(contar("clientes"), 2);
    // Index 1, because the invalid operation c4 takes the first line.
    EXPECT_EQ(lo_que_hay_que_revisar(r)[1],
              QStringLiteral("• 'Anita' ya estaba en la tienda como 'Ana Ruiz' (#%1)").arg(ana));
    EXPECT_TRUE(resumen_texto(r).contains(
        QStringLiteral("Clientes que ya estaban dados de alta (no se duplicaron):\n"
                       "  · Anita / 5511112222 ya existe como 'Ana Ruiz' (#%1)\n")
            .arg(ana)));
}

// A field counts as a change when it differs from what the phone saw in "antes". If the shop has
// meanwhile moved a field the phone wants to change, the whole correction is refused; a field sent
// back as it was seen is ignored, so it cannot undo the shop's edit.
TEST_F(Cobranza, CorreccionDeContactoSoloSobreLoQueElTelefonoVio)
{
    // The phone's old view, shared by every case. Its telefono is already out of date by the time
    // the import runs, since the shop has moved to 5511111111.
    const json antes{{"nombre", "Ana Ruiz"},
                     {"telefono", "5512345678"},
                     {"direccion", "Calle 5 #12"},
                     {"telefono_pais", "MX"}};
    const struct
    {
        // Used as the operation's uuid too, so the names must not repeat: a repeated one would be
        // taken as already imported.
        const char *nombre;
        json cambios;
        const char *resultado;
        const char *detalle; // %1: the customer's number
        const char *telefono_final;
        const char *direccion_final;
    } casos[] = {
        {"aplica",
         {{"direccion", " Av. Juárez 3 "}, {"telefono", "5512345678"}},
         "aplicada",
         "Cliente #%1 — dirección: Calle 5 #12 → Av. Juárez 3",
         "5511111111",
         "Av. Juárez 3"},
        {"repite",
         {{"nombre", "Ana Ruiz"}, {"telefono_pais", "mx"}},
         "aplicada",
         "Cliente #%1 — sin cambios",
         "5511111111",
         "Calle 5 #12"},
        {"choca",
         {{"direccion", "Av. Juárez 3"}, {"telefono", "5522222222"}},
         "rechazada",
         "El teléfono de «Ana Ruiz» se cambió en la tienda mientras tanto (el teléfono veía "
         "«5512345678» y en la tienda dice «5511111111»). No se aplicó nada de esta corrección.",
         "5511111111",
         "Calle 5 #12"},
        {"pais",
         {{"telefono_pais", "zz"}},
         "rechazada",
         "El país del teléfono de «Ana Ruiz» no se reconoce: «ZZ».",
         "5511111111",
         "Calle 5 #12"},
        {"vacia",
         {{"direccion", ""}},
         "aplicada",
         "Cliente #%1 — dirección: Calle 5 #12 → (vacío)",
         "5511111111",
         ""},
    };
    // Each case gets a new customer and removes it at the end, so a correction applied in one
    // cannot alter the starting point of the next.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        const qint64 ana = cliente_real("Ana Ruiz", "5512345678");
        // The shop changed the phone since the phone's snapshot.
        db->editar_contacto_cliente(ana, "Ana Ruiz", "5511111111", "Calle 5 #12", "MX", "dueña");
        json datos = c.cambios;
        datos["cliente_id"] = ana;
        datos["antes"] = antes;
        const Registro r = importar(bandeja({op("cliente_modificado", c.nombre, datos)}));
        EXPECT_EQ(resultado_de(c.nombre), c.resultado);
        const QString detalle = QString::fromUtf8(c.detalle);
        // Some of the expected texts have no %1, and QString::arg prints a warning when it finds
        // no placeholder to fill.
        EXPECT_EQ(detalle_de(c.nombre), detalle.contains("%1") ? detalle.arg(ana) : detalle);
        const auto ahora = db->obtener_cliente(ana);
        EXPECT_EQ(ahora->texto("telefono"), c.telefono_final);
        EXPECT_EQ(ahora->texto("direccion"), c.direccion_final);
        const bool aplicada = QString::fromUtf8(c.resultado) == "aplicada";
        // A correction that changes nothing is "aplicada" but appears in neither list, so it needs
        // no attention and does not inflate the count of corrected customers.
        const bool cambio = aplicada && !QString::fromUtf8(c.detalle).endsWith("sin cambios");
        EXPECT_EQ(tam(r, "clientes_modificados"), cambio ? 1 : 0);
        EXPECT_EQ(tam(r, "modificaciones_rechazadas"), aplicada ? 0 : 1);
        if (!aplicada) {
            EXPECT_EQ(r["modificaciones_rechazadas"][0]["cliente_id"], ana);
            EXPECT_EQ(r["modificaciones_rechazadas"][0]["tipo"], "cliente_modificado");
        }
        db->eliminar_cliente(ana, "dueña");
        // eliminar_cliente leaves the row in place as inactive, so it has to be deleted directly
        // for the next case to begin without an Ana Ruiz.
        db->conn->ejecutar("DELETE FROM clientes WHERE id = ?", {ana});
        db->conn->commit();
    }
}

// The four cases run in order on one debt of 300 with 200 already paid. The first three must leave
// it untouched, because "sube" starts from the original 300: 1350.50 - 200 = 1150.50 owed. In
// "nada", 300.001 rounds to 300.00 and the note matches once trimmed, so nothing changes and no
// reason is required.
TEST_F(Cobranza, CorreccionDeDeuda)
{
    const qint64 ana = cliente_real("Ana Ruiz");
    const qint64 d = cuentas_prueba::deuda(*db, ana, 300.00, "2025-12-01", "Cuadernos");
    db->registrar_abono_deuda_inicial(d, 200.0, "Efectivo", "dueña");
    const json antes{{"monto", 300}, {"nota", "Cuadernos"}, {"fecha", "2025-12-01"}};
    const struct
    {
        const char *uuid;
        json cambios;
        const char *resultado;
        QString detalle;
    } casos[] = {
        {"baja",
         {{"monto", 150}, {"motivo", "Se equivocó"}},
         "rechazada",
         QStringLiteral("La deuda anterior #%1 de «Ana Ruiz» no se corrigió: El monto no puede "
                        "quedar por debajo de lo ya abonado ($200.00).")
             .arg(d)},
        {"vio-otro",
         {{"monto", 350}, {"motivo", "x"}, {"antes", {{"monto", 250}}}},
         "rechazada",
         QStringLiteral("El monto de la deuda anterior #%1 se cambió en la tienda mientras tanto "
                        "(el teléfono veía «$250.00» y en la tienda dice «$300.00»). No se "
                        "corrigió.")
             .arg(d)},
        {"nada",
         {{"monto", 300.001}, {"nota", " Cuadernos "}},
         "aplicada",
         QStringLiteral("Deuda anterior #%1 — sin cambios").arg(d)},
        {"sube",
         {{"monto", 1350.5}, {"nota", "Cuadernos y mochila"}, {"motivo", " Faltaba la mochila "}},
         "aplicada",
         QStringLiteral("Deuda anterior #%1 — Ana Ruiz: $300.00 → $1,350.50 (debe $1,150.50) · "
                        "Faltaba la mochila")
             .arg(d)},
    };
    for (const auto &c : casos) {
        json datos = c.cambios;
        datos["deuda_id"] = d;
        // "vio-otro" brings its own view, with an amount of 250 that the shop does not have; the
        // others share the correct one.
        if (!datos.contains("antes"))
            datos["antes"] = antes;
        importar(bandeja({op("deuda_modificada", c.uuid, datos)}));
        EXPECT_EQ(resultado_de(c.uuid), c.resultado) << c.uuid;
        EXPECT_EQ(detalle_de(c.uuid), c.detalle) << c.uuid;
    }
    const auto fila = db->obtener_deuda_inicial(d);
    EXPECT_EQ(fila->numero("monto_original"), 1350.5);
    EXPECT_EQ(fila->numero("saldo_pendiente"), 1150.5);
    EXPECT_EQ(fila->texto("nota"), "Cuadernos y mochila");
    // Just "sube" leaves a correction. Neither the refused ones nor the one without changes add a
    // row to the history.
    const Filas correcciones = db->listar_correcciones_deuda(std::nullopt, d);
    ASSERT_EQ(correcciones.size(), 1);
    EXPECT_EQ(correcciones[0].texto("origen"), "Cobrador Juan");
    EXPECT_EQ(correcciones[0].texto("uuid"), "sube");
}

// A payment for a capture the shop has not seen waits for the tray that brings it.
TEST_F(Cobranza, AbonoDeUnaCapturaQueNoLlegoSeIntentaDeNuevo)
{
    const qint64 ana = cliente_real("Ana Ruiz");
    // Built once and sent in both trays, so it is the same uuid that fails first and is then
    // applied.
    const json pago = op("abono_deuda", "pago-tarde", {{"deuda_uuid", "cap-1"}, {"monto", 40}});
    Registro r = importar(bandeja({pago}));
    // Recorded as "invalida", which leaves it open to another attempt, yet shown among the
    // rejected payments, where whoever looks for the money will see it.
    EXPECT_EQ(resultado_de("pago-tarde"), "invalida");
    ASSERT_EQ(tam(r, "abonos_rechazados"), 1);
    EXPECT_EQ(r["abonos_rechazados"][0]["motivo"],
              "Ese abono es de una deuda que se capturó en el teléfono y no vino en esta entrega. "
              "Importa el archivo que la trae y vuelve a intentarlo.");

    r = importar(bandeja(
        {op("deuda_nueva", "cap-1", {{"cliente_id", ana}, {"monto", 100}, {"nota", "Libreta"}}),
         pago}));
    const qint64 d = r["deudas_nuevas"][0]["deuda_id"].get<qint64>();
    EXPECT_EQ(resultado_de("pago-tarde"), "aplicada");
    // 100 captured less the 40 of the retried payment, which came after its debt in this tray.
    EXPECT_EQ(saldo_deuda(d), 60.0);

    // Once the debt a capture made is removed, a payment naming it is refused for good.
    r = importar(bandeja(
        {op("deuda_nueva", "cap-2", {{"cliente_id", ana}, {"monto", 30}, {"nota", "Colores"}})}));
    db->eliminar_deuda_inicial(r["deudas_nuevas"][0]["deuda_id"].get<qint64>(), "dueña",
                               "Repetida");
    importar(
        bandeja({op("abono_deuda", "pago-huerfano", {{"deuda_uuid", "cap-2"}, {"monto", 5}})}));
    // The capture cap-2 did reach the shop, unlike cap-1 at its first attempt. Waiting for another
    // tray would not help, so the result is the final "rechazada".
    EXPECT_EQ(resultado_de("pago-huerfano"), "rechazada");
    EXPECT_EQ(detalle_de("pago-huerfano"),
              "Ese abono es de una deuda que se capturó en el teléfono y que ya no está en la "
              "tienda (se quitó o se borró el historial). No se le acreditó a nadie.");
}

// Every block of the full text, from one tray with something of each kind.
TEST_F(Cobranza, ElTextoCompletoDeUnaImportacion)
{
    const qint64 ana = cliente_real("Ana Ruiz", "5511112222");
    const qint64 v = venta(ana, 1500.00, 0.00);
    const qint64 chica = venta(ana, 50.00, 0.00);
    const qint64 d = cuentas_prueba::deuda(*db, ana, 300.00, "2025-12-01", "Cuadernos");
    // Imported beforehand so that the next tray finds "viejo" already recorded. It also takes 1.00
    // off the sale.
    importar(bandeja({op("abono", "viejo", {{"venta_id", v}, {"monto", 1}})}));
    const Registro r = importar(bandeja({
        op("abono", "viejo", {{"venta_id", v}, {"monto", 1}}),
        op("abono", "a1", {{"venta_id", v}, {"monto", 1234.56}}),
        op("abono", "a2", {{"venta_id", chica}, {"monto", 80}}),
        op("abono", "a3", {{"venta_id", 999}, {"monto", 5}}),
        op("cliente_nuevo", "c1", {{"nombre", "Beto"}, {"telefono", "5598765432"}}),
        op("cliente_nuevo", "c2", {{"nombre", "Anita"}, {"telefono", "5511112222"}}),
        op("deuda_nueva", "n1",
           {{"nombre", "Beto"},
            {"telefono", "5598765432"},
            {"monto", 1000},
            {"nota", "Uniformes"},
            {"correcciones",
             {{{"fecha", "2026-03-01"}, {"motivo", "x"}, {"antes", {{"monto", 900}}}}}}}),
        op("cliente_modificado", "m1",
           {{"cliente_id", ana},
            {"antes", {{"direccion", "Calle 5 #12"}}},
            {"direccion", "Av. 3"}}),
        op("cliente_modificado", "m2", {{"cliente_id", 4242}, {"antes", json::object()}}),
        op("deuda_modificada", "m3",
           {{"deuda_id", d},
            {"antes", {{"monto", 300}}},
            {"monto", 320},
            {"motivo", "Faltó una libreta"}}),
        op("abono", "m4", {{"venta_id", v}, {"monto", true}}),
    }));
    // The corrections made on the phone before handing in the debt travel inside the operation,
    // and the result says how many came.
    EXPECT_EQ(r["deudas_nuevas"][0]["correcciones"], 1);
    // The four to review are a3 (unknown sale), c2 (existing customer), m2 (unknown customer) and
    // m4 (amount that is not a number). The partial a2 is counted among the payments instead:
    // 1234.56 + 50.00 = 1284.56.
    EXPECT_EQ(resumen_corto(r),
              "2 abonos ($1,284.56), 1 cliente nuevo, 1 deuda capturada, "
              "1 cliente corregido, 1 deuda corregida, 4 por revisar, 1 ya estaban");
    // The comparison covers the whole text, so the order of the blocks, the blank lines between
    // them and the lack of a final line break all count. Blocks with nothing to say are omitted,
    // as the shorter text of the partial payment shows.
    EXPECT_EQ(resumen_texto(r),
              QStringLiteral(
                  "Abonos aplicados completos: 1 ($1,234.56)\n"
                  "Abonos aplicados a medias: 1 ($50.00 de lo que traían)\n"
                  "Total que entró a la caja: $1,284.56\n"
                  "Clientes nuevos: 1\n"
                  "Deudas capturadas en la calle: 1 ($1,000.00)\n"
                  "\n"
                  "Clientes corregidos desde el teléfono: 1\n"
                  "  · Ana Ruiz (#%1): dirección: Calle 5 #12 → Av. 3\n"
                  "\n"
                  "Deudas corregidas desde el teléfono: 1\n"
                  "  · Deuda anterior #%2 (Ana Ruiz): $300.00 → $320.00, ahora debe $320.00. "
                  "Motivo: Faltó una libreta\n"
                  "\n"
                  "Abonos que no cupieron completos:\n"
                  "  · Venta #%3 (Ana Ruiz): se cobraron $80.00 pero solo cabían $50.00. Sobran "
                  "$30.00 por devolver o aplicar a otra venta.\n"
                  "\n"
                  "Abonos que no se pudieron aplicar:\n"
                  "  · Venta #999 (sin cliente), $5.00: La venta #999 no existe en la tienda.\n"
                  "\n"
                  "Correcciones que no se aplicaron (la tienda se quedó como estaba):\n"
                  "  · El cliente #4242 ya no existe en la tienda.\n"
                  "\n"
                  "Clientes que ya estaban dados de alta (no se duplicaron):\n"
                  "  · Anita / 5511112222 ya existe como 'Ana Ruiz' (#%1)\n"
                  "\n"
                  "Operaciones que ya se habían importado antes y se ignoraron: 1\n"
                  "\n"
                  "Operaciones con datos incorrectos:\n"
                  "  · El monto del abono no es un número: true")
                  .arg(ana)
                  .arg(d)
                  .arg(chica));
    // The 1.00 from the earlier import is taken once, although "viejo" came in both trays: 264.44
    // remains. The subtraction is rounded because in doubles it may not give the exact cent.
    EXPECT_EQ(saldo_venta(v), redondear2(1500.00 - 1 - 1234.56));
    // last() because the import that prepared "viejo" left an audit row of its own first.
    EXPECT_EQ(auditorias().last().texto("detalle"),
              "Abonos aplicados: 1 ($1,284.56) | parciales: 1 | rechazados: 1 | clientes nuevos: 1 "
              "| deudas capturadas: 1 | clientes corregidos: 1 | deudas corregidas: 1 | "
              "correcciones rechazadas: 1 | ya existían: 1 | repetidas: 1 | inválidas: 1");
}

} // namespace
