/*
 * Runs the purchases screen and a small dialog that captures quantity and cost for one product. A
 * change of text or supplier searches the store, choosing a row loads the capture fields, and
 * adding appends a record to carrito, from which the cart table and the total are rebuilt.
 * Registering hands carrito to the database together with lista_id_, the purchase list it was
 * loaded from, if there was one, and clears both only when that succeeds. The history below
 * reloads on its own filter and after each registered purchase. The supplier boxes must be filled
 * before searching or loading the history, because both read the ids held there.
 */
#include "qt_ui/catalogo/compras_qt.h"

#include "database/database.h"
#include "database/utilidades.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "nucleo/unidades.h"
#include "qt_ui/catalogo/caducidades_qt.h"
#include "qt_ui/catalogo/captura_compra_qt.h"
#include "qt_ui/catalogo/impresion_catalogo_qt.h"
#include "qt_ui/catalogo/listas_compra_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/celdas_qt.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/lectura_fallida_qt.h"
#include "qt_ui/kit/tablas_qt.h"
#include "tienda/catalogo_comun.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The search keeps the first 30 rows in the order the store returned them: 45 matches become 30,
// and 12 stay 12.
constexpr int MAXIMO_RESULTADOS = 30;

QString nombre_de(const QString &nombre, const QString &desc)
{
    return utilidades::nombre_con_variante(nombre, desc);
}

// A stored subtotal wins; without one it is quantity times unit cost, so 3 at 12.50 give 37.50.
// Lines added by hand carry the subtotal from the capture, while lines loaded from a purchase list
// have none and use the product. The cart column, the total and the confirmation all go through
// here, so they agree.
double subtotal_de(const Registro &r)
{
    return numero_de(r, "subtotal", numero_de(r, "cantidad") * numero_de(r, "costo_unitario"));
}

QPushButton *boton_kit(QWidget *padre, const QString &texto, const QString &fondo,
                       const QString &color = QStringLiteral("white"))
{
    auto *b = new QPushButton(texto, padre);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(34);
    b->setStyleSheet(estilo_boton(fondo, color));
    return b;
}

// The role becomes the object name, which is what a Qt style sheet can select a widget by.
QLabel *rotulo(QWidget *padre, const QString &texto,
               const QString &rol = QStringLiteral("etiqueta"))
{
    auto *l = new QLabel(texto, padre);
    l->setObjectName(rol);
    return l;
}

} // namespace

