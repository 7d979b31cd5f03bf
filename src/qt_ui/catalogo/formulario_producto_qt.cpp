/*
 * Two dialogs that write to the inventory: one adds or edits a product with one variant, the other
 * adds an arrived quantity to a variant's stock. In the product form, the unit, category and
 * minimum-stock lists drive the other fields through the al_cambiar methods, and guardar validates
 * everything before it writes. The form remembers the stock it showed, so an edit sends only the
 * difference typed over it. In both dialogs a failed save shows its message and leaves the dialog
 * open with what was typed.
 */
#include "qt_ui/catalogo/formulario_producto_qt.h"

#include "database/database.h"
#include "database/utilidades.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "nucleo/unidades.h"
#include "qt_ui/catalogo/caducidades_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/lectura_fallida_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pantalla_qt.h"
#include "qt_ui/kit/pie_guardar_qt.h"
#include "tienda/catalogo_comun.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

using namespace catalogo_comun;

namespace {

const QString SIN_PROVEEDOR = QStringLiteral("(Sin proveedor)");
// Kept as the item data of the "new supplier" entry. The combo thus holds three kinds of data: a
// numeric id for a supplier, this text for the entry that is not one, and an invalid QVariant for
// no supplier.
const QString MARCA_NUEVO = QStringLiteral("nuevo");

QString empleado_de(const std::function<QString()> &getter)
{
    // Calling an empty std::function throws, so a form opened without a getter saves with an empty
    // employee name.
    return getter ? getter() : QString();
}

} // namespace

