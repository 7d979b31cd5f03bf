#pragma once
// The program's start: one copy per database (or per register folder in remote-register mode),
// the database opened and brought up to date, the first run, the login, the cash shift, and then
// the main window and its event loop. Everything here runs on the interface thread before any
// other thread exists.
//
// Exit codes: 1 when another process holds the lock (or the start failed unexpectedly); 0 when
// the first run ended without an administrator, the login was cancelled or no shift was opened;
// else the event loop's own.

#include "database/fila.h"

#include <QString>
#include <QStringList>

class Database;
class QApplication;
class QWidget;

namespace app_qt {

inline constexpr QLatin1StringView BANDERA_TERMINAL{"--terminal"};
// The register's lock is taken for this file in the register folder; the file itself is never made.
inline constexpr QLatin1StringView BASE_DE_LA_TERMINAL{"terminal.db"};

// The whole start-up; returns the process's exit code.
int main(int argc, char **argv);

// Reading the arguments after the program's name: the flag anywhere selects remote-register
// mode; else the first argument that does not begin with "-" is the database path, or DB_PATH.
bool es_modo_terminal(const QStringList &argumentos);
QString ruta_de_la_base(const QStringList &argumentos);

// The first-run gate: true when the program may go on (an employee already existed, or the first
// administrator was just created), false when it must end.
bool estrenar(Database &db);

// The shift gate: true when a shift is open at the end (or it could not be asked), false when the
// employee refused to open one.
bool resolver_turno(Database &db, const Fila &empleado, QWidget *padre = nullptr);

// The remote-register start; returns the exit code.
int arrancar_como_terminal(QApplication &app);

} // namespace app_qt
