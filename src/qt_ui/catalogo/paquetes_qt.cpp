/*
 * Builds or edits a package of articles in a modal form, and lists the saved packages in a table
 * screen that opens that form. In the form a search fills one table, the chosen row goes with its
 * quantity into `articulos`, and pintar() redraws the second table and the price summary from that
 * list. What is shown, priced and saved comes from `articulos`, so a method that changes it has to
 * call pintar() afterwards. Nothing is written to the database before guardar(), which closes the
 * form only when the write has not thrown.
 */
#include "qt_ui/catalogo/paquetes_qt.h"

#include "qt_ui/kit/a_salvo_qt.h"
#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "nucleo/paleta.h"
#include "nucleo/unidades.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/lectura_fallida_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pie_guardar_qt.h"
#include "qt_ui/kit/tablas_qt.h"
#include "tienda/paquetes_comun.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Returns a QVariant and not a QString, so the column lambdas that declare no return type still
// deduce QVariant.
QVariant dinero(double x)
{
    return formato_dinero(x);
}

// Takes the unit from the row itself, because one package can mix articles sold in different
// units.
QString cantidad_con_unidad(const Fila &f)
{
    return unidades::formatear(f.numero(QStringLiteral("cantidad")),
                               f.texto(QStringLiteral("unidad_venta")));
}

} // namespace

// ---- The form ---------------------------------------------------------------------------------