FormularioProducto::FormularioProducto(QWidget *padre, Database &db, std::optional<Fila> producto,
                                       std::optional<Fila> variante, bool puede_editar_precios,
                                       bool confirmar_antes_guardar,
                                       std::function<QString()> empleado_getter)
    : DialogoConMarco(padre), db_(db), producto_(std::move(producto)),
      variante_(std::move(variante)), confirmar_(confirmar_antes_guardar),
      empleado_getter_(std::move(empleado_getter))
{
    // Editing needs both rows. If either is missing both are dropped, so from here on producto_
    // being set guarantees variante_ is set too; guardar relies on this when it reads the
    // variant's id after testing only producto_.
    const bool editando = producto_ && variante_;
    if (!editando) {
        producto_.reset();
        variante_.reset();
    }
    const QString titulo =
        editando ? QStringLiteral("Editar producto") : QStringLiteral("Agregar producto");
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("📦"), titulo, 720);
    cuerpo->setContentsMargins(24, 18, 24, 20);

    auto *interior = new QWidget(this);
    auto *rejilla = new QGridLayout(interior);
    rejilla->setContentsMargins(0, 0, 6, 0);
    rejilla->setHorizontalSpacing(16);
    rejilla->setVerticalSpacing(4);
    rejilla->setColumnStretch(0, 1);
    rejilla->setColumnStretch(1, 1);
    // Counts the fields placed so far. Two fit side by side, each with its label in the row above:
    // the sixth field has n = 5, so its label goes to row (5 / 2) * 2 = 4, column 1, and the field
    // to row 5. The order of the calls to poner is therefore the order on screen.
    int n = 0;
    const auto poner = [&](const QString &rotulo, QWidget *campo) -> QLabel * {
        auto *etiqueta = texto_con_rol(rotulo, QStringLiteral("etiqueta"), interior, false);
        const int fila = (n / 2) * 2;
        const int columna = n % 2;
        rejilla->addWidget(etiqueta, fila, columna);
        rejilla->addWidget(campo, fila + 1, columna);
        ++n;
        return etiqueta;
    };
    // These two readers give an empty text when adding, so the same lines build the form for both
    // cases.
    const auto texto_p = [this](const char *c) {
        return producto_ ? producto_->texto(QString::fromLatin1(c)) : QString();
    };
    const auto texto_v = [this](const char *c) {
        return variante_ ? variante_->texto(QString::fromLatin1(c)) : QString();
    };

    codigo = new QLineEdit(texto_v("codigo"), interior);
    codigo->setPlaceholderText(QStringLiteral("Pasa el lector o tecléalo"));
    poner(QStringLiteral("Código *"), codigo);
    nombre = new QLineEdit(texto_p("nombre"), interior);
    poner(QStringLiteral("Nombre *"), nombre);
    color = new QLineEdit(texto_v("color"), interior);
    color->setPlaceholderText(QStringLiteral("Rosa, azul, negro… (opcional)"));
    poner(QStringLiteral("Color"), color);
    marca = new QLineEdit(texto_p("descripcion"), interior);
    marca->setPlaceholderText(QStringLiteral("La que dice el empaque"));
    poner(QStringLiteral("Marca"), marca);

    categoria = new QComboBox(interior);
    llenar_categorias(texto_p("categoria"));
    if (editando && categoria->findText(texto_p("categoria")) < 0) {
        // Spelled differently from the shop's list: kept as the product has it.
        categoria->insertItem(0, texto_p("categoria"));
        categoria->setCurrentIndex(0);
    }
    poner(QStringLiteral("Categoría *"), categoria);

    unidad = new QComboBox(interior);
    for (const unidades::Unidad &u : unidades::UNIDADES)
        unidad->addItem(QString(u.nombre), QString(u.clave));
    // The name is shown and the key travels as item data, which is what guardar stores. A key that
    // is not in the list gives -1, raised to 0 to select the first unit.
    unidad->setCurrentIndex(
        std::max(0, unidad->findData(unidades::normalizar(texto_p("unidad_venta")))));
    poner(QStringLiteral("Se vende por"), unidad);

    // A new product gets blank prices rather than 0.00, so a price has to be typed.
    const auto precio_de = [this](const char *c) {
        if (!producto_)
            return QString();
        return texto_fijo(producto_->numero(QString::fromLatin1(c)), 2);
    };
    precio_costo = new CampoDinero(QStringLiteral("Precio de costo"), interior);
    precio_costo->setText(precio_de("precio_costo"));
    // Disabling only stops typing: guardar still reads both price fields and sends what they show.
    precio_costo->setEnabled(puede_editar_precios);
    poner(QStringLiteral("Precio de costo *"), precio_costo);
    precio_venta = new CampoDinero(QStringLiteral("Precio de venta"), interior);
    precio_venta->setText(precio_de("precio_venta"));
    precio_venta->setEnabled(puede_editar_precios);
    poner(QStringLiteral("Precio de venta *"), precio_venta);

    const QString unidad_guardada = texto_p("unidad_venta");
    empaque = new CampoCantidad(QStringLiteral("Trae el empaque"), unidad_guardada, interior);
    empaque->setPlaceholderText(QStringLiteral("se compra por unidad"));
    // A stored 0 means the product is bought by the unit, so the field stays blank and its
    // placeholder says so.
    if (const double n = producto_ ? producto_->numero(QStringLiteral("por_empaque")) : 0.0; n != 0)
        empaque->poner_valor(n);
    rotulo_empaque_ = poner(QStringLiteral("Trae el empaque"), empaque);

    stock = new CampoCantidad(QStringLiteral("Stock"), unidad_guardada, interior);
    poner(QStringLiteral("Stock"), stock);

    stock_minimo = new QComboBox(interior);
    stock_minimo->addItems(OPCIONES_STOCK_MINIMO);
    // A product being edited must find its own minimum selected, even when the fixed options don't
    // include it. The extra value goes just before the "omit alerts" option, and the index is
    // looked up again because the insertion has shifted the list.
    if (variante_) {
        const QString elegido = elegido_de_stock(*variante_);
        if (stock_minimo->findText(elegido) < 0)
            // A minimum set from a device (10, 2.5) is shown and kept as it is.
            stock_minimo->insertItem(int(OPCIONES_STOCK_MINIMO.indexOf(TEXTO_OMITIR_ALERTAS)),
                                     elegido);
        stock_minimo->setCurrentIndex(stock_minimo->findText(elegido));
    }
    poner(QStringLiteral("Stock mínimo"), stock_minimo);

    proveedor = new QComboBox(interior);
    proveedor->addItem(SIN_PROVEEDOR, QVariant());
    // What cannot be read is not offered as "none": saving would unlink the supplier, move the
    // product to another category or drop its expiry date. The failure leaves the constructor
    // and the button that opened the form says why.
    for (const Fila &p : db_.listar_proveedores())
        proveedor->addItem(p.texto(QStringLiteral("nombre")), p[QStringLiteral("id")]);
    proveedor->addItem(TEXTO_NUEVO_PROVEEDOR, MARCA_NUEVO);
    // Links the combo to the stored supplier. The id is first sought among the listed ones; only
    // when it is not there is that supplier read on its own and inserted at position 1, below "no
    // supplier". If that read finds no row, i stays at -1 and the first entry is selected.
    if (producto_ && !producto_->es_nulo(QStringLiteral("proveedor_id"))) {
        const QVariant id = producto_->entero(QStringLiteral("proveedor_id"));
        int i = proveedor->findData(id);
        if (i < 0) {
            // A deactivated supplier stays linked, and says so.
            const auto p = db_.obtener_proveedor(id.toLongLong());
            if (p) {
                proveedor->insertItem(
                    1, QStringLiteral("%1 (inactivo)").arg(p->texto(QStringLiteral("nombre"))), id);
                i = 1;
            }
        }
        proveedor->setCurrentIndex(std::max(0, i));
    }
    poner(QStringLiteral("Proveedor"), proveedor);

    // The field exists only while expiry dates are switched on. Elsewhere a null caducidad means
    // the date was not asked for, which differs from a field left blank.
    if (db_.caducidades_activas()) {
        caducidad = new CampoCaducidad(
            variante_ ? (*variante_)[QStringLiteral("caducidad")] : QVariant(), interior);
        poner(QStringLiteral("Caducidad"), caducidad);
    }

    // On a short screen the kit's dialog puts the fields into a scroll area of its own.
    cuerpo->addWidget(interior, 1);
    // Has to exist before the first al_cambiar_unidad below, which ends by writing the stock hint
    // into it.
    pista_stock = texto_con_rol(QString(), QStringLiteral("ayuda"), this);
    cuerpo->addWidget(pista_stock);

    boton_guardar = poner_pie_guardar(cuerpo, this, 36, [this] { guardar(); },
                                      QStringLiteral("black"))
                        .guardar;

    // The order of these calls matters. The unit comes first because it sets the precision in
    // which the stock is then shown. The mode comes after the value because "omit stock" has to
    // put the field back to 0.
    al_cambiar_unidad();
    // The stock at the precision of its unit: 4.125 kg shows 4.125.
    stock->poner_valor(variante_ ? variante_->numero(QStringLiteral("stock")) : 0.0);
    al_cambiar_modo_stock();
    // Read back from the field and not from the row, so any rounding in the display is not taken
    // for a change. If the form shows 10 and the user types 12, guardar sends +2, even if another
    // register has sold 3 in the meantime.
    stock_mostrado_ = stock->valor().value_or(0.0);
    al_cambiar_categoria();

    // Connected only now, so that filling the combos above does not set off these reactions. The
    // last category entry is an action: choosing it opens the question for a new name instead of
    // selecting a category.
    connect(categoria, &QComboBox::currentIndexChanged, this,
            a_salvo(this, QStringLiteral("No se pudo crear"), [this] {
                if (categoria->currentText() == TEXTO_NUEVA_CATEGORIA)
                    crear_categoria();
                else
                    al_cambiar_categoria();
            }));
    connect(unidad, &QComboBox::currentIndexChanged, this, &FormularioProducto::al_cambiar_unidad);
    connect(stock_minimo, &QComboBox::currentIndexChanged, this,
            &FormularioProducto::al_cambiar_modo_stock);
    codigo->setFocus();
}

