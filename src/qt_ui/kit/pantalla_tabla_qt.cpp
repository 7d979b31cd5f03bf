/*
 * Provides a screen with a search box, a table and a footer, which subclasses shape through
 * virtual methods. Nothing is built until the first refrescar(), which calls preparar(); that
 * builds the widgets and calls refrescar() again to read the rows. From then on every change in
 * the search box runs the same reading path: remember the chosen id, query, fill the model, show
 * the footer or the failure, and choose the row again.
 */
#include "qt_ui/kit/pantalla_tabla_qt.h"

#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/lectura_fallida_qt.h"
#include "qt_ui/kit/marco_dialogo_qt.h"

#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// Building waits for preparar() because a virtual call made here would not reach the subclass. An
// empty getter is replaced by one returning an empty text, since calling an empty std::function
// throws.
PantallaTabla::PantallaTabla(Database &db_, std::function<QString()> empleado_getter_, bool oscuro_,
                             QWidget *parent)
    : QWidget(parent), db(db_),
      empleado_getter(empleado_getter_ ? std::move(empleado_getter_)
                                       : std::function<QString()>([] { return QString(); })),
      oscuro(oscuro_)
{
    // A plain QWidget subclass paints the sheet's background only with this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
}

void PantallaTabla::preparar()
{
    if (preparada_)
        return;
    // Set before building, because the refrescar() below tests it; set at the end, the two methods
    // would call each other without end.
    preparada_ = true;

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    const QString encabezado = titulo();
    if (!encabezado.isEmpty()) {
        raiz->addWidget(new EncabezadoDeDialogo(encabezado, this));
    }

    auto *cuerpo = new QVBoxLayout();
    cuerpo->setContentsMargins(20, 16, 20, 16);
    raiz->addLayout(cuerpo, 1);
    // `cuerpo_` and `barra` must be in place before poner_botones(), which may insert rows below
    // the bar through them.
    cuerpo_ = cuerpo;

    barra = new QHBoxLayout();
    auto *rotulo = new QLabel(QStringLiteral("Buscar:"), this);
    rotulo->setObjectName(QStringLiteral("etiqueta"));
    barra->addWidget(rotulo);
    busqueda = new QLineEdit(this);
    busqueda->setMinimumWidth(200);
    busqueda->setMaximumWidth(320);
    barra->addWidget(busqueda);
    const QString pista = ayuda_busqueda();
    if (!pista.isEmpty()) {
        auto *ayuda = new QLabel(pista, this);
        ayuda->setObjectName(QStringLiteral("ayuda"));
        barra->addWidget(ayuda);
    }
    barra->addSpacing(10);
    // In the body already, so the buttons may go in rows below it.
    cuerpo->addLayout(barra);
    poner_botones(barra);
    // Added after the subclass's buttons, so the spare width falls to their right.
    barra->addStretch(1);

    modelo = new ModeloTabla(
        columnas(), {}, [this](const Fila &f) { return color_fila(f); },
        [this](const Fila &f) { return fondo_fila(f); }, this);
    const TablaArmada armada = armar_tabla(
        modelo, a_salvo(this, QStringLiteral("No se pudo abrir"), [this] { al_doble_clic(); }), {},
        true, this);
    tabla = armada.tabla;
    proxy = armada.proxy;
    cuerpo->addWidget(tabla, 1);

    pie = new QLabel(QString(), this);
    pie->setObjectName(QStringLiteral("etiqueta"));
    // A long footer takes two lines instead of widening the page past a narrow screen.
    pie->setWordWrap(true);
    cuerpo->addWidget(pie);

    setStyleSheet(hoja(oscuro));
    connect(busqueda, &QLineEdit::textChanged, this,
            a_salvo(this, QStringLiteral("No se pudo buscar"), [this] { refrescar(); }));

    // Needs the model, table and footer made above. It is virtual, so a subclass's version runs
    // too, before its tras_preparar().
    refrescar();
    busqueda->setFocus();
    tras_preparar();
}

