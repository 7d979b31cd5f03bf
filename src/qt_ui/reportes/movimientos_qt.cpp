// The movements page of administracion_qt: cash and stock that entered or left outside a sale.
#include "database/database.h"
#include "database/utilidades.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "nucleo/unidades.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/celdas_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/lectura_fallida_qt.h"
#include "qt_ui/kit/marco_dialogo_qt.h"
#include "qt_ui/kit/pantalla_qt.h"
#include "qt_ui/reportes/administracion_qt.h"
#include "qt_ui/reportes/filtro_fechas_qt.h"
#include "caja/caja_comun.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDate>
#include <QCompleter>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace administracion_qt;

namespace {

// The narrowest screen whose page shows both boxes side by side.
constexpr int ANCHO_LADO_A_LADO = 1600;

// Where each product of the list keeps its unit of sale, beside its id.
constexpr int ROL_UNIDAD = Qt::UserRole + 1;

// Only the exact text ENTRADA takes the entry colour; anything else, even an empty type, is drawn
// as an exit.
QString color_de_tipo(const QString &tipo)
{
    return tipo == QLatin1String("ENTRADA") ? QString(COLOR_ENTRADA) : QString(COLOR_SALIDA);
}

// The colour is worked out row by row from the tipo field, so a table using it must be given rows
// that carry that field.
ColorCelda color_por_tipo()
{
    return [](const Fila &f) { return color_de_tipo(f.texto(QStringLiteral("tipo"))); };
}

// The returned function keeps its own copy of the column name, since it is called long after this
// one has returned. The dash marks an empty field so that it does not look like a drawing error.
DibujoCelda celda_raya(const char *columna)
{
    return [k = QString::fromLatin1(columna)](const Fila &f) -> QVariant {
        const QString t = f.texto(k);
        return t.isEmpty() ? QStringLiteral("—") : t;
    };
}

// The columns both movement tables share: when, which way (in its colour), why and who.
Columna columna_fecha(int ancho)
{
    return {.etiqueta = QStringLiteral("Fecha"),
            .dibujar = campo_texto("fecha"),
            .ancho = ancho,
            .centrada = true};
}

Columna columna_tipo()
{
    return {.etiqueta = QStringLiteral("Tipo"),
            .dibujar = campo_texto("tipo"),
            .ancho = 110,
            .centrada = true,
            .color = color_por_tipo()};
}

// An amount or a quantity written by `formato`, in the colour of its way; sorted by its value.
Columna columna_cifra(const QString &etiqueta, const char *columna, int ancho,
                      QString (*formato)(double))
{
    // Drawing and sorting use different values on purpose: as text, 1000 would come before 200.
    // formato is a plain function pointer, so a lambda passed for it cannot capture anything.
    return {.etiqueta = etiqueta,
            .dibujar = [k = QString::fromLatin1(columna), formato](const Fila &f) -> QVariant {
                return formato(f.numero(k));
            },
            .ancho = ancho,
            .ordenar = [k = QString::fromLatin1(columna)](const Fila &f) -> QVariant {
                return f.numero(k);
            },
            .centrada = true,
            .color = color_por_tipo()};
}

Columna columna_nota(const QString &etiqueta, const char *columna, int ancho)
{
    // The sort key is the stored text in lower case, so Merma and merma stand together, and the
    // dash drawn for an empty note plays no part in the order.
    return {.etiqueta = etiqueta,
            .dibujar = celda_raya(columna),
            .ancho = ancho,
            .ordenar = campo_en_minusculas(columna)};
}

Columna columna_empleado(int ancho)
{
    return {.etiqueta = QStringLiteral("Empleado"),
            .dibujar = celda_raya("empleado_usuario"),
            .ancho = ancho,
            .ordenar = campo_en_minusculas("empleado_usuario"),
            .centrada = true};
}

// "ENTRADA" and "SALIDA", each drawn in its colour; the closed box shows its text bold in the
// colour of what it says.
QComboBox *selector_de_tipo(QWidget *padre)
{
    auto *c = new QComboBox(padre);
    for (const QString &t : {QStringLiteral("ENTRADA"), QStringLiteral("SALIDA")}) {
        c->addItem(t);
        // This role colours the entries of the open list; the closed box takes its colour from the
        // style sheet below.
        c->setItemData(c->count() - 1, QColor(color_de_tipo(t)), Qt::ForegroundRole);
    }
    const auto pintar = [c] {
        c->setStyleSheet(QStringLiteral("QComboBox { color: %1; font-weight: bold; }")
                             .arg(color_de_tipo(c->currentText())));
    };
    QObject::connect(c, &QComboBox::currentIndexChanged, c, pintar);
    // The first addItem already made entry 0 current, before the connection existed, so the first
    // colouring has to be done by hand.
    pintar();
    return c;
}

// Runs `registrar`; on failure shows why (a validation error under `titulo_validacion`, its own
// message) and answers false.
bool registrado(QWidget *padre, const QString &titulo_validacion,
                const std::function<void()> &registrar)
{
    // The validation error is caught first so that its own title and message win over the general
    // one. The callers clear their fields only on true, so after a failure the typed data is still
    // there to correct.
    try {
        registrar();
    } catch (const ErrorValidacion &e) {
        showerror(titulo_validacion, e.mensaje(), padre);
        return false;
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo registrar"),
                  QStringLiteral("No se pudo registrar el movimiento: %1")
                      .arg(texto_del_error(e)),
                  padre);
        return false;
    }
    return true;
}

