// The eight list reports, each a table in the shared frame of reporte_kit.
#include "reportes/reporte_kit.h"

#include "nucleo/numeros.h"

#include <QColor>
#include <QFontMetrics>
#include <QHash>
#include <QPair>

namespace reporte {

using namespace kit;

namespace {
// Stands in for null or blank fields, so that a reader can tell "no value" from a printing gap.
// Fields that pass QString() instead are left blank.
const QString RAYA = QStringLiteral("—");
const QString SEP = QStringLiteral("   |   ");

QString seis_digitos(const FilaReporte &fila, const QString &clave)
{
    // Pads with zeros to at least six digits: 42 gives "000042", and 1234567 keeps its seven
    // digits. The value passes through a double, so a fraction would be dropped by the cast; a
    // null counts as 0 and a lacking key raises.
    return QStringLiteral("%1").arg(qint64(numero(fila, clave)), 6, 10, QLatin1Char('0'));
}

// Cuts the inventory's colour column: longer than 13 keeps 11 characters and one ellipsis.
QString cortar_color(const QString &color)
{
    // Counted in code points. A colour of 13 characters stays whole, while one of 14 becomes 11
    // plus the ellipsis, 12 in all.
    const QList<uint> p = color.toUcs4();
    if (p.size() <= 13)
        return color;
    const QList<uint> cabeza = p.mid(0, 11);
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(cabeza.constData()), cabeza.size())
           + QStringLiteral("…");
}

// Footer of the two counter histories: what customers paid and the commission the shop earned.
QString totales_de_mostrador(double montos, double comisiones)
{
    // The commission is charged on top of the amount, so both are added for what customers paid:
    // amounts of 500 and commissions of 8 print 508 and 8.
    return QStringLiteral("Total cobrado a clientes: ") + _dinero(montos + comisiones) + SEP
           + QStringLiteral("Comisión ganada: ") + _dinero(comisiones);
}
} // namespace

// Builds one table row per product and hands the whole list to dibujar_lista. The columns take 990
// pixels from x 40, or 1080 with the expiry column, so ancho_px must leave room for them. Products
// keep the order they arrive in.
HojaReporte generar_inventario_imagen(const QString &nombre_negocio, const QString &filtro_texto,
                                      const FilasReporte &productos, int ancho_px,
                                      const std::optional<QString> &logo_path, bool con_caducidad)
{
    ListaReporte l;
    l.titulo = QStringLiteral("Inventario de productos");
    l.filtro = filtro_texto;
    // Cells are matched to columns by position alone, so a change in order or number here must be
    // repeated in the row built below. The third value, true, right-aligns the figures.
    l.columnas = {{QStringLiteral("Código"), 130},     {QStringLiteral("Nombre"), 240},
                  {QStringLiteral("Color"), 100},      {QStringLiteral("Categoría"), 120},
                  {QStringLiteral("Tipo"), 80},        {QStringLiteral("Costo"), 90, true},
                  {QStringLiteral("P. Venta"), 90, true}, {QStringLiteral("Stock"), 70, true},
                  {QStringLiteral("Mín."), 70, true}};
    // Added last, which is why the expiry text is also the last cell appended to each row.
    if (con_caducidad)
        l.columnas.append({QStringLiteral("Caduca"), 90, true});
    l.celdas.reserve(productos.size());
    for (const FilaReporte &p : productos) {
        // Read as numbers before the row is built because they serve twice: as printed cells and
        // in the low-stock comparison.
        const double stock = numero(p, QStringLiteral("stock"));
        const double minimo = numero(p, QStringLiteral("stock_minimo"));
        QStringList c{texto_o(p, QStringLiteral("codigo"), QString()),
                      _cortar(texto_o(p, QStringLiteral("nombre_producto"), QString()), 33),
                      cortar_color(texto_o(p, QStringLiteral("color"), QString())),
                      texto_o(p, QStringLiteral("categoria"), QString()),
                      texto_o(p, QStringLiteral("tipo_producto"), QString()),
                      _dinero(numero(p, QStringLiteral("precio_costo_efectivo"))),
                      _dinero(numero(p, QStringLiteral("precio_venta_efectivo"))),
                      _numero_simple(stock), _numero_simple(minimo)};
        if (con_caducidad) {
            // value() gives a null for a lacking key where dato() would raise, so a product
            // without this field shows the dash instead of stopping the report.
            const QVariant cad = p.value(QStringLiteral("caducidad"));
            c.append(cad.isNull() || cad.toString().trimmed().isEmpty() ? RAYA : _fecha_corta(cad));
        }
        l.celdas.append(c);
        // Equality counts as low: stock 5 with minimum 5 gets the band, and so does 0 with 0. One
        // entry is appended per row, since dibujar_lista pairs bands and rows by index.
        l.con_banda.append(stock <= minimo);
    }
    l.mensaje_vacio = QStringLiteral("No hay productos que coincidan con el filtro aplicado.");
    // One footer line fits in the spare height dibujar_lista always adds, so asignacion_pie keeps
    // its default of 0.
    l.pie = {QStringLiteral("Total de productos listados: %1").arg(productos.size())};
    return dibujar_lista(nombre_negocio, l, ancho_px, logo_path);
}

