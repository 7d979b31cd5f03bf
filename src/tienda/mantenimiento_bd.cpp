/*
 * Checks, copies and swaps the shop's database file, words the warning for a damaged one, and
 * counts or deletes stored files. In an import, copiar_archivo can write to the path from
 * ruta_de_importacion, and reemplazar_bd then checks that copy, closes the connection, renames the
 * copy over the database and reopens it. Copying and swapping report failure by throwing
 * std::runtime_error with a text for the user, while falla_de_integridad returns its finding as
 * text. Emptying folders goes through archivos_de and leaves an audit entry.
 */
#include "tienda/mantenimiento_bd.h"

#include "database/archivo_ajeno.h"
#include "database/database.h"
#include "nucleo/rutas.h"
#include "tienda/respaldos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace mantenimiento {

namespace {

// Reads errno, so it must be called right after the failed system call, before another call can
// overwrite it.
QString motivo_del_sistema()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A rename is recorded in the folder, so the folder itself needs an fsync for the new name to
// survive a power cut. This is best effort: a folder that cannot be opened or synced raises no
// error.
void sincronizar_carpeta(const QString &carpeta)
{
    const int fd =
        ::open(QFile::encodeName(carpeta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

const QStringList &TABLAS_ESPERADAS()
{
    static const QStringList tablas = {QStringLiteral("ventas"), QStringLiteral("empleados"),
                                       QStringLiteral("productos")};
    return tablas;
}

// A list of pairs, unlike a map, keeps the entries in the order written here.
const QList<QPair<QString, QString>> &ETIQUETAS_HISTORIAL()
{
    static const QList<QPair<QString, QString>> etiquetas = {
        {QStringLiteral("ventas"), QStringLiteral("Ventas")},
        {QStringLiteral("venta_detalle"), QStringLiteral("Renglones de venta")},
        {QStringLiteral("abonos"), QStringLiteral("Abonos a ventas")},
        {QStringLiteral("deudas_iniciales"), QStringLiteral("Deudas de la libreta")},
        {QStringLiteral("abonos_deuda_inicial"), QStringLiteral("Abonos a esas deudas")},
        {QStringLiteral("correcciones_deuda"), QStringLiteral("Correcciones a esas deudas")},
        {QStringLiteral("recargas"), QStringLiteral("Recargas")},
        {QStringLiteral("pagos_servicio"), QStringLiteral("Pagos de servicios")},
        {QStringLiteral("devoluciones"), QStringLiteral("Devoluciones")},
        {QStringLiteral("devolucion_detalle"), QStringLiteral("Renglones de devolución")},
        {QStringLiteral("cfdis"), QStringLiteral("Facturas (CFDI)")},
        {QStringLiteral("cobros_terminal"), QStringLiteral("Cobros con terminal")},
        {QStringLiteral("turnos_caja"), QStringLiteral("Turnos de caja")},
        {QStringLiteral("movimientos_caja"), QStringLiteral("Movimientos de caja")},
        {QStringLiteral("movimientos_inventario"), QStringLiteral("Movimientos de inventario")},
        {QStringLiteral("auditoria"), QStringLiteral("Registros de auditoría")},
    };
    return etiquetas;
}

// Prefers the file the connection really has open, and falls back to the default path when that is
// empty or asking for it throws.
QString ruta_de(Database &db)
{
    try {
        const QString archivo = db.archivo_abierto();
        if (!archivo.isEmpty())
            return archivo;
    } catch (...) {
        // A closed or broken connection: the default file below.
    }
    return rutas::DB_PATH();
}

// An invalid moment means now. 5 March 2024 at 14:07:09 gives "20240305_140709", whose fixed width
// makes names with the same prefix sort by time.
QString marca_de_tiempo(const QDateTime &momento)
{
    const QDateTime t = momento.isValid() ? momento : QDateTime::currentDateTime();
    return t.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

QString nombre_de_exportacion(const QDateTime &momento)
{
    return QStringLiteral("velostra_backup_%1.db").arg(marca_de_tiempo(momento));
}

QString nombre_antes_de_borrar(const QDateTime &momento)
{
    return QStringLiteral("antes_de_borrar_historial_%1.db").arg(marca_de_tiempo(momento));
}

QStringList tablas_del_archivo(const QString &ruta)
{
    return archivo_ajeno::tablas(ruta);
}

// An empty result means the file passed. A database error while checking is returned as a finding
// too, so callers need to test only the text.
QString falla_de_integridad(const QString &ruta)
{
    try {
        // A few findings are enough to tell the file is damaged; the full list can be long.
        const QStringList hallazgos = archivo_ajeno::revision_rapida(ruta, 5);
        // Only a single "ok" row passes; a check that returns no rows counts as a failure.
        if (hallazgos == QStringList{QStringLiteral("ok")})
            return QString();
        return hallazgos.isEmpty() ? QStringLiteral("La revisión no dio resultado.")
                                   : hallazgos.join(QLatin1Char('\n'));
    } catch (const ErrorBaseDatos &e) {
        return e.mensaje();
    }
}

QString aviso_de_archivo_danado(const QString &falla, const QString &carpeta_respaldos)
{
    QStringList respaldos_;
    // The warning matters more than the backup hint, so a failed listing is treated as having no
    // backups.
    try {
        respaldos_ = respaldos::respaldos_ordenados(carpeta_respaldos);
    } catch (...) {
    }
    const QString respaldo =
        respaldos_.isEmpty()
            ? QStringLiteral("No hay respaldos automáticos en la carpeta \"respaldos\"; si "
                             "guardaste una copia en otro lugar, restáurala desde ahí.")
            : QStringLiteral("El respaldo más reciente es:\n%1\n\nCierra el sistema, copia ese "
                             "respaldo en lugar de la base de datos y vuelve a abrirlo.")
                  .arg(QDir::toNativeSeparators(QFileInfo(respaldos_.last()).absoluteFilePath()));
    // Both texts go in with one arg call, so a "%2" inside SQLite's findings is not taken for a
    // placeholder.
    return QStringLiteral("La base de datos de la tienda está dañada y no se va a usar, para no "
                          "perder ni estropear más información.\n\nSQLite encontró:\n%1\n\n%2")
        .arg(falla, respaldo);
}

// Every expected table must be present under its exact name; additional tables do not matter.
bool es_de_este_sistema(const QStringList &tablas)
{
    for (const QString &t : TABLAS_ESPERADAS()) {
        if (!tablas.contains(t))
            return false;
    }
    return true;
}

// The two paths must be different files, because opening destino empties it before the first read.
// Once destino is open, any failure detected here removes it, so a partial copy is not left to be
// mistaken for a whole one.
void copiar_archivo(const QString &origen, const QString &destino)
{
    QFile entrada(origen);
    if (!entrada.open(QIODevice::ReadOnly))
        throw std::runtime_error(entrada.errorString().toStdString());
    QFile salida(destino);
    if (!salida.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(salida.errorString().toStdString());
    // Always throws, so the code after a call to it does not run. The reason is built before the
    // call, while the error is still there to read; closing the file could clear it.
    auto fallar = [&](const QString &motivo) {
        salida.close();
        QFile::remove(destino);
        throw std::runtime_error(motivo.toStdString());
    };
    for (;;) {
        // Reads up to 1 MiB at a time, so memory use does not grow with the database. A file of
        // 2.5 MiB takes three reads with data and then an empty one.
        const QByteArray trozo = entrada.read(1 << 20);
        // An empty read means either the end of the file or an error, and only error() tells them
        // apart.
        if (trozo.isEmpty()) {
            if (entrada.error() != QFileDevice::NoError)
                fallar(entrada.errorString());
            break;
        }
        // A short write, as on a full disk, counts as a failure.
        if (salida.write(trozo) != trozo.size())
            fallar(salida.errorString());
    }
    // The order matters: flush passes Qt's own buffer to the system, and only then can fsync push
    // all of it to the disk.
    if (!salida.flush())
        fallar(salida.errorString());
    if (::fsync(salida.handle()) != 0)
        fallar(motivo_del_sistema());
    salida.close();
}

// The copy sits beside the database because rename cannot move a file from one file system to
// another.
QString ruta_de_importacion(const QString &ruta_bd)
{
    return ruta_bd + QStringLiteral(".importando");
}

// Takes over temporal, which ends up either renamed to destino or removed. When it throws, destino
// has not been replaced. A normal return means the swap is done, though db may still be closed if
// reopening failed.
void reemplazar_bd(Database &db, const QString &temporal, const QString &destino)
{
    // Nothing damaged is swapped in: the check runs on the very copy that would take its place.
    if (const QString falla = falla_de_integridad(temporal); !falla.isEmpty()) {
        QFile::remove(temporal);
        throw std::runtime_error(
            QStringLiteral("El archivo elegido está dañado:\n%1").arg(falla).toStdString());
    }
    db.close();
    // Undoes the attempt from here on: drops the copy, tries to reopen the old database and throws
    // the reason.
    auto fallar = [&](const QString &motivo) {
        QFile::remove(temporal);
        try {
            db.reabrir();
        } catch (...) {
            // Left closed; the caller tells the user to restart.
        }
        throw std::runtime_error(motivo.toStdString());
    };
    // With our connection closed, a journal beside the file belongs to another connection in the
    // middle of a write; once the file is swapped its rollback would land on the new data.
    for (const char *resto : {"-journal", "-wal"}) {
        if (QFileInfo::exists(destino + QLatin1String(resto)))
            fallar(QStringLiteral("Otra conexión está escribiendo en la base de datos en este "
                                  "momento."));
    }
    // rename(2) replaces the old file in one step: at no moment is there no database.
    if (std::rename(QFile::encodeName(temporal).constData(),
                    QFile::encodeName(destino).constData()) != 0)
        fallar(motivo_del_sistema());
    // Comes after the rename because it is the new folder entry that has to reach the disk.
    sincronizar_carpeta(QFileInfo(destino).absolutePath());
    // The copy is already in place, so an error here must not be reported as a failed import.
    try {
        db.reabrir();
    } catch (...) {
        // The next start opens (and migrates) the imported file.
    }
}

const QStringList &TABLAS_CON_EJEMPLOS()
{
    static const QStringList tablas = {QStringLiteral("clientes"),  QStringLiteral("paquetes"),
                                       QStringLiteral("productos"), QStringLiteral("proveedores"),
                                       QStringLiteral("servicios"), QStringLiteral("variantes")};
    return tablas;
}

// A table for which the database gives no count is left out, while one with a count of zero is
// still listed.
QList<EjemplosDeTabla> contar_datos_de_ejemplo(Database &db)
{
    QList<EjemplosDeTabla> conteo;
    for (const QString &tabla : TABLAS_CON_EJEMPLOS()) {
        if (const std::optional<qint64> filas = db.contar_ejemplos_activos(tabla))
            conteo.append({tabla, *filas});
    }
    return conteo;
}

qint64 facturas_timbradas(Database &db)
{
    return db.contar_facturas_timbradas();
}

// Built on each call, unlike the fixed lists above, so the paths are asked for again every time.
QStringList CARPETAS_A_DEPURAR()
{
    return {rutas::RESPALDOS_DIR(), rutas::TICKETS_DIR(), rutas::REPORTES_DIR()};
}

// A folder that does not exist gives its name and no files. The path must not end in a slash, or
// the name comes out empty.
ArchivosDeCarpeta archivos_de(const QString &carpeta)
{
    ArchivosDeCarpeta r;
    r.nombre = QFileInfo(carpeta).fileName();
    const QDir dir(carpeta);
    if (!dir.exists())
        return r;
    // Takes hidden files too, but neither subfolders nor symbolic links, so vaiciar_carpetas stays
    // within the folder's own files.
    const QFileInfoList lista =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &f : lista) {
        r.archivos.append(f.absoluteFilePath());
        r.bytes += f.size();
    }
    return r;
}

// Returns how many files were really deleted. One that cannot be removed is skipped without
// stopping the rest, and does not appear in the count or the audit entry.
int vaciar_carpetas(Database &db, const QStringList &carpetas, const QString &empleado_usuario)
{
    QStringList borrados;
    for (const QString &carpeta : carpetas) {
        for (const QString &archivo : archivos_de(carpeta).archivos) {
            if (QFile::remove(archivo))
                borrados.append(QFileInfo(archivo).fileName());
        }
    }
    // Nothing deleted means no audit entry. The entry gives the full count but at most 30 names,
    // so 45 deleted files show "45" and the first 30.
    if (!borrados.isEmpty())
        db.registrar_auditoria(empleado_usuario, QStringLiteral("DEPURAR_ARCHIVOS"),
                               QStringLiteral("respaldo"), std::nullopt,
                               QStringLiteral("Se eliminaron %1 archivo(s): %2")
                                   .arg(borrados.size())
                                   .arg(borrados.mid(0, 30).join(QStringLiteral(", "))));
    return int(borrados.size());
}

} // namespace mantenimiento
