// Recording a sale and reading sales back: the sale row, its lines and the stock decrease in one
// immediate write transaction, so that two registers selling the last units never both pass.
#include "database/database.h"
#include "database/busqueda_texto.h"
#include "database/devoluciones_internas.h"
#include "database/periodos.h"
#include "nucleo/numeros.h"
#include "nucleo/unidades.h"

#include <QDate>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace {

// A quantity as the refusals show it: six significant digits, no trailing zeros, and never in
// exponent form (a request of 1000000 reads "1000000").
QString texto_general(double x)
{
    if (std::isfinite(x) && x == std::trunc(x))
        return texto_corto(x);
    char buf[64];
    auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 6);
    if (ec != std::errc())
        return QString::number(x);
    const QString t = QString::fromLatin1(buf, fin - buf);
    return t.contains(QLatin1Char('e')) ? texto_corto(x) : t;
}


std::optional<qint64> variante_de(const Registro &renglon)
{
    if (!renglon.is_object() || !renglon.contains("variante_id"))
        throw std::invalid_argument(
            "Un renglón del carrito no dice qué variante es (variante_id).");
    if (es_nulo_en(renglon, "variante_id"))
        return std::nullopt;
    return entero_de(renglon, "variante_id");
}

QVariant dinero_o_nulo(std::optional<double> v)
{
    return v ? QVariant(*v) : QVariant();
}

} // namespace

