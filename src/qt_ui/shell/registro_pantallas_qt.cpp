#include "qt_ui/shell/registro_pantallas_qt.h"

#include "database/permisos.h"
#include "qt_ui/caja/caja_provisional_qt.h"
#include "qt_ui/kit/pantalla_tabla_qt.h"

#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

bool ArgumentosPantalla::puede(const char *permiso) const
{
    if (es_admin)
        return true;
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
    static QHash<QString, FabricaDePantalla> tabla{
        {QStringLiteral("ventas"),
         [](const ArgumentosPantalla &a) -> QWidget * {
             return new CajaProvisional(a.db, a.empleado_getter, a.oscuro, nullptr,
                                        texto_de_pantalla_pendiente());
         }},
        {QStringLiteral("inventario"), {}},
        {QStringLiteral("paquetes"), {}},
        {QStringLiteral("proveedores"), {}},
        {QStringLiteral("compras"), {}},
        {QStringLiteral("clientes"), {}},
        {QStringLiteral("empleados"), {}},
        {QStringLiteral("movimientos"), {}},
        {QStringLiteral("servicios"), {}},
        {QStringLiteral("promociones"), {}},
        {QStringLiteral("pagos_servicios"), {}},
        {QStringLiteral("recargas"), {}},
        {QStringLiteral("tickets"), {}},
        {QStringLiteral("reportes"), {}},
        {QStringLiteral("auditoria"), {}},
        {QStringLiteral("app_movil"), {}},
    };
    return tabla;
}

} // namespace

namespace registro_pantallas {

QWidget *construir(const QString &id, const ArgumentosPantalla &argumentos)
{
    const FabricaDePantalla fabrica = fabricas().value(id);
    if (!fabrica)
        return new PantallaProvisional(argumentos.db, argumentos.empleado_getter,
                                       argumentos.oscuro, nullptr, texto_de_pantalla_pendiente());
    if (QWidget *pantalla = fabrica(argumentos))
        return pantalla;
    return new PantallaProvisional(argumentos.db, argumentos.empleado_getter, argumentos.oscuro);
}

FabricaDePantalla reemplazar(const QString &id, FabricaDePantalla fabrica)
{
    FabricaDePantalla anterior = fabricas().value(id);
    fabricas().insert(id, std::move(fabrica));
    return anterior;
}

} // namespace registro_pantallas

void refrescar_pantalla(QWidget *pantalla)
{
    if (auto *base = qobject_cast<PantallaBase *>(pantalla))
        base->refrescar();
    else if (auto *lista = qobject_cast<PantallaTabla *>(pantalla))
        lista->refrescar();
}

void poner_oscuro_a_pantalla(QWidget *pantalla, bool oscuro)
{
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
    capa->addStretch(1);
    capa->addWidget(texto);
    capa->addStretch(2);
}
