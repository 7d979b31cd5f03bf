// One sale of 10 lines on a shop of realistic size: 50,000 variants, 100,000 earlier sales with
// their lines, some promotions and credit customers. Run with the median over repetitions:
//   ./bench_ventas --benchmark_repetitions=15 --benchmark_report_aggregates_only=true
#include "database/database.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace {

constexpr int PRODUCTOS = 5000;
// 5,000 products times 10 give the 50,000 variants. Each product's ten are inserted together, so
// index k in the lists below belongs to the product numbered k / 10 + 1 in the loop.
constexpr int VARIANTES_POR_PRODUCTO = 10;
constexpr int VENTAS_PREVIAS = 100000;
constexpr int CLIENTES = 500;

struct Tienda
{
    // Declared before db and therefore destroyed after it: the database is released before its
    // folder is deleted.
    QTemporaryDir carpeta;
    std::unique_ptr<Database> db;
    QList<qint64> variantes;
    // Runs parallel to variantes: entry k is the product of variant k, so both lists must grow in
    // the same step.
    QList<qint64> producto_de;
    qint64 cliente_con_limite = 0;

    Tienda()
    {
        db = std::make_unique<Database>(carpeta.filePath("bench.db"));
        Conexion &c = *db->conn;
        // Opens the transaction that the commit at the end closes, so the 355,702 inserts do not
        // each need a commit of their own.
        c.ejecutar_script("BEGIN");
        for (int p = 1; p <= PRODUCTOS; ++p) {
            c.ejecutar(
                "INSERT INTO productos (nombre, categoria, precio_costo, precio_venta) "
                "VALUES (?, ?, ?, ?)",
                {QString("Producto %1").arg(p), QString("Cat %1").arg(p % 40), 5.0, 10.0 + p % 17});
            const qint64 pid = c.ultimo_id();
            for (int v = 0; v < VARIANTES_POR_PRODUCTO; ++v) {
                // A stock of 1,000,000,000 keeps the timed sales, of at most 3 pieces a line, from
                // running a variant out.
                c.ejecutar("INSERT INTO variantes (producto_id, talla, codigo, stock) "
                           "VALUES (?, ?, ?, 1000000000)",
                           {pid, QString("T%1").arg(v), QString("C%1-%2").arg(p).arg(v)});
                variantes << c.ultimo_id();
                producto_de << pid;
            }
            // Gives 200 products a 20 % promotion. Their p is a multiple of 25, so p % 40 is a
            // multiple of 5 and none of them is stored under Cat 3 or Cat 7, which have the
            // promotions below.
            if (p % 25 == 0)
                c.ejecutar("INSERT INTO promociones (tipo, producto_id, porcentaje) "
                           "VALUES ('PORCENTAJE_PRODUCTO', ?, 20)",
                           {pid});
        }
        c.ejecutar("INSERT INTO promociones (tipo, porcentaje, alcance, alcance_categoria) "
                   "VALUES ('PORCENTAJE_DIA', 10, 'CATEGORIA', 'Cat 3')");
        c.ejecutar("INSERT INTO promociones (tipo, alcance, alcance_categoria) "
                   "VALUES ('2X1', 'CATEGORIA', 'Cat 7')");
        // Odd customers get a limit of 1.0e9 and even ones 0. Customer 1, kept below for the
        // credit benchmark, is thus one with a limit.
        for (int i = 1; i <= CLIENTES; ++i)
            c.ejecutar("INSERT INTO clientes (nombre, telefono, limite_credito) VALUES (?, "
                       "'5512345678', ?)",
                       {QString("Cliente %1").arg(i), i % 2 ? 1.0e9 : 0.0});
        cliente_con_limite = 1;

        std::mt19937 azar(7);
        std::uniform_int_distribution<int> cual(0, int(variantes.size()) - 1);
        for (int s = 0; s < VENTAS_PREVIAS; ++s) {
            // One sale in ten is on credit. As s is then a multiple of 10, 1 + s % 500 falls on 50
            // customers only (1, 11, ... 491), all odd, with 200 credit sales each.
            const bool credito = s % 10 == 0;
            // Days stop at 28 so that the date exists in every month. For s = 30 the result is
            // 2026-07-03 14:00:00.
            const QString fecha = QString("2026-%1-%2 %3:00:00")
                                      .arg(1 + s % 12, 2, 10, QChar('0'))
                                      .arg(1 + s % 28, 2, 10, QChar('0'))
                                      .arg(8 + s % 12, 2, 10, QChar('0'));
            // The amounts agree with the two lines inserted below: 2 x 20 is the total of 40 and 2
            // x 2 x 5 the cost of 20. A credit sale received 10 and still owes 30.
            c.ejecutar("INSERT INTO ventas (fecha, total, costo_total, metodo_pago, cliente_id, "
                       "recibido, cambio, saldo_pendiente, empleado_usuario) "
                       "VALUES (?, 40, 20, ?, ?, ?, 0, ?, 'ana')",
                       {fecha, credito ? "Abonos" : "Efectivo",
                        credito ? QVariant(qlonglong(1 + s % CLIENTES)) : QVariant(),
                        credito ? 10.0 : 40.0, credito ? 30.0 : 0.0});
            const qint64 venta = c.ultimo_id();
            for (int l = 0; l < 2; ++l)
                c.ejecutar("INSERT INTO venta_detalle (venta_id, variante_id, nombre_producto, "
                           "cantidad, unidad_venta, precio_unitario, costo_unitario, subtotal) "
                           "VALUES (?, ?, 'Producto', 2, 'pieza', 10, 5, 20)",
                           {venta, variantes[cual(azar)]});
        }
        c.commit();
    }

