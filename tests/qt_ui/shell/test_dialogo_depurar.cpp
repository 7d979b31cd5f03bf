/*
 * Checks the system clean-up dialog: emptying the file folders, compacting the database and
 * deleting old audit rows. The fixture writes files of known size, so the totals shown can be
 * worked out by hand. Each action is run with a scripted refusal or cancel first and then
 * accepted, to show that backing out leaves files and audit rows alone. An accepted action must
 * refresh the labels and leave one audit row of its own, which the next count has to include.
 */
#include "qt_ui/comun/guion_de_modales.h"
#include "qt_ui/comun/tienda_ui.h"

#include "qt_ui/shell/dialogo_depurar_qt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace {

std::string s(const QString &t)
{
    return t.toStdString();
}

// The three folders in the order the dialog is expected to list them: backups, tickets, reports.
class ConCarpetas : public ConTiendaUi
{
protected:
    void SetUp() override
    {
        ConTiendaUi::SetUp();
        // The reports folder is named but never created here, so the dialog has to show a missing
        // folder as 0 files.
        carpetas = {sub("respaldos"), sub("tickets"), sub("reportes")};
        QDir().mkpath(carpetas[0]);
        QDir().mkpath(carpetas[1]);
        // 1048576 + 524288 = 1572864 bytes, which is 1.50 MB at 1048576 bytes per MB.
        escribir(carpetas[0] + "/velostra_respaldo_20260101_000000.db", 1048576);
        escribir(carpetas[0] + "/antes_de_borrar_historial_20260101_000000.db", 524288);
        // 1000 bytes are about 0.001 MB, so the label shows 0.00 although the file is counted.
        escribir(carpetas[1] + "/ticket_1.png", 1000);
    }
    // The failed assertion returns from this function only, which is why it returns void. The file
    // is closed on leaving, so its full size is on disk before a dialog measures it.
    static void escribir(const QString &ruta_, int bytes)
    {
        QFile f(ruta_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
    }
    // Counts by action name, which separates the row an operation leaves from rows written for
    // other reasons.
    qint64 filas_de_auditoria(const QString &accion)
    {
        return db->conn->escalar("SELECT COUNT(*) FROM auditoria WHERE accion = ?", {accion})
            .toLongLong();
    }

    QStringList carpetas;
    EmpleadoGetter admin = [] { return QStringLiteral("admin"); };
};

} // namespace

TEST_F(ConCarpetas, LoQueMuestra)
{
    // Two rows written before the dialog is built, to be found in its audit label.
    db->registrar_auditoria("admin", "PRUEBA", "sistema", std::nullopt, "uno");
    db->registrar_auditoria("admin", "PRUEBA", "sistema", std::nullopt, "dos");
    DialogoDepurar d(nullptr, *db, admin, carpetas);
    EXPECT_EQ(s(d.windowTitle()), "Depurar sistema");
    EXPECT_GE(d.minimumWidth(), 620);
    EXPECT_EQ(s(d.texto_archivos->text()),
              "respaldos: 2 archivo(s), 1.50 MB  ·  tickets: 1 archivo(s), 0.00 MB  ·  "
              "reportes: 0 archivo(s), 0.00 MB");
    // Same divisor and two decimals as the label. It is worked out from the file on disk, since
    // the size of the database is not fixed.
    const double megas = double(QFileInfo(ruta).size()) / 1048576.0;
    EXPECT_EQ(s(d.texto_bd->text()),
              s(QString("Tamaño actual del archivo: %1 MB").arg(megas, 0, 'f', 2)));
    EXPECT_EQ(s(d.texto_auditoria->text()), "2 registro(s) de auditoría guardados.");
    for (QPushButton *b : {d.boton_optimizar, d.boton_vaciar, d.boton_auditoria, d.boton_cerrar}) {
        EXPECT_GE(b->minimumHeight(), 36);
        EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
    }
}

