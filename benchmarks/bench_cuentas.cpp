// Opening the receivables window on a busy shop: 2,000 customers with 20,000 open accounts
// (credit sales and debts from the notebook), from the reads to the first painted rows.
#include "database/database.h"
#include "qt_ui/personas/cuentas_qt.h"

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int CLIENTES = 2000;
constexpr int CUENTAS_POR_CLIENTE = 10;

// Writes everything in one transaction, so the 22,000 inserts do not each pay for a commit.
void llenar(Database &db)
{
    db.conn->ejecutar_script("BEGIN");
    for (int c = 1; c <= CLIENTES; ++c) {
        db.conn->ejecutar("INSERT INTO clientes (nombre, telefono) VALUES (?, ?)",
                          {QStringLiteral("Cliente %1").arg(c),
                           QStringLiteral("55%1").arg(c, 8, 10, QLatin1Char('0'))});
        // Read before the inner loop, whose own inserts would change the last id.
        const qint64 id = db.conn->ultimo_id();
        for (int k = 0; k < CUENTAS_POR_CLIENTE; ++k) {
            // Months run from 01 to 10 and days from 01 to 28, so every date exists: customer 30
            // with k = 3 gets 2026-04-03.
            const QString fecha = QStringLiteral("2026-%1-%2 10:00:00")
                                      .arg(1 + k % 12, 2, 10, QLatin1Char('0'))
                                      .arg(1 + c % 28, 2, 10, QLatin1Char('0'));
            // Even k is a credit sale of 100 with 40 paid and 60 owed, odd k a notebook debt of 80
            // still unpaid; each customer owes 5 x 60 + 5 x 80 = 700.
            if (k % 2 == 0)
                db.conn->ejecutar(
                    "INSERT INTO ventas (fecha, total, costo_total, metodo_pago, cliente, cliente_id, "
                    "recibido, cambio, saldo_pendiente) VALUES (?, 100, 0, 'Abonos', ?, ?, 40, -60, 60)",
                    {fecha, QStringLiteral("Cliente %1").arg(c), id});
            else
                db.conn->ejecutar(
                    "INSERT INTO deudas_iniciales (cliente_id, monto_original, saldo_pendiente, fecha, "
                    "nota, capturada_en) VALUES (?, 80, 80, ?, 'cuaderno', ?)",
                    {id, fecha.left(10), fecha});
        }
    }
    db.conn->commit();
}

// Filling the database stays outside the loop; building, painting and destroying the window are
// all inside the measured time.
void AbrirCuentasPorCobrar(benchmark::State &estado)
{
    QTemporaryDir dir;
    Database db(dir.filePath("bench.db"));
    llenar(db);
    qint64 renglones = 0;
    for (auto _ : estado) {
        DialogoCuentasPorCobrar v(nullptr, db);
        v.show();
        // repaint() paints at once, while update() would wait for an event loop that never runs
        // here.
        v.tabla->viewport()->repaint();
        renglones += v.tabla->model()->rowCount();
    }
    // The sum over all openings is divided by the iterations, giving the rows of one window.
    estado.counters["clientes"] =
        benchmark::Counter(double(renglones), benchmark::Counter::kAvgIterations);
}
BENCHMARK(AbrirCuentasPorCobrar)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform when QApplication is constructed, so this must be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
