/*
 * Sells through `registrar_venta` against a real store database and then reads back what was
 * stored. The fixture seeds two articles and an employee; the tests build lines with `renglon` or
 * `servicio`, sell them, and check the sale with `obtener_venta`, the remaining stock with `stock`
 * and the row counts with `filas`. Refused sales must also leave no transaction open and nothing
 * written. The last tests open further connections on the same file, or swap `db->conn`, to check
 * locking and when the sale is committed.
 */
#include "comun/comun_ventas.h"
#include "comun/espera_del_candado.h"
#include "comun/conexion_diferida.h"

#include <atomic>
#include <functional>
#include <latch>
#include <thread>

namespace {

class Ventas : public ConTienda
{
protected:
    // The base SetUp goes first because the helpers below it work on the store. Each variant needs
    // the product id returned just before it. The stocks of 4 and 1000 are the figures the tests
    // subtract from.
    void SetUp() override
    {
        ConTienda::SetUp();
        cuaderno = producto("Cuaderno", 10.0, 6.0, "Cuadernos");
        v_cuaderno = variante(cuaderno, 4);
        lapiz = producto("Lápiz", 5.0, 2.0);
        v_lapiz = variante(lapiz, 1000);
        empleado("ana", "Ana López Pérez");
    }

    // Ids filled in by SetUp. The test framework builds a new fixture object for each test, so
    // none carries over.
    qint64 cuaderno = 0, v_cuaderno = 0, lapiz = 0, v_lapiz = 0;
};

} // namespace

// Lines add up to 10.20 + 5.30 + 0 = 15.50, charged as 16. The extra half peso is kept as a
// negative discount (15.50 - 16 = -0.5), so the lines and the total can still be reconciled.
// Change is counted from the rounded total: 100 - 16 = 84.
TEST_F(Ventas, VentaEnEfectivoGuardaRenglonesStockYTotalEnPesosEnteros)
{
    Registro medido = renglon(v_lapiz, lapiz, "Lápiz", 1, 5.30, 2.0);
    // Three ways a unit can arrive: with spaces and capitals, which is stored cleaned as "kilo";
    // absent, which becomes "pieza"; and unknown ("yarda"), which becomes "pieza" too instead of
    // refusing the sale.
    medido["unidad"] = " KILO ";
    Registro sin_unidad = renglon(v_cuaderno, cuaderno, "Cuaderno", 1, 10.20, 6.0);
    sin_unidad.erase("unidad");
    Registro rara = servicio("Copia", 2, 0.0);
    rara["unidad"] = "yarda";

    const qint64 id = db->registrar_venta({sin_unidad, medido, rara}, "Efectivo",
                                          "Cliente Mostrador", 100.0, "ana");
    EXPECT_FALSE(db->conn->en_transaccion());

    const VentaConDetalle v = db->obtener_venta(id);
    // ASSERT and not EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(v.venta);
    const Fila &venta = *v.venta;
    EXPECT_EQ(venta.numero("total"), 16.0); // 15.50 sube al peso
    EXPECT_DOUBLE_EQ(venta.numero("descuento_monto"), -0.5);
    // Cost is 6 for the notebook plus 2 for the pencil; the service line adds nothing.
    EXPECT_DOUBLE_EQ(venta.numero("costo_total"), 8.0);
    EXPECT_EQ(venta.numero("recibido"), 100.0);
    EXPECT_EQ(venta.numero("cambio"), 84.0);
    EXPECT_EQ(venta.numero("saldo_pendiente"), 0.0);
    EXPECT_EQ(venta.texto("metodo_pago"), "Efectivo");
    EXPECT_EQ(venta.texto("cliente"), "Cliente Mostrador");
    // A customer name alone does not link the sale to a customer record: no id was passed, so the
    // column stays null.
    EXPECT_TRUE(venta.es_nulo("cliente_id"));
    EXPECT_TRUE(venta.es_nulo("terminal"));
    EXPECT_EQ(venta.texto("empleado_nombre_completo"), "Ana López Pérez");
    EXPECT_EQ(venta.texto("fecha").left(10), hoy_texto());

    // Stops here on a wrong count, before the indexes below could run past the end.
    ASSERT_EQ(v.detalle.size(), 3);
    EXPECT_EQ(v.detalle[0].texto("nombre_producto"), "Cuaderno");
    EXPECT_EQ(v.detalle[0].texto("unidad_venta"), "pieza");
    EXPECT_DOUBLE_EQ(v.detalle[0].numero("subtotal"), 10.20);
    EXPECT_EQ(v.detalle[1].texto("unidad_venta"), "kilo");
    EXPECT_TRUE(v.detalle[2].es_nulo("variante_id"));
    EXPECT_TRUE(v.detalle[2].es_nulo("variante_desc"));
    EXPECT_EQ(v.detalle[2].texto("unidad_venta"), "pieza");

    EXPECT_EQ(stock(v_cuaderno), 3);
    EXPECT_EQ(stock(v_lapiz), 999);
}

