/*
 * Adds, edits, finds, withdraws and sums up suppliers through db, then reads the stored rows back
 * to see what was kept. Withdrawing a supplier switches its row off and leaves an audit row, while
 * adding and editing leave none. Products and purchases are inserted with plain SQL, since here
 * they serve just to show what a supplier's withdrawal and history do with them.
 */
#include "comun/comun_personas.h"

namespace {

// Keeps the order of the rows, so comparing the result checks the sorting as well as the contents.
QStringList nombres(const Filas &filas)
{
    QStringList n;
    for (const Fila &f : filas)
        n << f.texto("nombre");
    return n;
}

} // namespace

// The name is the one field that is checked and trimmed; the others are stored exactly as given,
// including the spaces in " Juan ".
TEST_F(ConPersonas, ProveedorNecesitaNombreYGuardaLoDemasTalCual)
{
    const QString obligatorio = QStringLiteral("El nombre del proveedor es obligatorio.");
    EXPECT_RECHAZO(db->agregar_proveedor("   "), obligatorio);
    EXPECT_EQ(contar("proveedores"), 0);

    const qint64 id = db->agregar_proveedor("  Papelera del Norte ");
    Fila p = *db->obtener_proveedor(id);
    EXPECT_EQ(p.texto("nombre"), "Papelera del Norte");
    // Fields left out are stored as empty text, not NULL, so readers need not handle a missing
    // value.
    for (const char *campo : {"contacto", "telefono", "correo", "direccion", "notas"}) {
        EXPECT_FALSE(p.es_nulo(campo)) << campo;
        EXPECT_EQ(p.texto(campo), "") << campo;
    }
    EXPECT_EQ(p.entero("activo"), 1);
    EXPECT_EQ(p.entero("es_ejemplo"), 0);

    // No format check on the other fields; supplier names may repeat.
    const qint64 otro = db->agregar_proveedor("Papelera del Norte", " Juan ", "55-12 ab",
                                              "no es correo", "Calle 1", "paga a 30 días", true);
    p = *db->obtener_proveedor(otro);
    EXPECT_EQ(p.texto("contacto"), " Juan ");
    EXPECT_EQ(p.texto("telefono"), "55-12 ab");
    EXPECT_EQ(p.entero("es_ejemplo"), 1);

    EXPECT_RECHAZO(db->editar_proveedor(id, "", "x", "", "", "", ""), obligatorio);
    db->editar_proveedor(id, " Norte S.A. ", "Lupita", "5511111111", "v@norte.mx", "Monterrey", "");
    p = *db->obtener_proveedor(id);
    EXPECT_EQ(p.texto("nombre"), "Norte S.A.");
    EXPECT_EQ(p.texto("contacto"), "Lupita");
    EXPECT_EQ(p.texto("correo"), "v@norte.mx");
    EXPECT_FALSE(db->obtener_proveedor(999));
    // Two additions, one edit and two refusals have run by now, and none of them leaves an audit
    // row.
    EXPECT_EQ(contar("auditoria"), 0);
    EXPECT_FALSE(db->conn->en_transaccion());
}

