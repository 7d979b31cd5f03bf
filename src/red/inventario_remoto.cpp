/*
 * Serves a tablet's inventory requests from the shop database: looking up an article, listing
 * stock, adding received units, correcting data and creating articles. Incoming JSON is loosely
 * typed, so values pass through shared validators that turn them into rounded numbers or throw
 * ErrorValidacion with a sentence for the user. Lookups by code or id go through one function that
 * yields a variant still on sale. Corrections and new articles write their rows and audit entry in
 * one transaction. No state is kept between calls: each one gets the database and answers with a
 * JSON object.
 */
#include "red/inventario_remoto.h"

#include "database/database.h"
#include "database/funciones.h"
#include "database/utilidades.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "nucleo/unidades.h"
#include "red/movil.h"
#include "tienda/catalogo_comun.h"

#include <QRegularExpression>
#include <cmath>

namespace inventario_remoto {

namespace {

const QString ARTICULO_IDO = QStringLiteral("Ese artículo ya no está en la tienda.");
const QString SIN_NOMBRE = QStringLiteral("El nombre del artículo es obligatorio.");

// Reads a column that the row may lack or hold as NULL, giving an empty text in both cases. The
// presence check comes first because the rows reach this code from different queries, with
// different columns.
QString col(const Fila &f, const char *nombre)
{
    const QString c = QString::fromLatin1(nombre);
    return f.contiene(c) && !f[c].isNull() ? f.texto(c) : QStringLiteral("");
}

// A number, or a text with a decimal comma and blanks around it.
std::optional<double> leer(const json &valor)
{
    if (valor.is_number())
        return valor.get<double>();
    if (valor.is_string())
        return leer_numero(de_std(valor.get<std::string>()).trimmed(), true);
    // Null, booleans, arrays and objects are not numbers: `true` is refused by the validators
    // instead of counting as 1.
    return std::nullopt;
}

// Adding an s suits unit names that end in a vowel, as Litro gives litros; a unit ending in a
// consonant would need its own plural.
QString plural_de_unidad(const QString &unidad)
{
    return unidades::nombre(unidad).toLower() + QStringLiteral("s");
}

// Reads a yes or no however the tablet wrote it. Null gives the default, a number is true unless
// 0, and a text is false when it is blank, 0, false or no: " No " is false, but "off" is true. An
// array or object counts as true, even when empty.
bool verdad(const json &v, bool por_omision)
{
    if (v.is_null())
        return por_omision;
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_number())
        return v.get<double>() != 0;
    if (v.is_string()) {
        const QString t = de_std(v.get<std::string>()).trimmed().toLower();
        return !(t.isEmpty() || t == QLatin1String("0") || t == QLatin1String("false")
                 || t == QLatin1String("no"));
    }
    return true;
}

json categorias(Database &db)
{
    json lista = json::array();
    for (const QString &c : catalogo_comun::categorias_disponibles(db))
        lista.push_back(a_std(c));
    return lista;
}

// Builds the full card of a variant. The brand is stored in the product's `descripcion`, so the
// product is read for it, whereas `descripcion` in the answer is the text that describes the
// variant. The row must carry the effective price and cost, not just the variant's own, which may
// be NULL.
json ficha(Database &db, const Fila &v)
{
    const QString unidad = _unidad(v);
    const auto producto = db.obtener_producto(v.entero(QStringLiteral("producto_id")));
    const auto empaque = _por_empaque(v);
    json f = json::object();
    f["existe"] = true;
    f["codigo"] = a_std(col(v, "codigo"));
    f["variante_id"] = v.entero(QStringLiteral("id"));
    f["producto"] = a_std(col(v, "nombre_producto"));
    f["descripcion"] = a_std(utilidades::descripcion_de_variante(v));
    f["marca"] = a_std(producto ? col(*producto, "descripcion") : QStringLiteral(""));
    f["categoria"] = a_std(col(v, "categoria"));
    f["talla"] = a_std(col(v, "talla"));
    f["color"] = a_std(col(v, "color"));
    f["stock"] = unidades::redondear(v[QStringLiteral("stock")], unidad);
    f["stock_minimo"] = unidades::redondear(v[QStringLiteral("stock_minimo")], unidad);
    f["controla_stock"] = v.entero(QStringLiteral("controla_stock")) != 0;
    f["precio_venta"] = v.numero(QStringLiteral("precio_venta_efectivo"));
    f["precio_costo"] = v.numero(QStringLiteral("precio_costo_efectivo"));
    f["unidad"] = a_std(unidad);
    // An explicit null tells the tablet that the article has no pack size.
    f["por_empaque"] = empaque ? json(*empaque) : json();
    f["categorias"] = categorias(db);
    return f;
}

} // namespace

