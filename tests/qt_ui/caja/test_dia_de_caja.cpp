// A whole day at the counter through the real screens on a real shop file: the shift opened at
// start-up, a scanned code, a weighed article, a service by volume, a package at its special
// price, a held sale, a return and the cash count, every amount against hand arithmetic.
#include "caja/carrito.h"
#include "comun/bascula_pty.h"
#include "comun/cups_falso.h"
#include "qt_ui/caja/dialogo_cantidad_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/caja/ticket_qt.h"
#include "qt_ui/caja/caja_qt.h"
#include "qt_ui/caja/devolucion_qt.h"
#include "qt_ui/caja/finalizar_venta_qt.h"
#include "qt_ui/caja/servicio_qt.h"
#include "qt_ui/caja/tienda_caja.h"
#include "qt_ui/caja/turno_qt.h"
#include "qt_ui/catalogo/elegir_paquete_qt.h"
#include "qt_ui/shell/app_qt.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using DiaDeCaja = ConCaja;

namespace {

// Builds the modal step that types the cash received and confirms. The amount is captured by value
// because the step runs later, after this function has returned.
GuionDeModales::Paso pagar_en_efectivo(double monto)
{
    return [monto](QWidget *w) {
        auto *d = qobject_cast<DialogoFinalizarVenta *>(w);
        // A failed assertion leaves only this step, not the whole test.
        ASSERT_TRUE(d);
        d->monto->poner_valor(monto);
        d->boton_confirmar->click();
    };
}

// The ticket after a sale: printed once on the fake printer, then closed.
GuionDeModales::Paso imprimir_ticket()
{
    return [](QWidget *w) {
        auto *t = qobject_cast<DialogoTicket *>(w);
        ASSERT_TRUE(t);
        // Printing comes before accepting, since accepting closes the ticket.
        t->boton_imprimir->click();
        t->accept();
    };
}

} // namespace

