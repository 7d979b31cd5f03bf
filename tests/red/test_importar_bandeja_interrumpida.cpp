// A tray import killed (SIGKILL) at random moments and then imported again in full leaves the
// shop exactly as one uninterrupted import does: every balance to the cent, every operation
// recorded once.
#include "comun/comun_cuentas.h"
#include "red/importar_bandeja.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

using nlohmann::json;

namespace {

// The shop's state that an import changes, one line per fact, in a fixed order.
QStringList estado(const QString &ruta)
{
    Database db(ruta);
    QStringList l;
    // Each row becomes one line: the title, a space, then the fields joined with bars. A sale with
    // id 3 and 49.67 pending reads "venta 3|4967".
    const auto volcar = [&](const char *titulo, const QString &sql) {
        for (const Fila &f : db.conn->consultar(sql)) {
            QStringList campos;
            for (int i = 0; i < f.size(); ++i)
                campos << f.valor(i).toString();
            l << QString::fromLatin1(titulo) + QLatin1Char(' ') + campos.join(QLatin1Char('|'));
        }
    };
    // Money is rounded to whole cents before it is compared: a balance stored as 12.299999999 and
    // one stored as 12.3 both print 1230, so floating-point noise is no difference.
    volcar("venta",
           "SELECT id, CAST(ROUND(saldo_pendiente * 100) AS INTEGER) FROM ventas ORDER BY id");
    volcar("deuda", "SELECT id, cliente_id, CAST(ROUND(monto_original * 100) AS INTEGER),"
                    " CAST(ROUND(saldo_pendiente * 100) AS INTEGER), nota FROM deudas_iniciales"
                    " ORDER BY id");
    volcar("cliente", "SELECT id, nombre, telefono, direccion, activo FROM clientes ORDER BY id");
    // Payments are ordered by id but the id is not printed: the order of recording must match,
    // while gaps in the numbering do not matter.
    volcar("abono", "SELECT venta_id, CAST(ROUND(monto * 100) AS INTEGER), metodo_pago FROM abonos"
                    " ORDER BY id");
    volcar("abono_deuda", "SELECT deuda_id, CAST(ROUND(monto * 100) AS INTEGER), metodo_pago"
                          " FROM abonos_deuda_inicial ORDER BY id");
    volcar("correccion", "SELECT deuda_id, uuid, motivo FROM correcciones_deuda ORDER BY id");
    // entidad_id is compared as well, so rows that an import creates must end up with the same ids
    // as in the uninterrupted run.
    volcar("registro", "SELECT uuid, tipo, resultado, detalle, entidad_id FROM sync_operaciones"
                       " ORDER BY uuid");
    return l;
}

// The lines only one of the two states has, for a readable failure.
std::string diferencias(const QStringList &esperado, const QStringList &visto)
{
    QStringList d;
    for (const QString &l : esperado)
        if (!visto.contains(l))
            d << "falta: " + l;
    for (const QString &l : visto)
        if (!esperado.contains(l))
            d << "sobra: " + l;
    // Looking lines up misses duplicates: A, B against A, B, B has nothing missing and nothing
    // extra, and the count tells them apart.
    if (esperado.size() != visto.size())
        d << QStringLiteral("%1 renglones en vez de %2").arg(visto.size()).arg(esperado.size());
    return d.mid(0, 12).join('\n').toStdString();
}

// Tells how far an import got: zero means nothing is recorded yet, the size of the tray means it
// finished, and a number in between means it was cut halfway.
qint64 registradas(const QString &ruta)
{
    Database db(ruta);
    return db.conn->escalar("SELECT COUNT(*) FROM sync_operaciones").toLongLong();
}

// minuto counts from 09:00, so 34 gives 09:34 and 75 would give 10:15. The caller's uuid is fixed,
// which lets a tray sent again be matched with what is already recorded.
json op(const QString &tipo, const QString &uuid, json datos, int minuto)
{
    return json{{"tipo", a_std(tipo)},
                {"uuid", a_std(uuid)},
                {"fecha", a_std(QStringLiteral("2026-03-02 %1:%2:00")
                                    .arg(9 + minuto / 60, 2, 10, QLatin1Char('0'))
                                    .arg(minuto % 60, 2, 10, QLatin1Char('0')))},
                {"datos", std::move(datos)}};
}

class ImportacionInterrumpida : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(carpeta.isValid());
        base = carpeta.filePath("base.db");
        json ops = json::array();
        {
            // The block ends this connection before copia duplicates the file.
            Database db(base);
            for (int i = 0; i < 25; ++i) {
                // Ten digits, different for each customer: i = 1 gives 5510007919. The new
                // customers further down start with 33, so they share no phone with these.
                const QString tel =
                    QStringLiteral("55%1").arg(10000000 + i * 7919, 8, 10, QLatin1Char('0'));
                const qint64 c =
                    cuentas_prueba::cliente(db, QStringLiteral("Cliente %1").arg(i), tel);
                const qint64 v = cuentas_prueba::venta_a_credito(db, c, 100.00 + i * 1.37, 10.00,
                                                                 "2026-01-10 10:00:00");
                const qint64 d =
                    cuentas_prueba::deuda(db, c, 50.00 + i * 0.55, "2025-12-01", "Libreta");
                const QString k = QString::number(i);
                // Two payments on the sale (the second may not fit), one on the debt.
                ops.push_back(op("abono", "v1-" + k, {{"venta_id", v}, {"monto", 40.33 + i}}, i));
                ops.push_back(op("abono", "v2-" + k, {{"venta_id", v}, {"monto", 55.10}}, 30 + i));
                ops.push_back(op("abono_deuda", "d1-" + k, {{"deuda_id", d}, {"monto", 20.07}}, i));
                if (i % 3 == 0)
                    ops.push_back(op("cliente_modificado", "cm-" + k,
                                     {{"cliente_id", c},
                                      {"antes", {{"direccion", "Calle 5 #12"}}},
                                      {"direccion", a_std("Calle nueva " + k)}},
                                     i));
                // The correction follows the 20.07 payment in the tray, so an import in tray order
                // changes a debt that is already partly paid. "antes" repeats the amount and note
                // the debt was created with.
                if (i % 4 == 0)
                    ops.push_back(op("deuda_modificada", "dm-" + k,
                                     {{"deuda_id", d},
                                      {"antes", {{"monto", 50.00 + i * 0.55}, {"nota", "Libreta"}}},
                                      {"monto", 70.00 + i},
                                      {"nota", "Libreta y colores"},
                                      {"motivo", "Faltaban los colores"}},
                                     i));
            }
            for (int i = 0; i < 10; ++i) {
                const QString k = QString::number(i);
                const std::string tel =
                    a_std(QStringLiteral("33%1").arg(20000000 + i, 8, 10, QLatin1Char('0')));
                ops.push_back(op("cliente_nuevo", "cn-" + k,
                                 {{"nombre", a_std("Nuevo " + k)}, {"telefono", tel}}, i));
                ops.push_back(op("deuda_nueva", "dn-" + k,
                                 {{"nombre", a_std("Nuevo " + k)},
                                  {"telefono", tel},
                                  {"monto", 80.45 + i},
                                  {"nota", "Cuaderno de la calle"}},
                                 i));
                // The debt has no id until the import creates it, so its payment names it by uuid.
                // If a kill falls between the two, the next import must find the debt that the
                // earlier one made.
                ops.push_back(op("abono_deuda", "dp-" + k,
                                 {{"deuda_uuid", a_std("dn-" + k)}, {"monto", 30.15}}, 40 + i));
            }
        }
        datos = json{{"aparato", "Cobrador"}, {"corte", "2026-03-02 18:00"}, {"operaciones", ops}};
        // 25 customers with three payments each make 75, plus 9 address changes, 7 debt
        // corrections and 3 operations for each of 10 new customers: 121.
        operaciones = qint64(ops.size());
        bandeja = carpeta.filePath("bandeja.json");
        QFile f(bandeja);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(datos.dump()));
    }

    QString copia(const QString &nombre)
    {
        const QString ruta = carpeta.filePath(nombre);
        // QFile::copy does not overwrite, so a file left under this name has to go first.
        QFile::remove(ruta);
        EXPECT_TRUE(QFile::copy(base, ruta));
        return ruta;
    }

    void importar_aqui(const QString &ruta)
    {
        Database db(ruta);
        sincronizacion::importar_bandeja(db, datos, QStringLiteral("cobranza"));
    }

    // Starts the import in its own process; returns once it says it has begun.
    void arrancar(QProcess &p, const QString &ruta)
    {
        p.start(QStringLiteral(IMPORTAR_EN_PROCESO), {ruta, bandeja});
        ASSERT_TRUE(p.waitForStarted(10000));
        // The child's first output is the signal that it has begun. Without this wait, loading the
        // program would count as import time and more kills would land before the first operation.
        ASSERT_TRUE(p.waitForReadyRead(10000)) << p.readAllStandardError().toStdString();
    }

    QTemporaryDir carpeta;
    QString base, bandeja;
    json datos;
    qint64 operaciones = 0;
};

