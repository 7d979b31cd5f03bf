/*
 * Checks how shopping lists are saved, read back, edited, listed, marked as bought, deleted and
 * suggested from low stock. Each test starts from the fixture's supplier and two products, hands
 * lines built by renglon to guardar_lista_compra, and then looks at the result through the reading
 * methods or by counting rows. Refusals pass through refusal, which turns the error into text that
 * can be compared. Where dates decide the result, they are overwritten by direct SQL after saving.
 * Several tests end by asking that no transaction is left open on the shared connection.
 */
#include "comun/comun_movimientos.h"

#include <functional>

namespace {

// Runs f and returns the message of the ErrorValidacion it throws. When f ends normally the result
// is "(sin error)", so a refusal that did not happen shows as a text mismatch. Other exceptions
// are not caught here and fail the test.
QString refusal(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ErrorValidacion &e) {
        return e.mensaje();
    }
    return QStringLiteral("(sin error)");
}

// Builds a line with its keys present: a missing variant or cost is stored as null, not left out.
// The quantity is a Registro so that a test can pass a whole number, a fraction or null.
Registro renglon(std::optional<qint64> variante_id, const char *nombre, Registro cantidad,
                 Registro costo = Registro())
{
    Registro r = Registro::object();
    r["variante_id"] = variante_id ? Registro(*variante_id) : Registro();
    r["nombre_producto"] = nombre;
    r["variante_desc"] = Registro();
    r["cantidad"] = cantidad;
    r["costo_estimado"] = costo;
    return r;
}

} // namespace

class ListasDeCompra : public ConTiendaMovimientos
{
protected:
    void SetUp() override
    {
        // Goes first because the helpers below write to the database that the base fixture
        // prepares.
        ConTiendaMovimientos::SetUp();
        prov = proveedor("Papelera del Centro");
        // Sold by the kilo and costing 90, so it serves the cases with fractions and the one where
        // the estimate comes from the product.
        queso = producto("Queso", 90, 140, "kilo");
        v_queso = variante(queso, 2);
        cuaderno = producto("Cuaderno", 20, 35);
        v_cuaderno = variante(cuaderno, 10);
    }

    // Row numbers, 0 until SetUp fills them.
    qint64 prov = 0, queso = 0, v_queso = 0, cuaderno = 0, v_cuaderno = 0;
};

