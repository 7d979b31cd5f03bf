// The collections snapshot over a shop made through its own operations: credit sales with their
// down payments and later payments, notebook debts and their corrections, settled accounts, the
// stock and the recorded tray operations, each amount to the cent. The sealed file opens in Python.
#include "comun/comun.h"
#include "nucleo/errores.h"
#include "python_referencia.h"
#include "red/archivo_cobranza.h"
#include "red/foto_cobranza.h"
#include "red/sincronizacion.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace sincronizacion;
using nlohmann::json;

namespace {

// QStringLiteral works only on a literal, so DATOS_PRUEBA has to be a macro that expands to quoted
// text, which the compiler joins to the rest of the path.
const QString GUION = QStringLiteral(DATOS_PRUEBA "/cobranza_referencia.py");

// Builds a record from name and value pairs, so a product's variants can be written inline. A name
// given twice keeps its last value.
Registro nueva(std::initializer_list<std::pair<const char *, Registro>> campos)
{
    // Starts as an object rather than null, so an empty list of pairs still gives {}.
    Registro r = Registro::object();
    for (const auto &[k, v] : campos)
        r[k] = v;
    return r;
}

// The entries of a list whose member `clave` equals `valor`.
std::vector<json> donde(const json &lista, const char *clave, const json &valor)
{
    // Copies of the matches in the order of the list, so front() and back() on the result still
    // speak of the list's own order.
    std::vector<json> r;
    // The contains() test comes first because reading a member that is absent from a const json is
    // undefined, and history mixes sales with debts.
    for (const json &e : lista)
        if (e.contains(clave) && e[clave] == valor)
            r.push_back(e);
    return r;
}

} // namespace

// Every test starts from the same small shop: two active customers and one removed, three active
// variants and one removed product, and an open shift. Counts in the tests, such as 2 customers
// and 3 stock rows, depend on this data, so adding a row here changes them.
class FotoCobranza : public ConBaseDatos
{
protected:
    void SetUp() override
    {
        // GoogleTest runs only the most derived SetUp, so the base one is called by hand, before
        // the first use of db.
        ConBaseDatos::SetUp();
        db->set_config(QStringLiteral("nombre_quelmora"), QStringLiteral("Papelería Ñandú"));
        // The last argument, 500, is the credit limit that ClientesYExistencias reads back. No
        // country is given here, and the snapshot is expected to say "MX".
        lupita = db->agregar_cliente(QStringLiteral("Lupita Pérez"), QStringLiteral("5512345678"), QString(),
                                     QStringLiteral("Calle 5 #12"), 0, false, QString(), false, QString(),
                                     QString(), QString(), QString(), 500);
        // The lower-case name is deliberate test data: in byte order "Lupita" would come before
        // "beto", so only an order that ignores case puts this customer first.
        beto = db->agregar_cliente(QStringLiteral("beto Ruiz"), QStringLiteral("5587654321"), QString(),
                                   QString(), 0, false, QString(), false, QString(), QString(), QString(),
                                   QString(), 0, QStringLiteral("US"));
        // Added and removed at once, so the customer list has one row to leave out.
        const qint64 carla = db->agregar_cliente(QStringLiteral("Carla"), QStringLiteral("5511112222"));
        db->eliminar_cliente(carla, QStringLiteral("ana"));

        // Cost 12 and price 25 belong to the product. "Profesional" sets no price and sells at 25,
        // while "Francesa" has its own 22.50, so both sources of a price are covered.
        cuaderno = db->agregar_producto_con_variantes(
            QStringLiteral("Cuaderno"), QStringLiteral("Scribe"), QStringLiteral("Papelería"), 12, 25, QString(),
            {nueva({{"talla", "Profesional"}, {"codigo", "750100"}, {"stock", 50}, {"stock_minimo", 5}}),
             nueva({{"talla", "Francesa"}, {"stock", 30}, {"stock_minimo", 2}, {"precio_venta", 22.5}})});
        // The conditional picks which of the two ids receives the assignment. Whatever is not
        // "Profesional" lands in v_fran, which holds only while the product has exactly two
        // variants.
        for (const Fila &v : db->listar_variantes_producto(cuaderno))
            (v.texto("talla") == QLatin1String("Profesional") ? v_prof : v_fran) = v.entero("id");
        // An article without stock control, code, brand or size, used to check that absent texts
        // travel as "" and that a lower-case name sorts before "Cuaderno".
        abaco = db->agregar_producto_con_variantes(QStringLiteral("abaco"), QString(), QString(), 0, 40, QString(),
                                                   {nueva({{"controla_stock", 0}})});
        // It has 1 in stock when removed, so its absence from the stock list comes from the
        // removal and not from an empty shelf.
        const qint64 viejo = db->agregar_producto_con_variantes(QStringLiteral("Descontinuado"), QString(),
                                                                QString(), 0, 5, QString(), {nueva({{"stock", 1}})});
        db->eliminar_producto(viejo, QStringLiteral("ana"));
        db->abrir_turno(QStringLiteral("ana"), 100.0);
    }

