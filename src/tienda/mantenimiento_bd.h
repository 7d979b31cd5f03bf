#pragma once
// The file side of the database maintenance menu: which file is open, checking and swapping in
// another database, what is left of the sample shop, the folders of saved files and their
// clean-up. No user interface here: the dialogs ask, this does.

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class Database;

namespace mantenimiento {

// The word typed to erase the history.
inline constexpr QLatin1StringView PALABRA_CONFIRMACION{"BORRAR"};

// Tables a file must have to be taken for a database of this system.
const QStringList &TABLAS_ESPERADAS();

// The operating-history tables with the label shown for each, in the order they are listed.
const QList<QPair<QString, QString>> &ETIQUETAS_HISTORIAL();

// The file the connection has open as its main database; the default database path when that
// cannot be asked or names no file.
QString ruta_de(Database &db);

// Local date and time as "%Y%m%d_%H%M%S" (now when not given).
QString marca_de_tiempo(const QDateTime &momento = QDateTime());
// "velostra_backup_<marca>.db": the name suggested for an export.
QString nombre_de_exportacion(const QDateTime &momento = QDateTime());
// "antes_de_borrar_historial_<marca>.db": the copy made before erasing the history. It does not
// start like the automatic backups, so their rotation never deletes it.
QString nombre_antes_de_borrar(const QDateTime &momento = QDateTime());

// The names of the tables in the file, read on a read-only connection (the file is never
// written). Throws ErrorBaseDatos with SQLite's reason when the file is not a readable database.
QStringList tablas_del_archivo(const QString &ruta);
// True when `tablas` holds every one of TABLAS_ESPERADAS.
bool es_de_este_sistema(const QStringList &tablas);

// What SQLite's quick check finds wrong in the file, read on a read-only connection (the file is
// never written): its first findings, one per line, or its reason when it cannot read the file at
// all. Empty when the file is sound.
QString falla_de_integridad(const QString &ruta);

// The sentence shown at the start when the shop's file is damaged: what was found and the newest
// automatic backup in the folder "respaldos" (`carpeta_respaldos`; the program's own when empty)
// to restore from, or that there is none.
QString aviso_de_archivo_danado(const QString &falla, const QString &carpeta_respaldos = QString());

// Copies `origen` byte for byte over `destino` (created or truncated) and forces it to disk.
// Throws std::runtime_error with the reason; a partial `destino` is deleted.
void copiar_archivo(const QString &origen, const QString &destino);

// The temporary name an import copies the chosen file to: the database path plus ".importando".
QString ruta_de_importacion(const QString &ruta_bd);

// Puts the file `temporal` in place of the database file `destino` and reopens `db` on it. A
// damaged `temporal` is refused first (deleted, `db` left open on its file, std::runtime_error).
// The connection is closed first and the file replaced by one rename. When the swap cannot be done
// the temporary file is deleted, `db` is opened again on the untouched old file, and
// std::runtime_error tells why. A failure to reopen after a good swap leaves `db` closed and is
// not an error: the file was replaced.
void reemplazar_bd(Database &db, const QString &temporal, const QString &destino);

// Tables known to hold sample rows, by name; only these are ever counted.
const QStringList &TABLAS_CON_EJEMPLOS();
struct EjemplosDeTabla
{
    QString tabla;
    qint64 filas = 0;
};
// For each known table the file really has with both columns `es_ejemplo` and `activo`, in
// order of name, its active sample rows. Database errors reach the caller.
QList<EjemplosDeTabla> contar_datos_de_ejemplo(Database &db);

// Stamped invoices ("timbrada") in the invoice log.
qint64 facturas_timbradas(Database &db);

// The folders "Depurar sistema" empties, in order: backups, tickets, reports.
QStringList CARPETAS_A_DEPURAR();
struct ArchivosDeCarpeta
{
    QString nombre;       // the folder's own name ("respaldos")
    QStringList archivos; // full paths of the regular files directly inside, by name
    qint64 bytes = 0;
};
// A missing folder has no files.
ArchivosDeCarpeta archivos_de(const QString &carpeta);
// Deletes every file of the folders (a file that cannot be deleted is skipped) and, when at least
// one went, writes the audit row DEPURAR_ARCHIVOS naming the first 30. Returns how many went.
int vaciar_carpetas(Database &db, const QStringList &carpetas,
                    const QString &empleado_usuario = QString());

} // namespace mantenimiento
