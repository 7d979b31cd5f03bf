/*
 * Checks the refund dialog and the store's refund arithmetic against sales written straight to the
 * shop's database. The fixture sells one article priced at 100.00, and its helpers then drive the
 * dialog in the order it needs: search the ticket, select a row, add a quantity, register.
 * Searching loads the sale and adding only previews the refund; registering is what writes the
 * refund, the restock and the cash movement. The tests look up ticket 1 because theirs is the
 * first sale in the store.
 */
#include "caja/carrito.h"
#include "caja/devolucion_comun.h"
#include "qt_ui/caja/devolucion_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/caja/tienda_caja.h"
#include "qt_ui/kit/tablas_qt.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <gtest/gtest.h>

class Devolucion : public ConCaja
{
protected:
    // The base set-up has to run first. The article starts at 100.00 with 10 in stock, and the
    // refunds and stock levels expected below are worked out from those figures.
    void SetUp() override
    {
        ConCaja::SetUp();
        abrir();
        cuaderno = articulo(QStringLiteral("Cuaderno"), 100.0, 10);
    }
    // Sells the one article and returns the sale number. The default 1000.00 received covers the
    // largest cash sale here, 3 × 100.00; on a credit sale the same argument is the down payment,
    // so 50 received on 200 leaves 150 owed.
    qint64 vender(double cantidad, const QString &metodo = QStringLiteral("Efectivo"),
                  double descuento = 0, std::optional<double> recibido = std::nullopt,
                  std::optional<qint64> cliente_id = std::nullopt)
    {
        const Carrito c{renglon_del_carrito(*db->obtener_variante(cuaderno), cantidad)};
        return db->registrar_venta(c, metodo, QStringLiteral("Ana"),
                                   recibido.value_or(1000.0), QStringLiteral("beto"), descuento,
                                   cliente_id);
    }
    std::unique_ptr<DialogoDevolucion> dialogo()
    {
        return std::make_unique<DialogoDevolucion>(nullptr, *db, [] { return QStringLiteral("beto"); });
    }
    void buscar(DialogoDevolucion &d, const QString &texto)
    {
        d.ticket->setText(texto);
        d.buscar();
    }
    // Reads a cell through the model, with row and column counted from zero. For a sale row,
    // column 1 is the quantity sold, 2 what was already returned and 3 what is left.
    QString celda(DialogoDevolucion &d, int fila, int columna)
    {
        return d.modelo_venta->data(d.modelo_venta->index(fila, columna)).toString();
    }
    // Returns the text of the message that stopped the addition, or an empty string when the line
    // went in without one.
    QString agregar(DialogoDevolucion &d, int cantidad)
    {
        d.tabla_venta->selectRow(0);
        d.cantidad->poner_valor(cantidad);
        // The script must be in place before the call, since a modal dialog would otherwise block
        // the test waiting for an answer.
        GuionDeModales guion({GuionDeModales::aceptar()});
        d.agregar();
        return guion.vistos().isEmpty() ? QString() : guion.vistos()[0].texto;
    }
    qint64 cuaderno = 0;
};

TEST_F(Devolucion, ElNumeroDeTicket)
{
    const qint64 venta = vender(1);
    ASSERT_EQ(venta, 1);
    // Hashes, leading zeros and surrounding spaces are all tolerated, so the four spellings reach
    // sale 1.
    for (const char *texto : {"#000001", "000001", "1", " ##1 "}) {
        auto d = dialogo();
        buscar(*d, QString::fromUtf8(texto));
        ASSERT_TRUE(d->venta) << texto;
        EXPECT_TRUE(d->linea_venta->text().startsWith(QStringLiteral("Venta #000001 · ")));
    }
    struct Caso
    {
        const char *texto, *titulo, *mensaje;
    };
    // One case for each way to fail: nothing left once the hash is dropped, text that is not a
    // number, and a number with no sale behind it.
    const Caso casos[] = {{"#", "Aviso", "Ingresa un número de ticket."},
                          {"1a", "Error", "El número de ticket debe ser numérico."},
                          {"99", "No se encontró", "No hay ninguna venta con ese número."}};
    for (const Caso &c : casos) {
        auto d = dialogo();
        GuionDeModales guion({GuionDeModales::aceptar()});
        buscar(*d, QString::fromUtf8(c.texto));
        ASSERT_EQ(guion.vistos().size(), 1) << c.texto;
        EXPECT_EQ(guion.vistos()[0].titulo, QString::fromUtf8(c.titulo));
        EXPECT_EQ(guion.vistos()[0].texto, QString::fromUtf8(c.mensaje));
        EXPECT_FALSE(d->venta);
    }
}