    // Describes a sale line from the variant as it stands now. The price and cost are the
    // effective ones, so v_prof gives the product's 25 and v_fran its own 22.50, and a test that
    // changes a price before selling gets the new one.
    Registro renglon(qint64 variante_id, double cantidad)
    {
        const auto v = db->obtener_variante(variante_id);
        return nueva({{"variante_id", variante_id},
                      {"producto_id", v->entero("producto_id")},
                      {"nombre", a_std(v->texto("nombre_producto"))},
                      {"variante_desc", a_std(v->texto("talla"))},
                      {"unidad", "pieza"},
                      {"cantidad", cantidad},
                      {"precio_unitario", v->numero("precio_venta_efectivo")},
                      {"costo_unitario", v->numero("precio_costo_efectivo")},
                      {"categoria", a_std(v->texto("categoria"))}});
    }

    // Sells a single line as "ana" and returns the sale's id. The typed name and the customer's id
    // go in separately, which lets a test give "Lupita" for a customer registered as "Lupita
    // Pérez", or no customer at all.
    qint64 vender(qint64 variante_id, double cantidad, const QString &metodo, double recibido,
                  std::optional<qint64> cliente_id, const QString &nombre)
    {
        return db->registrar_venta({renglon(variante_id, cantidad)}, metodo, nombre, recibido,
                                   QStringLiteral("ana"), 0, cliente_id);
    }

    // Filled in by SetUp and read by the tests as expected ids; GoogleTest makes a new fixture for
    // each test, so nothing carries over from one to the next.
    qint64 lupita = 0, beto = 0, cuaderno = 0, abaco = 0, v_prof = 0, v_fran = 0;
};

