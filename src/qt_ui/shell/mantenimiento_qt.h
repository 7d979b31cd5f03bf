#pragma once
// The database operations of the administrators' menu "BD": export a copy, import another
// database in place of this one, remove the sample data. Each tells the user how it went in a
// box and returns whether it did its work. The clean-up and erase dialogs have their own files.

#include "tienda/mantenimiento_bd.h"
#include "qt_ui/kit/pantalla_base_qt.h"

#include <functional>

class Database;
class QWidget;

using mantenimiento::ruta_de;

// Save dialog, then a checked online copy of the open file. True when a copy was written.
bool exportar_bd(QWidget *padre, Database &db);

// Open dialog, a read-only check of the chosen file, confirmation, a copy beside the database,
// then `antes_de_cerrar` (stop whatever else uses the file: servers, timers), and the swap by one
// rename; `db` is then open on the imported file. True when the database was replaced: the
// caller then closes the main window at once.
bool importar_bd(QWidget *padre, Database &db, const std::function<void()> &antes_de_cerrar = {});

// Counts and confirms, then removes the active sample rows. True when it removed them; the
// caller then refreshes the screens.
bool eliminar_bd_ejemplo(QWidget *padre, Database &db, const EmpleadoGetter &empleado_getter = {});

// The acting user's name, or a null text (stored as no user) without a getter.
QString usuario_de(const EmpleadoGetter &empleado_getter);
