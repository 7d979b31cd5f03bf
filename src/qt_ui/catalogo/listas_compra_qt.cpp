/*
 * Lets the user keep shopping lists: one dialog shows the saved lists and can open, print, delete
 * or pass one on to the purchase screen, and a second one edits a single list. The editor works on
 * `items` in memory; adding, suggesting, removing and emptying change that list and then call
 * pintar, and the database is written only in guardar. The first dialog rereads its table after
 * the editor closes. Passing a list on writes nothing here: the list and its lines go to the
 * callback given at construction.
 */
#include "qt_ui/catalogo/listas_compra_qt.h"

#include "database/database.h"
#include "database/utilidades.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "qt_ui/catalogo/compras_qt.h"
#include "qt_ui/catalogo/impresion_catalogo_qt.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/lectura_fallida_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pie_guardar_qt.h"
#include "qt_ui/kit/tablas_qt.h"
#include "tienda/catalogo_comun.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Calling an empty std::function throws, so a dialog built without a getter yields an empty name
// instead. The getter is asked at the moment of each save or deletion, not when the dialog opens.
QString quien(const std::function<QString()> &getter)
{
    return getter ? getter() : QString();
}

QPushButton *boton(QWidget *padre, const QString &texto, const QString &fondo,
                   const QString &color = QStringLiteral("white"))
{
    return boton_de_dialogo(texto, fondo, color, 34, padre);
}

} // namespace

// ---- The saved lists -------------------------------------------------------------------------

