/*
 * Checks the table kit from the sort-key comparison, through the model and its sorting proxy, to
 * the sharing of the view's width among columns. The view tests build a ModeloTabla from column
 * descriptions and product rows, pass it to armar_tabla, and read cells back through the proxy, so
 * they see rows in drawn order. The view is held by a unique_ptr declared after the model, so it
 * is destroyed while its model is still alive. Tests that click or measure show the table first,
 * because positions and widths come from its layout.
 */
#include "qt_ui/comun/filas_de_prueba.h"
#include "nucleo/numeros.h"
#include "qt_ui/kit/tablas_qt.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QVariant tupla(const QVariantList &v)
{
    return QVariant(v);
}

// The drawn texts of one column, top to bottom as the view shows them.
QStringList columna_vista(QAbstractItemModel *proxy, int columna)
{
    QStringList t;
    for (int r = 0; r < proxy->rowCount(); ++r)
        t.append(proxy->index(r, columna).data().toString());
    return t;
}

// Nombre has no ordenar, so its drawn text is the key. Precio draws money text but sorts by the
// raw number, since as text "$1,200.00" would come before "$9.99". Existencia sorts by a value
// that may be null. The anchos 200, 100 and 100 act as weights in a stretched table and as pixels
// in a fixed one.
QList<Columna> columnas_de_productos()
{
    return {
        Columna{.etiqueta = "Nombre",
                .dibujar = [](const Fila &f) { return f["nombre"]; },
                .ancho = 200},
        Columna{
            .etiqueta = "Precio",
            .dibujar = [](const Fila &f) { return QVariant(formato_dinero(f.numero("precio"))); },
            .ancho = 100,
            .ordenar = [](const Fila &f) { return f["precio"]; },
            .centrada = true},
        Columna{.etiqueta = "Existencia",
                .dibujar =
                    [](const Fila &f) {
                        // A null stock is drawn as empty text, while ordenar hands over the null
                        // itself, so the blank cell is placed by the rule for nulls.
                        return f.es_nulo("existencia") ? QVariant(QString()) : f["existencia"];
                    },
                .ancho = 100,
                .ordenar = [](const Fila &f) { return f["existencia"]; }},
    };
}

} // namespace

// Cases run in both directions: comparar_natural gives -1, 0 or 1, and swapping the arguments must
// flip the sign. Without that symmetry a sort could order the same rows differently from one run
// to the next.
TEST(OrdenNatural, ComparaPorLoQueSignificaCadaClave)
{
    const QVariant nulo;
    struct Caso
    {
        QVariant a, b;
        int esperado;
        const char *porque;
    };
    // U+FFE0 goes before the emoji although in UTF-16 the emoji starts with the surrogate D83D, a
    // smaller unit, so whole code points must be compared. "Item 10" goes before "Item 2" because
    // '1' is below '2'. A null lies after numbers and dates but before lower-case words, so it is
    // neither the lowest nor the highest key.
    const Caso casos[] = {
        {2, 10, -1, "numbers as numbers"},
        {qlonglong(10), 2.5, 1, "integer against real"},
        {true, 0, 1, "a flag is 1"},
        {1, 1.0, 0, "same value, different kind"},
        {QString("B"), QString("a"), -1, "upper case before lower case"},
        {QString("z"), QString("á"), -1, "accented letters after z"},
        {QString("Item 10"), QString("Item 2"), -1, "texts by code point"},
        {QString("Lápiz"), QString("Lápiz azul"), -1, "a prefix first"},
        {QString::fromUtf8("\uffe0"), QString::fromUtf8("😀"), -1,
         "a character above U+FFFF is greater"},
        {tupla({false, QString("2024-01-05")}), tupla({true, QString()}), -1,
         "tuples from the first element"},
        {tupla({1, 2}), tupla({1, 2, 0}), -1, "a shorter tuple first"},
        {tupla({1, nulo}), tupla({1, nulo}), 0, "equal tuples with nulls"},
        {5, nulo, -1, "a number before a null"},
        {QString("2024-03-01"), nulo, -1, "a date before a null"},
        {nulo, QString("cuaderno"), -1, "a null before a lower-case word"},
        {nulo, nulo, 0, "two nulls tie"},
        {12, QString("abc"), -1, "a number against a text by text forms"},
        {tupla({1, QString("x")}), tupla({1, 5}), 1,
         "tuples whose first unequal pair cannot be ordered"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.porque);
        EXPECT_EQ(comparar_natural(c.a, c.b), c.esperado);
        EXPECT_EQ(comparar_natural(c.b, c.a), -c.esperado);
    }
}