// Rebuilds the list and selects the given category, or the first entry when it is not found.
void FormularioProducto::llenar_categorias(const QString &elegir)
{
    // Clearing and refilling change the current index, which would call al_cambiar_categoria
    // halfway or open the new-category question again. With the signals blocked nothing reacts, so
    // callers run al_cambiar_categoria themselves afterwards.
    const QSignalBlocker sin_reaccion(categoria);
    categoria->clear();
    categoria->addItems(categorias_disponibles(db_));
    categoria->addItem(TEXTO_NUEVA_CATEGORIA);
    categoria->setCurrentIndex(std::max(0, categoria->findText(elegir)));
}

// Enables the colour only for categories that use one. The disabled field is also emptied, because
// guardar saves its text without looking at whether it is enabled.
void FormularioProducto::al_cambiar_categoria()
{
    const bool con_color = pide_color(categoria->currentText());
    color->setEnabled(con_color);
    if (!con_color)
        color->clear();
}

// Asks for a name, stores the category and selects it. When this starts, the combo rests on the
// action entry, so every way out refills the list to move it to a real category.
void FormularioProducto::crear_categoria()
{
    bool ok = false;
    const QString texto =
        QInputDialog::getText(this, QStringLiteral("Nueva categoría"),
                              QStringLiteral("¿Cómo se llama la categoría nueva?"),
                              QLineEdit::Normal, QString(), &ok)
            .trimmed();
    // Cancelling and typing only spaces are treated alike: the selection goes to the first
    // category, not back to the one chosen before.
    if (!ok || texto.isEmpty()) {
        llenar_categorias(QString());
        al_cambiar_categoria();
        return;
    }
    try {
        db_.agregar_categoria_propia(texto, OPCIONES_CATEGORIA);
    } catch (const ErrorValidacion &e) {
        // A rejected name has a message already worded for the user, shown as it is; other
        // failures get a prefix in the handler below.
        showerror(QStringLiteral("No se pudo crear"), e.mensaje(), this);
        llenar_categorias(QString());
        al_cambiar_categoria();
        return;
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo crear"),
                  QStringLiteral("No se pudo crear: %1").arg(texto_del_error(e)), this);
        llenar_categorias(QString());
        al_cambiar_categoria();
        return;
    }
    llenar_categorias(texto);
    al_cambiar_categoria();
}

