/*
 * Checks the payment window from the typed amount to the stored sale. The tests build it around a
 * cart with one 120.00 item, set the method, customer and amount, and call its actions directly. A
 * script of answers has to be in place before an action, since the questions it opens wait for a
 * reply. Results are read from the window's labels, the texts of the questions and the rows in the
 * store. A charge already approved on the card terminal has rules of its own: it fixes the method,
 * is tied to the sale, and is asked about before the window closes.
 */
#include "caja/carrito.h"
#include "qt_ui/caja/finalizar_venta_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/caja/tienda_caja.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

class Pago : public ConCaja
{
protected:
    void SetUp() override
    {
        ConCaja::SetUp();
        abrir();
        mochila = articulo(QStringLiteral("Mochila"), 120.0, 3);
        // The line is made now, with 3 in stock. Later changes in the store do not reach it, which
        // the test with the second connection relies on.
        carrito = {renglon_del_carrito(*db->obtener_variante(mochila), 1)};
        ana = db->agregar_cliente(QStringLiteral("Ana López"), QStringLiteral("5512345678"));
    }
    // Builds a new window around the fixture's cart. The caller owns it and must keep it while it
    // reads labels or venta_id.
    std::unique_ptr<DialogoFinalizarVenta> dialogo()
    {
        return std::make_unique<DialogoFinalizarVenta>(nullptr, *db, carrito,
                                                       [] { return QStringLiteral("beto"); });
    }
    qint64 ventas() { return contar(QStringLiteral("ventas")); }

    qint64 mochila = 0;
    qint64 ana = 0;
    Carrito carrito;
};

TEST_F(Pago, EfectivoConCambio)
{
    auto d = dialogo();
    EXPECT_EQ(d->linea_total->text(), QStringLiteral("Total a pagar: $120.00"));
    // 150.50 less 120.00 leaves 30.50, and the label has to show it before anything is confirmed.
    d->monto->poner_valor(150.50);
    EXPECT_EQ(d->linea_cambio->text(), QStringLiteral("Cambio a entregar: $30.50"));
    GuionDeModales guion({GuionDeModales::si()});
    d->confirmar();
    ASSERT_EQ(guion.vistos().size(), 1);
    EXPECT_EQ(guion.vistos()[0].texto,
              QStringLiteral("Total a pagar: $120.00\nMétodo de pago: Efectivo\nCambio: $30.50"));
    ASSERT_TRUE(d->venta_id);
    const VentaConDetalle v = db->obtener_venta(*d->venta_id);
    EXPECT_DOUBLE_EQ(v.venta->numero(QStringLiteral("total")), 120.0);
    EXPECT_DOUBLE_EQ(v.venta->numero(QStringLiteral("recibido")), 150.5);
    EXPECT_DOUBLE_EQ(v.venta->numero(QStringLiteral("cambio")), 30.5);
    // No customer was chosen, so the sale goes to the counter's generic one.
    EXPECT_EQ(v.venta->texto(QStringLiteral("cliente")), CLIENTE_MOSTRADOR);
    EXPECT_DOUBLE_EQ(stock_de(mochila), 2.0);
}

TEST_F(Pago, CadaRechazoEnSuOrdenYNadaSeRegistra)
{
    struct Caso
    {
        const char *metodo;
        const char *cliente;
        double monto;
        const char *titulo;
        const char *texto;
    };
    // The rows follow the order in which the window applies its rules. 119.99 is one cent short of
    // the total, the nearest amount that must be refused.
    const Caso casos[] = {
        {"Abonos", "Cliente Mostrador", 50.0, "Falta el cliente",
         "Para Abonos o Apartado hay que elegir un cliente registrado; «Cliente Mostrador» no es "
         "nadie a quien cobrarle.\n\nDalo de alta con «+ Nuevo» si todavía no está."},
        // A typed name that is nobody's, on credit, is refused before the missing advance.
        {"Apartado", "Ana", 0.0, "Falta el cliente",
         "Para Abonos o Apartado hay que elegir un cliente registrado; «Ana» no es nadie a quien "
         "cobrarle.\n\nDalo de alta con «+ Nuevo» si todavía no está."},
        {"Efectivo", "Cliente Mostrador", 119.99, "Falta dinero",
         "Con $119.99 no alcanza para pagar $120.00."},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.titulo);
        auto d = dialogo();
        d->caja_metodo->setCurrentText(QString::fromUtf8(c.metodo));
        d->caja_cliente->setEditText(QString::fromUtf8(c.cliente));
        d->monto->poner_valor(c.monto);
        // One answer is enough: the refusal comes before the confirmation question, so confirmar()
        // returns after a single window.
        GuionDeModales guion({GuionDeModales::aceptar()});
        d->confirmar();
        ASSERT_EQ(guion.vistos().size(), 1);
        EXPECT_EQ(guion.vistos()[0].titulo, QString::fromUtf8(c.titulo));
        EXPECT_EQ(guion.vistos()[0].texto, QString::fromUtf8(c.texto));
        EXPECT_FALSE(d->venta_id);
        EXPECT_EQ(ventas(), 0);
    }
}

