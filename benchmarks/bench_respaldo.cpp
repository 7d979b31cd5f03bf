// The periodic backup of a large shop file (about 300 MB) copied on a thread of its own, as the
// main window does it, while a 20 ms timer runs on the interface thread: the longest gap between
// two ticks ("hueco_max_ms") and how long the copy took ("copia_ms").
#include "database/database.h"
#include "tienda/respaldos.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

void RespaldoGrande(benchmark::State &estado)
{
    int argc = 1;
    char nombre[] = "bench_respaldo";
    char *argv[] = {nombre, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("tienda.db"));
    {
        Database db(ruta);
        // 60,000 audit rows of 5,000 bytes: some 300 MB of pages.
        db.conn->ejecutar_script(QStringLiteral(
            "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
            "60000) INSERT INTO auditoria (fecha, accion, entidad, detalle) SELECT "
            "datetime('now'), 'PRUEBA', 'sistema', hex(randomblob(2500)) FROM n; COMMIT"));
    }
    double hueco = 0, copia_ms = 0;
    for (auto _ : estado) {
        QElapsedTimer desde_el_tic, total;
        QTimer reloj;
        reloj.setInterval(20);
        QObject::connect(&reloj, &QTimer::timeout, [&] {
            hueco = std::max(hueco, double(desde_el_tic.nsecsElapsed()) / 1e6);
            desde_el_tic.restart();
        });
        QThread *hilo = QThread::create([&] {
            respaldos::crear_respaldo_de(ruta, respaldos::MAXIMO_RESPALDOS,
                                         dir.filePath(QStringLiteral("respaldos")));
        });
        QEventLoop espera;
        QObject::connect(hilo, &QThread::finished, &espera, &QEventLoop::quit);
        total.start();
        desde_el_tic.start();
        reloj.start();
        hilo->start(QThread::LowPriority);
        espera.exec();
        copia_ms = double(total.nsecsElapsed()) / 1e6;
        hilo->wait();
        delete hilo;
    }
    estado.counters["hueco_max_ms"] = hueco;
    estado.counters["copia_ms"] = copia_ms;
    estado.counters["mb"] = double(QFileInfo(ruta).size()) / (1024.0 * 1024.0);
}

} // namespace

BENCHMARK(RespaldoGrande)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
