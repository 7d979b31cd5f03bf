/*
 * Exercises returns against recorded sales through a real database: what is refunded, what goes
 * back to stock, what comes off a credit balance and what leaves the cash drawer. A typical test
 * sells a cart, registers one or more returns against that sale id, then reads the stored rows and
 * stock back. Returns of one sale build on each other, so the order of calls matters: each
 * quantity and refund depends on what earlier returns already took. Rejected requests are matched
 * by their exact message. Two tests bring in a second connection to check how returns behave while
 * another register holds the write lock.
 */
#include "comun/comun_ventas.h"
#include "comun/espera_del_candado.h"

#include <functional>

namespace {

// Fixture with two stocked products shared by the tests. GoogleTest builds a new instance and runs
// SetUp for each test, so the ids and the stock of 50 start afresh and no test sees another's
// sales.
class Devoluciones : public ConTienda
{
protected:
    void SetUp() override
    {
        // The base fixture has to be ready before the product and variant helpers that come with
        // it are used.
        ConTienda::SetUp();
        cuaderno = producto("Cuaderno", 10.0, 6.0);
        v_cuaderno = variante(cuaderno, 50);
        goma = producto("Goma", 4.0, 1.0);
        v_goma = variante(goma, 50);
    }

    // Records a sale by "ana" and returns its id, which the returns then refer to. The defaults
    // give a cash sale with no stated amount received, no discount and no customer; the credit
    // tests pass all of these. The discount is a percentage: 10 turns 30.00 into 27.00.
    qint64 vender(const QList<Registro> &carrito, const QString &metodo = "Efectivo",
                  std::optional<double> recibido = std::nullopt, double descuento = 0,
                  std::optional<qint64> cliente_id = std::nullopt)
    {
        return db->registrar_venta(carrito, metodo, "", recibido, "ana", descuento, cliente_id);
    }

    // Cash that left the drawer, oldest first, so s[0] belongs to the first return that paid out
    // money. An empty result means that nothing was paid in cash.
    Filas salidas()
    {
        return db->conn->consultar(
            "SELECT * FROM movimientos_caja WHERE tipo = 'SALIDA' ORDER BY id");
    }

    // Reads the total stored for a return, so the tests compare what was written and not a figure
    // held in memory.
    double reembolso(qint64 devolucion_id)
    {
        return db->conn
            ->escalar("SELECT monto_total FROM devoluciones WHERE id = ?", {devolucion_id})
            .toDouble();
    }

    qint64 cuaderno = 0, v_cuaderno = 0, goma = 0, v_goma = 0;
};

} // namespace

