/*
 * Builds the widgets the main window hosts from a table that maps each screen id to a factory. The
 * table is made on first use and shared: construir reads it and reemplazar changes it, so a
 * replacement holds for later builds. The factories hand the fields of ArgumentosPantalla to the
 * screen constructors, asking puede() for the permission flags that some of them take. When a
 * factory is empty or gives no widget, a placeholder page is built instead, so construir does not
 * return null. The remaining helpers act on a finished widget by casting it to whichever of the
 * two screen bases it has.
 */
#include "qt_ui/shell/registro_pantallas_qt.h"

#include "database/permisos.h"
#include "qt_ui/caja/caja_qt.h"
#include "qt_ui/caja/mostrador_qt.h"
#include "qt_ui/caja/servicios_qt.h"
#include "qt_ui/catalogo/catalogo_qt.h"
#include "qt_ui/catalogo/compras_qt.h"
#include "qt_ui/catalogo/paquetes_qt.h"
#include "qt_ui/catalogo/promociones_qt.h"
#include "qt_ui/catalogo/proveedores_qt.h"
#include "qt_ui/kit/pantalla_tabla_qt.h"
#include "qt_ui/personas/empleados_qt.h"
#include "qt_ui/personas/personas_qt.h"
#include "qt_ui/reportes/administracion_qt.h"
#include "qt_ui/red/app_movil_qt.h"
#include "red/servidores_lan.h"
#include "qt_ui/reportes/tab_reportes_qt.h"

#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

bool ArgumentosPantalla::puede(const char *permiso) const
{
    // This test comes before the lookup because an administrator's flag object may be empty, and
    // an empty object denies everything.
    if (es_admin)
        return true;
    // A flag that is absent counts as denied, so a misspelt name in a factory hides the action
    // from cashiers without any error.
    const auto it = permisos.find(permiso);
    return it != permisos.end() && es_verdadero_json(*it);
}

QString texto_de_pantalla_provisional()
{
    return QStringLiteral(
        "Esta pantalla no se pudo construir. Es una red de seguridad: si aparece, "
        "hay un error en el sistema, no algo que falte por hacer.");
}

QString texto_de_pantalla_pendiente()
{
    return QStringLiteral("Esta pantalla todavía no está disponible en esta versión del sistema.");
}

namespace {

// Every screen id of the navigation and its factory. An empty factory is a screen that does not
// exist yet: its page is the placeholder.
QHash<QString, FabricaDePantalla> &fabricas()
{
    // Being local to the function, the table is built at the first call and not during program
    // start-up. It is returned by reference so that reemplazar edits this same object. QHash does
    // no locking and the factories create widgets, so use it from the GUI thread.
    static QHash<QString, FabricaDePantalla> tabla{
        {QStringLiteral("ventas"),
         [](const ArgumentosPantalla &a) -> QWidget * {
             // No parent is passed here, so whoever receives the widget must give it one or delete
             // it.
             return new TabVentas(a.db, a.empleado_getter, a.oscuro, a.on_venta_realizada);
         }},
        {QStringLiteral("inventario"),
         [](const ArgumentosPantalla &a) -> QWidget * {
             // The permissions are asked once, while building, and travel as plain booleans: a
             // later change of flags does not reach a screen already built. They are positional,
             // so their order must match the constructor's.
             return PantallaTabla::crear<TabInventario>(
                 a.db, a.empleado_getter, a.oscuro, a.puede("agregar_producto"),
                 a.puede("editar_precios"), a.puede("eliminar_producto"), a.al_cambiar_catalogo);
         }},
        {QStringLiteral("paquetes"),
         [](const ArgumentosPantalla &a) -> QWidget * {
             return PantallaTabla::crear<TabPaquetes>(a.db, a.empleado_getter, a.oscuro);
         }},
        {QStringLiteral("proveedores"),
         [](const ArgumentosPantalla &a) -> QWidget * {
             return PantallaTabla::crear<TabProveedores>(a.db, a.empleado_getter, a.oscuro,
                                                         a.al_cambiar_catalogo);
         }},
        {QStringLiteral("compras"),
         [](const ArgumentosPantalla &a) -> QWidget * {
             return new TabCompras(a.db, a.empleado_getter, a.oscuro, a.al_cambiar_catalogo);
         }},
        {QStringLiteral("clientes"),
         [](const ArgumentosPantalla &a) -> QWidget * {
             return PantallaTabla::crear<TabClientes>(a.db, a.empleado_getter, a.oscuro,
                                                      a.puede("eliminar_clientes"));
         }},
        {QStringLiteral("empleados"),
         [](const ArgumentosPantalla &a) -> QWidget * {
             return PantallaTabla::crear<TabEmpleados>(a.db, a.empleado_getter, a.oscuro);
         }},
        {QStringLiteral("movimientos"),
         [](const ArgumentosPantalla &a) -> QWidget * {
             return new TabMovimientos(a.db, a.empleado_getter, a.oscuro, a.al_cambiar_catalogo);
         }},
        {QStringLiteral("servicios"),
         [](const ArgumentosPantalla &a) -> QWidget * {
             return PantallaTabla::crear<TabServicios>(a.db, a.empleado_getter, a.oscuro);
         }},
        {QStringLiteral("promociones"),
         [](const ArgumentosPantalla &a) -> QWidget * {
             // This screen gets actualizar_contadores where others get al_cambiar_catalogo. Both
             // have the same type, so the compiler would not notice a swap.
             return new TabPromociones(a.db, a.empleado_getter, a.oscuro,
                                       a.puede("gestionar_promociones"), a.actualizar_contadores);
         }},
        {QStringLiteral("pagos_servicios"),
         [](const ArgumentosPantalla &a) -> QWidget * {
             return new TabPagosServicios(a.db, a.empleado_getter, a.oscuro);
         }},
        {QStringLiteral("recargas"),
         [](const ArgumentosPantalla &a) -> QWidget * {
             return new TabRecargas(a.db, a.empleado_getter, a.oscuro);
         }},
        {QStringLiteral("tickets"),
         [](const ArgumentosPantalla &a) -> QWidget * {
             return PantallaTabla::crear<TabHistorial>(a.db, a.empleado_getter, a.oscuro);
         }},
        {QStringLiteral("reportes"),
         [](const ArgumentosPantalla &a) -> QWidget * {
             return new TabReportes(a.db, a.empleado_getter, a.oscuro);
         }},
        {QStringLiteral("auditoria"),
         [](const ArgumentosPantalla &a) -> QWidget * {
             return PantallaTabla::crear<TabAuditoria>(a.db, a.empleado_getter, a.oscuro);
         }},
        {QStringLiteral("app_movil"),
         [](const ArgumentosPantalla &a) -> QWidget * {
             // The phone server may be null, and then the page gets a null pointer too. It is also
             // the one screen here that takes no user-name getter.
             return new TabAppMovil(a.db, a.servidor_movil ? a.servidor_movil->movil() : nullptr,
                                    a.oscuro);
         }},
    };
    return tabla;
}

} // namespace