HojaReporte generar_auditoria_imagen(const QString &nombre_negocio, const QString &filtro_texto,
                                     const FilasReporte &registros,
                                     const QMap<QString, QString> &etiquetas_acciones, int ancho_px,
                                     const std::optional<QString> &logo_path)
{
    ListaReporte l;
    l.titulo = QStringLiteral("Auditoría — quién hizo qué");
    l.filtro = filtro_texto;
    l.columnas = {{QStringLiteral("Fecha"), 150},
                  {QStringLiteral("Empleado"), 140},
                  {QStringLiteral("Acción"), 170},
                  {QStringLiteral("Detalle"), 620}};
    for (const FilaReporte &r : registros) {
        const QString accion = texto_o(r, QStringLiteral("accion"), QString());
        // An action without an entry in etiquetas_acciones shows its own stored code, so new
        // actions still appear in the report. A lacking employee or detail value that is null
        // becomes the dash, but a lacking key raises.
        l.celdas.append({texto_o(r, QStringLiteral("fecha"), QString()),
                         texto_o(r, QStringLiteral("empleado_usuario"), RAYA),
                         etiquetas_acciones.value(accion, accion),
                         _cortar(texto_o(r, QStringLiteral("detalle"), RAYA), 95)});
    }
    l.mensaje_vacio = QStringLiteral("No hay movimientos de auditoría en el filtro aplicado.");
    l.pie = {QStringLiteral("Total de movimientos listados: %1").arg(registros.size())};
    return dibujar_lista(nombre_negocio, l, ancho_px, logo_path);
}

HojaReporte generar_compras_imagen(const QString &nombre_negocio, const QString &filtro_texto,
                                   const FilasReporte &compras, int ancho_px,
                                   const std::optional<QString> &logo_path)
{
    ListaReporte l;
    l.titulo = QStringLiteral("Historial de compras a proveedores");
    l.filtro = filtro_texto;
    // No column sets `derecha`, so the total is left-aligned and, like any left-aligned cell,
    // shortened if it does not fit its 110 pixels.
    l.columnas = {{QStringLiteral("Fecha"), 150},
                  {QStringLiteral("Proveedor"), 250},
                  {QStringLiteral("Total"), 110},
                  {QStringLiteral("Notas"), 350},
                  {QStringLiteral("Registró"), 220}};
    double suma = 0;
    for (const FilaReporte &c : compras) {
        const double total = numero(c, QStringLiteral("total"));
        // Sums the raw values rather than the printed texts; formatting happens once, in the
        // footer. A null total adds 0.
        suma += total;
        l.celdas.append({texto_o(c, QStringLiteral("fecha"), QString()),
                         texto_o(c, QStringLiteral("nombre_proveedor"), QString()), _dinero(total),
                         _cortar(texto_o(c, QStringLiteral("notas"), RAYA), 55),
                         texto_o(c, QStringLiteral("empleado_usuario"), RAYA)});
    }
    l.mensaje_vacio = QStringLiteral("No hay compras registradas en el filtro aplicado.");
    l.pie = {QStringLiteral("Total de compras listadas: %1").arg(compras.size()),
             QStringLiteral("Total comprado: ") + _dinero(suma)};
    // Extra height for the second footer line. Lines are 22 pixels apart, so a footer that grows
    // needs a larger allowance here or its last lines may fall off the sheet.
    l.asignacion_pie = 30;
    return dibujar_lista(nombre_negocio, l, ancho_px, logo_path);
}

