// The pages of the main window beside the open navigation menu, on the two screens of the shop's
// counters: a page never scrolls sideways (its wide tables scroll inside themselves), its buttons
// and labels are whole, and every column header reads whole.
#include "qt_ui/comun/cabe_en_pantalla.h"
#include "qt_ui/comun/comun_ventana.h"

#include "qt_ui/caja/caja_qt.h"
#include "qt_ui/catalogo/catalogo_qt.h"
#include "qt_ui/kit/pantalla_tabla_qt.h"
#include "qt_ui/personas/personas_qt.h"
#include "qt_ui/reportes/administracion_qt.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>

namespace {

// Every page of the navigation menu, by screen id.
const char *const PAGINAS[] = {"ventas",    "inventario",  "paquetes",        "proveedores",
                               "compras",   "clientes",    "empleados",       "movimientos",
                               "servicios", "promociones", "pagos_servicios", "recargas",
                               "tickets",   "reportes",    "auditoria",       "app_movil"};

// The column of `tabla` under `encabezado`, or -1.
int columna_de(const QTableView *tabla, const QString &encabezado)
{
    for (int c = 0; c < tabla->model()->columnCount(); ++c)
        if (tabla->model()->headerData(c, Qt::Horizontal).toString() == encabezado)
            return c;
    return -1;
}

class PaginasEnPantalla : public ConVentanaPrincipal,
                         public ::testing::WithParamInterface<PantallaYTema>
{
protected:
    // The fixture puts stand-ins on these pages; these tests look at the real ones.
    ConFabrica clientes_reales{QStringLiteral("clientes"),
                               [](const ArgumentosPantalla &a) -> QWidget * {
                                   return PantallaTabla::crear<TabClientes>(
                                       a.db, a.empleado_getter, a.oscuro, true);
                               }};
    ConFabrica caja_real{QStringLiteral("ventas"), [](const ArgumentosPantalla &a) -> QWidget * {
                             return new TabVentas(a.db, a.empleado_getter, a.oscuro,
                                                  a.on_venta_realizada);
                         }};
    ConFabrica auditoria_real{
        QStringLiteral("auditoria"), [](const ArgumentosPantalla &a) -> QWidget * {
            return PantallaTabla::crear<TabAuditoria>(a.db, a.empleado_getter, a.oscuro);
        }};
};

} // namespace

TEST_P(PaginasEnPantalla, CadaPaginaCabeJuntoAlMenu)
{
    const auto [pantalla, oscuro] = GetParam();
    con_todo();
    ConPantalla con(pantalla);
    VentanaPrincipal *principal = maximizada(ventana(admin, oscuro));
    ASSERT_FALSE(principal->plegado);
    for (const char *id : PAGINAS) {
        SCOPED_TRACE(id);
        principal->mostrar(QString::fromLatin1(id));
        ASSERT_EQ(principal->pantalla_actual, QString::fromLatin1(id));
        EXPECT_TRUE(cabe_en_pantalla(principal, pantalla));
        auto *marco = qobject_cast<QScrollArea *>(principal->paginas->currentWidget());
        ASSERT_TRUE(marco);
        const QScrollBar *lateral = marco->horizontalScrollBar();
        EXPECT_FALSE(lateral->isVisible() && lateral->maximum() > lateral->minimum())
            << "the page is " << marco->widget()->minimumSizeHint().width() << " px wide in "
            << marco->viewport()->width();
        // Whole on both screens: a table too narrow for its headers scrolls inside itself.
        EXPECT_TRUE(encabezados_enteros(marco->widget()));
        // On the counter's screen every column of every table is in view; a table whose columns
        // are all at their least (the reports' three boxes) may lose the width of its vertical
        // scroll bar when it shows one.
        if (pantalla == MOSTRADOR) {
            for (QTableView *t : marco->widget()->findChildren<QTableView *>()) {
                if (t->isVisible()) {
                    const QScrollBar *abajo = t->verticalScrollBar();
                    const int ancho =
                        t->viewport()->width() + (abajo->isVisible() ? abajo->width() : 0);
                    EXPECT_LE(t->horizontalHeader()->length(), ancho)
                        << "the table of «"
                        << t->model()->headerData(0, Qt::Horizontal).toString().toStdString()
                        << "» scrolls sideways";
                }
            }
        }
    }
}

// The inventory on the netbook: more than five rows in view, and every barcode whole on both
// screens.
TEST_P(PaginasEnPantalla, ElInventarioMuestraFilasYCodigosEnteros)
{
    const auto [pantalla, oscuro] = GetParam();
    con_todo();
    for (int i = 0; i < 12; ++i)
        producto(QStringLiteral("Cuaderno %1").arg(i), 10, 2);
    ConPantalla con(pantalla);
    VentanaPrincipal *principal = maximizada(ventana(admin, oscuro));
    principal->mostrar(QStringLiteral("inventario"));
    auto *inventario =
        qobject_cast<TabInventario *>(principal->_pagina(QStringLiteral("inventario")));
    ASSERT_TRUE(inventario);
    ASSERT_TRUE(cabe_en_pantalla(principal, pantalla));
    QTableView *tabla = inventario->tabla;
    ASSERT_GT(tabla->model()->rowCount(), 6);
    const int filas_a_la_vista = tabla->viewport()->height() / tabla->rowHeight(0);
    EXPECT_GT(filas_a_la_vista, 5) << tabla->viewport()->height() << " px";

    const int columna = columna_de(tabla, QStringLiteral("Código"));
    ASSERT_GE(columna, 0);
    int codigos = 0;
    for (int r = 0; r < tabla->model()->rowCount(); ++r) {
        const QString codigo = tabla->model()->index(r, columna).data().toString();
        if (codigo.size() < 13)
            continue;
        ++codigos;
        EXPECT_GE(tabla->columnWidth(columna), tabla->fontMetrics().horizontalAdvance(codigo) + 8)
            << codigo.toStdString();
    }
    EXPECT_GT(codigos, 0);
}

