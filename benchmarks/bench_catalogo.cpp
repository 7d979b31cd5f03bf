// The counter's search runs on every keystroke on the interface thread: measured here on a
// catalogue of 50,000 variants, each call on its own, so the median and the worst keystroke
// can be read off ("median" and "max" of each text). Also measured: the first keystroke after
// another thread's Database or another process changed something, how long a writer in another
// process waits while the copy follows its changes, and the memory the shared copy takes.
#include "tienda/catalogo_comun.h"
#include "database/buscador_variantes.h"
#include "database/database.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <malloc.h>
#include <unistd.h>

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
        db->preparar_busqueda();
        db->_buscador_variantes->esperar_al_dia(*db->conn, 60000);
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

double residente_mb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> partes = f.readAll().split(' ');
    return double(partes.value(1).toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A thread with a Database of its own (a LAN server's), running what it is given.
class OtroHilo
{
public:
    explicit OtroHilo(const QString &ruta)
    {
        hilo_ = std::thread([this, ruta] {
            Database propia(ruta);
            std::unique_lock<std::mutex> l(m_);
            for (;;) {
                cv_.wait(l, [this] { return salir_ || tarea_; });
                if (salir_)
                    return;
                tarea_(propia);
                tarea_ = nullptr;
                cv_.notify_all();
            }
        });
    }
    ~OtroHilo()
    {
        {
            std::lock_guard<std::mutex> g(m_);
            salir_ = true;
        }
        cv_.notify_all();
        hilo_.join();
    }
    void hacer(std::function<void(Database &)> t)
    {
        std::unique_lock<std::mutex> l(m_);
        tarea_ = std::move(t);
        cv_.notify_all();
        cv_.wait(l, [this] { return !tarea_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::function<void(Database &)> tarea_;
    bool salir_ = false;
    std::thread hilo_;
};

void sqlite3_externo(const QString &ruta, const QString &guion, QString *salida = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {ruta});
    p.waitForStarted();
    p.write((QStringLiteral(".timeout 5000\n") + guion).toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(120000);
    if (salida)
        *salida = QString::fromUtf8(p.readAllStandardOutput());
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

// The first keystroke after another thread's Database (a phone, the tablet, a remote register)
// committed: a product renamed, a stock changed, a setting saved.
void TrasOtroHilo(benchmark::State &estado, int que)
{
    Database &db = *tienda().db;
    static OtroHilo otro(db.db_name);
    db.buscar_variantes("cua");
    // Runs on across the repetitions: writing a value a row already holds changes nothing.
    static int i = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        ++i;
        otro.hacer([que, n = i](Database &o) {
            if (que == 0)
                o.conn->ejecutar("UPDATE productos SET nombre = ? WHERE id = ?",
                                 {QStringLiteral("Cuaderno renombrado %1").arg(n), 100 + n});
            else if (que == 1)
                o.conn->ejecutar("UPDATE variantes SET stock = stock + 1 WHERE id = ?", {3 + n});
            else
                o.set_config(QStringLiteral("ultima_prueba"), QString::number(n));
            o.conn->commit();
        });
        estado.ResumeTiming();
        benchmark::DoNotOptimize(db.buscar_variantes("cua").size());
    }
}

// Another process renames one product (a new name each time: a repetition that wrote the name
// a row already holds would change nothing), then `medir` is timed.
void tras_otro_proceso(benchmark::State &estado, const char *nombre, qint64 primer_id,
                       const std::function<void(Database &)> &medir)
{
    Database &db = *tienda().db;
    db.buscar_variantes("cua");
    static int i = 0; // runs on across the repetitions and the cases
    for (auto _ : estado) {
        estado.PauseTiming();
        ++i;
        sqlite3_externo(db.db_name, QStringLiteral("UPDATE productos SET nombre = '%1 %2' WHERE "
                                                   "id = %3;\n")
                                        .arg(QString::fromUtf8(nombre))
                                        .arg(i)
                                        .arg(primer_id + i % 1000));
        estado.ResumeTiming();
        medir(db);
    }
}

// The first keystroke after another process changed one product: the background thread compares
// the rows; the keystroke waits for it a moment, or the statement answers.
void TrasOtroProceso(benchmark::State &estado)
{
    tras_otro_proceso(estado, "Cuaderno externo", 200, [](Database &db) {
        benchmark::DoNotOptimize(db.buscar_variantes("cua").size());
    });
}

// How long the background thread takes to find one product another process renamed: the whole
// comparison, from the change to the copy holding it.
void RepasoTrasOtroProceso(benchmark::State &estado)
{
    tras_otro_proceso(estado, "Cuaderno repasado", 1300, [&estado](Database &db) {
        if (!db._buscador_variantes->esperar_al_dia(*db.conn, 10000))
            estado.SkipWithError("la copia no se puso al día");
    });
}

// A writer in another process: 100 one-product commits 20 ms apart while the copy follows each
// of them (and, `tecleando`, a cashier types without pause: the keystrokes the copy cannot answer
// yet run the statement). The counter "espera_max_ms" is the longest commit the writer saw (its
// own work is well under a millisecond), "espera_media_ms" the mean.
// With `sin_copia` no copy of this process follows the file: what the writer waits anyway.
void EscritorDeOtroProceso(benchmark::State &estado, bool desde_cero, bool tecleando,
                           bool sin_copia = false)
{
    Database &db = *tienda().db;
    // Without waiting for the disk at each commit: what is measured is the wait for the file's
    // lock, not how busy the disk is.
    QString guion = QStringLiteral("PRAGMA synchronous = OFF;\n.timer on\n");
    for (int i = 0; i < 100; ++i)
        guion += QStringLiteral("UPDATE variantes SET stock = stock + 1, color = 'Color %1' WHERE "
                                "id = %2;\n.system sleep 0.02\n")
                     .arg(i)
                     .arg(500 + 97 * i);
    double maximo = 0, suma = 0;
    int commits = 0;
    for (auto _ : estado) {
        if (sin_copia)
            db._buscador_variantes.reset();
        if (desde_cero) {
            // The whole copy is read again from the start, as when the program opens.
            db._buscador_variantes.reset();
            db.preparar_busqueda();
        }
        std::atomic<bool> fin{false};
        std::thread cajero([&] {
            if (!tecleando)
                return;
            Database caja(db.db_name);
            while (!fin)
                benchmark::DoNotOptimize(caja.buscar_variantes("cua").size());
        });
        QString salida;
        sqlite3_externo(db.db_name, guion, &salida);
        fin = true;
        cajero.join();
        static const QRegularExpression real(QStringLiteral("real ([0-9.]+)"));
        for (auto it = real.globalMatch(salida); it.hasNext();) {
            const double ms = it.next().captured(1).toDouble() * 1000.0;
            maximo = std::max(maximo, ms);
            suma += ms;
            ++commits;
        }
    }
    estado.counters["espera_max_ms"] = maximo;
    estado.counters["espera_media_ms"] = commits ? suma / commits : 0;
    db.preparar_busqueda();
    db._buscador_variantes->esperar_al_dia(*db.conn, 60000);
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

// Reading the whole copy in the background, and the memory: the process before the copy, with
// it, and with three threads searching through Databases of their own (which share it).
void CopiaYMemoria(benchmark::State &estado)
{
    Database &db = *tienda().db;
    double sin_copia = 0, con_copia = 0, con_tres = 0, lectura_ms = 0;
    for (auto _ : estado) {
        db._buscador_variantes.reset();
        malloc_trim(0);
        sin_copia = residente_mb();
        QElapsedTimer reloj;
        reloj.start();
        db.preparar_busqueda();
        db._buscador_variantes->esperar_al_dia(*db.conn, 60000);
        lectura_ms = double(reloj.nsecsElapsed()) / 1e6;
        con_copia = residente_mb();
        std::atomic<int> listos{0};
        std::atomic<bool> fin{false};
        std::vector<std::thread> hilos;
        for (int t = 0; t < 3; ++t)
            hilos.emplace_back([&] {
                Database propia(db.db_name);
                benchmark::DoNotOptimize(propia.buscar_variantes("a").size());
                ++listos;
                while (!fin)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            });
        while (listos < 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        con_tres = residente_mb();
        fin = true;
        for (auto &h : hilos)
            h.join();
    }
    estado.counters["lectura_ms"] = lectura_ms;
    estado.counters["mb_sin_copia"] = sin_copia;
    estado.counters["mb_con_copia"] = con_copia;
    estado.counters["mb_copia"] = con_copia - sin_copia;
    estado.counters["mb_tres_buscando"] = con_tres;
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

#define TRAS(...)                                                                                  \
    ->Unit(benchmark::kMillisecond)                                                                \
        ->Iterations(1)                                                                            \
        ->Repetitions(__VA_ARGS__)                                                                 \
        ->ComputeStatistics("max", peor)                                                           \
        ->ReportAggregatesOnly(true)

BENCHMARK(TrasUnaVenta) TRAS(100);
BENCHMARK_CAPTURE(TrasOtroHilo, producto_renombrado, 0) TRAS(100);
BENCHMARK_CAPTURE(TrasOtroHilo, stock_cambiado, 1) TRAS(100);
BENCHMARK_CAPTURE(TrasOtroHilo, ajuste_guardado, 2) TRAS(100);
BENCHMARK(TrasOtroProceso) TRAS(30);
BENCHMARK(RepasoTrasOtroProceso) TRAS(30);
BENCHMARK_CAPTURE(SoloLaSentencia, palabra, "cua") TRAS(20);
BENCHMARK_CAPTURE(EscritorDeOtroProceso, sin_copia, false, false, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(EscritorDeOtroProceso, copia_lista, false, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(EscritorDeOtroProceso, copia_desde_cero, true, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(EscritorDeOtroProceso, copia_lista_tecleando, false, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(CopiaYMemoria)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