HojaReporte generar_pagos_servicio_imagen(const QString &nombre_negocio,
                                          const QString &filtro_texto, const FilasReporte &pagos,
                                          int ancho_px, const std::optional<QString> &logo_path)
{
    ListaReporte l;
    l.titulo = QStringLiteral("Historial de pagos de servicios");
    l.filtro = filtro_texto;
    l.columnas = {{QStringLiteral("Fecha"), 140},          {QStringLiteral("Servicio"), 160},
                  {QStringLiteral("Referencia"), 220},     {QStringLiteral("Monto"), 100},
                  {QStringLiteral("Comisión"), 100},       {QStringLiteral("Total cobrado"), 130},
                  {QStringLiteral("Registró"), 160}};
    // Kept as two sums because the footer prints the commission by itself as well as within the
    // total charged.
    double montos = 0, comisiones = 0;
    for (const FilaReporte &p : pagos) {
        const double monto = numero(p, QStringLiteral("monto"));
        const double comision = numero(p, QStringLiteral("comision"));
        montos += monto;
        comisiones += comision;
        // The sixth cell is worked out per row, for example 350 + 10 = 360. The sum of that column
        // therefore equals the first figure of the second footer line, apart from rounding.
        l.celdas.append({texto_o(p, QStringLiteral("fecha"), QString()),
                         texto_o(p, QStringLiteral("nombre_tipo"), QString()),
                         _cortar(texto_o(p, QStringLiteral("referencia"), RAYA), 32), _dinero(monto),
                         _dinero(comision), _dinero(monto + comision),
                         texto_o(p, QStringLiteral("empleado_usuario"), RAYA)});
    }
    l.mensaje_vacio = QStringLiteral("No hay pagos de servicios registrados en el filtro aplicado.");
    l.pie = {QStringLiteral("Total de pagos listados: %1").arg(pagos.size()),
             totales_de_mostrador(montos, comisiones)};
    l.asignacion_pie = 52;
    return dibujar_lista(nombre_negocio, l, ancho_px, logo_path);
}

HojaReporte generar_recargas_imagen(const QString &nombre_negocio, const QString &filtro_texto,
                                    const FilasReporte &recargas, int ancho_px,
                                    const std::optional<QString> &logo_path)
{
    ListaReporte l;
    l.titulo = QStringLiteral("Historial de recargas telefónicas");
    l.filtro = filtro_texto;
    // Takes 920 pixels in all. The widths differ from those of the service payments, whose
    // reference column is wider, though both reports end with the same footer.
    l.columnas = {{QStringLiteral("Fecha"), 140},          {QStringLiteral("Compañía"), 150},
                  {QStringLiteral("Teléfono"), 140},       {QStringLiteral("Monto"), 100},
                  {QStringLiteral("Comisión"), 100},       {QStringLiteral("Total cobrado"), 130},
                  {QStringLiteral("Registró"), 160}};
    double montos = 0, comisiones = 0;
    for (const FilaReporte &r : recargas) {
        // Both figures are required keys: a null counts as 0, but a lacking key or a text that is
        // not a number stops the report.
        const double monto = numero(r, QStringLiteral("monto"));
        const double comision = numero(r, QStringLiteral("comision"));
        montos += monto;
        comisiones += comision;
        l.celdas.append({texto_o(r, QStringLiteral("fecha"), QString()),
                         texto_o(r, QStringLiteral("nombre_compania"), QString()),
                         texto_o(r, QStringLiteral("numero_telefono"), QString()), _dinero(monto),
                         _dinero(comision), _dinero(monto + comision),
                         texto_o(r, QStringLiteral("empleado_usuario"), RAYA)});
    }
    l.mensaje_vacio = QStringLiteral("No hay recargas registradas en el filtro aplicado.");
    l.pie = {QStringLiteral("Total de recargas listadas: %1").arg(recargas.size()),
             totales_de_mostrador(montos, comisiones)};
    l.asignacion_pie = 52;
    return dibujar_lista(nombre_negocio, l, ancho_px, logo_path);
}

