/*
 * Writes timestamped copies of the shop's database into one folder, deletes the oldest ones, and
 * decides when a reminder about external copies is due. Creating a backup resolves the folder,
 * copies, and only then rotates; rotation relies on the sorted listing, which in turn relies on
 * the names sorting by time. The reminder is separate and keeps its state as a date in the
 * settings.
 */
#include "tienda/respaldos.h"

#include "database/database.h"
#include "nucleo/rutas.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

namespace respaldos {

namespace {

QString carpeta_de(const QString &carpeta)
{
    return carpeta.isEmpty() ? rutas::RESPALDOS_DIR() : carpeta;
}

QDateTime o_ahora(const QDateTime &ahora)
{
    return ahora.isValid() ? ahora : QDateTime::currentDateTime();
}

} // namespace

QString nombre_de_respaldo(const QDateTime &ahora)
{
    return PREFIJO + o_ahora(ahora).toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".db");
}

QString crear_respaldo(Database &db, int maximo, const QString &carpeta)
{
    const QString destino = carpeta_de(carpeta);
    if (!QDir().mkpath(destino))
        throw std::runtime_error(QStringLiteral("No se pudo crear la carpeta de respaldos %1.")
                                     .arg(destino)
                                     .toStdString());
    const QString ruta = QDir(destino).filePath(nombre_de_respaldo());
    // A failed copy throws here, before the rotation, so the older backups all stay.
    db.respaldar_a(ruta);
    if (maximo > 0)
        limpiar_respaldos_antiguos(maximo, destino);
    return ruta;
}

QString crear_respaldo_de(const QString &db_name, int maximo, const QString &carpeta)
{
    // The connection lasts until this function returns, so it is open for the whole copy and
    // closed also when the copy throws.
    Database propia(db_name);
    return crear_respaldo(propia, maximo, carpeta);
}

QStringList respaldos_ordenados(const QString &carpeta)
{
    QStringList rutas_;
    const QDir dir(carpeta_de(carpeta));
    const QFileInfoList archivos = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &f : archivos) {
        const QString nombre = f.fileName();
        if (nombre.startsWith(PREFIJO) && nombre.endsWith(QLatin1String(".db")) &&
            nombre.size() >= PREFIJO.size() + 3)
            rutas_.append(f.filePath());
    }
    // All paths share the folder and the prefix, so text order is decided by the fixed-width
    // timestamp: oldest first.
    std::sort(rutas_.begin(), rutas_.end());
    return rutas_;
}

void limpiar_respaldos_antiguos(int maximo, const QString &carpeta)
{
    if (maximo <= 0)
        return;
    try {
        const QStringList todos = respaldos_ordenados(carpeta);
        // With 23 backups and a maximum of 20, indexes 0, 1 and 2 go; with 20 or fewer the loop
        // does not run.
        for (qsizetype i = 0; i + maximo < todos.size(); ++i)
            QFile::remove(todos[i]); // held open elsewhere: left for the next rotation
    } catch (...) {
    }
}

bool toca_avisar_del_respaldo_externo(Database &db, const QDateTime &ahora)
{
    const QDateTime momento = o_ahora(ahora);
    const QString guardado = db.get_config(CLAVE_ULTIMO_AVISO, QString(QLatin1String("")));
    if (!guardado.isEmpty()) {
        // A date stored on the 1st gives 29 days on the 30th, still quiet, and 30 on the 31st, so
        // the reminder is due.
        const QDate fecha = QDate::fromString(guardado, QStringLiteral("yyyy-MM-dd"));
        // Whole days from that date's midnight to now: a part of a day does not count.
        if (fecha.isValid() && fecha.daysTo(momento.date()) < DIAS_ENTRE_AVISOS_EXTERNOS)
            return false;
    }
    db.set_config(CLAVE_ULTIMO_AVISO, momento.date().toString(QStringLiteral("yyyy-MM-dd")));
    return true;
}

} // namespace respaldos