TEST_F(Devoluciones, DevuelveReponeStockYSacaElEfectivo)
{
    const qint64 venta = vender(
        {renglon(v_cuaderno, cuaderno, "Cuaderno", 3, 10), renglon(v_goma, goma, "Goma", 1, 4)});
    // The padding around the reason is deliberate: the stored text is compared further down
    // without it.
    const qint64 primera = db->registrar_devolucion(
        venta, {devolver(v_cuaderno, "Cuaderno", 1, 10)}, "  venía roto  ", "ana");
    // The call must close its own transaction; one left open would keep later work on this
    // connection inside it.
    EXPECT_FALSE(db->conn->en_transaccion());
    // 50 in stock less 3 sold leaves 47, and the returned one makes 48.
    EXPECT_EQ(stock(v_cuaderno), 48);
    EXPECT_EQ(db->cantidades_devueltas(venta).at(v_cuaderno), 1.0);

    // One of three notebooks is already back, so asking for 3 must fail with 2 available.
    // ADD_FAILURE is reached only if nothing was thrown, and an exception of another type escapes
    // the catch and fails the test.
    try {
        db->registrar_devolucion(venta, {devolver(v_cuaderno, "Cuaderno", 3, 10)}, "otra", "ana");
        ADD_FAILURE() << "devolvió más de lo vendido";
    } catch (const ErrorValidacion &e) {
        EXPECT_EQ(e.mensaje(), "No puedes devolver 3 de 'Cuaderno'. Disponible para devolución: 2");
    }
    db->registrar_devolucion(
        venta, {devolver(v_cuaderno, "Cuaderno", 2, 10), devolver(v_goma, "Goma", 1, 4)}, "otra",
        "ana");
    EXPECT_EQ(stock(v_cuaderno), 50);
    EXPECT_EQ(stock(v_goma), 50);
    // Everything sold is back by now, so even a single piece is refused.
    EXPECT_THROW(db->registrar_devolucion(venta, {devolver(v_cuaderno, "Cuaderno", 1, 10)}, "x"),
                 ErrorValidacion);

    const Fila dev = *db->conn->uno("SELECT * FROM devoluciones WHERE id = ?", {primera});
    EXPECT_EQ(dev.texto("motivo"), "venía roto");
    EXPECT_EQ(dev.numero("monto_total"), 10.0);
    EXPECT_EQ(dev.texto("empleado_usuario"), "ana");
    const Filas s = salidas();
    // ASSERT stops the test here if the count is wrong, before the list is indexed out of range.
    ASSERT_EQ(s.size(), 2);
    // The sale number is padded with zeros to six digits, so sale 1 reads "#000001".
    EXPECT_EQ(s[0].texto("concepto"),
              QString("Devolución venta #%1").arg(venta, 6, 10, QChar('0')));
    EXPECT_EQ(s[0].numero("monto"), 10.0);
    // The second return gives 2 x 10 + 1 x 4 = 24 as one cash movement, although it has two lines.
    EXPECT_EQ(s[1].numero("monto"), 24.0);
    const Filas lineas = db->conn->consultar("SELECT * FROM devolucion_detalle ORDER BY id");
    ASSERT_EQ(lineas.size(), 3);
    // The first return wrote one line and the second wrote two in the order of its items, so the
    // third row by id is the eraser.
    EXPECT_EQ(lineas[2].texto("nombre_producto"), "Goma");
    EXPECT_EQ(lineas[2].numero("subtotal"), 4.0);
    EXPECT_EQ(lineas[2].numero("precio_unitario"), 4.0);
}