// Lists sales with their cost and profit, and adds up both for the footer. Profit is always
// derived here as total minus cost, per row and for the sums, so the two levels agree.
HojaReporte generar_historial_ventas_imagen(const QString &nombre_negocio,
                                            const QString &filtro_texto, const FilasReporte &ventas,
                                            int ancho_px, const std::optional<QString> &logo_path)
{
    ListaReporte l;
    l.titulo = QStringLiteral("Historial de ventas");
    l.filtro = filtro_texto;
    l.columnas = {{QStringLiteral("Venta"), 90},   {QStringLiteral("Fecha"), 150},
                  {QStringLiteral("Cliente"), 190}, {QStringLiteral("Atendió"), 130},
                  {QStringLiteral("Pago"), 110},    {QStringLiteral("Total"), 110},
                  {QStringLiteral("Costo"), 110},   {QStringLiteral("Ganancia"), 110}};
    double totales = 0, costos = 0;
    for (const FilaReporte &v : ventas) {
        const double total = numero(v, QStringLiteral("total"));
        // A null cost counts as 0, so such a sale shows its whole total as profit.
        const double costo = numero(v, QStringLiteral("costo_total"));
        totales += total;
        costos += costo;
        // The key is looked for first because texto_o raises when it is lacking. Rows without an
        // employee field thus print the dash, just like rows where it is null.
        const QString atendio = v.contains(QStringLiteral("empleado_usuario"))
                                    ? texto_o(v, QStringLiteral("empleado_usuario"), RAYA)
                                    : RAYA;
        // A sale with id 42, total 120 and cost 80 prints "#000042" and a profit of 40. A cost
        // above the total gives a negative profit.
        l.celdas.append({QStringLiteral("#") + seis_digitos(v, QStringLiteral("id")),
                         texto_o(v, QStringLiteral("fecha"), QString()),
                         _cortar(texto_o(v, QStringLiteral("cliente"), RAYA), 20),
                         _cortar(atendio, 20), texto_o(v, QStringLiteral("metodo_pago"), RAYA),
                         _dinero(total), _dinero(costo), _dinero(total - costo)});
    }
    l.mensaje_vacio = QStringLiteral("No hay ventas en el periodo seleccionado.");
    l.pie = {QStringLiteral("Ventas listadas: %1").arg(ventas.size()) + SEP
                 + QStringLiteral("Total vendido: ") + _dinero(totales),
             QStringLiteral("Costo: ") + _dinero(costos) + SEP + QStringLiteral("Ganancia: ")
                 + _dinero(totales - costos)};
    l.asignacion_pie = 62;
    return dibujar_lista(nombre_negocio, l, ancho_px, logo_path);
}