// A product named Camisa with variant M reads "Camisa (M)", and without a variant just "Camisa". A
// row without a product name shows a dash, followed by the variant if there is one.
QString texto_de_producto(const Fila &f)
{
    const QString nombre = f.texto(QStringLiteral("nombre_producto"));
    const QString desc = f.texto(QStringLiteral("variante_desc"));
    const QString base = nombre.isEmpty() ? QStringLiteral("—") : nombre;
    return desc.isEmpty() ? base : base + QStringLiteral(" (") + desc + QStringLiteral(")");
}

} // namespace

// Builds the search row, the date filter and the two boxes, and loads the data last: refrescar()
// writes into widgets of both boxes, so all of them must exist by then.
TabMovimientos::TabMovimientos(Database &db, EmpleadoGetter empleado_getter, bool oscuro,
                               std::function<void()> on_cambio_inventario_, QWidget *padre)
    : PantallaBase(db, std::move(empleado_getter), oscuro, padre),
      on_cambio_inventario(std::move(on_cambio_inventario_))
{
    setStyleSheet(hoja(oscuro));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    auto *cabeza = new QLabel(QStringLiteral("🔄  Entradas y Salidas"), this);
    cabeza->setObjectName(QStringLiteral("encabezado"));
    raiz->addWidget(cabeza);

    // Both histories are searched and bounded by the store; the tables hold the newest page.
    auto *filtros = new QVBoxLayout;
    filtros->setContentsMargins(20, 12, 20, 0);
    auto *fila_busqueda = new QHBoxLayout;
    auto *rotulo = new QLabel(QStringLiteral("Buscar:"), this);
    rotulo->setObjectName(QStringLiteral("etiqueta"));
    fila_busqueda->addWidget(rotulo);
    busqueda = new QLineEdit(this);
    busqueda->setMinimumWidth(200);
    busqueda->setMaximumWidth(320);
    fila_busqueda->addWidget(busqueda, 1);
    fila_busqueda->addWidget(texto_con_rol(
        QStringLiteral("(concepto, producto, motivo o empleado)"), QStringLiteral("ayuda"), this));
    fila_busqueda->addStretch(1);
    filtros->addLayout(fila_busqueda);
    auto *fila_fechas = new QHBoxLayout;
    // The dates start at the last month but the filter starts unticked, so the first load is not
    // bounded by them.
    filtro = new FiltroDeFechas(this, QDate::currentDate().addMonths(-1));
    filtro->poner_en(fila_fechas);
    fila_fechas->addStretch(1);
    filtros->addLayout(fila_fechas);
    raiz->addLayout(filtros);
    // Every letter typed reads both histories again; the search is done by the store, not over the
    // rows already in the table, so it also finds movements older than the page shown.
    connect(busqueda, &QLineEdit::textChanged, this, &TabMovimientos::refrescar);
    connect(filtro, &FiltroDeFechas::cambio, this, &TabMovimientos::refrescar);

    auto *cuerpo = new QHBoxLayout;
    cuerpo->setContentsMargins(20, 16, 20, 16);
    cuerpo->setSpacing(16);
    raiz->addLayout(cuerpo, 1);
    // Side by side the two tables need about 1,600 pixels to show every column; on a smaller
    // screen each box takes a tab of the whole width, its entry row and "Registrar" in view.
    const auto area = area_disponible(this);
    // Doubles as the mark of the narrow layout: both boxes test it below to choose between a tab
    // and a place in the row. A width of 1366 gives tabs and exactly 1600 gives boxes side by
    // side, as does a screen whose area is unknown.
    QTabWidget *pestanas = nullptr;
    if (area && area->width() < ANCHO_LADO_A_LADO) {
        pestanas = new QTabWidget(this);
        pestanas->setDocumentMode(true);
        cuerpo->addWidget(pestanas, 1);
    }

    // Cash.
    auto *caja = new QGroupBox(QStringLiteral("Movimientos de caja"), this);
    auto *vc = new QVBoxLayout(caja);
    auto *fila_caja = new QHBoxLayout;
    tipo_caja = selector_de_tipo(caja);
    monto = new CampoDinero(QStringLiteral("Monto"), caja);
    // Zero is refused by registrar_caja(), so an amount has to be typed before anything can be
    // recorded.
    monto->poner_valor(0.0);
    concepto = new QLineEdit(caja);
    concepto->setPlaceholderText(QStringLiteral("Concepto (obligatorio)"));
    boton_caja = _boton(QStringLiteral("Registrar"), QString(EXITO), [this] { registrar_caja(); },
                        QStringLiteral("white"), caja);
    // Two rows, so that both boxes fit side by side on a small screen.
    fila_caja->addWidget(tipo_caja);
    fila_caja->addWidget(monto, 1);
    vc->addLayout(fila_caja);
    auto *fila_concepto = new QHBoxLayout;
    fila_concepto->addWidget(concepto, 1);
    fila_concepto->addWidget(boton_caja);
    vc->addLayout(fila_concepto);
    saldo = new QLabel(caja);
    vc->addWidget(saldo);
    modelo_caja = new ModeloTabla(
        {
            columna_fecha(170),
            columna_tipo(),
            columna_cifra(QStringLiteral("Monto"), "monto", 130,
                          [](double x) { return formato_dinero(x, EstiloDinero::MenosTrasPeso); }),
            columna_nota(QStringLiteral("Concepto"), "concepto", 260),
            columna_empleado(140),
        },
        {}, {}, {}, this);
    tabla_caja_ = armar_tabla(modelo_caja, {}, {}, true, caja).tabla;
    vc->addWidget(tabla_caja_, 1);
    pie_caja = new QLabel(caja);
    pie_caja->setObjectName(QStringLiteral("etiqueta"));
    vc->addWidget(pie_caja);
    // The title moves to the tab and is then cleared, or it would show twice. It has to be read
    // before it is cleared.
    if (pestanas) {
        pestanas->addTab(caja, caja->title());
        caja->setTitle(QString());
    } else {
        cuerpo->addWidget(caja, 1);
    }

    // Stock.
    auto *inv = new QGroupBox(QStringLiteral("Movimientos de inventario"), this);
    auto *vi = new QVBoxLayout(inv);
    auto *fila_inv = new QHBoxLayout;
    tipo_inventario = selector_de_tipo(inv);
    producto = new QComboBox(inv);
    // Typing is how products are searched. Without NoInsert, Enter would add the typed text as a
    // new entry with no product id behind it.
    producto->setEditable(true);
    producto->setInsertPolicy(QComboBox::NoInsert);
    producto->lineEdit()->setPlaceholderText(QStringLiteral("Escribe para buscar el producto…"));
    // With the size policy below, the width follows these ten characters and not the longest
    // product name, which would push the quantity out of the box.
    producto->setMinimumContentsLength(10);
    producto->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The items are already what the store found for the typed text (which may match a code or
    // a size the item's text does not show): the pop-up lists them all, unfiltered.
    producto->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    producto->completer()->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    // textEdited fires only for what the user types. textChanged would also fire when
    // buscar_productos() puts the text back, and start another search.
    connect(producto->lineEdit(), &QLineEdit::textEdited, this, &TabMovimientos::buscar_productos);
    // Pieces are only the starting unit; registrar_inventario() sets the unit of the chosen
    // product before it reads the number.
    cantidad = new CampoCantidad(QStringLiteral("Cantidad"), unidades::PIEZA, inv);
    cantidad->poner_valor(1);
    cantidad->setMaximumWidth(110);
    motivo = new QLineEdit(inv);
    motivo->setPlaceholderText(QStringLiteral("Motivo (obligatorio)"));
    boton_inventario = _boton(QStringLiteral("Registrar"), QString(EXITO),
                              [this] { registrar_inventario(); }, QStringLiteral("white"), inv);
    fila_inv->addWidget(tipo_inventario);
    fila_inv->addWidget(producto, 2);
    fila_inv->addWidget(cantidad);
    vi->addLayout(fila_inv);
    auto *fila_motivo = new QHBoxLayout;
    fila_motivo->addWidget(motivo, 2);
    fila_motivo->addWidget(boton_inventario);
    vi->addLayout(fila_motivo);
    vi->addWidget(texto_con_rol(
        QStringLiteral("También los dejan el surtido, las compras a proveedor y los ajustes. Una "
                       "venta descuenta el stock sin registrar movimiento."),
        QStringLiteral("ayuda"), inv));
    modelo_inventario = new ModeloTabla(
        {
            columna_fecha(140),
            Columna{.etiqueta = QStringLiteral("Producto"),
                    .dibujar = [](const Fila &f) -> QVariant { return texto_de_producto(f); },
                    .ancho = 240},
            columna_tipo(),
            columna_cifra(QStringLiteral("Cant."), "cantidad", 90,
                          [](double x) { return texto_corto(x); }),
            columna_nota(QStringLiteral("Motivo"), "motivo", 300),
            columna_empleado(150),
        },
        {}, {}, {}, this);
    tabla_inventario_ = armar_tabla(modelo_inventario, {}, {}, true, inv).tabla;
    vi->addWidget(tabla_inventario_, 1);
    pie_inventario = new QLabel(inv);
    pie_inventario->setObjectName(QStringLiteral("etiqueta"));
    vi->addWidget(pie_inventario);
    if (pestanas) {
        pestanas->addTab(inv, inv->title());
        inv->setTitle(QString());
    } else {
        cuerpo->addWidget(inv, 1);
    }

    // Must be set before the first refrescar(), which would otherwise see a theme change where
    // there is none and could apply the sheet a second time.
    hoja_oscura_ = oscuro;
    refrescar();
}

// Runs after each change of the search or the filter and after each recorded movement. The two
// lists and the balance are read separately, so one failed read shows its own notice and leaves
// the others in place.
void TabMovimientos::refrescar()
{
    // A sheet set again restyles every child: only when the theme changed.
    if (hoja_oscura_ != oscuro) {
        setStyleSheet(hoja(oscuro));
        hoja_oscura_ = oscuro;
    }
    // The same dates and text go to both histories; with the filter off the two dates are empty
    // texts.
    const auto [desde, hasta] = filtro->rango();
    const QString texto = busqueda->text();

    Filas caja;
    const auto falla_caja = falla_al_leer(QStringLiteral("la lista de movimientos de caja"), [&] {
        caja = db.listar_movimientos_caja(desde, hasta, texto, Database::FILAS_POR_PAGINA);
    });
    // After a failed read the list is still empty, so the old rows are cleared instead of staying
    // on screen as if they were current.
    modelo_caja->poner(caja);
    poner_lectura_en_tabla(tabla_caja_, falla_caja);
    poner_lectura(pie_caja, falla_caja, pie_de_movimientos(caja.size()));

    // The balance is always that of the whole history: unread, it says so instead of a figure.
    std::optional<double> neto;
    const auto falla_saldo = falla_al_leer(QStringLiteral("el saldo neto"), [&] {
        // Rounded before its sign is tested, so that a leftover of adding decimals, such as
        // -0.001, is not painted as a debt.
        neto = redondear2(numero_de(db.saldo_movimientos_caja(), "saldo"));
    });
    poner_lectura(saldo, falla_saldo,
                  neto ? QStringLiteral("Saldo neto: ") +
                             formato_dinero(*neto, EstiloDinero::MenosTrasPeso)
                       : QString());
    // Zero takes the entry colour. An unread balance takes the exit colour and leaves out the
    // larger size, because it shows a sentence and not a figure.
    if (neto)
        saldo->setStyleSheet(
            QStringLiteral(
                "font-weight: bold; font-size: %1pt; background: transparent; color: %2;")
                .arg(PT_MEDIANA)
                .arg(*neto >= 0 ? QString(COLOR_ENTRADA) : QString(COLOR_SALIDA)));
    else
        saldo->setStyleSheet(
            QStringLiteral("font-weight: bold; background: transparent; color: %1;")
                .arg(QString(COLOR_SALIDA)));

    Filas inventario;
    const auto falla_inventario =
        falla_al_leer(QStringLiteral("la lista de movimientos de inventario"), [&] {
            inventario =
                db.listar_movimientos_inventario(desde, hasta, texto, Database::FILAS_POR_PAGINA);
        });
    modelo_inventario->poner(inventario);
    poner_lectura_en_tabla(tabla_inventario_, falla_inventario);
    poner_lectura(pie_inventario, falla_inventario, pie_de_movimientos(inventario.size()));
    // The product list is read again too, since names, units and the stock setting may have
    // changed since the last search.
    _recargar_productos();
}

// Replaces the entries and, in step with them, the table of which variants keep a stock count.
// Adding to an empty box makes its first entry current, so both callers must set the index
// afterwards or a product nobody chose would look chosen.
void TabMovimientos::poner_productos(const Filas &variantes)
{
    QSignalBlocker bloqueo(producto);
    producto->clear();
    cuenta_piezas_.clear();
    for (const Fila &v : variantes) {
        const qint64 id = v.entero(QStringLiteral("id"));
        producto->addItem(utilidades::nombre_con_variante(v.texto(QStringLiteral("nombre_producto")),
                                                          utilidades::descripcion_de_variante(v)),
                          id);
        // The unit travels with the entry, so registrar_inventario() can read it without asking
        // the database again.
        producto->setItemData(producto->count() - 1, v.texto(QStringLiteral("unidad_venta")),
                              ROL_UNIDAD);
        // A variant whose row does not carry the setting counts as keeping stock.
        cuenta_piezas_.insert(id, v.entero(QStringLiteral("controla_stock"), 1) != 0);
    }
}

namespace {

// What the store finds for a typed product, at most as many as the counter shows. Unread, the
// chooser says so on the pointer and in its empty box instead of "nothing found".
Filas variantes_para(Database &db, const QString &texto, QComboBox *producto)
{
    // A blank text returns no rows without asking the store, and it also clears the notice of an
    // earlier failed search, because the tooltip and the placeholder are set again on every call.
    Filas filas;
    const auto falla = falla_al_leer(QStringLiteral("la búsqueda"), [&] {
        if (texto.trimmed().isEmpty())
            return;
        filas = db.buscar_variantes(texto);
        if (filas.size() > caja_comun::FILAS_DE_BUSQUEDA)
            filas = filas.mid(0, caja_comun::FILAS_DE_BUSQUEDA);
    });
    producto->setToolTip(falla.value_or(QString()));
    producto->lineEdit()->setPlaceholderText(
        falla ? QStringLiteral("No se pudo leer la búsqueda")
              : QStringLiteral("Escribe para buscar el producto…"));
    return filas;
}

} // namespace

// Runs on each keystroke. Refilling the box overwrites what is being typed, so the text and the
// cursor are kept first and put back after; otherwise a letter inserted in the middle of a word
// would send the cursor elsewhere.
void TabMovimientos::buscar_productos(const QString &texto)
{
    buscado_ = texto;
    QLineEdit *edicion = producto->lineEdit();
    const int cursor = edicion->cursorPosition();
    poner_productos(variantes_para(db, texto, producto));
    {
        QSignalBlocker bloqueo(producto);
        // Index -1 means that nothing is chosen yet. It also empties the text, so the typed text
        // has to be set after it.
        producto->setCurrentIndex(-1);
        producto->setEditText(texto);
    }
    edicion->setCursorPosition(cursor);
    // The list opens by hand because its entries were replaced after the key was handled. It stays
    // shut when nothing was found or when the box is on a hidden tab.
    if (producto->count() > 0 && producto->isVisible())
        producto->completer()->complete();
}

// Reads the products again without losing what the user had in the box. The search uses buscado_,
// the last text typed, and not the visible one: after typing cam and picking "Camisa (M)", the box
// shows the full name, which the store might not find as a search.
void TabMovimientos::_recargar_productos()
{
    // These three must be read before the refill, which changes index and text.
    const std::optional<qint64> antes = _variante_elegida();
    const QString escrito = producto->currentText();
    const bool habia_elegido = producto->currentIndex() >= 0;

    poner_productos(variantes_para(db, buscado_, producto));
    QSignalBlocker bloqueo(producto);
    const int volver = antes ? producto->findData(qlonglong(*antes)) : -1;
    if (volver >= 0) {
        producto->setCurrentIndex(volver);
    } else {
        producto->setCurrentIndex(-1);
        // A choice that is no longer found leaves the box empty, so its name does not linger as if
        // it could be recorded. Text that was never a choice, or a chosen name edited afterwards,
        // is put back as typed.
        producto->setEditText(habia_elegido && antes ? QString() : escrito);
    }
}

// The index alone is not enough: in an editable box it can stay on an entry while the text is
// changed. If "Camisa (M)" is cut to "Camisa (", there is no choice, and a movement cannot land on
// a product the screen no longer names.
std::optional<qint64> TabMovimientos::_variante_elegida() const
{
    const int i = producto->currentIndex();
    if (i < 0 || producto->currentText() != producto->itemText(i))
        return std::nullopt;
    return producto->itemData(i).toLongLong();
}

// Checks the amount, then the concept, then asks. A return at any point leaves the fields as typed
// and records nothing.
void TabMovimientos::registrar_caja()
{
    const QString tipo = tipo_caja->currentText();
    // leer_o_avisar has the user told about an unreadable amount, so the return here needs no
    // message of its own.
    const std::optional<double> leido = leer_o_avisar(*monto, this);
    if (!leido)
        return;
    // Rounding comes before the test: 0.004 becomes zero and is refused. The rounded figure is
    // also the one shown in the question and stored, so the two cannot differ.
    const double m = redondear2(*leido);
    if (m <= 0) {
        showerror(QStringLiteral("Falta un dato"), QStringLiteral("El monto debe ser mayor a cero."),
                  this);
        return;
    }
    const QString c = concepto->text().trimmed();
    if (c.isEmpty()) {
        showerror(QStringLiteral("Falta un dato"),
                  QStringLiteral("El concepto es obligatorio: un movimiento sin explicación no se "
                                 "puede cuadrar después."),
                  this);
        return;
    }
    // All three values go in through one arg() call, so a concept containing %1 is shown
    // literally.
    if (!askyesno(QStringLiteral("Confirmar movimiento de caja"),
                  QStringLiteral("Tipo: %1\nMonto: $%2\nConcepto: %3\n\n¿Registrarlo?")
                      .arg(tipo, formato_dinero(m, EstiloDinero::SinPeso), c),
                  this))
        return;
    if (!registrado(this, QStringLiteral("Error de validación"), [&] {
            db.registrar_movimiento_caja(tipo, m, c,
                                         empleado_getter ? empleado_getter() : QString());
        }))
        return;
    // Cleared only after the movement was stored. The type stays as it was, ready for another of
    // the same kind.
    monto->poner_valor(0);
    concepto->clear();
    refrescar();
}

// The quantity is read last, because how it is read depends on the unit of the product, which is
// known only once there is a valid choice.
void TabMovimientos::registrar_inventario()
{
    const std::optional<qint64> variante = _variante_elegida();
    if (!variante) {
        showerror(QStringLiteral("Falta un dato"),
                  QStringLiteral("Escribe parte del nombre y elige el producto de la lista."), this);
        return;
    }
    const QString nombre = producto->currentText();
    // Stops a movement for a product without a stock count, which would be recorded and change
    // nothing. An id missing from the table counts as keeping stock.
    if (!cuenta_piezas_.value(*variante, true)) {
        showerror(QStringLiteral("Ese producto no lleva cuenta de piezas"),
                  QStringLiteral("«%1» no se descuenta del inventario, así que un movimiento suyo "
                                 "no movería nada.\n\nSi sí quieres contarlo, enciende «Se "
                                 "descuenta del inventario al cobrar» en su ficha del Inventario.")
                      .arg(nombre),
                  this);
        return;
    }
    const QString m = motivo->text().trimmed();
    if (m.isEmpty()) {
        showerror(QStringLiteral("Falta un dato"),
                  QStringLiteral("El motivo es obligatorio: «merma», «se echó a perder», «ajuste "
                                 "por conteo»… Sin él, el movimiento no explica nada el día que no "
                                 "cuadre el inventario."),
                  this);
        return;
    }
    const QString tipo = tipo_inventario->currentText();
    // The current index is sure to be valid here, since _variante_elegida() gave a value above.
    const QString unidad = producto->itemData(producto->currentIndex(), ROL_UNIDAD).toString();
    // Has to come before the read below: the same typed text may be acceptable for a product sold
    // by weight and not for one sold by the piece.
    cantidad->pedir_en(unidad, 1'000'000);
    const std::optional<double> leida = leer_o_avisar(*cantidad, this);
    if (!leida)
        return;
    const double n = *leida;
    if (!askyesno(QStringLiteral("Confirmar movimiento de inventario"),
                  QStringLiteral("Tipo: %1\nProducto: %2\nCantidad: %3\nMotivo: %4\n\n¿Registrarlo?")
                      .arg(tipo, nombre, unidades::formatear(n, unidad), m),
                  this))
        return;
    if (!registrado(this, QStringLiteral("No se pudo registrar"), [&] {
            // The direction travels in tipo and not in the sign of the quantity.
            db.registrar_movimiento_inventario(*variante, tipo, n, m,
                                               empleado_getter ? empleado_getter() : QString());
        }))
        return;
    cantidad->setText(QStringLiteral("1")); // one of whatever comes next
    motivo->clear();
    // The page is refreshed before the callback runs, so it already shows the new movement. Only a
    // stock movement that was stored gets this far; a cash movement does not call it.
    refrescar();
    if (on_cambio_inventario)
        on_cambio_inventario();
}
