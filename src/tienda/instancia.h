#pragma once
// Only one copy of the program works on one database: an exclusive lock on the ".lock" file
// beside it, held by an open descriptor until the process ends.

#include <QString>

namespace instancia {

// The database path with the extension of its last component replaced by ".lock".
QString ruta_del_candado(const QString &ruta_db);

// Takes the lock for that database. False only when another process holds it; any other failure
// (read-only folder, a file that cannot be created) admits the start. Never throws.
bool adquirir(const QString &ruta_db);

// Releases the lock (the program itself relies on the process end).
void soltar();

} // namespace instancia