TEST(ModeloTabla, SeOrdenaPorLaClaveYNoPorElTexto)
{
    ModeloTabla modelo(columnas_de_productos(), productos({{1, "Item 10", 1200.0, 3.0},
                                                           {2, "Item 2", 300.0, QVariant()},
                                                           {3, "Item 1", 45.5, 12.0},
                                                           {4, "item 3", 9.99, 0.5}}));
    auto [tabla, proxy] = armar_tabla(&modelo);
    std::unique_ptr<QTableView> dueno(tabla);
    // First shown in the order given.
    EXPECT_EQ(columna_vista(proxy, 0), QStringList({"Item 10", "Item 2", "Item 1", "item 3"}));

    QHeaderView *h = tabla->horizontalHeader();
    // Clicks 5 pixels inside the section's left edge, at half height. The position comes from the
    // header's current layout, so the table is sized and shown before the first call.
    const auto clic = [&](int columna) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(columna) + 5, h->height() / 2));
    };
    tabla->resize(500, 300);
    tabla->show();
    // The first click on a column sorts it ascending and the second reverses it. The order follows
    // 9.99, 45.5, 300 and 1200, not the drawn text.
    clic(1);
    EXPECT_EQ(columna_vista(proxy, 1), QStringList({"$9.99", "$45.50", "$300.00", "$1,200.00"}));
    clic(1);
    EXPECT_EQ(columna_vista(proxy, 1), QStringList({"$1,200.00", "$300.00", "$45.50", "$9.99"}));
    // Empty quantities after the numbers in ascending order.
    clic(2);
    EXPECT_EQ(columna_vista(proxy, 0), QStringList({"item 3", "Item 10", "Item 1", "Item 2"}));
    // A plain text column sorts by code point; upper case first.
    clic(0);
    EXPECT_EQ(columna_vista(proxy, 0), QStringList({"Item 1", "Item 10", "Item 2", "item 3"}));

    // The chosen sort holds for the next rows.
    clic(1);
    ASSERT_EQ(proxy->sortColumn(), 1);
    // poner replaces the rows and the proxy must sort the new ones without another click: prices
    // 2, 8 and 35 give Regla, Goma, Tijeras.
    modelo.poner(
        productos({{7, "Goma", 8.0, 1.0}, {8, "Regla", 2.0, 1.0}, {9, "Tijeras", 35.0, 1.0}}));
    EXPECT_EQ(columna_vista(proxy, 0), QStringList({"Regla", "Goma", "Tijeras"}));
}

TEST(ModeloTabla, UnNumeroEnSuClaveOrdenaItem2AntesDeItem10)
{
    // A column that draws a name and sorts by its number.
    QList<Columna> columnas = {
        Columna{.etiqueta = "Artículo",
                .dibujar = [](const Fila &f) { return f["nombre"]; },
                .ordenar =
                    [](const Fila &f) {
                        // The key is a tuple of the word before the first space and the number
                        // after it, so "Item 10" gives ("Item", 10). The words tie, and 2 against
                        // 10 is decided as numbers. toInt gives 0 when the rest is not a number.
                        return QVariant(QVariantList{f.texto("nombre").section(' ', 0, 0),
                                                     f.texto("nombre").section(' ', 1).toInt()});
                    }}};
    ModeloTabla modelo(columnas,
                       productos({{1, "Item 10", 0, 0}, {2, "Item 2", 0, 0}, {3, "Item 1", 0, 0}}));
    auto [tabla, proxy] = armar_tabla(&modelo);
    std::unique_ptr<QTableView> dueno(tabla);
    tabla->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(columna_vista(proxy, 0), QStringList({"Item 1", "Item 2", "Item 10"}));
}

