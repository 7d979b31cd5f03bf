#include "comun/comun_movimientos.h"

#include <functional>

namespace {

QString refusal(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ErrorValidacion &e) {
        return e.mensaje();
    }
    return QStringLiteral("(sin error)");
}

Registro renglon(qint64 variante_id, const char *nombre, double cantidad, double costo)
{
    Registro r = Registro::object();
    r["variante_id"] = variante_id;
    r["producto_id"] = 0;
    r["nombre"] = nombre;
    r["cantidad"] = cantidad;
    r["costo_unitario"] = costo;
    return r;
}

} // namespace

class Compras : public ConTiendaMovimientos
{
protected:
    void SetUp() override
    {
        ConTiendaMovimientos::SetUp();
        prov = proveedor("Papelera del Centro");
        baja = proveedor("Mayoreo Cerrado", 0);
        cuaderno = producto("Cuaderno", 20, 35);
        Variante v;
        v.stock = 4;
        v.costo = 18; // its own cost, where a purchase writes the new cost
        v.caducidad = "2026-11-01";
        v_cuaderno = variante(cuaderno, v);
        Variante libre;
        libre.controla = 0;
        libre.alerta = 0;
        libre.caducidad = "2026-11-01";
        engrapado = producto("Engrapado", 0.5, 1);
        v_libre = variante(engrapado, libre);
    }

    qint64 prov = 0, baja = 0, cuaderno = 0, engrapado = 0, v_cuaderno = 0, v_libre = 0;
};

TEST_F(Compras, RechazosAntesDeEscribirNada)
{
    Registro mala_fecha = renglon(v_cuaderno, "Cuaderno", 1, 10);
    mala_fecha["caducidad"] = "31/12/2026";
    struct Caso
    {
        qint64 proveedor;
        QList<Registro> items;
        QString mensaje;
    };
    const Caso casos[] = {
        {baja, {renglon(v_cuaderno, "Cuaderno", 1, 10)}, "El proveedor seleccionado no existe."},
        {999, {renglon(v_cuaderno, "Cuaderno", 1, 10)}, "El proveedor seleccionado no existe."},
        {prov, {}, "Agrega al menos un producto a la compra."},
        // Lines are tested in order; the second one's fault stops the purchase.
        {prov,
         {renglon(v_cuaderno, "Cuaderno", 1, 10), renglon(v_libre, "Engrapado", 0, 1)},
         "La cantidad de 'Engrapado' debe ser mayor a cero."},
        {prov,
         {renglon(v_cuaderno, "Cuaderno", 2, -0.01)},
         "El costo de 'Cuaderno' no puede ser negativo."},
        {prov, {mala_fecha}, "La fecha de caducidad no es válida: 31/12/2026"},
    };
    for (const Caso &c : casos) {
        EXPECT_EQ(refusal([&] { db->registrar_compra(c.proveedor, c.items, "ana"); }), c.mensaje);
        EXPECT_FALSE(db->conn->en_transaccion());
    }
    for (const char *tabla : {"compras", "compra_detalle", "movimientos_inventario"})
        EXPECT_EQ(contar(tabla), 0) << tabla;
    EXPECT_EQ(stock(v_cuaderno), 4);
}

TEST_F(Compras, RegistraCabeceraRenglonesStockCostoYMovimientos)
{
    Registro cajas = renglon(v_cuaderno, "Cuaderno", 24, 15.5);
    cajas["variante_desc"] = "A4";
    cajas["empaques"] = 2;
    cajas["por_empaque"] = 12;
    const qint64 id = db->registrar_compra(prov, {cajas, renglon(v_libre, "Engrapado", 3, 2)},
                                           "ana", "  Factura 881  ");

    // Header: 24 × 15.5 + 3 × 2 = 378, notes trimmed, supplier name copied.
    const CompraConDetalle c = db->obtener_compra(id);
    ASSERT_TRUE(c.compra);
    EXPECT_EQ(c.compra->texto("nombre_proveedor"), "Papelera del Centro");
    EXPECT_EQ(c.compra->entero("proveedor_id"), prov);
    EXPECT_DOUBLE_EQ(c.compra->numero("total"), 378);
    EXPECT_EQ(c.compra->texto("notas"), "Factura 881");
    EXPECT_EQ(c.compra->texto("empleado_usuario"), "ana");
    ASSERT_EQ(c.renglones.size(), 2);
    EXPECT_EQ(c.renglones[0].texto("variante_desc"), "A4");
    EXPECT_DOUBLE_EQ(c.renglones[0].numero("subtotal"), 372);
    EXPECT_EQ(c.renglones[0]["empaques"].toDouble(), 2);
    EXPECT_EQ(c.renglones[0]["por_empaque"].toDouble(), 12);
    EXPECT_TRUE(c.renglones[0].es_nulo("caducidad"));
    EXPECT_TRUE(c.renglones[1].es_nulo("empaques"));
    EXPECT_TRUE(c.renglones[1].es_nulo("variante_desc"));

    // Stock only where it is counted; the cost moves where the effective cost lives: the
    // variant's own cost when it has one (its product's stays), else the product's.
    EXPECT_EQ(stock(v_cuaderno), 28);
    EXPECT_EQ(stock(v_libre), 0);
    EXPECT_EQ(valor("SELECT precio_costo FROM productos WHERE id = ?", {cuaderno}).toDouble(), 20);
    EXPECT_EQ(valor("SELECT precio_costo FROM variantes WHERE id = ?", {v_cuaderno}).toDouble(),
              15.5);
    EXPECT_EQ(valor("SELECT precio_costo FROM productos WHERE id = ?", {engrapado}).toDouble(), 2);

    // One entry per line, counted or not, with the purchase's reason.
    const Filas m = db->listar_movimientos_inventario();
    ASSERT_EQ(m.size(), 2);
    const QString motivo = QStringLiteral("Compra a 'Papelera del Centro' (folio #%1)").arg(id);
    for (const Fila &f : m) {
        EXPECT_EQ(f.texto("tipo"), "ENTRADA");
        EXPECT_EQ(f.texto("motivo"), motivo);
        EXPECT_EQ(f.texto("empleado_usuario"), "ana");
    }
    EXPECT_EQ(m[1].texto("nombre_producto"), "Cuaderno");
    EXPECT_EQ(m[1].texto("variante_desc"), "A4");
    EXPECT_EQ(m[1]["cantidad"], QVariant(qlonglong(24)));
    EXPECT_EQ(m[0].entero("variante_id"), v_libre);

    // Expiry dates untouched without the key; no cash movement and no audit row.
    EXPECT_EQ(caducidad(v_cuaderno), "2026-11-01");
    EXPECT_EQ(contar("movimientos_caja"), 0);
    EXPECT_EQ(contar("auditoria"), 0);
    EXPECT_FALSE(db->conn->en_transaccion());
}

