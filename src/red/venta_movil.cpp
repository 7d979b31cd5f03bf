// A sale charged on a shop phone, recorded as an ordinary sale at the phone's prices.
#include "database/database.h"
#include "database/utilidades.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "nucleo/unidades.h"
#include "red/inventario_remoto.h"
#include "red/operaciones_movil.h"
#include "red/foto_movil.h"

#include <QDateTime>
#include <cmath>

namespace movil {

namespace {

QString con_mayuscula(const QString &t) { return t.isEmpty() ? t : t.left(1).toUpper() + t.mid(1); }

// Takes a JSON number or a text holding one, so 12.5 and "12.5" read the same. Conversion follows
// the C locale: "12,5" gives nothing. A text such as "nan" does convert, which is why _dinero
// tests for finiteness.
std::optional<double> numero_de(const json &v)
{
    if (v.is_number())
        return v.get<double>();
    if (v.is_string()) {
        bool ok = false;
        const double d = _texto(v).toDouble(&ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

} // namespace

// Reads an amount of money that may arrive as number or text, rounded with redondear2. Zero is
// accepted; `que` names the amount inside the refusal, capitalized when it opens the sentence.
double _dinero(const json &valor, const QString &que)
{
    const auto n = valor.is_boolean() ? std::nullopt : numero_de(valor);
    if (!n)
        throw ErrorValidacion(QStringLiteral("Falta %1.").arg(que));
    // Tested before the sign, because NaN < 0 is false and a NaN would otherwise pass as a valid
    // amount.
    if (!std::isfinite(*n))
        throw ErrorValidacion(QStringLiteral("%1 no es un número.").arg(con_mayuscula(que)));
    if (*n < 0)
        throw ErrorValidacion(QStringLiteral("%1 no puede ser negativo.").arg(con_mayuscula(que)));
    return redondear2(*n);
}

// Unlike prices, a quantity must be a JSON number; text is refused. A missing or null quantity
// means one.
double _cantidad_vendida(const json &valor, const QString &unidad, const QString &nombre)
{
    const json v = valor.is_null() ? json(1) : valor;
    if (!v.is_number() || !std::isfinite(v.get<double>()))
        throw ErrorValidacion(QStringLiteral("Falta la cantidad de «%1».").arg(nombre));
    const double n = v.get<double>();
    // A fraction of a unit sold whole is refused instead of rounded: 2.5 would otherwise be
    // recorded as a quantity nobody charged.
    if (unidades::es_entera(unidad) && n != std::floor(n))
        throw ErrorValidacion(QStringLiteral("La cantidad de «%1» debe ser un número entero.").arg(nombre));
    const double c = unidades::redondear(n, unidad);
    // Tested after rounding, so a positive amount too small for the unit, one that rounds to 0, is
    // refused as well.
    if (!(c > 0))
        throw ErrorValidacion(QStringLiteral("La cantidad de «%1» debe ser mayor a cero.").arg(nombre));
    return c;
}

// Reads the phone's timestamp as local time. Only the first 19 characters count, the length of the
// pattern, so "2024-05-03 10:20:30.500" loses its fraction. Unreadable or future moments become
// the current time, in whole seconds.
QDateTime _momento(const QString &texto)
{
    const QDateTime ahora = QDateTime::currentDateTime();
    const QDateTime leido =
        QDateTime::fromString(texto.trimmed().left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!leido.isValid() || leido > ahora)
        return QDateTime::fromSecsSinceEpoch(ahora.toSecsSinceEpoch());
    return leido;
}

// Finds the customer without letting a bad reference stop the sale: a validation error becomes a
// warning and the sale goes on unlinked. No reference at all is normal and leaves no warning.
std::optional<qint64> _ligar_cliente(Database &db, const json &ref, QStringList &avisos)
{
    if (ref.is_null() || (ref.is_string() && _texto(ref).isEmpty()))
        return std::nullopt;
    qint64 id = 0;
    try {
        id = _resolver(db, ref, QStringLiteral("el cliente"));
    } catch (const ErrorValidacion &e) {
        avisos << e.mensaje() + QStringLiteral(" La venta se guardó sin ligarla al cliente.");
        return std::nullopt;
    }
    // A reference can resolve to a customer who has since been removed or deactivated, so the row
    // itself is checked too.
    const auto c = db.obtener_cliente(id);
    if (!c || c->entero(QStringLiteral("activo"), 1) != 1) {
        avisos << QStringLiteral("El cliente ya no está en la computadora: la venta se guardó sin ligarla.");
        return std::nullopt;
    }
    return id;
}

// Builds one cart line. An unknown type, a bad price or a bad quantity throws and stops the whole
// sale, while an article that cannot be found only adds a warning and is charged without
// inventory.
Registro _renglon_de_venta(Database &db, const json &r, QStringList &avisos)
{
    if (!r.is_object())
        throw ErrorValidacion(QStringLiteral("Un renglón de la venta llegó incompleto."));
    const QString tipo = _texto(miembro_o_nulo(r, "tipo"));
    if (!TIPOS_DE_RENGLON.contains(tipo))
        throw ErrorValidacion(
            QStringLiteral("Un renglón de la venta no se entiende («%1»).").arg(_cortar(tipo, 30)));
    QString nombre = _cortar(_texto(miembro_o_nulo(r, "nombre")), 150);
    if (nombre.isEmpty())
        nombre = con_mayuscula(tipo);
    const double precio =
        _dinero(miembro_o_nulo(r, "precio"), QStringLiteral("el precio de «%1»").arg(nombre));

    // Every member is set up front with its value for a line outside the inventory, so services
    // and articles not found leave with null ids and cost 0.
    Registro linea = Registro::object();
    linea["variante_id"] = nullptr;
    linea["producto_id"] = nullptr;
    linea["nombre"] = a_std(nombre);
    linea["variante_desc"] = nullptr;
    linea["precio_unitario"] = precio;
    linea["costo_unitario"] = 0.0;
    linea["categoria"] = nullptr;
    if (tipo == QLatin1String("servicio")) {
        linea["unidad"] = "pieza";
        linea["cantidad"] =
            _cantidad_vendida(miembro_o_nulo(r, "cantidad"), unidades::PIEZA, nombre);
        return linea;
    }
    // The throw inside the try is caught just below on purpose: a reference that does not resolve
    // and a variant with no row end the same way, with a warning and an empty `v`.
    std::optional<Fila> v;
    try {
        v = db.obtener_variante(
            _resolver(db, miembro_o_nulo(r, "producto"), QStringLiteral("el artículo")));
        if (!v)
            throw ErrorValidacion(QStringLiteral("«%1» ya no está en el inventario de la computadora.").arg(nombre));
    } catch (const ErrorValidacion &e) {
        avisos << e.mensaje() + QStringLiteral(" Se cobró sin descontarlo del inventario.");
        v.reset();
    }
    // The shop's unit rules when the article was found; the phone's is used only without it. It
    // must be settled before the quantity, which is checked and rounded by that unit.
    const QString unidad = unidades::normalizar(v ? v->texto(QStringLiteral("unidad_venta"))
                                                  : _texto(miembro_o_nulo(r, "unidad")));
    linea["unidad"] = a_std(unidad);
    linea["cantidad"] = _cantidad_vendida(miembro_o_nulo(r, "cantidad"), unidad, nombre);
    if (v) {
        const QString desc = utilidades::descripcion_de_variante(*v);
        linea["variante_id"] = v->entero(QStringLiteral("id"));
        linea["producto_id"] = v->entero(QStringLiteral("producto_id"));
        // Name, cost and category come from the inventory, but precio_unitario stays the phone's,
        // since that is what the customer paid.
        linea["nombre"] = a_std(v->texto(QStringLiteral("nombre_producto")));
        linea["variante_desc"] = desc.isEmpty() ? Registro() : Registro(a_std(desc));
        linea["costo_unitario"] = v->numero(QStringLiteral("precio_costo_efectivo"));
        linea["categoria"] = v->es_nulo(QStringLiteral("categoria"))
                                 ? Registro()
                                 : Registro(a_std(v->texto(QStringLiteral("categoria"))));
    }
    return linea;
}

// Warns of articles sold beyond their stock. Quantities are added per variant first: lines of 2
// and 3 against a stock of 4 each fit alone, but their 5 do not. `orden` keeps the cart's order,
// as the map sorts by id.
QStringList _aviso_de_existencias(Database &db, const QList<Registro> &carrito)
{
    QList<qint64> orden;
    QMap<qint64, double> suma;
    for (const Registro &l : carrito) {
        if (!l["variante_id"].is_number_integer())
            continue;
        const qint64 id = l["variante_id"].get<qint64>();
        if (!suma.contains(id))
            orden << id;
        suma[id] += l["cantidad"].get<double>();
    }
    QStringList avisos;
    for (qint64 id : orden) {
        const auto v = db.obtener_variante(id);
        if (!v || v->entero(QStringLiteral("controla_stock"), 1) == 0)
            continue;
        const QString unidad = unidades::normalizar(v->texto(QStringLiteral("unidad_venta")));
        const double hay = v->numero(QStringLiteral("stock"));
        const double vendido = unidades::redondear(suma[id], unidad);
        if (hay < vendido)
            avisos << QStringLiteral("De %1 se vendieron %2 y en la computadora había %3: la existencia "
                                     "quedó en 0. Conviene contarlo.")
                          .arg(inventario_remoto::_texto_variante(*v), unidades::formatear(vendido, unidad),
                               unidades::formatear(hay, unidad));
    }
    return avisos;
}

// Records the sale. The refusals written here and in the line builder all come before
// registrar_venta, so a bad line stops the sale before it is recorded.
Hecho _venta(Database &db, const json &op, const QString &usuario, const QString &telefono)
{
    const json &datos = _datos(op);
    const QString metodo = _texto(miembro_o_nulo(datos, "metodo_pago"));
    if (!METODOS_DE_PAGO.contains(metodo))
        throw ErrorValidacion(
            QStringLiteral("Desde el teléfono no se cobra con «%1».").arg(_cortar(metodo, 30)));
    const json renglones = miembro_o_nulo(datos, "renglones");
    if (!renglones.is_array() || renglones.empty())
        throw ErrorValidacion(QStringLiteral("La venta llegó sin nada que cobrar."));

    QStringList avisos;
    const auto cliente_id = _ligar_cliente(db, miembro_o_nulo(op, "cliente"), avisos);
    QList<Registro> carrito;
    for (const json &r : renglones)
        carrito << _renglon_de_venta(db, r, avisos);
    // Must run before registrar_venta, because the warning quotes the stock there was before this
    // sale.
    avisos << _aviso_de_existencias(db, carrito);

    double suma = 0;
    for (const Registro &l : carrito)
        suma += unidades::importe(l["cantidad"].get<double>(), l["precio_unitario"].get<double>(),
                                  de_std(l["unidad"].get<std::string>()));
    // Rounds to whole pesos, halves upwards: 45.50 becomes 46 and 45.49 becomes 45.
    const double total = std::floor(suma + 0.5);
    const json cobrado = miembro_o_nulo(datos, "total");
    // The phone's total is only compared, never stored. The margin of half a cent absorbs
    // floating-point noise; a total that is not a number is passed over without warning.
    if (cobrado.is_number() && std::fabs(cobrado.get<double>() - total) > 0.005)
        avisos << QStringLiteral("El teléfono cobró %1 y los renglones suman %2: se guardó lo de los renglones.")
                      .arg(formato_dinero(cobrado.get<double>()), formato_dinero(total));

    // Only cash can exceed the total. With a total of 46, a received 50 stays 50, while 40, or an
    // amount missing or unreadable, becomes 46, so the change is never negative.
    double recibido = total;
    if (metodo == QLatin1String("Efectivo")) {
        try {
            recibido = std::max(
                total, _dinero(miembro_o_nulo(datos, "recibido"), QStringLiteral("lo recibido")));
        } catch (const ErrorValidacion &) {
            recibido = total;
        }
    }
    // The name typed on the phone wins over the linked customer's. With neither, the sale gets
    // CLIENTE_SIN_FICHA but the summary text names nobody.
    QString nombre = _cortar(_texto(miembro_o_nulo(datos, "nombre_cliente")), 120);
    if (nombre.isEmpty() && cliente_id)
        if (const auto c = db.obtener_cliente(*cliente_id))
            nombre = c->texto(QStringLiteral("nombre"));

    const qint64 venta = db.registrar_venta(carrito, metodo, nombre.isEmpty() ? CLIENTE_SIN_FICHA : nombre,
                                            recibido, usuario, 0, cliente_id, true, true);
    db.marcar_venta_de_terminal(venta, telefono.isEmpty() ? QStringLiteral("Teléfono")
                                                          : QStringLiteral("Teléfono de %1").arg(telefono));

    QString texto = QStringLiteral("cobró %1 (%2)").arg(formato_dinero(total), metodo.toLower());
    if (!nombre.isEmpty())
        texto += QStringLiteral(" a %1").arg(nombre);
    texto += QStringLiteral("; venta #%1").arg(venta);
    const QString folio = _cortar(_texto(miembro_o_nulo(datos, "folio")), 40);
    // The phone's own time appears only in this text, next to its receipt number; registrar_venta
    // is not given it.
    if (!folio.isEmpty())
        texto += QStringLiteral(", comprobante %1 del %2")
                     .arg(folio, _momento(_texto(miembro_o_nulo(op, "creada")))
                                     .toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    return {QStringLiteral("ventas"), venta, texto, avisos};
}

} // namespace movil
