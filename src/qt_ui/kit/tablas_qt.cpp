/*
 * Turns declared columns and rows into a sortable, width-sharing table and reads the chosen row
 * back. `armar_tabla` puts an `OrdenNatural` between the `ModeloTabla` and the view. The view asks
 * the model for text, colours and alignment, while the proxy asks for the edit-role key and orders
 * it with `comparar_natural`. Rows in the view are therefore proxy rows, and `renglon_elegido`
 * maps them back before a record is looked up. `TablaProporcional` shares its width from the
 * weights it copied at construction, whenever its size, scroll bar or hidden columns change.
 */
#include "qt_ui/kit/tablas_qt.h"

#include "nucleo/numeros.h"

#include <QBrush>
#include <QColor>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <cmath>
#include <optional>

// ---- Natural order --------------------------------------------------------------------------

namespace {

enum class Clase { Nulo, Numero, Texto, Tupla, Otro };

// Groups the many QVariant types into the few kinds that can be ordered. A bool is a number here,
// so true equals 1. Types not listed, dates among them, become `Otro` and are ordered by their
// text.
Clase clase_de(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return Clase::Nulo;
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return Clase::Numero;
    case QMetaType::QString:
        return Clase::Texto;
    case QMetaType::QVariantList:
        return Clase::Tupla;
    default:
        return Clase::Otro;
    }
}

// Meaningful only for values already classed as `Numero`: it answers true for whatever is not
// floating point, bool included.
bool es_entero(const QVariant &v)
{
    const int t = v.typeId();
    return t != QMetaType::Double && t != QMetaType::Float;
}

int signo(bool menor, bool mayor)
{
    return menor ? -1 : (mayor ? 1 : 0);
}

// Two integers are compared as 64-bit values because a double holds only 53 bits exactly:
// 9007199254740993 and 9007199254740992 would tie as doubles. A pair with a real in it is compared
// as doubles, so 2 equals 2.0.
int comparar_numeros(const QVariant &a, const QVariant &b)
{
    if (es_entero(a) && es_entero(b)) {
        const qlonglong x = a.toLongLong(), y = b.toLongLong();
        return signo(x<y, x> y);
    }
    const double x = a.toDouble(), y = b.toDouble();
    return signo(x<y, x> y);
}

// Code-point order of two texts. UTF-16 order differs only where a surrogate pair (a character
// above U+FFFF) meets a character from U+E000 to U+FFFF.
int comparar_por_codigo(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        // A surrogate stands for a character above U+FFFF, so it goes after any other unit.
        // U+1F600 starts with unit D83D, which is below FF01, yet it must sort after U+FF01. When
        // both units are surrogates, or neither is, plain unit order is already code-point order.
        const bool sx = QChar::isSurrogate(x), sy = QChar::isSurrogate(y);
        if (sx != sy)
            return sx ? 1 : -1;
        return x < y ? -1 : 1;
    }
    // One text is the start of the other, or they are equal: the shorter goes first, "Ana" before
    // "Anabel".
    return signo(a.size() < b.size(), a.size() > b.size());
}