TEST_F(Devoluciones, RechazosNoEscribenNada)
{
    const qint64 venta =
        vender({renglon(v_cuaderno, cuaderno, "Cuaderno", 3, 10), servicio("Copia", 10, 1)});
    // Regalado al cliente: 100 % de descuento, no hay nada que reembolsar.
    const qint64 regalo =
        vender({renglon(v_goma, goma, "Goma", 1, 4)}, "Efectivo", std::nullopt, 100);
    // One rejected request. The call is held in a function so that it runs inside the loop's try
    // block and not while the table is being built; the lambdas capture the sale ids by reference
    // and run while those locals are still alive.
    struct Caso
    {
        const char *nombre;
        std::function<void()> devolver_;
        QString mensaje;
    };
    const std::vector<Caso> casos = {
        {"venta que no existe",
         [&] { db->registrar_devolucion(9999, {devolver(v_cuaderno, "Cuaderno", 1, 10)}, "x"); },
         "La venta no existe."},
        {"sin artículos", [&] { db->registrar_devolucion(venta, {}, "x"); },
         "Selecciona al menos un producto para devolver."},
        {"sin motivo",
         [&] { db->registrar_devolucion(venta, {devolver(v_cuaderno, "Cuaderno", 1, 10)}, "   "); },
         "El motivo de la devolución es obligatorio."},
        {"cantidad cero",
         [&] { db->registrar_devolucion(venta, {devolver(v_cuaderno, "Cuaderno", 0, 10)}, "x"); },
         "La cantidad a devolver debe ser mayor a cero."},
        {"más de lo vendido, después de uno bueno",
         [&] {
             // The valid service item comes first on purpose: a return that wrote line by line
             // while checking would leave the 2 copies behind when the notebooks fail with 4 asked
             // and 3 sold.
             db->registrar_devolucion(
                 venta,
                 {devolver(std::nullopt, "Copia", 2, 1), devolver(v_cuaderno, "Cuaderno", 4, 10)},
                 "x");
         },
         "No puedes devolver 4 de 'Cuaderno'. Disponible para devolución: 3"},
        {"algo que no se vendió",
         [&] { db->registrar_devolucion(venta, {devolver(v_goma, "Goma", 1, 4)}, "x"); },
         "No puedes devolver 1 de 'Goma'. Disponible para devolución: 0"},
        // Two items of one variant would each be checked against the same remainder.
        {"el mismo renglón dos veces",
         [&] {
             // Three notebooks were sold: each request for 2 passes alone, but together they would
             // return 4.
             db->registrar_devolucion(
                 venta,
                 {devolver(v_cuaderno, "Cuaderno", 2, 10), devolver(v_cuaderno, "Cuaderno", 2, 10)},
                 "x");
         },
         "'Cuaderno' viene dos veces en la devolución. Junta las cantidades en un solo renglón."},
        {"dos servicios por separado",
         [&] {
             // Services have no variant id, so the repeat must be noticed without one. Ten copies
             // were sold, and 6 + 6 would return 12.
             db->registrar_devolucion(
                 venta,
                 {devolver(std::nullopt, "Copia", 6, 1), devolver(std::nullopt, "Copia", 6, 1)},
                 "x");
         },
         "'Copia' viene dos veces en la devolución. Junta las cantidades en un solo renglón."},
        {"nada que reembolsar",
         [&] { db->registrar_devolucion(regalo, {devolver(v_goma, "Goma", 1, 4)}, "x"); },
         "El monto a reembolsar debe ser mayor a cero."},
    };
    for (const Caso &c : casos) {
        try {
            c.devolver_();
            ADD_FAILURE() << c.nombre << ": no se rechazó";
        } catch (const ErrorValidacion &e) {
            EXPECT_EQ(e.mensaje(), c.mensaje) << c.nombre;
        }
        // A refusal must also leave no transaction open, or the next case would start inside it.
        EXPECT_FALSE(db->conn->en_transaccion()) << c.nombre;
    }
    // Counted once after all the cases, so a row left by any of them shows up here. Stock stays at
    // 47, the 50 less the 3 sold, because no notebook came back.
    EXPECT_EQ(filas("devoluciones"), 0);
    EXPECT_EQ(filas("devolucion_detalle"), 0);
    EXPECT_EQ(filas("movimientos_caja"), 0);
    EXPECT_EQ(stock(v_cuaderno), 47);
}