TEST_F(FotoCobranza, LoQueSeDebeConSusPagosAlCentavo)
{
    // 3 × $25 on credit with $20 down, then $15.50 collected: owes $39.50.
    const qint64 v1 = vender(v_prof, 3, QStringLiteral("Abonos"), 20, lupita, QStringLiteral("Lupita"));
    // The value returned is the balance left after the payment: 75 − 20 − 15.50 = 39.50. Another
    // employee collects it, so the payment's author can be told from the seller.
    EXPECT_DOUBLE_EQ(db->registrar_abono(v1, 15.5, QStringLiteral("caja2")), 39.5);
    // $22.50 is $23.00 in whole pesos, nothing down: no down payment is listed.
    const qint64 v2 = vender(v_fran, 1, QStringLiteral("Apartado"), 0, lupita, QStringLiteral("Lupita"));
    const qint64 d1 = db->registrar_deuda_inicial(lupita, 300, QStringLiteral("2026-01-05"),
                                                  QStringLiteral("Útiles de enero"), QStringLiteral("ana"));
    // A debt keeps its cents, unlike the sale above that was raised to whole pesos: 300 − 100.25 =
    // 199.75.
    EXPECT_DOUBLE_EQ(db->registrar_abono_deuda_inicial(d1, 100.25, QStringLiteral("Transferencia"),
                                                       QStringLiteral("ana")),
                     199.75);

    const Registro foto = contenido_foto(*db);
    // Turned into plain json so that it has the same type as the literals it is compared with.
    const json f = foto;
    EXPECT_EQ(f["negocio"], "Papelería Ñandú");
    EXPECT_EQ(f["logo"], "");
    // Only the length is checked, since the moment changes at each run: "2026-12-26 09:00:00" has
    // 19 characters.
    EXPECT_EQ(f["corte"].get<std::string>().size(), 19u);

    // ASSERT stops the test here if the count is wrong, because indexing a const array past its
    // end is undefined.
    ASSERT_EQ(f["por_cobrar"].size(), 2u);
    const json &a = f["por_cobrar"][0];
    EXPECT_EQ(a["venta_id"], v1);
    EXPECT_EQ(a["cliente_id"], lupita);
    EXPECT_EQ(a["cliente"], "Lupita Pérez"); // the customer's current name, not the one typed
    EXPECT_EQ(a["metodo_pago"], "Abonos");
    EXPECT_EQ(a["total"], 75.0);
    EXPECT_EQ(a["saldo_pendiente"], 39.5);
    // The paid amount and the balance must add up to the total: 35.50 + 39.50 = 75.
    EXPECT_EQ(a["abonado"], 35.5);
    ASSERT_EQ(a["pagos"].size(), 2u);
    // The down payment takes the sale's own date and seller. Comparing the whole object also means
    // that one more member in it would fail the test.
    EXPECT_EQ(a["pagos"][0], (json{{"empleado", "ana"}, {"fecha", a["fecha"]}, {"monto", 20.0}, {"origen", "Pago inicial"}}));
    EXPECT_EQ(a["pagos"][1]["monto"], 15.5);
    EXPECT_EQ(a["pagos"][1]["origen"], "Abono");
    EXPECT_EQ(a["pagos"][1]["empleado"], "caja2");
    // json compares whole numbers and decimals by value, so the quantity matches whether it
    // travels as 3 or as 3.0.
    EXPECT_EQ(a["articulos"], json::parse(R"([{"producto":"Cuaderno","variante":"Profesional","cantidad":3,"precio_unitario":25.0,"subtotal":75.0}])"));

    const json &b = f["por_cobrar"][1];
    EXPECT_EQ(b["venta_id"], v2);
    EXPECT_EQ(b["total"], 23.0);
    EXPECT_EQ(b["saldo_pendiente"], 23.0);
    EXPECT_EQ(b["abonado"], 0.0);
    // With nothing down the list is present and empty; null would not be equal to it.
    EXPECT_EQ(b["pagos"], json::array());

    ASSERT_EQ(f["deudas_anteriores"].size(), 1u);
    const json &d = f["deudas_anteriores"][0];
    EXPECT_EQ(d["deuda_id"], d1);
    EXPECT_EQ(d["fecha"], "2026-01-05");
    EXPECT_EQ(d["cliente"], "Lupita Pérez");
    // The original amount stays at 300 after the payment; only the balance goes down.
    EXPECT_EQ(d["monto_original"], 300.0);
    EXPECT_EQ(d["saldo_pendiente"], 199.75);
    EXPECT_EQ(d["abonado"], 100.25);
    EXPECT_EQ(d["nota"], "Útiles de enero");
    ASSERT_EQ(d["pagos"].size(), 1u);
    EXPECT_EQ(d["pagos"][0]["monto"], 100.25);
    EXPECT_EQ(d["pagos"][0]["metodo_pago"], "Transferencia");

    // Nothing the app must not see.
    const std::string todo = f.dump();
    // The search runs over the whole text, values included, so no name or note in this test's data
    // may contain one of these words. "costo" also catches any longer member name that has it
    // inside.
    for (const char *prohibido : {"costo", "precio_costo", "rfc", "numero_tarjeta", "correo", "descuento"})
        EXPECT_EQ(todo.find(prohibido), std::string::npos) << prohibido;
    // Arrays compare in order, so moving an operation within the list fails this as much as
    // removing it.
    EXPECT_EQ(f["operaciones_que_acepta"], json::parse(R"(["abono","abono_deuda","cliente_nuevo","deuda_nueva","cliente_modificado","deuda_modificada"])"));
}