TEST_F(ListasDeCompra, RechazosSinEscribirNada)
{
    // Has neither a name nor a variant, so the message has to fall back to '?'.
    Registro sin_nombre = Registro::object();
    sin_nombre["cantidad"] = 0;
    Registro sin_cantidad = renglon(v_cuaderno, "Cuaderno", Registro());
    // Takes the key away altogether, which is not the same as a null quantity; it is refused with
    // the same message as a quantity of zero or less.
    sin_cantidad.erase("cantidad");
    struct Caso
    {
        const char *nombre;
        QList<Registro> items;
        QString mensaje;
    };
    // A name made only of spaces counts as no name. In the third case the first line is valid and
    // the second is not, so a save that wrote line by line would leave something behind.
    const Caso casos[] = {
        {"   ",
         {renglon(v_cuaderno, "Cuaderno", 1)},
         "La lista necesita un nombre para poder encontrarla después."},
        {"Lunes", {}, "La lista está vacía: agrégale al menos un producto."},
        {"Lunes",
         {renglon(v_cuaderno, "Cuaderno", 1), renglon(v_queso, "Queso", -0.5)},
         "La cantidad de 'Queso' debe ser mayor a cero."},
        {"Lunes", {sin_cantidad}, "La cantidad de 'Cuaderno' debe ser mayor a cero."},
        {"Lunes", {sin_nombre}, "La cantidad de '?' debe ser mayor a cero."},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(refusal([&] { db->guardar_lista_compra(c.nombre, c.items); }), c.mensaje);
    // Counted once after the five refusals, so a row left by one of them would show here.
    EXPECT_EQ(contar("listas_compra"), 0);
    EXPECT_EQ(contar("lista_compra_detalle"), 0);
    EXPECT_FALSE(db->conn->en_transaccion());
}

TEST_F(ListasDeCompra, GuardaYLeeTalCual)
{
    // Taken before saving: the stored date, compared as text, may be equal to it but not earlier.
    const QString antes = ahora_texto();
    db->conn->ejecutar("UPDATE proveedores SET activo = 0 WHERE id = ?", {prov});
    db->conn->commit();
    // The name goes in with spaces at both ends and is stored trimmed; the empty note is stored as
    // null.
    const qint64 id = db->guardar_lista_compra(
        "  Surtido del lunes ",
        {renglon(v_queso, "Queso", 0.5, 92.5), renglon(v_cuaderno, "Cuaderno", 24)}, prov, "",
        "ana");
    const ListaCompraConDetalle l = db->obtener_lista_compra(id);
    ASSERT_TRUE(l.lista);
    EXPECT_EQ(l.lista->texto("nombre"), "Surtido del lunes");
    // The supplier's name is copied even when it is no longer active.
    EXPECT_EQ(l.lista->texto("nombre_proveedor"), "Papelera del Centro");
    EXPECT_TRUE(l.lista->es_nulo("notas"));
    EXPECT_EQ(l.lista->entero("comprada"), 0);
    EXPECT_EQ(l.lista->texto("empleado_usuario"), "ana");
    EXPECT_GE(l.lista->texto("fecha"), antes);
    // Stops the test here if a line is missing, because the checks below index both. They also
    // rely on the lines coming back in the order given.
    ASSERT_EQ(l.renglones.size(), 2);
    // Half a kilo stays half a kilo; a line without an estimate keeps none.
    EXPECT_EQ(l.renglones[0]["cantidad"].toDouble(), 0.5);
    EXPECT_EQ(l.renglones[0]["costo_estimado"].toDouble(), 92.5);
    EXPECT_EQ(l.renglones[1].texto("nombre_producto"), "Cuaderno");
    EXPECT_TRUE(l.renglones[1].es_nulo("costo_estimado"));
    // Saving a list leaves no audit record; deleting one does.
    EXPECT_EQ(contar("auditoria"), 0);

    // Reading a number that does not exist gives an empty result, while marking or deleting it is
    // refused.
    const ListaCompraConDetalle nada = db->obtener_lista_compra(999);
    EXPECT_FALSE(nada.lista);
    EXPECT_TRUE(nada.renglones.isEmpty());
}

TEST_F(ListasDeCompra, EditarReemplazaLosRenglonesYConservaQuienYCuando)
{
    const qint64 id = db->guardar_lista_compra(
        "Lunes", {renglon(v_queso, "Queso", 1), renglon(v_cuaderno, "Cuaderno", 2)}, prov,
        "Urgente", "ana");
    // A second list, to see that replacing the lines of the first does not reach those of another.
    const qint64 otra = db->guardar_lista_compra("Otra", {renglon(v_queso, "Queso", 3)});
    // Moves the date far from the present; otherwise an edit that rewrote it within the same
    // second could go unnoticed.
    db->conn->ejecutar("UPDATE listas_compra SET fecha = '2026-01-01 08:00:00' WHERE id = ?", {id});
    db->conn->commit();

    // The last argument makes this an edit, which returns the same number. Leaving out the
    // supplier and the note clears both, while "beto" does not replace "ana" as the author.
    EXPECT_EQ(db->guardar_lista_compra("Martes", {renglon(v_cuaderno, "Cuaderno", 5, 19)},
                                       std::nullopt, "", "beto", id),
              id);
    const ListaCompraConDetalle l = db->obtener_lista_compra(id);
    EXPECT_EQ(l.lista->texto("nombre"), "Martes");
    EXPECT_TRUE(l.lista->es_nulo("proveedor_id"));
    EXPECT_TRUE(l.lista->es_nulo("nombre_proveedor"));
    EXPECT_TRUE(l.lista->es_nulo("notas"));
    EXPECT_EQ(l.lista->texto("fecha"), "2026-01-01 08:00:00");
    EXPECT_EQ(l.lista->texto("empleado_usuario"), "ana");
    ASSERT_EQ(l.renglones.size(), 1);
    EXPECT_EQ(l.renglones[0]["cantidad"].toLongLong(), 5);
    EXPECT_EQ(db->obtener_lista_compra(otra).renglones.size(), 1);

    // A list removed meanwhile is refused and nothing changes.
    db->eliminar_lista_compra(otra, "ana");
    EXPECT_EQ(refusal([&] {
                  db->guardar_lista_compra("Reviva", {renglon(v_queso, "Queso", 1)}, std::nullopt,
                                           "", "ana", otra);
              }),
              "Esa lista ya no existe.");
    // Only "Martes" with its single line is left: the refused save did not bring the deleted list
    // back.
    EXPECT_EQ(contar("listas_compra"), 1);
    EXPECT_EQ(contar("lista_compra_detalle"), 1);
    EXPECT_FALSE(db->conn->en_transaccion());
}

TEST_F(ListasDeCompra, ListadoConRenglonesEstimadoYOrden)
{
    const qint64 vieja = db->guardar_lista_compra(
        "Vieja", {renglon(v_queso, "Queso", 1.5, 90), renglon(v_cuaderno, "Cuaderno", 10)});
    const qint64 nueva =
        db->guardar_lista_compra("Nueva", {renglon(v_cuaderno, "Cuaderno", 3, 19)});
    // Gets the latest date of the three below, so ordering by date alone would put it first; it
    // must come last for being bought.
    const qint64 comprada = db->guardar_lista_compra("Comprada", {renglon(v_cuaderno, "C", 1, 1)});
    db->conn->ejecutar("UPDATE listas_compra SET fecha = '2026-01-01 00:00:00' WHERE id = ?",
                       {vieja});
    db->conn->ejecutar("UPDATE listas_compra SET fecha = '2026-02-01 00:00:00' WHERE id = ?",
                       {nueva});
    db->conn->ejecutar("UPDATE listas_compra SET fecha = '2026-03-01 00:00:00' WHERE id = ?",
                       {comprada});
    db->conn->commit();
    db->marcar_lista_comprada(comprada);

    const Filas todas = db->listar_listas_compra();
    ASSERT_EQ(todas.size(), 3);
    // Pending first, newest first; bought last.
    EXPECT_EQ(todas[0].entero("id"), nueva);
    EXPECT_EQ(todas[1].entero("id"), vieja);
    EXPECT_EQ(todas[2].entero("id"), comprada);
    // 1.5 × 90 + 10 × (no estimate) = 135.
    EXPECT_EQ(todas[1].entero("renglones"), 2);
    EXPECT_DOUBLE_EQ(todas[1].numero("total_estimado"), 135);
    // 3 × 19 = 57.
    EXPECT_DOUBLE_EQ(todas[0].numero("total_estimado"), 57);

    // With false, the bought lists are left out.
    const Filas pendientes = db->listar_listas_compra(false);
    ASSERT_EQ(pendientes.size(), 2);
    EXPECT_EQ(pendientes[0].entero("id"), nueva);
}

TEST_F(ListasDeCompra, MarcarYEliminar)
{
    const qint64 id = db->guardar_lista_compra("Lunes", {renglon(v_cuaderno, "Cuaderno", 2)});
    db->marcar_lista_comprada(id);
    auto lista = db->obtener_lista_compra(id).lista;
    EXPECT_EQ(lista->entero("comprada"), 1);
    EXPECT_FALSE(lista->es_nulo("fecha_comprada"));
    // Unmarking also clears the date of purchase, so it does not outlive the mark.
    db->marcar_lista_comprada(id, false);
    lista = db->obtener_lista_compra(id).lista;
    EXPECT_EQ(lista->entero("comprada"), 0);
    EXPECT_TRUE(lista->es_nulo("fecha_comprada"));
    // Marking moves no stock.
    EXPECT_EQ(stock(v_cuaderno), 10);

    db->eliminar_lista_compra(id, "ana");
    EXPECT_EQ(contar("listas_compra"), 0);
    EXPECT_EQ(contar("lista_compra_detalle"), 0);
    const Filas audit = db->listar_auditoria();
    // A single record, so marking and unmarking wrote none.
    ASSERT_EQ(audit.size(), 1);
    EXPECT_EQ(audit[0].texto("accion"), "ELIMINAR_LISTA_COMPRA");
    EXPECT_EQ(audit[0].texto("entidad"), "listas_compra");
    EXPECT_EQ(audit[0].entero("entidad_id"), id);
    EXPECT_EQ(audit[0].texto("empleado_usuario"), "ana");
    // The name is kept in the text because the list itself can no longer be read.
    EXPECT_EQ(audit[0].texto("detalle"), "Se eliminó la lista de compra 'Lunes'.");

    // Both calls name a list already deleted. The audit count below stays at 1, so the refused
    // deletion is not recorded.
    for (const auto &f : std::initializer_list<std::function<void()>>{
             [&] { db->eliminar_lista_compra(id, "ana"); }, [&] { db->marcar_lista_comprada(id); }})
        EXPECT_EQ(refusal(f), "Esa lista ya no existe.");
    EXPECT_EQ(contar("auditoria"), 1);
    EXPECT_FALSE(db->conn->en_transaccion());
}

TEST_F(ListasDeCompra, SugerenciaDeLoQueEstaEnOBajoSuMinimo)
{
    // Creates a variant with only what each case changes. An empty costo leaves the estimate to
    // the product's cost, and without a talla the colour is left null too, so the description has
    // nothing to join.
    auto con = [&](qint64 producto_id, double stock, double minimo, QVariant costo = {},
                   int alerta = 1, int activo = 1, const char *talla = nullptr) {
        Variante v;
        v.stock = stock;
        v.minimo = minimo;
        v.alerta = alerta;
        v.costo = costo;
        v.activo = activo;
        v.talla = talla ? QVariant(talla) : QVariant();
        v.color = talla ? QVariant("Azul") : QVariant();
        return variante(producto_id, v);
    };
    const qint64 lapiz = producto("Lápiz", 3, 6);
    const qint64 faltan_tres = con(lapiz, 1, 4, 2.5, 1, 1, "HB");
    const qint64 en_minimo = con(lapiz, 5, 5, {}, 1, 1, "2B"); // product's cost as the estimate
    con(lapiz, 6, 5, {}, 1, 1, "4B");                          // above its minimum
    con(lapiz, 0, 5, {}, 0, 1, "6B");                          // alerts off
    con(lapiz, 0, 5, {}, 1, 0, "8B");                          // variant deactivated
    const qint64 apagado = producto("Pluma vieja", 1, 2, "pieza", 0);
    con(apagado, 0, 5); // product deactivated
    const qint64 liston = producto("Listón", 4, 8, "metro");
    const qint64 metros = con(liston, 2.3, 5);
    // The fixture's queso (2 of 5 kilos) and cuaderno (10 of 5) are there too.

    const QList<Registro> s = db->sugerencia_lista_compra();
    // The four expected have stocks of 1, 2, 2.3 and 5, each at or below its minimum.
    QList<qint64> ids;
    for (const Registro &r : s)
        ids << r["variante_id"].get<qint64>();
    // Lowest stock first.
    EXPECT_EQ(ids, (QList<qint64>{faltan_tres, v_queso, metros, en_minimo}));
    ASSERT_EQ(s.size(), 4);
    EXPECT_EQ(s[0]["nombre_producto"], "Lápiz");
    EXPECT_EQ(s[0]["variante_desc"], "HB / Azul");
    // Minimum 4 less stock 1.
    EXPECT_EQ(s[0]["cantidad"], 3);
    EXPECT_EQ(s[0]["costo_estimado"], 2.5);
    EXPECT_EQ(s[0]["stock"], 1);
    EXPECT_EQ(s[0]["stock_minimo"], 4);
    EXPECT_EQ(s[1]["cantidad"], 3); // 2 kilos of a minimum of 5
    EXPECT_TRUE(s[1]["variante_desc"].is_null());
    EXPECT_EQ(s[1]["costo_estimado"], 90.0);
    EXPECT_EQ(s[2]["cantidad"], 2.7); // 5 − 2.3 metres, to the centimetre
    EXPECT_EQ(s[3]["cantidad"], 1);   // at its minimum: at least one
    EXPECT_EQ(s[3]["costo_estimado"], 3.0);
    EXPECT_FALSE(db->conn->en_transaccion());
}