QString _unidad(const Fila &variante)
{
    return unidades::normalizar(col(variante, "unidad_venta"));
}

// A pack counts only when it holds more than one unit: 12 gives 12, while 1, 0, NULL or a value
// that is not finite gives nullopt. Callers can then treat a result as a usable multiplier.
std::optional<double> _por_empaque(const Fila &variante)
{
    const auto n = a_numero(variante[QStringLiteral("por_empaque")]);
    if (!n || !std::isfinite(*n) || *n <= 1)
        return std::nullopt;
    return *n;
}

QString _texto_variante(const Fila &variante)
{
    return utilidades::nombre_con_variante(col(variante, "nombre_producto"),
                                           utilidades::descripcion_de_variante(variante));
}

// Returns the quantity rounded to what the unit can hold, or throws. The finite check goes first
// because NaN would slip through the comparison with zero.
double _cantidad_valida(const json &valor, const QString &unidad, bool permitir_cero)
{
    const auto n = leer(valor);
    if (!n || !std::isfinite(*n))
        throw ErrorValidacion(QStringLiteral("La cantidad tiene que ser un número."));
    if (*n < 0 || (*n == 0 && !permitir_cero))
        throw ErrorValidacion(QStringLiteral("La cantidad tiene que ser mayor que cero."));
    // A unit without decimals refuses a fraction instead of rounding it: 2.5 pieces is an error,
    // while 2.0 passes as 2.
    if (unidades::decimales(unidad) == 0 && std::floor(*n) != *n)
        throw ErrorValidacion(QStringLiteral("Las piezas van enteras: %1 no es un número de piezas.")
                                  .arg(QString::number(*n, 'g', 6)));
    // Rounding can turn a positive amount into nothing: with a unit kept to three decimals, 0.0004
    // becomes 0. Hence the second zero check, without which an entry of nothing would be accepted.
    const double r = unidades::redondear(*n, unidad);
    if (r == 0 && !permitir_cero)
        throw ErrorValidacion(QStringLiteral("Esa cantidad es demasiado chica para contarse en %1.")
                                  .arg(plural_de_unidad(unidad)));
    return r;
}

// Null or an empty text means no pack, which is how the tablet clears one. A fraction is rounded
// to the unit and not refused, unlike in _cantidad_valida.
std::optional<double> _empaque_valido(const json &valor, const QString &unidad)
{
    if (valor.is_null() || (valor.is_string() && valor.get<std::string>().empty()))
        return std::nullopt;
    const auto n = leer(valor);
    if (!n)
        throw ErrorValidacion(QStringLiteral("Lo que trae la caja tiene que ser un número."));
    if (!std::isfinite(*n) || *n < 0)
        throw ErrorValidacion(QStringLiteral("Lo que trae la caja no puede ser negativo."));
    const double r = unidades::redondear(*n, unidad);
    // Same limit as _por_empaque, tested after rounding, so a pack that would be ignored when read
    // is not stored: 1 is saved as no pack.
    if (r <= 1)
        return std::nullopt;
    return r;
}

