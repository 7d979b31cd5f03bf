/*
 * Carries out the phone's operations on customers and articles and supplies the table that leads
 * from each kind to its handler. A handler reads the operation's data, resolves the record it
 * names, validates, writes through the store and returns a Hecho with the record, a sentence for
 * the log and any warnings. The two corrections merge the phone's fields with the current ones
 * before writing, so a change made meanwhile on the computer is kept and reported. Handlers rely
 * on the caller's transaction: throwing at any point undoes what they had written.
 */
#include "red/operaciones_movil.h"

#include "nucleo/numeros.h"

#include "database/database.h"
#include "database/utilidades.h"
#include "nucleo/errores.h"
#include "nucleo/unidades.h"
#include "red/inventario_remoto.h"
#include "tienda/catalogo_comun.h"

namespace movil {

namespace {

const QString ARTICULO_IDO = QStringLiteral("Ese artículo ya no está en la computadora.");

// A NULL column gives an empty string that is not null, unlike o_nulo, which turns empty text into
// a null QString for optional fields.
QString col(const Fila &f, const char *columna)
{
    const QString c = QString::fromLatin1(columna);
    return f.es_nulo(c) ? QStringLiteral("") : f.texto(c);
}

QString o_nulo(const QString &t) { return t.isEmpty() ? QString() : t; }

// Returns a reference, so the fallback has to be static to outlive the call. With an empty antes
// the merge accepts whatever the phone changed.
const json &antes_de(const json &op)
{
    static const json vacio = json::object();
    return miembro_de(op, "antes") && op["antes"].is_object() ? op["antes"] : vacio;
}

QString campo(const json &campos, const char *clave)
{
    return _texto(miembro_o_nulo(campos, clave));
}

} // namespace

// ---- customers ---------------------------------------------------------------------------------

Hecho _cliente_nuevo(Database &db, const json &op, const QString &, const QString &)
{
    const json &datos = _datos(op);
    const QString nombre = _cortar(_texto_de(datos, "nombre"), 120);
    const QString telefono = _solo_digitos(miembro_o_nulo(datos, "telefono"));
    // Duplicates are looked for only when both name and phone are present; otherwise the data goes
    // straight to agregar_cliente.
    if (!nombre.isEmpty() && !telefono.isEmpty()) {
        if (const auto ya = db.cliente_duplicado(nombre, telefono)) {
            if (ya->entero(QStringLiteral("activo"), 1) != 1)
                throw ErrorValidacion(
                    QStringLiteral("«%1» está dado de baja en la computadora: hay que reactivarlo allá.")
                        .arg(col(*ya, "nombre")));
            // Returning the existing id lets later operations that name this uuid reach that
            // customer. The sentence is empty because nothing was written, the warning makes the
            // outcome con_aviso, and the email and address sent are not copied to the existing
            // record.
            return {QStringLiteral("clientes"), ya->entero(QStringLiteral("id")), QString(),
                    {QStringLiteral("Ya estaba en la computadora como «%1» (%2): se usó esa ficha.")
                         .arg(col(*ya, "nombre"), col(*ya, "telefono"))}};
        }
    }
    const qint64 id = db.agregar_cliente(nombre, telefono, o_nulo(_texto_de(datos, "correo")),
                                         o_nulo(_texto_de(datos, "direccion")));
    return {QStringLiteral("clientes"), id, QStringLiteral("dio de alta al cliente %1").arg(nombre), {}};
}

Hecho _cliente_modificado(Database &db, const json &op, const QString &, const QString &)
{
    const qint64 id = _resolver(db, miembro_o_nulo(op, "cliente"), QStringLiteral("el cliente"));
    const auto c = db.obtener_cliente(id);
    if (!c || c->entero(QStringLiteral("activo"), 1) != 1)
        throw ErrorValidacion(QStringLiteral("Ese cliente ya no está en la computadora."));
    const json &datos = _datos(op);
    // The current values are read as text under the same keys the phone uses, so _fusionar
    // compares like with like. A field missing from CAMPOS_CLIENTE would be absent from the merge
    // and reach editar_cliente empty.
    json actual = json::object();
    for (const QString &k : CAMPOS_CLIENTE)
        actual[a_std(k)] = a_std(col(*c, a_std(k).c_str()));
    const Fusion f = _fusionar(actual, datos, antes_de(op), CAMPOS_CLIENTE);
    const QString nombre = campo(f.campos, "nombre");
    // editar_cliente takes the whole record, so discount, card, tax data and credit limit are
    // handed back from the loaded row to keep them. The phone number is reduced to digits only
    // after the merge, which therefore sees "55-12" and "5512" as different.
    db.editar_cliente(
        id, nombre, _solo_digitos(miembro_o_nulo(f.campos, "telefono")),
        o_nulo(campo(f.campos, "correo")), o_nulo(campo(f.campos, "direccion")),
        c->numero(QStringLiteral("descuento")), c->entero(QStringLiteral("tiene_tarjeta")) != 0,
        c->texto(QStringLiteral("numero_tarjeta")), c->texto(QStringLiteral("rfc")),
        c->texto(QStringLiteral("uso_cfdi")), c->texto(QStringLiteral("regimen_fiscal")),
        c->texto(QStringLiteral("codigo_postal_fiscal")),
        c->numero(QStringLiteral("limite_credito")));
    QStringList avisos;
    if (!f.conflictos.isEmpty())
        avisos << _aviso_de_conflictos(f.conflictos);
    return {QStringLiteral("clientes"), id, QStringLiteral("corrigió al cliente %1").arg(nombre), avisos};
}

// ---- articles ----------------------------------------------------------------------------------

Hecho _producto_nuevo(Database &db, const json &op, const QString &usuario, const QString &)
{
    const json &datos = _datos(op);
    const QString nombre = _cortar(_texto_de(datos, "nombre"), 150);
    if (nombre.isEmpty())
        throw ErrorValidacion(QStringLiteral("El nombre del artículo es obligatorio."));
    QString codigo = _cortar(_texto_de(datos, "codigo"), 60);
    // The first lookup also finds articles no longer active, the second only active ones. A code
    // found by the first alone belongs to a withdrawn article and is refused; one found by both is
    // reused, and the stock sent is ignored.
    if (!codigo.isEmpty() && db.variante_por_codigo_cualquiera(codigo)) {
        const auto activa = db.variante_por_codigo(codigo);
        if (!activa)
            throw ErrorValidacion(
                QStringLiteral("El código %1 es de un artículo dado de baja en la computadora.").arg(codigo));
        return {QStringLiteral("variantes"), activa->entero(QStringLiteral("id")), QString(),
                {QStringLiteral("Ya había un artículo con el código %1 en la computadora: «%2». Se "
                                "usó ése y su existencia se quedó como estaba allá.")
                     .arg(codigo, inventario_remoto::_texto_variante(*activa))}};
    }
    // The unit is read first because the package size and the quantities below are validated
    // against it.
    const QString unidad = movil::_unidad_enviada(miembro_o_nulo(datos, "unidad"));
    const auto por_empaque =
        inventario_remoto::_empaque_valido(miembro_o_nulo(datos, "por_empaque"), unidad);
    const double costo = inventario_remoto::_precio_valido(miembro_o_nulo(datos, "precio_costo"),
                                                           QStringLiteral("costo"));
    const double precio = inventario_remoto::_precio_valido(miembro_o_nulo(datos, "precio_venta"),
                                                            QStringLiteral("precio de venta"));
    // Stock is tracked unless the phone sends a real boolean false; a missing member, null, 0 or
    // the text "false" all leave it on.
    const bool controla =
        !(miembro_de(datos, "controla_stock") && datos["controla_stock"].is_boolean() &&
          !datos["controla_stock"].get<bool>());
    // Null or blank means zero without going through the validator; anything else is validated
    // with zero allowed.
    const auto cantidad = [&](const char *clave) {
        const json v = miembro_o_nulo(datos, clave);
        if (v.is_null() || (v.is_string() && _texto(v).isEmpty()))
            return 0.0;
        return inventario_remoto::_cantidad_valida(v, unidad, true);
    };
    // For an article without stock control, the quantities sent are neither used nor validated.
    const double stock = controla ? cantidad("stock") : 0.0;
    const double minimo = controla ? cantidad("stock_minimo") : 0.0;
    // Has to be noted before codigo is filled in, since the closing sentence says who chose the
    // code. The write lock is already held, so no other writer can take the free code before the
    // article is stored.
    const bool puso_la_computadora = codigo.isEmpty();
    if (puso_la_computadora)
        codigo = inventario_remoto::codigo_interno_libre(db);
    const QString categoria =
        catalogo_comun::categoria_de_la_tienda(db, _texto_de(datos, "categoria"));

    Registro variante = Registro::object();
    variante["talla"] = a_std(_cortar(_texto_de(datos, "talla"), 60));
    variante["color"] = a_std(_cortar(_texto_de(datos, "color"), 60));
    variante["codigo"] = a_std(codigo);
    variante["stock"] = stock;
    variante["stock_minimo"] = minimo;
    variante["controla_stock"] = controla;
    // A minimum of 0 means no alert, even with stock tracked.
    variante["alerta_stock"] = controla && minimo > 0;
    const QString caduca = _texto_de(datos, "caduca");
    if (db.caducidades_activas() && !caduca.isEmpty())
        variante["caducidad"] = a_std(caduca);
    // The article is created with a single variant. Brand, size and colour are cut to their
    // limits, and the expiry date is left out when the shop does not track expiry.
    db.agregar_producto_con_variantes(nombre, _cortar(_texto_de(datos, "marca"), 120), categoria,
                                      costo, precio, QString(), {variante}, QString(), std::nullopt,
                                      QString(), QString(), unidad, por_empaque);
    // The user is not needed for the write: _aplicar_una signs the log row with it.
    Q_UNUSED(usuario);
    // The new variant is read back by its code to get the id that the acknowledgement carries and
    // that later operations resolve to. If it is not found, the throw undoes the creation too.
    const auto nueva = db.variante_por_codigo(codigo);
    if (!nueva)
        throw ErrorValidacion(ARTICULO_IDO);
    const QString existencia = controla ? unidades::formatear(stock, unidad) + QStringLiteral(" en existencia")
                                        : QStringLiteral("sin llevarle existencia");
    // One arg call with four texts replaces all the marks in a single pass, so a name that happens
    // to contain "%2" stays as typed.
    return {QStringLiteral("variantes"), nueva->entero(QStringLiteral("id")),
            QStringLiteral("dio de alta el artículo %1 (código %2%3, %4)")
                .arg(nombre, codigo,
                     puso_la_computadora ? QStringLiteral(", lo puso la computadora") : QString(),
                     existencia),
            {}};
}

Hecho _producto_entrada(Database &db, const json &op, const QString &usuario, const QString &telefono)
{
    const qint64 id = _resolver(db, miembro_o_nulo(op, "producto"), QStringLiteral("el artículo"));
    const auto v = db.obtener_variante(id);
    if (!v)
        throw ErrorValidacion(ARTICULO_IDO);
    const QString texto = inventario_remoto::_texto_variante(*v);
    // A missing column counts as 1, tracked; only an explicit 0 refuses the entry.
    if (v->entero(QStringLiteral("controla_stock"), 1) == 0)
        throw ErrorValidacion(QStringLiteral("A %1 no se le lleva existencia en la computadora («Omitir "
                                             "stock»): no se le suman entradas.")
                                  .arg(texto));
    const QString unidad = unidades::normalizar(v->texto(QStringLiteral("unidad_venta")));
    const json &datos = _datos(op);
    const json empaques = miembro_o_nulo(datos, "empaques");
    // Null, blank text or the number 0 in empaques means the goods were counted loose, and
    // cantidad is used. Otherwise the entry is in boxes and cantidad is ignored, even if sent.
    const bool en_cajas = !(empaques.is_null() || (empaques.is_string() && _texto(empaques).isEmpty())
                            || (empaques.is_number() && empaques.get<double>() == 0));
    double cantidad = 0;
    QString nota;
    if (en_cajas) {
        const auto por_empaque = inventario_remoto::_por_empaque(*v);
        if (!por_empaque)
            throw ErrorValidacion(
                QStringLiteral("%1 no tiene dicho de cuánto viene su caja: hay que sumarlo suelto.").arg(texto));
        // Boxes are validated as pieces whatever unit the article is sold by; only the resulting
        // quantity is in the article's own unit.
        const double cajas = inventario_remoto::_cantidad_valida(empaques, unidades::PIEZA);
        cantidad = unidades::del_empaque(cajas, *por_empaque, unidad);
        nota = QStringLiteral(" (%1 cajas de %2)")
                   .arg(qint64(cajas))
                   .arg(unidades::formatear(*por_empaque, unidad));
    } else {
        cantidad = inventario_remoto::_cantidad_valida(miembro_o_nulo(datos, "cantidad"), unidad);
    }
    QString motivo = QStringLiteral("Entrada desde %1").arg(_de_la_app(telefono));
    const QString dicho = _cortar(_texto_de(datos, "motivo"), 150);
    if (!dicho.isEmpty())
        motivo += QStringLiteral(": ") + dicho;
    // The date is passed on only if the phone sent one and the shop tracks expiry. Otherwise an
    // empty QVariant goes with a false flag.
    const bool con_fecha = miembro_de(datos, "caduca") && db.caducidades_activas();
    db.registrar_movimiento_inventario(
        id, QStringLiteral("ENTRADA"), cantidad, motivo, usuario,
        con_fecha ? QVariant(_texto_de(datos, "caduca")) : QVariant(), con_fecha);
    // Unlike _producto_modificado, a withdrawn article is not refused here: the entry is already
    // added, and the warning turns the outcome into con_aviso.
    QStringList avisos;
    const auto producto = db.obtener_producto(v->entero(QStringLiteral("producto_id")));
    if (v->entero(QStringLiteral("activo"), 1) != 1 || !producto
        || producto->entero(QStringLiteral("activo"), 1) != 1)
        avisos << QStringLiteral("%1 está dado de baja en la computadora; la entrada se sumó igual.").arg(texto);
    return {QStringLiteral("variantes"), id,
            QStringLiteral("sumó %1%2 a %3").arg(unidades::formatear(cantidad, unidad), nota, texto), avisos};
}

// The fields the phone sees as one article live in two rows. Name, brand, category and package
// size belong to the product and so reach its other variants as well; size, colour, minimum and
// expiry belong to this variant alone.
Hecho _producto_modificado(Database &db, const json &op, const QString &usuario, const QString &)
{
    const qint64 id = _resolver(db, miembro_o_nulo(op, "producto"), QStringLiteral("el artículo"));
    const auto v = db.obtener_variante(id);
    const auto p = v ? db.obtener_producto(v->entero(QStringLiteral("producto_id"))) : std::nullopt;
    if (!v || !p || v->entero(QStringLiteral("activo"), 1) != 1 || p->entero(QStringLiteral("activo"), 1) != 1)
        throw ErrorValidacion(ARTICULO_IDO);
    const QString unidad = unidades::normalizar(v->texto(QStringLiteral("unidad_venta")));
    const auto por_empaque_actual = inventario_remoto::_por_empaque(*v);
    const double precio_actual = v->numero(QStringLiteral("precio_venta_efectivo"));
    // The keys must match the names in CAMPOS_ARTICULO. The brand is kept in the product's
    // descripcion column, and the price is the effective one, wherever it is stored. The minimum
    // is rounded to the unit so that stray decimals do not look like a change.
    json actual = {{"nombre", a_std(col(*p, "nombre"))},
                   {"marca", a_std(col(*p, "descripcion"))},
                   {"categoria", a_std(col(*p, "categoria"))},
                   {"precio_venta", precio_actual},
                   {"stock_minimo", unidades::redondear(v->numero(QStringLiteral("stock_minimo")), unidad)},
                   {"por_empaque", por_empaque_actual ? json(*por_empaque_actual) : json()},
                   {"talla", a_std(col(*v, "talla"))},
                   {"color", a_std(col(*v, "color"))},
                   {"caduca", a_std(col(*v, "caducidad"))}};
    const json &datos = _datos(op);
    const Fusion f = _fusionar(actual, datos, antes_de(op), CAMPOS_ARTICULO);

    // Validation comes after the merge, so it covers values kept from the computer as well as
    // those sent by the phone.
    const QString nombre = _cortar(campo(f.campos, "nombre"), 150);
    if (nombre.isEmpty())
        throw ErrorValidacion(QStringLiteral("El nombre del artículo es obligatorio."));
    const double precio = inventario_remoto::_precio_valido(
        miembro_o_nulo(f.campos, "precio_venta"), QStringLiteral("precio de venta"));
    const double minimo =
        inventario_remoto::_cantidad_valida(miembro_o_nulo(f.campos, "stock_minimo"), unidad, true);
    const auto por_empaque =
        inventario_remoto::_empaque_valido(miembro_o_nulo(f.campos, "por_empaque"), unidad);
    // The category goes through the shop's catalogue only if the merge changed it; otherwise the
    // stored text is written back untouched.
    QString categoria = col(*p, "categoria");
    if (!_igual(miembro_o_nulo(f.campos, "categoria"), miembro_o_nulo(actual, "categoria")))
        categoria = catalogo_comun::categoria_de_la_tienda(db, campo(f.campos, "categoria"));
    // The cost is read from the phone's data and not from the merge, so it replaces the current
    // one with no conflict check. Left empty, the optional means that the cost stays.
    std::optional<double> costo;
    const json costo_dado = miembro_o_nulo(datos, "precio_costo");
    if (!costo_dado.is_null() && !(costo_dado.is_string() && _texto(costo_dado).isEmpty()))
        costo = inventario_remoto::_precio_valido(costo_dado, QStringLiteral("costo"));
    // A non-null price or cost in the variant overrides the product's, and the new value goes
    // where the current one lives. With a product at 100 and no variant price, sending 120 sets
    // the product to 120 and leaves the variant null. With a variant price of 110, the variant
    // becomes 120 and the product stays at 100.
    const bool precio_propio = !v->es_nulo(QStringLiteral("precio_venta"));
    const bool costo_propio = !v->es_nulo(QStringLiteral("precio_costo"));

    db.editar_producto(p->entero(QStringLiteral("id")), nombre, _cortar(campo(f.campos, "marca"), 120),
                       categoria,
                       costo && !costo_propio ? *costo : p->numero(QStringLiteral("precio_costo")),
                       precio_propio ? p->numero(QStringLiteral("precio_venta")) : precio,
                       col(*p, "proveedor"), p->texto(QStringLiteral("tipo_producto")), usuario,
                       p->es_nulo(QStringLiteral("proveedor_id"))
                           ? std::nullopt
                           : std::optional<qint64>(p->entero(QStringLiteral("proveedor_id"))),
                       p->texto(QStringLiteral("clave_prod_serv")), p->texto(QStringLiteral("clave_unidad")),
                       unidades::normalizar(p->texto(QStringLiteral("unidad_venta"))), por_empaque);
    const bool controla = v->entero(QStringLiteral("controla_stock"), 1) != 0;
    // The code and stock are handed back as loaded: a correction from the phone does not move
    // stock, which is what _producto_entrada is for.
    db.editar_variante(id, campo(f.campos, "talla"), campo(f.campos, "color"), v->texto(QStringLiteral("codigo")),
                       v->numero(QStringLiteral("stock")), minimo,
                       precio_propio ? std::optional<double>(precio) : std::nullopt,
                       costo_propio ? std::optional<double>(costo.value_or(v->numero(QStringLiteral("precio_costo"))))
                                    : std::nullopt,
                       usuario, controla, controla && minimo > 0);
    // Touched only when the merge changed it; a phone that clears the date sends empty text, which
    // is passed on as such.
    if (!_igual(miembro_o_nulo(f.campos, "caduca"), miembro_o_nulo(actual, "caduca")))
        db.poner_caducidad(id, campo(f.campos, "caduca"));

    QStringList partes;
    if (!_igual(json(precio), json(precio_actual)))
        partes << QStringLiteral("precio %1 → %2").arg(formato_dinero(precio_actual), formato_dinero(precio));
    // A cost that was sent is mentioned even if it equals the old one, while the price appears
    // only when it changed.
    if (costo)
        partes << QStringLiteral("costo %1").arg(formato_dinero(*costo));
    // Read again so that the sentence carries the corrected name and variant; the old row is only
    // the fallback.
    const auto despues = db.obtener_variante(id);
    QString texto = QStringLiteral("corrigió el artículo %1")
                        .arg(inventario_remoto::_texto_variante(despues ? *despues : *v));
    if (!partes.isEmpty())
        texto += QStringLiteral(" (%1)").arg(partes.join(QStringLiteral(", ")));
    QStringList avisos;
    if (!f.conflictos.isEmpty())
        avisos << _aviso_de_conflictos(f.conflictos);
    return {QStringLiteral("variantes"), id, texto, avisos};
}

// A kind without an entry here is answered as INVALIDA by _aplicar_una, so a new operation needs
// both its OP_ constant and a line in this table.
void _poner_aplicadores(std::map<QString, Aplicador> &tabla)
{
    tabla[OP_CLIENTE_NUEVO] = _cliente_nuevo;
    tabla[OP_CLIENTE_MODIFICADO] = _cliente_modificado;
    tabla[OP_PRODUCTO_NUEVO] = _producto_nuevo;
    tabla[OP_PRODUCTO_ENTRADA] = _producto_entrada;
    tabla[OP_PRODUCTO_MODIFICADO] = _producto_modificado;
    tabla[OP_VENTA] = _venta;
}

} // namespace movil