TEST_F(FotoCobranza, UnaDevolucionALaVentaACreditoNoApareceComoPago)
{
    // 4 × $25 on credit with $20 down; one notebook comes back: the $25 is forgiven from what is
    // owed (100 − 20 − 25 = 55), and nobody paid it.
    const qint64 v = vender(v_prof, 4, QStringLiteral("Abonos"), 20, lupita, QStringLiteral("Lupita"));
    // The returned line names the variant, its texts, the quantity and the price charged, so that
    // 1 × 25 is what comes off the balance.
    Registro item = Registro::object();
    item["variante_id"] = v_prof;
    item["nombre_producto"] = "Cuaderno";
    item["variante_desc"] = "Profesional";
    item["cantidad"] = 1;
    item["precio_unitario"] = 25.0;
    db->registrar_devolucion(v, {item}, QStringLiteral("Venía rayado"), QStringLiteral("ana"));
    // The return was recorded first, so the payment starts from 55 and leaves 45.
    EXPECT_DOUBLE_EQ(db->registrar_abono(v, 10, QStringLiteral("ana")), 45.0);

    const json f = contenido_foto(*db);
    ASSERT_EQ(f["por_cobrar"].size(), 1u);
    const json &a = f["por_cobrar"][0];
    EXPECT_EQ(a["saldo_pendiente"], 45.0);
    // The payments listed add up to 30. The other 25 that left the balance must not show up as a
    // third entry.
    ASSERT_EQ(a["pagos"].size(), 2u);
    EXPECT_EQ(a["pagos"][0]["origen"], "Pago inicial");
    EXPECT_EQ(a["pagos"][0]["monto"], 20.0);
    EXPECT_EQ(a["pagos"][1]["monto"], 10.0);
}

TEST_F(FotoCobranza, ClientesYExistencias)
{
    // Paid in full, so it leaves no debt. It is here to take 2 from the stock of 50, which the
    // last checks expect as 48.
    vender(v_prof, 2, QStringLiteral("Efectivo"), 50, beto, QStringLiteral("beto"));
    // Taken once, before the country is changed below; the stock checks further down still read
    // this copy.
    const json f = contenido_foto(*db);
    // Active customers by name without case; the deactivated one is left out.
    ASSERT_EQ(f["clientes"].size(), 2u);
    // The whole object is compared, so this fixes the exact members a customer travels with.
    EXPECT_EQ(f["clientes"][0], (json{{"id", beto}, {"nombre", "beto Ruiz"}, {"telefono", "5587654321"}, {"direccion", ""}, {"limite_credito", 0.0}, {"telefono_pais", "US"}}));
    EXPECT_EQ(f["clientes"][1]["nombre"], "Lupita Pérez");
    EXPECT_EQ(f["clientes"][1]["direccion"], "Calle 5 #12");
    EXPECT_EQ(f["clientes"][1]["limite_credito"], 500.0);
    EXPECT_EQ(f["clientes"][1]["telefono_pais"], "MX");
    // A country the shop does not know travels as Mexico.
    db->conn->ejecutar("UPDATE clientes SET telefono_pais = 'ZZ' WHERE id = ?", {beto});
    db->conn->commit();
    // A new snapshot is needed to see the change, as f still says "US".
    EXPECT_EQ(contenido_foto(*db)["clientes"][0]["telefono_pais"], "MX");

    // Every active variant of an active product, by name without case ("abaco" before
    // "Cuaderno"), then size.
    ASSERT_EQ(f["existencias"].size(), 3u);
    const json &e0 = f["existencias"][0];
    EXPECT_EQ(e0["producto"], "abaco");
    EXPECT_EQ(e0["controla_stock"], false);
    EXPECT_EQ(e0["codigo"], "");
    EXPECT_EQ(e0["marca"], "");
    EXPECT_EQ(e0["talla"], "");
    EXPECT_EQ(e0["precio_venta"], 40.0);
    const json &e1 = f["existencias"][1];
    // "Francesa" was created second but comes first here, so the order within a product is by size
    // and not by id.
    EXPECT_EQ(e1["variante_id"], v_fran);
    EXPECT_EQ(e1["talla"], "Francesa");
    EXPECT_EQ(e1["precio_venta"], 22.5); // the variant's own price
    const json &e2 = f["existencias"][2];
    EXPECT_EQ(e2["variante_id"], v_prof);
    EXPECT_EQ(e2["codigo"], "750100");
    EXPECT_EQ(e2["marca"], "Scribe");
    EXPECT_EQ(e2["categoria"], "Papelería");
    EXPECT_EQ(e2["controla_stock"], true);
    // 50 − 2 sold = 48. Read as double, it is accepted whether the stock travels as a whole number
    // or with decimals.
    EXPECT_EQ(e2["stock"].get<double>(), 48.0);
    EXPECT_EQ(e2["stock_minimo"].get<double>(), 5.0);
    EXPECT_EQ(e2["precio_venta"], 25.0); // the product's price
    EXPECT_EQ(e2["color"], "");
}