// An absent or blank price is 0, not an error, so actualizar must call this only for members that
// were sent; otherwise a missing price would wipe the stored one. `cual` names the field in the
// messages.
double _precio_valido(const json &valor, const QString &cual)
{
    const QString no_es = QStringLiteral("El %1 tiene que ser un número.").arg(cual);
    if (valor.is_null() || (valor.is_string() && de_std(valor.get<std::string>()).trimmed().isEmpty()))
        return 0.0;
    const auto n = leer(valor);
    if (!n || !std::isfinite(*n))
        throw ErrorValidacion(no_es);
    if (*n < 0)
        throw ErrorValidacion(QStringLiteral("El %1 no puede ser negativo.").arg(cual));
    // Rounded to cents before it is stored, so 12.346 becomes 12.35.
    return redondear2(*n);
}

// The code wins over the id: if a code came and is not found, the id is not tried. An id that
// cannot be read counts as not found, because callers have their own sentence for that.
std::optional<Fila> _variante(Database &db, const json &codigo, const json &variante_id)
{
    const QString c = movil::_texto(codigo);
    if (!c.isEmpty())
        return db.variante_por_codigo(c);
    std::optional<qint64> id;
    try {
        if (!variante_id.is_null() && !(variante_id.is_string() && variante_id.get<std::string>().empty()))
            id = movil::_entero(variante_id, QString());
    } catch (const ErrorValidacion &) {
        return std::nullopt;
    }
    if (!id)
        return std::nullopt;
    auto v = db.obtener_variante(*id);
    // The lookup by id can return a retired variant, or one whose product is retired, so both
    // `activo` flags are checked here before it is handed out.
    if (!v || v->entero(QStringLiteral("activo")) == 0)
        return std::nullopt;
    const auto p = db.obtener_producto(v->entero(QStringLiteral("producto_id")));
    if (!p || p->entero(QStringLiteral("activo")) == 0)
        return std::nullopt;
    return v;
}

json datos_de_la_tienda(Database &db)
{
    json r = json::object();
    r["negocio"] = a_std(db.get_config(QStringLiteral("nombre_quelmora"), QStringLiteral("Mi Tienda")));
    const auto logo = utilidades::logo_para_la_app(db);
    // Sent as base64 because JSON cannot carry raw bytes; without a logo the member is an empty
    // text, not null.
    r["logo"] = logo ? logo->toBase64().toStdString() : std::string();
    r["sistema"] = a_std(SISTEMA);
    r["categorias"] = categorias(db);
    json lista = json::array();
    // This list decides which units the tablet is offered and in what order. The number of
    // decimals goes along, so the tablet can follow the same rule that _cantidad_valida enforces.
    for (const QString &clave : {QStringLiteral("pieza"), QStringLiteral("metro"),
                                QStringLiteral("kilo"), QStringLiteral("litro")})
        lista.push_back(json{{"clave", a_std(clave)},
                             {"nombre", a_std(unidades::nombre(clave))},
                             {"corto", a_std(unidades::corto(clave))},
                             {"decimales", unidades::decimales(clave)}});
    r["unidades"] = lista;
    return r;
}

// An unknown code is a normal answer, `existe` false with the categories at hand, since the next
// step may be to create the article. An id that leads nowhere is an error instead, because it can
// only come from an article the tablet had already seen.
json buscar(Database &db, const json &codigo, const json &variante_id)
{
    const QString c = movil::_texto(codigo);
    const bool sin_id = variante_id.is_null()
                        || (variante_id.is_string() && variante_id.get<std::string>().empty());
    if (c.isEmpty() && sin_id)
        throw ErrorValidacion(QStringLiteral("No llegó ningún código."));
    const auto v = _variante(db, codigo, variante_id);
    if (!v) {
        if (!c.isEmpty())
            return json{{"existe", false}, {"codigo", a_std(c)}, {"categorias", categorias(db)}};
        throw ErrorValidacion(ARTICULO_IDO);
    }
    return ficha(db, *v);
}

