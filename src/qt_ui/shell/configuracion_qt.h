#pragma once
// The main window's menu bar: every setting, maintenance task, device and information page of
// the system. Administrators get "Configuración" with its four submenus; everyone gets "Ver".
// After some dialogs close, the menu has the window show the change at once (refresh the
// screens, repaint, reread the business name).

#include "qt_ui/kit/pantalla_base_qt.h"

#include <QList>
#include <QString>
#include <utility>

class Database;
class QMenuBar;
class QWidget;
class VentanaPrincipal;

namespace configuracion_qt {

// Set (true) on the main window just before the menu closes it after a database import: the
// window's close handler lets it go without the exit checks, the cash count and the exit backup,
// since the data they would read is no longer the data the session worked on.
inline constexpr char PROPIEDAD_BD_IMPORTADA[] = "bd_importada";

// Name of a window operation, invoked when the window has it, that stops its LAN servers.
inline constexpr char OPERACION_APAGAR_SERVIDORES[] = "apagar_servidores()";

// UTF-8.
inline constexpr char NO_DISPONIBLE[] = "Esta opción todavía no está disponible en esta versión.";

// The box of an entry whose dialog this version does not have yet.
void no_disponible(QWidget *padre, const QString &titulo);

// Calls refrescar() of every screen of the window, in build order; a screen that fails is
// skipped and the next one still refreshed.
void refrescar_pantallas(VentanaPrincipal &ventana);

// The screens a keyboard shortcut may open: one per page of the window's stack that carries a
// screen id, in stack order, as ("tab:<id>", the window's label of the id).
QList<std::pair<QString, QString>> destinos_de_atajos(VentanaPrincipal &ventana);

// What a database import stops before the file is swapped: the window's LAN servers (when it has
// the operation) and every timer the window owns, so nothing touches the file meanwhile.
void detener_para_importar(VentanaPrincipal &ventana);

// Builds the menus on `barra`, or on the window's own menu bar when it has one, or on a new menu
// bar owned by the window; returns the bar (the window places it at the top of its layout).
QMenuBar *armar_menu(VentanaPrincipal &ventana, Database &db, bool es_admin,
                     EmpleadoGetter empleado_getter, QMenuBar *barra = nullptr);
// The same for the window's own employee and database.
QMenuBar *armar_menu(VentanaPrincipal &ventana, QMenuBar *barra = nullptr);

} // namespace configuracion_qt
