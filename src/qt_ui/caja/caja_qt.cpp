/*
 * Runs the counter's sale from search to payment. Text typed or scanned into the box refills the
 * results table. A chosen product, package or service passes the rules in caja_comun and becomes a
 * line of carrito_, and pintar_carrito then redraws the lines, the total and the count of held
 * sales from memory. Both tables can be sorted, so a view row has to be mapped back to its source
 * before it is used as a position. The button actions and Return run through a wrapper that
 * catches a failure under its own title and hands the focus back to the search box.
 */
#include "qt_ui/caja/caja_qt.h"

#include "caja/caja_comun.h"
#include "database/database.h"
#include "database/funciones.h"
#include "database/utilidades.h"
#include "nucleo/numeros.h"
#include "nucleo/paleta.h"
#include "nucleo/unidades.h"
#include "qt_ui/caja/devolucion_qt.h"
#include "qt_ui/caja/dialogo_cantidad_qt.h"
#include "qt_ui/caja/finalizar_venta_qt.h"
#include "qt_ui/caja/servicio_qt.h"
#include "qt_ui/caja/ticket_qt.h"
#include "qt_ui/caja/turno_qt.h"
#include "qt_ui/catalogo/elegir_paquete_qt.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pantalla_qt.h"
#include "qt_ui/kit/tablas_qt.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// The not-found notice: its few lines fit the results' room, so it asks no height for its width
// (a wrapped label would, and the page would grow taller than the window as soon as it shows).
class AvisoEnSuLugar : public QLabel
{
public:
    using QLabel::QLabel;
    bool hasHeightForWidth() const override { return false; }
};

// The total in its large type, drawn smaller when a six-figure sale leaves it less room beside the
// buttons: the footer never grows wider than the page, so "Finalizar venta" stays in view.
class TotalQueCabe : public QLabel
{
public:
    using QLabel::QLabel;
    // Claims only three fifths of the text's width as the minimum: a total that needs 500 pixels
    // lets the layout squeeze it to 300, and paintEvent makes up the difference with a smaller
    // font.
    QSize minimumSizeHint() const override
    {
        const QSize entero = QLabel::minimumSizeHint();
        return {entero.width() * 3 / 5, entero.height()};
    }

protected:
    void paintEvent(QPaintEvent *evento) override
    {
        // QLabel::sizeHint still measures the text at full size, so the comparison tells whether
        // the normal drawing would be cut off.
        const int necesita = QLabel::sizeHint().width();
        if (necesita <= width()) {
            QLabel::paintEvent(evento);
            return;
        }
        QPainter pintor(this);
        QFont letra = font();
        // Scales in proportion to the room: 26 points needing 500 pixels are drawn at 20.8 points
        // in 400. The label's font must be set in points, as its style does, because pointSizeF
        // gives -1 for a font sized in pixels.
        letra.setPointSizeF(letra.pointSizeF() * width() / necesita);
        pintor.setFont(letra);
        pintor.setPen(palette().color(foregroundRole()));
        pintor.drawText(contentsRect(), int(alignment()), text());
    }
};

// Rows of the counter's two tables: lower than the kit's, so more of them fit a short screen.
constexpr int ALTO_RENGLON = 24;
// A table's header row with its frame, as the sheet draws it with the narrow padding.
constexpr int ALTO_ENCABEZADO_TABLA = 32;

QPushButton *boton(const QString &texto, const QString &fondo, QWidget *padre,
                   const QString &color_texto = QStringLiteral("white"))
{
    auto *b = new QPushButton(texto, padre);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(34);
    // Narrower sides than the common recipe, so the strip fits beside the menu on 1024 pixels.
    b->setStyleSheet(estilo_boton(fondo, color_texto) +
                     QStringLiteral("QPushButton { padding: 8px 10px; }"));
    b->setAutoDefault(false);
    return b;
}

// Each column has one function for what is shown and another for its sort key. They read the
// catalogue row by field name, so a renamed field has to be changed in both.
QList<Columna> columnas_resultados()
{
    return {
        Columna{.etiqueta = QStringLiteral("Nombre"),
                .dibujar = [](const Fila &f) -> QVariant {
                    return caja_comun::nombre_de(f.a_registro());
                },
                .ancho = 380,
                .ordenar = [](const Fila &f) -> QVariant {
                    return f.texto(QStringLiteral("nombre_producto")).toLower();
                }},
        Columna{.etiqueta = QStringLiteral("Categoría"),
                .dibujar = [](const Fila &f) -> QVariant {
                    const QString c = f.texto(QStringLiteral("categoria"));
                    return c.isEmpty() ? QStringLiteral("—") : c;
                },
                .ancho = 160,
                .ordenar = [](const Fila &f) -> QVariant {
                    return f.texto(QStringLiteral("categoria")).toLower();
                },
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Precio"),
                .dibujar = [](const Fila &f) -> QVariant {
                    return formato_dinero(f.numero(QStringLiteral("precio_venta_efectivo")));
                },
                .ancho = 140,
                .ordenar = [](const Fila &f) -> QVariant {
                    // Sorting uses the bare number and not the formatted text, where 1000 would
                    // come before 90.
                    return f.numero(QStringLiteral("precio_venta_efectivo"));
                },
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Stock"),
                .dibujar = [](const Fila &f) -> QVariant {
                    // An article whose stock is not tracked shows a dash instead of a quantity.
                    // The default of 1 counts an article as tracked unless it says otherwise, the
                    // same default agregar_variante uses.
                    if (f.entero(QStringLiteral("controla_stock"), 1) == 0)
                        return QStringLiteral("—");
                    return texto_corto(f.numero(QStringLiteral("stock")));
                },
                .ancho = 120,
                .ordenar = [](const Fila &f) -> QVariant {
                    // The key is the stored number even for rows that show a dash, so untracked
                    // articles take their place by that number when sorted.
                    return f.numero(QStringLiteral("stock"));
                },
                .centrada = true},
    };
}

