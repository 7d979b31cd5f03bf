#pragma once
// Automatic backups of the shop's file in the folder "respaldos", their rotation, and the reminder
// to copy them off this computer. No user interface: errors reach the caller, which decides how to
// tell the user (the silent periodic backup, the backup at exit).

#include <QDateTime>
#include <QLatin1String>
#include <QString>
#include <QStringList>

class Database;

namespace respaldos {

inline constexpr int INTERVALO_RESPALDO_PERIODICO_MS = 1200000; // 20 minutes
inline constexpr int MAXIMO_RESPALDOS = 20;
inline constexpr QLatin1String PREFIJO("velostra_respaldo_");
inline constexpr int DIAS_ENTRE_AVISOS_EXTERNOS = 30;
inline constexpr QLatin1String CLAVE_ULTIMO_AVISO("ultimo_aviso_respaldo_externo");

// "velostra_respaldo_%Y%m%d_%H%M%S.db" of the given local time (now when not given), so that the
// order of the names is the order of time.
QString nombre_de_respaldo(const QDateTime &ahora = QDateTime());

// Copies the open database into a new backup file (complete and checked before it takes its name;
// see Database::respaldar_a), then keeps only the newest `maximo` automatic backups (none deleted
// when `maximo` <= 0). Returns the new file's path. A folder that cannot be created or a copy that
// fails throws, and then nothing is rotated. `carpeta` empty means the program's backups folder.
QString crear_respaldo(Database &db, int maximo = MAXIMO_RESPALDOS,
                       const QString &carpeta = QString());
// The same, through a connection of its own to the file `db_name`, opened and closed here: for a
// thread other than the one that holds the shop's `Database`.
QString crear_respaldo_de(const QString &db_name, int maximo = MAXIMO_RESPALDOS,
                          const QString &carpeta = QString());

// The automatic backups in the folder (name "velostra_respaldo_" … ".db"), oldest first.
QStringList respaldos_ordenados(const QString &carpeta = QString());

// Deletes the oldest automatic backups beyond the newest `maximo`; a file that cannot be deleted
// is skipped. Never throws.
void limpiar_respaldos_antiguos(int maximo = MAXIMO_RESPALDOS, const QString &carpeta = QString());

// True when the reminder to copy the backups elsewhere is due (never given, an unreadable stored
// date, or 30 whole days since the stored date); then today's date is stored at once, before the
// caller shows it. Settings errors reach the caller.
bool toca_avisar_del_respaldo_externo(Database &db, const QDateTime &ahora = QDateTime());

} // namespace respaldos