FormularioPaquete::FormularioPaquete(QWidget *padre, Database &db, EmpleadoGetter empleado_getter,
                                     const std::optional<Fila> &paquete_)
    : DialogoConMarco(padre), paquete(paquete_), db_(db),
      empleado_getter_(std::move(empleado_getter))
{
    // An empty `paquete` means a new package. The same test picks the title here, the starting
    // texts below and, in guardar(), whether the database adds or edits.
    const QString titulo =
        paquete ? QStringLiteral("Editar paquete") : QStringLiteral("Armar paquete");
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("📚"), titulo, 820);
    cuerpo->setContentsMargins(24, 18, 24, 20);
    cuerpo->setSpacing(6);

    auto *fila1 = new QHBoxLayout();
    auto *col_nombre = new QVBoxLayout();
    col_nombre->addWidget(texto_con_rol(QStringLiteral("Nombre del paquete *"),
                                        QStringLiteral("etiqueta"), this, false));
    nombre = new QLineEdit(paquete ? paquete->texto(QStringLiteral("nombre")) : QString(), this);
    nombre->setPlaceholderText(QStringLiteral("Lista de 3° de primaria"));
    col_nombre->addWidget(nombre);
    auto *col_codigo = new QVBoxLayout();
    col_codigo->addWidget(texto_con_rol(QStringLiteral("Código (opcional)"),
                                        QStringLiteral("etiqueta"), this, false));
    codigo = new QLineEdit(paquete ? paquete->texto(QStringLiteral("codigo")) : QString(), this);
    codigo->setPlaceholderText(QStringLiteral("Para pasarlo por el lector"));
    col_codigo->addWidget(codigo);
    fila1->addLayout(col_nombre, 2);
    fila1->addLayout(col_codigo, 1);
    cuerpo->addLayout(fila1);

    auto *fila2 = new QHBoxLayout();
    fila2->addWidget(
        texto_con_rol(QStringLiteral("Buscar producto"), QStringLiteral("etiqueta"), this, false));
    busqueda = new QLineEdit(this);
    busqueda->setPlaceholderText(QStringLiteral("Nombre, color o código"));
    fila2->addWidget(busqueda, 1);
    fila2->addWidget(
        texto_con_rol(QStringLiteral("Cantidad"), QStringLiteral("etiqueta"), this, false));
    cantidad = new CampoCantidad(QStringLiteral("Cantidad"), unidades::PIEZA, this);
    // No article is chosen yet, so the field starts as one piece; agregar_articulo() changes the
    // unit to that of the chosen article before it reads the amount.
    cantidad->poner_valor(1);
    cantidad->setMaximumWidth(110);
    fila2->addWidget(cantidad);
    boton_agregar = boton_de_dialogo(QStringLiteral("Agregar al paquete"), PRIMARIO(),
                                     QStringLiteral("white"), 34, this);
    fila2->addWidget(boton_agregar);
    cuerpo->addLayout(fila2);

    // The drawn text and the sort key of a column are separate: prices and stock sort by their
    // number, and names sort in lower case so capitals do not split the order.
    modelo_resultados = new ModeloTabla(
        {Columna{.etiqueta = QStringLiteral("Código"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     const QString c = f.texto(QStringLiteral("codigo"));
                     return c.isEmpty() ? QStringLiteral("—") : c;
                 },
                 .ancho = 130,
                 .centrada = true},
         Columna{.etiqueta = QStringLiteral("Producto"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     return paquetes_comun::nombre_de_articulo(f);
                 },
                 .ancho = 330,
                 .ordenar = [](const Fila &f) -> QVariant {
                     return paquetes_comun::nombre_de_articulo(f).toLower();
                 }},
         Columna{.etiqueta = QStringLiteral("Precio"),
                 .dibujar =
                     [](const Fila &f) {
                         return dinero(f.numero(QStringLiteral("precio_venta_efectivo")));
                     },
                 .ancho = 110,
                 .ordenar = [](const Fila &f) -> QVariant {
                     return f.numero(QStringLiteral("precio_venta_efectivo"));
                 },
                 .centrada = true},
         Columna{
             .etiqueta = QStringLiteral("Stock"),
             .dibujar = [](const Fila &f) -> QVariant {
                 // An article whose stock is not controlled shows a dash, yet the column still
                 // sorts it by its `stock` number.
                 if (f.entero(QStringLiteral("controla_stock"), 1) == 0)
                     return QStringLiteral("—");
                 return unidades::formatear(f.numero(QStringLiteral("stock")),
                                            f.texto(QStringLiteral("unidad_venta")));
             },
             .ancho = 100,
             .ordenar = [](const Fila &f) -> QVariant { return f.numero(QStringLiteral("stock")); },
             .centrada = true}},
        {}, {}, {}, this);
    const TablaArmada tr = armar_tabla(
        modelo_resultados, [this] { agregar_articulo(); }, {}, true, this);
    tabla_resultados = tr.tabla;
    // The proxy is kept because the table can be sorted: a selected row is a proxy row, and it has
    // to be mapped before it can index the model.
    proxy_resultados = tr.proxy;
    // Lower than the lists would like, so the whole form fits a 600-pixel screen.
    tabla_resultados->setMinimumHeight(90);
    cuerpo->addWidget(tabla_resultados, 1);

    cuerpo->addWidget(texto_con_rol(QStringLiteral("Lo que lleva el paquete"),
                                    QStringLiteral("etiqueta"), this, false));
    modelo_articulos = new ModeloTabla(
        {Columna{.etiqueta = QStringLiteral("Producto"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     return paquetes_comun::nombre_de_articulo(f);
                 },
                 .ancho = 360,
                 .ordenar = [](const Fila &f) -> QVariant {
                     return paquetes_comun::nombre_de_articulo(f).toLower();
                 }},
         Columna{.etiqueta = QStringLiteral("Cantidad"),
                 .dibujar = [](const Fila &f) -> QVariant { return cantidad_con_unidad(f); },
                 .ancho = 120,
                 .ordenar = [](const Fila &f) -> QVariant {
                     return f.numero(QStringLiteral("cantidad"));
                 },
                 .centrada = true},
         Columna{.etiqueta = QStringLiteral("Precio"),
                 .dibujar =
                     [](const Fila &f) {
                         return dinero(f.numero(QStringLiteral("precio_venta_efectivo")));
                     },
                 .ancho = 110,
                 .centrada = true},
         Columna{.etiqueta = QStringLiteral("Subtotal"),
                 .dibujar =
                     [](const Fila &f) {
                         // The subtotal is not stored anywhere. It is worked out from the quantity
                         // and the cash price each time it is drawn, so 3 pieces at 12.50 show
                         // 37.50 and a fourth makes it 50.00.
                         return dinero(f.numero(QStringLiteral("cantidad")) *
                                       f.numero(QStringLiteral("precio_venta_efectivo")));
                     },
                 .ancho = 120,
                 .centrada = true}},
        {}, {}, {}, this);
    const TablaArmada ta = armar_tabla(modelo_articulos, {}, {}, true, this);
    tabla_articulos = ta.tabla;
    proxy_articulos = ta.proxy;
    tabla_articulos->setMinimumHeight(100);
    cuerpo->addWidget(tabla_articulos, 1);

    auto *fila_botones = new QHBoxLayout();
    boton_mas = boton_de_dialogo(QStringLiteral("+1"), QString(FONDO_ALT),
                                 QString(TEXTO_BOTON_NEUTRO), 34, this);
    boton_menos = boton_de_dialogo(QStringLiteral("−1"), QString(FONDO_ALT),
                                   QString(TEXTO_BOTON_NEUTRO), 34, this);
    boton_quitar = boton_de_dialogo(QStringLiteral("Quitar"), QString(PELIGRO),
                                    QStringLiteral("white"), 34, this);
    fila_botones->addWidget(boton_mas);
    fila_botones->addWidget(boton_menos);
    fila_botones->addWidget(boton_quitar);
    fila_botones->addStretch();
    cuerpo->addLayout(fila_botones);

    auto *fila_precio = new QHBoxLayout();
    con_especial = new QCheckBox(QStringLiteral("Precio especial del paquete"), this);
    especial = new CampoDinero(QStringLiteral("Precio especial del paquete"), this);
    // Zero acts as "not filled in yet": the checkbox handler further down replaces it with the
    // normal price when the box is ticked.
    especial->poner_valor(0.0);
    especial->setEnabled(false);
    resumen = texto_con_rol(QString(), QStringLiteral("ayuda"), this, false);
    fila_precio->addWidget(con_especial);
    fila_precio->addWidget(especial);
    fila_precio->addWidget(resumen, 1);
    cuerpo->addLayout(fila_precio);

    const PieGuardar botones = poner_pie_guardar(cuerpo, this, 34, [this] { guardar(); });
    boton_guardar = botones.guardar;
    boton_cancelar = botones.cancelar;

    // Runs before the signals are connected, so filling the widgets does not call the handlers
    // while the form is half ready. The one pintar() at the end of the constructor shows the
    // result.
    if (paquete) {
        // Articles no longer sold are left out, so saving removes them from the package.
        for (const Fila &a : db_.articulos_de_paquete(paquete->entero(QStringLiteral("id"))))
            if (a.entero(QStringLiteral("vigente")) != 0)
                articulos.append(a);
        // With no number here, or a zero, the box stays unticked and the package opens without a
        // special price.
        const std::optional<double> p = a_numero((*paquete)[QStringLiteral("precio_especial")]);
        if (p && *p != 0.0) {
            con_especial->setChecked(true);
            especial->setEnabled(true);
            especial->poner_valor(*p);
        }
    }

    // This also fires when agregar_articulo() clears the search box, and that is how the results
    // table empties after an article is added.
    connect(busqueda, &QLineEdit::textChanged, this, [this] { buscar_productos(); });
    connect(busqueda, &QLineEdit::returnPressed, this, &FormularioPaquete::agregar_articulo);
    connect(boton_agregar, &QPushButton::clicked, this, &FormularioPaquete::agregar_articulo);
    connect(boton_mas, &QPushButton::clicked, this, [this] { sumar(1); });
    connect(boton_menos, &QPushButton::clicked, this, [this] { sumar(-1); });
    connect(boton_quitar, &QPushButton::clicked, this, &FormularioPaquete::quitar);
    // Ticking the box with no usable amount proposes the normal price, so articles that add up to
    // 120 start it at 120.00. Another amount is kept when the box is unticked and ticked again.
    // pintar() is called here directly because unticking changes no text, so the field's own
    // signal would not update the summary.
    connect(con_especial, &QCheckBox::toggled, this, [this](bool si) {
        especial->setEnabled(si);
        if (si && especial->valor().value_or(0.0) == 0.0)
            especial->poner_valor(precio_normal());
        pintar();
    });
    connect(especial, &QLineEdit::textChanged, this, [this] { pintar(); });
    pintar();
    nombre->setFocus();
}

