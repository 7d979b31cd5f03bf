#pragma once
// Reads of a database file that is not the one open as the shop's: a file chosen for an import,
// or the shop's own file checked before it is opened. Each read opens the file read-only on a
// connection of its own and closes it on every way out; a failure throws ErrorBaseDatos.

#include <QString>
#include <QStringList>

namespace archivo_ajeno {

// The names of the file's tables.
QStringList tablas(const QString &ruta);
// SQLite's quick check, at most `hallazgos` findings; a sound file answers just "ok".
QStringList revision_rapida(const QString &ruta, int hallazgos);

} // namespace archivo_ajeno