// Works in two passes over the same rows: the first walks backwards to find the balance left after
// each payment, the second walks forwards to build the cells and the totals. `pagos` must arrive
// newest first, or the balances come out in the wrong order.
HojaReporte generar_historial_abonos_imagen(const QString &nombre_negocio,
                                            const QString &filtro_texto, const FilasReporte &pagos,
                                            int ancho_px, const std::optional<QString> &logo_path,
                                            std::optional<double> debe_hoy)
{
    ListaReporte l;
    l.titulo = QStringLiteral("Historial de pagos a cuenta");
    l.filtro = filtro_texto;
    l.columnas = {{QStringLiteral("Fecha"), 130},       {QStringLiteral("Cliente"), 170},
                  {QStringLiteral("Cuenta"), 110},      {QStringLiteral("Método"), 100},
                  {QStringLiteral("Origen"), 100},      {QStringLiteral("Monto"), 90},
                  {QStringLiteral("Debe (total)"), 110}, {QStringLiteral("Resta"), 90},
                  {QStringLiteral("Registró"), 120}};
    // An account is the pair (kind, number): a sale and a prior debt may share the number.
    using Cuenta = QPair<QString, qint64>;
    // Rows without a kind, or with a blank one, count as sales. Both passes use this same key, so
    // a payment falls in the same account each time.
    auto cuenta_de = [](const FilaReporte &p) {
        const QString tipo = p.contains(QStringLiteral("tipo"))
                                 ? texto_o(p, QStringLiteral("tipo"), QStringLiteral("venta"))
                                 : QStringLiteral("venta");
        return Cuenta(tipo, qint64(numero(p, QStringLiteral("venta_id"))));
    };
    // Running balance, oldest payment first.
    QList<double> restas(pagos.size());
    // Holds what is still owed on each account at the point the walk has reached.
    QHash<Cuenta, double> restante;
    // With a sale of 300 and payments listed as 50 (newest) and 100 (oldest), the walk starts at
    // the 100 and leaves 200, then takes the 50 and leaves 150. The signed index lets the loop end
    // after 0.
    for (qsizetype i = pagos.size() - 1; i >= 0; --i) {
        // A row that already carries its balance (walked over payments outside the period) keeps it.
        if (pagos[i].contains(QStringLiteral("resta"))) {
            restas[i] = numero(pagos[i], QStringLiteral("resta"));
            // Skips the subtraction as well, so a row with its own balance neither reads nor
            // changes the running one of its account.
            continue;
        }
        const Cuenta c = cuenta_de(pagos[i]);
        // The full debt is taken from the oldest row of the account that lacks its own balance;
        // later rows only subtract. Payments that are not in the list are therefore not deducted
        // on this path.
        if (!restante.contains(c))
            restante.insert(c, numero(pagos[i], QStringLiteral("venta_total")));
        // Rounding after each subtraction stops binary residue from piling up: in doubles, 0.3 -
        // 0.1 - 0.2 leaves a tiny negative number instead of 0.
        restante[c] = redondear2(restante[c] - numero(pagos[i], QStringLiteral("monto")));
        restas[i] = restante[c];
    }
    double cobrado = 0, pendiente = 0;
    // Marks the accounts whose outstanding balance is already in `pendiente`.
    QHash<Cuenta, bool> vistas;
    for (qsizetype i = 0; i < pagos.size(); ++i) {
        const FilaReporte &p = pagos[i];
        const Cuenta c = cuenta_de(p);
        const double monto = numero(p, QStringLiteral("monto"));
        cobrado += monto;
        // The outstanding balance belongs to the account but is repeated on each of its rows.
        // Three payments on an account that owes 150 must add 150, not 450, so only the first row
        // met counts.
        if (!vistas.contains(c)) {
            vistas.insert(c, true);
            pendiente += numero(p, QStringLiteral("saldo_pendiente"));
        }
        // Prior debts print as "Deuda #7" and other accounts as "#000007", which keeps two
        // accounts with the same number apart on paper.
        const QString cuenta = c.first == QLatin1String("deuda")
                                   ? QStringLiteral("Deuda #%1").arg(c.second)
                                   : QStringLiteral("#%1").arg(c.second, 6, 10, QLatin1Char('0'));
        // restas[i] was filled by the first pass under the same index, so the rows must not be
        // reordered between the passes.
        l.celdas.append({texto_o(p, QStringLiteral("fecha"), QString()),
                         _cortar(texto_o(p, QStringLiteral("cliente"), RAYA), 22), cuenta,
                         texto_o(p, QStringLiteral("metodo_pago"), RAYA),
                         texto_o(p, QStringLiteral("origen"), QString()), _dinero(monto),
                         _dinero(numero(p, QStringLiteral("venta_total"))), _dinero(restas[i]),
                         texto_o(p, QStringLiteral("empleado_usuario"), RAYA)});
    }
    l.mensaje_vacio = QStringLiteral("No hay pagos registrados en el filtro aplicado.");
    // A caller that passes debe_hoy replaces the summed balance with its own figure. Otherwise the
    // line shows `pendiente`, which covers only accounts with a payment in the list. A debe_hoy of
    // 0 still counts as given.
    l.pie = {QStringLiteral("Total de pagos listados: %1").arg(pagos.size()) + SEP
                 + QStringLiteral("Total cobrado: ") + _dinero(cobrado),
             debe_hoy ? QStringLiteral("Debe hoy: ") + _dinero(*debe_hoy)
                      : QStringLiteral("Total que resta de adeudo: ") + _dinero(pendiente)};
    l.asignacion_pie = 62;
    return dibujar_lista(nombre_negocio, l, ancho_px, logo_path);
}