// What comes back is refunded at what the customer paid for it, not at the list price.
TEST_F(Devoluciones, ElReembolsoEsLoQueSePagoPorLoQueRegresa)
{
    // One sale and the returns made against it. The two vectors run in parallel: reembolsos[i] is
    // the refund expected for devoluciones[i], so they need the same length.
    struct Caso
    {
        const char *nombre;
        std::vector<Promo> promos;
        double cantidad;
        double precio;
        double descuento;
        bool de_paquete;
        std::vector<double> devoluciones; // quantities returned one after another
        std::vector<double> reembolsos;
    };
    // The price paid is spread over the pieces: 2 for 10.00 refunds 5 each, and 3 x 10 less 10% is
    // 27, so 9 and then 18. For the thirds of 10.00 the running totals round to 3.33, 6.67 and
    // 10.00, and their differences are 3.33, 3.34 and 3.33; rounding each piece alone would give
    // 9.99.
    const std::vector<Caso> casos = {
        {"2x1: dos por el precio de uno", {{"2X1"}}, 2, 10, 0, false, {1, 1}, {5, 5}},
        {"descuento del cliente", {}, 3, 10, 10, false, {1, 2}, {9, 18}},
        {"precio de paquete", {}, 2, 7.5, 0, true, {1}, {7.5}},
        // 3x2: three pieces sold for 10.00, returned one by one; the cents add up to 10.00.
        {"tercios al centavo", {{"3X2"}}, 3, 5, 0, false, {1, 1, 1}, {3.33, 3.34, 3.33}},
        {"precio especial",
         {{"PRECIO_ESPECIAL", {}, {}, "TODOS", {}, {}, 8.0}},
         2,
         10,
         0,
         false,
         {2},
         {16}},
    };
    for (const Caso &c : casos) {
        // A new product per case keeps the promotion of one case from reaching the sales of the
        // others.
        const qint64 p = producto(QString("Art %1").arg(c.nombre), c.precio);
        const qint64 v = variante(p, 100);
        // The promotion is taken by value because the table is const and the product id is known
        // only now.
        for (Promo promo : c.promos) {
            promo.producto_id = p;
            promocion(promo);
        }
        Registro r = renglon(v, p, "Art", c.cantidad, c.precio);
        if (c.de_paquete)
            r["precio_de_paquete"] = true;
        const qint64 venta = vender({r}, "Efectivo", std::nullopt, c.descuento);
        // The returns run in order against the same sale, since a later refund depends on how much
        // was already given back.
        for (size_t i = 0; i < c.devoluciones.size(); ++i) {
            const qint64 d = db->registrar_devolucion(
                venta, {devolver(v, "Art", c.devoluciones[i], c.precio)}, "no le gustó");
            EXPECT_DOUBLE_EQ(reembolso(d), c.reembolsos[i]) << c.nombre << " #" << i;
        }
        double devuelto = 0;
        for (double q : c.devoluciones)
            devuelto += q;
        // Only what came back is restocked: the package case sells 2 and returns 1, so 100 - 2 + 1
        // = 99.
        EXPECT_EQ(stock(v), 100 - c.cantidad + devuelto) << c.nombre;
    }
    // The refunds are the return lines' amounts, which the period summaries add up.
    EXPECT_DOUBLE_EQ(db->conn->escalar("SELECT SUM(subtotal) FROM devolucion_detalle").toDouble(),
                     db->conn->escalar("SELECT SUM(monto_total) FROM devoluciones").toDouble());
}

TEST_F(Devoluciones, NoDevuelveLoQueElRedondeoDeLaVentaNoCobro)
{
    // 10.40 se cobró como 10 pesos: devolverlo todo regresa 10, no 10.40.
    const qint64 venta = vender({renglon(v_cuaderno, cuaderno, "Cuaderno", 1, 10.0),
                                 renglon(v_goma, goma, "Goma", 1, 0.40)});
    // Confirms that the sale really was rounded down; without that the refunds below would prove
    // nothing.
    ASSERT_EQ(db->obtener_venta(venta).venta->numero("total"), 10.0);
    const qint64 a =
        db->registrar_devolucion(venta, {devolver(v_cuaderno, "Cuaderno", 1, 10)}, "x");
    const qint64 b = db->registrar_devolucion(venta, {devolver(v_goma, "Goma", 1, 0.40)}, "x");
    EXPECT_DOUBLE_EQ(reembolso(a) + reembolso(b), 10.0);
    // The notebook's share of the 10.00 paid is 10 x 10 / 10.40 = 9.615, stored as 9.62, which
    // leaves 0.38 for the eraser.
    EXPECT_DOUBLE_EQ(reembolso(a), 9.62);
}

