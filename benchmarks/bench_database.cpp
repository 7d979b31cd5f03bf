// Cost of opening the store on an up-to-date file (every server thread and one-use connection
// pays it) and of one settings read.
#include "database/database.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

static void AbrirBaseActualizada(benchmark::State &estado)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath("bench.db");
    { Database inicial(ruta); }
    for (auto _ : estado) {
        Database db(ruta);
        benchmark::DoNotOptimize(db.conn.get());
    }
}
BENCHMARK(AbrirBaseActualizada)->Unit(benchmark::kMillisecond);

static void LeerUnAjuste(benchmark::State &estado)
{
    QTemporaryDir dir;
    Database db(dir.filePath("bench.db"));
    db.set_config("nombre_quelmora", "Papelería La Pluma");
    for (auto _ : estado)
        benchmark::DoNotOptimize(db.get_config("nombre_quelmora", "Mi Tienda"));
}
BENCHMARK(LeerUnAjuste)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
