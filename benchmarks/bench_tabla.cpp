// A list screen of 10,000 rows, one keystroke at a time: the search, the reload of the model
// (and the sort proxy) and the repaint of the visible rows, as the cashier sees it.
#include "demo_lista.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int FILAS = 10000;

// Typing "cuaderno" and erasing it again: 16 keystrokes.
QStringList tecleo()
{
    const QString palabra = QStringLiteral("cuaderno");
    QStringList t;
    for (int i = 1; i <= palabra.size(); ++i)
        t.append(palabra.left(i));
    for (int i = palabra.size() - 1; i >= 0; --i)
        t.append(palabra.left(i));
    return t;
}

void teclear(benchmark::State &estado, PantallaTabla &pantalla)
{
    const QStringList textos = tecleo();
    pantalla.resize(1366, 728);
    pantalla.show();
    QApplication::processEvents();
    qsizetype i = 0;
    qint64 filas = 0;
    for (auto _ : estado) {
        pantalla.busqueda->setText(textos[i++ % textos.size()]);
        pantalla.tabla->viewport()->repaint();
        filas += pantalla.modelo->rowCount();
    }
    estado.counters["filas_mostradas"] =
        benchmark::Counter(double(filas), benchmark::Counter::kAvgIterations);
}

void TecleoEnMemoria(benchmark::State &estado)
{
    QTemporaryDir dir;
    Database db(dir.filePath("bench.db"));
    std::unique_ptr<ListaDeMuestra> p(
        PantallaTabla::crear<ListaDeMuestra>(db, catalogo_de_muestra(FILAS)));
    teclear(estado, *p);
}
BENCHMARK(TecleoEnMemoria)->Unit(benchmark::kMillisecond);

// The same after the user sorted by price: every reload sorts the rows again.
void TecleoEnMemoriaOrdenadoPorPrecio(benchmark::State &estado)
{
    QTemporaryDir dir;
    Database db(dir.filePath("bench.db"));
    std::unique_ptr<ListaDeMuestra> p(
        PantallaTabla::crear<ListaDeMuestra>(db, catalogo_de_muestra(FILAS)));
    p->tabla->sortByColumn(3, Qt::DescendingOrder);
    teclear(estado, *p);
}
BENCHMARK(TecleoEnMemoriaOrdenadoPorPrecio)->Unit(benchmark::kMillisecond);

// The search through SQLite with LIKE, as the real list screens do.
void TecleoConSqlite(benchmark::State &estado)
{
    QTemporaryDir dir;
    Database db(dir.filePath("bench.db"));
    ListaDeMuestraSql::llenar(db, catalogo_de_muestra(FILAS));
    std::unique_ptr<ListaDeMuestraSql> p(PantallaTabla::crear<ListaDeMuestraSql>(db));
    teclear(estado, *p);
}
BENCHMARK(TecleoConSqlite)->Unit(benchmark::kMillisecond);

// The worst keystroke: a text that keeps all 10,000 rows, sorted by price.
void RecargaCompletaOrdenada(benchmark::State &estado)
{
    QTemporaryDir dir;
    Database db(dir.filePath("bench.db"));
    std::unique_ptr<ListaDeMuestra> p(
        PantallaTabla::crear<ListaDeMuestra>(db, catalogo_de_muestra(FILAS)));
    p->tabla->sortByColumn(3, Qt::AscendingOrder);
    p->resize(1366, 728);
    p->show();
    QApplication::processEvents();
    int i = 0;
    for (auto _ : estado) {
        p->busqueda->setText((i++ % 2) ? QStringLiteral(" ") : QString());
        p->tabla->viewport()->repaint();
    }
    estado.counters["filas_mostradas"] = double(p->modelo->rowCount());
}
BENCHMARK(RecargaCompletaOrdenada)->Unit(benchmark::kMillisecond);

// Only the sort proxy: the 10,000 rows sorted by price through the natural order.
void OrdenarDiezMil(benchmark::State &estado)
{
    ModeloTabla modelo(columnas_de_muestra(), catalogo_de_muestra(FILAS));
    auto [tabla, proxy] = armar_tabla(&modelo);
    std::unique_ptr<QTableView> dueno(tabla);
    int sentido = 0;
    for (auto _ : estado) {
        proxy->sort(3, (sentido++ % 2) ? Qt::AscendingOrder : Qt::DescendingOrder);
        benchmark::DoNotOptimize(proxy->rowCount());
    }
}
BENCHMARK(OrdenarDiezMil)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
