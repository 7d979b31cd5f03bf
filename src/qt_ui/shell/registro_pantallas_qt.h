#pragma once
// The screens the main window can host, by id. Each entry is a factory that gets what every
// screen is built with (the database, the user-name getter, the theme) plus the permission flags
// and the window's hooks that some screens take. A screen is added by giving its id a factory in
// registro_pantallas_qt.cpp; the window never changes for it. Ids without a screen yet get the
// placeholder page.
//
// Screens derive from PantallaBase or PantallaTabla; the helpers below reach their `refrescar()`
// and `oscuro` through either.

#include "qt_ui/kit/pantalla_base_qt.h"
#include "nucleo/registro.h"

#include <QString>
#include <functional>
#include <optional>

class Database;
class ServidorLan;

struct ArgumentosPantalla
{
    ArgumentosPantalla(Database &db, EmpleadoGetter empleado_getter, bool oscuro)
        : db(db), empleado_getter(std::move(empleado_getter)), oscuro(oscuro)
    {
    }

    Database &db;
    EmpleadoGetter empleado_getter;
    bool oscuro = false;
    bool es_admin = false;
    // The cashier's six flags (empty for an administrator, who is never limited).
    Registro permisos = Registro::object();
    // The catalogue changed: the checkout repeats its search, the counters are recounted.
    std::function<void()> al_cambiar_catalogo;
    std::function<void()> actualizar_contadores;
    // The checkout's after-sale hook: the new sale's number, or nothing after a return.
    std::function<void(std::optional<qint64>)> on_venta_realizada;
    // The phone server, for the phone page; may be null.
    ServidorLan *servidor_movil = nullptr;

    // Administrator, or the cashier's flag of that name is on.
    bool puede(const char *permiso) const;
};

using FabricaDePantalla = std::function<QWidget *(const ArgumentosPantalla &)>;

// The text of the page shown where a screen could not be built.
QString texto_de_pantalla_provisional();
// The text of the page of a screen this version does not have yet.
QString texto_de_pantalla_pendiente();

namespace registro_pantallas {

// Builds the screen of an id with its factory, or the placeholder page: saying the screen is not
// in this version yet for an id without one, the safety net for a factory that gave nothing.
// A failure of the factory is not caught.
QWidget *construir(const QString &id, const ArgumentosPantalla &argumentos);

// Puts another factory on an id (an empty one leaves the placeholder); returns the one it had.
FabricaDePantalla reemplazar(const QString &id, FabricaDePantalla fabrica);

} // namespace registro_pantallas

// The screen contract over both screen bases; widgets of neither kind are left alone.
void refrescar_pantalla(QWidget *pantalla);
// Whether building the screen already read what it shows: a prepared list screen, or a screen
// that says so.
bool leida_al_construirse(QWidget *pantalla);
void poner_oscuro_a_pantalla(QWidget *pantalla, bool oscuro);

// The placeholder page of a screen that is not built; it shows `texto` (the safety net's
// sentence when empty).
class PantallaProvisional : public PantallaBase
{
    Q_OBJECT
public:
    PantallaProvisional(Database &db, EmpleadoGetter empleado_getter, bool oscuro,
                        QWidget *padre = nullptr, const QString &texto = QString());
};
