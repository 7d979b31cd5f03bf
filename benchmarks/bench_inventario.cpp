// The inventory screen on a catalogue of 10,000 variants: the whole refresh (the page shown),
// one keystroke in its search box (reload, low-stock-first order, model reset and repaint) and a
// re-sort by a column. Each call on its own, so the median and the worst one can be read off;
// a keystroke must stay within one 60 Hz frame (16 ms).
#include "database/database.h"
#include "qt_ui/catalogo/catalogo_qt.h"
#include "tienda/catalogo_comun.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int VARIANTES = 10000;

struct Inventario
{
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    std::unique_ptr<TabInventario> tab;

    Inventario()
    {
        db = std::make_unique<Database>(dir.filePath("bench.db"));
        const QStringList articulos = {"Cuaderno profesional",
                                       "Lápiz",
                                       "Bolígrafo",
                                       "Goma",
                                       "Regla",
                                       "Carpeta",
                                       "Marcador",
                                       "Pegamento",
                                       "Tijeras",
                                       "Colores",
                                       "Cartulina",
                                       "Cinta adhesiva",
                                       "Mochila",
                                       "Compás",
                                       "Calculadora",
                                       "Corrector",
                                       "Libreta",
                                       "Acuarelas",
                                       "Pincel",
                                       "Folder"};
        const QStringList colores = {"Azul", "Rojo", "Verde", "Negro", "Rosa", QString()};
        Conexion &c = *db->conn;
        for (int i = 0; i < VARIANTES; ++i) {
            c.ejecutar("INSERT INTO productos (nombre, categoria, precio_costo, precio_venta,"
                       " unidad_venta) VALUES (?, ?, ?, ?, 'pieza')",
                       {QStringLiteral("%1 %2").arg(articulos[i % articulos.size()]).arg(i),
                        catalogo_comun::OPCIONES_CATEGORIA[i % 12], 5.0 + i % 40, 9.5 + i % 60});
            // One in five at or below its minimum, some with an expiry date.
            c.ejecutar("INSERT INTO variantes (producto_id, color, codigo, stock, stock_minimo,"
                       " caducidad) VALUES (?, ?, ?, ?, 3, ?)",
                       {c.ultimo_id(), colores[i % colores.size()],
                        QStringLiteral("75%1").arg(1000000000 + i * 7), i % 5 == 0 ? 1 : 20,
                        i % 7 == 0 ? QVariant(QStringLiteral("2026-12-01")) : QVariant()});
        }
        c.commit();
        db->configurar_caducidades(true, 7);
        tab.reset(PantallaTabla::crear<TabInventario>(*db));
        tab->resize(1366, 700);
        tab->show();
        QApplication::processEvents();
    }
};

// Built on first use and destroyed by main() while the application object still exists.
std::unique_ptr<Inventario> el_inventario;

Inventario &inventario()
{
    if (!el_inventario)
        el_inventario = std::make_unique<Inventario>();
    return *el_inventario;
}

double peor(const std::vector<double> &v)
{
    return *std::max_element(v.begin(), v.end());
}

void Refrescar(benchmark::State &estado)
{
    Inventario &i = inventario();
    i.tab->busqueda->setText(QString());
    QApplication::processEvents();
    for (auto _ : estado) {
        i.tab->refrescar();
        i.tab->tabla->viewport()->repaint();
    }
    estado.counters["filas"] = double(i.tab->modelo->rowCount());
}

// Typing "cua" one letter at a time and erasing it: each iteration is one keystroke.
void Tecla(benchmark::State &estado)
{
    Inventario &i = inventario();
    const QStringList textos = {"c", "cu", "cua", "cu", "c", ""};
    int n = 0;
    for (auto _ : estado) {
        i.tab->busqueda->setText(textos[n++ % textos.size()]);
        i.tab->tabla->viewport()->repaint();
    }
}

// Clicking a column header, alternating the direction, on the whole list.
void Reordenar(benchmark::State &estado, int columna)
{
    Inventario &i = inventario();
    i.tab->busqueda->setText(QString());
    int n = 0;
    for (auto _ : estado) {
        i.tab->tabla->sortByColumn(columna, n++ % 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
        i.tab->tabla->viewport()->repaint();
    }
}

// The parts of one refresh of the whole list: the store's search and the low-stock-first order.
void SoloBuscar(benchmark::State &estado)
{
    Inventario &i = inventario();
    for (auto _ : estado)
        benchmark::DoNotOptimize(i.db->buscar_variantes(QString()).size());
}

void SoloOrdenBajoPrimero(benchmark::State &estado)
{
    Inventario &i = inventario();
    const Filas filas = i.db->buscar_variantes(QString());
    for (auto _ : estado)
        benchmark::DoNotOptimize(catalogo_comun::bajo_de_stock_primero(filas).size());
}

} // namespace

BENCHMARK(SoloBuscar)->Unit(benchmark::kMillisecond);
BENCHMARK(SoloOrdenBajoPrimero)->Unit(benchmark::kMillisecond);
BENCHMARK(Refrescar)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(30)
    ->ComputeStatistics("max", peor)
    ->ReportAggregatesOnly(true);
BENCHMARK(Tecla)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(60)
    ->ComputeStatistics("max", peor)
    ->ReportAggregatesOnly(true);
#define REORDENAR(nombre, columna)                                                                 \
    BENCHMARK_CAPTURE(Reordenar, nombre, columna)                                                  \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->Iterations(1)                                                                            \
        ->Repetitions(20)                                                                          \
        ->ComputeStatistics("max", peor)                                                           \
        ->ReportAggregatesOnly(true)

REORDENAR(nombre, 1);
REORDENAR(stock, 7);
REORDENAR(caduca, 9);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    el_inventario.reset();
    return 0;
}