// The fallback key for pairs that have no order by kind. Tuples are written out recursively, so a
// tuple of 3 and a null becomes "(3, Nulo)".
QString texto_de_clave(const QVariant &v)
{
    switch (clase_de(v)) {
    case Clase::Nulo:
        return QStringLiteral("Nulo");
    case Clase::Numero:
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        if (es_entero(v))
            return QString::number(v.toLongLong());
        return texto_corto(v.toDouble(), true);
    case Clase::Texto:
        return v.toString();
    case Clase::Tupla: {
        QStringList partes;
        for (const QVariant &e : v.toList())
            partes.append(texto_de_clave(e));
        return QLatin1Char('(') + partes.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    case Clase::Otro:
        break;
    }
    return v.toString();
}

// The order by kind, or nothing when the two keys cannot be ordered that way.
std::optional<int> ordenar_por_clase(const QVariant &a, const QVariant &b)
{
    // Two nulls and two `Otro` values also give nothing, which sends them to the text comparison
    // in `comparar_natural`; two nulls tie there because their text is the same.
    const Clase ca = clase_de(a), cb = clase_de(b);
    if (ca != cb || ca == Clase::Nulo || ca == Clase::Otro)
        return std::nullopt;
    if (ca == Clase::Numero)
        return comparar_numeros(a, b);
    if (ca == Clase::Texto)
        return comparar_por_codigo(a.toString(), b.toString());
    const QVariantList x = a.toList(), y = b.toList();
    const qsizetype n = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        // The first pair of elements that differs decides. If that pair has no order by kind, the
        // empty result travels up and the whole tuples are compared as text: (1, null) against (1,
        // 5) becomes "(1, Nulo)" against "(1, 5)", so the null goes last.
        if (valores_iguales(x[i], y[i]))
            continue;
        return ordenar_por_clase(x[i], y[i]);
    }
    return signo(x.size() < y.size(), x.size() > y.size());
}

} // namespace

// Stricter than a 0 from `comparar_natural`: the number 1 and the text "1" have the same text form
// and tie in the order, but they differ in kind and are not equal here. Tuples need the same
// length and equal elements in each position.
bool valores_iguales(const QVariant &a, const QVariant &b)
{
    const Clase ca = clase_de(a), cb = clase_de(b);
    if (ca != cb)
        return false;
    switch (ca) {
    case Clase::Nulo:
        return true;
    case Clase::Numero:
        return comparar_numeros(a, b) == 0;
    case Clase::Texto:
        return a.toString() == b.toString();
    case Clase::Tupla: {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!valores_iguales(x[i], y[i]))
                return false;
        return true;
    }
    case Clase::Otro:
        break;
    }
    return a == b;
}

int comparar_natural(const QVariant &a, const QVariant &b)
{
    if (const auto r = ordenar_por_clase(a, b))
        return *r;
    return comparar_por_codigo(texto_de_clave(a), texto_de_clave(b));
}

bool OrdenNatural::lessThan(const QModelIndex &izquierda, const QModelIndex &derecha) const
{
    // Both indexes belong to the source model, so the keys are read from it directly. The role is
    // the one `armar_tabla` sets; with the proxy's default role the drawn values would be sorted
    // instead.
    const QAbstractItemModel *m = sourceModel();
    return comparar_natural(m->data(izquierda, sortRole()), m->data(derecha, sortRole())) < 0;
}

// ---- The model ------------------------------------------------------------------------------

ModeloTabla::ModeloTabla(QList<Columna> columnas_, Filas filas_, ColorCelda color_fila_,
                         ColorCelda fondo_fila_, QObject *parent)
    : QAbstractTableModel(parent), columnas(std::move(columnas_)), filas(std::move(filas_)),
      color_fila(std::move(color_fila_)), fondo_fila(std::move(fondo_fila_))
{
}

void ModeloTabla::poner(Filas nuevas)
{
    // A reset drops the view's selection without emitting selectionChanged, so code that depends
    // on the selection must update itself after this call. Assigning `filas` without the reset
    // would leave the proxy with a stale row mapping.
    beginResetModel();
    filas = std::move(nuevas);
    endResetModel();
}

std::optional<Fila> ModeloTabla::fila(int n) const
{
    if (n < 0 || n >= filas.size())
        return std::nullopt;
    return filas[n];
}

int ModeloTabla::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(filas.size());
}

int ModeloTabla::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columnas.size());
}

