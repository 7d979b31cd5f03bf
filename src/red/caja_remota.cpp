/*
 * Serves a remote till: hands out the shop's articles and promotions, tells whether a shift is
 * open, and records the sales the till sends. A sale is known by the uuid it arrives with; vender
 * looks that up first, then rebuilds each cart line from the shop's own rows and writes the sale,
 * the record of its uuid and the terminal's mark in one transaction. That record keeps the sale's
 * id, so the same uuid sent again is answered with the first sale and not recorded twice. Requests
 * that cannot be used end in an ErrorValidacion whose text is a sentence for the person at the
 * till.
 */
#include "red/caja_remota.h"

#include "database/database.h"
#include "database/utilidades.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "nucleo/unidades.h"
#include "red/movil.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>

namespace caja_remota {

namespace {

// A missing column and a null one both give the fallback, so callers need not tell them apart.
QString columna(const Fila &fila, const char *nombre, const QString &por_omision = QString())
{
    const QString clave = QString::fromLatin1(nombre);
    if (!fila.contiene(clave) || fila[clave].isNull())
        return por_omision;
    return fila.texto(clave);
}

json numero_o_nulo(const QVariant &v)
{
    if (v.isNull())
        return json();
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return json(v.toLongLong());
    return json(v.toDouble());
}

} // namespace

// Local time of this machine, with no zone in the text.
QString _fecha()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

json _articulo(const Fila &fila)
{
    json a = json::object();
    a["variante_id"] = fila.entero(QStringLiteral("id"));
    a["producto_id"] = fila.entero(QStringLiteral("producto_id"));
    a["nombre"] = a_std(columna(fila, "nombre_producto", QStringLiteral("")));
    a["descripcion"] = a_std(utilidades::descripcion_de_variante(fila));
    a["categoria"] = a_std(columna(fila, "categoria", QStringLiteral("")));
    a["codigo"] = a_std(columna(fila, "codigo", QStringLiteral("")));
    a["precio"] = numero_o_nulo(fila[QStringLiteral("precio_venta_efectivo")]);
    a["stock"] = numero_o_nulo(fila[QStringLiteral("stock")]);
    // A row without the column counts as stock-controlled.
    a["controla_stock"] = fila.contiene(QStringLiteral("controla_stock"))
                              ? fila.entero(QStringLiteral("controla_stock")) != 0
                              : true;
    a["unidad"] = a_std(unidades::normalizar(columna(fila, "unidad_venta")));
    a["por_empaque"] = numero_o_nulo(fila[QStringLiteral("por_empaque")]);
    return a;
}

json _promociones(Database &db)
{
    // The pricer takes the first product promotion by id: the list goes in that order.
    Filas filas = db.listar_promociones();
    std::stable_sort(filas.begin(), filas.end(), [](const Fila &a, const Fila &b) {
        return a.entero(QStringLiteral("id")) < b.entero(QStringLiteral("id"));
    });
    static const QStringList COLUMNAS{
        QStringLiteral("id"),          QStringLiteral("tipo"),
        QStringLiteral("producto_id"), QStringLiteral("porcentaje"),
        QStringLiteral("precio_especial"), QStringLiteral("dias_semana"),
        QStringLiteral("alcance"),     QStringLiteral("alcance_categoria"),
        QStringLiteral("fecha_inicio"), QStringLiteral("fecha_fin")};
    json lista = json::array();
    for (const Fila &f : filas) {
        json p = json::object();
        // A column the row lacks is left out of the object, while one that is present but null is
        // sent as null.
        for (const QString &c : COLUMNAS) {
            if (!f.contiene(c))
                continue;
            const QVariant v = f[c];
            if (v.isNull())
                p[a_std(c)] = nullptr;
            else if (v.typeId() == QMetaType::QString)
                p[a_std(c)] = a_std(v.toString());
            else
                p[a_std(c)] = numero_o_nulo(v);
        }
        lista.push_back(std::move(p));
    }
    return lista;
}

json datos_de_la_tienda(Database &db)
{
    json r = json::object();
    r["negocio"] = a_std(db.get_config(QStringLiteral("nombre_quelmora"), QStringLiteral("Mi Velostra")));
    const auto logo = utilidades::logo_para_la_app(db);
    // Without a logo the member is still there, as an empty string.
    r["logo"] = logo ? logo->toBase64().toStdString() : std::string();
    r["fecha"] = a_std(_fecha());
    return r;
}

json catalogo(Database &db)
{
    json articulos = json::array();
    const Filas filas = db.buscar_variantes(QString(), true);
    for (const Fila &f : filas) {
        // Whatever the search returned past the limit is dropped with no mark in the reply; the
        // promotions are not limited.
        if (int(articulos.size()) >= MAXIMO_DEL_CATALOGO)
            break;
        articulos.push_back(_articulo(f));
    }
    json r = json::object();
    r["fecha"] = a_std(_fecha());
    r["articulos"] = std::move(articulos);
    r["promociones"] = _promociones(db);
    return r;
}

json buscar(Database &db, const QString &texto)
{
    json articulos = json::array();
    const QString limpio = texto.trimmed();
    // Blank text gives no articles. Passed on, it would be the same empty search that catalogo
    // uses to list the shop.
    if (!limpio.isEmpty()) {
        for (const Fila &f : db.buscar_variantes(limpio, true)) {
            if (int(articulos.size()) >= MAXIMO_DE_LA_BUSQUEDA)
                break;
            articulos.push_back(_articulo(f));
        }
    }
    return json{{"articulos", articulos}, {"promociones", _promociones(db)}};
}

json estado(Database &db)
{
    return estado(db.turno_abierto());
}

// Takes the shift already read, so a caller that holds it needs no second query. Without a shift,
// turno_id is null and turno_de is empty.
json estado(const std::optional<Fila> &turno)
{
    json r = json::object();
    r["fecha"] = a_std(_fecha());
    r["turno_abierto"] = bool(turno);
    r["turno_id"] = turno ? json(turno->entero(QStringLiteral("id"))) : json();
    r["turno_de"] = a_std(turno ? columna(*turno, "empleado_usuario", QStringLiteral("")) : QString());
    return r;
}

// A record with no entity id counts as not applied, so that uuid goes through the whole sale
// again.
std::optional<qint64> _ya_aplicada(Database &db, const QString &uuid)
{
    const auto fila = db.sync_operacion(uuid);
    if (!fila || (*fila)[QStringLiteral("entidad_id")].isNull())
        return std::nullopt;
    return (*fila)[QStringLiteral("entidad_id")].toLongLong();
}

// Builds a cart line from the variant's row. Only the variant and the quantity are taken from the
// terminal; names, prices and cost are the shop's, so a price sent by the till has no effect.
Registro _renglon_del_carrito(Database &db, const json &crudo)
{
    const QString sin_articulo = QStringLiteral("Un renglón de la venta llegó sin artículo.");
    // The key is checked first because reading a missing one with [] on a const json is undefined.
    if (!crudo.is_object() || !crudo.contains("variante_id"))
        throw ErrorValidacion(sin_articulo);
    qint64 variante_id = 0;
    try {
        // A bad id is reported with the same sentence as a missing one, in place of the text
        // _entero throws.
        variante_id = movil::_entero(crudo["variante_id"], QString());
    } catch (const ErrorValidacion &) {
        throw ErrorValidacion(sin_articulo);
    }
    const auto variante = db.obtener_variante(variante_id);
    if (!variante)
        throw ErrorValidacion(QStringLiteral(
            "Uno de los artículos ya no existe en la tienda. Actualiza el catálogo de la terminal."));
    const QString unidad = unidades::normalizar(columna(*variante, "unidad_venta"));
    // Rounding to what the unit allows comes before the test, so a quantity that rounds to zero is
    // refused too. A missing or unreadable quantity is read as 0 and ends the same way.
    const double cantidad =
        unidades::redondear(numero_leido_de(crudo, "cantidad").value_or(0.0), unidad);
    if (!(cantidad > 0))
        throw ErrorValidacion(QStringLiteral("Un renglón de la venta llegó sin cantidad."));
    const QString desc = utilidades::descripcion_de_variante(*variante);
    Registro r = Registro::object();
    r["variante_id"] = variante_id;
    r["producto_id"] = variante->entero(QStringLiteral("producto_id"));
    r["nombre"] = a_std(columna(*variante, "nombre_producto", QStringLiteral("")));
    // An empty description is stored as null, not as an empty text.
    r["variante_desc"] = desc.isEmpty() ? Registro() : Registro(a_std(desc));
    // As at the counter: a day promotion of the line's category applies to it.
    r["categoria"] = (*variante)[QStringLiteral("categoria")].isNull()
                         ? Registro()
                         : Registro(a_std(variante->texto(QStringLiteral("categoria"))));
    r["cantidad"] = cantidad;
    r["unidad"] = a_std(unidad);
    r["precio_unitario"] = variante->numero(QStringLiteral("precio_venta_efectivo"));
    r["costo_unitario"] = variante->numero(QStringLiteral("precio_costo_efectivo"));
    return r;
}

// The order of the checks matters: the uuid is looked up before the shift and the cart, so a till
// that lost the first reply gets its sale number even after the shift has closed.
json vender(Database &db, const json &peticion, const QString &terminal,
            const QString &empleado_usuario)
{
    const json vacia = json::object();
    // A request that is not an object is read as an empty one and is refused just below for
    // lacking a uuid.
    const json &datos = peticion.is_object() ? peticion : vacia;
    const QString uuid = texto_json_de(datos, "uuid").value_or(QString()).trimmed();
    if (uuid.isEmpty())
        throw ErrorValidacion(QStringLiteral("La venta llegó sin identificador. Actualiza la terminal."));
    if (const auto numero = _ya_aplicada(db, uuid)) {
        json r{{"ok", true}, {"venta_id", *numero}, {"repetida", true}};
        // The total is added only when the sale can still be read; otherwise the reply goes
        // without that member.
        if (const auto venta = db.obtener_venta(*numero).venta)
            r["total"] = venta->numero(QStringLiteral("total"));
        return r;
    }
    if (!db.turno_abierto())
        throw ErrorValidacion(QStringLiteral("No hay turno de caja abierto en el servidor. Ábrelo "
                                             "allá y la terminal entrega lo que tenga pendiente."));
    if (!datos.contains("carrito") || !datos["carrito"].is_array() || datos["carrito"].empty())
        throw ErrorValidacion(QStringLiteral("La venta llegó sin artículos."));
    // The lines are resolved before anything is written, so one bad line refuses the whole sale.
    QList<Registro> carrito;
    for (const json &crudo : datos.at("carrito").get_ref<const json::array_t &>())
        carrito.append(_renglon_del_carrito(db, crudo));

    QString metodo = movil::_texto_de(datos, "metodo_pago");
    if (metodo.isEmpty())
        metodo = QStringLiteral("Efectivo");
    QString cliente = movil::_texto_de(datos, "cliente");
    if (cliente.isEmpty())
        cliente = QStringLiteral("Público general");
    const double recibido = numero_leido_de(datos, "recibido").value_or(0.0);
    // The discount is cut to a whole percent, not rounded: 10.9 becomes 10.
    const double descuento =
        std::trunc(numero_leido_de(datos, "descuento_porcentaje").value_or(0.0));
    std::optional<qint64> cliente_id;
    if (datos.contains("cliente_id") && !datos["cliente_id"].is_null())
        cliente_id = movil::_entero(datos["cliente_id"], QStringLiteral("el cliente"));
    // Refused here with a sentence: the store would refuse it with its own English text.
    if (cliente_id && !db.obtener_cliente(*cliente_id))
        throw ErrorValidacion(QStringLiteral("El cliente de esta venta ya no está en la tienda."));

    // The seller named in the sale is used when _usuario_valido gives one back; otherwise it is
    // the user passed by the caller.
    QString vendedor = movil::_usuario_valido(db, miembro_o_nulo(datos, "empleado_usuario"));
    if (vendedor.isEmpty())
        vendedor = empleado_usuario.trimmed();

    const QString fecha = movil::_texto_de(datos, "fecha");
    double total = 0.0;
    // The sale and the record of its uuid must stand or fall together: a sale kept without its
    // record would not be recognised on a retry and would be registered again.
    const qint64 venta_id = movil::_en_una_transaccion<qint64>(db, [&] {
        const qint64 id = db.registrar_venta(carrito, metodo, cliente, recibido,
                                             vendedor.isEmpty() ? QString() : vendedor, descuento,
                                             cliente_id);
        // Read back from the stored sale, so the log and the reply carry the figure
        // registrar_venta arrived at and not a sum made here.
        total = db.obtener_venta(id).venta->numero(QStringLiteral("total"));
        Registro detalle = Registro::object();
        detalle["terminal"] = a_std(terminal);
        detalle["total"] = total;
        // The id given last is the entity that _ya_aplicada looks for on a retry; without it the
        // repeated sale would not be recognised.
        db.sync_marcar_operacion(uuid, TIPO_VENTA, fecha, QStringLiteral("aplicada"),
                                 de_std(json_con_espacios(detalle, false)), id);
        db.marcar_venta_de_terminal(id, terminal);
        return id;
    });
    // The total recorded, so that the register can tell a total it charged otherwise.
    return json{{"ok", true}, {"venta_id", venta_id}, {"repetida", false}, {"total", total}};
}

} // namespace caja_remota