TEST_F(Devolucion, LoQueQuedaPorDevolver)
{
    const qint64 venta = vender(3);
    // The earlier return goes straight to the store before the dialog searches, so the loaded row
    // already counts it: 3 sold, 1 returned, 2 left.
    db->registrar_devolucion(venta, {Registro{{"variante_id", cuaderno}, {"nombre_producto", "Cuaderno"},
                                              {"cantidad", 1}, {"precio_unitario", 100.0}}},
                             QStringLiteral("roto"));
    auto d = dialogo();
    buscar(*d, QStringLiteral("1"));
    EXPECT_EQ(celda(*d, 0, 1), QStringLiteral("3 pz"));
    EXPECT_EQ(celda(*d, 0, 2), QStringLiteral("1 pz"));
    EXPECT_EQ(celda(*d, 0, 3), QStringLiteral("2 pz"));
    // The limit is what is left, not what was sold: 3 exceeds 2 and is refused, 1 fits, and then 2
    // more would make 3 and is refused again. The refused attempts leave the single accepted line
    // alone.
    EXPECT_EQ(agregar(*d, 3), QStringLiteral("De 'Cuaderno' quedan 2 pz por devolver."));
    EXPECT_EQ(agregar(*d, 1), QString());
    EXPECT_EQ(agregar(*d, 2),
              QStringLiteral("De 'Cuaderno' quedan 2 pz por devolver y ya llevas 1 pz en esta devolución."));
    EXPECT_EQ(d->items.size(), 1);
}

TEST_F(Devolucion, MuestraLoQueLaTiendaReembolsaYLoRegistra)
{
    // Sold with 10% off: the refund is what was paid, not the list price.
    vender(2, QStringLiteral("Efectivo"), 10.0);
    auto d = dialogo();
    buscar(*d, QStringLiteral("1"));
    agregar(*d, 1);
    EXPECT_EQ(d->total->text(), QStringLiteral("A REEMBOLSAR: $90.00"));
    EXPECT_EQ(d->modelo_items->data(d->modelo_items->index(0, 2)).toString(),
              QStringLiteral("$90.00"));
    // The preview wrote nothing.
    EXPECT_EQ(contar(QStringLiteral("devoluciones")), 0);
    EXPECT_DOUBLE_EQ(stock_de(cuaderno), 8.0);

    {
        // Without a reason, registering stops at this warning and keeps the lines, so the same
        // dialog can go on below. The inner scope ends this script before the next one starts.
        GuionDeModales guion({GuionDeModales::aceptar()});
        d->registrar();
        EXPECT_EQ(guion.vistos()[0].titulo, QStringLiteral("Falta el motivo"));
    }
    d->motivo->setText(QStringLiteral("No era el color"));
    GuionDeModales guion({GuionDeModales::si(), GuionDeModales::aceptar()});
    d->registrar();
    ASSERT_EQ(guion.vistos().size(), 2);
    EXPECT_EQ(guion.vistos()[0].texto,
              QStringLiteral("Se van a devolver 1 producto(s) de la venta #000001.\n\nSe reembolsan "
                             "$90.00, se repone el stock y queda registrada una SALIDA DE CAJA por "
                             "ese monto.\n\n¿Continuar?"));
    EXPECT_EQ(guion.vistos()[1].titulo, QStringLiteral("Devolución registrada"));
    EXPECT_TRUE(d->registrada);
    EXPECT_DOUBLE_EQ(stock_de(cuaderno), 9.0);
    // The refund and the cash movement must carry the same 90.00: 200.00 less 10% is 180.00 for
    // two.
    EXPECT_DOUBLE_EQ(db->conn->escalar(QStringLiteral("SELECT monto_total FROM devoluciones"))
                         .toDouble(),
                     90.0);
    EXPECT_DOUBLE_EQ(db->conn->escalar(QStringLiteral("SELECT monto FROM movimientos_caja WHERE "
                                                      "tipo = 'SALIDA'"))
                         .toDouble(),
                     90.0);
    // A fresh dialog reads the sale back from the store, which proves the return was saved and not
    // just kept in the first dialog.
    auto otra = dialogo();
    buscar(*otra, QStringLiteral("000001"));
    EXPECT_EQ(celda(*otra, 0, 2), QStringLiteral("1 pz"));
    EXPECT_EQ(celda(*otra, 0, 3), QStringLiteral("1 pz"));
}

