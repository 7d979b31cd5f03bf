// The LAN servers with devices at work, on 127.0.0.1:
//   - /caja/estado while the counter records sales back to back on its own connection
//     (requests per second; each request's median and worst time);
//   - a phone's unchanged snapshot over 20,000 articles (the "sin cambios" answer);
//   - a register's request while twenty peers trickle their requests one byte at a time.
//   ./bench_red_hostil --benchmark_repetitions=5
#include "database/database.h"
#include "red/servidor_cobranza.h"
#include "red/servidor_http_cobranza.h"
#include "red/servidor_movil.h"
#include "red/sincronizacion.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <httplib.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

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
        Conexion &c = *db->conn;
        c.ejecutar_script("BEGIN");
        for (int p = 1; p <= 2000; ++p) {
            c.ejecutar("INSERT INTO productos (nombre, categoria, precio_costo, precio_venta) "
                       "VALUES (?, 'Papelería', 5, 12.5)",
                       {QString("Producto %1").arg(p)});
            const qint64 pid = c.ultimo_id();
            for (int v = 0; v < 10; ++v) {
                c.ejecutar("INSERT INTO variantes (producto_id, talla, codigo, stock) "
                           "VALUES (?, ?, ?, 1000000000)",
                           {pid, QString("T%1").arg(v), QString("C%1-%2").arg(p).arg(v)});
                variante = c.ultimo_id();
            }
        }
        c.ejecutar_script("COMMIT");
        db->abrir_turno("ana", 0.0);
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

    static json pedir(int puerto, const QString &llave, const char *ruta, const json &datos)
    {
        httplib::Client cliente("127.0.0.1", puerto);
        cliente.set_read_timeout(30, 0);
        const std::string cuerpo = json(sincronizacion::envolver_con_llave("caja_peticion", datos, llave)).dump();
        auto r = cliente.Post(ruta, cuerpo, "application/json");
        if (!r || r->status != 200)
            throw std::runtime_error("sin respuesta");
        return sincronizacion::abrir_con_llave(json::parse(r->body), llave);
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
        }
    });
    std::vector<double> ms;
    for (auto _ : estado) {
        const auto antes = Reloj::now();
        const json r = Tienda::pedir(t.servidor->puerto(), t.llave, "/caja/estado", json::object());
        ms.push_back(std::chrono::duration<double, std::milli>(Reloj::now() - antes).count());
        if (!r.value("turno_abierto", false))
            estado.SkipWithError("sin turno");
    }
    parar = true;
    mostrador.join();
    estado.SetItemsProcessed(estado.iterations());
    estado.counters["ventas_del_mostrador"] = double(vendidas.load());
    anotar_tiempos(estado, ms);
}
BENCHMARK(EstadoMientrasElMostradorVende)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void FotoSinCambios(benchmark::State &estado)
{
    Tienda &t = tienda();
    const std::string huella =
        Tienda::pedir(t.movil->puerto(), t.llave_movil, "/movil/foto", json::object())["huella"].get<std::string>();
    std::vector<double> ms;
    for (auto _ : estado) {
        const auto antes = Reloj::now();
        const json r = Tienda::pedir(t.movil->puerto(), t.llave_movil, "/movil/foto", json{{"huella", huella}});
        ms.push_back(std::chrono::duration<double, std::milli>(Reloj::now() - antes).count());
        if (!r.value("sin_cambios", false))
            estado.SkipWithError("la foto cambió");
    }
    anotar_tiempos(estado, ms);
}
BENCHMARK(FotoSinCambios)->Unit(benchmark::kMillisecond)->UseRealTime();

// Twenty peers from another loopback address, each sending a request head and then a byte
// every 100 ms, reconnecting when dropped.
class Goteros
{
public:
    Goteros(int puerto, int cuantos)
    {
        for (int i = 0; i < cuantos; ++i)
            hilos_.emplace_back([this, puerto] {
                const std::string cabeza = "POST /caja/vender HTTP/1.1\r\nHost: x\r\nContent-Length: 900\r\n\r\n{";
                while (!parar_) {
                    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
                    sockaddr_in local{};
                    local.sin_family = AF_INET;
                    ::inet_pton(AF_INET, "127.0.0.2", &local.sin_addr);
                    ::bind(s, reinterpret_cast<sockaddr *>(&local), sizeof local);
                    sockaddr_in dir{};
                    dir.sin_family = AF_INET;
                    dir.sin_port = htons(uint16_t(puerto));
                    ::inet_pton(AF_INET, "127.0.0.1", &dir.sin_addr);
                    bool vivo = ::connect(s, reinterpret_cast<sockaddr *>(&dir), sizeof dir) == 0
                                && ::send(s, cabeza.data(), cabeza.size(), MSG_NOSIGNAL) > 0;
                    while (vivo && !parar_) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                        vivo = ::send(s, " ", 1, MSG_NOSIGNAL) == 1;
                    }
                    ::close(s);
                    if (!parar_)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ~Goteros()
    {
        parar_ = true;
        for (auto &h : hilos_)
            h.join();
    }

private:
    std::atomic<bool> parar_{false};
    std::vector<std::thread> hilos_;
};

void CajaMientrasOtrosGotean(benchmark::State &estado)
{
    Tienda &t = tienda();
    Goteros goteros(t.servidor->puerto(), 20);
    std::vector<double> ms;
    for (auto _ : estado) {
        const auto antes = Reloj::now();
        const json r = Tienda::pedir(t.servidor->puerto(), t.llave, "/caja/estado", json::object());
        ms.push_back(std::chrono::duration<double, std::milli>(Reloj::now() - antes).count());
        benchmark::DoNotOptimize(r);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    anotar_tiempos(estado, ms);
}
BENCHMARK(CajaMientrasOtrosGotean)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