// Passes the chosen unit to both quantity fields and rewrites the texts that name it.
void FormularioProducto::al_cambiar_unidad()
{
    const QString clave = unidad->currentData().toString();
    // What is already typed stays as typed and is read in the new unit when saved.
    stock->poner_unidad(clave);
    empaque->poner_unidad(clave);
    rotulo_empaque_->setToolTip(
        QStringLiteral("Cuántos %1 trae la caja al comprar. La caja de 12 lápices entra como 12 "
                       "piezas: el inventario lleva siempre lo que se vende, nunca el empaque.")
            .arg(unidades::nombre(clave).toLower()));
    // The hint under the form words the minimum in the chosen unit, so it has to be written again
    // when only the unit changed.
    al_cambiar_modo_stock();
}

// Turns the chosen minimum into the state of the stock field and the explanation below it. The
// option list mixes two special texts with plain numbers, so whatever is not one of the two is
// read as a number.
void FormularioProducto::al_cambiar_modo_stock()
{
    const QString elegido = stock_minimo->currentText();
    stock->setEnabled(elegido != TEXTO_OMITIR_STOCK);
    if (elegido == TEXTO_OMITIR_STOCK) {
        // Zeroed as well as disabled, so no amount stays visible for a product that isn't counted.
        // Choosing a counted option later enables the field again but doesn't bring back the
        // earlier figure.
        stock->poner_valor(0);
        pista_stock->setText(QStringLiteral(
            "«Omitir stock»: no se cuentan piezas. Se vende siempre y no se descuenta nada — "
            "para bolsas, servicios o algo a granel."));
    } else if (elegido == TEXTO_OMITIR_ALERTAS) {
        pista_stock->setText(QStringLiteral(
            "«Omitir alertas»: se sigue contando y descontando, y la venta se bloquea al llegar "
            "a cero. Solo deja de avisarte."));
    } else {
        // Choosing 5 with pieces gives a hint that warns at 5 pieces or fewer; the unit's wording
        // comes from unidades::en_palabras.
        pista_stock->setText(
            QStringLiteral("Te avisa cuando queden %1 o menos.")
                .arg(unidades::en_palabras(leer_numero(elegido).value_or(0.0),
                                           unidad->currentData().toString())));
    }
}

