/*
 * Drives the checkout page without key events: a scan is text put in the search box followed by a
 * direct call to the Enter handler, and the tests then read the cart, the labels and the database.
 * The fixture opens a page over its own store with two articles in stock, and the tests add others
 * as they need them. Modal windows block the call that opens them, so the script that answers them
 * is built before that call. Charging also needs an open shift, which only the test that reaches
 * payment opens.
 */
#include "caja/carrito.h"
#include "qt_ui/caja/caja_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/caja/finalizar_venta_qt.h"
#include "qt_ui/caja/tienda_caja.h"
#include "qt_ui/kit/tablas_qt.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

class Caja : public ConCaja
{
protected:
    void SetUp() override
    {
        ConCaja::SetUp();
        // The code 7501 is also the start of 75010, so a scan of 7501 has to pick the exact match
        // although both rows contain those digits.
        lapiz = articulo(QStringLiteral("Lápiz HB"), 8.0, 10, QStringLiteral("7501"));
        goma = articulo(QStringLiteral("Goma blanca"), 5.0, 10, QStringLiteral("75010"));
        caja = std::make_unique<TabVentas>(*db, [] { return QStringLiteral("beto"); });
        caja->resize(1024, 560);
        caja->show();
    }
    void TearDown() override
    {
        // The page was built on *db, so it is destroyed before the base fixture takes its store
        // down.
        caja.reset();
        ConCaja::TearDown();
    }
    void escanear(const QString &texto)
    {
        caja->busqueda->setText(texto);
        caja->enter_en_busqueda();
    }
    // Ids come in cart order, so comparing the list checks both which articles were added and
    // their sequence.
    QList<qint64> variantes() const
    {
        QList<qint64> ids;
        for (const Registro &r : caja->carrito())
            ids << entero_de(r, "variante_id");
        return ids;
    }

    qint64 lapiz = 0;
    qint64 goma = 0;
    std::unique_ptr<TabVentas> caja;
};

TEST_F(Caja, ElEnterAgregaPorCodigoExactoYNadaConDigitosDesconocidos)
{
    escanear(QStringLiteral("7501"));
    EXPECT_EQ(variantes(), (QList<qint64>{lapiz}));
    EXPECT_TRUE(caja->busqueda->text().isEmpty());

    // Digits of no article: the rows that merely contain them are not sold.
    escanear(QStringLiteral("750"));
    // Both codes contain 750, so both rows stay listed, yet neither is added and the digits remain
    // in the box.
    EXPECT_EQ(caja->proxy_resultados->rowCount(), 2);
    EXPECT_EQ(variantes(), (QList<qint64>{lapiz}));
    EXPECT_TRUE(caja->aviso->isVisible());
    EXPECT_TRUE(caja->aviso->text().startsWith(QStringLiteral("Nada con «750». Si lo escaneaste")));
    EXPECT_EQ(caja->busqueda->text(), QStringLiteral("750"));

    // Typed words take the first row shown.
    escanear(QStringLiteral("goma"));
    EXPECT_EQ(variantes(), (QList<qint64>{lapiz, goma}));
    escanear(QStringLiteral("7501"));
    // The second scan of 7501 raises the quantity of the existing line instead of adding a third:
    // 2 × 8.00 + 5.00 = 21.00.
    EXPECT_EQ(caja->carrito().size(), 2);
    EXPECT_DOUBLE_EQ(numero_de(caja->carrito()[0], "cantidad"), 2);
    EXPECT_EQ(caja->total->text(), QStringLiteral("TOTAL: $21.00"));
}

TEST_F(Caja, UnPaquetePorSuCodigo)
{
    // Bought separately these pieces cost 2 × 8.00 + 5.00 = 21.00, so a total of 18.00 shows that
    // the package price was applied.
    db->agregar_paquete(QStringLiteral("Lista 1°"), {{lapiz, 2}, {goma, 1}}, QStringLiteral("PK-1"),
                        18.0);
    escanear(QStringLiteral("PK-1"));
    ASSERT_EQ(caja->carrito().size(), 2);
    EXPECT_TRUE(bandera_de(caja->carrito()[0], "precio_de_paquete"));
    EXPECT_EQ(caja->total->text(), QStringLiteral("TOTAL: $18.00"));
    EXPECT_EQ(caja->modelo_carrito->data(caja->modelo_carrito->index(0, 0)).toString(),
              QStringLiteral("Lápiz HB 📚 Lista 1°"));
}

TEST_F(Caja, SinStockAvisaYDejaElCodigo)
{
    articulo(QStringLiteral("Compás"), 40.0, 0, QStringLiteral("7777"));
    GuionDeModales guion({GuionDeModales::aceptar()});
    escanear(QStringLiteral("7777"));
    ASSERT_EQ(guion.vistos().size(), 1);
    EXPECT_EQ(guion.vistos()[0].titulo, QStringLiteral("Sin stock"));
    EXPECT_EQ(guion.vistos()[0].texto, QStringLiteral("'Compás' no tiene stock disponible."));
    EXPECT_TRUE(caja->carrito().isEmpty());
    EXPECT_EQ(caja->busqueda->text(), QStringLiteral("7777"));
}