// Runs each reason for refusing a sale against one shared set of data, then checks once at the end
// that no case left a trace.
TEST_F(Ventas, RechazosNoGuardanNada)
{
    const qint64 c = cliente("Rosa Méndez Ruiz", 1000);
    deuda_inicial(c, 300);
    // Written straight to the table, so the customer owes on an earlier sale that has no detail
    // lines. That is why the count of `venta_detalle` can be expected to be exactly zero later.
    db->conn->ejecutar("INSERT INTO ventas (fecha, total, costo_total, metodo_pago, cliente_id, "
                       "saldo_pendiente) VALUES ('2025-02-01 10:00:00', 500, 0, 'Abonos', ?, 500)",
                       {c});
    // Committed now so that the rollback of a refused sale cannot take the prepared debt with it.
    db->conn->commit();
    // Sales are compared with this starting count, not with zero, since the setup has already put
    // a row in the table.
    const qint64 ventas_antes = filas("ventas");
    // Either of these two lines fits in the stock of 4 by itself; together they ask for 5.
    const Registro tres = renglon(v_cuaderno, cuaderno, "Cuaderno", 3, 10);
    const Registro dos = renglon(v_cuaderno, cuaderno, "Cuaderno otra vez", 2, 10);
    // No variant with this id was created, though the product it names does exist.
    Registro borrado = renglon(9999, cuaderno, "Fantasma", 1, 10);
    const Registro vale_300 = renglon(v_lapiz, lapiz, "Lápiz", 60, 5);

    // `vender` holds the whole call so the loop can run it inside its try; `mensaje` is the full
    // text the user must read, compared exactly.
    struct Caso
    {
        const char *nombre;
        std::function<void()> vender;
        QString mensaje;
    };
    const std::vector<Caso> casos = {
        {"carrito vacío", [&] { db->registrar_venta({}, "Efectivo", "", 10.0); },
         "El carrito está vacío."},
        {"descuento arriba de 100",
         [&] { db->registrar_venta({tres}, "Efectivo", "", 100.0, "ana", 100.5); },
         "El porcentaje de descuento debe estar entre 0 y 100."},
        {"descuento negativo",
         [&] { db->registrar_venta({tres}, "Efectivo", "", 100.0, "ana", -1); },
         "El porcentaje de descuento debe estar entre 0 y 100."},
        {"crédito sin cliente", [&] { db->registrar_venta({tres}, "Apartado", "Rosa", 0.0); },
         "Debes elegir un cliente registrado para ventas a Abonos o Apartado."},
        {"cantidad cero",
         [&] {
             // The first line is good and the second is not: the message has to name the offending
             // article, and the good line must not be sold.
             db->registrar_venta({renglon(v_lapiz, lapiz, "Lápiz", 1, 5),
                                  renglon(v_cuaderno, cuaderno, "Cuaderno", 0, 10)},
                                 "Efectivo", "", 100.0);
         },
         "La cantidad de 'Cuaderno' debe ser mayor a cero."},
        {"variante que ya no existe",
         [&] { db->registrar_venta({borrado}, "Efectivo", "", 100.0, "ana", 0, {}, true, true); },
         "El producto 'Fantasma' ya no existe."},
        {"stock sumado de dos renglones",
         [&] {
             // Quantities are added per variant before comparing with the stock, and the message
             // takes the name from the first of the two lines, not "Cuaderno otra vez".
             db->registrar_venta({tres, dos}, "Efectivo", "", 100.0);
         },
         "Stock insuficiente para 'Cuaderno'. Disponible: 4, solicitado: 5"},
        {"crédito sin monto",
         [&] { db->registrar_venta({tres}, "Apartado", "Rosa", std::nullopt, "ana", 0, c); },
         "El monto que abona no puede ser negativo."},
        {"crédito con monto negativo",
         [&] { db->registrar_venta({tres}, "Abonos", "Rosa", -1.0, "ana", 0, c); },
         "El monto que abona no puede ser negativo."},
        {"recibido menor al total", [&] { db->registrar_venta({tres}, "Efectivo", "", 29.99); },
         "El monto recibido es menor al total de la venta."},
        // Debe 800 (venta 500 + deuda 300); límite 1,000 con un centavo de tolerancia.
        {"límite de crédito",
         [&] { db->registrar_venta({vale_300}, "Abonos", "Rosa", 99.98, "ana", 0, c); },
         "Esta venta dejaría al cliente debiendo $1,000.02, por arriba de su límite de crédito "
         "($1,000.00). Ya debe $800.00; le quedan $200.00 disponibles de crédito."},
    };
    for (const Caso &caso : casos) {
        // Only ErrorValidacion is caught. Another kind of exception leaves the test body and fails
        // it, so a database error cannot pass for a refusal.
        try {
            caso.vender();
            ADD_FAILURE() << caso.nombre << ": no se rechazó";
        } catch (const ErrorValidacion &e) {
            EXPECT_EQ(e.mensaje(), caso.mensaje) << caso.nombre;
        }
        // Checked after each case, because a transaction left open would spill into the next one.
        EXPECT_FALSE(db->conn->en_transaccion()) << caso.nombre;
    }
    EXPECT_EQ(filas("ventas"), ventas_antes);
    EXPECT_EQ(filas("venta_detalle"), 0);
    EXPECT_EQ(stock(v_cuaderno), 4);
    EXPECT_EQ(stock(v_lapiz), 1000);

    // Un centavo menos cabe en la tolerancia.
    const qint64 id = db->registrar_venta({vale_300}, "Abonos", "Rosa", 99.99, "ana", 0, c);
    // The debt would be 800 + 300 - 99.99 = 1,000.01, just inside the tolerance, while 99.98 gave
    // 1,000.02 and was refused. The balance kept on this sale is its own, 300 - 99.99 = 200.01,
    // without the older debt.
    EXPECT_DOUBLE_EQ(db->obtener_venta(id).venta->numero("saldo_pendiente"), 200.01);
}

