// A remote register against the shop server on 127.0.0.1: one sale round trip (envelope, request,
// recording with its log row, answer) and the whole register catalogue of 20,000 articles.
//   ./bench_caja_remota --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include "database/database.h"
#include "tienda_de_medicion.h"
#include "red/servidor_cobranza.h"
#include "red/servidor_http_cobranza.h"
#include "red/sincronizacion.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <memory>

namespace {

using nlohmann::json;

// Members are destroyed in reverse order, so the server goes before the database it was built on,
// and the temporary folder goes last.
struct Tienda
{
    QTemporaryDir carpeta;
    std::unique_ptr<Database> db;
    std::unique_ptr<servidor_cobranza::ServidorCobranza> servidor;
    QString llave;
    qint64 variante = 0;

    Tienda()
    {
        // This has to come before the database and the server are built, so that a settings path
        // resolved from this variable falls inside the temporary folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(carpeta.filePath("config")));
        db = std::make_unique<Database>(carpeta.filePath("bench.db"));
        variante = llenar_tienda_de_medicion(*db).back();
        servidor_cobranza::ServidorCobranza::Opciones o;
        // Port 0 lets the system pick a free port, which is why pedir() asks the server for its
        // real one.
        o.puerto_mostrador = 0;
        o.anfitrion = "127.0.0.1";
        o.modo = servidor_cobranza::MODO_INVENTARIO_Y_CAJA;
        servidor = std::make_unique<servidor_cobranza::ServidorCobranza>(*db, o);
        servidor->encender();
        // Derived once here from the linking key kept in this same database, so the requests being
        // timed do not pay for it.
        llave = sincronizacion::llave_de_sesion(servidor_cobranza::clave_de_vinculacion(*db));
    }

    json pedir(const char *ruta, const json &datos)
    {
        return pedir_en_sobre(servidor->puerto(), llave, ruta, datos);
    }
};

Tienda &tienda()
{
    // Built on the first call and shared by both benchmarks; each calls it before its loop, so
    // filling the shop and starting the server are not timed.
    static Tienda t;
    return t;
}

void VentaDeCajaRemota(benchmark::State &estado)
{
    Tienda &t = tienda();
    long n = 0;
    for (auto _ : estado) {
        const json venta{{"uuid", "bench-" + std::to_string(++n) + "-" + std::to_string(estado.thread_index())},
                         {"carrito", json::array({{{"variante_id", t.variante}, {"cantidad", 2}}})},
                         {"metodo_pago", "Efectivo"},
                         {"recibido", 100}};
        const json r = t.pedir("/caja/vender", venta);
        // An answer without an "ok" field counts as a rejected sale.
        if (!r.value("ok", false))
            estado.SkipWithError("venta rechazada");
    }
}
BENCHMARK(VentaDeCajaRemota)->Unit(benchmark::kMillisecond);

void CatalogoDeCajaRemota(benchmark::State &estado)
{
    Tienda &t = tienda();
    for (auto _ : estado) {
        const json r = t.pedir("/caja/catalogo", json::object());
        benchmark::DoNotOptimize(r["articulos"].size());
    }
}
BENCHMARK(CatalogoDeCajaRemota)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