json existencias(Database &db, const QString &texto, int limite)
{
    const QString limpio = texto.trimmed();
    // Search words and article text both lose accents and capitals in the same way, so "camion"
    // finds "Camión". A blank text gives no words, and then each variant matches.
    const QStringList palabras =
        _sin_acentos(limpio).toLower().split(QRegularExpression(QStringLiteral("\\s+")),
                                             Qt::SkipEmptyParts);
    std::map<qint64, QString> marcas;
    json articulos = json::array();
    qint64 total = 0;
    for (const Fila &v : db.buscar_variantes(QString(), true)) {
        const QString marca = col(v, "descripcion");
        // The fields are joined with blanks, and search words contain none, so a word cannot match
        // across the end of one field and the start of the next. Different words may match in
        // different fields: "camisa azul" finds a Camisa whose color is Azul.
        const QString pajar = _sin_acentos(QStringList{col(v, "nombre_producto"), col(v, "codigo"),
                                                       col(v, "categoria"), col(v, "talla"),
                                                       col(v, "color"), marca}
                                               .join(QLatin1Char(' ')))
                                  .toLower();
        bool todas = true;
        for (const QString &p : palabras)
            if (!pajar.contains(p)) {
                todas = false;
                break;
            }
        if (!todas)
            continue;
        // Counted before the limit is applied, and the loop goes on after the list is full. With
        // 130 matches and a limit of 50, the answer has 50 articles, a total of 130 and `hay_mas`
        // true.
        ++total;
        if (int(articulos.size()) >= limite)
            continue;
        const QString unidad = _unidad(v);
        const double stock = unidades::redondear(v[QStringLiteral("stock")], unidad);
        const double minimo = unidades::redondear(v[QStringLiteral("stock_minimo")], unidad);
        const bool controla = v.entero(QStringLiteral("controla_stock")) != 0;
        json r = json::object();
        r["variante_id"] = v.entero(QStringLiteral("id"));
        r["codigo"] = a_std(col(v, "codigo"));
        r["producto"] = a_std(col(v, "nombre_producto"));
        r["descripcion"] = a_std(utilidades::descripcion_de_variante(v));
        r["marca"] = a_std(marca);
        r["categoria"] = a_std(col(v, "categoria"));
        r["stock"] = stock;
        r["stock_minimo"] = minimo;
        r["controla_stock"] = controla;
        // Reaching the minimum already counts: stock 3 with minimum 3 is low. Articles without
        // stock control, or with their alert off, are not flagged whatever the figures.
        r["bajo_minimo"] = controla && v.entero(QStringLiteral("alerta_stock")) != 0 && stock <= minimo;
        r["unidad"] = a_std(unidad);
        r["precio_venta"] = v.numero(QStringLiteral("precio_venta_efectivo"));
        articulos.push_back(std::move(r));
    }
    json r = json::object();
    r["texto"] = a_std(limpio);
    r["articulos"] = articulos;
    r["total"] = total;
    r["hay_mas"] = total > qint64(articulos.size());
    return r;
}