// The steps share one store and one sales tab, so each depends on the stock, cart and drawer left
// by those before it. The expected amounts follow from the prices and stock set here; changing one
// means reworking the sums further down.
TEST_F(DiaDeCaja, UnDiaCompleto)
{
    const qint64 lapiz = articulo(QStringLiteral("Lápiz HB"), 8.50, 20, QStringLiteral("7501234"));
    const qint64 goma = articulo(QStringLiteral("Goma blanca"), 5.00, 20, QStringLiteral("7509999"));
    const qint64 estambre =
        articulo(QStringLiteral("Estambre"), 80.00, 10, QString(), QStringLiteral("kilo"));
    const qint64 cuaderno = articulo(QStringLiteral("Cuaderno"), 30.00, 20);
    const qint64 regla = articulo(QStringLiteral("Regla"), 10.00, 20);
    // From 50 copies on, each one costs 1.00 in place of 1.50.
    db->agregar_servicio(QStringLiteral("Copia"), 1.50, false, QList<RangoDado>{{50, 1.00}});
    // Loose 2 × 30 + 10 = 70, sold at 63: every article at 0.9 of its price.
    db->agregar_paquete(QStringLiteral("Lista 1°"), {{cuaderno, 2}, {regla, 1}}, QString(), 63.0);

    // The start-up asks for the shift: 500 in the drawer.
    {
        GuionDeModales guion({[](QWidget *w) {
                                  auto *d = qobject_cast<DialogoAbrirTurno *>(w);
                                  ASSERT_TRUE(d);
                                  d->monto->poner_valor(500.0);
                                  d->boton_abrir->click();
                              },
                              GuionDeModales::si()});
        // The two scripted answers are used in order: the opening amount, then a yes to the
        // question that follows.
        ASSERT_TRUE(app_qt::resolver_turno(*db, *db->autenticar(QStringLiteral("beto"),
                                                                 QStringLiteral("secreta2"))));
    }
    ASSERT_TRUE(db->turno_abierto());

    // The scale on a pseudo-terminal, and the printer behind a fake `lp`.
    BasculaPty pty;
    ASSERT_TRUE(pty.valida());
    // The scale is configured before any quantity dialog opens, because the dialog takes its port
    // from these settings.
    db->set_config(QStringLiteral("bascula_activa"), QStringLiteral("1"));
    db->set_config(QStringLiteral("bascula_puerto"), pty.puerto);
    // The line is not flagged stable, so the quantity has to come from the weight holding still
    // over repeated readings.
    pty.alimentar("US,GS,+001.250kg\r\n");
    CupsFalso cups;
    // The canned reply must be ready before the first print, so that printing looks accepted.
    cups.guion(QStringLiteral("lp"), "request id is Mostrador-1 (1 file(s))\n");

    // Collects what the tab announces: a number after each sale, an empty value after the return.
    // It is declared before the tab because the callback keeps a reference to it.
    QList<std::optional<qint64>> avisos;
    TabVentas caja(*db, [] { return QStringLiteral("beto"); }, false,
                   [&avisos](std::optional<qint64> n) { avisos << n; });
    caja.resize(1024, 560);
    caja.show();

    // A scanned code: typed digits and Enter.
    QTest::keyClicks(caja.busqueda, QStringLiteral("7501234"));
    QTest::keyClick(caja.busqueda, Qt::Key_Return);
    // 1.250 kg at $80.00 the kilo, weighed: the settled weight fills the quantity.
    {
        GuionDeModales guion({[](QWidget *w) {
            auto *d = qobject_cast<DialogoCantidad *>(w);
            ASSERT_TRUE(d);
            QElapsedTimer t;
            t.start();
            // qWait keeps the event loop running, so the dialog can go on reading the scale while
            // the step waits. The limit of five seconds only keeps a failure from hanging.
            // Comparing exactly is fine, as 1.25 has an exact binary form.
            while (d->cantidad->value() != 1.25 && t.elapsed() < 5000)
                QTest::qWait(20);
            EXPECT_EQ(d->cantidad->value(), 1.25);
            d->boton_agregar->click();
        }});
        caja.busqueda->setText(QStringLiteral("estambre"));
        caja.enter_en_busqueda();
        ASSERT_EQ(guion.vistos().size(), 1);
    }
    // With the feeder stopped, the check that follows can tell whether the dialog let go of the
    // port.
    pty.parar_alimentador();
    EXPECT_TRUE(pty.nadie_lo_tiene_abierto());
    // 60 copies: every one at the volume price of $1.00.
    {
        // 60 is past the threshold of 50, so the line is 60.00 and not the 90.00 of the base
        // price.
        GuionDeModales guion({[](QWidget *w) {
            auto *d = qobject_cast<DialogoElegirServicio *>(w);
            ASSERT_TRUE(d);
            d->campo_cantidad->poner_valor(60);
            d->boton_agregar->click();
        }});
        caja.agregar_servicio();
    }
    {
        GuionDeModales guion({[](QWidget *w) {
            auto *d = qobject_cast<DialogoElegirPaquete *>(w);
            ASSERT_TRUE(d);
            d->boton_agregar->click();
        }});
        caja.elegir_paquete();
    }
    // The package enters as its two articles, not as one line: pencil, yarn, copies, notebooks and
    // ruler make five.
    ASSERT_EQ(caja.carrito().size(), 5);
    // 8.50 + 100.00 + 60.00 + 2 × 27.00 + 9.00 = 231.50, in whole pesos 232.
    EXPECT_EQ(caja.total->text(), QStringLiteral("TOTAL: $232.00"));

    // Held for the next customer, who buys an eraser with exact change.
    caja.poner_en_espera();
    // Holding the sale has emptied the cart, so the eraser is charged alone and 5.00 is exact.
    caja.busqueda->setText(QStringLiteral("7509999"));
    caja.enter_en_busqueda();
    {
        GuionDeModales guion({pagar_en_efectivo(5.0), GuionDeModales::si(),
                              [](QWidget *w) { qobject_cast<QDialog *>(w)->accept(); }});
        caja.finalizar();
    }
    // Only the finished sale was announced; putting one on hold announces nothing.
    ASSERT_EQ(avisos.size(), 1);
    const qint64 venta_goma = *avisos[0];

    // The first sale comes back and is paid with $300.
    caja._ver_en_espera();
    EXPECT_TRUE(caja.ventas_en_espera().isEmpty());
    EXPECT_EQ(caja.total->text(), QStringLiteral("TOTAL: $232.00"));
    {
        // Four modals in this order: payment, confirmation, ticket and the notice that comes after
        // printing. The count is asserted before the entries are indexed.
        GuionDeModales guion({pagar_en_efectivo(300.0), GuionDeModales::si(), imprimir_ticket(),
                              GuionDeModales::aceptar()});
        caja.finalizar();
        ASSERT_EQ(guion.vistos().size(), 4);
        EXPECT_EQ(guion.vistos()[1].texto,
                  QStringLiteral("Total a pagar: $232.00\nMétodo de pago: Efectivo\nCambio: $68.00"));
        EXPECT_EQ(guion.vistos()[2].clase, QStringLiteral("DialogoTicket"));
        EXPECT_TRUE(guion.vistos()[2].titulo.startsWith(QStringLiteral("Ticket #")));
    }
    // The printer got one page: a PNG file.
    const QStringList lp = cups.argumentos(QStringLiteral("lp"));
    // The list is checked first because last() is not valid on an empty one.
    ASSERT_FALSE(lp.isEmpty());
    EXPECT_TRUE(lp.last().endsWith(QStringLiteral(".png"))) << lp.join(' ').toStdString();
    ASSERT_EQ(avisos.size(), 2);
    const qint64 venta = *avisos[1];
    EXPECT_NE(venta, venta_goma);
    EXPECT_TRUE(caja.carrito().isEmpty());
    const VentaConDetalle v = db->obtener_venta(venta);
    EXPECT_DOUBLE_EQ(v.venta->numero(QStringLiteral("total")), 232.0);
    // The change comes from the rounded total: 300 − 232 = 68.
    EXPECT_DOUBLE_EQ(v.venta->numero(QStringLiteral("cambio")), 68.0);
    EXPECT_EQ(v.detalle.size(), 5);
    // Stock falls by what was sold, with the weighed article in fractions: 10 − 1.25 = 8.75. The
    // held sale takes its stock once, with the eraser counted apart.
    EXPECT_DOUBLE_EQ(stock_de(lapiz), 19.0);
    EXPECT_DOUBLE_EQ(stock_de(estambre), 8.75);
    EXPECT_DOUBLE_EQ(stock_de(cuaderno), 18.0);
    EXPECT_DOUBLE_EQ(stock_de(goma), 19.0);

    // The ruler comes back: its package price of $9.00.
    {
        // The sale number and the article are captured by value for use inside the dialog.
        GuionDeModales guion({[venta, regla](QWidget *w) {
                                  auto *d = qobject_cast<DialogoDevolucion *>(w);
                                  ASSERT_TRUE(d);
                                  d->ticket->setText(QString::number(venta));
                                  d->buscar();
                                  // The ruler is found by its id among the five lines, so the test
                                  // does not depend on their order.
                                  for (int i = 0; i < d->renglones.size(); ++i)
                                      if (d->renglones[i].entero(QStringLiteral("variante_id")) == regla)
                                          d->tabla_venta->selectRow(i);
                                  d->agregar();
                                  EXPECT_EQ(d->total->text(), QStringLiteral("A REEMBOLSAR: $9.00"));
                                  d->motivo->setText(QStringLiteral("Ya tenía una"));
                                  d->boton_registrar->click();
                              },
                              GuionDeModales::si(), GuionDeModales::aceptar()});
        caja.devolucion();
    }
    ASSERT_EQ(avisos.size(), 3);
    // A return is announced without a sale number.
    EXPECT_FALSE(avisos[2]);
    // Back to the starting 20: one ruler sold and the same one returned.
    EXPECT_DOUBLE_EQ(stock_de(regla), 20.0);

    // The drawer: 500 + 5 + 232 − 9 = 728.
    {
        GuionDeModales guion({[](QWidget *w) {
            auto *d = qobject_cast<DialogoCerrarTurno *>(w);
            ASSERT_TRUE(d);
            // The $300 handed over counts only as 232, since 68 went back as change. A small
            // tolerance absorbs rounding in the sum of doubles.
            EXPECT_NEAR(d->esperado, 728.0, 0.001);
            d->contado->poner_valor(728.0);
            EXPECT_EQ(d->linea_diferencia->text(), QStringLiteral("Cuadra exacto."));
            d->boton_cerrar->click();
        }});
        caja._turno();
        // With the count matching exactly, closing asks nothing more, so a single modal appears.
        EXPECT_EQ(guion.vistos().size(), 1);
    }
    EXPECT_FALSE(db->turno_abierto());
    // The closed shift is read back from the store to confirm that the count and the zero
    // difference were saved.
    const Fila turno = db->listar_turnos_caja(1).first();
    EXPECT_DOUBLE_EQ(turno.numero(QStringLiteral("monto_contado")), 728.0);
    EXPECT_NEAR(turno.numero(QStringLiteral("diferencia")), 0.0, 0.001);
}
