/*
 * Takes back products from a past sale: the cashier finds the ticket, picks lines and quantities,
 * gives a reason and records the return. buscar() loads the sale into `venta` and `renglones` and
 * empties `items`, the list being built; agregar() and quitar() change that list. These three end
 * in pintar_items(), which has the database work out the refund and redraws the lower table and
 * the total. registrar() works it out again, asks for confirmation and records it. The row order
 * of the lower table's model matches `items`, which is how a selected row finds its entry.
 */
#include "qt_ui/caja/devolucion_qt.h"

#include "caja/caja_comun.h"
#include "caja/carrito.h"
#include "database/database.h"
#include "nucleo/numeros.h"
#include "nucleo/paleta.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "nucleo/unidades.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/tablas_qt.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

namespace {

Columna columna_nombre(int ancho)
{
    return Columna{.etiqueta = QStringLiteral("Producto"),
                   .dibujar = [](const Fila &f) -> QVariant {
                       return caja_comun::nombre_de(f.a_registro());
                   },
                   .ancho = ancho};
}

// Draws a quantity in the row's own unit but sorts by the raw number; sorted as text, "10" would
// come before "9".
Columna columna_numero(const QString &etiqueta, const QString &clave, int ancho)
{
    return Columna{.etiqueta = etiqueta,
                   .dibujar = [clave](const Fila &f) -> QVariant {
                       return unidades::formatear(f.numero(clave),
                                                  f.texto(QStringLiteral("unidad_venta")));
                   },
                   .ancho = ancho,
                   .ordenar = [clave](const Fila &f) -> QVariant { return f.numero(clave); },
                   .centrada = true};
}

// Keeps "no variant" apart from a variant number, so a null in the sale line does not turn into an
// id.
std::optional<qint64> variante_de(const Fila &f)
{
    if (f.es_nulo(QStringLiteral("variante_id")))
        return std::nullopt;
    return f.entero(QStringLiteral("variante_id"));
}

} // namespace