// Three rows share the price 5, so their relative order shows whether the sort is stable.
// Descending gives A, C, D, B; simply reversing the ascending list would give D, C, A, B.
TEST(ModeloTabla, LosEmpatesGuardanElOrdenDelModeloEnAmbosSentidos)
{
    ModeloTabla modelo(
        columnas_de_productos(),
        productos(
            {{1, "A", 5.0, 1.0}, {2, "B", 1.0, 1.0}, {3, "C", 5.0, 1.0}, {4, "D", 5.0, 1.0}}));
    auto [tabla, proxy] = armar_tabla(&modelo);
    std::unique_ptr<QTableView> dueno(tabla);
    tabla->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(columna_vista(proxy, 0), QStringList({"B", "A", "C", "D"}));
    tabla->sortByColumn(1, Qt::DescendingOrder);
    EXPECT_EQ(columna_vista(proxy, 0), QStringList({"A", "C", "D", "B"}));
}

TEST(ModeloTabla, ColoresAlineacionYEncabezados)
{
    QList<Columna> columnas = columnas_de_productos();
    // The stock column marks its own cell and returns nothing for stocked rows.
    columnas[2].color = [](const Fila &f) {
        return f.numero("existencia") <= 0 ? QString("#c62828") : QString();
    };
    ModeloTabla modelo(
        columnas, productos({{1, "Agotado", 1.0, 0.0}, {2, "Con existencia", 1.0, 4.0}}),
        [](const Fila &) { return QString("#1565c0"); },
        [](const Fila &f) {
            // Text that is not a colour must leave the cell without a background; row 0 has a
            // proper value for contrast.
            return f.entero("id") == 2 ? QString("no es un color") : QString("#fff3e0");
        });
    const auto color = [&](int r, int c) {
        return modelo.data(modelo.index(r, c), Qt::ForegroundRole);
    };
    EXPECT_EQ(color(0, 0).value<QBrush>().color(), QColor("#1565c0"));
    EXPECT_EQ(color(0, 2).value<QBrush>().color(), QColor("#c62828"));
    // The column's own function wins even when it answers nothing.
    EXPECT_FALSE(color(1, 2).isValid());
    EXPECT_EQ(modelo.data(modelo.index(0, 0), Qt::BackgroundRole).value<QBrush>().color(),
              QColor("#fff3e0"));
    EXPECT_FALSE(modelo.data(modelo.index(1, 0), Qt::BackgroundRole).isValid());

    EXPECT_EQ(modelo.data(modelo.index(0, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_EQ(modelo.data(modelo.index(0, 0), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_EQ(modelo.headerData(1, Qt::Horizontal).toString(), "Precio");
    EXPECT_EQ(modelo.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignCenter));
    EXPECT_FALSE(modelo.headerData(0, Qt::Vertical).isValid());
    EXPECT_FALSE(modelo.data(QModelIndex()).isValid());
    EXPECT_EQ(modelo.fila(1)->texto("nombre"), "Con existencia");
    EXPECT_FALSE(modelo.fila(2).has_value());
    EXPECT_FALSE(modelo.fila(-1).has_value());
}

namespace {
// initStyleOption is protected in the delegate. The using declaration makes it public, so a test
// can read the resulting palette without painting anything.
class DelegadoVisible : public SinRojoAlSeleccionar
{
public:
    using SinRojoAlSeleccionar::initStyleOption;
    using SinRojoAlSeleccionar::SinRojoAlSeleccionar;
};
} // namespace

TEST(ModeloTabla, UnaFilaElegidaSiempreEscribeEnBlanco)
{
    ModeloTabla modelo(columnas_de_productos(), productos({{1, "Agotado", 1.0, 0.0}}),
                       [](const Fila &) { return QString("#c62828"); });
    DelegadoVisible delegado;
    QStyleOptionViewItem opcion;
    // The row's own colour is red, yet a selected cell must be written in white. Both palette
    // roles are checked, since a style may draw text with either.
    opcion.state = QStyle::State_Selected | QStyle::State_Enabled;
    delegado.initStyleOption(&opcion, modelo.index(0, 0));
    EXPECT_EQ(opcion.palette.color(QPalette::Text), QColor(Qt::white));
    EXPECT_EQ(opcion.palette.color(QPalette::HighlightedText), QColor(Qt::white));
    QStyleOptionViewItem sin_elegir;
    sin_elegir.state = QStyle::State_Enabled;
    delegado.initStyleOption(&sin_elegir, modelo.index(0, 0));
    EXPECT_EQ(sin_elegir.palette.color(QPalette::Text), QColor("#c62828"));
}

TEST(TablaProporcional, AnchosEnProporcion)
{
    struct Caso
    {
        int disponible;
        QList<int> pesos;
        QList<int> esperado;
        QList<int> minimos = {};
    };
    // Shares are rounded half to even, and the last column not held at its minimum takes what is
    // left. With 200 and weights 1, 5, 4 the first share is 20, so it is held at 60; the other 140
    // splits into 77.8 and 62.2, giving 78 and 62. With 277 and a last minimum of 150, 127 is
    // left: 63.5 rounds to 64 and the next takes 63. No width or no columns gives an empty list.
    const Caso casos[] = {
        {400, {100, 200, 100}, {100, 200, 100}},
        {125, {1, 1}, {62, 63}}, // 62.5 goes to the even 62
        {135, {1, 1}, {68, 67}}, // 67.5 goes to the even 68
        {1000, {120}, {1000}},
        {100, {1, 1, 1}, {60, 60, 60}}, // narrow: 60 each, more than the view
        {240, {1, 3}, {60, 180}},
        {0, {1, 1}, {}},
        {300, {}, {}},
        // A column held at its minimum leaves the rest to the others, so the view is filled.
        {200, {1, 5, 4}, {60, 78, 62}},
        // A header wider than its share takes its width; the others share what is left.
        {400, {100, 100, 200}, {150, 83, 167}, {150, 40, 40}},
        {400, {100, 100, 200}, {100, 100, 200}, {90, 90, 90}},
        // The last held at its minimum: the last one that is not takes what the rounding left,
        // so the columns fill the view without passing it (63.5 twice would be one too many).
        {277, {1, 1, 1}, {64, 63, 150}, {60, 60, 150}},
        {276, {1, 1, 1}, {63, 63, 150}, {60, 60, 150}},
        // Every header wider than the view: each keeps its own and the view scrolls.
        {200, {1, 1}, {150, 120}, {150, 120}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.disponible);
        EXPECT_EQ(TablaProporcional::anchos_para(c.disponible, c.pesos, c.minimos), c.esperado);
    }
}

TEST(TablaProporcional, ReparteAlMostrarAlRedimensionarYAlOcultar)
{
    ModeloTabla modelo(columnas_de_productos(), productos({{1, "Goma", 8.0, 1.0}}));
    auto [vista, proxy] = armar_tabla(&modelo);
    std::unique_ptr<QTableView> dueno(vista);
    auto *tabla = qobject_cast<TablaProporcional *>(vista);
    ASSERT_NE(tabla, nullptr);
    // The frame takes frameWidth on both sides, so adding it leaves exactly 800 inside, which the
    // weights 200, 100, 100 split into 400, 200, 200. A visible vertical bar would take part of
    // that, so its absence is asserted before measuring.
    const int marco = 2 * tabla->frameWidth();
    tabla->resize(800 + marco, 300);
    tabla->show();
    ASSERT_FALSE(tabla->verticalScrollBar()->isVisible());
    EXPECT_EQ(tabla->columnWidth(0), 400);
    EXPECT_EQ(tabla->columnWidth(1), 200);
    EXPECT_EQ(tabla->columnWidth(2), 200);

    // A dragged width lasts until the next resize.
    tabla->horizontalHeader()->resizeSection(0, 150);
    EXPECT_EQ(tabla->columnWidth(0), 150);
    tabla->resize(400 + marco, 300);
    EXPECT_EQ(tabla->columnWidth(0), 200);
    EXPECT_EQ(tabla->columnWidth(2), 100);

    tabla->setColumnHidden(0, true);
    EXPECT_EQ(tabla->columnWidth(1), 200);
    EXPECT_EQ(tabla->columnWidth(2), 200);
    tabla->setColumnHidden(1, true);
    EXPECT_EQ(tabla->columnWidth(2), 400);
    tabla->setColumnHidden(0, false);
    tabla->setColumnHidden(1, false);
    EXPECT_EQ(tabla->columnWidth(0), 200);

    // Through the plain view's own operation, as list screens hold their table.
    vista->setColumnHidden(1, true);
    // setColumnHidden is not virtual in QTableView, so a call through vista bypasses the derived
    // version, and the widths are read after pending events have run. Weights 200 and 100 over 400
    // give 266.7 and 133.3, so 267 and 133.
    QApplication::processEvents();
    EXPECT_EQ(tabla->columnWidth(0), 267);
    EXPECT_EQ(tabla->columnWidth(2), 133);
    vista->setColumnHidden(1, false);
    QApplication::processEvents();
    EXPECT_EQ(tabla->columnWidth(0), 200);
    EXPECT_EQ(tabla->columnWidth(1), 100);
    EXPECT_EQ(tabla->columnWidth(2), 100);
}

TEST(TablaProporcional, LaBarraVerticalQuitaSuAncho)
{
    Filas muchas;
    for (int i = 0; i < 200; ++i)
        muchas.append(productos({{i + 1, QString("P%1").arg(i), 1.0, 1.0}}));
    ModeloTabla modelo(columnas_de_productos(), productos({{1, "Goma", 8.0, 1.0}}));
    auto [vista, proxy] = armar_tabla(&modelo);
    std::unique_ptr<QTableView> dueno(vista);
    vista->resize(600, 300);
    vista->show();
    // Sums are compared, so the way rounding divides the width does not matter. The columns must
    // lose exactly the bar's width: losing less would bring up a horizontal bar.
    const int sin_barra = vista->columnWidth(0) + vista->columnWidth(1) + vista->columnWidth(2);
    modelo.poner(muchas);
    QApplication::processEvents();
    ASSERT_TRUE(vista->verticalScrollBar()->isVisible());
    const int con_barra = vista->columnWidth(0) + vista->columnWidth(1) + vista->columnWidth(2);
    EXPECT_EQ(sin_barra - con_barra, vista->verticalScrollBar()->width());
    EXPECT_FALSE(vista->horizontalScrollBar()->isVisible());
}

TEST(ArmarTabla, AjustesDeTodaTabla)
{
    ModeloTabla modelo(columnas_de_productos(),
                       productos({{1, "Goma", 8.0, 1.0}, {2, "Regla", 2.0, 1.0}}));
    int dobles = 0;
    int cambios = 0;
    auto [tabla, proxy] = armar_tabla(
        &modelo, [&] { ++dobles; },
        [&](const QItemSelection &, const QItemSelection &) { ++cambios; });
    std::unique_ptr<QTableView> dueno(tabla);
    EXPECT_EQ(tabla->model(), proxy);
    EXPECT_EQ(proxy->sourceModel(), &modelo);
    EXPECT_EQ(proxy->sortColumn(), -1);
    EXPECT_TRUE(tabla->isSortingEnabled());
    EXPECT_EQ(tabla->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(tabla->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_TRUE(tabla->alternatingRowColors());
    EXPECT_FALSE(tabla->showGrid());
    EXPECT_TRUE(tabla->verticalHeader()->isHidden());
    EXPECT_EQ(tabla->rowHeight(0), 30);
    EXPECT_NE(dynamic_cast<SinRojoAlSeleccionar *>(tabla->itemDelegate()), nullptr);

    tabla->resize(500, 300);
    tabla->show();
    tabla->selectRow(1);
    // Checked before the mouse is used, since clicking row 0 moves the selection and would raise
    // cambios again.
    EXPECT_EQ(cambios, 1);
    const QRect celda = tabla->visualRect(proxy->index(0, 0));
    QTest::mouseClick(tabla->viewport(), Qt::LeftButton, {}, celda.center());
    QTest::mouseDClick(tabla->viewport(), Qt::LeftButton, {}, celda.center());
    EXPECT_EQ(dobles, 1);
}

TEST(ArmarTabla, SinEstirarLasColumnasGuardanSuAncho)
{
    ModeloTabla modelo(columnas_de_productos(), productos({{1, "Goma", 8.0, 1.0}}));
    // The last argument turns stretching off: the result is a plain QTableView and ancho is a
    // width in pixels, so at 900 the columns still add up to 400.
    auto [tabla, proxy] = armar_tabla(&modelo, {}, {}, false);
    std::unique_ptr<QTableView> dueno(tabla);
    EXPECT_EQ(qobject_cast<TablaProporcional *>(tabla), nullptr);
    tabla->resize(900, 300);
    tabla->show();
    EXPECT_EQ(tabla->columnWidth(0), 200);
    EXPECT_EQ(tabla->columnWidth(1), 100);
    EXPECT_EQ(tabla->columnWidth(2), 100);
}