// Adds received units to a variant, given either as an amount or as a number of packs. All the
// refusals come before the inventory movement is recorded, so a rejected request changes nothing.
json registrar_entrada(Database &db, const json &codigo, const json &cantidad,
                       const QString &empleado_usuario, const QString &tablet,
                       const json &variante_id, const json &empaques)
{
    const QString c = movil::_texto(codigo);
    const auto v = _variante(db, codigo, variante_id);
    if (!v)
        throw ErrorValidacion(c.isEmpty() ? ARTICULO_IDO
                                          : QStringLiteral("Ese código no está en la tienda: hay que "
                                                           "darlo de alta antes de sumarle existencia."));
    const QString texto_art = _texto_variante(*v);
    if (v->entero(QStringLiteral("controla_stock")) == 0)
        throw ErrorValidacion(QStringLiteral("A %1 no se le lleva existencia (tiene «Omitir stock»): "
                                             "se vende siempre y no hay nada que sumar.")
                                  .arg(texto_art));
    const QString unidad = _unidad(*v);
    double agregadas = 0;
    QString nota;
    // When packs are sent, `cantidad` is not read at all, so the two cannot be added together by
    // mistake.
    if (!(empaques.is_null() || (empaques.is_string() && empaques.get<std::string>().empty()))) {
        const auto empaque = _por_empaque(*v);
        if (!empaque)
            throw ErrorValidacion(QStringLiteral("%1 no tiene dicho de cuánto viene su empaque: súmalo en %2.")
                                      .arg(texto_art, plural_de_unidad(unidad)));
        // Packs are validated as pieces whatever the article's unit, so they must be whole and
        // above zero. Three boxes of 12 add 36, and a box of 2.5 metres can still be counted as
        // one box.
        const double cajas = _cantidad_valida(empaques, QStringLiteral("pieza"));
        agregadas = unidades::del_empaque(cajas, *empaque, unidad);
        nota = QStringLiteral(" (%1 de %2)").arg(texto_corto(cajas), unidades::formatear(*empaque, unidad));
    } else {
        agregadas = _cantidad_valida(cantidad, unidad);
    }
    const qint64 id = v->entero(QStringLiteral("id"));
    db.registrar_movimiento_inventario(id, QStringLiteral("ENTRADA"), agregadas,
                                       tablet.isEmpty() ? MOTIVO_ENTRADA
                                                        : MOTIVO_ENTRADA + QStringLiteral(" de ") + tablet,
                                       empleado_usuario.isEmpty() ? QString() : empleado_usuario);
    // Read again after the movement, so the stock in the answer is what the database now holds and
    // not a sum made here.
    const auto despues = db.obtener_variante(id);
    const double stock = unidades::redondear((*despues)[QStringLiteral("stock")], unidad);
    json r = json::object();
    r["variante_id"] = id;
    r["producto"] = a_std(col(*despues, "nombre_producto"));
    r["descripcion"] = a_std(utilidades::descripcion_de_variante(*despues));
    r["codigo"] = a_std(col(*despues, "codigo"));
    r["agregadas"] = agregadas;
    r["stock"] = stock;
    r["unidad"] = a_std(unidad);
    r["texto"] = a_std(QStringLiteral("%1: +%2%3, quedan %4")
                           .arg(texto_art, unidades::formatear(agregadas, unidad), nota,
                                unidades::formatear(stock, unidad)));
    return r;
}