TEST_F(Compras, ElStockSubeSumandoSobreLoGuardado)
{
    // Two lines of one variant both count, and a fractional stock is not rounded by the
    // purchase: 4.25 + 5 + 7 = 16.25. A value computed from a read made before the lines
    // (an overwrite) would keep only the last one.
    db->conn->ejecutar("UPDATE variantes SET stock = 4.25 WHERE id = ?", {v_cuaderno});
    db->conn->commit();
    db->registrar_compra(
        prov, {renglon(v_cuaderno, "Cuaderno", 5, 10), renglon(v_cuaderno, "Cuaderno", 7, 12)});
    EXPECT_EQ(stock(v_cuaderno).toDouble(), 16.25);
    // With several lines of one variant the last line's cost remains (its own cost here).
    EXPECT_EQ(valor("SELECT precio_costo FROM variantes WHERE id = ?", {v_cuaderno}).toDouble(),
              12);
}

TEST_F(Compras, SinActualizarCostoElProductoConservaElSuyo)
{
    db->registrar_compra(prov, {renglon(v_cuaderno, "Cuaderno", 1, 99)}, "ana", "", false);
    EXPECT_EQ(valor("SELECT precio_costo FROM productos WHERE id = ?", {cuaderno}).toDouble(), 20);
    EXPECT_EQ(stock(v_cuaderno), 5);
}

TEST_F(Compras, CaducidadSoloCuandoElRenglonTraeLaClave)
{
    struct Caso
    {
        const char *nombre;
        double stock;
        int controla;
        Registro caducidad; // absent when "discarded"
        bool con_clave;
        QVariant queda;
        QVariant en_renglon;
    };
    const QVariant nada;
    const Caso casos[] = {
        {"sin clave, vacío", 0, 1, Registro(), false, "2026-11-01", nada},
        {"clave nula, vacío", 0, 1, Registro(), true, nada, nada},
        {"clave nula, quedaba", 4, 1, Registro(), true, "2026-11-01", nada},
        {"más lejana, quedaba", 4, 1, "2026-12-15", true, "2026-11-01", "2026-12-15"},
        {"más cercana, quedaba", 4, 1, "2026-10-20", true, "2026-10-20", "2026-10-20"},
        {"con hora, vacío", 0, 1, "2026-12-15 08:00:00", true, "2026-12-15", "2026-12-15"},
        // A variant that is not counted never has goods left.
        {"sin contar, clave nula", 0, 0, Registro(), true, "2026-11-01", nada},
        {"sin contar, con fecha", 0, 0, "2026-12-15", true, "2026-12-15", "2026-12-15"},
    };
    for (const Caso &c : casos) {
        Variante v;
        v.stock = c.stock;
        v.controla = c.controla;
        v.alerta = c.controla;
        v.caducidad = "2026-11-01";
        v.talla = QString::fromUtf8(c.nombre);
        const qint64 id = variante(cuaderno, v);
        Registro r = renglon(id, "Cuaderno", 6, 10);
        if (c.con_clave)
            r["caducidad"] = c.caducidad;
        const qint64 compra = db->registrar_compra(prov, {r});
        EXPECT_EQ(caducidad(id), c.queda) << c.nombre;
        // The purchase line keeps the date that came with that merchandise.
        EXPECT_EQ(db->obtener_compra(compra).renglones.first()["caducidad"], c.en_renglon)
            << c.nombre;
    }
}

