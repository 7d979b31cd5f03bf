/*
 * Checks the automatic backups: their names, that a copy is whole even while another connection
 * writes, which old ones rotation deletes, and when the reminder for an external backup is due.
 * crear_respaldo copies the database and then rotates, so the limit passed to it decides what
 * remains. Listing and rotation go by file name, which lets one-byte files stand in for old
 * backups. The threaded tests give the second connection its own Database on the same path.
 */
#include "tienda/respaldos.h"

#include "comun/comun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <atomic>
#include <thread>

namespace {

class Respaldos : public ConBaseDatos
{
protected:
    void SetUp() override
    {
        ConBaseDatos::SetUp();
        carpeta_respaldos = carpeta.filePath(QStringLiteral("respaldos"));
    }
    void archivo(const QString &nombre)
    {
        QDir().mkpath(carpeta_respaldos);
        QFile f(QDir(carpeta_respaldos).filePath(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    QStringList nombres() const
    {
        return QDir(carpeta_respaldos).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Puts i in the seconds of a 2020 timestamp: viejo(7) is velostra_respaldo_20200101_000007.db.
    // Up to 59 the names are valid times, sort in the order of i and are older than a backup made
    // now.
    static QString viejo(int i)
    {
        return QStringLiteral("velostra_respaldo_20200101_0000%1.db")
            .arg(i, 2, 10, QLatin1Char('0'));
    }

    QString carpeta_respaldos;
};

QStringList tablas_de(Conexion &c)
{
    QStringList t;
    for (const Fila &f : c.consultar("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                     "name NOT LIKE 'sqlite_%' ORDER BY name"))
        t.append(f.texto("name"));
    return t;
}

// integrity_check answers with the single row ok when the file is sound and with a row per problem
// otherwise; joining them shows the reported problems in the failure message.
QString revision_de(Conexion &c)
{
    QStringList r;
    for (const Fila &f : c.consultar("PRAGMA integrity_check"))
        r.append(f.valor(0).toString());
    return r.join(';');
}

TEST(NombreDeRespaldo, LlevaLaFechaYHoraLocal)
{
    EXPECT_EQ(respaldos::nombre_de_respaldo(QDateTime(QDate(2026, 3, 15), QTime(14, 25, 1))),
              "velostra_respaldo_20260315_142501.db");
    EXPECT_TRUE(QRegularExpression("^velostra_respaldo_\\d{8}_\\d{6}\\.db$")
                    .match(respaldos::nombre_de_respaldo())
                    .hasMatch());
}

TEST_F(Respaldos, UnRespaldoTomadoMientrasOtraConexionEscribeEsCompletoYCoherente)
{
    std::atomic<bool> parar{false};
    std::atomic<int> escrituras{0};
    std::thread escritor([&] {
        Database otra(ruta);
        while (!parar) {
            // Two rows per transaction: a consistent copy always holds both or neither.
            UnidadDeTrabajo u(otra);
            u.cur().ejecutar("INSERT INTO movimientos_caja (fecha, tipo, monto, concepto) "
                             "VALUES ('2026-01-01 10:00:00', 'ENTRADA', 10, 'prueba')");
            otra._registrar_auditoria(u.cur(), "otra", "PRUEBA", "sistema", std::nullopt, "par");
            u.commit();
            // Raised after the commit, so waiting for 20 means that at least 20 pairs are in the
            // file when the first copy starts.
            ++escrituras;
            // A shop writes in bursts, not in a closed loop: leave the file a breath between
            // transactions so the copy can take its read lock.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    while (escrituras < 20)
        std::this_thread::yield();
    QStringList hechos;
    try {
        for (int i = 0; i < 3; ++i)
            hechos.append(respaldos::crear_respaldo(*db, 0, carpeta_respaldos));
    } catch (const std::exception &e) {
        // The thread has to be stopped and joined before FAIL returns, since destroying a joinable
        // std::thread ends the whole program.
        parar = true;
        escritor.join();
        FAIL() << e.what();
    }
    parar = true;
    escritor.join();

    const QStringList originales = tablas_de(*db->conn);
    // Pins the number of tables in the schema; adding one means changing this figure.
    ASSERT_EQ(originales.size(), 36);
    for (const QString &r : hechos) {
        ASSERT_TRUE(QFileInfo::exists(r)) << r.toStdString();
        EXPECT_TRUE(respaldos::respaldos_ordenados(carpeta_respaldos).contains(r));
        Conexion copia(r);
        EXPECT_EQ(tablas_de(copia), originales);
        EXPECT_EQ(revision_de(copia), "ok");
        const qint64 movimientos =
            copia.escalar("SELECT COUNT(*) FROM movimientos_caja").toLongLong();
        // Rules out two equal zeros. Each committed pair adds one to both counts, so a copy
        // holding half a transaction would leave them apart.
        EXPECT_GT(movimientos, 0);
        EXPECT_EQ(
            copia.escalar("SELECT COUNT(*) FROM auditoria WHERE accion = 'PRUEBA'").toLongLong(),
            movimientos);
    }
    // Only finished backups are in the folder.
    for (const QString &n : nombres())
        EXPECT_TRUE(n.endsWith(".db")) << n.toStdString();
}

TEST_F(Respaldos, ElRespaldoEsperaAQueOtraConexionSuelteElArchivo)
{
    std::atomic<bool> tomado{false};
    std::thread otra_conexion([&] {
        Database otra(ruta);
        otra.conn->ejecutar_script("BEGIN EXCLUSIVE");
        otra.conn->ejecutar("INSERT INTO config (clave, valor) VALUES ('de_la_otra', '1')");
        // Set once the exclusive lock is held and the row is inserted but not committed, so the
        // backup starts against a locked file. Finding de_la_otra in the copy shows it waited for
        // the commit.
        tomado = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        otra.conn->commit();
    });
    while (!tomado)
        std::this_thread::yield();
    const QString r = respaldos::crear_respaldo(*db, 20, carpeta_respaldos);
    otra_conexion.join();
    Conexion copia(r);
    EXPECT_EQ(revision_de(copia), "ok");
    EXPECT_EQ(copia.escalar("SELECT valor FROM config WHERE clave = 'de_la_otra'").toString(), "1");
}

TEST_F(Respaldos, ElRespaldoVeintiunoBorraElMasViejoYNoTocaOtrosArchivos)
{
    for (int i = 0; i < 20; ++i)
        archivo(viejo(i));
    // The third name shares the prefix of automatic backups but has no timestamp, and the second
    // is dated before all the others, so neither prefix nor age alone may decide a deletion.
    const QStringList ajenos = {"antes_de_borrar_historial_20260101_120000.db",
                                "velostra_backup_20190101_000000.db", "velostra_respaldo_nota.txt",
                                "notas.txt"};
    for (const QString &n : ajenos)
        archivo(n);

    // 20 old files plus the new one make 21, one above the limit, so viejo(0) is deleted and
    // viejo(1) becomes the oldest.
    const QString nuevo = respaldos::crear_respaldo(*db, 20, carpeta_respaldos);
    const QStringList quedan = respaldos::respaldos_ordenados(carpeta_respaldos);
    ASSERT_EQ(quedan.size(), 20);
    EXPECT_EQ(QFileInfo(quedan.first()).fileName(), viejo(1)); // the oldest went
    EXPECT_EQ(quedan.last(), nuevo);
    for (const QString &n : ajenos)
        EXPECT_TRUE(nombres().contains(n)) << n.toStdString();

    // However hard the rotation, files not named like automatic backups stay.
    respaldos::limpiar_respaldos_antiguos(1, carpeta_respaldos);
    EXPECT_EQ(respaldos::respaldos_ordenados(carpeta_respaldos), QStringList{nuevo});
    for (const QString &n : ajenos)
        EXPECT_TRUE(nombres().contains(n)) << n.toStdString();
}

TEST_F(Respaldos, ConMaximoCeroNoSeBorraNinguno)
{
    for (int i = 0; i < 25; ++i)
        archivo(viejo(i));
    // Zero and negative limits both mean no rotation: 25 files plus the new one stay at 26.
    respaldos::crear_respaldo(*db, 0, carpeta_respaldos);
    respaldos::limpiar_respaldos_antiguos(-3, carpeta_respaldos);
    EXPECT_EQ(respaldos::respaldos_ordenados(carpeta_respaldos).size(), 26);
}

TEST_F(Respaldos, ListaSoloLosRespaldosAutomaticosDelMasViejoAlMasNuevo)
{
    // The later date is created first, so the expected order has to come from the names and not
    // from creation order. The .parcial-1f name does not end in .db and is left out.
    archivo("velostra_respaldo_20260102_000000.db");
    archivo("velostra_respaldo_20251231_235959.db");
    archivo("antes_de_borrar_historial_20260101_120000.db");
    archivo("velostra_respaldo_20260101_000000.db.parcial-1f");
    const QStringList r = respaldos::respaldos_ordenados(carpeta_respaldos);
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(QFileInfo(r[0]).fileName(), "velostra_respaldo_20251231_235959.db");
    EXPECT_EQ(QFileInfo(r[1]).fileName(), "velostra_respaldo_20260102_000000.db");
    EXPECT_TRUE(respaldos::respaldos_ordenados(carpeta.filePath("no_existe")).isEmpty());
}

TEST_F(Respaldos, UnRespaldoFallidoNoDejaArchivoNiRota)
{
    for (int i = 0; i < 21; ++i)
        archivo(viejo(i));
    // A closed connection makes the copy fail. With 21 files and a limit of 20, rotation would
    // delete one if it ran, so 21 left shows that a failed copy never reaches it.
    db->close();
    EXPECT_ANY_THROW(respaldos::crear_respaldo(*db, 20, carpeta_respaldos));
    EXPECT_EQ(nombres().size(), 21); // nothing rotated, nothing added
}

TEST_F(Respaldos, UnaCarpetaImposibleLlegaAlLlamador)
{
    QFile estorbo(carpeta_respaldos);
    ASSERT_TRUE(estorbo.open(QIODevice::WriteOnly));
    estorbo.close();
    EXPECT_ANY_THROW(respaldos::crear_respaldo(*db, 20, carpeta_respaldos));
}

TEST_F(Respaldos, ElAvisoDelRespaldoExternoCadaTreintaDias)
{
    // With 20 May as today, 21 April is 9 days to the end of its month plus 20, or 29, and 20
    // April is 30, the first that is due.
    const QDateTime ahora(QDate(2026, 5, 20), QTime(9, 30, 0));
    const struct
    {
        const char *guardado; // nullptr: never stored
        bool toca;
    } casos[] = {
        {nullptr, true},       {"", true},
        {"2026-04-21", false},                        // 29 days
        {"2026-04-20", true},                         // 30 days
        {"2026-01-01", true},  {"20/04/2026", true},  // unreadable: as if never reminded
        {"no es fecha", true}, {"2026-05-25", false}, // in the future: waits for 30 days after it
        {"2026-05-20", false},
    };
    for (const auto &c : casos) {
        // Deleting the row is what makes the nullptr case one with nothing stored; it also clears
        // the date the previous case may have saved.
        db->conn->ejecutar("DELETE FROM config WHERE clave = ?",
                           {QString(respaldos::CLAVE_ULTIMO_AVISO)});
        db->conn->commit();
        if (c.guardado)
            db->set_config(respaldos::CLAVE_ULTIMO_AVISO, QString::fromUtf8(c.guardado));
        EXPECT_EQ(respaldos::toca_avisar_del_respaldo_externo(*db, ahora), c.toca)
            << (c.guardado ? c.guardado : "(nada)");
        // A positive answer also stores today's date, which restarts the count. A negative one
        // must leave the stored value as it was, even a date in the future.
        const QString queda = db->get_config(respaldos::CLAVE_ULTIMO_AVISO, "(nada)");
        EXPECT_EQ(queda, c.toca ? QStringLiteral("2026-05-20")
                                : QString::fromUtf8(c.guardado ? c.guardado : "(nada)"));
        EXPECT_FALSE(db->conn->en_transaccion());
    }
    // Asked twice in a row: yes, then no.
    db->set_config(respaldos::CLAVE_ULTIMO_AVISO, "");
    EXPECT_TRUE(respaldos::toca_avisar_del_respaldo_externo(*db));
    EXPECT_FALSE(respaldos::toca_avisar_del_respaldo_externo(*db));
}

} // namespace