TEST_F(Pago, AbonosMuestraLoQueQuedaDebiendo)
{
    auto d = dialogo();
    d->caja_metodo->setCurrentText(QStringLiteral("Abonos"));
    EXPECT_EQ(d->etiqueta_monto->text(), QStringLiteral("Monto que abona ahora *"));
    EXPECT_EQ(d->etiqueta_cliente->text(),
              QStringLiteral("Cliente (obligatorio para Abonos/Apartado)"));
    // Typing the full name of a registered customer is enough to choose her; the stored cliente_id
    // at the end shows that it was matched to her row.
    d->caja_cliente->setEditText(QStringLiteral("Ana López"));
    // 120.00 less 50.50 leaves 69.50 owed. On credit, the line that shows the change in a cash
    // sale shows this balance.
    d->monto->poner_valor(50.50);
    EXPECT_EQ(d->linea_cambio->text(), QStringLiteral("Saldo pendiente: $69.50"));
    GuionDeModales guion({GuionDeModales::si()});
    d->confirmar();
    ASSERT_EQ(guion.vistos().size(), 1);
    EXPECT_EQ(guion.vistos()[0].texto,
              QStringLiteral("Total a pagar: $120.00\nMétodo de pago: Abonos\nAbona ahora: "
                             "$50.50\nQueda debiendo: $69.50\nA nombre de: Ana López"));
    ASSERT_TRUE(d->venta_id);
    const auto v = db->obtener_venta(*d->venta_id).venta;
    EXPECT_DOUBLE_EQ(v->numero(QStringLiteral("saldo_pendiente")), 69.5);
    EXPECT_EQ(v->entero(QStringLiteral("cliente_id")), ana);
}

TEST_F(Pago, ApartadoSinAnticipoPregunta)
{
    auto d = dialogo();
    d->caja_metodo->setCurrentText(QStringLiteral("Apartado"));
    d->caja_cliente->setEditText(QStringLiteral("Ana López"));
    {
        // The block ends this script before the next one starts. Saying no leaves the window
        // usable, and the same one is confirmed again below.
        GuionDeModales guion({GuionDeModales::no()});
        d->confirmar();
        ASSERT_EQ(guion.vistos().size(), 1);
        EXPECT_EQ(guion.vistos()[0].titulo, QStringLiteral("Sin anticipo"));
        EXPECT_EQ(guion.vistos()[0].texto,
                  QStringLiteral("¿No se registra ningún abono?\n\nLa venta va a quedar completa "
                                 "en la cuenta de Ana López, por $120.00, sin nada pagado."));
        EXPECT_EQ(ventas(), 0);
    }
    // Two yeses: one to selling without an advance, one to the usual confirmation. The whole
    // 120.00 stays owed.
    GuionDeModales guion({GuionDeModales::si(), GuionDeModales::si()});
    d->confirmar();
    ASSERT_TRUE(d->venta_id);
    EXPECT_DOUBLE_EQ(db->obtener_venta(*d->venta_id).venta->numero(QStringLiteral("saldo_pendiente")),
                     120.0);
}

TEST_F(Pago, TransferenciaCobraElTotalAunqueElCampoTengaOtraCosa)
{
    auto d = dialogo();
    // Typed before the method changes, so the field holds 500.00 when it is hidden. The sale must
    // still record 120.00 as received.
    d->monto->poner_valor(500.0);
    d->caja_metodo->setCurrentText(QStringLiteral("Transferencia"));
    // isVisibleTo is asked because the window itself is not shown here, and isVisible would be
    // false either way.
    EXPECT_FALSE(d->monto->isVisibleTo(d.get()));
    GuionDeModales guion({GuionDeModales::si()});
    d->confirmar();
    EXPECT_EQ(guion.vistos()[0].texto,
              QStringLiteral("Total a pagar: $120.00\nMétodo de pago: Transferencia"));
    ASSERT_TRUE(d->venta_id);
    EXPECT_DOUBLE_EQ(db->obtener_venta(*d->venta_id).venta->numero(QStringLiteral("recibido")), 120.0);
}