// Builds the page from top to bottom, connects the signals once every widget exists, and loads
// data last. An empty getter is replaced by one that returns a null string, because calling an
// empty std::function throws and registrar calls it unchecked. The parameter has the same name as
// the member and has been moved from, so code in this body must not call it.
TabCompras::TabCompras(Database &db, EmpleadoGetter empleado_getter, bool oscuro,
                       std::function<void()> on_cambio_, QWidget *parent)
    : PantallaBase(db, empleado_getter ? std::move(empleado_getter) : EmpleadoGetter([] {
                       return QString();
                   }),
                   oscuro, parent),
      on_cambio(std::move(on_cambio_))
{
    // A plain QWidget subclass does not paint a background set by style sheet unless this
    // attribute is on.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(hoja(oscuro));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->addWidget(rotulo(this, QStringLiteral("📥  Compras"), QStringLiteral("encabezado")));
    auto *cuerpo = new QVBoxLayout();
    cuerpo->setContentsMargins(20, 12, 20, 12);
    cuerpo->setSpacing(8);
    raiz->addLayout(cuerpo, 1);
    auto *ayuda = rotulo(this,
                         QStringLiteral("Elige el proveedor, busca los productos que llegaron y "
                                        "captura cuántos y a cuánto. Al registrar se suma el stock "
                                        "y se actualiza el precio de costo."),
                         QStringLiteral("ayuda"));
    ayuda->setWordWrap(true);
    cuerpo->addWidget(ayuda);

    auto *fila1 = new QHBoxLayout();
    fila1->addWidget(rotulo(this, QStringLiteral("Proveedor *")));
    // Beside the menu on a netbook the page has about 770 px: both fields share the row, the
    // search never below 200 px.
    proveedor = new QComboBox(this);
    proveedor->setMinimumWidth(200);
    // The width hint comes from a fixed 16 characters instead of the longest name, so one long
    // supplier name cannot widen the row.
    proveedor->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    proveedor->setMinimumContentsLength(16);
    fila1->addWidget(proveedor, 1);
    fila1->addSpacing(12);
    fila1->addWidget(rotulo(this, QStringLiteral("Buscar producto")));
    busqueda = new QLineEdit(this);
    busqueda->setMinimumWidth(200);
    fila1->addWidget(busqueda, 2);
    cuerpo->addLayout(fila1);

    // Each column may have two readers: dibujar gives what is shown and ordenar the key to sort
    // by. Amounts need the numeric key, since as text "100" would sort before "20". A product
    // without a code shows a dash but sorts as an empty text, so such rows stay together.
    resultados = new ModeloTabla(
        {Columna{
             .etiqueta = QStringLiteral("Código"),
             .dibujar = [](const Fila &f) -> QVariant {
                 const QString c = f.texto(QStringLiteral("codigo"));
                 return c.isEmpty() ? QStringLiteral("—") : c;
             },
             .ancho = 120,
             .ordenar = [](const Fila &f) -> QVariant { return f.texto(QStringLiteral("codigo")); },
             .centrada = true},
         Columna{.etiqueta = QStringLiteral("Producto"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     return nombre_de(f.texto(QStringLiteral("nombre_producto")),
                                      utilidades::descripcion_de_variante(f));
                 },
                 .ancho = 320,
                 .ordenar = [](const Fila &f) -> QVariant {
                     return f.texto(QStringLiteral("nombre_producto")).toLower();
                 }},
         Columna{.etiqueta = QStringLiteral("Costo actual"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     return formato_dinero(f.numero(QStringLiteral("precio_costo_efectivo")));
                 },
                 .ancho = 150,
                 .ordenar = [](const Fila &f) -> QVariant {
                     return f.numero(QStringLiteral("precio_costo_efectivo"));
                 },
                 .centrada = true},
         Columna{
             .etiqueta = QStringLiteral("Stock"),
             .dibujar = [](const Fila &f) -> QVariant {
                 return texto_corto(f.numero(QStringLiteral("stock")));
             },
             .ancho = 100,
             .ordenar = [](const Fila &f) -> QVariant { return f.numero(QStringLiteral("stock")); },
             .centrada = true}},
        {}, {}, {}, this);
    // The proxy is kept along with the view because sorting changes the order of the rows shown;
    // resultado_elegido needs it to get back to the model's own row.
    const TablaArmada r = armar_tabla(
        resultados, [this] { agregar(); },
        [this](const auto &, const auto &) { al_elegir_resultado(); }, true, this);
    tabla_resultados = r.tabla;
    proxy_resultados_ = r.proxy;
    tabla_resultados->setMinimumHeight(120);
    cuerpo->addWidget(tabla_resultados, 2);

    captura = new CapturaCompra(this, false, 100000);
    auto *fila2 = new QHBoxLayout();
    // The capture object owns the logic of these fields and the page only places them. Its
    // equivalence text goes on the next row, where it can take the spare width.
    fila2->addWidget(captura->rotulo_compro_por);
    fila2->addWidget(captura->compro_por);
    fila2->addWidget(rotulo(this, QStringLiteral("Cantidad")));
    fila2->addWidget(captura->cantidad);
    fila2->addWidget(captura->rotulo_costo);
    fila2->addWidget(captura->costo);
    fila2->addStretch();
    cuerpo->addLayout(fila2);

    auto *fila3 = new QHBoxLayout();
    caducidad = new CampoCaducidad(QVariant(), this);
    fila3->addWidget(caducidad);
    auto *agregar_b = boton_kit(this, QStringLiteral("Agregar a la compra"), PRIMARIO());
    fila3->addWidget(agregar_b);
    fila3->addWidget(captura->equivalencia, 1);
    cuerpo->addLayout(fila3);

    // The rows are the records of carrito turned into Fila, so the keys read here must match those
    // written by agregar and cargar_lista.
    modelo_carrito = new ModeloTabla(
        {Columna{.etiqueta = QStringLiteral("Producto"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     return nombre_de(f.texto(QStringLiteral("nombre")),
                                      f.texto(QStringLiteral("variante_desc")));
                 },
                 .ancho = 380,
                 .ordenar = [](const Fila &f) -> QVariant {
                     return f.texto(QStringLiteral("nombre")).toLower();
                 }},
         Columna{.etiqueta = QStringLiteral("Cant."),
                 .dibujar = [](const Fila &f) -> QVariant {
                     return catalogo_comun::cantidad_comprada(f.a_registro());
                 },
                 .ancho = 150,
                 .ordenar = [](const Fila &f) -> QVariant {
                     return f.numero(QStringLiteral("cantidad"));
                 },
                 .centrada = true},
         Columna{.etiqueta = QStringLiteral("Costo unit."),
                 .dibujar = [](const Fila &f) -> QVariant {
                     return formato_dinero(f.numero(QStringLiteral("costo_unitario")));
                 },
                 .ancho = 150,
                 .ordenar = [](const Fila &f) -> QVariant {
                     return f.numero(QStringLiteral("costo_unitario"));
                 },
                 .centrada = true},
         Columna{.etiqueta = QStringLiteral("Subtotal"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     return formato_dinero(subtotal_de(f.a_registro()));
                 },
                 .ancho = 150,
                 .ordenar = [](const Fila &f) -> QVariant { return subtotal_de(f.a_registro()); },
                 .centrada = true},
         Columna{.etiqueta = QStringLiteral("Caduca"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     return catalogo_comun::texto_de_fecha(f[QStringLiteral("caducidad")]);
                 },
                 .ancho = 120,
                 .ordenar = [](const Fila &f) -> QVariant {
                     return f.texto(QStringLiteral("caducidad"));
                 },
                 .centrada = true}},
        {}, {}, {}, this);
    const TablaArmada c = armar_tabla(modelo_carrito, {}, {}, true, this);
    tabla_carrito = c.tabla;
    proxy_carrito_ = c.proxy;
    tabla_carrito->setMinimumHeight(120);
    cuerpo->addWidget(tabla_carrito, 2);

    // The notes on a row of their own: beside the total and the three buttons they would not fit
    // a netbook's page.
    auto *fila_notas = new QHBoxLayout();
    fila_notas->addWidget(rotulo(this, QStringLiteral("Notas")));
    notas = new QLineEdit(this);
    notas->setPlaceholderText(QStringLiteral("Folio de la factura, remisión…"));
    notas->setMinimumWidth(220);
    fila_notas->addWidget(notas, 1);
    cuerpo->addLayout(fila_notas);
    auto *pie = new QHBoxLayout();
    total = new QLabel(QStringLiteral("TOTAL: $0.00"), this);
    total->setStyleSheet(QStringLiteral("font-size: 22pt; font-weight: bold;"));
    pie->addWidget(total);
    pie->addStretch();
    auto *quitar_b =
        boton_kit(this, QStringLiteral("Quitar"), QString(FONDO_ALT), QStringLiteral("#333333"));
    auto *vaciar_b =
        boton_kit(this, QStringLiteral("Vaciar"), QString(FONDO_ALT), QStringLiteral("#333333"));
    auto *registrar_b = boton_kit(this, QStringLiteral("Registrar compra"), QString(EXITO));
    pie->addWidget(quitar_b);
    pie->addWidget(vaciar_b);
    pie->addWidget(registrar_b);
    cuerpo->addLayout(pie);

    auto *grupo = new QGroupBox(QStringLiteral("Historial de compras"), this);
    auto *capa_h = new QVBoxLayout(grupo);
    auto *fila_h = new QHBoxLayout();
    fila_h->addWidget(rotulo(grupo, QStringLiteral("Proveedor:")));
    filtro = new QComboBox(grupo);
    filtro->setMinimumWidth(200);
    filtro->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    filtro->setMinimumContentsLength(16);
    fila_h->addWidget(filtro);
    auto *exportar_b = boton_kit(grupo, QStringLiteral("📄 Exportar"), PRIMARIO());
    fila_h->addWidget(exportar_b);
    auto *listas_b = boton_kit(grupo, QStringLiteral("📝 Listas de compra"), QString(FONDO_ALT),
                               QStringLiteral("#333333"));
    fila_h->addWidget(listas_b);
    fila_h->addStretch();
    capa_h->addLayout(fila_h);
    // Makes a cell reader that shows a dash for an empty field. The key is copied into the
    // returned lambda, which the model keeps long after this call has ended.
    const auto o_raya = [](const char *c) {
        return [k = QString::fromLatin1(c)](const Fila &f) -> QVariant {
            const QString t = f.texto(k);
            return t.isEmpty() ? QStringLiteral("—") : t;
        };
    };
    historial =
        new ModeloTabla({Columna{.etiqueta = QStringLiteral("Fecha"),
                                 .dibujar = [](const Fila &f) -> QVariant {
                                     return f.texto(QStringLiteral("fecha"));
                                 },
                                 .ancho = 170,
                                 .centrada = true},
                         Columna{.etiqueta = QStringLiteral("Proveedor"),
                                 .dibujar = o_raya("nombre_proveedor"),
                                 .ancho = 230,
                                 .ordenar = campo_en_minusculas("nombre_proveedor")},
                         Columna{.etiqueta = QStringLiteral("Total"),
                                 .dibujar = [](const Fila &f) -> QVariant {
                                     return formato_dinero(f.numero(QStringLiteral("total")));
                                 },
                                 .ancho = 130,
                                 .ordenar = [](const Fila &f) -> QVariant {
                                     return f.numero(QStringLiteral("total"));
                                 },
                                 .centrada = true},
                         Columna{.etiqueta = QStringLiteral("Registró"),
                                 .dibujar = o_raya("empleado_usuario"),
                                 .ancho = 130,
                                 .ordenar = campo_en_minusculas("empleado_usuario"),
                                 .centrada = true},
                         Columna{.etiqueta = QStringLiteral("Notas"),
                                 .dibujar = [](const Fila &f) -> QVariant {
                                     return f.texto(QStringLiteral("notas"));
                                 },
                                 .ancho = 280,
                                 .ordenar = campo_en_minusculas("notas")}},
                        {}, {}, {}, this);
    // Only the view is kept: no code here asks which purchase is selected, so the proxy is not
    // needed.
    tabla_historial = armar_tabla(historial, {}, {}, true, grupo).tabla;
    tabla_historial->setMinimumHeight(120);
    capa_h->addWidget(tabla_historial);
    cuerpo->addWidget(grupo, 2);

    // Connected only now, so that nothing done while building the page starts a search or a query.
    // Enter in the search box adds the selected row, and with no row selected agregar just shows
    // its notice.
    connect(busqueda, &QLineEdit::textChanged, this, &TabCompras::buscar);
    connect(busqueda, &QLineEdit::returnPressed, this, &TabCompras::agregar);
    connect(proveedor, &QComboBox::currentIndexChanged, this, &TabCompras::buscar);
    connect(agregar_b, &QPushButton::clicked, this, &TabCompras::agregar);
    connect(quitar_b, &QPushButton::clicked, this, &TabCompras::quitar);
    connect(vaciar_b, &QPushButton::clicked, this, &TabCompras::vaciar);
    connect(registrar_b, &QPushButton::clicked, this, &TabCompras::registrar);
    // exportar and listas catch nothing themselves, so both are run through a_salvo with a title
    // for the failure; registrar handles its own errors and is connected directly.
    connect(exportar_b, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo exportar"), [this] { exportar(); }));
    connect(listas_b, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo abrir"), [this] { listas(); }));
    connect(filtro, &QComboBox::currentIndexChanged, this, &TabCompras::cargar_historial);
    refrescar();
}

void TabCompras::llenar_proveedores()
{
    const QVariant antes = proveedor->currentData();
    const QVariant antes_filtro = filtro->currentData();
    Filas activos;
    // Unread, the boxes say why where a supplier would be chosen.
    const auto falla = falla_al_leer(QStringLiteral("la lista de proveedores"),
                                     [&] { activos = db.listar_proveedores(); });
    for (QComboBox *caja : {proveedor, filtro}) {
        caja->setToolTip(falla.value_or(QString()));
        caja->setPlaceholderText(falla ? QStringLiteral("No se pudo leer") : QString());
    }
    {
        // Clearing the box and adding the first item both change the current index, and each
        // change would run buscar on a half-filled list. The block ends with this scope.
        const QSignalBlocker sin_buscar(proveedor);
        proveedor->clear();
        for (const Fila &p : activos)
            proveedor->addItem(p.texto(QStringLiteral("nombre")), p[QStringLiteral("id")]);
        // If supplier 7 was chosen and now sits at position 3, position 3 is selected. If it is no
        // longer listed, or nothing was chosen before, the first supplier is taken; an empty box
        // gets -1, which leaves currentData invalid and makes registrar ask for a supplier.
        const int i = antes.isValid() ? proveedor->findData(antes) : -1;
        proveedor->setCurrentIndex(i >= 0 ? i : (proveedor->count() ? 0 : -1));
    }
    {
        const QSignalBlocker sin_cargar(filtro);
        filtro->clear();
        filtro->addItem(QStringLiteral("Todos"), QVariant());
        for (const Fila &p : activos)
            filtro->addItem(p.texto(QStringLiteral("nombre")), p[QStringLiteral("id")]);
        const int i = antes_filtro.isValid() ? filtro->findData(antes_filtro) : -1;
        filtro->setCurrentIndex(std::max(0, i));
    }
}

// Reloads everything that depends on the store and leaves the cart alone. The order matters: the
// boxes are filled with their signals blocked, and the history and the search then read the ids
// selected in them. The search at the end also resets the capture fields.
void TabCompras::refrescar()
{
    // Unread, the expiry field stays as it was; the lists below say what failed.
    falla_al_leer(QStringLiteral("la configuración de caducidades"),
                  [this] { caducidades_ = db.caducidades_activas(); });
    caducidad->setVisible(caducidades_);
    // Columns count from zero, so 4 is "Caduca", the fifth in modelo_carrito. A column inserted
    // before it means changing this number.
    tabla_carrito->setColumnHidden(4, !caducidades_);
    llenar_proveedores();
    cargar_historial();
    buscar();
}

// Runs on every keystroke and on a change of supplier. A blank text empties the table without a
// query. Replacing the rows drops the selection, so the capture is left without a product until a
// row is chosen again.
void TabCompras::buscar()
{
    const QString texto = busqueda->text().trimmed();
    Filas filas;
    std::optional<QString> falla;
    if (!texto.isEmpty()) {
        falla = falla_al_leer(QStringLiteral("la búsqueda"), [&] {
            std::optional<qint64> id;
            // An invalid QVariant would convert to 0, and the store would be asked about supplier
            // 0 rather than about none.
            if (proveedor->currentData().isValid())
                id = proveedor->currentData().toLongLong();
            filas = db.buscar_variantes(texto, true, id);
            if (filas.size() > MAXIMO_RESULTADOS)
                filas = filas.mid(0, MAXIMO_RESULTADOS);
        });
    }
    resultados->poner(filas);
    poner_lectura_en_tabla(tabla_resultados, falla);
    captura->para(std::nullopt);
}

std::optional<Fila> TabCompras::resultado_elegido() const
{
    return fila_elegida_en(tabla_resultados, proxy_resultados_, resultados);
}

// Reads the product again so that the capture starts from its present data, not from what the
// search found earlier. A product that is no longer found, like a failed read, leaves the row from
// the list in use; with no selection the capture gets no product.
void TabCompras::al_elegir_resultado()
{
    std::optional<Fila> v = resultado_elegido();
    if (v) {
        // Unread again, the row the search found a moment ago is the one captured.
        falla_al_leer(QStringLiteral("el producto"), [&] {
            if (auto nueva = db.obtener_variante(v->entero(QStringLiteral("id"))))
                v = nueva;
        });
    }
    captura->para(v);
}

// Turns the selected row and the capture fields into one cart record. All checks come before the
// record is built, so refused input leaves both the cart and what was typed as they were. Ids and
// names come from the list row, amounts from the capture. Adding the same product twice makes two
// lines; they are not merged.
void TabCompras::agregar()
{
    const auto elegido = resultado_elegido();
    if (!elegido) {
        showinfo(QStringLiteral("Aviso"), QStringLiteral("Elige un producto de la lista primero."),
                 this);
        return;
    }
    catalogo_comun::Captura c;
    try {
        c = captura->captura();
    } catch (const ErrorValidacion &e) {
        showerror(QStringLiteral("Dato inválido"), e.mensaje(), this);
        return;
    }
    // Registering updates each product's cost price, so a line with no cost is stopped here,
    // before it can reach the cart.
    if (captura->costo->valor() <= 0.0) {
        showerror(QStringLiteral("Falta el costo"),
                  QStringLiteral("Captura a cuánto te lo vendió el proveedor."), this);
        return;
    }
    Registro r = Registro::object();
    r["variante_id"] = elegido->entero(QStringLiteral("id"));
    r["producto_id"] = elegido->entero(QStringLiteral("producto_id"));
    r["nombre"] = a_std(elegido->texto(QStringLiteral("nombre_producto")));
    const QString desc = utilidades::descripcion_de_variante(*elegido);
    // A product without a variant stores null here, not an empty text.
    r["variante_desc"] = desc.isEmpty() ? Registro() : Registro(a_std(desc));
    r["cantidad"] = c.cantidad_en_unidades;
    r["costo_unitario"] = c.costo_por_unidad;
    r["subtotal"] = c.subtotal;
    r["unidad"] = a_std(captura->unidad);
    // Both pack fields are always written, as null when the purchase is not by pack. The chosen
    // pack is dereferenced without a check, which relies on the capture reporting packs only while
    // one is selected.
    if (c.empaques) {
        r["empaques"] = *c.empaques;
        r["por_empaque"] = *captura->empaque_elegido();
    } else {
        r["empaques"] = nullptr;
        r["por_empaque"] = nullptr;
    }
    // While expiry is off the record has no such key at all; while it is on, a blank date is
    // stored as null.
    if (caducidades_) {
        const QString f = caducidad->fecha();
        r["caducidad"] = f.isNull() ? Registro() : Registro(a_std(f));
    }
    carrito.append(r);
    pintar_carrito();
    // The fields are reset only after the line is in the cart. The expiry date is cleared too, so
    // one product's date does not carry over to the next.
    captura->reiniciar();
    caducidad->poner(QVariant());
}

// Rebuilds the table and the total from carrito, and has to run after every change to it. Rows go
// in cart order, so row n of the model is carrito[n], which quitar depends on. Lines of 37.50 and
// 20.00 give a total of 57.50.
void TabCompras::pintar_carrito()
{
    Filas filas;
    double suma = 0;
    for (const Registro &r : std::as_const(carrito)) {
        filas.append(fila_de_registro(r));
        suma += subtotal_de(r);
    }
    modelo_carrito->poner(filas);
    total->setText(QStringLiteral("TOTAL: %1").arg(formato_dinero(suma)));
}

// The selected row is translated through the proxy to a model row, which is also the index in
// carrito; the position on screen would remove the wrong line once the table is sorted. lista_id_
// is kept, so a loaded list with some lines removed still registers against that list.
void TabCompras::quitar()
{
    const std::optional<int> n = renglon_elegido(tabla_carrito, proxy_carrito_);
    if (!n)
        return;
    // removeAt needs a valid index, so a row outside the cart is ignored and the table is simply
    // repainted.
    if (*n >= 0 && *n < carrito.size())
        carrito.removeAt(*n);
    pintar_carrito();
}

void TabCompras::vaciar()
{
    if (carrito.isEmpty())
        return;
    if (!askyesno(QStringLiteral("Confirmar"), QStringLiteral("¿Vaciar la compra actual?"), this))
        return;
    carrito.clear();
    // Without this the next purchase, typed by hand, would be registered against the list that was
    // just discarded.
    lista_id_.reset();
    pintar_carrito();
}

// Checks the supplier and the cart, asks for confirmation with the total, and sends everything in
// one call. Either kind of failure returns before anything is cleared, so the purchase stays on
// screen and can be tried again.
void TabCompras::registrar()
{
    if (!proveedor->currentData().isValid()) {
        showinfo(QStringLiteral("Aviso"), QStringLiteral("Elige un proveedor primero."), this);
        return;
    }
    if (carrito.isEmpty()) {
        showinfo(QStringLiteral("Compra vacía"),
                 QStringLiteral("Agrega al menos un producto antes de registrar."), this);
        return;
    }
    double suma = 0;
    for (const Registro &r : std::as_const(carrito))
        suma += subtotal_de(r);
    if (!askyesno(QStringLiteral("Confirmar compra"),
                  QStringLiteral("¿Registrar la compra a '%1' por %2?\n\nSe suma el stock y se "
                                 "actualiza el precio de costo de cada producto.")
                      .arg(proveedor->currentText(), formato_dinero(suma)),
                  this))
        return;
    try {
        db.registrar_compra(proveedor->currentData().toLongLong(), carrito, empleado_getter(),
                            notas->text().trimmed(), true, lista_id_);
    } catch (const ErrorValidacion &e) {
        showerror(QStringLiteral("Error"), e.mensaje(), this);
        return;
    } catch (const std::exception &e) {
        showerror(
            QStringLiteral("Error"),
            QStringLiteral("No se pudo registrar la compra: %1").arg(texto_del_error(e)),
            this);
        return;
    }
    // Reached only after a successful registration. The cart and its list are cleared first, so a
    // second click cannot send them again; then the search is repeated to show the new stock and
    // costs, and the history to include this purchase.
    carrito.clear();
    lista_id_.reset();
    notas->clear();
    pintar_carrito();
    buscar();
    cargar_historial();
    showinfo(QStringLiteral("Compra registrada"),
             QStringLiteral("Se registró y el stock ya está actualizado."), this);
    // The callback is optional, and calling an empty std::function would throw. It comes last,
    // when this page is already up to date.
    if (on_cambio)
        on_cambio();
}

void TabCompras::cargar_historial()
{
    Filas filas;
    const auto falla = falla_al_leer(QStringLiteral("el historial de compras"), [&] {
        std::optional<qint64> id;
        if (filtro->currentData().isValid())
            id = filtro->currentData().toLongLong();
        filas = db.listar_compras(QString(), QString(), id);
    });
    historial->poner(filas);
    poner_lectura_en_tabla(tabla_historial, falla);
}

void TabCompras::exportar()
{
    // Prints the rows already loaded in the model rather than querying again. They match the
    // supplier named in the heading because every change of the filter reloads them.
    imprimir_compras(this, db, QStringLiteral("Proveedor: %1").arg(filtro->currentText()),
                     historial->filas);
}

void TabCompras::listas()
{
    // The dialog runs modally and is destroyed on return, so the callback's pointer to this page
    // cannot outlive the page's call.
    DialogoListasCompra d(
        this, db, empleado_getter,
        [this](const Fila &lista, const Filas &detalle) { cargar_lista(lista, detalle); });
    d.exec();
}

// Replaces the whole cart with the lines of a saved list; anything captured before is dropped, not
// merged. The list's supplier is selected when the box has it, which also repeats the search;
// otherwise the current choice stays.
void TabCompras::cargar_lista(const Fila &lista, const Filas &detalle)
{
    if (!lista.es_nulo(QStringLiteral("proveedor_id"))) {
        const int i = proveedor->findData(lista.entero(QStringLiteral("proveedor_id")));
        if (i >= 0)
            proveedor->setCurrentIndex(i);
    }
    // Built apart: a product that cannot be read fails the whole load, and the purchase being
    // captured stays as it was instead of losing lines of the list.
    QList<Registro> nuevo;
    for (const Fila &item : detalle) {
        const std::optional<Fila> v =
            db.obtener_variante(item.entero(QStringLiteral("variante_id")));
        // A product that no longer exists is skipped, unlike a failed read, which ends the load: a
        // list of 5 with 1 product gone gives 4 lines.
        if (!v)
            continue;
        Registro r = Registro::object();
        r["variante_id"] = v->entero(QStringLiteral("id"));
        r["producto_id"] = v->entero(QStringLiteral("producto_id"));
        // Name, variant text, quantity and estimated cost come from the list; the ids and the sale
        // unit come from the product as it is now. No subtotal is stored, so subtotal_de works it
        // out: 10 at 8.50 count as 85.00.
        r["nombre"] = a_std(item.texto(QStringLiteral("nombre_producto")));
        const QString desc = item.texto(QStringLiteral("variante_desc"));
        r["variante_desc"] = desc.isEmpty() ? Registro() : Registro(a_std(desc));
        r["cantidad"] = item.numero(QStringLiteral("cantidad"));
        r["costo_unitario"] = item.numero(QStringLiteral("costo_estimado"));
        r["unidad"] = a_std(unidades::normalizar(v->texto(QStringLiteral("unidad_venta"))));
        nuevo.append(r);
    }
    carrito = nuevo;
    // Remembered so that registrar can pass on which list this purchase came from.
    lista_id_ = lista.entero(QStringLiteral("id"));
    const QString n = lista.texto(QStringLiteral("notas"));
    // A list without notes leaves whatever the user had already typed.
    if (!n.isEmpty())
        notas->setText(n);
    pintar_carrito();
}

// ---- Capture dialog --------------------------------------------------------------------------

DialogoCantidadCosto::DialogoCantidadCosto(QWidget *padre, const Fila &variante)
    : DialogoConMarco(padre)
{
    const QString nombre =
        utilidades::nombre_con_variante(variante.texto(QStringLiteral("nombre_producto")),
                                        utilidades::descripcion_de_variante(variante));
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("📥"), nombre, 440);
    cuerpo->setContentsMargins(24, 18, 24, 20);
    setWindowTitle(QStringLiteral("Agregar a la compra"));
    const QString unidad = unidades::normalizar(variante.texto(QStringLiteral("unidad_venta")));
    cuerpo->addWidget(texto_con_rol(
        QStringLiteral("Stock actual: %1  ·  costo actual: %2")
            .arg(unidades::formatear(variante.numero(QStringLiteral("stock")), unidad),
                 formato_dinero(catalogo_comun::costo_efectivo(variante))),
        QStringLiteral("ayuda"), this));
    // The same capture logic as on the page, here stacked in one column. The product is loaded
    // into it below from the row the caller passed, which is not read again.
    captura = new CapturaCompra(this, true, 1000000);
    cuerpo->addWidget(captura->rotulo_compro_por);
    cuerpo->addWidget(captura->compro_por);
    cuerpo->addWidget(
        texto_con_rol(QStringLiteral("Cantidad *"), QStringLiteral("etiqueta"), this, false));
    cuerpo->addWidget(captura->cantidad);
    cuerpo->addWidget(captura->rotulo_costo);
    cuerpo->addWidget(captura->costo);
    cuerpo->addWidget(captura->equivalencia);
    captura->para(variante);
    cuerpo->addSpacing(12);
    auto *botones = new QHBoxLayout();
    botones->addStretch();
    auto *agregar = boton_de_dialogo(QStringLiteral("Agregar"), QString(EXITO),
                                     QStringLiteral("white"), 36, this);
    auto *cancelar = boton_de_dialogo(QStringLiteral("Cancelar"), QString(FONDO_ALT),
                                      QString(TEXTO_BOTON_NEUTRO), 36, this);
    botones->addWidget(agregar);
    botones->addWidget(cancelar);
    cuerpo->addLayout(botones);
    // Reads the capture only to see whether it throws, and discards the result. The dialog is
    // accepted only with valid fields, so the getters can read them again afterwards; otherwise it
    // stays open with the input intact.
    connect(agregar, &QPushButton::clicked, this, [this] {
        try {
            captura->captura();
        } catch (const ErrorValidacion &e) {
            showerror(QStringLiteral("Dato inválido"), e.mensaje(), this);
            return;
        }
        accept();
    });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    captura->cantidad->setFocus();
    // With the content selected, the first key typed replaces the quantity already there.
    captura->cantidad->selectAll();
}

// Computed from the fields at each call, not stored on accept, so the dialog must still exist.
// Called before the dialog is accepted, it can throw ErrorValidacion on invalid input.
double DialogoCantidadCosto::cantidad_en_unidades() const
{
    return captura->captura().cantidad_en_unidades;
}

// Works like cantidad_en_unidades and goes with it: both are per unit, so their product is the
// cost of the line even when the purchase was captured by pack.
double DialogoCantidadCosto::costo_por_unidad() const
{
    return captura->captura().costo_por_unidad;
}