// Worked out from `articulos` on each call and not cached, so it is right even between a change to
// the list and the next pintar().
double FormularioPaquete::precio_normal() const
{
    return paquetes_comun::precio_normal(articulos);
}

// An empty search, a search without matches and a failed read all end in the same two calls, so
// old results never stay beside a new text. A failure comes back as a message, which the table
// gets instead of passing for "no matches".
void FormularioPaquete::buscar_productos()
{
    const QString texto = busqueda->text().trimmed();
    Filas filas;
    const auto falla = falla_al_leer(QStringLiteral("la búsqueda"), [&] {
        // This return leaves only the lambda. The code after it still runs and empties the table.
        if (texto.isEmpty())
            return;
        filas = db_.buscar_variantes(texto);
        // At most 40 rows are shown: of 55 matches the first 40 stay, in the order the database
        // gave them.
        if (filas.size() > 40)
            filas = filas.mid(0, 40);
    });
    modelo_resultados->poner(filas);
    poner_lectura_en_tabla(tabla_resultados, falla);
}

// Adds the chosen result to the package, or raises the quantity if that article is already there,
// so adding never makes a second row for the same id.
void FormularioPaquete::agregar_articulo()
{
    std::optional<Fila> elegido;
    // A selected row wins. Without a selection a single result is taken as the answer, so a code
    // that matches one article can be added with Enter alone. With several results and none
    // selected the user is asked to choose.
    const QModelIndexList sel = tabla_resultados->selectionModel()->selectedRows();
    if (!sel.isEmpty())
        elegido = modelo_resultados->fila(proxy_resultados->mapToSource(sel.first()).row());
    else if (modelo_resultados->rowCount() == 1)
        elegido = modelo_resultados->fila(0);
    if (!elegido) {
        showinfo(QStringLiteral("Aviso"), QStringLiteral("Elige un producto de la lista."), this);
        return;
    }
    // The quantity is read in the unit of the article it is for.
    const QString unidad = elegido->texto(QStringLiteral("unidad_venta"));
    cantidad->pedir_en(unidad, 10000);
    // Without a valid quantity the method leaves here with the list, the search text and the
    // results as they were, so the user only has to correct the number.
    const std::optional<double> leida = leer_o_avisar(*cantidad, this);
    if (!leida)
        return;
    const double cuanto = *leida;
    const qint64 id = elegido->entero(QStringLiteral("id"));
    bool ya = false;
    for (Fila &a : articulos)
        if (a.entero(QStringLiteral("id")) == id) {
            // The loop goes by reference, since the change has to land in the list itself. Adding
            // 3 pieces of an article that already has 2 leaves one row with 5. The sum is rounded
            // for the article's unit because it may carry fractions.
            a.poner(QStringLiteral("cantidad"),
                    unidades::redondear(a.numero(QStringLiteral("cantidad")) + cuanto, unidad));
            ya = true;
        }
    if (!ya) {
        // The whole row goes in and not just the id, because the second table and the normal price
        // need its name, unit and price.
        Fila copia = *elegido;
        copia.poner(QStringLiteral("cantidad"), cuanto);
        articulos.append(copia);
    }
    cantidad->setText(QStringLiteral("1")); // one of whatever comes next
    busqueda->clear();
    busqueda->setFocus();
    pintar();
}