TEST_F(FotoCobranza, HistorialConSusTopes)
{
    // A credit sale where change was given ($80 for $50): settled, and what it kept was $50.
    const qint64 con_cambio = vender(v_prof, 2, QStringLiteral("Abonos"), 80, beto, QStringLiteral("beto"));
    // The checks on this sale's payment mean something only if change was really given, so the
    // test stops here otherwise.
    ASSERT_DOUBLE_EQ(db->obtener_venta(con_cambio).venta->numero("cambio"), 30.0);
    // A sale settled by a later payment: $10 down, $15 later.
    const qint64 pagada = vender(v_prof, 1, QStringLiteral("Abonos"), 10, beto, QStringLiteral("beto"));
    // 25 − 10 − 15 = 0, which moves the sale from what is owed to the history.
    db->registrar_abono(pagada, 15, QStringLiteral("caja2"));
    // Eleven paid-up sales of one customer: only the ten newest travel.
    QList<qint64> de_lupita;
    // The eleven are made back to back and may share a date, so the oldest has to drop out even
    // when dates tie.
    for (int i = 0; i < 11; ++i)
        de_lupita.append(vender(v_prof, 1, QStringLiteral("Efectivo"), 25, lupita, QStringLiteral("Lupita")));
    // A sale of nobody in particular is no one's history.
    vender(v_prof, 1, QStringLiteral("Efectivo"), 25, std::nullopt, QString());
    // A settled debt and a pending one.
    const qint64 saldada = db->registrar_deuda_inicial(beto, 80, QStringLiteral("2026-01-06"),
                                                       QStringLiteral("Copias"), QStringLiteral("ana"));
    // 80 − 30 − 50 = 0 settles the debt in two payments, with different methods.
    db->registrar_abono_deuda_inicial(saldada, 30, QStringLiteral("Efectivo"), QStringLiteral("ana"));
    db->registrar_abono_deuda_inicial(saldada, 50, QStringLiteral("Tarjeta"), QStringLiteral("ana"));
    // Nothing is paid on this one, so the count of one debt in the history shows that pending
    // debts stay out.
    db->registrar_deuda_inicial(beto, 10, QStringLiteral("2026-01-07"), QStringLiteral("Lápiz"), QStringLiteral("ana"));

    const json h = contenido_foto(*db)["historial"];
    const auto ventas_lupita = donde(h, "cliente_id", lupita);
    ASSERT_EQ(ventas_lupita.size(), 10u);
    EXPECT_TRUE(donde(h, "venta_id", de_lupita.first()).empty()); // the oldest fell out
    EXPECT_EQ(donde(h, "venta_id", de_lupita.last()).size(), 1u);
    // Ten of Lupita's and two of beto's. The sale without a customer would make it 13.
    EXPECT_EQ(donde(h, "tipo", "venta").size(), 12u);

    // at(0) throws if the sale is not found, which fails the test instead of reading past an empty
    // vector.
    const json c = donde(h, "venta_id", con_cambio).at(0);
    EXPECT_EQ(c["tipo"], "venta");
    EXPECT_EQ(c["total"], 50.0);
    EXPECT_EQ(c["metodo_pago"], "Abonos");
    ASSERT_EQ(c["pagos"].size(), 1u);
    EXPECT_EQ(c["pagos"][0]["origen"], "Pago inicial");
    EXPECT_EQ(c["pagos"][0]["monto"], 50.0); // not the $80 handed over
    EXPECT_EQ(c["articulos"][0]["cantidad"], 2);

    const json p = donde(h, "venta_id", pagada).at(0);
    ASSERT_EQ(p["pagos"].size(), 2u);
    EXPECT_EQ(p["pagos"][0]["monto"], 10.0);
    // The date is compared with itself because its value is not known beforehand; the other three
    // members are fixed.
    EXPECT_EQ(p["pagos"][1], (json{{"empleado", "caja2"}, {"fecha", p["pagos"][1]["fecha"]}, {"monto", 15.0}, {"origen", "Abono"}}));

    // Settled debts all travel, with their payments as "Abono" and no employee.
    const auto deudas = donde(h, "tipo", "deuda");
    ASSERT_EQ(deudas.size(), 1u);
    EXPECT_EQ(deudas[0]["deuda_id"], saldada);
    EXPECT_EQ(deudas[0]["total"], 80.0);
    EXPECT_EQ(deudas[0]["nota"], "Copias");
    EXPECT_EQ(deudas[0]["articulos"], json::array());
    ASSERT_EQ(deudas[0]["pagos"].size(), 2u);
    // Payments go oldest first, unlike the history that holds them, so the second is the 50 that
    // settled the debt.
    EXPECT_EQ(deudas[0]["pagos"][1]["monto"], 50.0);
    EXPECT_EQ(deudas[0]["pagos"][1]["origen"], "Abono");
    EXPECT_EQ(deudas[0]["pagos"][1]["empleado"], "");
    // Newest first: today's sales, then the January debt.
    EXPECT_EQ(h.back()["tipo"], "deuda");
    // Dates written year first sort as text in time order. Equal dates are allowed, since sales
    // made in one test can share theirs.
    for (size_t i = 1; i < h.size(); ++i)
        EXPECT_GE(h[i - 1]["fecha"].get<std::string>(), h[i]["fecha"].get<std::string>());
}