    // Draws ten lines from the caller's generator, so successive carts differ while the same seed
    // repeats the series. Quantities run 1, 2, 3, 1, ... and add up to 19 pieces, or 237.50 at
    // 12.5 each before any promotion. A variant may come up twice.
    QList<Registro> carrito(std::mt19937 &azar) const
    {
        std::uniform_int_distribution<int> cual(0, int(variantes.size()) - 1);
        QList<Registro> lineas;
        for (int i = 0; i < 10; ++i) {
            const int k = cual(azar);
            Registro r = Registro::object();
            r["variante_id"] = variantes[k];
            r["producto_id"] = producto_de[k];
            r["nombre"] = "Producto";
            r["variante_desc"] = "T";
            r["cantidad"] = 1 + i % 3;
            r["unidad"] = "pieza";
            r["precio_unitario"] = 12.5;
            r["costo_unitario"] = 5.0;
            r["categoria"] = a_std(QString("Cat %1").arg(k % 40));
            lineas << r;
        }
        return lineas;
    }
};

Tienda &tienda()
{
    // Filled on the first call and then shared, so sales recorded by one benchmark remain in the
    // history the other one sees.
    static Tienda t;
    return t;
}

void VentaDeDiezRenglones(benchmark::State &estado)
{
    // Fetched before the loop, where the clock is not yet running, so filling the shop is not
    // measured.
    Tienda &t = tienda();
    std::mt19937 azar(11);
    for (auto _ : estado) {
        estado.PauseTiming();
        const QList<Registro> c = t.carrito(azar);
        estado.ResumeTiming();
        benchmark::DoNotOptimize(t.db->registrar_venta(c, "Efectivo", "", 10000.0, "ana"));
    }
}
BENCHMARK(VentaDeDiezRenglones)->Unit(benchmark::kMillisecond);

// The same sale on credit: adds the customer's debt over its earlier sales and prior debts.
void VentaACreditoDeDiezRenglones(benchmark::State &estado)
{
    // Customer 1 starts with 200 credit sales owing 30 each, 6,000 in all. With 0.0 received
    // below, each new sale goes wholly to credit, far under the limit of 1.0e9.
    Tienda &t = tienda();
    std::mt19937 azar(13);
    for (auto _ : estado) {
        estado.PauseTiming();
        const QList<Registro> c = t.carrito(azar);
        estado.ResumeTiming();
        benchmark::DoNotOptimize(
            t.db->registrar_venta(c, "Abonos", "Cliente 1", 0.0, "ana", 0, t.cliente_con_limite));
    }
}
BENCHMARK(VentaACreditoDeDiezRenglones)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
