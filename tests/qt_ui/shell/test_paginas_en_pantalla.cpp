// The pages of the main window beside the open navigation menu, on the two screens of the shop's
// counters: a page never scrolls sideways (its wide tables scroll inside themselves), its buttons
// and labels are whole, and every column header reads whole.
#include "qt_ui/comun/cabe_en_pantalla.h"
#include "qt_ui/comun/comun_ventana.h"

#include "qt_ui/catalogo/catalogo_qt.h"
#include "qt_ui/kit/pantalla_tabla_qt.h"
#include "qt_ui/personas/personas_qt.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>

namespace {

// The pages laid out to fit beside the menu, by screen id.
const char *const PAGINAS[] = {"inventario", "compras", "clientes", "reportes"};

class PaginasEnPantalla : public ConVentanaPrincipal,
                         public ::testing::WithParamInterface<PantallaYTema>
{
protected:
    // The fixture puts a stand-in on the customers' page; these tests look at the real one.
    ConFabrica clientes_reales{QStringLiteral("clientes"),
                               [](const ArgumentosPantalla &a) -> QWidget * {
                                   return PantallaTabla::crear<TabClientes>(
                                       a.db, a.empleado_getter, a.oscuro, true);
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

    int columna = -1;
    for (int c = 0; c < tabla->model()->columnCount(); ++c)
        if (tabla->model()->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Código"))
            columna = c;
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

INSTANTIATE_TEST_SUITE_P(, PaginasEnPantalla, pantallas_y_temas(), nombre_de_pantalla_y_tema);