// Covers where the stock check draws the line, how it writes quantities, and the sales that skip
// it.
TEST_F(Ventas, StockExactoToleranciaYVentaSinStock)
{
    const qint64 tela = producto("Tela", 20.0, 0.0, QString(), "metro");
    const qint64 v_tela = variante(tela, 0.3);
    // 0.1 + 0.2 no es 0.3 en binario; el stock igual a lo pedido pasa.
    db->registrar_venta(
        {renglon(v_tela, tela, "Tela", 0.1, 20), renglon(v_tela, tela, "Tela", 0.2, 20)},
        "Efectivo", "", 100.0);
    // Compared with a margin because subtracting 0.1 and 0.2 from 0.3 can leave a tiny binary
    // remainder instead of zero.
    EXPECT_NEAR(stock(v_tela), 0.0, 1e-12);

    // The tolerance must absorb binary noise but not a real shortage: one millionth over 2.5 is
    // still refused. Both figures are rounded for the message, so it reads 2.5 on both sides.
    const qint64 v_corta = variante(tela, 2.5, true, "Roja");
    try {
        db->registrar_venta({renglon(v_corta, tela, "Tela", 2.500001, 20)}, "Efectivo", "", 100.0);
        ADD_FAILURE() << "faltaba stock";
    } catch (const ErrorValidacion &e) {
        EXPECT_EQ(e.mensaje(), "Stock insuficiente para 'Tela'. Disponible: 2.5, solicitado: 2.5");
    }
    // Large stocks stored as decimals read plainly, never in exponent form.
    const qint64 v_rollo = variante(tela, 100000.0, true, "Rollo");
    try {
        db->registrar_venta({renglon(v_rollo, tela, "Tela", 1000000, 1)}, "Efectivo", "",
                            1000000.0);
        ADD_FAILURE() << "faltaba stock";
    } catch (const ErrorValidacion &e) {
        EXPECT_EQ(e.mensaje(),
                  "Stock insuficiente para 'Tela'. Disponible: 100000, solicitado: 1000000");
    }

    // Sin control de stock se vende lo que sea y el stock no se toca.
    const qint64 v_libre = variante(tela, 7, false, "Azul");
    // 500 are sold from a stock of 7, and 7 remain on record.
    db->registrar_venta({renglon(v_libre, tela, "Tela", 500, 1)}, "Efectivo", "", 500.0);
    EXPECT_EQ(stock(v_libre), 7);

    // El teléfono ya cobró: no hay rechazo por stock y el stock no baja de cero.
    const qint64 v_uno = variante(cuaderno, 1, true, "Chico");
    // Of the last two arguments, the first keeps the prices as given and the second lifts the
    // refusal for lack of stock. Here 1 - 3 would be -2, and the stored stock stops at 0.
    db->registrar_venta({renglon(v_uno, cuaderno, "Cuaderno", 3, 10)}, "Efectivo", "", 30.0, "ana",
                        0, {}, true, true);
    EXPECT_EQ(stock(v_uno), 0);

    // Solo servicios: ningún stock se lee ni cambia.
    const qint64 id = db->registrar_venta({servicio("Copia", 20, 1.0)}, "Tarjeta", "", 20.0);
    EXPECT_EQ(db->obtener_venta(id).venta->numero("total"), 20.0);
    EXPECT_EQ(stock(v_cuaderno), 4);
}