DialogoListasCompra::DialogoListasCompra(QWidget *padre, Database &db,
                                         std::function<QString()> empleado_getter,
                                         AlPasar on_pasar_a_compra)
    : DialogoConMarco(padre), db_(db), empleado_getter_(std::move(empleado_getter)),
      on_pasar_(std::move(on_pasar_a_compra))
{
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("📝"), QStringLiteral("Listas de compra"), 600);
    cuerpo->setContentsMargins(20, 14, 20, 16);
    resize(1020, 600);
    cuerpo->addWidget(texto_con_rol(
        QStringLiteral("Apunta aquí lo que te hace falta pedir. Guardar una lista no compra nada "
                       "ni mueve el stock: la compra se registra cuando tú decidas."),
        QStringLiteral("etiqueta"), this));
    auto *fila = new QHBoxLayout();
    auto *nueva_b = boton(this, QStringLiteral("Nueva lista…"), QString(EXITO));
    auto *abrir_b = boton(this, QStringLiteral("Abrir / editar"), PRIMARIO());
    auto *pasar_b = boton(this, QStringLiteral("Pasarla a la compra"), PRIMARIO());
    fila->addWidget(nueva_b);
    fila->addWidget(abrir_b);
    fila->addWidget(pasar_b);
    auto *imprimir_b = boton(this, QStringLiteral("🖨 Imprimir / PDF"), PRIMARIO());
    fila->addWidget(imprimir_b);
    // imprimir catches nothing itself, so its slot goes through a_salvo with the title for a
    // failure. abrir, nueva and pasar are wrapped for the same reason.
    connect(imprimir_b, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo imprimir"), [this] { imprimir(); }));
    auto *eliminar_b = boton(this, QStringLiteral("Eliminar"), QString(PELIGRO));
    fila->addWidget(eliminar_b);
    fila->addStretch();
    cuerpo->addLayout(fila);

    // `dibujar` gives what the cell shows and `ordenar` the value to sort by. Amounts need both:
    // compared as text, "100" would come before "20".
    modelo = new ModeloTabla(
        {Columna{
             .etiqueta = QStringLiteral("Lista"),
             .dibujar = [](const Fila &f) -> QVariant { return f.texto(QStringLiteral("nombre")); },
             .ancho = 240},
         Columna{.etiqueta = QStringLiteral("Proveedor"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     const QString p = f.texto(QStringLiteral("nombre_proveedor"));
                     return p.isEmpty() ? QStringLiteral("—") : p;
                 },
                 .ancho = 190},
         Columna{.etiqueta = QStringLiteral("Productos"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     return f.entero(QStringLiteral("renglones"));
                 },
                 .ancho = 100,
                 .centrada = true},
         Columna{.etiqueta = QStringLiteral("Costo estimado"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     return formato_dinero(f.numero(QStringLiteral("total_estimado")));
                 },
                 .ancho = 150,
                 .ordenar = [](const Fila &f) -> QVariant {
                     return f.numero(QStringLiteral("total_estimado"));
                 },
                 .centrada = true},
         Columna{.etiqueta = QStringLiteral("Creada"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     // Keeps the first 16 characters: a value shaped yyyy-MM-dd HH:mm:ss is shown
                     // down to the minute, without its seconds.
                     return f.texto(QStringLiteral("fecha")).left(16);
                 },
                 .ancho = 150,
                 .centrada = true},
         Columna{.etiqueta = QStringLiteral("Estado"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     return f.entero(QStringLiteral("comprada")) ? QStringLiteral("Comprada")
                                                                 : QStringLiteral("Pendiente");
                 },
                 .ancho = 120,
                 .centrada = true}},
        {}, {}, {}, this);
    // The table receives the same wrapped abrir as the button, so a list opened from either place
    // reports a failure in the same way.
    const TablaArmada t =
        armar_tabla(modelo, a_salvo(this, QStringLiteral("No se pudo abrir"), [this] { abrir(); }),
                    {}, true, this);
    tabla = t.tabla;
    proxy_ = t.proxy;
    cuerpo->addWidget(tabla, 1);
    auto *pie = new QHBoxLayout();
    pie->addStretch();
    auto *cerrar =
        boton(this, QStringLiteral("Cerrar"), QString(FONDO_ALT), QString(TEXTO_BOTON_NEUTRO));
    pie->addWidget(cerrar);
    cuerpo->addLayout(pie);

    connect(nueva_b, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo abrir"), [this] { nueva(); }));
    connect(abrir_b, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo abrir"), [this] { abrir(); }));
    connect(pasar_b, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo pasar la lista"), [this] { pasar(); }));
    // Connected without a_salvo because eliminar catches the exceptions of its own database call.
    connect(eliminar_b, &QPushButton::clicked, this, &DialogoListasCompra::eliminar);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because cargar writes to `modelo` and `tabla`, which have to exist by then.
    cargar();
}

// Replaces the rows with a fresh read. `filas` is assigned only if the read returns, so a failed
// read empties the table instead of leaving old rows in it, and the failure is then handed to the
// table to tell it apart from having no lists.
void DialogoListasCompra::cargar()
{
    Filas filas;
    const auto falla = falla_al_leer(QStringLiteral("la lista de listas de compra"),
                                     [&] { filas = db_.listar_listas_compra(true); });
    modelo->poner(filas);
    poner_lectura_en_tabla(tabla, falla);
}

// Gives the selected list, or nullopt after telling the user to choose one, so callers only have
// to return. Callers use the row mainly for its id and read the rest from the database when they
// need it.
std::optional<Fila> DialogoListasCompra::elegida()
{
    const QModelIndexList sel = tabla->selectionModel()->selectedRows();
    if (sel.isEmpty()) {
        showinfo(QStringLiteral("Aviso"), QStringLiteral("Elige una lista primero."), this);
        return std::nullopt;
    }
    // The selection speaks in positions of the sorted view, while `modelo` keeps its own order.
    // With the table sorted, the top row 0 may be row 3 of the model; without mapToSource the
    // wrong list would be opened or deleted.
    return modelo->fila(proxy_->mapToSource(sel.first()).row());
}

void DialogoListasCompra::nueva()
{
    // nullopt makes the editor start blank and save as a new list. exec blocks until it closes, so
    // the editor can live on the stack.
    DialogoEditarLista editor(this, db_, std::nullopt, empleado_getter_);
    editor.exec();
    // Runs whatever exec returned: after a cancel it only reads the same lists again.
    cargar();
}

void DialogoListasCompra::abrir()
{
    const auto l = elegida();
    if (!l)
        return;
    // Only the id is handed over; the editor reads the list itself, so it shows what is stored now
    // and not what the table row held.
    DialogoEditarLista editor(this, db_, l->entero(QStringLiteral("id")), empleado_getter_);
    editor.exec();
    cargar();
}

void DialogoListasCompra::eliminar()
{
    const auto l = elegida();
    if (!l)
        return;
    if (!askyesno(QStringLiteral("Eliminar lista"),
                  QStringLiteral("¿Eliminar la lista '%1'?\nEsto no se puede deshacer.")
                      .arg(l->texto(QStringLiteral("nombre"))),
                  this))
        return;
    // The validation error has its own handler, placed first, because its message is shown as it
    // stands; other exceptions get a "No se pudo eliminar" prefix.
    try {
        db_.eliminar_lista_compra(l->entero(QStringLiteral("id")), quien(empleado_getter_));
    } catch (const ErrorValidacion &e) {
        showerror(QStringLiteral("No se pudo eliminar"), e.mensaje(), this);
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo eliminar"),
                  QStringLiteral("No se pudo eliminar: %1").arg(texto_del_error(e)), this);
    }
    // Also reached after a failed deletion, so the table again matches what is stored.
    cargar();
}

void DialogoListasCompra::imprimir()
{
    const auto l = elegida();
    if (!l)
        return;
    // The table row holds only totals and a count of lines, so the lines to print are read here.
    // If the list was deleted meanwhile, `lista` is empty and nothing is drawn.
    const ListaCompraConDetalle d = db_.obtener_lista_compra(l->entero(QStringLiteral("id")));
    if (d.lista)
        imprimir_lista_compra(this, db_, *d.lista, d.renglones);
}

// Hands a saved list to the purchase screen through on_pasar_. The steps go from harmless to
// final: choose, reread, ask about missing costs, call the callback, tell the user, close. Leaving
// before the callback changes nothing.
void DialogoListasCompra::pasar()
{
    const auto l = elegida();
    // Calling an empty callback would throw, so a dialog built without one stops here.
    if (!l || !on_pasar_)
        return;
    const ListaCompraConDetalle d = db_.obtener_lista_compra(l->entero(QStringLiteral("id")));
    // The table may be older than the database. When the list is gone, the reload takes its row
    // off the screen as well.
    if (!d.lista) {
        showerror(QStringLiteral("No se encontró"), QStringLiteral("Esa lista ya no existe."),
                  this);
        cargar();
        return;
    }
    // Counts the lines whose cost is zero, since they would enter the cart at $0.00. Costs of
    // 12.50, 0 and 0 give 2 and the question names 2 products; a list without lines gives 0 and
    // skips the question.
    int sin_costo = 0;
    for (const Fila &r : d.renglones)
        if (r.numero(QStringLiteral("costo_estimado")) == 0.0)
            ++sin_costo;
    if (sin_costo > 0 &&
        !askyesno(QStringLiteral("Faltan costos"),
                  QStringLiteral("%1 producto(s) de la lista no traen costo. Van a entrar en $0.00 "
                                 "y hay que corregirlos antes de registrar la compra.\n\n¿Pasarla "
                                 "de todos modos?")
                      .arg(sin_costo),
                  this))
        return;
    // If the callback throws, neither the notice nor accept runs: the dialog stays open and no
    // success is announced.
    on_pasar_(*d.lista, d.renglones);
    showinfo(QStringLiteral("Lista cargada"),
             QStringLiteral("La lista quedó en el carrito de Compras. Revisa las cantidades y los "
                            "costos, y ahí mismo registra la compra cuando estés listo."),
             this);
    accept();
}

// ---- The editor ------------------------------------------------------------------------------

DialogoEditarLista::DialogoEditarLista(QWidget *padre, Database &db, std::optional<qint64> id,
                                       std::function<QString()> empleado_getter)
    : DialogoConMarco(padre), lista_id(id), db_(db), empleado_getter_(std::move(empleado_getter))
{
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("📝"), QStringLiteral("Lista de compra"), 600);
    // The presence of an id is what tells editing from creating, here, when the fields are filled
    // below and again in guardar.
    setWindowTitle(id ? QStringLiteral("Editar lista de compra")
                      : QStringLiteral("Nueva lista de compra"));
    cuerpo->setContentsMargins(20, 12, 20, 14);
    cuerpo->setSpacing(6);
    resize(1000, 720);

    auto *fila1 = new QHBoxLayout();
    fila1->addWidget(texto_con_rol(QStringLiteral("Nombre de la lista:"),
                                   QStringLiteral("etiqueta"), this, false));
    nombre = new QLineEdit(this);
    fila1->addWidget(nombre, 1);
    fila1->addWidget(
        texto_con_rol(QStringLiteral("Proveedor:"), QStringLiteral("etiqueta"), this, false));
    proveedor = new QComboBox(this);
    // Entry 0 carries an invalid QVariant, which guardar reads as no supplier. It must stay first,
    // because the code that restores a saved supplier falls back to index 0.
    proveedor->addItem(SIN_PROVEEDOR, QVariant());
    // Unread, the list's supplier is not shown as none, which saving would store: the failure
    // leaves the constructor and the button that opened the editor says why.
    for (const Fila &p : db_.listar_proveedores())
        proveedor->addItem(p.texto(QStringLiteral("nombre")), p[QStringLiteral("id")]);
    fila1->addWidget(proveedor);
    cuerpo->addLayout(fila1);

    auto *fila2 = new QHBoxLayout();
    fila2->addWidget(
        texto_con_rol(QStringLiteral("Buscar producto:"), QStringLiteral("etiqueta"), this, false));
    busqueda = new QLineEdit(this);
    fila2->addWidget(busqueda, 1);
    auto *sugerir_b =
        boton(this, QStringLiteral("Sugerir lo que está bajo mínimo"), QString(EXITO));
    fila2->addWidget(sugerir_b);
    cuerpo->addLayout(fila2);

    resultados =
        new ModeloTabla({Columna{.etiqueta = QStringLiteral("Producto"),
                                 .dibujar = [](const Fila &f) -> QVariant {
                                     return f.texto(QStringLiteral("nombre_producto"));
                                 },
                                 .ancho = 420},
                         Columna{.etiqueta = QStringLiteral("Stock"),
                                 .dibujar = [](const Fila &f) -> QVariant {
                                     return texto_corto(f.numero(QStringLiteral("stock")));
                                 },
                                 .ancho = 100,
                                 .ordenar = [](const Fila &f) -> QVariant {
                                     return f.numero(QStringLiteral("stock"));
                                 },
                                 .centrada = true},
                         Columna{.etiqueta = QStringLiteral("Mínimo"),
                                 .dibujar = [](const Fila &f) -> QVariant {
                                     return texto_corto(f.numero(QStringLiteral("stock_minimo")));
                                 },
                                 .ancho = 100,
                                 .ordenar = [](const Fila &f) -> QVariant {
                                     return f.numero(QStringLiteral("stock_minimo"));
                                 },
                                 .centrada = true}},
                        {}, {}, {}, this);
    const TablaArmada r = armar_tabla(
        resultados, [this] { agregar(); }, {}, true, this);
    tabla_resultados = r.tabla;
    proxy_resultados_ = r.proxy;
    tabla_resultados->setMaximumHeight(170);
    cuerpo->addWidget(tabla_resultados, 1);

    auto *fila3 = new QHBoxLayout();
    auto *agregar_b = boton(this, QStringLiteral("Agregar a la lista ▼"), PRIMARIO());
    auto *quitar_b = boton(this, QStringLiteral("Quitar de la lista"), QString(FONDO_ALT),
                           QString(TEXTO_BOTON_NEUTRO));
    auto *vaciar_b =
        boton(this, QStringLiteral("Vaciar"), QString(FONDO_ALT), QString(TEXTO_BOTON_NEUTRO));
    fila3->addWidget(agregar_b);
    fila3->addWidget(quitar_b);
    fila3->addWidget(vaciar_b);
    fila3->addStretch();
    cuerpo->addLayout(fila3);

    // Shared by the cost and subtotal columns. They capture it by value because their lambdas are
    // kept in the model and outlive this constructor's locals.
    const auto costo = [](const Fila &f) { return f.numero(QStringLiteral("costo_estimado")); };
    modelo_items = new ModeloTabla(
        {Columna{.etiqueta = QStringLiteral("Producto"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     return utilidades::nombre_con_variante(
                         f.texto(QStringLiteral("nombre_producto")),
                         f.texto(QStringLiteral("variante_desc")));
                 },
                 .ancho = 340},
         Columna{.etiqueta = QStringLiteral("Cantidad"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     return texto_corto(f.numero(QStringLiteral("cantidad")));
                 },
                 .ancho = 110,
                 .ordenar = [](const Fila &f) -> QVariant {
                     return f.numero(QStringLiteral("cantidad"));
                 },
                 .centrada = true},
         Columna{.etiqueta = QStringLiteral("Costo estimado"),
                 .dibujar = [costo](const Fila &f) -> QVariant {
                     // A zero cost stands for one not given and is drawn as a dash, while
                     // `ordenar` still returns 0, so these rows sort together.
                     return costo(f) == 0.0 ? QStringLiteral("—") : formato_dinero(costo(f));
                 },
                 .ancho = 150,
                 .ordenar = [costo](const Fila &f) -> QVariant { return costo(f); },
                 .centrada = true},
         Columna{.etiqueta = QStringLiteral("Subtotal"),
                 .dibujar = [costo](const Fila &f) -> QVariant {
                     // Cost per unit times quantity: 12.50 by 3 shows 37.50. Without a cost it
                     // shows a dash, since $0.00 would read as a real price.
                     return costo(f) == 0.0
                                ? QStringLiteral("—")
                                : formato_dinero(costo(f) * f.numero(QStringLiteral("cantidad")));
                 },
                 .ancho = 130,
                 .ordenar = [costo](const Fila &f) -> QVariant {
                     return costo(f) * f.numero(QStringLiteral("cantidad"));
                 },
                 .centrada = true}},
        {}, {}, {}, this);
    const TablaArmada i = armar_tabla(modelo_items, {}, {}, true, this);
    tabla_items = i.tabla;
    proxy_items_ = i.proxy;
    cuerpo->addWidget(tabla_items, 2);

    auto *pie = new QHBoxLayout();
    pie->addWidget(
        texto_con_rol(QStringLiteral("Notas:"), QStringLiteral("etiqueta"), this, false));
    notas = new QLineEdit(this);
    pie->addWidget(notas, 1);
    estimado = new QLabel(QStringLiteral("Estimado: $0.00"), this);
    pie->addWidget(estimado);
    auto *guardar_b = boton(this, QStringLiteral("Guardar la lista"), QString(EXITO));
    auto *cancelar_b =
        boton(this, QStringLiteral("Cancelar"), QString(FONDO_ALT), QString(TEXTO_BOTON_NEUTRO));
    pie->addWidget(guardar_b);
    pie->addWidget(cancelar_b);
    cuerpo->addLayout(pie);

    // Fills the editor from the saved list. It has to come before the pintar call at the end of
    // the constructor, which draws the lines loaded here.
    if (lista_id) {
        const ListaCompraConDetalle d = db_.obtener_lista_compra(*lista_id);
        if (d.lista) {
            nombre->setText(d.lista->texto(QStringLiteral("nombre")));
            notas->setText(d.lista->texto(QStringLiteral("notas")));
            // findData returns -1 when the saved supplier is not among the entries; max turns that
            // into 0, the entry without supplier, where -1 would leave the box blank. A null
            // supplier keeps the default, which is also entry 0.
            if (!d.lista->es_nulo(QStringLiteral("proveedor_id")))
                proveedor->setCurrentIndex(std::max(
                    0, proveedor->findData(d.lista->entero(QStringLiteral("proveedor_id")))));
            for (const Fila &r : d.renglones) {
                // Rebuilds each stored line with the same five keys that agregar and sugerir
                // write, so that drawing, totalling and saving find one shape of item wherever it
                // came from.
                Registro item = Registro::object();
                item["variante_id"] = r.entero(QStringLiteral("variante_id"));
                item["nombre_producto"] = a_std(r.texto(QStringLiteral("nombre_producto")));
                const QString desc = r.texto(QStringLiteral("variante_desc"));
                // A missing description is kept as an empty Registro and not as an empty text, the
                // same as in agregar.
                item["variante_desc"] = desc.isEmpty() ? Registro() : Registro(a_std(desc));
                item["cantidad"] = r.numero(QStringLiteral("cantidad"));
                // The stored value is converted as it is, without numero, so it isn't forced into
                // a number at this point.
                item["costo_estimado"] = json_de_variant(r[QStringLiteral("costo_estimado")]);
                // Appended directly, so the lines keep the order in which they were read and each
                // stays separate.
                items.append(item);
            }
        }
    }

    connect(busqueda, &QLineEdit::textChanged, this, &DialogoEditarLista::buscar);
    connect(sugerir_b, &QPushButton::clicked, this, &DialogoEditarLista::sugerir);
    // agregar reads the database and catches nothing, hence the wrapper. sugerir and guardar deal
    // with their own failures, and quitar and vaciar touch only memory.
    connect(agregar_b, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo agregar"), [this] { agregar(); }));
    connect(quitar_b, &QPushButton::clicked, this, &DialogoEditarLista::quitar);
    connect(vaciar_b, &QPushButton::clicked, this, &DialogoEditarLista::vaciar);
    connect(guardar_b, &QPushButton::clicked, this, &DialogoEditarLista::guardar);
    connect(cancelar_b, &QPushButton::clicked, this, &QDialog::reject);
    // textChanged has not fired yet, so the first search, with an empty text, is run by hand;
    // pintar then shows the loaded lines and their total.
    buscar();
    pintar();
    busqueda->setFocus();
}

// Runs at each change of the search text. As in cargar, a failed read leaves `filas` empty, so
// results of an earlier text don't remain under the new one.
void DialogoEditarLista::buscar()
{
    Filas filas;
    const auto falla = falla_al_leer(QStringLiteral("la búsqueda"), [&] {
        filas = db_.buscar_variantes(busqueda->text());
        // The cut comes after the query and keeps the first matches in the order they arrived; the
        // rest appear only when the text is narrowed.
        if (filas.size() > MAXIMO_RESULTADOS)
            filas = filas.mid(0, MAXIMO_RESULTADOS);
    });
    resultados->poner(filas);
    poner_lectura_en_tabla(tabla_resultados, falla);
}

// Redraws the table and the total from `items`, and must be called after each change to them. Rows
// are added in the order of `items`, so row n of modelo_items is items[n]; quitar relies on that.
void DialogoEditarLista::pintar()
{
    Filas filas;
    for (const Registro &r : std::as_const(items))
        filas.append(fila_de_registro(r));
    modelo_items->poner(filas);
    // The label already carries the $ sign, so the amount is asked for without one. The total
    // comes from `items` and not from the cells.
    estimado->setText(
        QStringLiteral("Estimado: $%1").arg(formato_dinero(catalogo_comun::total_estimado(items), EstiloDinero::SinPeso)));
}

void DialogoEditarLista::agregar()
{
    const auto f = fila_elegida_en(tabla_resultados, proxy_resultados_, resultados);
    if (!f)
        return;
    // Reads the variant again by its id, since the search row may be out of date. If it no longer
    // exists, nothing is added.
    const auto v = db_.obtener_variante(f->entero(QStringLiteral("id")));
    if (!v)
        return;
    DialogoCantidadCosto captura(this, *v);
    // Cancelling the capture leaves `items` as it was; the item is built only after this point.
    if (captura.exec() != QDialog::Accepted)
        return;
    Registro item = Registro::object();
    item["variante_id"] = v->entero(QStringLiteral("id"));
    item["nombre_producto"] = a_std(v->texto(QStringLiteral("nombre_producto")));
    const QString desc = utilidades::descripcion_de_variante(*v);
    item["variante_desc"] = desc.isEmpty() ? Registro() : Registro(a_std(desc));
    // Quantity and cost are both taken per unit because the subtotal multiplies them: 24 units at
    // 10.00 make 240.00. Mixing packs with unit costs would spoil the estimate.
    item["cantidad"] = captura.cantidad_en_unidades();
    item["costo_estimado"] = captura.costo_por_unidad();
    // Both ways of adding, this one and sugerir, go through sumar_item and not a plain append, so
    // how a new item joins those already listed is decided in one place.
    catalogo_comun::sumar_item(items, item);
    pintar();
}

// Adds the database's proposal to what is already in the editor, without clearing it. Nothing is
// stored until guardar, so the user can still correct the quantities or cancel.
void DialogoEditarLista::sugerir()
{
    QList<Registro> propuesta;
    try {
        propuesta = db_.sugerencia_lista_compra();
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo sugerir"), texto_del_error(e), this);
        // A failed read must stop here: going on with an empty proposal would tell the user that
        // everything is stocked.
        return;
    }
    if (propuesta.isEmpty()) {
        showinfo(QStringLiteral("Todo surtido"),
                 QStringLiteral("Ningún producto está en o por debajo de su mínimo."), this);
        return;
    }
    for (const Registro &p : propuesta) {
        Registro item = Registro::object();
        // Copies just the five keys an item carries; other fields of the proposal are left behind.
        // An absent key becomes an empty Registro, so each item ends up with all five.
        for (const char *k :
             {"variante_id", "nombre_producto", "variante_desc", "cantidad", "costo_estimado"})
            item[k] = p.contains(k) ? p[k] : Registro();
        catalogo_comun::sumar_item(items, item);
    }
    pintar();
    // The number is the size of the proposal, not the count of rows now in the table.
    showinfo(QStringLiteral("Listo"),
             QStringLiteral("Se agregaron %1 producto(s) que están bajo su mínimo.\nRevisa las "
                            "cantidades: se propone lo que falta para llegar al mínimo.")
                 .arg(propuesta.size()),
             this);
}

void DialogoEditarLista::quitar()
{
    // The proxy is needed to turn the chosen row of the sorted table into a position in
    // modelo_items, which is also the position in `items`.
    const std::optional<int> n = renglon_elegido(tabla_items, proxy_items_);
    if (!n)
        return;
    // removeAt requires a valid index, so one outside the list is ignored. With three items, n = 1
    // removes the second and the third moves up, which is why the table is redrawn.
    if (*n >= 0 && *n < items.size())
        items.removeAt(*n);
    pintar();
}

// Empties only the list in memory. A saved list keeps its lines in the database until guardar
// runs, so Cancel still leaves it whole.
void DialogoEditarLista::vaciar()
{
    items.clear();
    pintar();
}

// Stores the list and closes only on success. On failure it returns early, and the dialog stays
// open with everything typed still in place.
void DialogoEditarLista::guardar()
{
    std::optional<qint64> prov;
    // The entry without supplier has an invalid value, so `prov` stays nullopt; converting it
    // directly would give 0, which would pass for an id.
    if (proveedor->currentData().isValid())
        prov = proveedor->currentData().toLongLong();
    if (!guardado_sin_error(this, [&] {
            // lista_id goes in as nullopt for a new list or as the id being edited, and takes the
            // id that comes back. If the call throws, the assignment doesn't happen, so another
            // try sends the same id as before.
            lista_id = db_.guardar_lista_compra(nombre->text(), items, prov, notas->text(),
                                                quien(empleado_getter_), lista_id);
        }))
        return;
    // Set only once the database call has returned, and before the notice, so it is true by the
    // time the dialog closes.
    guardado = true;
    showinfo(QStringLiteral("Lista guardada"),
             QStringLiteral("Quedó guardada. No se compró nada ni se movió el stock: eso pasa "
                            "hasta que registres la compra."),
             this);
    accept();
}