// Corrects a variant and its product together. Values are first worked out from what was sent and
// what is stored, then written in one transaction, because the edit functions take the full set of
// fields and not just the changed ones.
json actualizar(Database &db, const json &datos, const QString &empleado_usuario,
                const QString &tablet)
{
    const auto v =
        _variante(db, miembro_o_nulo(datos, "codigo"), miembro_o_nulo(datos, "variante_id"));
    if (!v)
        throw ErrorValidacion(ARTICULO_IDO);
    const qint64 variante_id = v->entero(QStringLiteral("id"));
    const qint64 producto_id = v->entero(QStringLiteral("producto_id"));
    const auto producto = db.obtener_producto(producto_id);
    if (!producto)
        throw ErrorValidacion(ARTICULO_IDO);
    // A member the tablet did not send keeps what the shop has: an older app, or one that shows
    // only some fields, must not wipe the others.
    const QString nombre = miembro_de(datos, "nombre") ? movil::_texto(datos["nombre"])
                                                       : col(*producto, "nombre").trimmed();
    if (nombre.isEmpty())
        throw ErrorValidacion(SIN_NOMBRE);
    const auto guardado = [](const Fila &f, const char *columna) {
        return a_numero(f[QString::fromLatin1(columna)]);
    };
    // Kept apart from the final `costo` because the variant's own cost, further down, depends on
    // whether a new one was sent. The test comes first: `datos` is const, and nlohmann's
    // operator[] on a const object must not be given a missing key.
    const std::optional<double> costo_nuevo =
        miembro_de(datos, "costo")
            ? std::optional<double>(_precio_valido(datos["costo"], QStringLiteral("costo")))
            : std::nullopt;
    const std::optional<double> precio_nuevo =
        miembro_de(datos, "precio") ? std::optional<double>(_precio_valido(
                                          datos["precio"], QStringLiteral("precio de venta")))
                                    : std::nullopt;
    const double costo = costo_nuevo.value_or(guardado(*producto, "precio_costo").value_or(0.0));
    const double precio = precio_nuevo.value_or(guardado(*producto, "precio_venta").value_or(0.0));
    const QString unidad = _unidad(*v);
    // Zero is allowed here: it is the way to say that the article has no minimum.
    const double minimo = miembro_de(datos, "minimo")
                              ? _cantidad_valida(datos["minimo"], unidad, true)
                              : guardado(*v, "stock_minimo").value_or(0.0);
    const QString marca =
        miembro_de(datos, "marca") ? movil::_texto(datos["marca"]) : col(*producto, "descripcion");
    std::optional<double> empaque = a_numero((*producto)[QStringLiteral("por_empaque")]);
    // Sending the member empty, or as 1, clears the stored pack; leaving it out keeps it.
    if (miembro_de(datos, "por_empaque"))
        empaque = _empaque_valido(datos["por_empaque"], unidad);
    const json &cat = miembro_o_nulo(datos, "categoria");
    // Thrown before the transaction opens, and as a plain runtime_error, not the ErrorValidacion
    // used for values the user can correct.
    if (!cat.is_null() && !cat.is_string())
        throw std::runtime_error("la categoría no es texto");
    const QString talla =
        miembro_de(datos, "talla") ? movil::_texto(datos["talla"]) : col(*v, "talla");
    const QString color =
        miembro_de(datos, "color") ? movil::_texto(datos["color"]) : col(*v, "color");
    bool controla = v->entero(QStringLiteral("controla_stock")) != 0;
    bool alerta = v->entero(QStringLiteral("alerta_stock")) != 0;
    // The alert is worked out anew only when `controla_stock` was sent, and then needs a minimum
    // above 0. A request that changes just the minimum leaves the stored alert as it was.
    if (miembro_de(datos, "controla_stock")) {
        controla = verdad(datos["controla_stock"], true);
        alerta = controla && minimo > 0;
    }
    const QString usuario = empleado_usuario.isEmpty() ? QString() : empleado_usuario;
    // The variant's own price and cost follow the tablet only where it had them and a new one
    // came; else it keeps its own, or keeps following the product.
    const auto propio = [&](const char *columna, const std::optional<double> &nuevo) {
        const std::optional<double> suyo = guardado(*v, columna);
        return suyo && nuevo ? nuevo : suyo;
    };
    // Example: the product costs 100 and the variant has its own price of 120. Sending 130 sets
    // both to 130; sending no price leaves 100 and 120. If the variant had no price of its own it
    // stays NULL and follows the product to 130.
    const std::optional<double> precio_variante = propio("precio_venta", precio_nuevo);
    const std::optional<double> costo_variante = propio("precio_costo", costo_nuevo);

    // One unit: a refused variant leaves the product as it was.
    movil::_en_una_transaccion(db, [&] {
        const QString categoria =
            miembro_de(datos, "categoria")
                ? catalogo_comun::categoria_de_la_tienda(db, movil::_texto(cat))
                : col(*producto, "categoria");
        // The NULL test matters because toLongLong on a null QVariant gives 0, which would be
        // passed on as a supplier id.
        const QVariant proveedor_id = (*producto)[QStringLiteral("proveedor_id")];
        // Supplier, product type, tax keys and unit are not editable from the tablet; they are
        // handed back from the stored row so that the edit does not blank them.
        db.editar_producto(producto_id, nombre, marca, categoria, costo, precio,
                           col(*producto, "proveedor"), col(*producto, "tipo_producto"), usuario,
                           proveedor_id.isNull() ? std::nullopt
                                                 : std::optional<qint64>(proveedor_id.toLongLong()),
                           col(*producto, "clave_prod_serv"), col(*producto, "clave_unidad"),
                           unidades::normalizar(col(*producto, "unidad_venta")), empaque);
        // Code and stock go back as they were read: a correction changes what the article is,
        // while units enter through registrar_entrada.
        db.editar_variante(variante_id, talla, color, col(*v, "codigo"),
                           a_numero((*v)[QStringLiteral("stock")]), minimo, precio_variante,
                           costo_variante, usuario, controla, alerta);
        const QString codigo = col(*v, "codigo");
        db.registrar_auditoria(usuario, QStringLiteral("EDICION_PRODUCTO_TABLET"),
                               QStringLiteral("variantes"), variante_id,
                               QStringLiteral("%1 · código %2%3")
                                   .arg(nombre, codigo.isEmpty() ? QStringLiteral("(sin código)") : codigo,
                                        tablet.isEmpty() ? QString() : QStringLiteral(" · desde ") + tablet));
    });
    const auto despues = db.obtener_variante(variante_id);
    json r = json::object();
    r["variante_id"] = variante_id;
    r["producto"] = a_std(col(*despues, "nombre_producto"));
    r["codigo"] = a_std(col(*despues, "codigo"));
    r["stock"] = unidades::redondear((*despues)[QStringLiteral("stock")], unidad);
    r["unidad"] = a_std(unidad);
    r["texto"] = a_std(QStringLiteral("%1: datos corregidos.").arg(_texto_variante(*despues)));
    return r;
}