namespace registro_pantallas {

QWidget *construir(const QString &id, const ArgumentosPantalla &argumentos)
{
    // value() gives an empty function for an unknown id, so that case and an id registered with an
    // empty factory take the same branch. It is also a copy, which stays valid if the factory
    // itself calls reemplazar while running.
    const FabricaDePantalla fabrica = fabricas().value(id);
    if (!fabrica)
        return new PantallaProvisional(argumentos.db, argumentos.empleado_getter,
                                       argumentos.oscuro, nullptr, texto_de_pantalla_pendiente());
    if (QWidget *pantalla = fabrica(argumentos))
        return pantalla;
    // Reached when the factory returned null. Leaving out the text makes the constructor choose
    // the safety net's sentence instead of the "not available yet" one.
    return new PantallaProvisional(argumentos.db, argumentos.empleado_getter, argumentos.oscuro);
}

FabricaDePantalla reemplazar(const QString &id, FabricaDePantalla fabrica)
{
    // Read before the insert, which overwrites the entry. Passing the returned factory back
    // restores the earlier state; for an id that had none it is empty, which construir treats like
    // a missing id.
    FabricaDePantalla anterior = fabricas().value(id);
    fabricas().insert(id, std::move(fabrica));
    return anterior;
}

} // namespace registro_pantallas

void refrescar_pantalla(QWidget *pantalla)
{
    // qobject_cast gives null for a null pointer as well as for a foreign type, so both fall
    // through without effect.
    if (auto *base = qobject_cast<PantallaBase *>(pantalla))
        base->refrescar();
    else if (auto *lista = qobject_cast<PantallaTabla *>(pantalla))
        lista->refrescar();
}

bool leida_al_construirse(QWidget *pantalla)
{
    // The two bases answer differently: this one through a flag the screen sets, the list screens
    // through preparada().
    if (auto *base = qobject_cast<PantallaBase *>(pantalla))
        return base->leida_al_construir;
    if (auto *lista = qobject_cast<PantallaTabla *>(pantalla))
        return lista->preparada();
    return false;
}

void poner_oscuro_a_pantalla(QWidget *pantalla, bool oscuro)
{
    // Only the field changes; nothing here restyles or repaints the widget.
    if (auto *base = qobject_cast<PantallaBase *>(pantalla))
        base->oscuro = oscuro;
    else if (auto *lista = qobject_cast<PantallaTabla *>(pantalla))
        lista->oscuro = oscuro;
}

PantallaProvisional::PantallaProvisional(Database &db, EmpleadoGetter empleado_getter, bool oscuro,
                                         QWidget *padre, const QString &texto_de_la_pagina)
    : PantallaBase(db, std::move(empleado_getter), oscuro, padre)
{
    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(40, 40, 40, 40);
    auto *texto = new QLabel(
        texto_de_la_pagina.isEmpty() ? texto_de_pantalla_provisional() : texto_de_la_pagina, this);
    texto->setObjectName(QStringLiteral("ayuda"));
    texto->setWordWrap(true);
    texto->setAlignment(Qt::AlignCenter);
    // The free height is split 1 to 2, which places the text above the middle: with 300 pixels to
    // spare, 100 go above it and 200 below.
    capa->addStretch(1);
    capa->addWidget(texto);
    capa->addStretch(2);
}
