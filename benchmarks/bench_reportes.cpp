// Drawing reports: a 1,000-row inventory report, and the balance of a year of sales (about
// 30,000 sales with their lines) from the store's reads to the finished sheet; and the PDFs of
// 1,000 and 10,000 inventory rows and of the year's balance, with the file's size and the
// process's peak memory as counters.
//   ./bench_reportes --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "database/database.h"
#include "reportes/balance_comun.h"
#include "reportes/reporte.h"
#include "reportes/salida_reporte.h"

#include <QBuffer>
#include <QDate>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <sys/resource.h>

namespace {

// Times report drawing at three depths: the finished sheet, its painted pages and the PDF's bytes.
// The inventory benchmarks use rows made up in memory before the loop, so no store takes part; the
// balance ones query a year of sales that is written once and shared. Every timed pass draws a new
// sheet. main() sets up Qt before any benchmark runs.
FilasReporte inventario(int filas)
{
    FilasReporte r;
    // Stock cycles from 0 to 8 against a minimum of 3, so the report mixes empty, short and
    // well-stocked rows.
    for (int i = 0; i < filas; ++i)
        r.append({{"codigo", QStringLiteral("C%1").arg(i)},
                  {"nombre_producto", QStringLiteral("Cuaderno profesional raya %1").arg(i)},
                  {"color", "azul"}, {"categoria", "Papel"}, {"tipo_producto", "simple"},
                  {"precio_costo_efectivo", 12.5}, {"precio_venta_efectivo", 25.0},
                  {"stock", i % 9}, {"stock_minimo", 3}});
    return r;
}

void BM_Inventario1000(benchmark::State &estado)
{
    const FilasReporte filas = inventario(1000);
    for (auto _ : estado) {
        HojaReporte hoja = reporte::generar_inventario_imagen("Papelería", "Todo el inventario", filas);
        benchmark::DoNotOptimize(hoja.alto());
    }
}
BENCHMARK(BM_Inventario1000)->Unit(benchmark::kMillisecond);

// The same report drawn and then painted page by page, as the PDF and the printer take it.
void BM_Inventario1000_Pintado(benchmark::State &estado)
{
    const FilasReporte filas = inventario(1000);
    for (auto _ : estado) {
        HojaReporte hoja = reporte::generar_inventario_imagen("Papelería", "Todo el inventario", filas);
        const QList<int> cortes = paginas_del_reporte(hoja);
        // Neighbouring cuts bound one page, so n cuts give n - 1 strips: cuts 0, 1100 and 2000
        // paint 1100 rows from 0 and 900 from 1100. Fewer than two cuts paint nothing.
        for (int i = 0; i + 1 < cortes.size(); ++i)
            benchmark::DoNotOptimize(hoja.franja(cortes[i], cortes[i + 1] - cortes[i]).bits());
    }
}
BENCHMARK(BM_Inventario1000_Pintado)->Unit(benchmark::kMillisecond);

// On Linux ru_maxrss comes in KiB, so 204,800 gives 200 MB. It is the peak of the whole process
// and never goes down: a benchmark's figure includes whatever ran before it, so run one alone with
// a filter to get its own peak.
double pico_de_memoria_mb()
{
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return double(uso.ru_maxrss) / 1024.0;
}

// From the rows to the PDF's bytes, as "Exportar PDF" and the mail attachment make it.
void pdf_de_inventario(benchmark::State &estado, int renglones)
{
    const FilasReporte filas = inventario(renglones);
    // Kept outside the loop so the counter can report the size of the last PDF made.
    qint64 bytes = 0;
    for (auto _ : estado) {
        HojaReporte hoja = reporte::generar_inventario_imagen("Papelería", "Todo el inventario", filas);
        const QByteArray pdf = bytes_pdf_de(hoja);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    estado.counters["bytes_pdf"] = double(bytes);
    estado.counters["pico_mb"] = pico_de_memoria_mb();
}
void BM_PdfInventario1000(benchmark::State &estado) { pdf_de_inventario(estado, 1000); }
BENCHMARK(BM_PdfInventario1000)->Unit(benchmark::kMillisecond);
void BM_PdfInventario10000(benchmark::State &estado) { pdf_de_inventario(estado, 10000); }
BENCHMARK(BM_PdfInventario10000)->Unit(benchmark::kMillisecond);

struct TiendaDeUnAnio
{
    // Declared before db so that the folder is removed after the store is closed.
    QTemporaryDir carpeta;
    std::unique_ptr<Database> db;
    TiendaDeUnAnio()
    {
        db = std::make_unique<Database>(carpeta.filePath("bench.db"));
        Conexion &c = *db->conn;
        // One transaction, closed by commit() below, holds all 121,000 inserts: 1,000 for products
        // and variants, 30,000 sales and 90,000 sale lines.
        c.ejecutar_script("BEGIN");
        QList<qint64> variantes;
        for (int p = 1; p <= 500; ++p) {
            c.ejecutar("INSERT INTO productos (nombre, categoria, precio_costo, precio_venta) "
                       "VALUES (?, 'Papel', 5, 10)",
                       {QString("Producto %1").arg(p)});
            // Read straight after its insert, because the variant's insert below makes a new last
            // id.
            const qint64 pid = c.ultimo_id();
            // Stock p % 10 leaves 150 of the 500 variants under the minimum of 3 and 50 exactly on
            // it, which gives the low-stock section rows to draw.
            c.ejecutar("INSERT INTO variantes (producto_id, codigo, stock, stock_minimo) "
                       "VALUES (?, ?, ?, 3)",
                       {pid, QString("C%1").arg(p), p % 10});
            variantes << c.ultimo_id();
        }
        // 2025 has 365 days, so v % 365 runs from January 1 to December 31, the same range
        // balance_del_anio() asks for. The first 70 days get 83 sales and the others 82.
        const QDate inicio(2025, 1, 1);
        for (int v = 0; v < 30000; ++v) {
            const QString fecha = inicio.addDays(v % 365).toString("yyyy-MM-dd") + " 12:00:00";
            // The total of 30 and cost of 15 are the sums of the three lines written below, at 10
            // and 5 each; change them together.
            c.ejecutar("INSERT INTO ventas (fecha, total, costo_total, metodo_pago) "
                       "VALUES (?, 30, 15, 'Efectivo')",
                       {fecha});
            const qint64 venta = c.ultimo_id();
            // Lines take the variants in turn: sale 0 uses indexes 0, 1 and 2, and sale 166 uses
            // 498, 499 and 0. Each variant ends up sold 180 times, so the best and least sold
            // lists are drawn from ties.
            for (int r = 0; r < 3; ++r)
                c.ejecutar("INSERT INTO venta_detalle (venta_id, variante_id, nombre_producto, "
                           "cantidad, precio_unitario, costo_unitario, subtotal) "
                           "VALUES (?, ?, 'Producto', 1, 10, 5, 10)",
                           {venta, variantes[(v * 3 + r) % variantes.size()]});
        }
        c.commit();
    }
};

TiendaDeUnAnio &tienda_de_un_anio()
{
    static TiendaDeUnAnio tienda;
    return tienda;
}

// The year's balance from the store's reads to the finished sheet.
HojaReporte balance_del_anio()
{
    Database &db = *tienda_de_un_anio().db;
    const QString desde = "2025-01-01", hasta = "2025-12-31";
    // The store is read while the arguments are built, so every timed pass repeats the queries.
    return reporte::generar_reporte_imagen(
        "Papelería", "Del 2025-01-01 al 2025-12-31", datos_del_balance(db, desde, hasta),
        filas_de(db.productos_mas_vendidos(desde, hasta, 10)), filas_de(db.productos_stock_bajo()),
        filas_de(db.productos_menos_vendidos(desde, hasta, 10)),
        filas_de(db.listar_faltantes_caja(desde, hasta)), 850, std::nullopt,
        db.ganancia_por_dia(desde, hasta));
}

void BM_BalanceDeUnAnio(benchmark::State &estado)
{
    tienda_de_un_anio(); // the year of sales is written once, outside the timing
    for (auto _ : estado) {
        HojaReporte hoja = balance_del_anio();
        benchmark::DoNotOptimize(hoja.alto());
    }
}
BENCHMARK(BM_BalanceDeUnAnio)->Unit(benchmark::kMillisecond);

// ... and on to the PDF's bytes.
void BM_PdfBalanceDeUnAnio(benchmark::State &estado)
{
    // Needed here as well: under a filter this benchmark may run alone, and the year would
    // otherwise be written inside the first timed pass.
    tienda_de_un_anio();
    qint64 bytes = 0;
    for (auto _ : estado) {
        const QByteArray pdf = bytes_pdf_de(balance_del_anio());
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    estado.counters["bytes_pdf"] = double(bytes);
}
BENCHMARK(BM_PdfBalanceDeUnAnio)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application is constructed, so this must come first.
    // It replaces any value already set, and no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must exist before any sheet is drawn, since Qt's fonts depend on it. Qt takes its own
    // options out of argv here, before the benchmark library reads the rest.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
