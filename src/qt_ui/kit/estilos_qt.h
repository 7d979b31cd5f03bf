#pragma once
// The application's look: the current appearance (system colour, table-header colours, zebra and
// font family, process-wide), the light and dark style sheet built from it, the style of action
// buttons, and the visual preferences kept in the settings table.
//
// A sheet set on a window or screen governs all its descendants: a change of theme or colour is
// carried out by building the sheet again and setting it again, never widget by widget.
//
// Label roles go by object name: `encabezado` (coloured header bar), `etiqueta` (field caption),
// `ayuda` (hint), `aviso` (warning), `cuenta` (a pale-blue box with a figure).

#include "nucleo/paleta.h"

#include <QString>

class Database;
class QWidget;

// The current appearance; every sheet or button style built after a change uses the new values.
QString PRIMARIO();
QString PRIMARIO_OSCURO();
QString ENCABEZADO_TABLA();
QString TEXTO_ENCABEZADO_TABLA();
QString ZEBRA();
// The family as the settings name it ("Segoe UI"); sheets write the installed family that
// stands for it (see fuentes.h).
// The ring around the button that has the keyboard focus, in both themes.
inline constexpr QLatin1StringView COLOR_FOCO{"#f9a825"};
QString FAMILIA();
inline constexpr QLatin1StringView FAMILIA_DE_FABRICA{"Segoe UI"};

// Font sizes in points and the widths of the navigation rail in pixels.
inline constexpr int PT_CHICA = 11;
inline constexpr int PT_BASE = 12;
inline constexpr int PT_CAMPO = 13;
inline constexpr int PT_MEDIANA = 14;
inline constexpr int ANCHO_RAIL = 240;
inline constexpr int ANCHO_RAIL_PLEGADO = 58;

// Settings keys of the two yes/no visual preferences.
inline constexpr QLatin1StringView CLAVE_TEMA{"tema_oscuro"};
inline constexpr QLatin1StringView CLAVE_MENU_PLEGADO{"menu_plegado"};

// The whole application sheet for the theme, from the current appearance.
QString hoja(bool oscuro = false);
// The sheet a dialog takes: the parent's own sheet when it has one, else the light sheet.
QString hoja_de(const QWidget *padre);

// The sheet of one action button; an empty `hover` keeps `fondo` under the mouse, an empty
// `borde` draws no outline. Disabled buttons are grey whatever their colours.
QString estilo_boton(const QString &fondo, const QString &color_texto = QStringLiteral("white"),
                     const QString &hover = QString(), const QString &borde = QString());

// Makes `color` (trimmed, not validated) the system colour and its darkening the dark shade;
// an empty text goes back to the factory pair. Returns the resulting PRIMARIO().
QString aplicar_color(const QString &color);
// Sets the four current values; each empty argument takes its factory value.
void aplicar_apariencia(const QString &encabezado = QString(),
                        const QString &texto_encabezado = QString(),
                        const QString &zebra = QString(), const QString &familia = QString());

// Read the saved choices and apply them; a database that cannot be read gives factory values.
void cargar_color_guardado(Database &db);
void cargar_apariencia(Database &db);

// Yes/no visual preferences: true only for a stored "1"; failures read as false and writes that
// fail are ignored.
bool preferencia_guardada(Database &db, const QString &clave);
void guardar_preferencia(Database &db, const QString &clave, bool valor);
bool tema_oscuro_guardado(Database &db);
void guardar_tema_oscuro(Database &db, bool oscuro);
bool menu_plegado_guardado(Database &db);
void guardar_menu_plegado(Database &db, bool plegado);

// The cash screen's colour: the saved `color_ventas_fondo`, or COLOR_VENTAS.
QString color_de_la_caja(Database &db);
QString color_del_rail(bool oscuro = false);
// Colour of a group title of the navigation rail: lightened in the dark theme.
QString color_de_seccion(const QString &color, bool oscuro = false);
