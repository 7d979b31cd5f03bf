// The counter from the cashier's keyboard and barcode reader: after whatever just happened at the
// counter the search box has the keyboard focus, so that the next scan (digits and Enter) adds
// its article; and a whole sale can be made without the mouse.
#include "caja/carrito.h"
#include "qt_ui/caja/caja_qt.h"
#include "qt_ui/caja/dialogo_cantidad_qt.h"
#include "qt_ui/caja/finalizar_venta_qt.h"
#include "qt_ui/caja/servicio_qt.h"
#include "qt_ui/caja/tienda_caja.h"
#include "qt_ui/caja/turno_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/teclado_qt.h"
#include "qt_ui/shell/ventana_principal_qt.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

QWidget *con_foco()
{
    return QApplication::focusWidget();
}

// What a barcode reader sends: the digits, then Enter, to whatever has the focus.
void escanear_con_el_lector(const QString &codigo)
{
    QTest::keyClicks(con_foco(), codigo);
    QTest::keyClick(con_foco(), Qt::Key_Return);
}

// The cashier's keys to a modal window the script is answering: to the field that has its focus
// (what was in it selected first, so the text replaces it), or to the window itself.
void teclear(QWidget *ventana, const QString &texto, Qt::Key tecla = Qt::Key_Return)
{
    QWidget *destino = con_foco() && ventana->isAncestorOf(con_foco()) ? con_foco() : ventana;
    if (!texto.isEmpty()) {
        QTest::keyClick(destino, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(destino, texto);
    }
    QTest::keyClick(destino, tecla);
}

} // namespace

class CajaConTeclado : public ConCaja
{
protected:
    void SetUp() override
    {
        ConCaja::SetUp();
        que_enter_pulse_el_boton(qApp);
        lapiz = articulo(QStringLiteral("Lápiz HB"), 8.0, 100, QStringLiteral("7501"));
        liston = articulo(QStringLiteral("Listón rojo"), 6.0, 50, QStringLiteral("9001"),
                          QStringLiteral("metro"));
        articulo(QStringLiteral("Compás"), 40.0, 0, QStringLiteral("7777"));
        db->agregar_servicio(QStringLiteral("Copia"), 1.5);
        db->agregar_paquete(QStringLiteral("Lista 1°"), {{lapiz, 2}}, QStringLiteral("PK-1"));
    }
    void TearDown() override
    {
        caja.reset();
        ConCaja::TearDown();
    }

    void mostrar_caja()
    {
        caja = std::make_unique<TabVentas>(*db, [] { return QStringLiteral("beto"); });
        caja->resize(1024, 560);
        caja->show();
        caja->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(caja.get()));
    }

    // The search box gets the focus once the windows in front of it have gone. Offscreen no
    // window manager gives the activation back to the counter when a dialog closes: the test
    // does, and then asks which widget the counter gave the keyboard to.
    bool foco_en_la_busqueda()
    {
        return QTest::qWaitFor(
            [this] {
                if (!QApplication::activeWindow() && !QApplication::activeModalWidget())
                    caja->activateWindow();
                return con_foco() == caja->busqueda;
            },
            5000);
    }

    double lapices()
    {
        double n = 0;
        for (const Registro &r : caja->carrito())
            if (entero_de(r, "variante_id") == lapiz)
                n += numero_de(r, "cantidad");
        return n;
    }

    void clic(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }

    qint64 lapiz = 0, liston = 0;
    std::unique_ptr<TabVentas> caja;
};

TEST_F(CajaConTeclado, TrasCadaPasoElLectorEscribeEnLaBusqueda)
{
    using Paso = GuionDeModales::Paso;
    struct Caso
    {
        const char *paso;
        QList<Paso> ventanas;
        std::function<void()> hacer;
    };
    const Paso aceptar_cantidad = [](QWidget *w) { teclear(w, QStringLiteral("1.5")); };
    const Paso escape = [](QWidget *w) { teclear(w, QString(), Qt::Key_Escape); };
    const Paso cerrar = GuionDeModales::cancelar();
    const Paso agregar_servicio = [](QWidget *w) {
        qobject_cast<DialogoElegirServicio *>(w)->boton_agregar->click();
    };
    const Paso agregar_paquete = [](QWidget *w) {
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Agregar a la venta"))
                b->click();
    };
    const Paso pagar = [](QWidget *w) {
        auto *d = qobject_cast<DialogoFinalizarVenta *>(w);
        d->monto->poner_valor(500.0);
        d->boton_confirmar->click();
    };
    const Paso abrir_con_500 = [](QWidget *w) {
        auto *d = qobject_cast<DialogoAbrirTurno *>(w);
        d->monto->poner_valor(500.0);
        d->boton_abrir->click();
    };
    const QList<Caso> casos = {
        {"al mostrarse la caja", {}, [] {}},
        {"tras abrir el turno", {abrir_con_500, GuionDeModales::si()}, [this] { caja->_turno(); }},
        {"tras pedir la cantidad", {aceptar_cantidad},
         [] { escanear_con_el_lector(QStringLiteral("9001")); }},
        {"tras cancelar la cantidad", {escape},
         [] { escanear_con_el_lector(QStringLiteral("9001")); }},
        {"tras agregar un servicio", {agregar_servicio}, [this] { clic(caja->boton_servicio); }},
        {"tras cancelar el servicio", {cerrar}, [this] { clic(caja->boton_servicio); }},
        {"tras agregar un paquete", {agregar_paquete}, [this] { clic(caja->boton_paquete); }},
        {"tras cancelar el paquete", {cerrar}, [this] { clic(caja->boton_paquete); }},
        {"tras cancelar el cobro", {cerrar}, [this] { clic(caja->boton_finalizar); }},
        {"tras cobrar y cerrar el ticket", {pagar, GuionDeModales::si(), escape},
         [this] { clic(caja->boton_finalizar); }},
        {"tras cerrar la devolución", {cerrar}, [this] { clic(caja->boton_devolucion); }},
        {"tras poner en espera", {}, [this] { clic(caja->boton_poner_en_espera); }},
        {"tras reanudar", {GuionDeModales::si()}, [this] { clic(caja->boton_en_espera); }},
        {"tras el aviso de sin stock", {GuionDeModales::aceptar()},
         [] { escanear_con_el_lector(QStringLiteral("7777")); }},
        {"tras un código que nadie tiene", {},
         [] { escanear_con_el_lector(QStringLiteral("12345678")); }},
    };
    mostrar_caja();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.paso);
        {
            GuionDeModales guion(c.ventanas);
            c.hacer();
            EXPECT_TRUE(guion.terminado());
        }
        ASSERT_TRUE(foco_en_la_busqueda())
            << (con_foco() ? con_foco()->metaObject()->className() : "nadie");
        const double antes = lapices();
        escanear_con_el_lector(QStringLiteral("7501"));
        EXPECT_DOUBLE_EQ(lapices(), antes + 1);
        EXPECT_TRUE(caja->busqueda->text().isEmpty());
    }
    EXPECT_EQ(contar(QStringLiteral("ventas")), 1);
}