// Draws its own table instead of using dibujar_lista, because each row has a box to tick and is 30
// pixels high. The header block and the heights 148, 174 and 178 follow the shared frame, so a
// change to that frame must be made here too.
HojaReporte generar_lista_compra_imagen(const QString &nombre_negocio, const FilaReporte &lista,
                                        const FilasReporte &detalle, int ancho_px,
                                        const std::optional<QString> &logo_path)
{
    const int n = int(detalle.size());
    // Three products give 164 + 30 + 90 + 30 + 60 = 374 pixels. The final 60 is for the footer,
    // including the optional notes line.
    HojaReporte hoja(ancho_px, 164 + 30 + 30 * std::max(1, n) + 30 + 60);
    const int x_izq = MARGEN, x_der = ancho_px - MARGEN;
    pegar_logo_negocio(hoja, logo_path);
    const QString proveedor = texto_o(lista, QStringLiteral("nombre_proveedor"),
                                      QStringLiteral("Sin definir"));
    encabezado(hoja, nombre_negocio,
               QStringLiteral("Lista de compra: ") + texto_o(lista, QStringLiteral("nombre"), QString()),
               QStringLiteral("Proveedor: ") + proveedor,
               QStringLiteral("Generada el ") + texto_o(lista, QStringLiteral("fecha"), QString()));
    const QString notas = texto_o(lista, QStringLiteral("notas"), QString());

    const QFont f_cab = _fuente(13, true), f_fila = _fuente(13), f_pie = _fuente(15);
    // Fixed left edges: the first is the tick box, the other four the titled columns. They do not
    // scale with ancho_px, so the sheet must be wide enough for a subtotal starting at 790.
    const int xs[] = {40, 80, 500, 620, 790};
    hoja.texto(xs[1], 148, QStringLiteral("Producto"), f_cab);
    hoja.texto(xs[2], 148, QStringLiteral("Cantidad"), f_cab);
    hoja.texto(xs[3], 148, QStringLiteral("Costo estimado"), f_cab);
    hoja.texto(xs[4], 148, QStringLiteral("Subtotal"), f_cab);
    hoja.linea(x_izq, 174, x_der, 174);

    int y = 178;
    double total = 0;
    if (n == 0) {
        hoja.texto(x_izq + 10, y, QStringLiteral("La lista está vacía."), f_fila,
                   QColor(0x88, 0x88, 0x88));
        // Uses up the one row that max(1, n) reserved, so the closing line falls below the
        // message.
        y += 30;
    }
    for (const FilaReporte &d : detalle) {
        QString nombre = texto_o(d, QStringLiteral("nombre_producto"), QString());
        const QString desc = texto_o(d, QStringLiteral("variante_desc"), QString());
        // The variant joins the name before the cut to 52 characters, so a long name can push the
        // variant out of the printed text.
        if (!desc.isEmpty())
            nombre += QStringLiteral(" (") + desc + QStringLiteral(")");
        const double cantidad = numero(d, QStringLiteral("cantidad"));
        const double costo = numero(d, QStringLiteral("costo_estimado"));
        // An empty square of 15 pixels, set 2 below the top of the row to line up with the text.
        hoja.marco(xs[0], y + 2, xs[0] + 15, y + 17, Qt::black);
        hoja.texto(xs[1], y, _cortar(nombre, 52), f_fila);
        hoja.texto(xs[2], y, _numero_simple(cantidad), f_fila);
        // A null cost reads as 0, and both mean "no estimate": the row shows dashes and adds
        // nothing to the total. A cost of 12.5 with quantity 3 shows and adds 37.5.
        if (costo != 0) {
            hoja.texto(xs[3], y, _dinero(costo), f_fila);
            hoja.texto(xs[4], y, _dinero(costo * cantidad), f_fila);
            total += costo * cantidad;
        } else {
            hoja.texto(xs[3], y, RAYA, f_fila);
            hoja.texto(xs[4], y, RAYA, f_fila);
        }
        y += 30;
    }
    hoja.linea(x_izq, y, x_der, y, QColor(0xcc, 0xcc, 0xcc));
    y += 8;
    // Counts the rows of the list, not the units to buy.
    hoja.texto(x_izq + 10, y, QStringLiteral("Renglones: %1").arg(n), f_pie);
    y += 22;
    hoja.texto(x_izq + 10, y, QStringLiteral("Costo estimado total: ") + _dinero(total), f_pie);
    if (!notas.isEmpty()) {
        y += 22;
        hoja.texto(x_izq + 10, y, QStringLiteral("Notas: ") + notas, f_fila);
    }
    hoja.recortar_al_contenido();
    return hoja;
}

} // namespace reporte
