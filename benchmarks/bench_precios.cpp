// The line pricer on a shop-sized catalogue: 50,000 variants, fifty or five hundred product
// promotions and a handful of day promotions. The cart asks it for every line at every repaint, so
// each call is timed on its own and the median and the worst call are reported beside the mean.
#include "caja/carrito.h"
#include "database/database.h"

#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int VARIANTES = 50000;
const QStringList CATEGORIAS{"Cuadernos", "Escritura", "Arte",    "Geometría",
                             "Oficina",   "Papel",     "Mochilas"};

struct Tienda
{
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    Carrito lineas;

    // One product in `cada` has a promotion of its own.
    explicit Tienda(int cada)
    {
        db = std::make_unique<Database>(dir.filePath("bench.db"));
        Conexion &c = *db->conn;
        for (int i = 0; i < VARIANTES; ++i) {
            c.ejecutar("INSERT INTO productos (nombre, categoria, precio_venta, precio_costo, "
                       "unidad_venta) "
                       "VALUES (?, ?, ?, ?, ?)",
                       {QStringLiteral("Artículo %1").arg(i), CATEGORIAS[i % CATEGORIAS.size()],
                        5.0 + i % 200, 2.0 + i % 100, i % 10 == 0 ? "kilo" : "pieza"});
            const qint64 p = c.ultimo_id();
            c.ejecutar("INSERT INTO variantes (producto_id, codigo, stock) VALUES (?, ?, 50)",
                       {qlonglong(p), QStringLiteral("75%1").arg(i, 8, 10, QLatin1Char('0'))});
        }
        // Product promotions of every kind, some only on some weekdays.
        const QStringList tipos{"2X1", "3X2", "PORCENTAJE_PRODUCTO", "PRECIO_ESPECIAL"};
        for (int i = 0; i < VARIANTES; i += cada) {
            const QString tipo = tipos[(i / cada) % tipos.size()];
            c.ejecutar("INSERT INTO promociones (tipo, producto_id, nombre_producto, porcentaje, "
                       "precio_especial, "
                       "dias_semana) VALUES (?, ?, ?, ?, ?, ?)",
                       {tipo, i + 1, QStringLiteral("Artículo %1").arg(i),
                        tipo == "PORCENTAJE_PRODUCTO" ? QVariant(20.0) : QVariant(),
                        tipo == "PRECIO_ESPECIAL" ? QVariant(4.5) : QVariant(),
                        (i / cada) % 3 == 0 ? QVariant("0,2,4") : QVariant()});
        }
        c.ejecutar("INSERT INTO promociones (tipo, porcentaje, alcance) VALUES ('PORCENTAJE_DIA', "
                   "10, 'TODOS')");
        c.ejecutar("INSERT INTO promociones (tipo, porcentaje, alcance, dias_semana) "
                   "VALUES ('PORCENTAJE_DIA', 25, 'TODOS', '5,6')");
        for (const QString &cat : CATEGORIAS.mid(0, 4))
            c.ejecutar("INSERT INTO promociones (tipo, porcentaje, alcance, alcance_categoria) "
                       "VALUES ('PORCENTAJE_DIA', 15, 'CATEGORIA', ?)",
                       {cat});
        c.ejecutar("INSERT INTO promociones (tipo, alcance, alcance_categoria) VALUES ('2X1', "
                   "'CATEGORIA', 'Arte')");
        c.ejecutar("INSERT INTO promociones (tipo, porcentaje, alcance, producto_id) "
                   "VALUES ('PORCENTAJE_DIA', 30, 'PRODUCTO', 777)");
        c.commit();

        // A thousand cart lines of random variants, half of them with a promotion of their own.
        std::mt19937 azar(7);
        std::uniform_int_distribution<int> cualquiera(1, VARIANTES);
        std::uniform_int_distribution<int> con_promo(0, VARIANTES / cada - 1);
        for (int i = 0; i < 1000; ++i) {
            const int id = i % 2 ? cualquiera(azar) : con_promo(azar) * cada + 1;
            const auto v = c.uno(
                "SELECT v.*, p.nombre AS nombre_producto, p.categoria, p.unidad_venta, "
                "p.por_empaque, COALESCE(v.precio_venta, p.precio_venta) AS precio_venta_efectivo, "
                "COALESCE(v.precio_costo, p.precio_costo) AS precio_costo_efectivo "
                "FROM variantes v JOIN productos p ON p.id = v.producto_id WHERE v.id = ?",
                {id});
            lineas << renglon_del_carrito(*v, 1 + i % 5);
        }
    }
};

Tienda &tienda(int cada)
{
    static std::map<int, std::unique_ptr<Tienda>> tiendas;
    auto &t = tiendas[cada];
    if (!t)
        t = std::make_unique<Tienda>(cada);
    return *t;
}

void informar(benchmark::State &estado, std::vector<double> &us)
{
    std::sort(us.begin(), us.end());
    estado.counters["mediana_us"] = us[us.size() / 2];
    estado.counters["p99_us"] = us[us.size() * 99 / 100];
    estado.counters["peor_us"] = us.back();
}

} // namespace

static void PrecioDeUnRenglon(benchmark::State &estado)
{
    Tienda &t = tienda(int(estado.range(0)));
    std::vector<double> us;
    us.reserve(1 << 20);
    qsizetype i = 0;
    for (auto _ : estado) {
        const Registro &linea = t.lineas[i++ % t.lineas.size()];
        const auto ini = std::chrono::steady_clock::now();
        const SubtotalDeLinea r = t.db->subtotal_de_renglon(linea, 5.0);
        const auto fin = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(r.subtotal);
        us.push_back(std::chrono::duration<double, std::micro>(fin - ini).count());
    }
    informar(estado, us);
}
// Argument: one product in N has a promotion of its own (500 and 50 product promotions).
BENCHMARK(PrecioDeUnRenglon)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A repaint of a cart of ten lines, as the counter does on every change.
static void RepintarCarritoDeDiez(benchmark::State &estado)
{
    Tienda &t = tienda(int(estado.range(0)));
    std::vector<double> us;
    qsizetype i = 0;
    for (auto _ : estado) {
        const auto ini = std::chrono::steady_clock::now();
        double total = 0;
        for (int k = 0; k < 10; ++k)
            total += t.db->subtotal_de_renglon(t.lineas[(i + k) % t.lineas.size()]).subtotal;
        const auto fin = std::chrono::steady_clock::now();
        i += 10;
        benchmark::DoNotOptimize(redondear_moneda(total));
        us.push_back(std::chrono::duration<double, std::micro>(fin - ini).count());
    }
    informar(estado, us);
}
BENCHMARK(RepintarCarritoDeDiez)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
