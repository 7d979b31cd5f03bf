/*
 * Decides what happens to a sale's cart between the search box and the total: what Enter picks,
 * whether stock allows it, which line grows or is appended, and what the whole comes to. The cart
 * is a plain list of records passed in by the caller, and nothing is remembered here between
 * calls. Stock checks and package planning only read the cart, while the adding functions change
 * it without checking stock, so the check has to come first. Service lines are repriced after each
 * quantity change, because their price is looked up by quantity.
 */
#include "caja/caja_comun.h"

#include "database/database.h"
#include "database/funciones.h"
#include "database/utilidades.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "nucleo/unidades.h"

#include <algorithm>
#include <cmath>

namespace caja_comun {

namespace {

// Empty text is not a number, so it returns false; without that test all_of would be true for it.
// isDigit accepts decimal digits of other scripts too, not just 0 to 9.
bool solo_digitos(const QString &texto)
{
    if (texto.isEmpty())
        return false;
    return std::all_of(texto.begin(), texto.end(), [](QChar c) { return c.isDigit(); });
}

// A line with no variant gives nullopt, which never equals a real id, so such lines drop out of
// the stock sums and the merging below.
std::optional<qint64> variante_de(const Registro &renglon)
{
    if (es_nulo_en(renglon, "variante_id"))
        return std::nullopt;
    return entero_de(renglon, "variante_id");
}

bool controla_stock(const Fila &variante)
{
    // The fallback of 1 means a row that says nothing about it is treated as stock-controlled.
    return variante.entero(QStringLiteral("controla_stock"), 1) != 0;
}

QString unidad_de(const Fila &variante)
{
    return unidades::normalizar(variante.texto(QStringLiteral("unidad_venta")));
}

} // namespace

QString aviso_sin_resultados(const QString &texto)
{
    return QStringLiteral("Nada con «%1». Si lo escaneaste, ese código todavía no está dado de "
                          "alta: se le pone en Inventario → editar el artículo → Código, o desde "
                          "la tablet.")
        .arg(texto);
}

// Exact codes win over the list on screen, variant before package. With rows showing, an unmatched
// "7501" gives Desconocido, whereas an unmatched "7501a" takes the first row. Blank text skips the
// lookups and also takes the first row if there is one.
DecisionEnter decidir_enter(Database &db, const QString &texto_crudo, bool hay_filas)
{
    const QString texto = texto_crudo.trimmed();
    if (!texto.isEmpty()) {
        if (auto v = db.variante_por_codigo(texto))
            return {Accion::Variante, v};
        if (auto p = db.paquete_por_codigo(texto))
            return {Accion::Paquete, p};
        // What a barcode reader sends: a code nobody has must not sell the first row that
        // merely contains those digits.
        if (solo_digitos(texto))
            return {Accion::Desconocido, std::nullopt};
    }
    if (hay_filas)
        return {Accion::PrimeraFila, std::nullopt};
    return {};
}

QString nombre_de(const Registro &renglon)
{
    QString nombre = texto_de(renglon, "nombre_producto");
    if (nombre.isEmpty())
        nombre = texto_de(renglon, "nombre");
    if (nombre.isEmpty())
        nombre = QStringLiteral("—");
    QString desc = texto_de(renglon, "variante_desc");
    // A description that is present but empty means there is none to show; only a line lacking the
    // key has it built from its other fields.
    if (desc.isEmpty() && !renglon.contains("variante_desc"))
        desc = utilidades::descripcion_de_variante(renglon);
    return utilidades::nombre_con_variante(nombre, desc);
}

// Adds up every line of the variant, loose or from a package, since they all draw on the same
// stock.
double cantidad_en_carrito(const Carrito &carrito, std::optional<qint64> variante_id)
{
    if (!variante_id)
        return 0.0;
    double suma = 0.0;
    for (const Registro &r : carrito)
        if (variante_de(r) == variante_id)
            suma += numero_de(r, "cantidad");
    return suma;
}

// Looks at the recorded stock alone and ignores what the cart already holds;
// revisar_stock_suficiente covers that.
std::optional<Aviso> revisar_sin_stock(const Fila &variante)
{
    if (controla_stock(variante) && variante.numero(QStringLiteral("stock")) <= 0)
        return Aviso{QStringLiteral("Sin stock"),
                     QStringLiteral("'%1' no tiene stock disponible.")
                         .arg(nombre_de(variante.a_registro()))};
    return std::nullopt;
}

std::optional<Aviso> revisar_stock_suficiente(const Carrito &carrito, const Fila &variante,
                                             double cantidad)
{
    if (!controla_stock(variante))
        return std::nullopt;
    const double stock = variante.numero(QStringLiteral("stock"));
    const double en_carrito = cantidad_en_carrito(carrito, variante.entero(QStringLiteral("id")));
    // With stock 5 and 4 in the cart, 1 more passes and 2 are refused. The tolerance is for
    // fractional quantities: 0.1 + 0.2 in binary comes out slightly above 0.3 and would otherwise
    // be refused against a stock of 0.3.
    if (en_carrito + cantidad > stock + TOLERANCIA_STOCK)
        return Aviso{QStringLiteral("Stock insuficiente"),
                     QStringLiteral("Solo hay %1 disponibles.")
                         .arg(unidades::formatear(stock, unidad_de(variante)))};
    return std::nullopt;
}

// Returns the index of the line that grew or was appended. It does not check stock.
int sumar_variante(Carrito &carrito, const Fila &variante, double cantidad)
{
    const qint64 id = variante.entero(QStringLiteral("id"));
    for (int i = 0; i < carrito.size(); ++i) {
        Registro &r = carrito[i];
        // Lines at a package price are passed over: merging into one would sell the loose unit at
        // the package's price.
        if (variante_de(r) == id && !bandera_de(r, "precio_de_paquete")) {
            r["cantidad"] =
                unidades::redondear(numero_de(r, "cantidad") + cantidad, unidad_de_renglon(r));
            return i;
        }
    }
    carrito.append(renglon_del_carrito(variante, cantidad));
    return int(carrito.size()) - 1;
}

// Splits the package into what can enter and what is missing, without touching the cart. An
// article enters with its full quantity or not at all.
PlanPaquete planear_paquete(Database &db, const Carrito &carrito, const Fila &paquete)
{
    PlanPaquete plan;
    plan.nombre = paquete.texto(QStringLiteral("nombre"));
    const Filas articulos = db.articulos_de_paquete(paquete.entero(QStringLiteral("id")));
    double normal = 0.0;
    // Articles short of stock still count here, so a shortage does not shift the factor of the
    // others.
    for (const Fila &a : articulos)
        if (a.entero(QStringLiteral("vigente")) != 0)
            normal += a.numero(QStringLiteral("cantidad")) *
                      a.numero(QStringLiteral("precio_venta_efectivo"));
    const std::optional<double> especial = a_numero(paquete[QStringLiteral("precio_especial")]);
    // Spreads the special price in proportion: 2 at 10 plus 1 at 30 is 50, so a special price of
    // 40 gives 0.8. With a null or zero special price, or nothing to divide by, the factor stays
    // unset and the articles enter at their usual price.
    if (especial && *especial != 0.0 && normal > 0.0)
        plan.factor = *especial / normal;

    for (const Fila &a : articulos) {
        const QString nombre = nombre_de(a.a_registro());
        const double lleva = a.numero(QStringLiteral("cantidad"));
        if (a.entero(QStringLiteral("vigente")) == 0) {
            plan.faltan << QStringLiteral("%1: ya no se vende").arg(nombre);
            continue;
        }
        if (controla_stock(a)) {
            const double disponible = a.numero(QStringLiteral("stock")) -
                                      cantidad_en_carrito(carrito, a.entero(QStringLiteral("id")));
            if (disponible + TOLERANCIA_STOCK < lleva) {
                const QString unidad = unidad_de(a);
                // Both values go into one arg() call, so a "%2" inside an article's name is not
                // taken for a placeholder. The cart may already hold more than the stock, hence
                // the floor at zero for the quantity shown.
                plan.faltan << QStringLiteral("%1: lleva %2 y hay %3")
                                   .arg(nombre, unidades::formatear(lleva, unidad),
                                        unidades::formatear(std::max(0.0, disponible), unidad));
                continue;
            }
        }
        plan.entran.append({a, lleva});
    }
    return plan;
}

Aviso aviso_nada_alcanza(const PlanPaquete &plan)
{
    return {QStringLiteral("No alcanza nada"),
            QStringLiteral("Ningún artículo del paquete «%1» se puede vender:\n\n• %2")
                .arg(plan.nombre, plan.faltan.join(QStringLiteral("\n• ")))};
}

Aviso pregunta_faltan(const PlanPaquete &plan)
{
    return {QStringLiteral("Faltan artículos"),
            QStringLiteral("Del paquete «%1» no alcanzan:\n\n• %2\n\n¿Agregar lo demás?")
                .arg(plan.nombre, plan.faltan.join(QStringLiteral("\n• ")))};
}

// Uses the plan as it stands, without looking at stock again, so the cart must not change between
// planning and applying. Lines with a factor are always appended, even when the same package is
// already there; without one they merge like loose articles.
void aplicar_paquete(Carrito &carrito, const PlanPaquete &plan)
{
    for (const auto &[articulo, cantidad] : plan.entran) {
        if (plan.factor)
            carrito.append(renglon_de_paquete(articulo, cantidad, *plan.factor, plan.nombre));
        else
            sumar_variante(carrito, articulo, cantidad);
    }
}

// Call it after the quantity is written, since the price is looked up with it. Lines that are not
// services, or have no servicio_id, keep their price. Errors other than ErrorValidacion reach the
// caller.
void repreciar_servicio(Database &db, Registro &renglon)
{
    if (!bandera_de(renglon, "es_servicio") || es_nulo_en(renglon, "servicio_id"))
        return;
    try {
        renglon["precio_unitario"] =
            db.precio_de_servicio(entero_de(renglon, "servicio_id"), numero_de(renglon, "cantidad"));
    } catch (const ErrorValidacion &) {
        // The service was removed meanwhile: the line keeps the price it had.
    }
}

// An existing service line is matched by name, not by id. A new line starts from the service's
// costo, which remains if the repricing finds no price.
int sumar_servicio(Database &db, Carrito &carrito, const Fila &servicio, int cantidad)
{
    const QString nombre = servicio.texto(QStringLiteral("nombre"));
    for (int i = 0; i < carrito.size(); ++i) {
        Registro &r = carrito[i];
        if (bandera_de(r, "es_servicio") && texto_de(r, "nombre") == nombre) {
            r["cantidad"] = numero_de(r, "cantidad") + cantidad;
            repreciar_servicio(db, r);
            return i;
        }
    }
    Registro r = renglon_de_servicio(servicio, cantidad, servicio.numero(QStringLiteral("costo")));
    repreciar_servicio(db, r);
    carrito.append(r);
    return int(carrito.size()) - 1;
}

// Returns nothing when the unit was added, otherwise the notice explaining the refusal, with the
// cart unchanged. posicion must be a valid index.
std::optional<Aviso> mas_uno(Database &db, Carrito &carrito, int posicion)
{
    Registro &r = carrito[posicion];
    if (bandera_de(r, "precio_de_paquete"))
        return Aviso{QStringLiteral("Es parte de un paquete"),
                     QStringLiteral("Ese renglón entró con el paquete «%1» a su precio. Para "
                                    "llevar uno más, pásalo por el lector: entra suelto, a su "
                                    "precio de siempre.")
                         .arg(texto_de(r, "paquete"))};
    const double en_carrito = cantidad_en_carrito(carrito, variante_de(r));
    // The limit travels in the line itself, and a line without one has no limit. It is compared
    // with the variant's total over all lines, so 3 loose and 2 in a package exhaust a stock of 5.
    const double disponible = numero_de(r, "stock_disponible", INFINITY);
    if (en_carrito + 1 > disponible + TOLERANCIA_STOCK)
        return Aviso{QStringLiteral("Stock insuficiente"),
                     QStringLiteral("Solo hay %1 disponibles de '%2'.")
                         .arg(unidades::formatear(disponible, unidad_de_renglon(r)), nombre_de(r))};
    r["cantidad"] = unidades::redondear(numero_de(r, "cantidad") + 1, unidad_de_renglon(r));
    repreciar_servicio(db, r);
    return std::nullopt;
}

// Returns the row to select next, or -1 once the cart is empty. Taking 1 from 0.75 leaves less
// than zero, so the line goes; removing the last of three rows (index 2) gives 1.
int menos_uno(Database &db, Carrito &carrito, int posicion)
{
    Registro &r = carrito[posicion];
    const double cantidad = unidades::redondear(numero_de(r, "cantidad") - 1, unidad_de_renglon(r));
    if (cantidad <= 0) {
        carrito.removeAt(posicion);
    } else {
        r["cantidad"] = cantidad;
        repreciar_servicio(db, r);
    }
    if (carrito.isEmpty())
        return -1;
    return std::min(posicion, int(carrito.size()) - 1);
}

Totales totales(Database &db, const Carrito &carrito, double descuento)
{
    return preciar(db, carrito, descuento).totales;
}

// lineas keeps the cart's order, so entry i belongs to line i. Money is rounded once, on the final
// sum, not on a running total. The saving is list price minus the unrounded sum: 100 against 85
// gives 15, and a sum above the list gives 0 instead of a negative saving.
CarritoPreciado preciar(Database &db, const Carrito &carrito, double descuento)
{
    CarritoPreciado p;
    Totales &t = p.totales;
    for (const Registro &r : carrito) {
        t.subtotal_lista += numero_de(r, "cantidad") * numero_de(r, "precio_unitario");
        p.lineas.append(db.subtotal_de_renglon(r, descuento));
        t.suma += p.lineas.last().subtotal;
    }
    t.total = redondear_moneda(t.suma);
    t.ahorro = std::max(0.0, t.subtotal_lista - t.suma);
    return p;
}

// Blank settings are left out before joining, so no separator is left dangling: with only a
// locality and a telephone the result is "Centro  ·  Tel: 123".
QString linea_sucursal(Database &db)
{
    auto leer = [&db](const char *clave) {
        return db.get_config(QString::fromLatin1(clave), QString()).trimmed();
    };
    QStringList partes;
    const QString sucursal = leer("sucursal_quelmora");
    if (!sucursal.isEmpty())
        partes << QStringLiteral("Sucursal %1").arg(sucursal);
    QStringList lugar;
    for (const char *clave : {"direccion_quelmora", "localidad_quelmora"}) {
        const QString v = leer(clave);
        if (!v.isEmpty())
            lugar << v;
    }
    if (!lugar.isEmpty())
        partes << lugar.join(QStringLiteral(", "));
    const QString telefono = leer("telefono_quelmora");
    if (!telefono.isEmpty())
        partes << QStringLiteral("Tel: %1").arg(telefono);
    return partes.join(QStringLiteral("  ·  "));
}

} // namespace caja_comun