TEST_F(Pago, ConCobroAprobadoElMetodoNoCambiaYUnTotalNuevoLoSuelta)
{
    // The last argument is the discount in percent: 10% of 120.00 is 12.00, so choosing Eva brings
    // the total to 108.00, which no longer matches the 120.00 charged.
    db->agregar_cliente(QStringLiteral("Eva Ruiz"), QStringLiteral("5587654321"), QString(),
                        QString(), 10.0);
    auto d = dialogo();
    const qint64 cobro = db->registrar_cobro_terminal(QStringLiteral("aprobado"),
                                                      QStringLiteral("prueba"), 120.0);
    d->cobro_aprobado(cobro, 120.0);
    EXPECT_EQ(d->metodo(), QStringLiteral("Tarjeta"));
    EXPECT_FALSE(d->caja_metodo->isEnabled());
    EXPECT_FALSE(d->boton_terminal->isEnabled());
    EXPECT_EQ(d->estado_terminal->text(), QStringLiteral("✓ Pago aprobado en terminal"));

    // A customer with 10% off moves the total: the approval is dropped.
    d->caja_cliente->setEditText(QStringLiteral("Eva Ruiz"));
    EXPECT_EQ(d->linea_total->text(), QStringLiteral("Total: $120.00  →  $108.00"));
    EXPECT_EQ(d->linea_ahorro->text(), QStringLiteral("Descuento cliente (10%): ahorras $12.00"));
    EXPECT_FALSE(d->cobro_terminal_aprobado);
    EXPECT_EQ(d->estado_terminal->text(),
              QStringLiteral("⚠ El total cambió: vuelve a cobrar en la terminal."));
    // Dropping the approval concerns the window alone: the charge stays approved in the log, with
    // no sale tied to it.
    EXPECT_EQ(db->obtener_cobro_terminal(cobro)->texto(QStringLiteral("estado")),
              QStringLiteral("aprobado"));
    EXPECT_TRUE(db->obtener_cobro_terminal(cobro)->es_nulo(QStringLiteral("venta_id")));
}

TEST_F(Pago, ElCobroSeLigaALaVentaYUnFalloAlLigarNoDeshaceLaVenta)
{
    {
        // The normal path first: the charge's row receives the id of the sale. The 3 units in
        // stock cover this sale and the next.
        auto d = dialogo();
        const qint64 cobro = db->registrar_cobro_terminal(QStringLiteral("aprobado"),
                                                          QStringLiteral("prueba"), 120.0);
        d->cobro_aprobado(cobro, 120.0);
        GuionDeModales guion({GuionDeModales::si()});
        d->confirmar();
        ASSERT_TRUE(d->venta_id);
        EXPECT_EQ(db->obtener_venta(*d->venta_id).venta->texto(QStringLiteral("metodo_pago")),
                  QStringLiteral("Tarjeta"));
        EXPECT_EQ(db->obtener_cobro_terminal(cobro)->entero(QStringLiteral("venta_id")), *d->venta_id);
    }
    auto d = dialogo();
    // Recorded before the trigger exists. The trigger stops updates of the charge log, which is
    // how a charge gets its sale id, and leaves the recording of the sale alone.
    const qint64 cobro = db->registrar_cobro_terminal(QStringLiteral("aprobado"),
                                                      QStringLiteral("prueba"), 120.0);
    d->cobro_aprobado(cobro, 120.0);
    // The charge log cannot be written any more when the sale has just been recorded.
    db->conn->ejecutar_script(QStringLiteral("CREATE TRIGGER sin_ligar BEFORE UPDATE ON "
                                             "cobros_terminal BEGIN SELECT RAISE(ABORT, 'disco "
                                             "lleno'); END;"));
    // The second answer is for the warning that the charge could not be tied. The sale stands, so
    // the window must close as accepted; reporting a failed payment here could lead the cashier to
    // charge twice.
    GuionDeModales guion({GuionDeModales::si(), GuionDeModales::aceptar()});
    d->confirmar();
    ASSERT_TRUE(d->venta_id);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(ventas(), 2);
    ASSERT_EQ(guion.vistos().size(), 2);
    EXPECT_EQ(guion.vistos()[1].titulo, QStringLiteral("Cobro sin asociar"));
    EXPECT_TRUE(guion.vistos()[1].texto.contains(QStringLiteral("No vuelvas a cobrar")));
    for (const ModalVisto &v : guion.vistos())
        EXPECT_NE(v.titulo, QStringLiteral("No se pudo cobrar"));
}

TEST_F(Pago, CerrarConCobroAprobadoPregunta)
{
    auto d = dialogo();
    // Shown for real, because isVisible() is how the test learns whether the window closed.
    d->show();
    d->cobro_aprobado(db->registrar_cobro_terminal(QStringLiteral("aprobado"),
                                                   QStringLiteral("prueba"), 120.0),
                      120.0);
    {
        GuionDeModales guion({GuionDeModales::no()});
        d->reject();
        ASSERT_EQ(guion.vistos().size(), 1);
        EXPECT_EQ(guion.vistos()[0].titulo, QStringLiteral("Cobro ya aprobado en terminal"));
        EXPECT_TRUE(d->isVisible());
    }
    // Saying yes closes the window, and the approved charge is left without a sale.
    GuionDeModales guion({GuionDeModales::si()});
    d->reject();
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->venta_id);
}