TEST_F(CajaConTeclado, UnaVentaEnteraSinElRaton)
{
    abrir();
    mostrar_caja();
    ASSERT_TRUE(foco_en_la_busqueda());
    // Tab walks the page's fields and buttons, never the cells of a table.
    const auto ir_a = [](QWidget *destino) {
        for (int i = 0; i < 30 && con_foco() != destino; ++i)
            QTest::keyClick(con_foco(), Qt::Key_Tab);
        return con_foco() == destino;
    };

    escanear_con_el_lector(QStringLiteral("7501"));
    escanear_con_el_lector(QStringLiteral("7501"));
    {
        GuionDeModales guion({[](QWidget *w) { teclear(w, QStringLiteral("2.5")); }});
        escanear_con_el_lector(QStringLiteral("9001"));
        EXPECT_TRUE(guion.terminado());
    }
    ASSERT_TRUE(foco_en_la_busqueda());
    {
        // The count is the picker's field: three copies and Enter.
        GuionDeModales guion({[](QWidget *w) { teclear(w, QStringLiteral("3")); }});
        ASSERT_TRUE(ir_a(caja->boton_servicio));
        QTest::keyClick(con_foco(), Qt::Key_Return);
        EXPECT_TRUE(guion.terminado());
    }
    ASSERT_TRUE(foco_en_la_busqueda());
    ASSERT_EQ(caja->carrito().size(), 3);
    // 2 × 8.00 + 2.5 m × 6.00 + 3 × 1.50 = 35.50, charged as 36 whole pesos.
    EXPECT_EQ(caja->total->text(), QStringLiteral("TOTAL: $36.00"));

    {
        // The amount has the focus; Enter confirms, Enter answers "Sí", Escape closes the ticket.
        GuionDeModales guion({[](QWidget *w) { teclear(w, QStringLiteral("50")); },
                              [](QWidget *w) { teclear(w, QString()); },
                              [](QWidget *w) { teclear(w, QString(), Qt::Key_Escape); }});
        ASSERT_TRUE(ir_a(caja->boton_finalizar));
        QTest::keyClick(con_foco(), Qt::Key_Return);
        EXPECT_TRUE(guion.terminado());
        ASSERT_EQ(guion.vistos().size(), 3);
        EXPECT_EQ(guion.vistos()[1].titulo, QStringLiteral("Confirmar venta"));
        EXPECT_TRUE(guion.vistos()[1].texto.contains(QStringLiteral("Cambio: $14.00")));
    }
    EXPECT_TRUE(caja->carrito().isEmpty());
    ASSERT_TRUE(foco_en_la_busqueda());
    const Fila venta = *db->obtener_venta(1).venta;
    EXPECT_DOUBLE_EQ(venta.numero(QStringLiteral("total")), 36.0);
    EXPECT_EQ(db->obtener_venta(1).detalle.size(), 3);
}

TEST_F(CajaConTeclado, EnterSobreUnBotonLoPulsa)
{
    // "Cancelar" has the focus in the shift dialog, whose default button is "Abrir turno":
    // Enter cancels, as the focused button says.
    DialogoAbrirTurno d;
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.boton_cancelar->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return con_foco() == d.boton_cancelar; }, 5000));
    QTest::keyClick(d.boton_cancelar, Qt::Key_Return);
    EXPECT_EQ(d.result(), int(QDialog::Rejected));
    EXPECT_FALSE(d.isVisible());

    // In the service picker Enter in the count adds the service.
    DialogoElegirServicio s(nullptr, *db);
    s.show();
    s.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return con_foco() == static_cast<QWidget *>(s.campo_cantidad); }, 5000));
    QTest::keyClick(static_cast<QWidget *>(s.campo_cantidad), Qt::Key_Return);
    EXPECT_EQ(s.result(), int(QDialog::Accepted));
    ASSERT_TRUE(s.resultado);
    EXPECT_EQ(s.cantidad, 1);
}