// Corrections are capped for each debt's customer apart: eleven on one debt must not push out the
// single one on the other.
TEST_F(FotoCobranza, CorreccionesYOperacionesRegistradas)
{
    const qint64 d1 = db->registrar_deuda_inicial(lupita, 100, QStringLiteral("2026-01-05"),
                                                  QStringLiteral("Cuadernos"), QStringLiteral("ana"));
    const qint64 d2 = db->registrar_deuda_inicial(beto, 50, QStringLiteral("2026-01-05"),
                                                  QStringLiteral("Copias"), QStringLiteral("ana"));
    // Eleven corrections of one customer's debt: the ten newest travel.
    for (int i = 1; i <= 11; ++i)
        db->editar_deuda_inicial(d1, 100 + i, QStringLiteral("Cuadernos"), QString(),
                                 QStringLiteral("Vuelta %1").arg(i), QStringLiteral("ana"));
    // This one comes from a device and not from an employee: the empty QString is the employee and
    // "Moto G" the origin.
    db->editar_deuda_inicial(d2, 55.5, QStringLiteral("Copias y engargolado"), QString(),
                             QStringLiteral("Faltó el engargolado"), QString(), QStringLiteral("Moto G"));
    db->sync_marcar_operacion(QStringLiteral("op-1"), QStringLiteral("abono"),
                              QStringLiteral("2026-12-26 09:00:00"), QStringLiteral("aplicada"),
                              QStringLiteral("Venta #1 — $10.00"));
    // Recorded with the id of an existing customer, while op-1 above has none, to cover both forms
    // of a processed operation.
    db->sync_marcar_operacion(QStringLiteral("op-2"), QStringLiteral("cliente_nuevo"),
                              QStringLiteral("2026-12-26 09:01:00"), QStringLiteral("duplicada"),
                              QStringLiteral("Ya existía"), lupita);

    const json f = contenido_foto(*db);
    const json &k = f["correcciones"];
    EXPECT_EQ(donde(k, "deuda_id", d1).size(), 10u);
    ASSERT_EQ(donde(k, "deuda_id", d2).size(), 1u);
    const json c2 = donde(k, "deuda_id", d2)[0];
    EXPECT_EQ(c2["cliente_id"], beto);
    EXPECT_EQ(c2["origen"], "Moto G");
    EXPECT_EQ(c2["empleado"], ""); // none, as the empty text
    EXPECT_EQ(c2["motivo"], "Faltó el engargolado");
    // The amounts before and after belong to this correction: 50 as registered, 55.50 as
    // corrected.
    EXPECT_EQ(c2["monto_antes"], 50.0);
    EXPECT_EQ(c2["monto_despues"], 55.5);
    EXPECT_EQ(c2["nota_antes"], "Copias");
    EXPECT_EQ(c2["nota_despues"], "Copias y engargolado");
    // Newest first: the last correction of d1 is there, the first one is not.
    const auto ultimas = donde(k, "deuda_id", d1);
    // The loop wrote "Vuelta 1" to "Vuelta 11"; the ten newest run from 11 back to 2, and the last
    // amount is 100 + 11 = 111.
    EXPECT_EQ(ultimas.front()["motivo"], "Vuelta 11");
    EXPECT_EQ(ultimas.back()["motivo"], "Vuelta 2");
    EXPECT_EQ(ultimas.front()["monto_despues"], 111.0);

    // Only the id and the result go back, without the type, date or detail. entidad_id appears
    // just where one was recorded, and its value is joined in because it is known only at run
    // time.
    EXPECT_EQ(f["operaciones_procesadas"],
              json::parse(R"([{"uuid":"op-1","resultado":"aplicada"},{"uuid":"op-2","resultado":"duplicada","entidad_id":)"
                          + std::to_string(lupita) + "}]"));
}

