/*
 * Reads the shop's store through Database and turns its rows into one JSON object, then seals that
 * object and saves it. Control runs in three layers: escribir_foto calls generar_foto, which calls
 * contenido_foto, which in turn gathers one list per subject from the helpers above it. The
 * helpers keep no state between calls; each takes what it needs and returns a fresh Registro.
 * Sales, open or settled, share the same helpers for payments and articles, so a change in one of
 * those shows in both lists.
 */
#include "red/foto_cobranza.h"

#include "database/database.h"
#include "database/utilidades.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "red/archivo_cobranza.h"
#include "red/importar_bandeja.h"

#include <QDateTime>
#include <QSaveFile>
#include <algorithm>
#include <map>
#include <stdexcept>

namespace sincronizacion {

namespace {

// Optional texts travel as "" rather than null.
std::string texto(const Fila &f, const char *columna)
{
    return a_std(f.texto(QString::fromLatin1(columna)));
}

// Amounts and quantities as the store keeps them (an integer stays an integer).
Registro valor(const Fila &f, const char *columna)
{
    return json_de_variant(f[columna]);
}

Registro cliente(const Fila &c)
{
    Registro r = Registro::object();
    r["id"] = c.entero("id");
    r["nombre"] = texto(c, "nombre");
    r["telefono"] = texto(c, "telefono");
    r["direccion"] = texto(c, "direccion");
    r["limite_credito"] = valor(c, "limite_credito");
    // A stored country that pais_telefono_valido does not accept is replaced by the default one,
    // so the key always carries a country.
    r["telefono_pais"] = a_std(pais_telefono_valido(c.texto("telefono_pais"))
                                   .value_or(QString::fromLatin1(PAIS_TELEFONO_POR_OMISION)));
    return r;
}

// What was paid on the sale's day is no payment row: it is what the sale no longer owes minus
// what was paid later. Then the later payments by date.
Registro pagos_de_la_venta(Database &db, const Fila &v)
{
    const Filas abonos = db.listar_abonos_venta(v.entero("id"));
    double despues = 0;
    for (const Fila &a : abonos)
        despues += a.numero("monto");
    Registro pagos = Registro::array();
    // What the sale kept on its day. On credit that is what was received, up to the total (the
    // change handed back was never kept), rather than total minus balance: a return lowers the
    // balance of a credit sale without any payment, and would show as money paid.
    const double total = v.numero("total");
    // For a sale outside the credit case below, a total of 1000 with 300 still owed and later
    // payments of 200 gives 700 here and 500 as the opening payment.
    double guardado = total - v.numero("saldo_pendiente");
    const QString metodo = v.texto("metodo_pago");
    if ((metodo == QLatin1String("Abonos") || metodo == QLatin1String("Apartado")) &&
        !v.es_nulo(QStringLiteral("recibido")))
        guardado = std::min(v.numero("recibido"), total);
    const double inicial = redondear2(guardado - despues);
    // Zero or a negative result adds no opening row. The limit sits below one cent, so an amount
    // of 0.01 still gets its row while a leftover of floating-point arithmetic does not.
    if (inicial > 0.005) {
        Registro p = Registro::object();
        p["fecha"] = texto(v, "fecha");
        p["monto"] = inicial;
        p["origen"] = "Pago inicial";
        p["empleado"] = texto(v, "empleado_usuario");
        pagos.push_back(std::move(p));
    }
    // Nothing is sorted here: the rows keep the order in which listar_abonos_venta gave them,
    // after the opening payment.
    for (const Fila &a : abonos) {
        Registro p = Registro::object();
        p["fecha"] = texto(a, "fecha");
        p["monto"] = valor(a, "monto");
        p["origen"] = "Abono";
        p["empleado"] = texto(a, "empleado_usuario");
        pagos.push_back(std::move(p));
    }
    return pagos;
}

// Loads the whole sale again by its id to reach its lines, so the caller pays one more lookup for
// each sale it lists.
Registro articulos_de_la_venta(Database &db, qint64 venta_id)
{
    Registro articulos = Registro::array();
    // The loop names the member directly on the call's result. If the sale is returned by value,
    // that keeps it alive for the whole loop, which a reference obtained through a further call
    // would not do.
    for (const Fila &d : db.obtener_venta(venta_id).detalle) {
        Registro a = Registro::object();
        a["producto"] = texto(d, "nombre_producto");
        a["variante"] = texto(d, "variante_desc");
        a["cantidad"] = valor(d, "cantidad");
        a["precio_unitario"] = valor(d, "precio_unitario");
        a["subtotal"] = valor(d, "subtotal");
        articulos.push_back(std::move(a));
    }
    return articulos;
}

// One entry per sale with a balance, each with its payments and articles nested inside, so the app
// needs no second list to show the detail.
Registro por_cobrar(Database &db)
{
    Registro lista = Registro::array();
    for (const Fila &v : db.listar_ventas_con_saldo_pendiente()) {
        Registro r = Registro::object();
        r["venta_id"] = v.entero("id");
        r["fecha"] = texto(v, "fecha");
        r["cliente_id"] = valor(v, "cliente_id");
        r["cliente"] = texto(v, "cliente_actual");
        r["metodo_pago"] = texto(v, "metodo_pago");
        r["total"] = valor(v, "total");
        r["saldo_pendiente"] = valor(v, "saldo_pendiente");
        r["abonado"] = redondear2(v.numero("total") - v.numero("saldo_pendiente"));
        r["pagos"] = pagos_de_la_venta(db, v);
        r["articulos"] = articulos_de_la_venta(db, v.entero("id"));
        lista.push_back(std::move(r));
    }
    return lista;
}

// The flag picks the shape of each payment. Open debts carry metodo_pago; settled ones carry
// origen and empleado instead, the same keys as the payments of a sale, because historial mixes
// both kinds in one list.
Registro pagos_de_la_deuda(Database &db, qint64 deuda_id, bool con_metodo)
{
    Registro pagos = Registro::array();
    for (const Fila &a : db.listar_abonos_deuda_inicial(deuda_id)) {
        Registro p = Registro::object();
        p["fecha"] = texto(a, "fecha");
        p["monto"] = valor(a, "monto");
        if (con_metodo) {
            p["metodo_pago"] = texto(a, "metodo_pago");
        } else {
            p["origen"] = "Abono";
            // Left empty rather than omitted, so that a reader of the history finds the key in
            // debt payments too.
            p["empleado"] = "";
        }
        pagos.push_back(std::move(p));
    }
    return pagos;
}

Registro deudas_anteriores(Database &db)
{
    Registro lista = Registro::array();
    for (const Fila &d : db.listar_deudas_iniciales()) {
        Registro r = Registro::object();
        r["deuda_id"] = d.entero("id");
        r["fecha"] = texto(d, "fecha");
        r["cliente_id"] = valor(d, "cliente_id");
        r["cliente"] = texto(d, "cliente");
        r["monto_original"] = valor(d, "monto_original");
        r["saldo_pendiente"] = valor(d, "saldo_pendiente");
        // An original amount of 500 with 120.50 still owed gives 379.50; rounding removes the
        // noise of subtracting doubles.
        r["abonado"] = redondear2(d.numero("monto_original") - d.numero("saldo_pendiente"));
        r["nota"] = texto(d, "nota");
        r["pagos"] = pagos_de_la_deuda(db, d.entero("id"), true);
        lista.push_back(std::move(r));
    }
    return lista;
}

// Settled accounts: the newest paid-up sales of each customer and every settled debt, newest
// first by date as text.
Registro historial(Database &db)
{
    QList<Registro> cuentas;
    // The limit per customer is applied by the query. The debts added afterwards have no such
    // limit.
    for (const Fila &v : db.listar_ventas_liquidadas(HISTORIAL_POR_CLIENTE)) {
        Registro r = Registro::object();
        r["tipo"] = "venta";
        r["venta_id"] = v.entero("id");
        r["fecha"] = texto(v, "fecha");
        r["cliente_id"] = valor(v, "cliente_id");
        r["metodo_pago"] = texto(v, "metodo_pago");
        r["total"] = valor(v, "total");
        r["pagos"] = pagos_de_la_venta(db, v);
        r["articulos"] = articulos_de_la_venta(db, v.entero("id"));
        cuentas.append(std::move(r));
    }
    for (const Fila &d : db.listar_deudas_iniciales(std::nullopt, false)) {
        // Tolerates rounding leftovers: a balance of 0.004 counts as settled, one of 0.01 is still
        // open and is skipped.
        if (d.numero("saldo_pendiente") > 0.005)
            continue;
        Registro r = Registro::object();
        r["tipo"] = "deuda";
        r["deuda_id"] = d.entero("id");
        r["fecha"] = texto(d, "fecha");
        r["cliente_id"] = valor(d, "cliente_id");
        r["nota"] = texto(d, "nota");
        r["total"] = valor(d, "monto_original");
        r["pagos"] = pagos_de_la_deuda(db, d.entero("id"), false);
        // A debt has no articles, but the empty list gives it the same key as a sale.
        r["articulos"] = Registro::array();
        cuentas.append(std::move(r));
    }
    // Text order equals date order only while dates are written year first with fixed widths.
    // Equal dates keep their order of insertion, so sales come before debts. Each entry must have
    // set fecha as a string, because a const lookup of a missing key is undefined behaviour in the
    // JSON library.
    std::stable_sort(cuentas.begin(), cuentas.end(), [](const Registro &a, const Registro &b) {
        return a["fecha"].get<std::string>() > b["fecha"].get<std::string>();
    });
    Registro lista = Registro::array();
    for (Registro &r : cuentas)
        lista.push_back(std::move(r));
    return lista;
}

Registro existencias(Database &db)
{
    Registro lista = Registro::array();
    for (const Fila &v : db.buscar_variantes()) {
        Registro r = Registro::object();
        r["variante_id"] = v.entero("id");
        r["codigo"] = texto(v, "codigo");
        r["producto"] = texto(v, "nombre_producto");
        // The brand shown by the app comes from the descripcion column.
        r["marca"] = texto(v, "descripcion");
        r["controla_stock"] = v.entero("controla_stock") != 0;
        r["talla"] = texto(v, "talla");
        r["color"] = texto(v, "color");
        r["categoria"] = texto(v, "categoria");
        r["stock"] = valor(v, "stock");
        r["stock_minimo"] = valor(v, "stock_minimo");
        r["precio_venta"] = valor(v, "precio_venta_efectivo");
        lista.push_back(std::move(r));
    }
    return lista;
}

// Keeps the first CORRECCIONES_POR_CLIENTE rows of each customer in the order of the listing, so
// that order decides which corrections survive the cut.
Registro correcciones(Database &db)
{
    Registro lista = Registro::array();
    std::map<std::optional<qint64>, int> por_cliente;
    for (const Fila &k : db.listar_correcciones_deuda()) {
        // Corrections without a customer are counted together under nullopt, apart from any real
        // id.
        const auto cliente_id =
            k.es_nulo("cliente_id") ? std::nullopt : std::optional<qint64>(k.entero("cliente_id"));
        // The count rises before the test: the tenth row passes and the eleventh is dropped. The
        // loop goes on because rows of other customers may follow.
        if (++por_cliente[cliente_id] > CORRECCIONES_POR_CLIENTE)
            continue;
        Registro r = Registro::object();
        r["cliente_id"] = valor(k, "cliente_id");
        r["deuda_id"] = valor(k, "deuda_id");
        r["fecha"] = texto(k, "fecha");
        r["origen"] = texto(k, "origen");
        r["empleado"] = texto(k, "empleado_usuario");
        r["motivo"] = texto(k, "motivo");
        r["monto_antes"] = valor(k, "monto_antes");
        r["monto_despues"] = valor(k, "monto_despues");
        r["nota_antes"] = texto(k, "nota_antes");
        r["nota_despues"] = texto(k, "nota_despues");
        // Both dates go through valor, not texto, so a missing date is not forced into an empty
        // string.
        r["fecha_antes"] = valor(k, "fecha_antes");
        r["fecha_despues"] = valor(k, "fecha_despues");
        lista.push_back(std::move(r));
    }
    return lista;
}

} // namespace

Registro contenido_foto(Database &db)
{
    Registro foto = Registro::object();
    foto["negocio"] = a_std(db.get_config(QStringLiteral("nombre_quelmora"), QStringLiteral("Mi Tienda")));
    const auto logo = utilidades::logo_para_la_app(db);
    // Without a logo the key is still present, with an empty string.
    foto["logo"] = logo ? logo->toBase64().toStdString() : std::string();
    // Local clock time with no zone, taken before the lists below are read.
    foto["corte"] = a_std(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    Registro clientes = Registro::array();
    for (const Fila &c : db.listar_clientes())
        clientes.push_back(cliente(c));
    foto["clientes"] = std::move(clientes);
    foto["por_cobrar"] = por_cobrar(db);
    foto["deudas_anteriores"] = deudas_anteriores(db);
    foto["historial"] = historial(db);
    foto["existencias"] = existencias(db);
    // The app replaces its copy whole, so the acknowledgements are sent again with each snapshot;
    // one left out would vanish from the app.
    Registro acuses = Registro::array();
    for (const Fila &f : db.sync_operaciones_procesadas())
        acuses.push_back(acuse_de_la_operacion(f));
    foto["operaciones_procesadas"] = std::move(acuses);
    Registro acepta = Registro::array();
    for (const QString &tipo : OPERACIONES_QUE_ACEPTA)
        acepta.push_back(a_std(tipo));
    foto["operaciones_que_acepta"] = std::move(acepta);
    foto["correcciones"] = correcciones(db);
    return foto;
}

Registro generar_foto(Database &db, const QString &password)
{
    // Checked before anything is read from the store, so a refused call costs no queries.
    if (password.isEmpty())
        throw ErrorValidacion(
            QStringLiteral("La foto de la tienda necesita una contraseña para cifrarse."));
    return _envolver(TIPO_FOTO, contenido_foto(db), password);
}

Registro escribir_foto(Database &db, const QString &ruta, const QString &password)
{
    const Registro sobre = generar_foto(db, password);
    // Non-ASCII characters are written as themselves, and a byte sequence that is not valid UTF-8
    // becomes a replacement character instead of making dump throw.
    const std::string texto = sobre.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
    // QSaveFile writes to a temporary file and puts it in place of `ruta` only on commit, so a
    // failure leaves an earlier snapshot untouched.
    QSaveFile f(ruta);
    // The three steps run in order and stop at the first failure. A short write counts as one, and
    // leaving without commit discards the temporary file.
    if (!f.open(QIODevice::WriteOnly)
        || f.write(texto.data(), qint64(texto.size())) != qint64(texto.size()) || !f.commit())
        throw std::runtime_error(
            QStringLiteral("No se pudo escribir %1: %2").arg(ruta, f.errorString()).toStdString());
    return sobre;
}

} // namespace sincronizacion
