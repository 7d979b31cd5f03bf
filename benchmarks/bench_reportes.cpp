// Drawing reports: a 1,000-row inventory report, and the balance of a year of sales (about
// 30,000 sales with their lines) from the store's reads to the finished sheet.
//   ./bench_reportes --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "database/database.h"
#include "reportes/balance_comun.h"
#include "reportes/reporte.h"
#include "reportes/salida_reporte.h"

#include <QDate>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

FilasReporte inventario(int filas)
{
    FilasReporte r;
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
        for (int i = 0; i + 1 < cortes.size(); ++i)
            benchmark::DoNotOptimize(hoja.franja(cortes[i], cortes[i + 1] - cortes[i]).bits());
    }
}
BENCHMARK(BM_Inventario1000_Pintado)->Unit(benchmark::kMillisecond);

struct TiendaDeUnAnio
{
    QTemporaryDir carpeta;
    std::unique_ptr<Database> db;
    TiendaDeUnAnio()
    {
        db = std::make_unique<Database>(carpeta.filePath("bench.db"));
        Conexion &c = *db->conn;
        c.ejecutar_script("BEGIN");
        QList<qint64> variantes;
        for (int p = 1; p <= 500; ++p) {
            c.ejecutar("INSERT INTO productos (nombre, categoria, precio_costo, precio_venta) "
                       "VALUES (?, 'Papel', 5, 10)",
                       {QString("Producto %1").arg(p)});
            const qint64 pid = c.ultimo_id();
            c.ejecutar("INSERT INTO variantes (producto_id, codigo, stock, stock_minimo) "
                       "VALUES (?, ?, ?, 3)",
                       {pid, QString("C%1").arg(p), p % 10});
            variantes << c.ultimo_id();
        }
        const QDate inicio(2025, 1, 1);
        for (int v = 0; v < 30000; ++v) {
            const QString fecha = inicio.addDays(v % 365).toString("yyyy-MM-dd") + " 12:00:00";
            c.ejecutar("INSERT INTO ventas (fecha, total, costo_total, metodo_pago) "
                       "VALUES (?, 30, 15, 'Efectivo')",
                       {fecha});
            const qint64 venta = c.ultimo_id();
            for (int r = 0; r < 3; ++r)
                c.ejecutar("INSERT INTO venta_detalle (venta_id, variante_id, nombre_producto, "
                           "cantidad, precio_unitario, costo_unitario, subtotal) "
                           "VALUES (?, ?, 'Producto', 1, 10, 5, 10)",
                           {venta, variantes[(v * 3 + r) % variantes.size()]});
        }
        c.commit();
    }
};

void BM_BalanceDeUnAnio(benchmark::State &estado)
{
    static TiendaDeUnAnio tienda;
    Database &db = *tienda.db;
    const QString desde = "2025-01-01", hasta = "2025-12-31";
    for (auto _ : estado) {
        HojaReporte hoja = reporte::generar_reporte_imagen(
            "Papelería", "Del 2025-01-01 al 2025-12-31", datos_del_balance(db, desde, hasta),
            filas_de(db.productos_mas_vendidos(desde, hasta, 10)), filas_de(db.productos_stock_bajo()),
            filas_de(db.productos_menos_vendidos(desde, hasta, 10)),
            filas_de(db.listar_faltantes_caja(desde, hasta)), 850, std::nullopt,
            db.ganancia_por_dia(desde, hasta));
        benchmark::DoNotOptimize(hoja.alto());
    }
}
BENCHMARK(BM_BalanceDeUnAnio)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