// Reads the rows pintar_carrito builds. The fields that start with an underscore are made there
// for display and are not part of the cart's own records.
QList<Columna> columnas_carrito()
{
    return {
        Columna{.etiqueta = QStringLiteral("Producto"),
                .dibujar = [](const Fila &f) -> QVariant { return f.texto(QStringLiteral("_texto")); },
                .ancho = 420,
                .ordenar = [](const Fila &f) -> QVariant {
                    // Sorts on the plain name, so the package and label marks added to _texto do
                    // not affect the order.
                    return f.texto(QStringLiteral("nombre")).toLower();
                }},
        Columna{.etiqueta = QStringLiteral("Cant."),
                .dibujar = [](const Fila &f) -> QVariant {
                    return unidades::formatear(f.numero(QStringLiteral("cantidad")),
                                               f.texto(QStringLiteral("unidad")));
                },
                .ancho = 120,
                .ordenar = [](const Fila &f) -> QVariant {
                    return f.numero(QStringLiteral("cantidad"));
                },
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("P. Unit."),
                .dibujar = [](const Fila &f) -> QVariant {
                    return formato_dinero(f.numero(QStringLiteral("precio_unitario")));
                },
                .ancho = 160,
                .ordenar = [](const Fila &f) -> QVariant {
                    return f.numero(QStringLiteral("precio_unitario"));
                },
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Subtotal"),
                .dibujar = [](const Fila &f) -> QVariant {
                    // The subtotal is null when the cart could not be priced, and a dash keeps
                    // that apart from a line that really costs zero.
                    if (f.es_nulo(QStringLiteral("_subtotal")))
                        return QStringLiteral("—");
                    return formato_dinero(f.numero(QStringLiteral("_subtotal")));
                },
                .ancho = 180,
                .ordenar = [](const Fila &f) -> QVariant {
                    return f.numero(QStringLiteral("_subtotal"));
                },
                .centrada = true},
    };
}

} // namespace