// Checks the fields, asks for confirmation if the form was opened with it, then writes the edit or
// the new product. Each failed check shows its message and returns before anything is written.
void FormularioProducto::guardar()
{
    const QString n = nombre->text().trimmed();
    if (n.isEmpty()) {
        showerror(QStringLiteral("Falta un dato"), QStringLiteral("El nombre es obligatorio."),
                  this);
        return;
    }
    const QString cat = categoria->currentText().trimmed();
    // The action entry can be the current one when the list has no categories before it, and its
    // text must not be stored as a category.
    if (cat.isEmpty() || cat == TEXTO_NUEVA_CATEGORIA) {
        showerror(QStringLiteral("Falta un dato"), QStringLiteral("La categoría es obligatoria."),
                  this);
        return;
    }
    const QString modo = stock_minimo->currentText();
    // One choice in the combo yields two flags: whether the stock is counted and whether a low
    // stock warns. They are saved separately from the minimum itself.
    const auto [controla, alerta] = banderas_de_stock(modo);
    double costo = 0, venta = 0, stock_tecleado = 0;
    std::optional<double> por_empaque;
    // Each leer throws ErrorValidacion on text it does not accept, so the first bad field ends the
    // reading and its own message is shown.
    try {
        costo = precio_costo->leer();
        venta = precio_venta->leer();
        // An empty pack size is "bought by the unit", as is 0.
        if (!empaque->text().trimmed().isEmpty())
            if (const double n = empaque->leer(); n != 0)
                por_empaque = n;
        // Not read when the stock isn't counted: the amount stays 0, and an edit then sends no
        // stock change.
        if (controla)
            stock_tecleado = stock->leer();
    } catch (const ErrorValidacion &e) {
        showerror(QStringLiteral("Dato inválido"), e.mensaje(), this);
        return;
    }
    // With the warning off the minimum is stored as 0. With it on, the option's text is the
    // number, so "5" gives 5; a text that can't be read as a number gives 1.
    const double minimo = alerta ? leer_numero(modo).value_or(1.0) : 0.0;
    // Must come before the conversion to a number below, which would turn this marker text into
    // the id 0. A real id such as 7 compares as "7" and passes.
    if (proveedor->currentData().toString() == MARCA_NUEVO) {
        showinfo(QStringLiteral("Falta el proveedor"),
                 QStringLiteral("Elige un proveedor de la lista, o «(Sin proveedor)»."), this);
        return;
    }
    // Stays empty for "no supplier", whose data is invalid; that is how the save tells no supplier
    // from one with an id.
    std::optional<qint64> proveedor_id;
    if (proveedor->currentData().isValid())
        proveedor_id = proveedor->currentData().toLongLong();
    const QString clave_unidad = unidad->currentData().toString();

    if (confirmar_ &&
        !askyesno(QStringLiteral("Confirmar"),
                  QStringLiteral("¿Guardar los cambios del producto '%1'?").arg(n), this))
        return;

    // Asked for at the moment of saving, so the edit carries the employee the getter gives then
    // and not the one from when the form was opened.
    const QString usuario = empleado_de(empleado_getter_);
    try {
        if (producto_) {
            EdicionDeProducto e;
            e.producto_id = producto_->entero(QStringLiteral("id"));
            e.nombre = n;
            e.descripcion = marca->text().trimmed();
            e.categoria = cat;
            e.precio_costo = costo;
            e.precio_venta = venta;
            // These four are not on the form. They are copied from the loaded row so that the edit
            // carries the values the product already had.
            e.proveedor = producto_->texto(QStringLiteral("proveedor"));
            e.tipo_producto = producto_->texto(QStringLiteral("tipo_producto"));
            e.clave_prod_serv = producto_->texto(QStringLiteral("clave_prod_serv"));
            e.clave_unidad = producto_->texto(QStringLiteral("clave_unidad"));
            e.proveedor_id = proveedor_id;
            e.unidad_venta = clave_unidad;
            e.por_empaque = por_empaque;
            e.variante_id = variante_->entero(QStringLiteral("id"));
            e.color = color->text().trimmed();
            e.codigo = codigo->text().trimmed();
            // Only what the user typed over the shown stock moves it: a sale made on another
            // register while the form was open keeps its decrease.
            if (controla && std::abs(stock_tecleado - stock_mostrado_) > 1e-9)
                e.cambio_de_stock = stock_tecleado - stock_mostrado_;
            // The minimum and both flags are sent even when the stock has not moved, since the
            // user may have changed only the mode.
            e.stock_minimo = minimo;
            e.controla_stock = controla;
            e.alerta_stock = alerta;
            // With the field present, a blank date is sent as an empty QVariant, while with expiry
            // dates off nothing is assigned here and e.caducidad keeps its initial value.
            if (caducidad) {
                const QString f = caducidad->fecha();
                e.caducidad = f.isNull() ? QVariant() : QVariant(f);
            }
            db_.editar_producto_con_variante(e, usuario);
        } else {
            // A new product goes in with a single variant, built as a JSON object. Here the stock
            // is the whole amount typed, not a difference, as there is no earlier stock to
            // respect. The form has no size field, so talla is null.
            Registro v = Registro::object();
            v["talla"] = nullptr;
            v["color"] = a_std(color->text().trimmed());
            v["codigo"] = a_std(codigo->text().trimmed());
            v["stock"] = stock_tecleado;
            v["stock_minimo"] = minimo;
            v["controla_stock"] = controla;
            v["alerta_stock"] = alerta;
            if (caducidad && !caducidad->fecha().isNull())
                v["caducidad"] = a_std(caducidad->fecha());
            else
                v["caducidad"] = nullptr;
            db_.agregar_producto_con_variantes(n, marca->text().trimmed(), cat, costo, venta,
                                               QString(), {v}, QString(), proveedor_id, QString(),
                                               QString(), clave_unidad, por_empaque);
        }
    } catch (const ErrorValidacion &e) {
        showerror(QStringLiteral("Error de validación"), e.mensaje(), this);
        return;
    } catch (const ErrorBaseDatos &e) {
        // A repeated code is the failure a user can put right alone, so a uniqueness error gets a
        // plain sentence in place of the database's text. This handler stands before the general
        // one, which would not tell the two apart.
        if (e.es_unicidad())
            showerror(QStringLiteral("Error"),
                      QStringLiteral("Ya existe un producto con ese código."), this);
        else
            showerror(QStringLiteral("Error"),
                      QStringLiteral("No se pudo guardar: %1").arg(texto_del_error(e)),
                      this);
        return;
    } catch (const std::exception &e) {
        showerror(QStringLiteral("Error"),
                  QStringLiteral("No se pudo guardar: %1").arg(texto_del_error(e)), this);
        return;
    }
    // Only a new product is announced; an edit closes without a message. Reaching this point means
    // the write did not throw.
    if (!producto_)
        showinfo(QStringLiteral("Éxito"),
                 QStringLiteral("Producto '%1' agregado con éxito.").arg(n), this);
    accept();
}