// $1.04 + $2.16 were charged $3.00 (whole pesos): the lines' shares of what was paid round to
// 0.98 + 2.03, a cent more than the sale. Returning both at once refunds exactly the $3.00.
TEST_F(Devoluciones, DevolverTodoNoReembolsaMasDeLoQueSeCobro)
{
    const qint64 lapiz = producto("Lápiz", 1.04);
    const qint64 v_lapiz = variante(lapiz, 10);
    const qint64 pluma = producto("Pluma", 2.16);
    const qint64 v_pluma = variante(pluma, 10);
    const qint64 venta = vender(
        {renglon(v_lapiz, lapiz, "Lápiz", 1, 1.04), renglon(v_pluma, pluma, "Pluma", 1, 2.16)});
    ASSERT_EQ(db->obtener_venta(venta).venta->numero("total"), 3.0);
    const qint64 d = db->registrar_devolucion(
        venta, {devolver(v_lapiz, "Lápiz", 1, 1.04), devolver(v_pluma, "Pluma", 1, 2.16)},
        "no eran", "ana");
    EXPECT_EQ(reembolso(d), 3.0);
    // The extra cent has to come off a line as well as the total, or the detail rows would add up
    // to 3.01 against a return of 3.00.
    EXPECT_EQ(db->conn->escalar("SELECT SUM(subtotal) FROM devolucion_detalle").toDouble(), 3.0);
    const Filas s = salidas();
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].numero("monto"), 3.0);
}

// Another register holds the write lock and records a payment of 40 on a credit sale of 100
// while a return of 30 waits for it: the return lowers the balance the payment left, to 30.
TEST_F(Devoluciones, EsperaElAbonoDeOtraCajaYBajaElSaldoQueDejo)
{
    const qint64 c = cliente("Rosa Méndez Ruiz");
    const qint64 venta =
        vender({renglon(v_cuaderno, cuaderno, "Cuaderno", 10, 10)}, "Abonos", 0.0, 0, c);
    // The starting debt is 100, because nothing was received at the sale.
    ASSERT_EQ(db->obtener_venta(venta).venta->numero("saldo_pendiente"), 100.0);
    // The first callback is the other register's payment and the second is the return that has to
    // wait for it.
    const bool espero = con_otra_caja_escribiendo(
        *db, ruta, [&](Database &otra) { otra.registrar_abono(venta, 40.0, "ana"); },
        [&] {
            db->registrar_devolucion(venta, {devolver(v_cuaderno, "Cuaderno", 3, 10)},
                                     "venían rotos", "ana");
        });
    EXPECT_TRUE(espero);
    const Fila v = *db->obtener_venta(venta).venta;
    // 100 - 40 - 30 = 30. A return that used the balance read before its wait would write 70 and
    // lose the payment.
    EXPECT_EQ(v.numero("saldo_pendiente"), 30.0);
    EXPECT_EQ(v.numero("recibido"), 40.0);
    // The 30 came off what was owed: nothing left the drawer.
    EXPECT_TRUE(salidas().isEmpty());
}

TEST_F(Devoluciones, ServicioDevueltoNoTocaStockPeroReembolsa)
{
    const qint64 venta = vender({servicio("Copia", 10, 1), servicio("Engargolado", 1, 30)});
    db->registrar_devolucion(venta, {devolver(std::nullopt, "Copia", 10, 1)}, "salieron mal");
    // Services are counted under the empty variant key, since they have no variant of their own.
    EXPECT_EQ(db->cantidades_devueltas(venta).at(std::nullopt), 10.0);
    const Filas s = salidas();
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].numero("monto"), 10.0);
    EXPECT_EQ(stock(v_cuaderno), 50);
}