qint64 Database::registrar_venta(const QList<Registro> &carrito, const QString &metodo_pago,
                                 const QString &cliente, std::optional<double> recibido,
                                 const QString &empleado_usuario, double descuento_porcentaje,
                                 std::optional<qint64> cliente_id, bool precios_fijos,
                                 bool permitir_sin_stock)
{
    if (carrito.isEmpty())
        throw ErrorValidacion(QStringLiteral("El carrito está vacío."));
    if (!(descuento_porcentaje >= 0.0 && descuento_porcentaje <= 100.0))
        throw ErrorValidacion(
            QStringLiteral("El porcentaje de descuento debe estar entre 0 y 100."));
    const bool a_credito = METODOS_PAGO_SALDO_PENDIENTE.contains(metodo_pago);
    if (a_credito && !cliente_id)
        throw ErrorValidacion(
            QStringLiteral("Debes elegir un cliente registrado para ventas a Abonos o Apartado."));

    // The stock and the credit limit are read under the write lock and stay true until commit.
    auto w = _escritura_inmediata();
    Conexion &cur = w.cur();

    struct Grupo
    {
        qint64 variante_id;
        QString nombre;
        double cantidad;
        bool controla_stock = true;
    };
    QList<Grupo> grupos;
    QList<std::optional<qint64>> variantes;
    variantes.reserve(carrito.size());
    for (const Registro &renglon : carrito) {
        const QString nombre = texto_de(renglon, "nombre", QStringLiteral(""));
        const std::optional<double> cantidad_leida = numero_leido_de(renglon, "cantidad", 0.0);
        if (!cantidad_leida || !(*cantidad_leida > 0.0))
            throw ErrorValidacion(
                QStringLiteral("La cantidad de '%1' debe ser mayor a cero.").arg(nombre));
        const double cantidad = *cantidad_leida;
        // A price that is there but does not read ("12,50", "doce") would otherwise sell the line
        // at its default of 0; only a missing member takes the default.
        if (!numero_leido_de(renglon, "precio_unitario", 0.0))
            throw ErrorValidacion(
                QStringLiteral("El precio de '%1' no es un número válido.").arg(nombre));
        if (!numero_leido_de(renglon, "costo_unitario", 0.0))
            throw ErrorValidacion(
                QStringLiteral("El costo de '%1' no es un número válido.").arg(nombre));
        const std::optional<qint64> vid = variante_de(renglon);
        variantes << vid;
        if (!vid)
            continue;
        auto it = std::find_if(grupos.begin(), grupos.end(),
                               [&](const Grupo &g) { return g.variante_id == *vid; });
        if (it == grupos.end())
            grupos.append({*vid, nombre, cantidad});
        else
            it->cantidad += cantidad;
    }

    for (Grupo &g : grupos) {
        const std::optional<Fila> v =
            cur.uno(QStringLiteral("SELECT stock, controla_stock FROM variantes WHERE id = ?"),
                    {g.variante_id});
        if (!v)
            throw ErrorValidacion(QStringLiteral("El producto '%1' ya no existe.").arg(g.nombre));
        g.controla_stock = v->entero(QStringLiteral("controla_stock"), 1) != 0;
        if (!g.controla_stock || permitir_sin_stock)
            continue;
        const double stock = v->numero(QStringLiteral("stock"), 0.0);
        if (stock < g.cantidad - 1e-9)
            throw ErrorValidacion(
                QStringLiteral("Stock insuficiente para '%1'. Disponible: %2, solicitado: %3")
                    .arg(g.nombre, texto_corto(stock), texto_general(g.cantidad)));
    }

    QList<double> importes;
    importes.reserve(carrito.size());
    double suma = 0.0;
    double lista = 0.0;
    double costo_total = 0.0;
    for (const Registro &renglon : carrito) {
        const double cantidad = numero_de(renglon, "cantidad", 0.0);
        const double precio = numero_de(renglon, "precio_unitario", 0.0);
        const double importe = precios_fijos ? redondear2(cantidad * precio)
                                             : subtotal_de_renglon(renglon, descuento_porcentaje).subtotal;
        importes << importe;
        suma += importe;
        lista += cantidad * precio;
        costo_total += cantidad * numero_de(renglon, "costo_unitario", 0.0);
    }
    const double total = redondear_moneda(suma);
    const double descuento_monto = lista - total;

    if (recibido && !std::isfinite(*recibido))
        throw ErrorValidacion(QStringLiteral("El monto recibido debe ser un número."));
    if (a_credito) {
        if (!recibido || !(*recibido >= 0.0))
            throw ErrorValidacion(QStringLiteral("El monto que abona no puede ser negativo."));
    } else if (recibido && !(*recibido >= total)) {
        throw ErrorValidacion(QStringLiteral("El monto recibido es menor al total de la venta."));
    }
    std::optional<double> cambio;
    double saldo_pendiente = 0.0;
    if (recibido) {
        cambio = *recibido - total;
        saldo_pendiente = std::max(0.0, redondear2(total - *recibido));
    }

    if (a_credito && saldo_pendiente > 0.005) {
        const std::optional<Fila> c = cur.uno(
            QStringLiteral("SELECT limite_credito FROM clientes WHERE id = ?"), {*cliente_id});
        const double limite = c ? c->numero(QStringLiteral("limite_credito"), 0.0) : 0.0;
        if (limite > 0.0) {
            const double actual = adeudo_total_cliente(*cliente_id);
            const double resultante = redondear2(actual + saldo_pendiente);
            // One cent of tolerance, compared in cents so that float noise decides nothing.
            if (resultante > redondear2(limite + 0.01))
                throw ErrorValidacion(
                    QStringLiteral("Esta venta dejaría al cliente debiendo %1, por arriba de su "
                                   "límite de crédito (%2). Ya debe %3; le quedan %4 disponibles "
                                   "de crédito.")
                        .arg(formato_dinero(resultante), formato_dinero(limite),
                             formato_dinero(actual),
                             formato_dinero(std::max(0.0, limite - actual))));
        }
    }

    cur.ejecutar(
        QStringLiteral("INSERT INTO ventas (fecha, total, costo_total, metodo_pago, cliente, "
                       "cliente_id, recibido, cambio, empleado_usuario, descuento_porcentaje, "
                       "descuento_monto, saldo_pendiente, terminal) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL)"),
        {ahora_texto(), total, costo_total, metodo_pago, cliente, opcional(cliente_id),
         dinero_o_nulo(recibido), dinero_o_nulo(cambio), empleado_usuario, descuento_porcentaje,
         descuento_monto, saldo_pendiente});
    const qint64 venta_id = cur.ultimo_id();

    for (int i = 0; i < carrito.size(); ++i) {
        const Registro &renglon = carrito[i];
        const std::optional<qint64> vid = variantes[i];
        const double cantidad = numero_de(renglon, "cantidad", 0.0);
        cur.ejecutar(QStringLiteral(
                         "INSERT INTO venta_detalle (venta_id, variante_id, nombre_producto, "
                         "variante_desc, cantidad, unidad_venta, precio_unitario, costo_unitario, "
                         "subtotal) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {venta_id, opcional(vid), texto_de(renglon, "nombre", QStringLiteral("")),
                      texto_de(renglon, "variante_desc"), cantidad,
                      unidades::normalizar(texto_de(renglon, "unidad")),
                      numero_de(renglon, "precio_unitario", 0.0),
                      numero_de(renglon, "costo_unitario", 0.0), importes[i]});
        if (!vid)
            continue;
        // Relative updates: what another register sold meanwhile is never written over.
        if (permitir_sin_stock)
            cur.ejecutar(QStringLiteral("UPDATE variantes SET stock = MAX(0, stock - ?) "
                                        "WHERE id = ? AND controla_stock = 1"),
                         {cantidad, *vid});
        else
            cur.ejecutar(QStringLiteral("UPDATE variantes SET stock = stock - ? "
                                        "WHERE id = ? AND controla_stock = 1"),
                         {cantidad, *vid});
    }

    w.commit();
    return venta_id;
}