// Gives a position in `articulos`, or -1 with nothing selected. This holds because pintar() hands
// the model that same list in the same order, and the proxy undoes whatever sorting the user
// chose. A change to `articulos` without pintar() would break the match.
int FormularioPaquete::articulo_elegido() const
{
    const QModelIndexList sel = tabla_articulos->selectionModel()->selectedRows();
    if (sel.isEmpty())
        return -1;
    return proxy_articulos->mapToSource(sel.first()).row();
}

// Moves the selected quantity by whole steps, whatever its unit, and removes the article when the
// result is zero or less. From 1.5, one −1 leaves 0.5 and a second one gives −0.5, which takes the
// article out.
void FormularioPaquete::sumar(int cuanto)
{
    const int i = articulo_elegido();
    if (i < 0 || i >= articulos.size())
        return;
    const double nueva = articulos[i].numero(QStringLiteral("cantidad")) + cuanto;
    if (nueva <= 0)
        articulos.removeAt(i);
    else
        articulos[i].poner(QStringLiteral("cantidad"), nueva);
    pintar();
    // Selecting position i again lets the buttons be pressed repeatedly without going back to the
    // table. After a removal, i is the article that followed the removed one; if that was the
    // last, i equals the size and nothing is selected. The index goes through the proxy because
    // the view may show another order.
    if (i < articulos.size())
        tabla_articulos->selectRow(
            proxy_articulos->mapFromSource(modelo_articulos->index(i, 0)).row());
}