TEST_F(ConCarpetas, VaciarLasCarpetas)
{
    DialogoDepurar d(nullptr, *db, admin, carpetas);
    {
        // The block ends this script before the next one is set up for the accepted run.
        GuionDeModales no({GuionDeModales::no()});
        d.boton_vaciar->click();
        EXPECT_EQ(s(no.vistos().first().texto),
                  "Se van a borrar 3 archivo(s) de respaldos, tickets y reportes.\n\nLos "
                  "respaldos borrados no se pueden recuperar. ¿Continuar?");
        // Declining must leave both backups in place.
        EXPECT_EQ(QDir(carpetas[0]).entryList(QDir::Files).size(), 2);
    }
    // The 3 files are two backups, one ticket and no reports. The copy taken before a history
    // erase goes too, not only the regular backups.
    GuionDeModales si({GuionDeModales::si(), GuionDeModales::aceptar()});
    d.boton_vaciar->click();
    ASSERT_EQ(si.vistos().size(), 2);
    EXPECT_EQ(s(si.vistos()[1].texto), "Se borraron 3 archivo(s).");
    EXPECT_EQ(s(d.texto_archivos->text()),
              "respaldos: 0 archivo(s), 0.00 MB  ·  tickets: 0 archivo(s), 0.00 MB  ·  "
              "reportes: 0 archivo(s), 0.00 MB");
    // One row after a refusal and an acceptance, so the refused attempt wrote none.
    EXPECT_EQ(filas_de_auditoria("DEPURAR_ARCHIVOS"), 1);
    EXPECT_EQ(s(db->listar_auditoria().first().texto("empleado_usuario")), "admin");

    // With the folders now empty a single notice appears and no confirmation, so one answer is
    // enough.
    GuionDeModales nada({GuionDeModales::aceptar()});
    d.boton_vaciar->click();
    EXPECT_EQ(s(nada.vistos().first().titulo), "Nada que borrar");
    EXPECT_EQ(s(nada.vistos().first().texto), "No hay archivos guardados en esas carpetas.");
    // Still one: an attempt with nothing to delete is not audited.
    EXPECT_EQ(filas_de_auditoria("DEPURAR_ARCHIVOS"), 1);
}

TEST_F(ConCarpetas, Optimizar)
{
    DialogoDepurar d(nullptr, *db, admin, carpetas);
    {
        GuionDeModales no({GuionDeModales::no()});
        d.boton_optimizar->click();
        EXPECT_EQ(s(no.vistos().first().titulo), "Optimizar base de datos");
    }
    // The declined attempt must not be recorded as done.
    EXPECT_EQ(filas_de_auditoria("OPTIMIZAR_BD"), 0);
    GuionDeModales si({GuionDeModales::si(), GuionDeModales::aceptar()});
    d.boton_optimizar->click();
    ASSERT_EQ(si.vistos().size(), 2);
    EXPECT_EQ(s(si.vistos()[1].texto), "La base de datos quedó compactada.");
    EXPECT_EQ(filas_de_auditoria("OPTIMIZAR_BD"), 1);
    // The only audit row is the one the operation has just written, and the label already includes
    // it.
    EXPECT_EQ(s(d.texto_auditoria->text()), "1 registro(s) de auditoría guardados.");
}

TEST_F(ConCarpetas, AuditoriaAntigua)
{
    // Inserted with raw SQL because the rows need dates of their own, years in the past.
    for (const char *fecha : {"2020-01-01 10:00:00", "2021-06-01 10:00:00"})
        db->conn->ejecutar("INSERT INTO auditoria (fecha, empleado_usuario, accion, entidad, "
                           "detalle) VALUES (?, 'admin', 'VIEJA', 'sistema', 'x')",
                           {QString::fromLatin1(fecha)});
    db->conn->commit();
    db->registrar_auditoria("admin", "RECIENTE", "sistema", std::nullopt, "y");
    DialogoDepurar d(nullptr, *db, admin, carpetas);

    {
        // Cancelling at the number of days ends the action there: no confirmation follows and the
        // two old rows and the recent one remain.
        GuionDeModales cancelado({GuionDeModales::cancelar()});
        d.boton_auditoria->click();
        EXPECT_EQ(s(cancelado.vistos().first().titulo), "Eliminar auditoría antigua");
    }
    EXPECT_EQ(db->contar_auditoria(), 3);

    // Three modals in order: the number of days, the confirmation that quotes it, and the closing
    // notice.
    GuionDeModales guion(
        {GuionDeModales::entero(30), GuionDeModales::si(), GuionDeModales::aceptar()});
    d.boton_auditoria->click();
    ASSERT_EQ(guion.vistos().size(), 3);
    EXPECT_EQ(s(guion.vistos()[1].texto),
              "Se van a borrar los registros de auditoría con más de 30 días.\n\nNo se pueden "
              "recuperar. ¿Continuar?");
    EXPECT_EQ(s(guion.vistos()[2].texto), "Se eliminaron los registros antiguos.");
    EXPECT_EQ(filas_de_auditoria("VIEJA"), 0);
    EXPECT_EQ(filas_de_auditoria("RECIENTE"), 1);
    EXPECT_EQ(filas_de_auditoria("ELIMINAR_AUDITORIA_ANTIGUA"), 1);
    // 3 rows, less the 2 old ones, plus the one that records the deletion, gives 2.
    EXPECT_EQ(s(d.texto_auditoria->text()), "2 registro(s) de auditoría guardados.");
}
