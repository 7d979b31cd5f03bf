// The checkout's search seen from the screen: every keystroke in the search box runs the search
// and fills the 15-row table, on a catalogue of 50,000 variants. Each keystroke is measured on its
// own (median and max), also the first one after another connection (a phone, the tablet)
// changed one product. Run with QT_QPA_PLATFORM=offscreen.
#include "database/buscador_variantes.h"
#include "database/database.h"
#include "qt_ui/caja/caja_qt.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int VARIANTES = 50000;

struct Mostrador
{
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    std::unique_ptr<TabVentas> caja;

    Mostrador()
    {
        db = std::make_unique<Database>(dir.filePath("bench.db"));
        const QStringList articulos = {"Cuaderno profesional", "Lápiz", "Bolígrafo", "Goma",
                                       "Sacapuntas", "Regla", "Carpeta", "Marcador", "Plumón",
                                       "Pegamento", "Tijeras", "Colores", "Mochila", "Compás"};
        const QStringList marcas = {"Scribe", "Norma", "Bic", "Maped", "Pelikan", "Dixon"};
        Conexion &c = *db->conn;
        for (int i = 0; i < VARIANTES; ++i) {
            c.ejecutar("INSERT INTO productos (nombre, categoria, precio_costo, precio_venta, "
                       "unidad_venta) VALUES (?, 'Escritura', 5, ?, 'pieza')",
                       {QStringLiteral("%1 %2 %3")
                            .arg(articulos[i % articulos.size()],
                                 marcas[(i / articulos.size()) % marcas.size()])
                            .arg(i),
                        9.5 + i % 60});
            c.ejecutar("INSERT INTO variantes (producto_id, codigo, stock, stock_minimo) "
                       "VALUES (?, ?, ?, 3)",
                       {c.ultimo_id(), QStringLiteral("75%1").arg(1000000000 + i * 7), i % 25});
        }
        c.commit();
        // The store's search copy is read in the background; the measured keystrokes start once
        // it is complete, as at a counter that has been open for a moment.
        db->buscar_variantes(QStringLiteral("a"));
        BuscadorDeVariantes::compartido(db->conn->ruta())->esperar_al_dia(*db->conn, 60000);
        caja = std::make_unique<TabVentas>(*db);
        caja->resize(1024, 560);
        caja->show();
        // The screen's first search reads the catalogue once; measured keystrokes come after.
        caja->busqueda->setText(QStringLiteral("a"));
        caja->busqueda->clear();
    }
};

Mostrador &mostrador()
{
    static Mostrador m;
    return m;
}

// A cashier typing a word letter by letter: each iteration is one keystroke.
void TecleoEnLaCaja(benchmark::State &estado)
{
    Mostrador &m = mostrador();
    const QString palabra = QStringLiteral("cuaderno scr");
    // Repetitions run the function again: the count goes on so that every keystroke is new.
    static int i = 0;
    for (auto _ : estado) {
        m.caja->busqueda->setText(palabra.left(i % palabra.size() + 1));
        benchmark::DoNotOptimize(m.caja->busqueda->text().size());
        ++i;
    }
}

// The first keystroke after another connection wrote one product.
void TecleoTrasOtraConexion(benchmark::State &estado)
{
    Mostrador &m = mostrador();
    static Database otra(m.db->conn->ruta());
    static qint64 variante = 1;
    static int i = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        otra.conn->ejecutar("UPDATE variantes SET stock = stock + 1 WHERE id = ?", {variante});
        otra.conn->commit();
        variante = variante % VARIANTES + 11;
        estado.ResumeTiming();
        m.caja->busqueda->setText(i++ % 2 ? QStringLiteral("lápiz") : QStringLiteral("lápi"));
    }
}

// An unknown scanned code: the search finds nothing and the notice shows.
void CodigoDesconocido(benchmark::State &estado)
{
    Mostrador &m = mostrador();
    static int i = 0;
    for (auto _ : estado)
        m.caja->busqueda->setText(QStringLiteral("99%1").arg(i++ % 1000, 10, 10, QLatin1Char('0')));
}

} // namespace

BENCHMARK(TecleoEnLaCaja)->Repetitions(200)->Iterations(1)->ComputeStatistics("max", [](const std::vector<double> &v) {
    return *std::max_element(v.begin(), v.end());
})->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(TecleoTrasOtraConexion)->Repetitions(100)->Iterations(1)->ComputeStatistics("max", [](const std::vector<double> &v) {
    return *std::max_element(v.begin(), v.end());
})->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(CodigoDesconocido)->Repetitions(100)->Iterations(1)->ComputeStatistics("max", [](const std::vector<double> &v) {
    return *std::max_element(v.begin(), v.end());
})->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