namespace {

// An empty text and one that QColor does not recognise both give an empty variant, which leaves
// the view's default colour in place.
QVariant color_de(const QString &texto)
{
    if (texto.isEmpty())
        return QVariant();
    const QColor c = QColor::fromString(texto);
    return c.isValid() ? QVariant(QBrush(c)) : QVariant();
}

int alineacion(const Columna &c)
{
    return c.centrada ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace

QVariant ModeloTabla::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= filas.size() || index.column() >= columnas.size())
        return QVariant();
    const Columna &c = columnas[index.column()];
    const Fila &f = filas[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return c.dibujar ? c.dibujar(f) : QVariant();
    case Qt::EditRole:
        // This role carries the sort key, not an editable value. Without `ordenar`, the drawn
        // value is the key.
        if (c.ordenar)
            return c.ordenar(f);
        return c.dibujar ? c.dibujar(f) : QVariant();
    case Qt::ForegroundRole:
        // The column's own colour function wins even when it returns an empty text: the cell then
        // takes the default colour, not the row's.
        if (c.color)
            return color_de(c.color(f));
        return color_fila ? color_de(color_fila(f)) : QVariant();
    case Qt::BackgroundRole:
        return fondo_fila ? color_de(fondo_fila(f)) : QVariant();
    case Qt::TextAlignmentRole:
        return alineacion(c);
    default:
        return QVariant();
    }
}

QVariant ModeloTabla::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnas.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return columnas[section].etiqueta;
    if (role == Qt::TextAlignmentRole)
        return alineacion(columnas[section]);
    return QVariant();
}

// ---- Selected cells -------------------------------------------------------------------------

void SinRojoAlSeleccionar::initStyleOption(QStyleOptionViewItem *opcion,
                                           const QModelIndex &index) const
{
    // The base call must come first: it copies the model's foreground colour into the palette, and
    // would overwrite the white set below.
    QStyledItemDelegate::initStyleOption(opcion, index);
    if (opcion->state & QStyle::State_Selected) {
        opcion->palette.setColor(QPalette::Text, Qt::white);
        opcion->palette.setColor(QPalette::HighlightedText, Qt::white);
    }
}

// ---- Shared widths --------------------------------------------------------------------------

TablaProporcional::TablaProporcional(const QList<Columna> &columnas, QWidget *parent)
    : QTableView(parent)
{
    for (const Columna &c : columnas) {
        // A weight of at least 1 keeps the total above zero even if a column declares a width of
        // 0. Both lists stay parallel to the model's columns.
        pesos_.append(std::max(1, c.ancho));
        muestras_.append(c.muestra);
    }
    // The viewport narrows when the vertical bar appears, without a resize of the view.
    verticalScrollBar()->installEventFilter(this);
    // Hiding or showing a column through QTableView itself (not this class) resizes its header
    // section from or to 0, before the section is marked hidden: share once that is done.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int, int antes, int ahora) {
                if (!repartiendo_ && (antes == 0 || ahora == 0))
                    QMetaObject::invokeMethod(this, &TablaProporcional::repartir_anchos,
                                              Qt::QueuedConnection);
            });
}

namespace {
// Room a cell leaves on each side of its text (the delegate's margin, with some air).
constexpr int MARGEN_DE_CELDA = 8;
} // namespace