// Money and goods in and out, on both screens: the box being worked on has its "Registrar" in
// view without scrolling the page, and on the counter's screen each table shows every column
// whole, its way ("ENTRADA") never cut.
TEST_P(PaginasEnPantalla, LosMovimientosSeLeenEnterosConSuBotonALaVista)
{
    const auto [pantalla, oscuro] = GetParam();
    con_todo();
    const qint64 variante = db->buscar_variantes().first().entero(QStringLiteral("id"));
    db->registrar_movimiento_caja(
        QStringLiteral("ENTRADA"), 1250.5,
        QStringLiteral("Pago del pedido escolar de la primaria Benito Juárez"),
        QStringLiteral("dueña"));
    db->registrar_movimiento_inventario(variante, QStringLiteral("ENTRADA"), 24,
                                        QStringLiteral("Ajuste por conteo del fin de mes"),
                                        QStringLiteral("dueña"));
    ConPantalla con(pantalla);
    VentanaPrincipal *principal = maximizada(ventana(admin, oscuro));
    principal->mostrar(QStringLiteral("movimientos"));
    auto *pagina =
        qobject_cast<TabMovimientos *>(principal->_pagina(QStringLiteral("movimientos")));
    ASSERT_TRUE(pagina);
    auto *marco = qobject_cast<QScrollArea *>(principal->paginas->currentWidget());
    ASSERT_TRUE(marco);
    auto *pestanas = pagina->findChild<QTabWidget *>();
    const std::pair<QPushButton *, ModeloTabla *> cajas[] = {
        {pagina->boton_caja, pagina->modelo_caja},
        {pagina->boton_inventario, pagina->modelo_inventario}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "caja" : "inventario");
        if (pestanas)
            pestanas->setCurrentIndex(i);
        ASSERT_TRUE(cabe_en_pantalla(principal, pantalla));
        QPushButton *registrar = cajas[i].first;
        ASSERT_TRUE(registrar->isVisible());
        const QRect en_vista(registrar->mapTo(marco->viewport(), QPoint(0, 0)), registrar->size());
        EXPECT_TRUE(marco->viewport()->rect().contains(en_vista))
            << en_vista.y() << " in " << marco->viewport()->height();

        QTableView *tabla = nullptr;
        for (QTableView *t : pagina->findChildren<QTableView *>())
            if (t->isVisible() && t->model()->rowCount() > 0)
                tabla = t;
        ASSERT_TRUE(tabla);
        if (pantalla == MOSTRADOR) {
            EXPECT_LE(tabla->horizontalHeader()->length(), tabla->viewport()->width())
                << "the table scrolls sideways";
        }
        const int tipo = columna_de(tabla, QStringLiteral("Tipo"));
        ASSERT_GE(tipo, 0);
        const QString texto = tabla->model()->index(0, tipo).data().toString();
        ASSERT_EQ(texto, QStringLiteral("ENTRADA"));
        EXPECT_GE(tabla->columnWidth(tipo), tabla->fontMetrics().horizontalAdvance(texto) + 8);
    }
}

// The short texts a column exists to show (a bundle's barcode, a promotion's kind and end) read
// whole on both screens, even where the long names beside them are cut.
TEST_P(PaginasEnPantalla, LosTextosCortosSeLeenEnteros)
{
    const auto [pantalla, oscuro] = GetParam();
    con_todo();
    db->agregar_promocion_dia(15, std::nullopt, QStringLiteral("TODOS"), QString(), QString(),
                              QList<int>{0, 3});
    db->agregar_promocion_dia(std::nullopt, std::nullopt, QStringLiteral("CATEGORIA"),
                              QStringLiteral("Escritura"), QString(), std::nullopt, std::nullopt,
                              std::nullopt, QStringLiteral("2X1"));
    ConPantalla con(pantalla);
    VentanaPrincipal *principal = maximizada(ventana(admin, oscuro));
    const struct
    {
        const char *pagina;
        QString encabezado;
    } casos[] = {{"paquetes", QStringLiteral("Código")},
                 {"promociones", QStringLiteral("Tipo")},
                 {"promociones", QStringLiteral("Vence")}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(std::string(caso.pagina) + " " + caso.encabezado.toStdString());
        principal->mostrar(QString::fromLatin1(caso.pagina));
        ASSERT_TRUE(cabe_en_pantalla(principal, pantalla));
        int textos = 0;
        for (QTableView *tabla :
             principal->paginas->currentWidget()->findChildren<QTableView *>()) {
            if (!tabla->isVisible())
                continue;
            const int c = columna_de(tabla, caso.encabezado);
            if (c < 0)
                continue;
            for (int r = 0; r < tabla->model()->rowCount(); ++r, ++textos) {
                const QString texto = tabla->model()->index(r, c).data().toString();
                EXPECT_GE(tabla->columnWidth(c), tabla->fontMetrics().horizontalAdvance(texto) + 8)
                    << texto.toStdString();
            }
        }
        EXPECT_GT(textos, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(, PaginasEnPantalla, pantallas_y_temas(), nombre_de_pantalla_y_tema);