VentaConDetalle Database::obtener_venta(qint64 venta_id)
{
    VentaConDetalle r;
    r.venta = conn->uno(QStringLiteral("SELECT v.*, e.nombre_completo AS empleado_nombre_completo "
                                       "FROM ventas v LEFT JOIN empleados e "
                                       "ON e.usuario = v.empleado_usuario WHERE v.id = ?"),
                        {venta_id});
    r.detalle = conn->consultar(
        QStringLiteral("SELECT * FROM venta_detalle WHERE venta_id = ? ORDER BY id"), {venta_id});
    // The sale as it stands: a reprint after a return marks what came back.
    devoluciones_internas::anotar_devoluciones(*conn, r);
    return r;
}

namespace {

// The columns a text is looked for in the sales history.
const QStringList COLUMNAS_BUSCADAS = {QStringLiteral("cliente"),
                                       QStringLiteral("empleado_usuario"),
                                       QStringLiteral("metodo_pago")};

// More distinct texts than this in one column and the search looks at the sales themselves.
constexpr int TEXTOS_DISTINTOS_A_LO_MAS = 5000;

// The distinct texts of each searched column that contain `texto` (the search's own rule), as
// JSON arrays, read from the columns' indexes one text at a time: a shop has a few thousand
// customers and a handful of employees and payment methods, whatever the number of its sales.
// Nothing when a column has more distinct texts than the search walks through.
std::optional<QStringList> textos_que_contienen(Conexion &c, const QString &texto)
{
    QStringList partes, salidas;
    QVariantList p;
    for (const QString &col : COLUMNAS_BUSCADAS) {
        const QString d = QStringLiteral("d_") + col;
        partes << QStringLiteral("%1(v, n) AS (SELECT MIN(%2), 1 FROM ventas UNION ALL "
                                 "SELECT (SELECT MIN(%2) FROM ventas WHERE %2 > %1.v), %1.n + 1 "
                                 "FROM %1 WHERE %1.v IS NOT NULL AND %1.n <= ?)")
                      .arg(d, col);
        p << TEXTOS_DISTINTOS_A_LO_MAS;
    }
    QVariantList pc;
    for (const QString &col : COLUMNAS_BUSCADAS) {
        const QString d = QStringLiteral("d_") + col;
        QString condicion = QStringLiteral("v IS NOT NULL");
        busqueda_texto::contiene_en(condicion, pc, texto, {QStringLiteral("v")});
        salidas << QStringLiteral("(SELECT MAX(n) FROM %1)").arg(d)
                << QStringLiteral("(SELECT json_group_array(v) FROM %1 WHERE %2)")
                       .arg(d, condicion);
    }
    const Fila f = *c.uno(QStringLiteral("WITH RECURSIVE ") + partes.join(QStringLiteral(", ")) +
                              QStringLiteral(" SELECT ") + salidas.join(QStringLiteral(", ")),
                          p + pc);
    QStringList textos;
    for (int i = 0; i < COLUMNAS_BUSCADAS.size(); ++i) {
        if (f.valor(2 * i).toLongLong() > TEXTOS_DISTINTOS_A_LO_MAS)
            return std::nullopt;
        textos << f.valor(2 * i + 1).toString();
    }
    return textos;
}

} // namespace