// On credit sales the change column is simply received minus total, so it goes negative when money
// is owed, while the pending balance never drops below zero in these two cases.
TEST_F(Ventas, ApartadoYAbonosGuardanSaldoYCambio)
{
    const qint64 sin_limite = cliente("Rosa Méndez Ruiz");
    const qint64 apartado = db->registrar_venta({renglon(v_lapiz, lapiz, "Lápiz", 60, 5)},
                                                "Apartado", "Rosa", 0.0, "ana", 0, sin_limite);
    // Copied out of the result, because the temporary that `obtener_venta` returns is gone at the
    // end of this statement.
    const Fila a = *db->obtener_venta(apartado).venta;
    EXPECT_EQ(a.numero("saldo_pendiente"), 300.0);
    // Nothing was paid on 60 x 5 = 300, hence 0 - 300.
    EXPECT_EQ(a.numero("cambio"), -300.0);
    EXPECT_EQ(a.numero("recibido"), 0.0);
    EXPECT_EQ(a.entero("cliente_id"), sin_limite);

    // Pagada de más al momento: nada queda debiendo, así que el límite ni se consulta.
    const qint64 corto = cliente("Luis Gómez Soto", 1);
    deuda_inicial(corto, 50);
    const qint64 abonos = db->registrar_venta({renglon(v_lapiz, lapiz, "Lápiz", 60, 5)}, "Abonos",
                                              "Luis", 350.0, "ana", 0, corto);
    const Fila b = *db->obtener_venta(abonos).venta;
    EXPECT_EQ(b.numero("saldo_pendiente"), 0.0);
    EXPECT_EQ(b.numero("cambio"), 50.0);
}