void FormularioPaquete::quitar()
{
    const int i = articulo_elegido();
    if (i < 0 || i >= articulos.size())
        return;
    // Takes the article out whatever its quantity. The stored package keeps it until guardar()
    // runs.
    articulos.removeAt(i);
    pintar();
}

// Has to follow each change to `articulos` or to the special price. It only reads them, so an
// extra call does no harm.
void FormularioPaquete::pintar()
{
    modelo_articulos->poner(articulos);
    // Stays empty both when the box is unticked and when the amount cannot be read, so a
    // half-typed price reaches the summary as no special price and shows no message while the user
    // types.
    std::optional<double> p;
    if (con_especial->isChecked())
        p = especial->valor();
    resumen->setText(paquetes_comun::resumen(precio_normal(), p));
}

// Checks the price, asks if it is higher than the loose articles, writes, and only then closes.
// Each return before accept() leaves the form open with what was typed.
void FormularioPaquete::guardar()
{
    std::optional<double> p;
    // The assignment inside the condition runs only with the box ticked, so an unreadable amount
    // stops the save while an unticked box goes on with `p` empty.
    if (con_especial->isChecked() && !(p = leer_o_avisar(*especial, this)))
        return;
    const double normal = precio_normal();
    // A package at 150 whose articles add up to 120 is asked about and not refused. The message
    // reads *p, so this relies on mas_caro() being false when there is no special price.
    if (paquetes_comun::mas_caro(normal, p) &&
        !askyesno(
            QStringLiteral("¿Precio más alto?"),
            QStringLiteral("El paquete costaría %1 y sus artículos sueltos %2.\n\n¿Guardarlo así?")
                .arg(formato_dinero(*p), formato_dinero(normal)),
            this))
        return;
    // Only ids and quantities are sent. The names and prices held in `articulos` serve the form
    // and are not written back.
    QList<ArticuloPaquete> pares;
    for (const Fila &a : articulos)
        pares.append({a.entero(QStringLiteral("id")), a.numero(QStringLiteral("cantidad"))});
    // An invalid QVariant tells the database there is no special price, which is different from
    // sending 0.
    const QVariant precio = p ? QVariant(*p) : QVariant();
    // The getter may be empty, and calling an empty std::function throws, so the user name is left
    // blank in that case.
    const QString usuario = empleado_getter_ ? empleado_getter_() : QString();
    // The name, the code and the list of articles go to the database without a check here, so a
    // refusal arrives as an exception. The handler shows it and returns without accept().
    try {
        if (paquete)
            db_.editar_paquete(paquete->entero(QStringLiteral("id")), nombre->text(), pares,
                               codigo->text(), precio, usuario);
        else
            db_.agregar_paquete(nombre->text(), pares, codigo->text(), precio, usuario);
    } catch (...) {
        mostrar_falla(QStringLiteral("No se pudo guardar"), std::current_exception(), this);
        return;
    }
    // Set before accept(), so it is already true for whatever runs as the dialog closes.
    guardado = true;
    accept();
}

// ---- The screen -------------------------------------------------------------------------------

TabPaquetes::TabPaquetes(Database &db, EmpleadoGetter empleado_getter, bool oscuro,
                         std::function<void()> on_cambio_)
    : PantallaAltas(db, std::move(empleado_getter), oscuro, std::move(on_cambio_),
                    QStringLiteral("+ Armar paquete"))
{
}

QString TabPaquetes::titulo() const
{
    return QStringLiteral("📚  Paquetes");
}

// tras_preparar() finds the hint label by comparing its text with this one, so both calls have to
// give the same string.
QString TabPaquetes::ayuda_busqueda() const
{
    return QStringLiteral("(nombre o código del paquete)");
}