// Every service line keeps its own price: none is refunded at the average of the sale's services.
TEST_F(Devoluciones, CadaServicioSeReembolsaASuPrecio)
{
    const qint64 venta = vender({servicio("Copia", 10, 1.50), servicio("Engargolado", 1, 30)});
    const qint64 a =
        db->registrar_devolucion(venta, {devolver(std::nullopt, "Engargolado", 1, 30)}, "x");
    // An average over the sale would be 45 / 11, about 4.09 a piece, instead of 30 for the
    // binding.
    EXPECT_EQ(reembolso(a), 30.00);
    const qint64 b =
        db->registrar_devolucion(venta, {devolver(std::nullopt, "Copia", 10, 1.50)}, "x");
    EXPECT_EQ(reembolso(b), 15.00);
    EXPECT_THROW(
        db->registrar_devolucion(venta, {devolver(std::nullopt, "Copia", 1, 1.50)}, "x"),
        ErrorValidacion);

    // Two different services of one sale come back together.
    const qint64 otra = vender({servicio("Copia", 10, 1.50), servicio("Engargolado", 1, 30)});
    const qint64 c = db->registrar_devolucion(otra,
                                              {devolver(std::nullopt, "Copia", 4, 1.50),
                                               devolver(std::nullopt, "Engargolado", 1, 30)},
                                              "x");
    // 4 x 1.50 + 1 x 30 = 36.
    EXPECT_EQ(reembolso(c), 36.00);
    const auto por_renglon = db->cantidades_devueltas_por_renglon(otra);
    const Filas lineas = db->obtener_venta(otra).detalle;
    // Counts per line keep the two services apart, while the count per variant joins them under
    // the empty key as 4 + 1 = 5. The detail rows are expected in cart order, so lineas[0] is the
    // copies.
    EXPECT_EQ(por_renglon.at(lineas[0].entero("id")), 4.0);
    EXPECT_EQ(por_renglon.at(lineas[1].entero("id")), 1.0);
    EXPECT_EQ(db->cantidades_devueltas(otra).at(std::nullopt), 5.0);
}

// A variant sold loose and in a package is two lines at two prices: each refunds at its own.
TEST_F(Devoluciones, UnaVarianteEnDosRenglonesSeReembolsaAlPrecioDelRenglon)
{
    // The same variant goes into the cart a second time at the package price, so the sale totals 2
    // x 10 + 2 x 7 = 34.
    Registro de_paquete = renglon(v_cuaderno, cuaderno, "Cuaderno", 2, 7);
    de_paquete["precio_de_paquete"] = true;
    const qint64 venta = vender({renglon(v_cuaderno, cuaderno, "Cuaderno", 2, 10), de_paquete});
    const Filas lineas = db->obtener_venta(venta).detalle;
    ASSERT_EQ(lineas.size(), 2);
    EXPECT_EQ(db->obtener_venta(venta).venta->numero("total"), 34.0);

    Registro del_paquete = devolver(v_cuaderno, "Cuaderno", 1, 7);
    // Naming the sale line settles which of the two the item belongs to.
    del_paquete["venta_detalle_id"] = lineas[1].entero("id");
    EXPECT_EQ(reembolso(db->registrar_devolucion(venta, {del_paquete}, "x")), 7.00);
    // Without its line the item is found by its unit price.
    EXPECT_EQ(reembolso(db->registrar_devolucion(venta, {devolver(v_cuaderno, "Cuaderno", 2, 10)},
                                                 "x")),
              20.00);
    // One package piece was returned by line id above, so this finds the other one by its price of
    // 7 and uses up that line.
    EXPECT_EQ(reembolso(db->registrar_devolucion(venta, {devolver(v_cuaderno, "Cuaderno", 1, 7)},
                                                 "x")),
              7.00);
    EXPECT_EQ(stock(v_cuaderno), 50);
    EXPECT_EQ(db->cantidades_devueltas(venta).at(v_cuaderno), 4.0);

    // The same line named twice is refused; both lines of the variant at once are not.
    const qint64 otra = vender({renglon(v_cuaderno, cuaderno, "Cuaderno", 2, 10), de_paquete});
    const Filas l2 = db->obtener_venta(otra).detalle;
    Registro uno = devolver(v_cuaderno, "Cuaderno", 1, 10);
    uno["venta_detalle_id"] = l2[0].entero("id");
    try {
        // The quantities alone would pass, as 1 + 1 is exactly the 2 sold on that line; the
        // refusal comes from the line being repeated.
        db->registrar_devolucion(otra, {uno, uno}, "x");
        ADD_FAILURE() << "aceptó el mismo renglón dos veces";
    } catch (const ErrorValidacion &e) {
        EXPECT_EQ(e.mensaje(), "'Cuaderno' viene dos veces en la devolución. Junta las "
                               "cantidades en un solo renglón.");
    }
    Registro dos = devolver(v_cuaderno, "Cuaderno", 2, 7);
    dos["venta_detalle_id"] = l2[1].entero("id");
    // The same variant appears twice here too, but on different lines: 1 x 10 + 2 x 7 = 24.
    EXPECT_EQ(reembolso(db->registrar_devolucion(otra, {uno, dos}, "x")), 24.00);
}