// Sells one line per case and checks the subtotal that promotions, the customer's discount and
// package prices produce together.
TEST_F(Ventas, PreciosDeLosRenglones)
{
    const QString hoy = hoy_texto();
    const QString ayer = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd");
    // Qt counts Monday as 1 and Sunday as 7; promotions here use 0 to 6. The modulo below turns
    // the day after Sunday, 6 + 1, into 0, so `otro_dia` is a valid day that is not today.
    const int dia_de_hoy = QDate::currentDate().dayOfWeek() - 1;
    const QString otro_dia = QString::number((dia_de_hoy + 1) % 7);

    struct Caso
    {
        const char *nombre;
        // More than one promotion tests which wins: 25% for the day beats 20% for the product,
        // giving 7.5. Added one on top of the other they would give 6.
        std::vector<Promo> promos;
        // Group offers give whole units away: 5 pieces at 2x1 pay 3, 7 at 3x2 pay 5, and 2.5 kilos
        // at 2x1 pay 1.5, since only one full pair fits.
        double cantidad;
        double precio;
        // Compared exactly with the category of the promotion, capitals included: "cuadernos" does
        // not match "Cuadernos".
        QString categoria;
        // Customer's percentage, applied after the promotion: a special price of 8 on 3 pieces
        // gives 24, less 10% is 21.6.
        double descuento;
        // Marks a price already settled as part of a package. The 2x1 and the 50% discount are
        // both ignored, so 2 x 10 stays 20.
        bool de_paquete;
        double esperado;
    };
    // The product of each case is created fresh, so its promotions touch only that case; day
    // promotions are removed after their case.
    const std::vector<Caso> casos = {
        {"2x1 de 5 piezas", {{"2X1"}}, 5, 10, {}, 0, false, 30},
        {"3x2 de 7 piezas", {{"3X2"}}, 7, 10, {}, 0, false, 50},
        {"2x1 de una pieza no baja", {{"2X1"}}, 1, 10, {}, 0, false, 10},
        {"2x1 sobre 2.5 kilos", {{"2X1"}}, 2.5, 100, {}, 0, false, 150},
        {"precio especial",
         {{"PRECIO_ESPECIAL", {}, {}, "TODOS", {}, {}, 8.0}},
         3,
         10,
         {},
         0,
         false,
         24},
        {"precio especial y descuento del cliente",
         {{"PRECIO_ESPECIAL", {}, {}, "TODOS", {}, {}, 8.0}},
         3,
         10,
         {},
         10,
         false,
         21.6},
        {"precio especial más caro",
         {{"PRECIO_ESPECIAL", {}, {}, "TODOS", {}, {}, 12.0}},
         3,
         10,
         {},
         0,
         false,
         36},
        {"el día gana a la del producto",
         {{"PORCENTAJE_PRODUCTO", {}, 20}, {"PORCENTAJE_DIA", QVariant(), 25}},
         1,
         10,
         {},
         0,
         false,
         7.5},
        {"2x1 de categoría con otra mayúscula no aplica",
         {{"2X1", QVariant(), {}, "CATEGORIA", "Cuadernos"}},
         2,
         10,
         "cuadernos",
         0,
         false,
         20},
        {"2x1 de categoría",
         {{"2X1", QVariant(), {}, "CATEGORIA", "Cuadernos"}},
         2,
         10,
         "Cuadernos",
         0,
         false,
         10},
        {"otro día de la semana no aplica",
         {{"2X1", {}, {}, "TODOS", {}, otro_dia}},
         2,
         10,
         {},
         0,
         false,
         20},
        {"vencida ayer no aplica",
         {{"2X1", {}, {}, "TODOS", {}, {}, {}, ayer}},
         2,
         10,
         {},
         0,
         false,
         20},
        {"vence hoy aplica", {{"2X1", {}, {}, "TODOS", {}, {}, {}, hoy}}, 2, 10, {}, 0, false, 10},
        {"precio de paquete no toma promoción ni descuento", {{"2X1"}}, 2, 10, {}, 50, true, 20},
        {"descuento del cliente", {}, 3, 10, {}, 10, false, 27},
    };
    for (const Caso &c : casos) {
        const qint64 p = producto(QString("Art %1").arg(c.nombre), c.precio, 0, c.categoria);
        const qint64 v = variante(p, 1000);
        QList<qint64> creadas;
        // Taken by value because the product id is filled in below and the case table is const.
        for (Promo promo : c.promos) {
            // The table cannot know the id of a product not yet created, so a promotion without
            // one gets it here. Those for the day or for a category must stay without a product,
            // or they would stop being general.
            if (!promo.producto_id.isValid() && promo.tipo != "PORCENTAJE_DIA" &&
                promo.alcance != "CATEGORIA")
                promo.producto_id = p;
            creadas << promocion(promo);
        }
        Registro r = renglon(v, p, "Art", c.cantidad, c.precio, 0, c.categoria);
        if (c.de_paquete)
            r["precio_de_paquete"] = true;
        // No received amount is given. A cash sale accepts that, whereas a credit sale refuses it.
        const qint64 id =
            db->registrar_venta({r}, "Efectivo", "", std::nullopt, "ana", c.descuento);
        const VentaConDetalle venta = db->obtener_venta(id);
        EXPECT_NEAR(venta.detalle[0].numero("subtotal"), c.esperado, 1e-9) << c.nombre;
        // The percentage is stored as given even where the line did not use it, as with the
        // package price.
        EXPECT_EQ(venta.venta->numero("descuento_porcentaje"), c.descuento) << c.nombre;
        // Leaving one behind would change the prices of later cases; the commit makes the removal
        // final before the next sale begins.
        for (qint64 id_promo : creadas)
            db->conn->ejecutar("DELETE FROM promociones WHERE id = ?", {id_promo});
        db->conn->commit();
    }

    // A service line takes the customer's discount and no promotion of the day.
    promocion({"PORCENTAJE_DIA", QVariant(), 50});
    const qint64 id = db->registrar_venta({servicio("Engargolado", 1, 10)}, "Efectivo", "",
                                          std::nullopt, "ana", 12.5);
    // 10 less 12.5% is 8.75. The active 50% promotion would have brought the line to 5 or lower.
    EXPECT_DOUBLE_EQ(db->obtener_venta(id).detalle[0].numero("subtotal"), 8.75);
}