TEST_F(Compras, ListaPorFechaYProveedor)
{
    const qint64 otro = proveedor("Distribuidora Sur");
    auto compra = [&](const char *fecha, qint64 p) {
        return insertar("INSERT INTO compras (fecha, proveedor_id, nombre_proveedor, total) "
                        "VALUES (?, ?, 'x', 1)",
                        {fecha, p});
    };
    const qint64 a = compra("2026-04-01 09:00:00", prov);
    const qint64 b = compra("2026-04-02 09:00:00", otro);
    const qint64 c = compra("2026-04-02 09:00:00", prov);
    const qint64 d = compra("2026-04-03 18:00:00", baja);
    auto ids = [](const Filas &filas) {
        QList<qint64> r;
        for (const Fila &f : filas)
            r << f.entero("id");
        return r;
    };
    EXPECT_EQ(ids(db->listar_compras()), (QList<qint64>{d, c, b, a}));
    EXPECT_EQ(ids(db->listar_compras(QString(), QString(), 0)), (QList<qint64>{d, c, b, a}));
    EXPECT_EQ(ids(db->listar_compras(QString(), QString(), prov)), (QList<qint64>{c, a}));
    // A deactivated supplier's purchases are still listed.
    EXPECT_EQ(ids(db->listar_compras(QString(), QString(), baja)), (QList<qint64>{d}));
    EXPECT_EQ(ids(db->listar_compras("2026-04-02", "2026-04-02")), (QList<qint64>{c, b}));

    const CompraConDetalle nada = db->obtener_compra(999);
    EXPECT_FALSE(nada.compra);
    EXPECT_TRUE(nada.renglones.isEmpty());
}

TEST_F(Compras, ElRenglonValeLoQueSePagoYElCostoCeroNoMueveElCosto)
{
    // 144 pieces of a $100.00 box: the unit cost keeps 4 decimals (0.6944), the line and the
    // purchase keep what was paid, to the cent.
    Registro caja = renglon(v_libre, "Engrapado", 144, 0.6944);
    caja["empaques"] = 1;
    caja["por_empaque"] = 144;
    caja["subtotal"] = 100.0;
    // A line without cost (a shopping list's item that brought none): its product keeps 0.5.
    Registro sin_costo = renglon(v_cuaderno, "Cuaderno", 2, 0);
    const qint64 id = db->registrar_compra(prov, {caja, sin_costo}, "ana");
    const CompraConDetalle c = db->obtener_compra(id);
    ASSERT_TRUE(c.compra);
    EXPECT_EQ(c.compra->numero("total"), 100.0);
    EXPECT_EQ(c.renglones[0].numero("subtotal"), 100.0);
    EXPECT_EQ(c.renglones[0].numero("costo_unitario"), 0.6944);
    EXPECT_EQ(c.renglones[1].numero("subtotal"), 0.0);
    EXPECT_EQ(valor("SELECT precio_costo FROM productos WHERE id = ?", {engrapado}).toDouble(),
              0.6944);
    EXPECT_EQ(valor("SELECT precio_costo FROM variantes WHERE id = ?", {v_cuaderno}).toDouble(),
              18);
    EXPECT_EQ(stock(v_cuaderno).toDouble(), 6);

    // Without a subtotal the line is quantity × cost rounded to cents: 3 × 33.335 = 100.00.
    const qint64 otra = db->registrar_compra(prov, {renglon(v_cuaderno, "Cuaderno", 3, 33.335)});
    EXPECT_EQ(db->obtener_compra(otra).compra->numero("total"), 100.0);
}

TEST_F(Compras, LaListaDeLaQueSalioQuedaComprada)
{
    Registro item = Registro::object();
    item["variante_id"] = v_cuaderno;
    item["nombre_producto"] = "Cuaderno";
    item["cantidad"] = 5;
    item["costo_estimado"] = 16;
    const qint64 lista = db->guardar_lista_compra("Lunes", {item}, prov);
    const qint64 otra = db->guardar_lista_compra("Martes", {item}, prov);

    // A refused purchase marks nothing.
    EXPECT_THROW(db->registrar_compra(baja, {renglon(v_cuaderno, "Cuaderno", 5, 16)}, "ana", "",
                                      true, lista),
                 ErrorValidacion);
    EXPECT_EQ(valor("SELECT comprada FROM listas_compra WHERE id = ?", {lista}).toInt(), 0);

    db->registrar_compra(prov, {renglon(v_cuaderno, "Cuaderno", 5, 16)}, "ana", "", true, lista);
    EXPECT_EQ(valor("SELECT comprada FROM listas_compra WHERE id = ?", {lista}).toInt(), 1);
    EXPECT_FALSE(valor("SELECT fecha_comprada FROM listas_compra WHERE id = ?", {lista})
                     .toString()
                     .isEmpty());
    EXPECT_EQ(valor("SELECT comprada FROM listas_compra WHERE id = ?", {otra}).toInt(), 0);
}