// An empty getter is replaced by one that returns an empty name. The parameter has been moved from
// by the time the body runs, so the body must not use it. Widgets are built first, then connected,
// then styled, and only at the end filled, because the filling methods use nearly all of them.
TabVentas::TabVentas(Database &db, EmpleadoGetter empleado_getter, bool oscuro,
                     AlVender on_venta_realizada_, QWidget *padre)
    : PantallaBase(db, empleado_getter ? std::move(empleado_getter) : [] { return QString(); },
                   oscuro, padre),
      on_venta_realizada(std::move(on_venta_realizada_))
{
    // Every pixel of height goes to the results and the cart: on a netbook beside the menu the
    // page has less than 500 of them, and the total must always stay in view.
    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(12, 6, 12, 6);
    capa->setSpacing(4);

    auto *encabezado = new QLabel(QStringLiteral("🛒  Caja"), this);
    encabezado->setObjectName(QStringLiteral("encabezado"));
    encabezado->setStyleSheet(QStringLiteral("padding: 2px 16px;"));
    capa->addWidget(encabezado);

    // The caption lives in the box itself; the branch line shrinks between the box and the clock.
    auto *fila_busqueda = new QHBoxLayout();
    busqueda = new QLineEdit(this);
    busqueda->setPlaceholderText(QStringLiteral("BUSCAR PRODUCTO (Nombre o Código)"));
    busqueda->setMinimumWidth(360);
    fila_busqueda->addWidget(busqueda, 2);
    fila_busqueda->addSpacing(12);
    sucursal = new EtiquetaQueSeEncoge(QString(), this);
    sucursal->setObjectName(QStringLiteral("etiqueta"));
    sucursal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fila_busqueda->addWidget(sucursal, 1);
    reloj = new QLabel(this);
    reloj->setStyleSheet(
        QStringLiteral("font-weight: bold; font-size: 14pt; background: transparent;"));
    fila_busqueda->addSpacing(12);
    fila_busqueda->addWidget(reloj);
    capa->addLayout(fila_busqueda);

    // The not-found notice stands in the results' place: it never takes room from the cart or
    // pushes the total and "Finalizar venta" off a short screen.
    resultados_o_aviso = new QStackedWidget(this);
    aviso = new AvisoEnSuLugar(resultados_o_aviso);
    aviso->setObjectName(QStringLiteral("etiqueta"));
    aviso->setWordWrap(true);
    aviso->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    modelo_resultados = new ModeloTabla(columnas_resultados(), {}, {}, {}, this);
    // Activating a row reports its own failures and returns the focus to the box, as the button
    // actions do. It is written out here because the shared wrapper is defined further down.
    const TablaArmada resultados =
        armar_tabla(modelo_resultados,
                    [this] {
                        intentar(this, QStringLiteral("No se pudo agregar"),
                                 [this] { agregar_elegido(); });
                        enfocar_busqueda();
                    },
                    {}, true, this);
    tabla_resultados = resultados.tabla;
    proxy_resultados = resultados.proxy;
    resultados_o_aviso->addWidget(tabla_resultados);
    resultados_o_aviso->addWidget(aviso);
    capa->addWidget(resultados_o_aviso, 1);

    auto *tira = new QHBoxLayout();
    tira->setSpacing(4);
    tira->addStretch();
    boton_servicio = boton(QStringLiteral("✨ Servicio"), QString(VIOLETA), this);
    boton_paquete = boton(QStringLiteral("📚 Paquete"), QString(VIOLETA), this);
    boton_en_espera =
        boton(QStringLiteral("📋 En espera (0)"), QString(AZUL_SUAVE), this, PRIMARIO_OSCURO());
    boton_poner_en_espera = boton(QStringLiteral("⏸ Venta en espera"), PRIMARIO(), this);
    boton_devolucion = boton(QStringLiteral("↩ Devolución"), QString(PELIGRO), this);
    for (QPushButton *b : {boton_servicio, boton_paquete, boton_en_espera, boton_poner_en_espera,
                           boton_devolucion})
        tira->addWidget(b);
    tira->addStretch();
    capa->addLayout(tira);

    modelo_carrito = new ModeloTabla(columnas_carrito(), {}, {}, {}, this);
    const TablaArmada tabla = armar_tabla(modelo_carrito, {}, {}, true, this);
    tabla_carrito = tabla.tabla;
    proxy_carrito = tabla.proxy;
    // Stretch 2 against the results' 1 gives the cart about two thirds of the height once both
    // minimums are met.
    capa->addWidget(tabla_carrito, 2);
    // The row height and this header padding are what the two height constants describe. With them
    // the results keep at least 32 + 4 × 24 = 128 pixels, so a change to either one has to be
    // carried to its constant.
    for (QTableView *t : {tabla_resultados, tabla_carrito}) {
        t->verticalHeader()->setDefaultSectionSize(ALTO_RENGLON);
        t->horizontalHeader()->setStyleSheet(
            QStringLiteral("QHeaderView::section { padding: 1px 8px; }"));
    }
    // Four results always; the cart takes the rest of the height.
    resultados_o_aviso->setMinimumHeight(ALTO_ENCABEZADO_TABLA + 4 * ALTO_RENGLON);
    // Stays hidden and takes no room until pintar_carrito fails to price the cart.
    falla_total = new QLabel(this);
    falla_total->setObjectName(QStringLiteral("etiqueta"));
    falla_total->setWordWrap(true);
    falla_total->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(QString(PELIGRO)));
    falla_total->hide();
    capa->addWidget(falla_total);

    auto *pie = new QHBoxLayout();
    pie->setSpacing(4);
    total = new TotalQueCabe(QStringLiteral("TOTAL: $0.00"), this);
    total->setStyleSheet(QStringLiteral("font-size: 26pt; font-weight: bold; background: transparent;"));
    pie->addWidget(total);
    pie->addStretch();
    boton_quitar = boton(QStringLiteral("Quitar"), QString(FONDO_ALT), this, QStringLiteral("#333333"));
    boton_vaciar = boton(QStringLiteral("Vaciar"), QString(FONDO_ALT), this, QStringLiteral("#333333"));
    boton_menos = boton(QStringLiteral("－"), QString(PELIGRO), this);
    boton_mas = boton(QStringLiteral("＋"), QString(EXITO), this);
    for (QPushButton *b : {boton_quitar, boton_vaciar, boton_menos, boton_mas})
        pie->addWidget(b);
    pie->addStretch();
    // The colour is read once, while the page is being built.
    const QString color_caja = color_de_la_caja(db);
    boton_finalizar = boton(QStringLiteral("Finalizar venta"), color_caja, this, QString(TEXTO_VENTAS));
    boton_finalizar->setMinimumHeight(44);
    // setStyleSheet replaces the sheet that boton() set, so the common recipe has to be included
    // again before the larger type and padding.
    boton_finalizar->setStyleSheet(estilo_boton(color_caja, QString(TEXTO_VENTAS)) +
                                   QStringLiteral("QPushButton { font-size: 14pt; font-weight: bold; "
                                                  "padding: 8px 14px; }"));
    pie->addWidget(boton_finalizar);
    capa->addLayout(pie);

    // Setting or clearing the text from code also emits textChanged, so busqueda->clear() is
    // enough to empty the results.
    connect(busqueda, &QLineEdit::textChanged, this, [this] { _buscar(); });
    // Every action of the counter ends with the search box focused, whatever it showed or
    // however its dialogs were closed: the next scan must never go to a button.
    const auto accion = [this](const QString &titulo, void (TabVentas::*metodo)()) {
        // Title and method are captured by value because the returned lambda lives on in the
        // connections after the constructor's locals are gone.
        return [this, titulo, metodo] {
            intentar(this, titulo, [this, metodo] { (this->*metodo)(); });
            enfocar_busqueda();
        };
    };
    const QString no_se_agrego = QStringLiteral("No se pudo agregar");
    connect(busqueda, &QLineEdit::returnPressed, this,
            accion(no_se_agrego, &TabVentas::enter_en_busqueda));
    const std::pair<QPushButton *, std::pair<QString, void (TabVentas::*)()>> botones[] = {
        {boton_servicio, {no_se_agrego, &TabVentas::agregar_servicio}},
        {boton_paquete, {no_se_agrego, &TabVentas::elegir_paquete}},
        {boton_en_espera, {QStringLiteral("No se pudo reanudar"), &TabVentas::_ver_en_espera}},
        {boton_poner_en_espera,
         {QStringLiteral("No se pudo poner en espera"), &TabVentas::poner_en_espera}},
        {boton_devolucion, {QStringLiteral("No se pudo registrar"), &TabVentas::devolucion}},
        {boton_quitar, {QStringLiteral("No se pudo quitar"), &TabVentas::quitar}},
        {boton_vaciar, {QStringLiteral("No se pudo vaciar"), &TabVentas::vaciar}},
        {boton_menos, {QStringLiteral("No se pudo cambiar la cantidad"), &TabVentas::menos}},
        {boton_mas, {QStringLiteral("No se pudo cambiar la cantidad"), &TabVentas::mas}},
        {boton_finalizar, {QStringLiteral("No se pudo cobrar"), &TabVentas::finalizar}},
    };
    for (const auto &[b, que] : botones)
        connect(b, &QPushButton::clicked, this, accion(que.first, que.second));
    // Return on a result adds it, as a double click does.
    for (const auto tecla : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *atajo = new QShortcut(QKeySequence(tecla), tabla_resultados);
        // Limits the shortcut to the moments when the table itself has the focus, so Return in the
        // search box still reaches enter_en_busqueda.
        atajo->setContext(Qt::WidgetShortcut);
        connect(atajo, &QShortcut::activated, this,
                accion(no_se_agrego, &TabVentas::agregar_elegido));
    }

    // The default can be replaced from outside. Inside the lambda, this->db is needed because
    // plain db would name the constructor's parameter, which is not captured.
    pedir_cantidad = [this](QWidget *padre, const QString &nombre, const QString &unidad,
                            std::optional<double> disponible) {
        return DialogoCantidad::pedir(padre, nombre, unidad, disponible, &this->db);
    };
    mostrar_ticket = [this](QWidget *padre, qint64 venta_id) {
        // The sale is read back from the database by its number, so the ticket shows what was
        // recorded and not the cart. A number with no sale shows nothing.
        const VentaConDetalle v = this->db.obtener_venta(venta_id);
        if (!v.venta)
            return;
        DialogoTicket ticket(padre, this->db, *v.venta, v.detalle);
        ticket.exec();
    };

    // The sheet must be set before the box is polished and measured, or the hint would be measured
    // in the wrong font.
    setStyleSheet(hoja(oscuro));
    // The box's hint reads whole on a netbook too: its width in the sheet's font, with the
    // field's padding, border and inner margins.
    busqueda->ensurePolished();
    // Takes the larger of the two widths: a hint of 400 pixels raises the minimum to 424, while
    // one of 300 gives 324 and leaves it at 360.
    busqueda->setMinimumWidth(
        std::max(busqueda->minimumWidth(),
                 busqueda->fontMetrics().horizontalAdvance(busqueda->placeholderText()) + 24));
    refrescar_sucursal();
    // This first call on an empty cart also sets the total and the count on the held sales button.
    pintar_carrito();
    _buscar();
    reloj_ = new QTimer(this);
    connect(reloj_, &QTimer::timeout, this, &TabVentas::pintar_reloj);
    reloj_->start(1000);
    // Painted once by hand, because the timer first fires after a second and the clock would be
    // blank until then.
    pintar_reloj();
}

