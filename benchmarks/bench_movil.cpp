// A shop phone against the phone server on 127.0.0.1, on a shop of 20,000 articles: the whole
// snapshot (build, envelope, answer), the unchanged answer, and a tray of 100 operations.
//   ./bench_movil --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "database/database.h"
#include "tienda_de_medicion.h"
#include "red/servidor_movil.h"
#include "red/sincronizacion.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <memory>

namespace {

using nlohmann::json;

// Times real HTTP requests to the phone server against one shop that every benchmark shares.
// tienda() fills the store and starts the server at first use; pedir() then wraps the data with
// the session key, posts it and opens the answer, so a timed pass covers both ends of the
// exchange. The snapshot benchmarks send only snapshot requests, while the tray sends new
// operations to the same store. The tray is registered last, so in the default order the snapshots
// are timed before it.
struct Tienda
{
    // Members are destroyed in reverse order: the server goes first, then the store it was given,
    // and the folder holding the file last. Keep this order.
    QTemporaryDir carpeta;
    std::unique_ptr<Database> db;
    std::unique_ptr<servidor_movil::ServidorMovil> servidor;
    QString llave;
    std::vector<qint64> variantes;

    Tienda()
    {
        // Set before the store and the server exist, so whatever they look up under
        // XDG_CONFIG_HOME falls in the temporary folder and not in the user's own configuration.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(carpeta.filePath("config")));
        db = std::make_unique<Database>(carpeta.filePath("bench.db"));
        variantes = llenar_tienda_de_medicion(*db);
        servidor = std::make_unique<servidor_movil::ServidorMovil>(*db, 0, servidor_movil::ServidorMovil::RutaDelLogo{},
                                                                  "127.0.0.1");
        servidor->encender();
        llave = sincronizacion::llave_de_sesion(servidor_movil::clave_de_vinculacion(*db),
                                                sincronizacion::TEXTOS_MOVIL);
    }

    // Each call opens a client of its own, so connecting is part of the time. Throws when no
    // answer arrives or its status is not 200; no benchmark catches it.
    json pedir(const QString &ruta, const QString &tipo, const json &datos)
    {
        httplib::Client cliente("127.0.0.1", servidor->puerto());
        cliente.set_read_timeout(60, 0);
        const std::string cuerpo = json(sincronizacion::envolver_con_llave(tipo, datos, llave)).dump();
        auto r = cliente.Post(ruta.toStdString(), cuerpo, "application/json");
        if (!r || r->status != 200)
            throw std::runtime_error("sin respuesta");
        return sincronizacion::abrir_con_llave(json::parse(r->body), llave, sincronizacion::TEXTOS_MOVIL);
    }
};

Tienda &tienda()
{
    // Built on the first call, which each benchmark makes before its timed loop.
    static Tienda t;
    return t;
}

void FotoCompleta(benchmark::State &estado)
{
    Tienda &t = tienda();
    for (auto _ : estado) {
        const json r = t.pedir(servidor_movil::RUTA_FOTO, servidor_movil::TIPO_PEDIDO, json::object());
        benchmark::DoNotOptimize(r["productos"].size());
    }
}
BENCHMARK(FotoCompleta)->Unit(benchmark::kMillisecond);

void FotoSinCambios(benchmark::State &estado)
{
    Tienda &t = tienda();
    // An untimed request fetches the mark that the loop sends back; the store must not change in
    // between.
    const json huella = t.pedir(servidor_movil::RUTA_FOTO, servidor_movil::TIPO_PEDIDO, json::object())["huella"];
    for (auto _ : estado) {
        const json r = t.pedir(servidor_movil::RUTA_FOTO, servidor_movil::TIPO_PEDIDO, {{"huella", huella}});
        if (!r.value("sin_cambios", false))
            estado.SkipWithError("la foto cambió");
    }
}
BENCHMARK(FotoSinCambios)->Unit(benchmark::kMillisecond);

// 100 operations: 40 stock entries, 40 sales of two lines, 20 new customers.
void BandejaDeCien(benchmark::State &estado)
{
    Tienda &t = tienda();
    static long ronda = 0; // across the runs the library makes: every tray is new
    for (auto _ : estado) {
        ++ronda;
        // The tray is put together inside the timed loop, so its cost counts too.
        json ops = json::array();
        for (int i = 0; i < 100; ++i) {
            const std::string uuid = "bench-" + std::to_string(ronda) + "-" + std::to_string(i);
            // Walks the variants in blocks of 100 and wraps around: with 20,000 of them, ronda 1
            // takes indexes 100 to 199 and ronda 200 starts again at 0.
            const qint64 v = t.variantes[size_t((ronda * 100 + i) % long(t.variantes.size()))];
            // Kinds are interleaved in groups of five: 0 and 1 are entries, 2 and 3 sales, 4 a
            // customer.
            if (i % 5 < 2)
                ops.push_back({{"uuid", uuid}, {"tipo", "producto_entrada"}, {"producto", {{"id", v}}},
                               {"datos", {{"cantidad", 3}}}});
            else if (i % 5 < 4)
                ops.push_back({{"uuid", uuid}, {"tipo", "venta"},
                               {"datos", {{"metodo_pago", "Efectivo"},
                                          {"renglones", {{{"tipo", "producto"}, {"precio", 12.5}, {"cantidad", 2},
                                                          {"producto", {{"id", v}}}},
                                                         {{"tipo", "servicio"}, {"nombre", "Copia"}, {"precio", 1}}}}}}});
            else
                ops.push_back({{"uuid", uuid}, {"tipo", "cliente_nuevo"},
                               {"datos", {{"nombre", "Cliente " + uuid},
                                          {"telefono", std::to_string(5500000000LL + ronda * 100 + i)}}}});
        }
        const json r = t.pedir(servidor_movil::RUTA_BANDEJA, servidor_movil::TIPO_BANDEJA,
                               {{"telefono", "Bench"}, {"operaciones", ops}});
        // A tray that was only partly applied would give a misleading time, so both the count and
        // the exact summary must match.
        if (r["procesadas"].size() != 100 || r["resumen"] != "100 aplicadas")
        {
            const std::string por_que = r["resumen"].get<std::string>() + " " + r["procesadas"].dump().substr(0, 300);
            estado.SkipWithError(por_que.c_str());
            break;
        }
    }
}
BENCHMARK(BandejaDeCien)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