// With the fixed-price flag set, both promotions and the customer's discount are left out of the
// amounts.
TEST_F(Ventas, PreciosFijosRedondeanCadaRenglonSinPromociones)
{
    promocion({"2X1", cuaderno});
    promocion({"PORCENTAJE_DIA", QVariant(), 50});
    // 3 x 33.335 is rounded to cents on its own line before adding, so the total is 100 + 20 =
    // 120. The 10% is still recorded on the sale although it changed no price.
    const qint64 id = db->registrar_venta({renglon(v_lapiz, lapiz, "Lápiz", 3, 33.335),
                                           renglon(v_cuaderno, cuaderno, "Cuaderno", 2, 10)},
                                          "Efectivo", "", 120.0, "ana", 10, {}, true);
    const VentaConDetalle v = db->obtener_venta(id);
    EXPECT_EQ(v.detalle[0].numero("subtotal"), 100.0); // 100.005 en binario queda abajo
    EXPECT_EQ(v.detalle[1].numero("subtotal"), 20.0);
    EXPECT_EQ(v.venta->numero("total"), 120.0);
    EXPECT_EQ(v.venta->numero("descuento_porcentaje"), 10.0);
}

// Another article sits between the two lines of the same variant. Both decreases must land, 4 - 1
// - 2 = 1; keeping only one of them would leave 3 or 2.
TEST_F(Ventas, UnaVarianteEnDosRenglonesBajaDosVeces)
{
    db->registrar_venta({renglon(v_cuaderno, cuaderno, "Cuaderno", 1, 10),
                         renglon(v_lapiz, lapiz, "Lápiz", 1, 5),
                         renglon(v_cuaderno, cuaderno, "Cuaderno", 2, 10)},
                        "Efectivo", "", 50.0);
    EXPECT_EQ(stock(v_cuaderno), 1);
}

// This customer id is not checked beforehand: the database itself rejects it through the foreign
// key, so the error is ErrorBaseDatos and not ErrorValidacion. The stock must be back at 4 and no
// sale kept.
TEST_F(Ventas, ClienteInexistenteDeshaceTodo)
{
    try {
        db->registrar_venta({renglon(v_cuaderno, cuaderno, "Cuaderno", 1, 10)}, "Efectivo", "X",
                            10.0, "ana", 0, 424242);
        ADD_FAILURE() << "la llave foránea debía rechazarla";
    } catch (const ErrorBaseDatos &e) {
        EXPECT_TRUE(e.es_llave_foranea()) << e.mensaje().toStdString();
    }
    EXPECT_FALSE(db->conn->en_transaccion());
    EXPECT_EQ(filas("ventas"), 0);
    EXPECT_EQ(stock(v_cuaderno), 4);
}

TEST_F(Ventas, RenglonSinVarianteDeclaradaNoSeVendeComoServicio)
{
    Registro r = renglon(v_cuaderno, cuaderno, "Cuaderno", 1, 10);
    // Removes the key altogether, which marks a mistake in the calling code, hence
    // invalid_argument. Taking the line for a service would charge for the article and leave its
    // stock untouched.
    r.erase("variante_id");
    EXPECT_THROW(db->registrar_venta({r}, "Efectivo", "", 10.0), std::invalid_argument);
    EXPECT_EQ(filas("ventas"), 0);
    EXPECT_FALSE(db->conn->en_transaccion());
}