// Returns written before a returned line named its sale line still count against the lines.
TEST_F(Devoluciones, LasDevolucionesSinRenglonCuentanPorVariante)
{
    const qint64 venta = vender({servicio("Copia", 10, 1.50), servicio("Engargolado", 1, 30)});
    db->registrar_devolucion(venta, {devolver(std::nullopt, "Copia", 6, 1.50)}, "x");
    // Recreates an older row by erasing the link to the sale line. There is no WHERE because the
    // return just made is the only one in the table.
    db->conn->ejecutar("UPDATE devolucion_detalle SET venta_detalle_id = NULL");
    db->conn->commit();
    try {
        db->registrar_devolucion(venta, {devolver(std::nullopt, "Copia", 5, 1.50)}, "x");
        ADD_FAILURE() << "devolvió más copias de las vendidas";
    } catch (const ErrorValidacion &e) {
        // 10 copies sold less the 6 on the row without a line leaves 4.
        EXPECT_EQ(e.mensaje(), "No puedes devolver 5 de 'Copia'. Disponible para devolución: 4");
    }
    // Both services share the empty variant, so the 6 copies must not be counted against the
    // binding, which is still refundable in full.
    EXPECT_EQ(reembolso(db->registrar_devolucion(
                  venta, {devolver(std::nullopt, "Engargolado", 1, 30)}, "x")),
              30.00);
}

TEST_F(Devoluciones, SinControlDeStockNoSeRepone)
{
    const qint64 v = variante(cuaderno, 0, false, "Suelto");
    const qint64 venta = vender({renglon(v, cuaderno, "Cuaderno", 2, 10)});
    db->registrar_devolucion(venta, {devolver(v, "Cuaderno", 2, 10)}, "x");
    // Stock ends at the 0 it began with; restocking a sale that had deducted nothing would leave
    // 2.
    EXPECT_EQ(stock(v), 0);
}

// A credit sale that still owes: the return first forgives what is owed; only the part that
// had been paid leaves the drawer.
TEST_F(Devoluciones, DeUnaVentaACreditoPrimeroBajaElSaldo)
{
    const qint64 c = cliente("Rosa Méndez Ruiz");
    const qint64 venta =
        vender({renglon(v_cuaderno, cuaderno, "Cuaderno", 30, 10)}, "Apartado", 100.0, 0, c);
    // The sale is 300 with 100 paid, so 200 is owed. Returning 150 fits within that debt and
    // leaves 50 owed with no cash paid out.
    db->registrar_devolucion(venta, {devolver(v_cuaderno, "Cuaderno", 15, 10)}, "cambió de idea");
    Fila v = *db->obtener_venta(venta).venta;
    EXPECT_EQ(v.numero("saldo_pendiente"), 50.0);
    // On this credit sale the change field holds the debt as a negative number, so it has to move
    // together with the balance.
    EXPECT_EQ(v.numero("cambio"), -50.0);
    EXPECT_EQ(v.numero("recibido"), 100.0);
    EXPECT_TRUE(salidas().isEmpty());
    // The payment history still shows the down payment the customer really gave.
    const Filas historial = db->historial_abonos({}, {}, c);
    ASSERT_EQ(historial.size(), 1);
    EXPECT_EQ(historial[0].texto("origen"), "Pago inicial");
    EXPECT_DOUBLE_EQ(historial[0].numero("monto"), 100.0);

    // The second 150 first clears the 50 still owed, and the remaining 100 goes out in cash.
    db->registrar_devolucion(venta, {devolver(v_cuaderno, "Cuaderno", 15, 10)}, "todo");
    v = *db->obtener_venta(venta).venta;
    EXPECT_EQ(v.numero("saldo_pendiente"), 0.0);
    EXPECT_EQ(v.numero("cambio"), 0.0);
    const Filas s = salidas();
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].numero("monto"), 100.0); // lo que dejó de enganche
    EXPECT_EQ(stock(v_cuaderno), 50);
}