TEST_F(ImportacionInterrumpida, MatarloYVolverAImportarDejaTodoExacto)
{
    const QString ref = copia("referencia.db");
    importar_aqui(ref);
    const QStringList esperado = estado(ref);
    // Payments that do not fit must be recorded too: the count has to equal the whole tray,
    // because the rounds below use it to recognise a finished import.
    ASSERT_EQ(registradas(ref), operaciones);

    // One whole run of the process, to learn how long an import takes there.
    const QString entera = copia("entera.db");
    QElapsedTimer reloj;
    QProcess p;
    arrancar(p, entera);
    reloj.start();
    ASSERT_TRUE(p.waitForFinished(60000));
    // At least 5 ms, so the random pauses keep some spread when an import is nearly instant: 2 ms
    // measured gives pauses from 0 to 5.
    const qint64 duracion = std::max<qint64>(reloj.elapsed(), 5);
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(estado(entera) == esperado) << diferencias(esperado, estado(entera));

    int rondas = 0, a_medias = 0;
    QElapsedTimer total;
    total.start();
    while (rondas < 30 && total.elapsed() < 90000) {
        ++rondas;
        const QString ruta = copia(QStringLiteral("ronda%1.db").arg(rondas));
        // One or two kills in a row on the same file, then the import sent again.
        const int muertes = 1 + int(QRandomGenerator::global()->bounded(2));
        for (int m = 0; m < muertes; ++m) {
            QProcess hijo;
            arrancar(hijo, ruta);
            QThread::msleep(QRandomGenerator::global()->bounded(int(duracion) + 1));
            hijo.kill(); // SIGKILL
            // The process must be gone before the file is opened and counted, or the count could
            // still move.
            ASSERT_TRUE(hijo.waitForFinished(10000));
            const qint64 hechas = registradas(ruta);
            // Of 121 operations, 40 recorded counts as halfway, 0 or 121 does not. After a second
            // kill the number includes what the first run left.
            if (hechas > 0 && hechas < operaciones)
                ++a_medias;
        }
        // By now the file may hold none, some or all of the operations. The whole tray goes in
        // again, and what is already recorded must not be applied twice.
        importar_aqui(ruta);
        const QStringList visto = estado(ruta);
        ASSERT_TRUE(visto == esperado) << "ronda " << rondas << "\n"
                                       << diferencias(esperado, visto);
        QFile::remove(ruta);
    }
    // The 90 seconds can end the loop before 30 rounds; under 10 is too few to prove anything, so
    // that fails too.
    EXPECT_GE(rondas, 10);
    // The kills must have landed inside imports, not only before or after them.
    EXPECT_GE(a_medias, rondas / 3) << a_medias << " de " << rondas << " rondas a medias";
    std::cout << rondas << " rondas, " << a_medias << " muertes a media importación, " << duracion
              << " ms por importación\n";
}

} // namespace