// Traced with 400 pixels, weights 20, 180 and 200 and no minimums given: the first share is 20,
// below 60, so that column is held at 60. The other two share 340 pixels over a weight of 380,
// giving 161 by rounding and 179 as the remainder, 400 in all.
QList<int> TablaProporcional::anchos_para(int disponible, const QList<int> &pesos,
                                          const QList<int> &minimos)
{
    QList<int> anchos;
    if (disponible <= 0 || pesos.isEmpty())
        return anchos;
    const qsizetype n = pesos.size();
    QList<int> minimo(n, ANCHO_MINIMO);
    for (qsizetype i = 0; i < n && i < minimos.size(); ++i)
        minimo[i] = std::max(ANCHO_MINIMO, minimos[i]);
    // The columns held at their minimum, found until the shares of the others all reach theirs.
    QList<bool> al_minimo(n, false);
    double resto = disponible;
    long long total = 0;
    for (int p : pesos)
        total += p;
    if (total <= 0)
        return anchos;
    // Holding a column at its minimum shrinks the shares of the others, so one that passed earlier
    // may now fall short and the scan repeats. Each repeat needs a newly held column, so the loop
    // ends.
    for (bool otra = true; otra;) {
        otra = false;
        for (qsizetype i = 0; i < n; ++i) {
            // The test on `total` comes before the division, which would otherwise be by zero once
            // the held columns have used up the weight.
            if (al_minimo[i] || total <= 0 || resto * pesos[i] / total >= minimo[i])
                continue;
            al_minimo[i] = true;
            resto -= minimo[i];
            total -= pesos[i];
            otra = true;
        }
    }
    // The last column takes what the rounding left; held at its minimum, the last one that is
    // not does, so the columns never add up to more than the view (a needless scroll bar).
    qsizetype resta = n - 1;
    while (resta > 0 && al_minimo[resta])
        --resta;
    int dados = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // nearbyint: the nearest integer, exact halves to the even one.
        const int a = al_minimo[i] ? minimo[i]
                                   : std::max(minimo[i],
                                              int(std::nearbyint(resto * pesos[i] / total)));
        anchos.append(a);
        if (i != resta)
            dados += a;
    }
    // When the minimums do not fit, they win over the available width: 100 pixels for two equal
    // columns gives 60 and 60, and the view scrolls sideways.
    anchos[resta] = std::max(minimo[resta], disponible - dados);
    return anchos;
}

void TablaProporcional::repartir_anchos()
{
    // Setting widths can show or hide the scroll bar, whose event leads back here; the flag stops
    // that nested call.
    if (repartiendo_)
        return;
    // From the view itself: the viewport's size is stale until the first paint.
    int disponible = width() - 2 * frameWidth();
    if (verticalScrollBar()->isVisible())
        disponible -= verticalScrollBar()->width();
    // These three lists are parallel and hold visible columns only, so position i in them is
    // column `visibles[i]`, not column i.
    QList<int> visibles, pesos, minimos;
    // Zero until a model is set, so an early resize or show event changes nothing.
    const int n = std::min<int>(int(pesos_.size()), model() ? model()->columnCount() : 0);
    for (int i = 0; i < n; ++i) {
        if (!isColumnHidden(i)) {
            visibles.append(i);
            pesos.append(pesos_[i]);
            // The header's hint keeps room for the sort arrow, so sorting by any column never
            // cuts its title.
            int minimo = horizontalHeader()->sectionSizeHint(i);
            if (!muestras_[i].isEmpty())
                minimo = std::max(minimo, fontMetrics().horizontalAdvance(muestras_[i])
                                              + 2 * MARGEN_DE_CELDA);
            minimos.append(minimo);
        }
    }
    const QList<int> anchos = anchos_para(disponible, pesos, minimos);
    if (anchos.isEmpty())
        return;
    repartiendo_ = true;
    for (qsizetype i = 0; i < visibles.size(); ++i)
        setColumnWidth(visibles[i], anchos[i]);
    repartiendo_ = false;
}

void TablaProporcional::setColumnHidden(int columna, bool ocultar)
{
    // `TablaArmada::tabla` is a plain QTableView pointer, so a call through it reaches Qt's
    // version and relies on the queued sharing set up in the constructor.
    QTableView::setColumnHidden(columna, ocultar);
    repartir_anchos();
}

void TablaProporcional::resizeEvent(QResizeEvent *evento)
{
    QTableView::resizeEvent(evento);
    repartir_anchos();
}

void TablaProporcional::showEvent(QShowEvent *evento)
{
    QTableView::showEvent(evento);
    repartir_anchos();
}

bool TablaProporcional::eventFilter(QObject *objeto, QEvent *evento)
{
    // The event is only observed; it still goes on to the base class and the scroll bar.
    if (objeto == verticalScrollBar() &&
        (evento->type() == QEvent::Show || evento->type() == QEvent::Hide))
        repartir_anchos();
    return QTableView::eventFilter(objeto, evento);
}