// Proposes the number after the highest one in use, leaving gaps unfilled: with INT-0007 and
// INT-0012 it tries 0013. Codes that have the prefix but not just digits after it are ignored.
// Nothing is reserved here; the code is taken only when the article is saved.
QString codigo_interno_libre(Database &db)
{
    const QRegularExpression forma(QStringLiteral("^INT-(\\d+)$"),
                                   QRegularExpression::CaseInsensitiveOption);
    qint64 mayor = 0;
    for (const QString &c : db.codigos_con_prefijo(PREFIJO_INTERNO)) {
        const auto m = forma.match(c);
        // A run of digits too long for 64 bits converts to 0, so it does not disturb the maximum.
        if (m.hasMatch())
            mayor = std::max(mayor, m.captured(1).toLongLong());
    }
    for (qint64 n = mayor + 1;; ++n) {
        // Four digits is a minimum width, padded with zeros: 13 gives 0013, and 12345 is written
        // in full.
        const QString codigo = PREFIJO_INTERNO + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
        // Asks about codes of any variant, retired ones included, and moves on to the next number
        // while the code is taken.
        if (!db.variante_por_codigo_cualquiera(codigo))
            return codigo;
    }
}

// Creates a product with a single variant. The unit is settled before the pack, stock and minimum
// because their validation and rounding depend on it, and the writes wait until the values have
// been checked.
json dar_de_alta(Database &db, const json &datos, const QString &empleado_usuario,
                 const QString &tablet)
{
    const QString nombre = movil::_texto(miembro_o_nulo(datos, "nombre"));
    if (nombre.isEmpty())
        throw ErrorValidacion(SIN_NOMBRE);
    QString codigo = movil::_texto(miembro_o_nulo(datos, "codigo"));
    bool automatico = false;
    if (codigo.isEmpty()) {
        codigo = codigo_interno_libre(db);
        automatico = true;
    } else if (db.variante_por_codigo_cualquiera(codigo)) {
        // The code may belong to a retired article, which this second lookup does not return; the
        // message then says "otro artículo" instead of naming it.
        const auto activa = db.variante_por_codigo(codigo);
        throw ErrorValidacion(QStringLiteral("Ese código ya es de %1.")
                                  .arg(activa ? _texto_variante(*activa) : QStringLiteral("otro artículo")));
    }
    const QString unidad = movil::_unidad_enviada(miembro_o_nulo(datos, "unidad"));
    const auto empaque = _empaque_valido(miembro_o_nulo(datos, "por_empaque"), unidad);
    const double costo = _precio_valido(miembro_o_nulo(datos, "costo"), QStringLiteral("costo"));
    const double precio =
        _precio_valido(miembro_o_nulo(datos, "precio"), QStringLiteral("precio de venta"));
    const bool controla = verdad(miembro_o_nulo(datos, "controla_stock"), true);
    // Stock control is on unless the tablet says otherwise. When it is off, both figures stay 0
    // and whatever was sent for them is not even validated.
    double stock = 0, minimo = 0;
    if (controla) {
        // Zero is a valid opening stock, but the member must be there: a missing one reads as
        // null, which is not a number and is refused, unlike a missing price, which becomes 0.
        stock = _cantidad_valida(miembro_o_nulo(datos, "stock"), unidad, true);
        minimo = _cantidad_valida(miembro_o_nulo(datos, "minimo"), unidad, true);
    }
    const json &cat = miembro_o_nulo(datos, "categoria");
    if (!cat.is_null() && !cat.is_string())
        throw std::runtime_error("la categoría no es texto");
    const QString categoria = catalogo_comun::categoria_de_la_tienda(db, movil::_texto(cat));
    // The brand may arrive as `marca` or as `descripcion`; `marca` wins when it is present, even
    // if empty.
    const QString marca = movil::_texto(
        miembro_de(datos, "marca") ? datos["marca"] : miembro_o_nulo(datos, "descripcion"));
    Registro variante = Registro::object();
    variante["talla"] = a_std(movil::_texto(miembro_o_nulo(datos, "talla")));
    variante["color"] = a_std(movil::_texto(miembro_o_nulo(datos, "color")));
    variante["codigo"] = a_std(codigo);
    variante["stock"] = stock;
    variante["stock_minimo"] = minimo;
    variante["controla_stock"] = controla;
    variante["alerta_stock"] = controla && minimo > 0;
    const QString usuario = empleado_usuario.isEmpty() ? QString() : empleado_usuario;
    qint64 producto_id = 0, variante_id = 0;
    // Product, variant and audit entry stand or fall together. The ids are declared outside
    // because the answer needs them after the commit.
    movil::_en_una_transaccion(db, [&] {
        producto_id = db.agregar_producto_con_variantes(
            nombre, marca, categoria, costo, precio,
            movil::_texto(miembro_o_nulo(datos, "proveedor")), {variante},
            movil::_texto(miembro_o_nulo(datos, "tipo")), std::nullopt, QString(), QString(),
            unidad, empaque);
        // Creating the product returns only the product's id, so the new variant is found by its
        // code, which was checked to be free above.
        const auto nueva = db.variante_por_codigo(codigo);
        variante_id = nueva ? nueva->entero(QStringLiteral("id")) : 0;
        db.registrar_auditoria(
            usuario, QStringLiteral("ALTA_PRODUCTO_TABLET"), QStringLiteral("variantes"), variante_id,
            QStringLiteral("%1 · código %2%3 · %4%5")
                .arg(nombre, codigo,
                     automatico ? QStringLiteral(" (lo puso la computadora)") : QString(),
                     unidades::formatear(stock, unidad),
                     tablet.isEmpty() ? QString() : QStringLiteral(" · desde ") + tablet));
    });
    QString texto = controla ? QStringLiteral("%1 dado de alta con %2.").arg(nombre, unidades::formatear(stock, unidad))
                             : QStringLiteral("%1 dado de alta, sin llevarle existencia.").arg(nombre);
    // The user has not seen a code chosen here, so the sentence spells it out, and
    // `codigo_automatico` tells the tablet the same.
    if (automatico)
        texto += QStringLiteral(" Su código: %1.").arg(codigo);
    json r = json::object();
    r["producto_id"] = producto_id;
    r["variante_id"] = variante_id;
    r["producto"] = a_std(nombre);
    r["codigo"] = a_std(codigo);
    r["codigo_automatico"] = automatico;
    r["stock"] = stock;
    r["unidad"] = a_std(unidad);
    r["texto"] = a_std(texto);
    return r;
}

} // namespace inventario_remoto