TEST_F(Devolucion, UnaVentaACreditoBajaPrimeroElSaldo)
{
    const qint64 ana = db->agregar_cliente(QStringLiteral("Ana"), QStringLiteral("5512345678"));
    // 200 on credit with 50 paid: returning one (100) forgives 100 of the 150 owed.
    vender(2, QStringLiteral("Abonos"), 0, 50.0, ana);
    const CalculoDevolucion r = db->calcular_devolucion(
        1,
        {Registro{{"variante_id", cuaderno}, {"nombre_producto", "Cuaderno"}, {"cantidad", 1},
                  {"precio_unitario", 100.0}}});
    // The refund splits into debt and cash. The 150 owed is more than the 100 refunded, so all of
    // it goes to the debt and the cash part is zero, which also selects the wording that says no
    // money leaves the drawer.
    EXPECT_DOUBLE_EQ(r.reembolso, 100.0);
    EXPECT_DOUBLE_EQ(r.al_saldo, 100.0);
    EXPECT_DOUBLE_EQ(r.en_efectivo, 0.0);
    EXPECT_EQ(devolucion_comun::pregunta_confirmar(1, 1, r),
              QStringLiteral("Se van a devolver 1 producto(s) de la venta #000001.\n\nSe descuentan "
                             "$100.00 de lo que debe el cliente y se repone el stock; no sale "
                             "dinero de la caja.\n\n¿Continuar?"));
    EXPECT_EQ(contar(QStringLiteral("devoluciones")), 0);
    // Calculating is not registering: the debt is still the full 150.
    EXPECT_DOUBLE_EQ(db->obtener_venta(1).venta->numero(QStringLiteral("saldo_pendiente")), 150.0);
}

TEST_F(Devolucion, ElDialogoCabe)
{
    vender(1);
    auto d = dialogo();
    // The sale is loaded before measuring, so the size is checked with real rows and text in
    // place.
    buscar(*d, QStringLiteral("1"));
    comprobar_que_cabe(d.get());
}

// A credit sale's refund says how much lowers the debt and how much leaves the drawer: the whole
// line reads on both screens of the counter.
TEST_F(Devolucion, ElReembolsoDeUnaVentaACreditoSeLeeEntero)
{
    const qint64 ana = db->agregar_cliente(QStringLiteral("Ana"), QStringLiteral("5512345678"));
    // With 150 paid on 200, 50 is still owed. Returning both articles refunds 200: the first 50
    // clears the debt and the other 150 is cash.
    vender(2, QStringLiteral("Abonos"), 0, 150.0, ana);
    for (const QSize pantalla : {NETBOOK, MOSTRADOR}) {
        SCOPED_TRACE(pantalla.width());
        // The screen is set before the dialog is built, so the dialog is laid out for that size.
        // Nothing is registered, so both rounds find the same sale untouched.
        ConPantalla con(pantalla);
        auto d = dialogo();
        buscar(*d, QStringLiteral("1"));
        agregar(*d, 2);
        ASSERT_EQ(d->total->text(), QStringLiteral("A REEMBOLSAR: $200.00  ($50.00 bajan lo que "
                                                   "debe; $150.00 en efectivo)"));
        EXPECT_TRUE(cabe_en_pantalla(d.get(), pantalla));
    }
}