// ---- Quantity addition -----------------------------------------------------------------------

DialogoAgregarStock::DialogoAgregarStock(QWidget *padre, Database &db, const Fila &variante,
                                         std::function<QString()> empleado_getter)
    : DialogoConMarco(padre), db_(db), variante_(variante),
      empleado_getter_(std::move(empleado_getter))
{
    QVBoxLayout *cuerpo =
        armar_marco(QStringLiteral("📦"), QStringLiteral("Agregar cantidad al inventario"), 460);
    cuerpo->setContentsMargins(24, 18, 24, 20);
    // Normalised once here and again in guardar, so the amount is asked for, read and shown in the
    // same unit.
    const QString clave = unidades::normalizar(variante_.texto(QStringLiteral("unidad_venta")));
    auto *nombre = texto_con_rol(
        utilidades::nombre_con_variante(variante_.texto(QStringLiteral("nombre_producto")),
                                        utilidades::descripcion_de_variante(variante_)),
        QStringLiteral("etiqueta"), this);
    nombre->setStyleSheet(QStringLiteral("font-size: %1pt; font-weight: bold;").arg(PT_MEDIANA));
    cuerpo->addWidget(nombre);
    cuerpo->addWidget(texto_con_rol(
        QStringLiteral("Stock actual: %1")
            .arg(unidades::formatear(variante_.numero(QStringLiteral("stock")), clave)),
        QStringLiteral("ayuda"), this));
    cuerpo->addSpacing(10);
    cuerpo->addWidget(
        texto_con_rol(QStringLiteral("Cantidad a agregar:"), QStringLiteral("etiqueta"), this));
    // Kilos and metres arrive with their decimals (2.5 kg, 1.25 m); pieces stay whole.
    cantidad = new CampoCantidad(QStringLiteral("Cantidad a agregar"), clave, this);
    cantidad->pedir_en(clave, 999999);
    cantidad->setPlaceholderText(unidades::corto(clave));
    // Starts at 1, so adding a single piece only takes a confirmation.
    cantidad->poner_valor(1);
    cuerpo->addWidget(cantidad);

    // As in the product form, the field is created only when expiry dates are on, and guardar uses
    // the pointer to know whether the date was asked for.
    if (db_.caducidades_activas()) {
        cuerpo->addSpacing(8);
        caducidad = new CampoCaducidad(QVariant(), this);
        cuerpo->addWidget(caducidad);
        cuerpo->addWidget(texto_con_rol(
            QStringLiteral("La que trae lo que llegó. Si todavía queda de lo de antes, el "
                           "producto se queda con la más próxima."),
            QStringLiteral("ayuda"), this));
    }
    cuerpo->addSpacing(14);
    boton_guardar = poner_pie_guardar(cuerpo, this, 36, [this] { guardar(); },
                                      QStringLiteral("black"))
                        .guardar;
    cantidad->setFocus();
}