TEST_F(Ventas, HistorialesYMarcaDeTerminal)
{
    const qint64 rosa = cliente("Rosa Méndez Ruiz");
    // Same name on purpose: history has to be gathered by customer id, so this one's purchase must
    // not appear under the other.
    const qint64 otra = cliente("Rosa Méndez Ruiz");
    const qint64 a = db->registrar_venta({renglon(v_lapiz, lapiz, "Lápiz", 2, 5)}, "Efectivo",
                                         "Rosa", 10.0, "ana", 0, rosa);
    const qint64 b = db->registrar_venta({renglon(v_lapiz, lapiz, "Lápiz", 3, 5)}, "Efectivo",
                                         "Rosa", 15.0, "ana", 0, rosa);
    db->registrar_venta({renglon(v_lapiz, lapiz, "Lápiz", 1, 5)}, "Efectivo", "Rosa", 5.0, "ana", 0,
                        otra);
    // Fixed dates make the ranges below predictable. The second sale falls in the last second of
    // its day, to test the closing edge of a range.
    db->conn->ejecutar("UPDATE ventas SET fecha = '2026-03-01 09:00:00' WHERE id = ?", {a});
    db->conn->ejecutar("UPDATE ventas SET fecha = '2026-03-02 23:59:59' WHERE id = ?", {b});
    db->conn->commit();

    // The limit of 1 shortens the list only; the count and the sum (10 + 15 = 25) still cover both
    // purchases. The one listed is the most recent.
    const Registro h = db->historial_compras_cliente(rosa, 1);
    EXPECT_EQ(h["num_compras"], 2);
    EXPECT_EQ(h["total_gastado"].get<double>(), 25.0);
    ASSERT_EQ(h["ventas"].size(), 1u);
    EXPECT_EQ(h["ventas"][0]["id"], b);
    // A customer with no purchases gets zeros and an empty list, not nulls or an error.
    const Registro nada = db->historial_compras_cliente(cliente("Nadie"));
    EXPECT_EQ(nada["num_compras"], 0);
    EXPECT_EQ(nada["total_gastado"].get<double>(), 0.0);
    EXPECT_TRUE(nada["ventas"].empty());

    const Filas marzo = db->historial_ventas("2026-03-01", "2026-03-02");
    ASSERT_EQ(marzo.size(), 2);
    EXPECT_EQ(marzo[0].entero("id"), b);
    // The end of the range counts as a whole day: its 08:00 is disregarded, and the sale at
    // 23:59:59 is still found.
    EXPECT_EQ(db->historial_ventas("2026-03-02", "2026-03-02 08:00").size(), 1);
    EXPECT_EQ(db->historial_ventas().size(), 3);

    // A name made of spaces alone is stored as null, not as an empty text.
    db->marcar_venta_de_terminal(a, "   ");
    EXPECT_TRUE(db->obtener_venta(a).venta->es_nulo("terminal"));
    // 80 characters but 81 UTF-16 units, as the emoji takes two. The limit is 60 characters after
    // trimming, which here is 61 units; counting units would lose one letter or could split an
    // emoji.
    const QString largo = QString("🖥") + QString(79, QLatin1Char('x'));
    db->marcar_venta_de_terminal(a, "  " + largo + "  ");
    EXPECT_EQ(db->obtener_venta(a).venta->texto("terminal"),
              largo.left(61)); // 🖥 son dos unidades
    // Marking a sale that does not exist is accepted in silence and leaves no transaction open.
    EXPECT_NO_THROW(db->marcar_venta_de_terminal(999, "Caja 2"));
    EXPECT_FALSE(db->conn->en_transaccion());

    const VentaConDetalle ninguna = db->obtener_venta(999);
    EXPECT_FALSE(ninguna.venta);
    EXPECT_TRUE(ninguna.detalle.isEmpty());
}

// Two registers sell the last units of one article at the same moment, each on its own
// connection and thread: one sale goes through, the other is refused by the stock it reads
// after the first committed; the stock never goes below zero and nothing is half written.
TEST_F(Ventas, DosCajasVendenLasUltimasPiezasALaVez)
{
    // Repeated because the two threads interleave differently each time. Each round uses its own
    // variant of 3 pieces, so the rounds do not share stock.
    for (int ronda = 0; ronda < 8; ++ronda) {
        const qint64 v = variante(cuaderno, 3, true, QString("ronda %1").arg(ronda));
        // Holds both threads until the two are ready. A latch cannot be reused, so it is created
        // anew in each round.
        std::latch salida(2);
        // Atomic because both threads add to these counters while the other is running.
        std::atomic<int> vendidas{0};
        std::atomic<int> sin_stock{0};
        std::atomic<int> otras{0};
        auto caja = [&] {
            // Opened before waiting at the latch, so the time it takes to open does not keep the
            // two sales apart.
            Database propia(ruta);
            salida.arrive_and_wait();
            try {
                propia.registrar_venta({renglon(v, cuaderno, "Cuaderno", 2, 10)}, "Efectivo", "",
                                       20.0);
                ++vendidas;
            } catch (const ErrorValidacion &e) {
                // The refusal must quote the 1 piece left by the winner (3 - 2). A stale 3 would
                // mean the stock was read too early.
                if (e.mensaje().startsWith("Stock insuficiente para 'Cuaderno'. Disponible: 1"))
                    ++sin_stock;
                else
                    ++otras;
            } catch (...) {
                // An exception that escapes a thread function ends the whole program, so anything
                // unexpected is counted here and reported after the joins.
                ++otras;
            }
        };
        std::thread uno(caja), dos(caja);
        // The lambda holds references to locals of this round, so both threads must finish before
        // the counters are read or go out of scope.
        uno.join();
        dos.join();
        EXPECT_EQ(vendidas, 1) << "ronda " << ronda;
        EXPECT_EQ(sin_stock, 1) << "ronda " << ronda;
        EXPECT_EQ(otras, 0) << "ronda " << ronda;
        EXPECT_EQ(stock(v), 1);
    }
    EXPECT_EQ(filas("ventas"), 8);
    EXPECT_EQ(filas("venta_detalle"), 8);
}

