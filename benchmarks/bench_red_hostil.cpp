// The LAN servers with devices at work, on 127.0.0.1:
//   - /caja/estado while the counter records sales back to back on its own connection
//     (requests per second; each request's median and worst time; the counter's sales);
//   - a phone's unchanged snapshot over 20,000 articles (the "sin cambios" answer);
//   - a register's request while twenty peers trickle their requests one byte at a time.
//   ./bench_red_hostil --benchmark_repetitions=5
#include "database/database.h"
#include "tienda_de_medicion.h"
#include "../tests/red/goteros.h"
#include "red/servidor_cobranza.h"
#include "red/servidor_http_cobranza.h"
#include "red/servidor_movil.h"
#include "red/sincronizacion.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <httplib.h>
#include <memory>
#include <thread>

namespace {

using nlohmann::json;
using Reloj = std::chrono::steady_clock;

struct Tienda
{
    QTemporaryDir carpeta;
    QString ruta;
    std::unique_ptr<Database> db;
    std::unique_ptr<servidor_cobranza::ServidorCobranza> servidor;
    std::unique_ptr<servidor_movil::ServidorMovil> movil;
    QString llave, llave_movil;
    qint64 variante = 0;

    Tienda()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(carpeta.filePath("config")));
        ruta = carpeta.filePath("bench.db");
        db = std::make_unique<Database>(ruta);
        variante = llenar_tienda_de_medicion(*db).back();
        servidor_cobranza::ServidorCobranza::Opciones o;
        o.puerto_mostrador = 0;
        o.anfitrion = "127.0.0.1";
        o.modo = servidor_cobranza::MODO_INVENTARIO_Y_CAJA;
        servidor = std::make_unique<servidor_cobranza::ServidorCobranza>(*db, o);
        servidor->encender();
        movil = std::make_unique<servidor_movil::ServidorMovil>(*db, 0, servidor_movil::ServidorMovil::RutaDelLogo{},
                                                                "127.0.0.1");
        movil->encender();
        llave = sincronizacion::llave_de_sesion(servidor_cobranza::clave_de_vinculacion(*db));
        llave_movil = sincronizacion::llave_de_sesion(servidor_movil::clave_de_vinculacion(*db));
    }
};

Tienda &tienda()
{
    static Tienda t;
    return t;
}

// Median and worst of the times of single requests, in milliseconds.
void anotar_tiempos(benchmark::State &estado, std::vector<double> &ms)
{
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    estado.counters["mediana_ms"] = ms[ms.size() / 2];
    estado.counters["peor_ms"] = ms.back();
}

void EstadoMientrasElMostradorVende(benchmark::State &estado)
{
    Tienda &t = tienda();
    std::atomic<bool> parar{false};
    std::atomic<long> vendidas{0};
    std::thread mostrador([&] {
        Database propia(t.ruta);
        const QList<Registro> carrito{Registro{{"variante_id", t.variante}, {"nombre", "Producto"},
                                               {"cantidad", 1}, {"precio_unitario", 12.5},
                                               {"costo_unitario", 5.0}}};
        while (!parar) {
            propia.registrar_venta(carrito, "Efectivo", "Público general", 20.0, "ana");
            ++vendidas;
            if (estado.range(0) > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(estado.range(0)));
        }
    });
    std::vector<double> ms;
    long fallidas = 0;
    for (auto _ : estado) {
        const auto antes = Reloj::now();
        try {
            const json r = pedir_en_sobre(t.servidor->puerto(), t.llave, "/caja/estado", json::object());
            benchmark::DoNotOptimize(r);
        } catch (const std::exception &) {
            ++fallidas; // the store stayed locked past its wait
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Reloj::now() - antes).count());
    }
    parar = true;
    mostrador.join();
    estado.SetItemsProcessed(estado.iterations());
    estado.counters["fallidas"] = double(fallidas);
    estado.counters["ventas_del_mostrador"] = double(vendidas.load());
    anotar_tiempos(estado, ms);
}
// The counter's pause between two sales, in ms: none (a sale recorded the moment the last one
// committed), and 20 ms (fifty sales a second, far beyond any cashier).
BENCHMARK(EstadoMientrasElMostradorVende)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(20000)->UseRealTime();

void FotoSinCambios(benchmark::State &estado)
{
    Tienda &t = tienda();
    const std::string huella =
        pedir_en_sobre(t.movil->puerto(), t.llave_movil, "/movil/foto", json::object())["huella"].get<std::string>();
    std::vector<double> ms;
    for (auto _ : estado) {
        const auto antes = Reloj::now();
        const json r = pedir_en_sobre(t.movil->puerto(), t.llave_movil, "/movil/foto", json{{"huella", huella}});
        ms.push_back(std::chrono::duration<double, std::milli>(Reloj::now() - antes).count());
        if (!r.value("sin_cambios", false))
            estado.SkipWithError("la foto cambió");
    }
    anotar_tiempos(estado, ms);
}
BENCHMARK(FotoSinCambios)->Unit(benchmark::kMillisecond)->UseRealTime();

void CajaMientrasOtrosGotean(benchmark::State &estado)
{
    Tienda &t = tienda();
    // Twenty peers send a request head and then a byte every 100 ms.
    Goteros goteros(t.servidor->puerto(), "/caja/vender", 20);
    std::vector<double> ms;
    for (auto _ : estado) {
        const auto antes = Reloj::now();
        const json r = pedir_en_sobre(t.servidor->puerto(), t.llave, "/caja/estado", json::object());
        ms.push_back(std::chrono::duration<double, std::milli>(Reloj::now() - antes).count());
        benchmark::DoNotOptimize(r);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    anotar_tiempos(estado, ms);
}
BENCHMARK(CajaMientrasOtrosGotean)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
