/*
 * Holds the fixed tables behind the side navigation and the rules for reading them. VENTAS() and
 * GRUPOS() supply the entries, whose id is also the key for ayuda_de_pantalla() and whose `quien`
 * field is what puede_ver() judges. A new screen therefore needs its entry in a group and a help
 * text under the same id. The tables are built once and never change; what differs between
 * employees comes only from the arguments of puede_ver().
 */
#include "qt_ui/shell/navegacion_qt.h"

#include "database/permisos.h"

#include <QHash>

namespace {

// The literals hold accents and emoji as UTF-8 bytes; a Latin-1 conversion would turn each byte
// into a separate character.
QString s(const char *texto)
{
    return QString::fromUtf8(texto);
}

} // namespace

const EntradaNavegacion &VENTAS()
{
    // A function-local static is built on the first call and lives until the program ends, so the
    // returned reference can be kept.
    static const EntradaNavegacion ventas{s("ventas"), s("🛒 Caja"), QString()};
    return ventas;
}

const QList<GrupoNavegacion> &GRUPOS()
{
    // The braces fill the structs by position: id, label, icon, colour, entries, and within an
    // entry id, label, `quien`. Reordering the struct fields would silently shift these texts,
    // since nearly all are QString. Only "reportes" depends on a permission flag; the other
    // entries are open to all or reserved to administrators.
    static const QList<GrupoNavegacion> grupos{
        {s("catalogo"),
         s("Catálogo"),
         s("📦"),
         s("#1565c0"),
         {{s("inventario"), s("📦 Inventario"), QString()},
          {s("paquetes"), s("📚 Paquetes"), s(QUIEN_ADMIN)},
          {s("proveedores"), s("🚚 Proveedores"), s(QUIEN_ADMIN)},
          {s("compras"), s("📥 Compras"), s(QUIEN_ADMIN)}}},
        {s("personas"),
         s("Personas"),
         s("👥"),
         s("#00897b"),
         {{s("clientes"), s("👥 Clientes"), QString()},
          {s("empleados"), s("👤 Empleados"), s(QUIEN_ADMIN)}}},
        {s("cobros"),
         s("Cobros y servicios"),
         s("💳"),
         s("#6a4c93"),
         {{s("movimientos"), s("🔄 Entradas y Salidas"), QString()},
          {s("servicios"), s("🖨 Servicios"), QString()},
          {s("promociones"), s("🏷 Promociones"), QString()},
          {s("pagos_servicios"), s("💳 Pagos de servicios"), QString()},
          {s("recargas"), s("📱 Recargas"), QString()}}},
        {s("administracion"),
         s("Administración"),
         s("📊"),
         s("#8d6e63"),
         {{s("tickets"), s("🧾 Tickets"), QString()},
          {s("reportes"), s("📊 Reportes / Balance"), s("ver_reportes")},
          {s("auditoria"), s("🔍 Auditoría"), s(QUIEN_ADMIN)},
          {s("app_movil"), s("📱 Velostra Móvil"), s(QUIEN_ADMIN)}}},
    };
    return grupos;
}

QString ayuda_de_pantalla(const QString &id)
{
    static const QHash<QString, QString> ayudas{
        {s("ventas"), s("Cobrar: se busca el producto, se arma el ticket y se cierra la venta con "
                        "su método de pago y su cambio.")},
        {s("inventario"), s("El catálogo: altas y bajas, precios, existencias y las presentaciones "
                            "de cada producto.")},
        {s("paquetes"),
         s("Las listas escolares armadas: sus artículos y, si se quiere, un precio especial.")},
        {s("proveedores"),
         s("A quién se le compra. De aquí salen los costos y las listas de compra.")},
        {s("compras"), s("Meter mercancía: sube la existencia y guarda el costo con el que se "
                         "calcula la ganancia.")},
        {s("clientes"), s("Quién compra. Guarda su descuento, su saldo pendiente y todo lo que se "
                          "le ha vendido.")},
        {s("empleados"),
         s("Quién entra al sistema, con qué contraseña y qué puede hacer cada uno.")},
        {s("movimientos"), s("El dinero que entra y sale sin ser una venta: gastos del día, "
                             "retiros, pagos sueltos.")},
        {s("servicios"), s("Lo que se cobra sin ser un producto del inventario: copias, "
                           "impresiones, engargolados, con su precio por volumen.")},
        {s("promociones"),
         s("2x1, 3x2, descuentos y cambios de precio, cada uno con sus días y su vigencia.")},
        {s("pagos_servicios"), s("Cobrar recibos de luz, agua, teléfono y demás.")},
        {s("recargas"), s("Recargas de tiempo aire para celular.")},
        {s("tickets"), s("Las ventas ya hechas: buscar una, volver a imprimirla o hacer una "
                         "devolución.")},
        {s("reportes"), s("Cuánto entró, cuánto se ganó y en qué se fue: el balance del día o del "
                          "periodo que se pida.")},
        {s("auditoria"), s("Quién hizo qué y cuándo. Aquí queda lo que se borra, lo que se cambia "
                           "de precio y quién lo hizo.")},
        {s("app_movil"), s("El teléfono de la tienda: con la app se ven las existencias, se suma "
                           "lo que llega, se dan de alta productos y clientes, y se cobra.")},
    };
    // An id without a help text gives a null string instead of an error, so a misspelt key shows
    // up only as a missing tooltip.
    return ayudas.value(id);
}

bool puede_ver(const EntradaNavegacion &entrada, bool es_admin, const Registro &permisos)
{
    if (entrada.quien.isEmpty() || es_admin)
        return true;
    // Administrators have already returned above. Without this test "admin" would be looked up as
    // if it were a permission flag, and a record with such a key would open the entry.
    if (entrada.quien == QLatin1String(QUIEN_ADMIN))
        return false;
    // Permissions that were never loaded, such as a null record, hide the entry instead of showing
    // it.
    if (!permisos.is_object())
        return false;
    // A missing flag counts as off. For "reportes", {"ver_reportes": true} shows the entry and {}
    // hides it.
    const auto it = permisos.find(entrada.quien.toStdString());
    return it != permisos.end() && es_verdadero_json(*it);
}

QString icono_de_etiqueta(const QString &etiqueta)
{
    // "📦 Inventario" has its first space after the emoji and gives "📦"; "Catálogo" has no space
    // and comes back whole.
    const int espacio = etiqueta.indexOf(QLatin1Char(' '));
    const QString icono = (espacio < 0 ? etiqueta : etiqueta.left(espacio)).trimmed();
    if (!icono.isEmpty())
        return icono;
    // at(0) below needs at least one character. A label that starts with a space, such as " Caja",
    // gets past this test and yields that space.
    if (etiqueta.isEmpty())
        return QString();
    // A first character outside the basic plane takes two UTF-16 units.
    return etiqueta.left(etiqueta.at(0).isHighSurrogate() && etiqueta.size() > 1 ? 2 : 1);
}