// ---- Building a table -----------------------------------------------------------------------

TablaArmada armar_tabla(
    ModeloTabla *modelo, std::function<void()> al_doble_clic,
    std::function<void(const QItemSelection &, const QItemSelection &)> al_cambiar_seleccion,
    bool estirar_ultima, QWidget *parent)
{
    QTableView *tabla =
        estirar_ultima ? new TablaProporcional(modelo->columnas, parent) : new QTableView(parent);
    auto *proxy = new OrdenNatural(tabla);
    proxy->setSourceModel(modelo);
    proxy->setSortRole(Qt::EditRole);

    // Setting the model creates the selection model, so this has to precede the selectionChanged
    // connection below. A later setModel would replace it and leave that connection on the old
    // one.
    tabla->setModel(proxy);
    // Enabling sorting sorts at once by the header's current indicator, so the indicator and the
    // proxy are reset after it, not before.
    tabla->setSortingEnabled(true);
    // Rows first appear in the model's order; a first click on a header sorts ascending.
    tabla->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    proxy->sort(-1, Qt::AscendingOrder);

    tabla->setItemDelegate(new SinRojoAlSeleccionar(tabla));
    // `renglon_elegido` depends on this: selectedRows() reports only rows selected across all
    // their columns.
    tabla->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabla->setSelectionMode(QAbstractItemView::SingleSelection);
    tabla->setAlternatingRowColors(true);
    tabla->setShowGrid(false);
    // Rows are chosen with the arrows; Tab goes on to the next field, as in a form.
    tabla->setTabKeyNavigation(false);
    tabla->verticalHeader()->hide();
    tabla->verticalHeader()->setMinimumSectionSize(1);
    tabla->verticalHeader()->setDefaultSectionSize(30);
    // In a `TablaProporcional` these are starting widths only, replaced at the first sharing.
    for (int i = 0; i < modelo->columnas.size(); ++i)
        tabla->setColumnWidth(i, modelo->columnas[i].ancho);
    if (estirar_ultima)
        tabla->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    if (al_doble_clic) {
        // The handler gets no index; it finds the row through the selection, for example with
        // `fila_elegida_en`.
        QObject::connect(tabla, &QAbstractItemView::doubleClicked, tabla,
                         [al_doble_clic](const QModelIndex &) { al_doble_clic(); });
    }
    if (al_cambiar_seleccion) {
        QObject::connect(tabla->selectionModel(), &QItemSelectionModel::selectionChanged, tabla,
                         al_cambiar_seleccion);
    }
    return {tabla, proxy};
}

// ---- Reading a table ------------------------------------------------------------------------

std::optional<int> renglon_elegido(const QTableView *tabla, const QSortFilterProxyModel *proxy)
{
    if (!tabla->selectionModel())
        return std::nullopt;
    const QModelIndexList elegidas = tabla->selectionModel()->selectedRows();
    if (elegidas.isEmpty())
        return std::nullopt;
    // Without the mapping, a sorted table would give the wrong record: if model row 4 is sorted to
    // the top, the view says 0 and this returns 4.
    return proxy->mapToSource(elegidas.first()).row();
}

std::optional<Fila> fila_elegida_en(const QTableView *tabla, const QSortFilterProxyModel *proxy,
                                    const ModeloTabla *modelo)
{
    const std::optional<int> n = renglon_elegido(tabla, proxy);
    // `modelo` must be the source of `proxy`, or the row number would point into other data.
    return n ? modelo->fila(*n) : std::nullopt;
}

Fila fila_de_registro(const Registro &r)
{
    QStringList columnas;
    QList<QVariant> valores;
    // Names and values are appended in the same pass, so each value keeps the position of its
    // column name.
    for (auto it = r.begin(); it != r.end(); ++it) {
        columnas << de_std(it.key());
        valores << variant_de_json(it.value());
    }
    return Fila(std::make_shared<const QStringList>(columnas), valores);
}