Filas Database::historial_ventas(const QString &fecha_inicio, const QString &fecha_fin,
                                 const QString &texto, int limite)
{
    // What was refunded goes with each sale, so a list of sales adds up to what stayed sold;
    // read only for the rows the page shows.
    static const QString VENTAS = QStringLiteral(
        "SELECT v.*, COALESCE((SELECT SUM(monto_total) FROM devoluciones r WHERE r.venta_id = v.id), 0)"
        " AS devuelto, ROUND(v.total - COALESCE((SELECT SUM(monto_total) FROM devoluciones r"
        " WHERE r.venta_id = v.id), 0), 2) AS total_neto FROM ventas v WHERE 1 = 1");
    static const QString RECIENTES = QStringLiteral(" ORDER BY fecha DESC, id DESC LIMIT ?");

    // A page of a search. Looking through the sales newest first stops once the page is full,
    // which is soon when many sales match, but walks the whole history for a text that few or
    // none have. So the texts that match are found first among the distinct texts of each
    // column; when none does the answer is empty, and when their sales are few they are taken
    // from the columns' indexes: the same sales, newest first, either way.
    if (!texto.trimmed().isEmpty() && limite >= 0) {
        const std::optional<QStringList> textos = textos_que_contienen(*conn, texto);
        if (textos) {
            const QString vacio = QStringLiteral("[]");
            if (std::all_of(textos->begin(), textos->end(),
                            [&](const QString &t) { return t == vacio; }))
                return {};
            QStringList partes;
            QVariantList p;
            for (int i = 0; i < COLUMNAS_BUSCADAS.size(); ++i) {
                QString parte = QStringLiteral("SELECT id, fecha FROM ventas WHERE %1 IN "
                                               "(SELECT value FROM json_each(?))")
                                    .arg(COLUMNAS_BUSCADAS[i]);
                p << textos->at(i);
                periodos::acotar_por_dia(parte, p, QStringLiteral("fecha"), fecha_inicio,
                                         fecha_fin);
                partes << parte;
            }
            // Twenty pages of matching sales or more: the newest first are near the top.
            const qint64 tope = 20 * qint64(limite);
            const qint64 coinciden =
                conn->escalar(QStringLiteral("SELECT COUNT(*) FROM (") +
                                  partes.join(QStringLiteral(" UNION ALL ")) +
                                  QStringLiteral(" LIMIT ?)"),
                              p + QVariantList{tope + 1})
                    .toLongLong();
            if (coinciden <= tope)
                return conn->consultar(
                    VENTAS + QStringLiteral(" AND v.id IN (SELECT id FROM (") +
                        partes.join(QStringLiteral(" UNION ")) +
                        QStringLiteral(") ORDER BY fecha DESC, id DESC LIMIT ?)") +
                        QStringLiteral(" ORDER BY fecha DESC, id DESC"),
                    p + QVariantList{limite});
        }
    }

    QString sql = VENTAS;
    QVariantList p;
    periodos::acotar_por_dia(sql, p, QStringLiteral("fecha"), fecha_inicio, fecha_fin);
    busqueda_texto::contiene_en(sql, p, texto, COLUMNAS_BUSCADAS);
    sql += RECIENTES;
    p << limite;
    return conn->consultar(sql, p);
}

Registro Database::historial_compras_cliente(qint64 cliente_id, int limite)
{
    const Filas ventas = conn->consultar(QStringLiteral("SELECT * FROM ventas WHERE cliente_id = ? "
                                                        "ORDER BY fecha DESC, id DESC LIMIT ?"),
                                         {cliente_id, limite});
    const std::optional<Fila> cuenta = conn->uno(
        QStringLiteral("SELECT COUNT(*) AS n, SUM(total) AS suma FROM ventas WHERE cliente_id = ?"),
        {cliente_id});
    Registro r = Registro::object();
    r["ventas"] = Registro::array();
    for (const Fila &v : ventas)
        r["ventas"].push_back(v.a_registro());
    r["num_compras"] = cuenta ? cuenta->entero(QStringLiteral("n")) : 0;
    r["total_gastado"] = cuenta ? cuenta->numero(QStringLiteral("suma"), 0.0) : 0.0;
    return r;
}

void Database::marcar_venta_de_terminal(qint64 venta_id, const QString &terminal)
{
    const QString nombre = terminal.trimmed();
    if (nombre.isEmpty())
        return;
    try {
        // Sixty characters, not sixty UTF-16 units.
        const QList<uint> puntos = nombre.toUcs4();
        const QString corto =
            puntos.size() > 60
                ? QString::fromUcs4(reinterpret_cast<const char32_t *>(puntos.constData()), 60)
                : nombre;
        if (conn->en_transaccion()) {
            // Inside the unit that recorded the sale (a register's sale commits once with its
            // log row): a failed mark is undone alone, never through the connection's rollback,
            // which would take the sale with it.
            conn->ejecutar_script(QStringLiteral("SAVEPOINT marca_terminal"));
            try {
                conn->ejecutar(QStringLiteral("UPDATE ventas SET terminal = ? WHERE id = ?"),
                               {corto, venta_id});
            } catch (...) {
                conn->ejecutar_script(QStringLiteral("ROLLBACK TO marca_terminal"));
            }
            conn->ejecutar_script(QStringLiteral("RELEASE marca_terminal"));
            return;
        }
        UnidadDeTrabajo u(*this);
        u.cur().ejecutar(QStringLiteral("UPDATE ventas SET terminal = ? WHERE id = ?"),
                         {corto, venta_id});
        u.commit();
    } catch (...) {
        // The sale is already recorded; a missing register name must not undo it.
    }
}