// Asks the getter on each call, so a shift is opened under whoever is the employee at that moment.
QString TabVentas::usuario() const
{
    return empleado_getter ? empleado_getter() : QString();
}

void TabVentas::pintar_reloj()
{
    reloj->setText(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy  HH:mm:ss")));
}

// The zero timer puts the focus change off until the event loop runs again. It is bound to this
// page, so nothing is called if the page is destroyed first.
void TabVentas::showEvent(QShowEvent *evento)
{
    PantallaBase::showEvent(evento);
    // Once the page is really on screen (after login, after the shift opened, back from another
    // page): the first scan of the day goes into the box.
    QTimer::singleShot(0, this, [this] { enfocar_busqueda(); });
}

// Repeats the search with the text already in the box. The cart is not repainted, so its amounts
// stay as last computed.
void TabVentas::refrescar()
{
    refrescar_sucursal();
    _buscar();
    enfocar_busqueda();
}

// Handles its own failure because the constructor and refrescar call it directly, with no wrapper
// around it.
void TabVentas::refrescar_sucursal()
{
    try {
        sucursal->setText(caja_comun::linea_sucursal(db));
    } catch (...) {
        // An unreadable branch line says so in its place; the counter sells on.
        sucursal->setText(QStringLiteral("⚠ No se pudo leer la sucursal: %1")
                              .arg(texto_de_la_falla(std::current_exception())));
    }
}

void TabVentas::mostrar_aviso(bool mostrar)
{
    // The cast is needed because a label and a table view have no common pointer type for the
    // conditional to settle on.
    resultados_o_aviso->setCurrentWidget(mostrar ? static_cast<QWidget *>(aviso) : tabla_resultados);
}

// Does nothing while the page is hidden, so shift actions started from elsewhere can call it
// freely. Selecting the text means the next scan replaces what was left in the box instead of
// being appended to it.
void TabVentas::enfocar_busqueda()
{
    if (!isVisible())
        return;
    busqueda->setFocus();
    busqueda->selectAll();
}

// Runs on each change of the text and also after sales and returns. It ends in one of three
// states: results, an empty table, or the notice in the table's place with the reason.
void TabVentas::_buscar()
{
    const QString texto = busqueda->text();
    if (texto.isEmpty()) {
        modelo_resultados->poner({});
        mostrar_aviso(false);
        return;
    }
    Filas filas;
    try {
        filas = db.buscar_variantes(texto);
    } catch (...) {
        // Said under the box, not in a window: the scanner may still be typing.
        modelo_resultados->poner({});
        aviso->setText(QStringLiteral("⚠ No se pudo buscar: %1")
                           .arg(texto_de_la_falla(std::current_exception())));
        mostrar_aviso(true);
        return;
    }
    // Keeps the first rows in the order the search returned them. Sorting in the table only
    // rearranges those.
    if (filas.size() > caja_comun::FILAS_DE_BUSQUEDA)
        filas = filas.mid(0, caja_comun::FILAS_DE_BUSQUEDA);
    modelo_resultados->poner(filas);
    const QString limpio = texto.trimmed();
    // The search gets the text as typed, and the trimmed copy only decides about the notice: a box
    // holding just spaces never says that nothing was found.
    if (!limpio.isEmpty() && filas.isEmpty()) {
        aviso->setText(caja_comun::aviso_sin_resultados(limpio));
        mostrar_aviso(true);
    } else {
        mostrar_aviso(false);
    }
}

// Called only once something has entered the cart. A refused or cancelled product leaves its text
// in the box. Clearing it triggers _buscar, which empties the results and puts the notice away.
void TabVentas::al_agregar()
{
    busqueda->clear();
    enfocar_busqueda();
}

// decidir_enter judges the text together with whether the table has rows, and this method only
// carries out the verdict. For a variant or a package the decision must carry its row, which is
// dereferenced without a check.
void TabVentas::enter_en_busqueda()
{
    const caja_comun::DecisionEnter d =
        caja_comun::decidir_enter(db, busqueda->text(), proxy_resultados->rowCount() > 0);
    switch (d.accion) {
    case caja_comun::Accion::Variante:
        if (agregar_variante(*d.fila))
            al_agregar();
        break;
    case caja_comun::Accion::Paquete:
        if (agregar_paquete(*d.fila))
            al_agregar();
        break;
    case caja_comun::Accion::PrimeraFila:
        // Row 0 is a view row, so this picks the line shown on top under the current sorting.
        // agregar_elegido then works from that selection.
        tabla_resultados->selectRow(0);
        agregar_elegido();
        break;
    case caja_comun::Accion::Desconocido:
        aviso->setText(caja_comun::aviso_sin_resultados(busqueda->text().trimmed()));
        mostrar_aviso(true);
        busqueda->selectAll();
        break;
    case caja_comun::Accion::Nada:
        break;
    }
}

// Turns the selected view row into a model row: with the table sorted, view row 0 may be row 7 of
// the model. Without a selection it does nothing.
void TabVentas::agregar_elegido()
{
    const QModelIndexList elegidas = tabla_resultados->selectionModel()->selectedRows();
    if (elegidas.isEmpty())
        return;
    const auto fila = modelo_resultados->fila(proxy_resultados->mapToSource(elegidas.first()).row());
    if (!fila)
        return;
    // The variant is read again by its id, so the stock checks use the data of this moment and not
    // that of the search. One that no longer exists is skipped.
    const auto variante = db.obtener_variante(fila->entero(QStringLiteral("id")));
    if (variante && agregar_variante(*variante))
        al_agregar();
}

// Returns true only if the cart has changed, and the callers clear the search box on that answer.
// The checks and the quantity dialog come before sumar_variante, so a refusal or a cancel leaves
// the cart as it was.
bool TabVentas::agregar_variante(const Fila &variante)
{
    if (auto a = caja_comun::revisar_sin_stock(variante)) {
        showwarning(a->titulo, a->texto, this);
        return false;
    }
    const QString unidad = unidades::normalizar(variante.texto(QStringLiteral("unidad_venta")));
    double cantidad = 1.0;
    // Articles sold in whole units enter one at a time with no question, which lets each scan
    // count as one. Other units need an amount, and without a function to ask for it nothing is
    // added.
    if (!unidades::es_entera(unidad)) {
        if (!pedir_cantidad)
            return false;
        // Left empty for an article whose stock is not tracked, so the dialog gets no limit.
        // Otherwise it is the whole stock, for example 2.5, without subtracting what the cart
        // already holds.
        std::optional<double> tope;
        if (variante.entero(QStringLiteral("controla_stock"), 1) != 0)
            tope = variante.numero(QStringLiteral("stock"));
        const auto pedida = pedir_cantidad(this, caja_comun::nombre_de(variante.a_registro()),
                                           unidad, tope);
        if (!pedida)
            return false;
        cantidad = *pedida;
    }
    // Comes after the dialog because it needs the chosen quantity, and is given the cart as well
    // as the article.
    if (auto a = caja_comun::revisar_stock_suficiente(carrito_, variante, cantidad)) {
        showwarning(a->titulo, a->texto, this);
        return false;
    }
    const int pos = caja_comun::sumar_variante(carrito_, variante, cantidad);
    // The table must be rebuilt before the line is selected, since elegir_renglon looks it up
    // among the model's rows.
    pintar_carrito();
    elegir_renglon(pos);
    return true;
}

// Works from a plan with two lists, what can enter and what falls short. With 3 items in the first
// and 2 in the second the user is asked, and aplicar_paquete runs only on a yes. If nothing can
// enter there is just a warning, and if nothing falls short there is no question.
bool TabVentas::agregar_paquete(const Fila &paquete)
{
    const caja_comun::PlanPaquete plan = caja_comun::planear_paquete(db, carrito_, paquete);
    if (plan.entran.isEmpty()) {
        const caja_comun::Aviso a = caja_comun::aviso_nada_alcanza(plan);
        showwarning(a.titulo, a.texto, this);
        return false;
    }
    if (!plan.faltan.isEmpty()) {
        const caja_comun::Aviso a = caja_comun::pregunta_faltan(plan);
        if (!askyesno(a.titulo, a.texto, this))
            return false;
    }
    caja_comun::aplicar_paquete(carrito_, plan);
    pintar_carrito();
    return true;
}

void TabVentas::agregar_servicio()
{
    DialogoElegirServicio dialogo(this, db);
    // An accepted dialog must also carry a result; either one missing leaves the cart alone.
    if (dialogo.exec() != QDialog::Accepted || !dialogo.resultado)
        return;
    const int pos = caja_comun::sumar_servicio(db, carrito_, *dialogo.resultado, dialogo.cantidad);
    pintar_carrito();
    elegir_renglon(pos);
}

void TabVentas::elegir_paquete()
{
    DialogoElegirPaquete dialogo(this, db);
    // The returned value is ignored here: the package did not come from the search text, so there
    // is nothing to clear.
    if (dialogo.exec() == QDialog::Accepted && dialogo.resultado)
        agregar_paquete(*dialogo.resultado);
}

// Goes from the view row to the model row and reads the cart position from _pos. If sorting puts
// the third line on top, selecting it returns 2 and not 0. The last check against the cart's size
// keeps the callers from indexing outside it.
int TabVentas::renglon_elegido() const
{
    const QModelIndexList elegidas = tabla_carrito->selectionModel()->selectedRows();
    if (elegidas.isEmpty())
        return -1;
    const auto fila = modelo_carrito->fila(proxy_carrito->mapToSource(elegidas.first()).row());
    if (!fila)
        return -1;
    const int pos = int(fila->entero(QStringLiteral("_pos"), -1));
    return pos >= 0 && pos < carrito_.size() ? pos : -1;
}

// The reverse of renglon_elegido. It relies on model row i being cart line i, which holds because
// pintar_carrito appends the lines in cart order. A position out of range, such as -1, leaves the
// selection alone.
void TabVentas::elegir_renglon(int posicion)
{
    if (posicion < 0 || posicion >= modelo_carrito->rowCount())
        return;
    const QModelIndex vista = proxy_carrito->mapFromSource(modelo_carrito->index(posicion, 0));
    tabla_carrito->selectRow(vista.row());
}

void TabVentas::mas()
{
    const int pos = renglon_elegido();
    if (pos < 0) {
        showinfo(QStringLiteral("Aviso"), QStringLiteral("Selecciona un producto del carrito primero."),
                 this);
        return;
    }
    // A returned notice means the step was refused, so the method leaves before repainting.
    if (auto a = caja_comun::mas_uno(db, carrito_, pos)) {
        // The title decides between a warning and a plain notice. It is compared as text, so
        // rewording it in caja_comun without changing it here would turn the warning into a
        // notice.
        if (a->titulo == QLatin1String("Stock insuficiente"))
            showwarning(a->titulo, a->texto, this);
        else
            showinfo(a->titulo, a->texto, this);
        return;
    }
    pintar_carrito();
    // Selecting the same line again lets repeated presses keep adding to it.
    elegir_renglon(pos);
}

void TabVentas::menos()
{
    const int pos = renglon_elegido();
    if (pos < 0) {
        showinfo(QStringLiteral("Aviso"), QStringLiteral("Selecciona un producto del carrito primero."),
                 this);
        return;
    }
    // The line to select next is whatever menos_uno returns, which need not be pos. A value out of
    // range selects nothing.
    const int siguiente = caja_comun::menos_uno(db, carrito_, pos);
    pintar_carrito();
    elegir_renglon(siguiente);
}

// Removes by cart position, never by view row. The lines after it move up: taking 1 out of A, B, C
// leaves C at position 1, and the repaint renews each _pos to match.
void TabVentas::quitar()
{
    const int pos = renglon_elegido();
    if (pos < 0)
        return;
    if (!askyesno(QStringLiteral("Confirmar"), QStringLiteral("¿Quitar este producto del carrito?"),
                  this))
        return;
    carrito_.removeAt(pos);
    pintar_carrito();
}

void TabVentas::vaciar()
{
    if (carrito_.isEmpty())
        return;
    if (!askyesno(QStringLiteral("Confirmar"), QStringLiteral("¿Vaciar el carrito?"), this))
        return;
    // Only the sale in progress is dropped; the held sales are kept apart in en_espera_.
    carrito_ = Carrito();
    pintar_carrito();
}

// Rebuilds the table, the total and the held count from memory. It has to be called after any
// change to carrito_ or en_espera_, because nothing else brings the screen up to date.
void TabVentas::pintar_carrito()
{
    // The names are built once and shared by the rows of every repaint. Their order must match the
    // values given to Fila below.
    static const auto columnas = std::make_shared<const QStringList>(
        QStringList{QStringLiteral("_pos"), QStringLiteral("_texto"), QStringLiteral("nombre"),
                    QStringLiteral("cantidad"), QStringLiteral("unidad"),
                    QStringLiteral("precio_unitario"), QStringLiteral("_subtotal")});
    // The amounts are the counter's rules' own; when they cannot be computed the cart says so
    // instead of showing a total the sale would not be recorded at.
    std::optional<caja_comun::CarritoPreciado> preciado;
    QString falla;
    try {
        // A failure is caught here so that the lines can still be listed, with dashes for their
        // subtotals, and the reason shown above the total.
        preciado = caja_comun::preciar(db, carrito_);
    } catch (...) {
        falla = texto_de_la_falla(std::current_exception());
    }
    Filas filas;
    for (int i = 0; i < carrito_.size(); ++i) {
        const Registro &r = carrito_[i];
        // Priced lines are matched to cart lines by index. A null pointer marks a cart that could
        // not be priced.
        const SubtotalDeLinea *precio = preciado ? &preciado->lineas[i] : nullptr;
        QString texto = caja_comun::nombre_de(r);
        if (bandera_de(r, "precio_de_paquete"))
            texto += QStringLiteral(" 📚 ") + texto_de(r, "paquete");
        if (precio && precio->etiqueta && !precio->etiqueta->isEmpty())
            texto += QStringLiteral(" 🏷 ") + *precio->etiqueta;
        // The index goes in as _pos, which is how renglon_elegido finds the cart line again after
        // sorting. An empty QVariant stands for a missing subtotal.
        filas.append(Fila(columnas, {qlonglong(i), texto, texto_de(r, "nombre"),
                                     numero_de(r, "cantidad"), unidad_de_renglon(r),
                                     numero_de(r, "precio_unitario"),
                                     precio ? QVariant(precio->subtotal) : QVariant()}));
    }
    modelo_carrito->poner(filas);
    if (preciado) {
        total->setText(QStringLiteral("TOTAL: %1").arg(formato_dinero(preciado->totales.total)));
        falla_total->hide();
    } else {
        total->setText(QStringLiteral("TOTAL: —"));
        falla_total->setText(QStringLiteral("⚠ No se pudo calcular el total: %1").arg(falla));
        falla_total->show();
    }
    // Refreshed here, so the methods that hold or resume a sale must change the list before they
    // repaint.
    boton_en_espera->setText(QStringLiteral("📋 En espera (%1)").arg(en_espera_.size()));
}

void TabVentas::poner_en_espera()
{
    if (carrito_.isEmpty()) {
        showinfo(QStringLiteral("Carrito vacío"),
                 QStringLiteral("No hay ninguna venta en curso para poner en espera."), this);
        return;
    }
    // The cart is stored before it is replaced with an empty one. New entries go to the end and
    // _ver_en_espera takes from the front, so the sale held longest is resumed first.
    en_espera_.append(venta_en_espera(carrito_));
    carrito_ = Carrito();
    busqueda->clear();
    pintar_carrito();
}

QList<Registro> TabVentas::ventas_en_espera() const
{
    return en_espera_;
}

// Resumes the oldest held sale and, after asking, sends the current one to the end of the queue.
// With A and B held and C in the cart, the cart becomes A and the held list B, C. With an empty
// cart there is no question and the list just gets shorter.
void TabVentas::_ver_en_espera()
{
    if (en_espera_.isEmpty()) {
        showinfo(QStringLiteral("Ventas en espera"), QStringLiteral("No hay ventas en espera."),
                 this);
        return;
    }
    if (!carrito_.isEmpty() &&
        !askyesno(QStringLiteral("Hay una venta en curso"),
                  QStringLiteral("Se va a reanudar la venta en espera y la actual se pondrá en "
                                 "espera a su vez. ¿Continuar?"),
                  this))
        return;
    // Copied first because the next line overwrites the cart.
    const Carrito desplazado = carrito_;
    carrito_ = carrito_de(en_espera_.takeFirst());
    if (!desplazado.isEmpty())
        en_espera_.append(venta_en_espera(desplazado));
    pintar_carrito();
}

// One action for both directions: it closes the shift if one is open and opens one if not. If the
// shift cannot be read it stops, so a failed read is not taken for a closed shift.
void TabVentas::_turno()
{
    std::optional<Fila> turno;
    if (!intentar(this, QStringLiteral("No se pudo leer el turno"),
                  [&] { turno = db.turno_abierto(); }))
        return;
    if (turno)
        _cerrar_turno();
    else
        _abrir_turno();
}

void TabVentas::_abrir_turno()
{
    // The top-level window is the parent instead of the page, as in _cerrar_turno, since both can
    // be called while the page is not showing.
    abrir_turno(window(), db, usuario());
    enfocar_busqueda();
}

void TabVentas::_cerrar_turno()
{
    intentar(window(), QStringLiteral("No se pudo cerrar"), [this] {
        // Reads the shift again instead of receiving it from _turno, because this method can also
        // be called on its own. With no shift open it shows nothing.
        const std::optional<Fila> turno = db.turno_abierto();
        if (!turno)
            return;
        DialogoCerrarTurno dialogo(window(), db, *turno);
        dialogo.exec();
    });
    enfocar_busqueda();
}

// Requires an open shift and a cart with lines, checked in that order, before the payment dialog
// opens.
void TabVentas::finalizar()
{
    if (!db.turno_abierto()) {
        showerror(QStringLiteral("Sin turno de caja abierto"),
                  QStringLiteral("No hay un turno de caja abierto. Abre un turno antes de cobrar."),
                  this);
        return;
    }
    if (carrito_.isEmpty()) {
        showinfo(QStringLiteral("Carrito vacío"),
                 QStringLiteral("Agrega al menos un producto antes de vender."), this);
        return;
    }
    DialogoFinalizarVenta dialogo(this, db, carrito_, empleado_getter);
    dialogo.exec();
    // Success is judged by the sale number and not by how the dialog was closed. Without a number
    // the cart stays as it is and payment can be tried again.
    if (!dialogo.venta_id)
        return;
    const qint64 numero = *dialogo.venta_id;
    // Emptied as soon as the sale exists and before the ticket is shown, so trouble with the
    // ticket cannot leave a paid cart ready to be charged again.
    carrito_ = Carrito();
    pintar_carrito();
    // Repeats the search so that the results on screen are read anew after the sale.
    _buscar();
    // Has its own wrapper, so a ticket failure is reported as such and not as a failed payment,
    // and the steps below still run.
    if (mostrar_ticket)
        intentar(this, QStringLiteral("No se pudo mostrar el ticket"),
                 [&] { mostrar_ticket(this, numero); });
    enfocar_busqueda();
    if (on_venta_realizada)
        on_venta_realizada(numero);
}

// Acts only if the dialog registered a return. The cart is not touched, and the listener gets an
// empty value where finalizar would pass a sale number.
void TabVentas::devolucion()
{
    DialogoDevolucion dialogo(this, db, empleado_getter);
    dialogo.exec();
    if (!dialogo.registrada)
        return;
    _buscar();
    if (on_venta_realizada)
        on_venta_realizada(std::nullopt);
}