TEST_F(FotoCobranza, ConLogoViajaEnWebP)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("mi_logo.png"));
    // Saved as PNG on purpose: the checks below can pass only if the logo is converted and not
    // copied as it is.
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(ruta));
    db->set_config(QStringLiteral("logo_path"), ruta);
    const QByteArray logo = QByteArray::fromBase64(
        QByteArray::fromStdString(contenido_foto(*db)["logo"].get<std::string>()));
    // A WebP file starts with "RIFF", then four bytes of size, then "WEBP" at byte 8. The size is
    // skipped as it depends on the encoder.
    EXPECT_EQ(logo.mid(0, 4), "RIFF");
    EXPECT_EQ(logo.mid(8, 4), "WEBP");
}

TEST_F(FotoCobranza, ElArchivoDeLaFotoAbreEnPythonYNuncaVaEnClaro)
{
    vender(v_prof, 3, QStringLiteral("Abonos"), 20, lupita, QStringLiteral("Lupita"));
    QTemporaryDir dir;
    const QString ruta = dir.filePath(nombre_archivo_foto());
    // The envelope returned is kept to compare with what was read back from the disk.
    const Registro sobre = escribir_foto(*db, ruta, QStringLiteral("clave de la app"));
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Checks the raw bytes, because parsing would lose the order of the members and the one-space
    // indent.
    EXPECT_TRUE(bytes.startsWith("{\n \"tipo\": \"foto_tienda\",\n \"version\": 1,\n \"generado\": "));
    const json leido = json::parse(bytes.constBegin(), bytes.constEnd());
    EXPECT_EQ(leido, json(sobre));
    EXPECT_FALSE(leido.contains("datos"));
    // Opened here in C++ first, so this part is checked even where Python is not available. The
    // balance is 75 − 20 = 55.
    const json datos = _desenvolver(leido, TIPO_FOTO, QStringLiteral("clave de la app"));
    EXPECT_EQ(datos["por_cobrar"][0]["saldo_pendiente"], 55.0);

    const auto r = preguntar_a_python(
        GUION, {{"accion", "abrir"}, {"ruta", ruta.toStdString()}, {"password", "clave de la app"}});
    // GTEST_SKIP leaves the test at this point, so what follows runs only where Python answered.
    if (!r)
        GTEST_SKIP() << "python3 con cryptography no está instalado";
    ASSERT_TRUE(r->contains("canonico")) << r->dump();
    // Both sides must write the opened content as the same canonical text, character for
    // character; a difference in number format or escapes would show here.
    EXPECT_EQ((*r)["canonico"].get<std::string>(), _canonico(datos));
    EXPECT_EQ((*r)["sobre"]["cifrado"]["kdf"], "pbkdf2-sha256");
    EXPECT_EQ((*r)["sobre"]["cifrado"]["iteraciones"], 200000);

    // An empty password is refused both when making the snapshot and when writing it.
    EXPECT_THROW(generar_foto(*db, QString()), ErrorValidacion);
    EXPECT_THROW(escribir_foto(*db, dir.filePath("otra.json"), QString()), ErrorValidacion);
    // The refusal has to come before the file is created, so no empty or partial file is left.
    EXPECT_FALSE(QFile::exists(dir.filePath("otra.json")));
    // A folder that does not exist: a file error, and nothing half-written.
    EXPECT_THROW(escribir_foto(*db, dir.filePath("no/hay/carpeta.json"), QStringLiteral("x")), std::runtime_error);
}