TEST_F(Devoluciones, ElCalculoEsElDelRegistroYNoEsperaElCandado)
{
    const qint64 c = cliente("Rosa Méndez Ruiz");
    // 27.00 + 3.60 with 10% off is charged as 31 whole pesos; 12.50 paid leaves 18.50 owed.
    const qint64 venta =
        vender({renglon(v_cuaderno, cuaderno, "Cuaderno", 3, 10), renglon(v_goma, goma, "Goma", 1, 4)},
               "Apartado", 12.50, 10, c);
    ASSERT_DOUBLE_EQ(db->obtener_venta(venta).venta->numero("saldo_pendiente"), 18.50);
    const QList<Registro> items = {devolver(v_cuaderno, "Cuaderno", 2, 10),
                                   devolver(v_goma, "Goma", 1, 4)};

    // Another register holds the write lock: the figure is still computed, and nothing waits.
    Database otra(ruta);
    // In SQLite, BEGIN IMMEDIATE takes the write lock at once, before anything is written, so this
    // connection blocks other writers until its ROLLBACK.
    otra.conn->ejecutar_script("BEGIN IMMEDIATE");
    // A wait of 20 milliseconds makes the blocked return below fail quickly.
    db->conn->ejecutar_script("PRAGMA busy_timeout = 20");
    // The calculation is run while the lock is held and must also leave no transaction open on
    // this connection.
    const CalculoDevolucion previsto = db->calcular_devolucion(venta, items);
    EXPECT_FALSE(db->conn->en_transaccion());
    try {
        db->registrar_devolucion(venta, items, "no era", "ana");
        ADD_FAILURE() << "registró con el candado de otra conexión";
    } catch (const ErrorBaseDatos &e) {
        // The failure must be recognisable as a lock conflict, so that a caller can tell it from
        // other database errors.
        EXPECT_TRUE(e.es_bloqueo());
    }
    otra.conn->ejecutar_script("ROLLBACK");

    ASSERT_EQ(previsto.lineas.size(), 2);
    // Two notebooks at 10 less 10% are 18.00 and the eraser is 3.60. The 0.40 added by rounding
    // 30.60 up to 31 is not shared out in the refund.
    EXPECT_DOUBLE_EQ(previsto.lineas[0].reembolso, 18.00);
    EXPECT_DOUBLE_EQ(previsto.lineas[1].reembolso, 3.60);
    EXPECT_DOUBLE_EQ(previsto.reembolso, 21.60);
    // The refund of 21.60 first covers the 18.50 owed, and the other 3.10 is paid in cash.
    EXPECT_DOUBLE_EQ(previsto.al_saldo, 18.50);
    EXPECT_DOUBLE_EQ(previsto.en_efectivo, 3.10);

    // With the lock released the same items go through, and the stored refund and cash movement
    // must match the figures computed beforehand.
    const qint64 d = db->registrar_devolucion(venta, items, "no era", "ana");
    EXPECT_DOUBLE_EQ(reembolso(d), previsto.reembolso);
    const Filas s = salidas();
    ASSERT_EQ(s.size(), 1);
    EXPECT_DOUBLE_EQ(s[0].numero("monto"), previsto.en_efectivo);
    EXPECT_DOUBLE_EQ(db->obtener_venta(venta).venta->numero("saldo_pendiente"), 0.0);
    // Computing again after the return sees what is left: the rest of the notebooks.
    EXPECT_THROW(db->calcular_devolucion(venta, items), ErrorValidacion);
    // One of the three notebooks is left, worth 10 less 10%.
    EXPECT_DOUBLE_EQ(
        db->calcular_devolucion(venta, {devolver(v_cuaderno, "Cuaderno", 1, 10)}).reembolso, 9.0);
}