TEST_F(ConPersonas, ListaYBusquedaDeProveedoresActivos)
{
    db->agregar_proveedor("zeta", "Ana López");
    db->agregar_proveedor("Bolígrafos MX", "", "8180001111");
    db->agregar_proveedor("alfa", "", "", "ventas@alfa.mx");
    // Its contact would match the search for "ana" below, so that search also proves that
    // withdrawn suppliers are filtered out.
    const qint64 baja = db->agregar_proveedor("Beta", "Ana");
    db->eliminar_proveedor(baja, "dueno");

    // Sorting ignores case. By character code, "Bolígrafos MX" would come before "alfa".
    EXPECT_EQ(nombres(db->listar_proveedores()), (QStringList{"alfa", "Bolígrafos MX", "zeta"}));
    struct Caso
    {
        const char *texto;
        QStringList esperado;
    };
    // The text is trimmed, compared without regard to case and looked for in several fields. An
    // empty one returns every active supplier.
    const Caso casos[] = {
        {"", {"alfa", "Bolígrafos MX", "zeta"}},
        {" ana ", {"zeta"}},         // contact; the deactivated one is left out
        {"8180", {"Bolígrafos MX"}}, // phone
        {"VENTAS@", {"alfa"}},       // e-mail
        {"bolígrafos", {"Bolígrafos MX"}},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(nombres(db->buscar_proveedores(c.texto)), c.esperado) << c.texto;
}

TEST_F(ConPersonas, BajaDeProveedorConservaLaFilaYSusProductos)
{
    const qint64 id = db->agregar_proveedor("Norte");
    sql("INSERT INTO productos (nombre, precio_costo, precio_venta, proveedor_id) "
        "VALUES ('Cuaderno', 10, 20, ?)",
        {id});
    db->eliminar_proveedor(id, "dueno");
    EXPECT_EQ(db->obtener_proveedor(id)->entero("activo"), 0);
    // The product still points at its supplier, which is why the row is switched off instead of
    // deleted.
    EXPECT_EQ(db->conn->escalar("SELECT proveedor_id FROM productos").toLongLong(), id);
    auto a = ultima_auditoria();
    EXPECT_EQ(a->texto("accion"), "ELIMINAR_PROVEEDOR");
    EXPECT_EQ(a->texto("entidad"), "proveedor");
    EXPECT_EQ(a->entero("entidad_id"), id);
    EXPECT_EQ(a->texto("empleado_usuario"), "dueno");
    EXPECT_EQ(a->texto("detalle"), "Eliminó al proveedor 'Norte'");

    // An unknown id creates no supplier and raises no error, but the attempt is audited with the
    // id where the name would go.
    db->eliminar_proveedor(999);
    a = ultima_auditoria();
    EXPECT_EQ(a->texto("detalle"), "Eliminó al proveedor 'id 999'");
    EXPECT_EQ(a->entero("entidad_id"), 999);
    EXPECT_EQ(contar("proveedores"), 1);
}

TEST_F(ConPersonas, HistorialDeComprasDeUnProveedor)
{
    const qint64 id = db->agregar_proveedor("Norte");
    const qint64 otro = db->agregar_proveedor("Sur");
    Registro vacio = db->historial_compras_proveedor(id);
    EXPECT_TRUE(vacio["compras"].empty());
    EXPECT_EQ(vacio["num_compras"], 0);
    EXPECT_EQ(vacio["total_comprado"], 0.0);

    // The dates are deliberately out of order, March, May, April, so newest first can't come from
    // insertion order.
    const char *fechas[] = {"2024-03-01 09:00:00", "2024-05-01 09:00:00", "2024-04-01 09:00:00"};
    const double totales[] = {100.25, 50.5, 20};
    for (int i = 0; i < 3; ++i)
        sql("INSERT INTO compras (fecha, proveedor_id, nombre_proveedor, total) VALUES (?, ?, "
            "'Norte', ?)",
            {fechas[i], id, totales[i]});
    // This purchase has the latest date of all. If the supplier filter were missing, it would head
    // the list and add 999 to the total.
    sql("INSERT INTO compras (fecha, proveedor_id, nombre_proveedor, total) "
        "VALUES ('2024-06-01 09:00:00', ?, 'Sur', 999)",
        {otro});

    // The limit of 2 shortens the list but not the summary: the count is still 3 and the total
    // 100.25 + 50.5 + 20 = 170.75, not the 70.5 of the two purchases shown.
    const Registro h = db->historial_compras_proveedor(id, 2);
    ASSERT_EQ(h["compras"].size(), 2u);
    EXPECT_EQ(h["compras"][0]["fecha"], "2024-05-01 09:00:00");
    EXPECT_EQ(h["compras"][1]["fecha"], "2024-04-01 09:00:00");
    EXPECT_EQ(h["compras"][0]["total"], 50.5);
    EXPECT_EQ(h["num_compras"], 3);
    EXPECT_DOUBLE_EQ(h["total_comprado"].get<double>(), 170.75);
    EXPECT_EQ(db->historial_compras_proveedor(id)["compras"].size(), 3u);
}