TEST_F(Pago, OtraConexionVendeLaUltimaPiezaYLaTiendaDecide)
{
    // The phone sells the last units on its own connection while the cashier is paying.
    {
        // A second Database on the same file, closed at the end of the block. It takes all 3 units
        // for 360.00, while the fixture's cart keeps the line made before that.
        Database telefono(ruta);
        const Carrito suyo{renglon_del_carrito(*telefono.obtener_variante(mochila), 3)};
        telefono.registrar_venta(suyo, QStringLiteral("Efectivo"), CLIENTE_MOSTRADOR, 360.0);
    }
    auto d = dialogo();
    d->monto->poner_valor(120.0);
    // The yes comes first: the window asks as usual with its old cart, and the refusal arrives
    // when the store is asked to record the sale. The one sale counted at the end is the phone's.
    GuionDeModales guion({GuionDeModales::si(), GuionDeModales::aceptar()});
    d->confirmar();
    ASSERT_EQ(guion.vistos().size(), 2);
    EXPECT_EQ(guion.vistos()[1].titulo, QStringLiteral("No se pudo cobrar"));
    EXPECT_TRUE(guion.vistos()[1].texto.startsWith(QStringLiteral("Stock insuficiente para 'Mochila'")))
        << guion.vistos()[1].texto.toStdString();
    EXPECT_FALSE(d->venta_id);
    EXPECT_EQ(ventas(), 1);
    EXPECT_DOUBLE_EQ(stock_de(mochila), 0.0);
}

TEST_F(Pago, ElDialogoCabeEnEfectivoYACredito)
{
    // Credit changes the labels of the window, so its layout is measured as well as the one for
    // cash.
    for (const char *metodo : {"Efectivo", "Abonos"}) {
        auto d = dialogo();
        d->caja_metodo->setCurrentText(QString::fromUtf8(metodo));
        comprobar_que_cabe(d.get());
    }
}

TEST_F(Pago, ElBotonDeLaTerminalLlevaElCobroYMuestraComoTermino)
{
    struct Caso
    {
        CobroEnTerminal fin;
        const char *estado;
        bool aprobado;
    };
    // fin holds, in order, whether the charge was approved, its id, its state and a message. The
    // first case shows its message as it is; the others have none, and the sentence follows from
    // the outcome. An uncertain cancellation gets a warning, not a plain failure.
    const Caso casos[] = {
        {{false, 0, "error", "No se pudo conectar con la terminal."},
         "✗ No se pudo conectar con la terminal.", false},
        {{false, 7, "cancelacion_incierta", ""},
         "⚠ No se pudo confirmar la cancelación — revísalo con el proveedor antes de volver a cobrar.",
         false},
        {{false, 8, "rechazado", ""}, "✗ No se completó el pago (cancelado, rechazado o expiró).", false},
        {{true, 9, "aprobado", ""}, "✓ Pago aprobado en terminal", true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.estado);
        auto d = dialogo();
        double pedido = 0;
        // Takes the place of the real terminal and notes the total it was asked for. It captures
        // locals by reference, so it must not be called after this turn of the loop.
        d->cobrar = [&](DialogoFinalizarVenta *, double total, int renglones) {
            pedido = total;
            EXPECT_EQ(renglones, 1);
            return c.fin;
        };
        d->caja_metodo->setCurrentText(QStringLiteral("Tarjeta"));
        EXPECT_TRUE(d->boton_terminal->isVisibleTo(d.get()));
        d->cobrar_en_terminal();
        EXPECT_DOUBLE_EQ(pedido, 120.0);
        EXPECT_EQ(d->estado_terminal->text(), QString::fromUtf8(c.estado));
        EXPECT_EQ(d->cobro_terminal_aprobado, c.aprobado);
        // Only an approval locks the button and the method; after the other outcomes the cashier
        // can try again or choose another way to pay.
        EXPECT_EQ(d->boton_terminal->isEnabled(), !c.aprobado);
        EXPECT_EQ(d->caja_metodo->isEnabled(), !c.aprobado);
    }
    // Without a configured terminal the button never shows.
    auto d = dialogo();
    // cobrar is not set on this window, so choosing the card method alone must not bring the
    // button up.
    d->caja_metodo->setCurrentText(QStringLiteral("Tarjeta"));
    EXPECT_FALSE(d->boton_terminal->isVisibleTo(d.get()));
}