TEST_F(Caja, LasVentasEnEsperaVuelvenEnOrdenDeLlegada)
{
    escanear(QStringLiteral("7501"));
    caja->poner_en_espera();
    escanear(QStringLiteral("75010"));
    caja->poner_en_espera();
    EXPECT_TRUE(caja->carrito().isEmpty());
    EXPECT_EQ(caja->boton_en_espera->text(), QStringLiteral("📋 En espera (2)"));
    EXPECT_EQ(caja->ventas_en_espera().size(), 2);

    // The cart is empty here, so the pencil sale, parked first, returns without a question and no
    // script is needed.
    caja->_ver_en_espera();
    EXPECT_EQ(variantes(), (QList<qint64>{lapiz}));
    EXPECT_EQ(caja->boton_en_espera->text(), QStringLiteral("📋 En espera (1)"));
    // Resuming with a cart open asks; yes puts that cart last.
    GuionDeModales guion({GuionDeModales::si()});
    caja->_ver_en_espera();
    ASSERT_EQ(guion.vistos().size(), 1);
    EXPECT_EQ(guion.vistos()[0].titulo, QStringLiteral("Hay una venta en curso"));
    EXPECT_EQ(variantes(), (QList<qint64>{goma}));
    ASSERT_EQ(caja->ventas_en_espera().size(), 1);
    // The pencil cart that was open has taken the place of the resumed one in the queue, so
    // nothing is lost by the swap.
    EXPECT_EQ(entero_de(carrito_de(caja->ventas_en_espera()[0])[0], "variante_id"), lapiz);
}

TEST_F(Caja, SinTurnoNoSeCobra)
{
    // No shift is opened in this test, so charging must stop at the notice and leave the sales
    // table empty.
    escanear(QStringLiteral("7501"));
    GuionDeModales guion({GuionDeModales::aceptar()});
    caja->finalizar();
    ASSERT_EQ(guion.vistos().size(), 1);
    EXPECT_EQ(guion.vistos()[0].titulo, QStringLiteral("Sin turno de caja abierto"));
    EXPECT_EQ(contar(QStringLiteral("ventas")), 0);
}

TEST_F(Caja, ElCarritoSeQuedaCuandoOtraConexionSeLlevaLaUltimaPieza)
{
    abrir();
    const qint64 ultimo = articulo(QStringLiteral("Calculadora"), 250.0, 1, QStringLiteral("8800"));
    escanear(QStringLiteral("8800"));
    ASSERT_EQ(caja->carrito().size(), 1);
    {
        // A second connection to the same file sells the only piece after the page has put it in
        // its cart. The page's stock figure is then out of date, and the refusal has to come when
        // the sale is registered.
        Database telefono(ruta);
        telefono.registrar_venta({renglon_del_carrito(*telefono.obtener_variante(ultimo), 1)},
                                 QStringLiteral("Efectivo"), CLIENTE_MOSTRADOR, 250.0);
    }
    std::optional<qint64> vendida;
    caja->on_venta_realizada = [&vendida](std::optional<qint64> n) { vendida = n; };
    // Steps in order: pay 300 for the 250 article, say yes to the confirmation, accept the refusal
    // notice, and leave the payment window alone if it is met again.
    GuionDeModales guion({[](QWidget *w) {
                              auto *d = qobject_cast<DialogoFinalizarVenta *>(w);
                              ASSERT_TRUE(d);
                              d->monto->poner_valor(300.0);
                              d->boton_confirmar->click();
                          },
                          GuionDeModales::si(), GuionDeModales::aceptar(),
                          [](QWidget *) {}});
    // The payment dialog stays open after the refusal; the cashier cancels it.
    QTimer::singleShot(1500, [] {
        // The timer is armed before finalizar() blocks and fires inside its event loop. The cast
        // limits it to the payment dialog.
        if (auto *d = qobject_cast<DialogoFinalizarVenta *>(QApplication::activeModalWidget()))
            d->reject();
    });
    caja->finalizar();
    ASSERT_GE(guion.vistos().size(), 3);
    EXPECT_EQ(guion.vistos()[2].titulo, QStringLiteral("No se pudo cobrar"));
    EXPECT_TRUE(guion.vistos()[2].texto.contains(QStringLiteral("Stock insuficiente")));
    EXPECT_EQ(caja->carrito().size(), 1);
    EXPECT_FALSE(vendida);
    // The one sale is the other connection's; the refused one left no row.
    EXPECT_EQ(contar(QStringLiteral("ventas")), 1);
}

TEST_F(Caja, MasYMenosSobreElRenglonElegido)
{
    GuionDeModales guion({GuionDeModales::aceptar()});
    // Nothing is selected in the empty cart, so the button only explains what to do.
    caja->mas();
    ASSERT_EQ(guion.vistos().size(), 1);
    EXPECT_EQ(guion.vistos()[0].texto, QStringLiteral("Selecciona un producto del carrito primero."));
    escanear(QStringLiteral("7501"));
    escanear(QStringLiteral("75010"));
    caja->elegir_renglon(0);
    caja->mas();
    EXPECT_DOUBLE_EQ(numero_de(caja->carrito()[0], "cantidad"), 2);
    // The selection survives the change of quantity, so the button can be pressed again on the
    // same line.
    EXPECT_EQ(caja->renglon_elegido(), 0);
    caja->elegir_renglon(1);
    caja->menos();
    // Taking one from a quantity of 1 removes the line, and the selection moves to the line that
    // is left.
    EXPECT_EQ(caja->carrito().size(), 1);
    EXPECT_EQ(caja->renglon_elegido(), 0);
}