DialogoDevolucion::DialogoDevolucion(QWidget *padre, Database &db, EmpleadoGetter empleado_getter)
    : DialogoConMarco(padre), db_(db), empleado_getter_(std::move(empleado_getter))
{
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("↩"), QStringLiteral("Devolución"), 900);
    setMinimumHeight(640);
    cuerpo->setContentsMargins(24, 18, 24, 20);
    cuerpo->setSpacing(8);

    auto *fila_ticket = new QHBoxLayout();
    fila_ticket->addWidget(
        texto_con_rol(QStringLiteral("No. de ticket"), QStringLiteral("etiqueta"), this, false));
    ticket = new QLineEdit(this);
    ticket->setMaximumWidth(160);
    ticket->setPlaceholderText(QStringLiteral("000123"));
    fila_ticket->addWidget(ticket);
    boton_buscar = boton_de_dialogo(QStringLiteral("Buscar"), PRIMARIO(), QStringLiteral("white"),
                                    34, this);
    fila_ticket->addWidget(boton_buscar);
    fila_ticket->addStretch();
    cuerpo->addLayout(fila_ticket);

    // One line each: the tables take the height, and wrapped texts would make the frame ask for
    // the tables' whole preferred height on a short screen.
    linea_venta = texto_con_rol(QStringLiteral("Busca un ticket para ver sus productos."),
                                QStringLiteral("ayuda"), this, false);
    cuerpo->addWidget(linea_venta);

    // "devuelto" and "disponible" are not part of the sale line as loaded; buscar() adds them to
    // each row before filling this model.
    modelo_venta = new ModeloTabla(
        {Columna{.etiqueta = QStringLiteral("Producto"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     return caja_comun::nombre_de(f.a_registro());
                 },
                 .ancho = 340},
         columna_numero(QStringLiteral("Vendido"), QStringLiteral("cantidad"), 120),
         columna_numero(QStringLiteral("Ya devuelto"), QStringLiteral("devuelto"), 140),
         columna_numero(QStringLiteral("Se puede devolver"), QStringLiteral("disponible"), 170)},
        {}, {}, {}, this);
    // The proxy is kept next to the view because selected rows come in the view's sorted order and
    // must be mapped back to the model.
    const TablaArmada tv = armar_tabla(modelo_venta, {}, {}, true, this);
    tabla_venta = tv.tabla;
    proxy_venta = tv.proxy;
    cuerpo->addWidget(tabla_venta, 1);

    auto *fila_cantidad = new QHBoxLayout();
    fila_cantidad->addWidget(texto_con_rol(QStringLiteral("Cantidad a devolver"),
                                           QStringLiteral("etiqueta"), this, false));
    // Pieces are just the starting unit; agregar() switches the field to the unit of the chosen
    // line before reading it.
    cantidad = new CampoCantidad(QStringLiteral("Cantidad a devolver"), unidades::PIEZA, this);
    cantidad->poner_valor(1);
    cantidad->setMaximumWidth(120);
    fila_cantidad->addWidget(cantidad);
    boton_agregar = boton_de_dialogo(QStringLiteral("Agregar a la devolución"), PRIMARIO(),
                                     QStringLiteral("white"), 34, this);
    fila_cantidad->addWidget(boton_agregar);
    fila_cantidad->addStretch();
    cuerpo->addLayout(fila_cantidad);

    modelo_items = new ModeloTabla(
        {columna_nombre(340), columna_numero(QStringLiteral("Cant."), QStringLiteral("cantidad"), 110),
         Columna{.etiqueta = QStringLiteral("Se reembolsa"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     // A null amount means the refund could not be worked out, so it is drawn as a
                     // dash and not as $0.00.
                     if (f.es_nulo(QStringLiteral("_importe")))
                         return QStringLiteral("—");
                     return formato_dinero(f.numero(QStringLiteral("_importe")));
                 },
                 .ancho = 170,
                 .ordenar = [](const Fila &f) -> QVariant {
                     return f.numero(QStringLiteral("_importe"));
                 },
                 .centrada = true}},
        {}, {}, {}, this);
    const TablaArmada ti = armar_tabla(modelo_items, {}, {}, true, this);
    tabla_items = ti.tabla;
    proxy_items = ti.proxy;
    cuerpo->addWidget(tabla_items, 1);

    total = new QLabel(QStringLiteral("A REEMBOLSAR: $0.00"), this);
    total->setStyleSheet(QStringLiteral("font-size: 22pt; font-weight: bold; background: transparent;"));
    // The refund on its own line: with the reason and the buttons it would not fit 1024 pixels.
    // What a credit sale splits between the debt and the cash takes a second line.
    total->setWordWrap(true);
    cuerpo->addWidget(total);
    auto *pie = new QHBoxLayout();
    pie->addWidget(texto_con_rol(QStringLiteral("Motivo *"), QStringLiteral("etiqueta"), this, false));
    motivo = new QLineEdit(this);
    motivo->setMinimumWidth(260);
    motivo->setPlaceholderText(QStringLiteral("Por qué se devuelve"));
    pie->addWidget(motivo, 1);
    boton_quitar = boton_de_dialogo(QStringLiteral("Quitar"), QString(FONDO_ALT),
                                    QString(TEXTO_BOTON_NEUTRO), 34, this);
    boton_registrar = boton_de_dialogo(QStringLiteral("Registrar devolución"), QString(PELIGRO),
                                       QStringLiteral("white"), 34, this);
    boton_cerrar = boton_de_dialogo(QStringLiteral("Cerrar"), QString(FONDO_ALT),
                                    QString(TEXTO_BOTON_NEUTRO), 34, this);
    for (QPushButton *b : {boton_quitar, boton_registrar, boton_cerrar})
        pie->addWidget(b);
    cuerpo->addLayout(pie);

    // Searching and recording go through a_salvo() because they call the database directly.
    // agregar() and quitar() reach it only through pintar_items(), which catches a failed
    // calculation itself, so they are connected plainly.
    const QString sin_venta = QStringLiteral("No se pudo buscar la venta");
    connect(ticket, &QLineEdit::returnPressed, this, a_salvo(this, sin_venta, [this] { buscar(); }));
    connect(boton_buscar, &QPushButton::clicked, this,
            a_salvo(this, sin_venta, [this] { buscar(); }));
    connect(boton_agregar, &QPushButton::clicked, this, &DialogoDevolucion::agregar);
    connect(boton_quitar, &QPushButton::clicked, this, &DialogoDevolucion::quitar);
    connect(boton_registrar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo registrar"), [this] { registrar(); }));
    connect(boton_cerrar, &QPushButton::clicked, this, &QDialog::reject);
    ticket->setFocus();
}