void PantallaTabla::refrescar()
{
    if (!preparada_) {
        // preparar() ends with a refrescar() of its own.
        preparar();
        return;
    }
    // The id is taken before the model changes, because row numbers may differ after the reload.
    std::optional<QVariant> recordado;
    if (const auto elegida = fila_elegida())
        recordado = (*elegida)[QStringLiteral("id")];

    // If the query throws, `filas` stays empty, so the old rows are removed and cannot pass for
    // the result of the new search.
    Filas filas;
    const auto falla =
        falla_al_leer(QStringLiteral("la lista"), [&] { filas = buscar(busqueda->text()); });
    modelo->poner(filas);
    lista_leida_ = !falla;
    poner_lectura_en_tabla(tabla, falla);
    poner_lectura(pie, falla, falla ? QString() : texto_pie(modelo->filas));
    if (falla)
        return;

    if (recordado) {
        for (qsizetype n = 0; n < modelo->filas.size(); ++n) {
            if (valores_iguales(modelo->filas[n][QStringLiteral("id")], *recordado)) {
                // The view may be sorted, so a model row is not a view row: the record at row 5 of
                // the model may be shown at row 0.
                const QModelIndex en_vista = proxy->mapFromSource(modelo->index(int(n), 0));
                tabla->selectRow(en_vista.row());
                return;
            }
        }
    }
    // Reached when nothing was chosen or the remembered id is no longer listed. The current index
    // is cleared as well, because Qt keeps it apart from the selection.
    tabla->selectionModel()->clearSelection();
    tabla->setCurrentIndex(QModelIndex());
}

std::optional<Fila> PantallaTabla::fila_elegida() const
{
    // Lets callers ask before preparar() has made the table; the answer is then "none".
    if (!tabla)
        return std::nullopt;
    return fila_elegida_en(tabla, proxy, modelo);
}

QPushButton *PantallaTabla::boton(const QString &texto, const QString &fondo,
                                  const QString &color_texto, const QString &hover,
                                  std::function<void()> al_pulsar)
{
    auto *b = new QPushButton(texto, this);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(34);
    b->setStyleSheet(estilo_boton(fondo, color_texto, hover));
    if (al_pulsar)
        connect(b, &QPushButton::clicked, this,
                a_salvo(this, QStringLiteral("No se pudo completar la acción"),
                        std::move(al_pulsar)));
    return b;
}

void PantallaTabla::poner_bajo_la_busqueda(QLayout *fila)
{
    if (!cuerpo_ || !fila)
        return;
    // Rows keep the order of the calls: with the bar at index 0, the first goes to 1 and the
    // second to 2.
    cuerpo_->insertLayout(cuerpo_->indexOf(barra) + 1 + filas_bajo_la_busqueda_, fila);
    ++filas_bajo_la_busqueda_;
}

bool PantallaTabla::pantalla_estrecha() const
{
    const auto area = area_disponible(this);
    // 1199 pixels counts as narrow and 1200 does not; without a screen the wide arrangement is
    // used.
    return area && area->width() < 1200;
}

void PantallaTabla::poner_botones_en_la_barra(QHBoxLayout *barra_,
                                              const QList<QPushButton *> &botones, bool debajo)
{
    if (!debajo) {
        for (QPushButton *b : botones)
            barra_->addWidget(b);
        return;
    }
    const int todos = int(botones.size());
    // The same count for wide and narrow keeps all the buttons in a single row.
    poner_bajo_la_busqueda(rejilla_de_botones(botones, todos, todos));
}

// The grid is returned without a parent, so the caller has to put it in a layout.
QGridLayout *PantallaTabla::rejilla_de_botones(const QList<QPushButton *> &botones,
                                              int en_ancha, int en_estrecha) const
{
    auto *rejilla = new QGridLayout();
    rejilla->setHorizontalSpacing(8);
    rejilla->setVerticalSpacing(6);
    // At least 1, as it divides below. With 3 per row, the fifth button (i = 4) goes to row 1,
    // column 1.
    const int por_fila = std::max(1, pantalla_estrecha() ? en_estrecha : en_ancha);
    for (int i = 0; i < botones.size(); ++i)
        rejilla->addWidget(botones[i], i / por_fila, i % por_fila);
    // The empty column after the last button takes the spare width, which keeps the buttons
    // together at the left.
    rejilla->setColumnStretch(por_fila, 1);
    return rejilla;
}

// Defaults for subclasses that need no buttons, double click, footer, header, hint or row colours;
// an empty title or hint adds no widget.
void PantallaTabla::poner_botones(QHBoxLayout *) {}
void PantallaTabla::al_doble_clic() {}
QString PantallaTabla::texto_pie(const Filas &)
{
    return QString();
}
QString PantallaTabla::titulo() const
{
    return QString();
}
QString PantallaTabla::ayuda_busqueda() const
{
    return QString();
}
QString PantallaTabla::color_fila(const Fila &) const
{
    return QString();
}
QString PantallaTabla::fondo_fila(const Fila &) const
{
    return QString();
}
void PantallaTabla::tras_preparar() {}
