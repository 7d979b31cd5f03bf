// The counter's search runs on every keystroke on the interface thread: measured here on a
// catalogue of 50,000 variants, each call on its own, so the median and the worst keystroke
// can be read off ("median" and "max" of each text).
#include "tienda/catalogo_comun.h"
#include "database/database.h"

#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int VARIANTES = 50000;

struct Tienda
{
    QTemporaryDir dir;
    std::unique_ptr<Database> db;

    Tienda()
    {
        db = std::make_unique<Database>(dir.filePath("bench.db"));
        const QStringList articulos = {"Cuaderno profesional",
                                       "Cuaderno francés",
                                       "Lápiz",
                                       "Bolígrafo",
                                       "Goma",
                                       "Sacapuntas",
                                       "Regla",
                                       "Carpeta",
                                       "Folder",
                                       "Marcador",
                                       "Plumón",
                                       "Pegamento",
                                       "Tijeras",
                                       "Colores",
                                       "Crayones",
                                       "Hojas blancas",
                                       "Cartulina",
                                       "Papel crepé",
                                       "Cinta adhesiva",
                                       "Mochila",
                                       "Estuche",
                                       "Compás",
                                       "Transportador",
                                       "Calculadora",
                                       "Corrector",
                                       "Resistol",
                                       "Libreta",
                                       "Block de dibujo",
                                       "Acuarelas",
                                       "Pincel"};
        const QStringList marcas = {"Scribe",    "Norma", "Bic",   "Maped", "Pelikan",
                                    "Barrilito", "Dixon", "Faber", "Azor",  "Estrella"};
        const QStringList colores = {"Azul", "Rojo",   "Verde",   "Negro",  "Amarillo",
                                     "Rosa", "Morado", "Naranja", "Blanco", QString()};
        const QStringList &categorias = catalogo_comun::OPCIONES_CATEGORIA;
        Conexion &c = *db->conn;
        for (int i = 0; i < VARIANTES; ++i) {
            const QString nombre = QStringLiteral("%1 %2 %3")
                                       .arg(articulos[i % articulos.size()],
                                            marcas[(i / articulos.size()) % marcas.size()])
                                       .arg(i);
            c.ejecutar("INSERT INTO productos (nombre, descripcion, categoria, precio_costo,"
                       " precio_venta, unidad_venta) VALUES (?, ?, ?, ?, ?, 'pieza')",
                       {nombre, marcas[i % marcas.size()], categorias[i % categorias.size()],
                        5.0 + i % 40, 9.5 + i % 60});
            c.ejecutar("INSERT INTO variantes (producto_id, color, codigo, stock, stock_minimo)"
                       " VALUES (?, ?, ?, ?, 3)",
                       {c.ultimo_id(), colores[i % colores.size()],
                        QStringLiteral("75%1").arg(1000000000 + i * 7), i % 25});
        }
        c.commit();
        // The first search reads the whole catalogue once (measured on its own below).
        db->buscar_variantes();
    }
};

Tienda &tienda()
{
    static Tienda t;
    return t;
}

double peor(const std::vector<double> &v)
{
    return *std::max_element(v.begin(), v.end());
}

void BuscarVariantes(benchmark::State &estado, const char *texto)
{
    Database &db = *tienda().db;
    const QString t = QString::fromUtf8(texto);
    qint64 filas = 0;
    for (auto _ : estado) {
        const Filas r = db.buscar_variantes(t);
        filas = r.size();
        benchmark::DoNotOptimize(r.data());
    }
    estado.counters["filas"] = double(filas);
}

// The first keystroke after a sale at this counter: the stock of the sold variant changed on this
// connection, so only that row is read again.
void TrasUnaVenta(benchmark::State &estado)
{
    Database &db = *tienda().db;
    db.buscar_variantes("cua");
    qint64 variante = 1;
    for (auto _ : estado) {
        estado.PauseTiming();
        db.conn->ejecutar("UPDATE variantes SET stock = stock - 1 WHERE id = ?", {variante});
        db.conn->commit();
        variante = variante % VARIANTES + 7;
        estado.ResumeTiming();
        benchmark::DoNotOptimize(db.buscar_variantes("cua").size());
    }
}

// The first keystroke after another connection (a phone, the tablet, a remote register)
// committed a change: which rows it touched is unknown, so the whole copy is read again.
void TrasUnCambioDeOtraConexion(benchmark::State &estado)
{
    Database &db = *tienda().db;
    Database otra(db.db_name);
    db.buscar_variantes("cua");
    for (auto _ : estado) {
        estado.PauseTiming();
        otra.conn->ejecutar("UPDATE variantes SET stock = stock + 1 WHERE id = 3");
        otra.conn->commit();
        estado.ResumeTiming();
        benchmark::DoNotOptimize(db.buscar_variantes("cua").size());
    }
}

// The statement alone, as it answers inside an open transaction (and as every keystroke would
// cost without the copy).
void SoloLaSentencia(benchmark::State &estado, const char *texto)
{
    Database &db = *tienda().db;
    const QString t = QString::fromUtf8(texto);
    for (auto _ : estado) {
        db.conn->ejecutar_script("BEGIN");
        benchmark::DoNotOptimize(db.buscar_variantes(t).size());
        db.conn->rollback();
    }
}

} // namespace

// What a cashier types: one letter (almost the whole catalogue matches), a word being typed, a
// longer phrase, a scanned code, nothing found, and a box holding only blanks (every row).
#define BUSQUEDA(nombre, texto)                                                                    \
    BENCHMARK_CAPTURE(BuscarVariantes, nombre, texto)                                              \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->Iterations(1)                                                                            \
        ->Repetitions(100)                                                                         \
        ->ComputeStatistics("max", peor)                                                           \
        ->ReportAggregatesOnly(true)

BUSQUEDA(una_letra, "a");
BUSQUEDA(palabra, "cua");
BUSQUEDA(frase, "cuaderno profesional scribe");
BUSQUEDA(codigo, "751000003");
BUSQUEDA(sin_resultados, "zzzz");
BUSQUEDA(todo, " ");

BENCHMARK(TrasUnaVenta)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(100)
    ->ComputeStatistics("max", peor)
    ->ReportAggregatesOnly(true);
BENCHMARK(TrasUnCambioDeOtraConexion)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ComputeStatistics("max", peor)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(SoloLaSentencia, palabra, "cua")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ComputeStatistics("max", peor)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