void DialogoDevolucion::buscar()
{
    // Leading # marks are dropped because the sale line below shows tickets that way: "#000123" is
    // read as 123.
    QString texto = ticket->text().trimmed();
    while (texto.startsWith(QLatin1Char('#')))
        texto.remove(0, 1);
    if (texto.isEmpty()) {
        showinfo(QStringLiteral("Aviso"), QStringLiteral("Ingresa un número de ticket."), this);
        return;
    }
    // Accepts the digits 0 to 9 and nothing else, which rules out the signs toLongLong() would
    // take, as in "-5".
    bool es_numero = std::all_of(texto.begin(), texto.end(),
                                 [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool leido = false;
    // Digits alone are not enough: a number too long for 64 bits leaves `leido` false and gets the
    // same message.
    const qint64 numero = es_numero ? texto.toLongLong(&leido) : 0;
    if (!es_numero || !leido) {
        showerror(QStringLiteral("Error"), QStringLiteral("El número de ticket debe ser numérico."),
                  this);
        return;
    }
    // The result is held in a local first, so a ticket that is not found leaves the sale on screen
    // and its return list as they were.
    const VentaConDetalle v = db_.obtener_venta(numero);
    if (!v.venta) {
        showerror(QStringLiteral("No se encontró"),
                  QStringLiteral("No hay ninguna venta con ese número."), this);
        return;
    }
    venta = v.venta;
    // The entries point to lines of the previous sale, so they cannot be carried over to another
    // one.
    items.clear();
    // Each sale line keeps its own returned count, as the store counts them.
    const std::map<qint64, double> devueltas = db_.cantidades_devueltas_por_renglon(numero);
    renglones.clear();
    // Each row is copied so the two counts can be added to it. With 5 sold and 2 already returned,
    // "disponible" is 3; a line absent from `devueltas` has had nothing returned.
    for (Fila f : v.detalle) {
        const qint64 clave = f.entero(QStringLiteral("id"));
        const double ya = devueltas.count(clave) ? devueltas.at(clave) : 0.0;
        f.poner(QStringLiteral("devuelto"), ya);
        f.poner(QStringLiteral("disponible"), f.numero(QStringLiteral("cantidad")) - ya);
        renglones.append(f);
    }
    modelo_venta->poner(renglones);
    const QString cliente = venta->texto(QStringLiteral("cliente"));
    // The number is padded to six digits, so 123 shows as 000123. The last three values go in with
    // one arg() call, so a customer name that contains something like "%2" is not taken for a
    // placeholder.
    linea_venta->setText(QStringLiteral("Venta #%1 · %2 · %3 · %4")
                             .arg(numero, 6, 10, QLatin1Char('0'))
                             .arg(venta->texto(QStringLiteral("fecha")),
                                  formato_dinero(venta->numero(QStringLiteral("total"))),
                                  cliente.isEmpty() ? CLIENTE_MOSTRADOR : cliente));
    // With `items` empty, this clears the lower table and resets the total left by the previous
    // sale.
    pintar_items();
}

void DialogoDevolucion::agregar()
{
    if (!venta) {
        showinfo(QStringLiteral("Aviso"), QStringLiteral("Busca un ticket primero."), this);
        return;
    }
    // The selection gives rows of the proxy. Used directly on the model after a sort, the same
    // number could point to a different product.
    const QModelIndexList elegidas = tabla_venta->selectionModel()->selectedRows();
    const auto fila = elegidas.isEmpty()
                          ? std::nullopt
                          : modelo_venta->fila(proxy_venta->mapToSource(elegidas.first()).row());
    if (!fila) {
        showinfo(QStringLiteral("Aviso"), QStringLiteral("Elige un producto de la venta."), this);
        return;
    }
    const qint64 renglon = fila->entero(QStringLiteral("id"));
    // Adds up what this return already holds for the same sale line and remembers where, so the
    // limit covers the whole list and the quantity can be merged. Matching is by line id, so the
    // same product sold on two lines stays as two entries.
    double ya = 0.0;
    int existente = -1;
    for (int i = 0; i < items.size(); ++i)
        if (entero_de(items[i], "venta_detalle_id") == renglon) {
            ya += numero_de(items[i], "cantidad");
            if (existente < 0)
                existente = i;
        }
    // The quantity is read in the unit the line was sold in: 1.5 m of ribbon, never 15.
    const QString unidad = fila->texto(QStringLiteral("unidad_venta"));
    cantidad->pedir_en(unidad, 100000);
    // Without a readable quantity nothing is added and the list stays as it is.
    const std::optional<double> leida = leer_o_avisar(*cantidad, this);
    if (!leida)
        return;
    const double pedida = *leida;
    const double disponible = fila->numero(QStringLiteral("disponible"));
    // With 3 available and 2 already in the list, 1 more passes and 2 more are refused. The small
    // margin absorbs decimal rounding: 0.1 + 0.2 comes out slightly above 0.3 and would otherwise
    // be turned down.
    if (pedida + ya > disponible + 1e-9) {
        const QString cola =
            ya > 0 ? QStringLiteral(" y ya llevas %1 en esta devolución")
                         .arg(unidades::formatear(ya, unidad))
                   : QString();
        // The message states what the sale line still allows, not counting this list, which `cola`
        // mentions apart. A negative remainder is shown as zero.
        showwarning(QStringLiteral("No se puede devolver tanto"),
                    QStringLiteral("De '%1' quedan %2 por devolver%3.")
                        .arg(caja_comun::nombre_de(fila->a_registro()),
                             unidades::formatear(std::max(0.0, disponible), unidad), cola),
                    this);
        return;
    }
    // Adding a line again raises its entry instead of making a second one. The sum is rounded for
    // its unit, so repeated additions do not gather decimal noise.
    if (existente >= 0) {
        items[existente]["cantidad"] =
            unidades::redondear(numero_de(items[existente], "cantidad") + pedida, unidad);
    } else {
        const std::optional<qint64> variante = variante_de(*fila);
        Registro r = Registro::object();
        r["venta_detalle_id"] = renglon;
        // A missing variant is written as null rather than left out, because pintar_items() reads
        // this key directly.
        r["variante_id"] = variante ? Registro(*variante) : Registro(nullptr);
        r["nombre_producto"] = a_std(fila->texto(QStringLiteral("nombre_producto")));
        r["variante_desc"] = a_std(fila->texto(QStringLiteral("variante_desc")));
        // The unit price travels with the entry, but the refund on screen is not computed from it
        // here; that comes from calcular_devolucion().
        r["precio_unitario"] = fila->numero(QStringLiteral("precio_unitario"));
        r["cantidad"] = pedida;
        r["unidad_venta"] = a_std(unidades::normalizar(unidad));
        items.append(r);
    }
    pintar_items();
}

void DialogoDevolucion::quitar()
{
    const QModelIndexList elegidas = tabla_items->selectionModel()->selectedRows();
    if (elegidas.isEmpty())
        return;
    // The mapped row is also the index in `items`, because pintar_items() adds one row per entry
    // in the same order. Changing that order would remove the wrong product.
    const int i = proxy_items->mapToSource(elegidas.first()).row();
    if (i >= 0 && i < items.size())
        items.removeAt(i);
    pintar_items();
}

// Rebuilds the lower table and the total from `items`; it must run after each change to that list
// or to the sale.
void DialogoDevolucion::pintar_items()
{
    // Each line shows its share and the total the refund, both as the store will record them.
    static const auto columnas = std::make_shared<const QStringList>(
        QStringList{QStringLiteral("variante_id"), QStringLiteral("nombre_producto"),
                    QStringLiteral("variante_desc"), QStringLiteral("cantidad"),
                    QStringLiteral("_importe"), QStringLiteral("unidad_venta")});
    // Cleared first, so an empty list or a missing sale shows the zero refund and not the last one
    // computed.
    reembolso = {};
    QString falla;
    if (venta && !items.isEmpty()) {
        try {
            reembolso = db_.calcular_devolucion(venta->entero(QStringLiteral("id")), items);
        } catch (...) {
            // On failure the result is emptied and the reason kept, so the lines are still drawn,
            // without amounts.
            reembolso = {};
            falla = texto_de_la_falla(std::current_exception());
        }
    }
    Filas filas;
    for (int i = 0; i < items.size(); ++i) {
        const Registro &r = items[i];
        // Shares are paired with entries by position. After a failed calculation there are no
        // shares, so each entry gets a null amount and the table draws its dash.
        const QVariant importe = i < reembolso.lineas.size()
                                     ? QVariant(reembolso.lineas[i].reembolso)
                                     : QVariant();
        // The values must follow the order of `columnas`, since they are matched by position; a
        // new column has to be added in both places.
        filas.append(Fila(columnas, {variant_de_json(r["variante_id"]),
                                     texto_de(r, "nombre_producto"), texto_de(r, "variante_desc"),
                                     numero_de(r, "cantidad"), importe,
                                     texto_de(r, "unidad_venta")}));
    }
    modelo_items->poner(filas);
    // A refund that cannot be computed is not a zero: the reason is one hover away, and
    // recording says it in full.
    total->setText(falla.isEmpty() ? devolucion_comun::linea_reembolso(reembolso)
                                   : QStringLiteral("A REEMBOLSAR: —"));
    total->setToolTip(falla);
}

void DialogoDevolucion::registrar()
{
    // Both checks come before any database call, so an empty return or a blank reason costs
    // nothing and keeps the dialog as it is.
    if (!venta || items.isEmpty()) {
        showinfo(QStringLiteral("Devolución vacía"), QStringLiteral("Agrega al menos un producto."),
                 this);
        return;
    }
    if (motivo->text().trimmed().isEmpty()) {
        showerror(QStringLiteral("Falta el motivo"), QStringLiteral("Escribe por qué se devuelve."),
                  this);
        return;
    }
    const qint64 id = venta->entero(QStringLiteral("id"));
    const QString titulo = QStringLiteral("No se pudo registrar");
    // Worked out again instead of reusing `reembolso`, so the question shows a figure computed at
    // this moment. If it fails, the reason is shown here and nothing has been recorded.
    CalculoDevolucion previsto;
    if (!intentar(this, titulo, [&] { previsto = db_.calcular_devolucion(id, items); }))
        return;
    if (!askyesno(QStringLiteral("Confirmar devolución"),
                  devolucion_comun::pregunta_confirmar(int(items.size()), id, previsto), this))
        return;
    // A failed recording leaves the dialog open with its list and reason, so the cashier can try
    // again. The reason is passed as typed, since the trimming above serves only the check, and
    // without an `empleado_getter_` the employee goes in empty.
    if (!intentar(this, titulo, [&] {
            db_.registrar_devolucion(id, items, motivo->text(),
                                     empleado_getter_ ? empleado_getter_() : QString());
        }))
        return;
    // Set once the recording has gone through, and before the message and accept(), so it stays
    // unset after a refusal or a failure.
    registrada = true;
    showinfo(QStringLiteral("Devolución registrada"),
             QStringLiteral("El stock ya se repuso y la salida de caja quedó anotada."), this);
    accept();
}