// A sale that starts while another connection is halfway through its own waits for it and then
// reads the stock that one left.
TEST_F(Ventas, LaVentaEsperaElCandadoYLeeElStockNuevo)
{
    // The first lambda writes through the other connection and the second attempts the sale. The
    // returned flag tells whether the sale really had to wait; without checking it, two operations
    // run one after the other would pass as well.
    const bool espero = con_otra_caja_escribiendo(
        *db, ruta,
        [&](Database &otra) {
            // Leaves 4 - 3 = 1. A sale that had read the stock before getting the lock would see 4
            // and let 2 go.
            otra.conn->ejecutar("UPDATE variantes SET stock = stock - 3 WHERE id = ?", {v_cuaderno});
        },
        [&] {
            try {
                db->registrar_venta({renglon(v_cuaderno, cuaderno, "Cuaderno", 2, 10)}, "Efectivo",
                                    "", 20.0);
                ADD_FAILURE() << "vendió sobre un stock viejo";
            } catch (const ErrorValidacion &e) {
                EXPECT_EQ(e.mensaje(),
                          "Stock insuficiente para 'Cuaderno'. Disponible: 1, solicitado: 2");
            }
        });
    EXPECT_TRUE(espero);
    EXPECT_EQ(stock(v_cuaderno), 1);
    EXPECT_EQ(filas("ventas"), 0);
}

TEST_F(Ventas, LaVentaDelTelefonoSeConfirmaAlFinalDeLaOperacion)
{
    // Kept aside because the sale must run through the wrapper, while the test needs the real
    // connection to inspect the transaction and to commit it.
    auto real = db->conn;
    auto envoltura = std::make_shared<ConexionDiferida>(*real);
    db->conn = envoltura;
    const qint64 id = db->registrar_venta({renglon(v_cuaderno, cuaderno, "Cuaderno", 6, 10)},
                                          "Efectivo", "", 60.0, "ana", 0, {}, true, true);
    // `registrar_venta` has returned, yet the real transaction is still open: through the wrapper,
    // its commit did not reach the database.
    EXPECT_TRUE(real->en_transaccion());
    {
        // A separate connection sees only committed rows, so it must count zero sales. The block
        // closes it before the commit below.
        Database otra(ruta);
        EXPECT_EQ(otra.conn->escalar("SELECT COUNT(*) FROM ventas").toLongLong(), 0);
    }
    db->conn = real;
    real->commit();
    EXPECT_EQ(db->obtener_venta(id).venta->numero("total"), 60.0);
    // 6 were sold out of 4 with the refusal lifted, so the stock stops at 0.
    EXPECT_EQ(stock(v_cuaderno), 0);

    // A refused sale rolls the operation back through the connection in place.
    auto otra_envoltura = std::make_shared<ConexionDiferida>(*real);
    db->conn = otra_envoltura;
    // A variant that does not exist is refused even with stock refusals lifted, which makes it a
    // way to force a failure here.
    EXPECT_THROW(db->registrar_venta({renglon(4242, cuaderno, "Fantasma", 1, 10)}, "Efectivo", "",
                                     10.0, "ana", 0, {}, true, true),
                 ErrorValidacion);
    // The wrapper has to note the rollback and also pass it on, so the real connection ends with
    // no transaction.
    EXPECT_TRUE(otra_envoltura->revertida);
    EXPECT_FALSE(real->en_transaccion());
    // Puts the real connection back so nothing after this point goes through the wrapper.
    db->conn = real;
}