// Reads the amount, shows the expected result for confirmation and records an inventory entry. The
// stock is not set directly: the movement carries only the quantity added.
void DialogoAgregarStock::guardar()
{
    const QString clave = unidades::normalizar(variante_.texto(QStringLiteral("unidad_venta")));
    // An amount that can't be read comes back empty, and the dialog stays open for correction.
    const std::optional<double> leida = leer_o_avisar(*cantidad, this);
    if (!leida)
        return;
    const double q = *leida;
    // This is the stock from the row given when the dialog opened, so the confirmation is a
    // forecast: 10 plus 2.5 announces 12.5, even if a sale has lowered the stock since.
    const double actual = variante_.numero(QStringLiteral("stock"));
    const QString texto_q = unidades::formatear(q, clave, false);
    if (!askyesno(QStringLiteral("Confirmar"),
                  QStringLiteral("¿Agregar %1 unidades a '%2'?\nStock actual: %3 → Nuevo stock: %4")
                      .arg(texto_q, variante_.texto(QStringLiteral("nombre_producto")),
                           unidades::formatear(actual, clave, false),
                           unidades::formatear(actual + q, clave, false)),
                  this))
        return;
    const qint64 id = variante_.entero(QStringLiteral("id"));
    // If the movement can't be recorded, the dialog stays open with the amount and the date still
    // in place.
    if (!guardado_sin_error(this, [&] {
            // The last argument says whether a date was asked for. Without it, a blank field and
            // expiry dates being switched off would both arrive as an empty date.
            const QString f = caducidad ? caducidad->fecha() : QString();
            db_.registrar_movimiento_inventario(
                id, QStringLiteral("ENTRADA"), q, QStringLiteral("Alta manual de inventario"),
                empleado_de(empleado_getter_), f.isNull() ? QVariant() : QVariant(f),
                caducidad != nullptr);
        }))
        return;
    // The stock as stored now, which a sale made meanwhile elsewhere may have moved; unread, the
    // one this dialog showed plus what was added.
    double nuevo = actual + q;
    // The movement is already recorded here, so a failed read is not reported as a failed save:
    // its result is ignored and nuevo keeps the forecast. An error message at this point could
    // lead the user to add the same goods twice.
    falla_al_leer(QStringLiteral("el stock"), [&] {
        if (const auto v = db_.obtener_variante(id))
            nuevo = v->numero(QStringLiteral("stock"));
    });
    showinfo(QStringLiteral("Éxito"),
             QStringLiteral("Se agregaron %1 unidades. Nuevo stock: %2")
                 .arg(texto_q, unidades::formatear(nuevo, clave, false)),
             this);
    // Closes as accepted only after the movement was recorded; declining the confirmation returns
    // earlier and keeps the dialog open.
    accept();
}