// The field names are those of the rows that buscar() returns. In these rows `articulos` is a
// count, unlike the form's member of that name, which holds the articles themselves.
QList<Columna> TabPaquetes::columnas()
{
    return {
        Columna{
            .etiqueta = QStringLiteral("Paquete"),
            .dibujar = [](const Fila &f) -> QVariant { return f.texto(QStringLiteral("nombre")); },
            .ancho = 300,
            .ordenar = [](const Fila &f) -> QVariant {
                return f.texto(QStringLiteral("nombre")).toLower();
            }},
        Columna{
            .etiqueta = QStringLiteral("Código"),
            .dibujar = [](const Fila &f) -> QVariant {
                const QString c = f.texto(QStringLiteral("codigo"));
                return c.isEmpty() ? QStringLiteral("—") : c;
            },
            .ancho = 150,
            .ordenar = [](const Fila &f) -> QVariant { return f.texto(QStringLiteral("codigo")); },
            .centrada = true,
            // A whole EAN-13, as the labels print it.
            .muestra = QStringLiteral("0000000000000")},
        Columna{.etiqueta = QStringLiteral("Artículos"),
                .dibujar = [](const Fila &f) -> QVariant {
                    return f.entero(QStringLiteral("articulos"));
                },
                .ancho = 100,
                .centrada = true},
        // By the amount: as text "$1,000.00" would sort before "$200.00".
        Columna{.etiqueta = QStringLiteral("Sueltos"),
                .dibujar =
                    [](const Fila &f) { return dinero(f.numero(QStringLiteral("precio_normal"))); },
                .ancho = 130,
                .ordenar = [](const Fila &f) -> QVariant {
                    return f.numero(QStringLiteral("precio_normal"));
                },
                .centrada = true},
        Columna{
            .etiqueta = QStringLiteral("Precio del paquete"),
            .dibujar = [](const Fila &f) { return dinero(f.numero(QStringLiteral("precio"))); },
            .ancho = 160,
            .ordenar = [](const Fila &f) -> QVariant { return f.numero(QStringLiteral("precio")); },
            .centrada = true},
        Columna{.etiqueta = QStringLiteral("Ahorro"),
                .dibujar = [](const Fila &f) -> QVariant {
                    // No saving is drawn as a dash, while any other amount, a negative one
                    // included, is drawn as money. The sort key stays a number, so the dashes are
                    // ordered as 0.
                    const double a = paquetes_comun::ahorro_de(f);
                    return a == 0.0 ? QVariant(QStringLiteral("—")) : dinero(a);
                },
                .ancho = 120,
                .ordenar = [](const Fila &f) -> QVariant { return paquetes_comun::ahorro_de(f); },
                .centrada = true},
    };
}

// A failed read is not caught here; the exception goes on to the caller.
Filas TabPaquetes::buscar(const QString &texto)
{
    return db.listar_paquetes(texto);
}

// Counts the rows it is given, so with a filtered list the footer tells the matches and not all
// the packages.
QString TabPaquetes::texto_pie(const Filas &filas)
{
    return QStringLiteral("%1 paquete(s). En la Caja se venden con «📚 Paquete» o pasando su código "
                          "por el lector.")
        .arg(filas.size());
}

void TabPaquetes::tras_preparar()
{
    // The long footer and hint wrap rather than widen the page past a 1024-pixel screen.
    pie->setWordWrap(true);
    // The label is recognised by its text among all the labels under this screen, so it must
    // already exist and show the hint unchanged when this runs.
    for (QLabel *l : findChildren<QLabel *>())
        if (l->text() == ayuda_busqueda())
            l->setWordWrap(true);
    PantallaAltas::tras_preparar();
}

// Opens the form for a new package when `fila` is empty, and for that row otherwise. exec() blocks
// until the form closes, and only guardar() accepts it, so true means that something was written.
bool TabPaquetes::abrir_formulario(const std::optional<Fila> &fila)
{
    FormularioPaquete f(this, db, empleado_getter, fila);
    return f.exec() == QDialog::Accepted;
}

QString TabPaquetes::pregunta_eliminar(const Fila &fila) const
{
    return QStringLiteral("¿Eliminar el paquete '%1'?\n\nLas ventas que ya se hicieron con él "
                          "no cambian: guardan sus artículos.")
        .arg(fila.texto(QStringLiteral("nombre")));
}

// Asks nothing by itself: the text of the question comes from pregunta_eliminar(). An empty getter
// gives a blank user name, as in the form.
void TabPaquetes::borrar(const Fila &fila)
{
    db.eliminar_paquete(fila.entero(QStringLiteral("id")),
                        empleado_getter ? empleado_getter() : QString());
}
