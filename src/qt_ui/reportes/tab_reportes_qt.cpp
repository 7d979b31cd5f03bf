/*
 * Reads the balance of a date range from the database and shows it as a grid of figures plus
 * tables of rankings, low stock, sales, payments and cash shifts. The constructor builds the
 * widgets and empty models, connects the signals and then calls refrescar, which later changes of
 * the filter or dates also reach. The date filter feeds rango, and both the screen and the exports
 * take their limits from it, so they cover the same period. refrescar reads everything before it
 * touches a widget, so a failed read leaves the previous page whole. The exports query the
 * database again instead of reusing what is on screen, then hand the finished sheet to the preview
 * dialog.
 */
#include "qt_ui/reportes/tab_reportes_qt.h"

#include "qt_ui/kit/a_salvo_qt.h"
#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "nucleo/paleta.h"
#include "nucleo/unidades.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/tablas_qt.h"
#include "qt_ui/reportes/reporte_salida_qt.h"
#include "reportes/balance_comun.h"
#include "reportes/reporte.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The parent owns the returned button, so callers need not delete it. A layout still has to place
// it.
QPushButton *boton(const QString &texto, const QString &fondo, const QString &color_texto,
                   QWidget *padre)
{
    auto *b = new QPushButton(texto, padre);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(34);
    b->setStyleSheet(estilo_boton(fondo, color_texto));
    return b;
}

// Sort key for amounts and quantities. A value that does not convert to a number counts as 0.0, so
// the column compares numbers throughout: 9 comes before 10, which text order would reverse.
QVariant numero_o_cero(const Fila &f, const char *clave)
{
    return a_numero(f[clave]).value_or(0.0);
}

// Sort key that ignores capitals. It works on the stored text, not on the dash o_raya displays, so
// empty cells group together at the start of an ascending sort.
QVariant minusculas(const Fila &f, const char *clave)
{
    return f.texto(QString::fromUtf8(clave)).toLower();
}

// For display only. Sorting by this result would place empty cells wherever the dash character
// falls among the names.
QString o_raya(const Fila &f, const char *clave)
{
    const QString t = f.texto(QString::fromUtf8(clave));
    return t.isEmpty() ? QStringLiteral("—") : t;
}

// The date stays text, so comparing keys matches time order as long as the stored form runs from
// year down to smaller units, as the filter's own yyyy-MM-dd does.
QVariant fecha_orden(const Fila &f, const char *clave)
{
    return f.texto(QString::fromUtf8(clave)); // an empty date sorts first
}

// A text column: a dash when empty, sorted without regard to capitals.
Columna columna_texto(const QString &etiqueta, const char *clave, int ancho, bool centrada)
{
    // The lambdas keep the pointer `clave`, not a copy of the text, and run long after this
    // function returns. Pass string literals, which live as long as the program; a pointer into a
    // temporary QByteArray would dangle.
    return {.etiqueta = etiqueta,
            .dibujar = [clave](const Fila &f) { return QVariant(o_raya(f, clave)); },
            .ancho = ancho,
            .ordenar = [clave](const Fila &f) { return minusculas(f, clave); },
            .centrada = centrada};
}

// A date column: a dash when empty; sorted by the date's text.
Columna columna_fecha(const QString &etiqueta, const char *clave)
{
    return {.etiqueta = etiqueta,
            .dibujar = [clave](const Fila &f) { return QVariant(o_raya(f, clave)); },
            .ancho = 170,
            .ordenar = [clave](const Fila &f) { return fecha_orden(f, clave); },
            .centrada = true};
}

// An amount in pesos, sorted by its value (a missing one as zero).
Columna columna_pesos(const QString &etiqueta, const char *clave, int ancho)
{
    // Drawing passes the raw field to _pesos, while sorting goes through numero_o_cero. The order
    // therefore follows the amount and does not depend on how the money text is written.
    return {.etiqueta = etiqueta,
            .dibujar = [clave](const Fila &f) { return QVariant(_pesos(f[clave])); },
            .ancho = ancho,
            .ordenar = [clave](const Fila &f) { return numero_o_cero(f, clave); },
            .centrada = true};
}

// A quantity in its plain number form, sorted by its value.
Columna columna_cantidad(const QString &etiqueta, const char *clave, int ancho)
{
    return {.etiqueta = etiqueta,
            // With the unit, as the cart shows it ("17.50 m"), where the row carries one.
            .dibujar = [clave](const Fila &f) {
                // The unit is looked up per row because the same helper serves rows with and
                // without `unidad_venta`. Testing the column list first keeps a row lacking that
                // column on the plain number path.
                const double x = f.numero(QString::fromUtf8(clave));
                if (f.columnas().contains(QStringLiteral("unidad_venta")))
                    return QVariant(unidades::formatear(x, f.texto(QStringLiteral("unidad_venta"))));
                return QVariant(reporte::_numero_simple(x));
            },
            .ancho = ancho,
            .ordenar = [clave](const Fila &f) { return numero_o_cero(f, clave); },
            .centrada = true};
}

// Adding `contenido` to the group's layout makes the group its parent, whatever parent it was
// created with. Deleting the group then deletes the content too.
QGroupBox *grupo(const QString &titulo, QWidget *contenido, QWidget *padre)
{
    auto *g = new QGroupBox(titulo, padre);
    auto *capa = new QVBoxLayout(g);
    // Narrow sides: three boxes side by side then show every column of their tables on a
    // counter's screen.
    capa->setContentsMargins(4, 6, 4, 6);
    capa->addWidget(contenido);
    return g;
}

// The figures in the grid, row by row, three to a row; an empty key leaves its place empty.
struct Figura
{
    // Links the label to its value: refrescar stores the text for this figure under the same key.
    // A key it does not fill leaves the label at its initial dash.
    const char *clave;
    const char *texto;
    bool negrita;
};
// Position decides the cell, so inserting an entry shifts all that follow. The blank entry fills
// the third place of the row with the two payment breakdowns, which makes "Por cobrar hoy" start a
// new row with its own two breakdowns beside it. The leading spaces and dot mark a figure as part
// of the total it belongs to.
const Figura FIGURAS[] = {
    {"ingresos", "Ingresos", false},
    {"costos", "Costos", false},
    {"ganancia_operativa", "Ganancia operativa", true},
    {"num_ventas", "No. de ventas", false},
    {"devoluciones", "Devoluciones", false},
    {"faltantes", "Faltantes de caja", false},
    {"ganancia", "Ganancia final", true},
    {"inventario", "Valor inventario (costo)", false},
    {"turnos_abiertos", "Turnos abiertos", false},
    {"ventas_abono", "Ventas a Abonos/Apartado", false},
    {"abonos_total", "Abonos cobrados en el periodo", false},
    {"saldo_pendiente", "Saldo pendiente (esas ventas)", false},
    {"abonos_credito", "  · a ventas a crédito", false},
    {"abonos_deudas", "  · a deudas anteriores", false},
    {"", "", false},
    {"por_cobrar", "Por cobrar hoy (todas las cuentas)", false},
    {"por_cobrar_credito", "  · de ventas a crédito", false},
    {"por_cobrar_deudas", "  · de deudas anteriores", false},
};

} // namespace

// The order matters: labels and models must exist before refrescar runs at the end, because it
// writes to them without checking the models for null. Signals are connected after the controls
// get their starting values, so building the page does not set off reads.
TabReportes::TabReportes(Database &db, EmpleadoGetter empleado_getter, bool oscuro, QWidget *padre)
    : PantallaBase(db, std::move(empleado_getter), oscuro, padre)
{
    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    auto *cabecera = new QLabel(QStringLiteral("📊  Reportes / Balance"), this);
    cabecera->setObjectName(QStringLiteral("encabezado"));
    capa->addWidget(cabecera);
    auto *cuerpo = new QVBoxLayout();
    cuerpo->setContentsMargins(16, 12, 16, 12);
    capa->addLayout(cuerpo, 1);

    // Filter row.
    auto *fila = new QHBoxLayout();
    filtro_ = new QCheckBox(QStringLiteral("Filtrar por fecha"), this);
    // Together with today's date in both editors, this makes the screen open on the current day
    // instead of the whole history.
    filtro_->setChecked(true);
    desde_ = new QDateEdit(QDate::currentDate(), this);
    hasta_ = new QDateEdit(QDate::currentDate(), this);
    for (QDateEdit *f : {desde_, hasta_}) {
        f->setCalendarPopup(true);
        f->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    ver_todo_ = boton(QStringLiteral("Ver todo"), QString(FONDO_ALT), QStringLiteral("#333333"), this);
    QPushButton *exp_balance = boton(QStringLiteral("📄 Exportar balance"), PRIMARIO(),
                                     QStringLiteral("white"), this);
    QPushButton *exp_ventas = boton(QStringLiteral("📄 Exportar ventas"), QString(FONDO_ALT),
                                    QStringLiteral("#333333"), this);
    fila->addWidget(filtro_);
    fila->addWidget(new QLabel(QStringLiteral("Desde:"), this));
    fila->addWidget(desde_);
    fila->addWidget(new QLabel(QStringLiteral("Hasta:"), this));
    fila->addWidget(hasta_);
    fila->addWidget(ver_todo_);
    fila->addStretch();
    cuerpo->addLayout(fila);
    // The exports take a row of their own: beside the dates they would not fit a netbook's page.
    auto *fila_exportar = new QHBoxLayout();
    fila_exportar->addWidget(exp_balance);
    fila_exportar->addWidget(exp_ventas);
    fila_exportar->addStretch();
    cuerpo->addLayout(fila_exportar);

    // Figures.
    auto *caja_cifras = new QGroupBox(QStringLiteral("Balance del periodo"), this);
    auto *rejilla = new QGridLayout(caja_cifras);
    for (int c = 0; c < 3; ++c)
        rejilla->setColumnStretch(c, 1);
    // Counts places in the grid, not labels created, so blank entries advance it too.
    int i = 0;
    for (const Figura &f : FIGURAS) {
        const QString clave = QString::fromUtf8(f.clave);
        if (!clave.isEmpty()) {
            const QString texto = QString::fromUtf8(f.texto);
            auto *l = new QLabel(texto + QStringLiteral(": —"), caja_cifras);
            // On a narrow counter screen a long figure takes two lines instead of widening the
            // page past the screen.
            l->setWordWrap(true);
            l->setMinimumWidth(120);
            // Ignored makes the layout disregard the width the text would like, so the three
            // columns share the space evenly. The minimum width above still holds, and word wrap
            // takes care of text that does not fit.
            l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            l->setStyleSheet(QStringLiteral("font-size: 14pt; background: transparent;%1")
                                 .arg(f.negrita ? QStringLiteral(" font-weight: bold;") : QString()));
            // Both maps get the same keys. refrescar needs the caption again because it rewrites
            // the whole label as caption, colon and value.
            etiquetas_.insert(clave, l);
            textos_.insert(clave, texto);
            // Integer division gives the row and the remainder gives the column. Entry 7, the
            // stock value, goes to row 2, column 1.
            rejilla->addWidget(l, i / 3, i % 3);
        }
        // Stays outside the `if` so that an empty key uses up its cell. Inside it, the receivables
        // would slide into the gap and lose their alignment.
        ++i;
    }
    cuerpo->addWidget(caja_cifras);

    // Rankings and low stock.
    const QList<Columna> col_ranking{
        columna_texto(QStringLiteral("Producto"), "nombre_producto", 240, false),
        columna_cantidad(QStringLiteral("Cantidad"), "cantidad_total", 100),
        columna_pesos(QStringLiteral("Total"), "total_vendido", 120)};
    // The two rankings share column definitions but need separate models, since each holds its own
    // rows.
    m_mas_ = new ModeloTabla(col_ranking, {}, {}, {}, this);
    m_menos_ = new ModeloTabla(col_ranking, {}, {}, {}, this);
    m_stock_ = new ModeloTabla(
        {{.etiqueta = QStringLiteral("Producto"),
          .dibujar = [](const Fila &f) { return QVariant(nombre_de_la_variante(f)); },
          .ancho = 260},
         columna_cantidad(QStringLiteral("Stock"), "stock", 90),
         columna_cantidad(QStringLiteral("Mínimo"), "stock_minimo", 90)},
        {}, {}, {}, this);
    auto *fila_cajas = new QHBoxLayout();
    // Builds the view for a model. An `alto_max` of 0 means no height limit, leaving the layout to
    // stretch the table.
    auto tabla_de = [this](ModeloTabla *m, int alto_max) {
        QTableView *t = armar_tabla(m, {}, {}, true, this).tabla;
        if (alto_max > 0)
            t->setMaximumHeight(alto_max);
        return t;
    };
    fila_cajas->addWidget(grupo(QStringLiteral("Lo que más se vende"), tabla_de(m_mas_, 200), this), 1);
    fila_cajas->addWidget(grupo(QStringLiteral("Lo que menos se vende"), tabla_de(m_menos_, 200), this), 1);
    auto *alertas = new QWidget(this);
    auto *capa_alertas = new QVBoxLayout(alertas);
    capa_alertas->setContentsMargins(0, 0, 0, 0);
    capa_alertas->addWidget(new QLabel(QStringLiteral("Stock bajo:"), alertas));
    capa_alertas->addWidget(tabla_de(m_stock_, 0));
    // Tells the user that the low stock list was cut. It starts hidden, and refrescar shows it
    // when the read reports more rows than were returned.
    pie_stock_ = new QLabel(QStringLiteral("Se muestran los %1 más bajos. En el Inventario "
                                           "aparecen todos primero.")
                                .arg(Database::FILAS_POR_PAGINA),
                            alertas);
    pie_stock_->setObjectName(QStringLiteral("ayuda"));
    pie_stock_->setWordWrap(true);
    pie_stock_->hide();
    capa_alertas->addWidget(pie_stock_);
    fila_cajas->addWidget(grupo(QStringLiteral("Alertas de inventario"), alertas, this), 1);
    cuerpo->addLayout(fila_cajas, 1);

    // Sales of the period.
    m_ventas_ = new ModeloTabla(
        {{.etiqueta = QStringLiteral("No."),
          .dibujar = [](const Fila &f) {
              // Pads the id with zeros to six digits, so 42 shows as 000042; longer ids are not
              // cut. The sort key below uses the integer itself, which keeps order right beyond
              // six digits.
              return QVariant(QStringLiteral("%1").arg(f.entero(QStringLiteral("id")), 6, 10, QLatin1Char('0')));
          },
          .ancho = 90,
          .ordenar = [](const Fila &f) { return QVariant(f.entero(QStringLiteral("id"))); },
          .centrada = true},
         {.etiqueta = QStringLiteral("Fecha"),
          .dibujar = [](const Fila &f) { return QVariant(f.texto(QStringLiteral("fecha"))); },
          .ancho = 170,
          .ordenar = [](const Fila &f) { return fecha_orden(f, "fecha"); },
          .centrada = true},
         columna_texto(QStringLiteral("Cliente"), "cliente", 190, false),
         {.etiqueta = QStringLiteral("Pago"),
          .dibujar = [](const Fila &f) { return QVariant(texto_de_pago(f)); },
          .ancho = 140,
          .centrada = true},
         columna_pesos(QStringLiteral("Total"), "total", 130),
         {.etiqueta = QStringLiteral("Ganancia"),
          .dibujar = [](const Fila &f) {
              // Profit is worked out here from two fields of the row: a total of 150 with a cost
              // of 90 gives 60. It is negative when the sale went below cost.
              return QVariant(reporte::_dinero(f.numero(QStringLiteral("total"))
                                               - f.numero(QStringLiteral("costo_total"))));
          },
          .ancho = 130,
          .ordenar = [](const Fila &f) {
              // Repeats the subtraction as a plain number, because sorting the formatted money
              // would compare characters. Change both expressions together or the order will
              // disagree with what is shown.
              return QVariant(f.numero(QStringLiteral("total")) - f.numero(QStringLiteral("costo_total")));
          },
          .centrada = true}},
        {}, {}, {}, this);
    cuerpo->addWidget(grupo(QStringLiteral("Historial de ventas del periodo"), tabla_de(m_ventas_, 0), this), 1);

    // Payments on account.
    m_abonos_ = new ModeloTabla(
        {columna_fecha(QStringLiteral("Fecha"), "fecha"),
         columna_texto(QStringLiteral("Cliente"), "cliente", 190, false),
         {.etiqueta = QStringLiteral("Cuenta"),
          .dibujar = [](const Fila &f) { return QVariant(texto_de_cuenta(f)); },
          .ancho = 150,
          .centrada = true},
         {.etiqueta = QStringLiteral("Concepto"),
          .dibujar = [](const Fila &f) {
              // A payment without an origin is shown as "Abono", but its sort key stays the empty
              // text. Such rows therefore gather at the start of an ascending sort instead of
              // among the words beginning with A.
              const QString o = f.texto(QStringLiteral("origen"));
              return QVariant(o.isEmpty() ? QStringLiteral("Abono") : o);
          },
          .ancho = 130,
          .ordenar = [](const Fila &f) { return QVariant(f.texto(QStringLiteral("origen"))); },
          .centrada = true},
         columna_pesos(QStringLiteral("Monto"), "monto", 130),
         columna_texto(QStringLiteral("Cobró"), "empleado_usuario", 130, true)},
        {}, {}, {}, this);
    QTableView *t_abonos = tabla_de(m_abonos_, 0);
    // Keeps several rows visible when the boxes above and below compete for height.
    t_abonos->setMinimumHeight(160);
    cuerpo->addWidget(grupo(QStringLiteral("Abonos cobrados en el periodo"), t_abonos, this), 1);

    // Cash shifts.
    auto contado = [](const Fila &f) {
        return f.es_nulo(QStringLiteral("monto_contado")) ? 0.0 : f.numero(QStringLiteral("monto_contado"));
    };
    m_turnos_ = new ModeloTabla(
        {columna_texto(QStringLiteral("Empleado"), "empleado_usuario", 150, true),
         columna_fecha(QStringLiteral("Apertura"), "fecha_apertura"),
         columna_pesos(QStringLiteral("Abrió con"), "monto_apertura", 130),
         {.etiqueta = QStringLiteral("Cierre"),
          .dibujar = [](const Fila &f) {
              // An empty closing date is how an open shift is recognised here. Its sort key is
              // also empty, so open shifts come first in ascending order.
              const QString c = f.texto(QStringLiteral("fecha_cierre"));
              return QVariant(c.isEmpty() ? QStringLiteral("abierto") : c);
          },
          .ancho = 170,
          .ordenar = [](const Fila &f) { return fecha_orden(f, "fecha_cierre"); },
          .centrada = true},
         columna_pesos(QStringLiteral("Esperado"), "monto_esperado", 130),
         {.etiqueta = QStringLiteral("Contado"),
          .dibujar = [](const Fila &f) {
              // Null and zero mean different things: a dash says nobody has counted the drawer,
              // while an amount of zero says it was counted and found empty.
              return QVariant(f.es_nulo(QStringLiteral("monto_contado"))
                                  ? QStringLiteral("—")
                                  : _pesos(f["monto_contado"]));
          },
          .ancho = 130,
          .ordenar = [contado](const Fila &f) { return QVariant(contado(f)); },
          .centrada = true},
         {.etiqueta = QStringLiteral("Diferencia"),
          .dibujar = [](const Fila &f) { return QVariant(texto_de_diferencia(f)); },
          .ancho = 150,
          .ordenar = [contado](const Fila &f) {
              // Counted minus expected: 480 counted against 500 expected sorts as -20, a shortage,
              // and a surplus is positive. An uncounted shift gives 0; without that case it would
              // sort as if the whole expected amount were missing.
              return QVariant(f.es_nulo(QStringLiteral("monto_contado"))
                                  ? 0.0
                                  : contado(f) - f.numero(QStringLiteral("monto_esperado")));
          },
          .centrada = true}},
        {}, {},
        [this](const Fila &f) {
            // Gives the background colour of a row. Shifts that balance return an empty string,
            // and the others get the shade that suits the light or dark theme.
            if (!turno_descuadrado(f))
                return QString();
            return this->oscuro ? QString(FONDO_DESCUADRE_OSCURO) : QString(FONDO_DESCUADRE);
        },
        this);
    cuerpo->addWidget(grupo(QStringLiteral("Turnos de caja (últimos 20)"), tabla_de(m_turnos_, 180), this));

    setStyleSheet(hoja(oscuro));

    connect(filtro_, &QCheckBox::toggled, this, &TabReportes::refrescar);
    connect(desde_, &QDateEdit::dateChanged, this, &TabReportes::cambio_de_fecha);
    connect(hasta_, &QDateEdit::dateChanged, this, &TabReportes::cambio_de_fecha);
    connect(ver_todo_, &QPushButton::clicked, this, [this] {
        // setChecked emits toggled only when the state really changes. Unchecking a checked box
        // therefore refreshes through the signal, while an already clear box needs the direct
        // call; doing both would read the database twice.
        if (filtro_->isChecked())
            filtro_->setChecked(false); // refreshes
        else
            refrescar();
    });
    connect(exp_balance, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo exportar"), [this] { exportar_balance(); }));
    connect(exp_ventas, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo exportar"), [this] { exportar_ventas(); }));

    // Fills the page before the constructor returns, once all labels and models exist. The flag
    // then records that this first read has already been attempted.
    refrescar();
    leida_al_construir = true;
}

// Picking a date implies wanting the filter, so a clear checkbox is switched on. That emits
// toggled and refreshes by itself; if the box was already on there is no signal, hence the direct
// call.
void TabReportes::cambio_de_fecha()
{
    if (!filtro_->isChecked())
        filtro_->setChecked(true); // refreshes
    else
        refrescar();
}

// The limits for all queries on this screen. Two empty strings stand for no limit, and
// periodo_texto relies on that same convention. Both ends come from the editors as text with the
// year first.
std::pair<QString, QString> TabReportes::rango() const
{
    if (!filtro_->isChecked())
        return {QString(), QString()};
    return {desde_->date().toString(QStringLiteral("yyyy-MM-dd")),
            hasta_->date().toString(QStringLiteral("yyyy-MM-dd"))};
}

// The period as printed on the exported sheets. It goes through rango instead of reading the
// editors, so the heading cannot name dates the queries did not use.
QString TabReportes::periodo_texto() const
{
    const auto [desde, hasta] = rango();
    if (desde.isEmpty() && hasta.isEmpty())
        return QStringLiteral("Todo el historial");
    return QStringLiteral("Del ") + desde + QStringLiteral(" al ") + hasta;
}

Registro TabReportes::datos_del_balance(const QString &desde, const QString &hasta)
{
    // The leading :: is required: inside the class, the plain name finds this two-argument member
    // and hides the free function that takes the database.
    return ::datos_del_balance(db, desde, hasta);
}

// Works in two phases. First it reads the database and prepares all texts in local variables; then
// it updates the labels and models. Keep new queries in the first phase, or an error could leave
// figures of one period above tables of another.
void TabReportes::refrescar()
{
    const auto [desde, hasta] = rango();
    LecturaDelBalance l;
    // On failure the message is shown and the function returns before any widget changes, so the
    // page still shows the last successful read. The filter controls already hold the new choice
    // by then.
    try {
        l = leer_balance(db, desde, hasta);
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo leer el balance"), texto_del_error(e), this);
        return;
    }
    const Registro &r = l.resumen;
    const Registro &a = l.resumen_abonos;
    QMap<QString, QString> valores;
    auto dinero = [](const Registro &reg, const char *clave) {
        return reporte::_dinero(numero_de(reg, clave));
    };
    // The main figures as unformatted numbers, under the same keys as the labels. Some keys differ
    // from the field they come from: "devoluciones" takes `devoluciones_monto`, and "inventario"
    // takes `costo` from the inventory record.
    QMap<QString, double> nuevas{
        {QStringLiteral("ingresos"), numero_de(r, "ingresos")},
        {QStringLiteral("costos"), numero_de(r, "costos")},
        {QStringLiteral("ganancia_operativa"), numero_de(r, "ganancia_operativa")},
        {QStringLiteral("num_ventas"), numero_de(r, "num_ventas")},
        {QStringLiteral("devoluciones"), numero_de(r, "devoluciones_monto")},
        {QStringLiteral("faltantes"), numero_de(r, "faltantes_monto")},
        {QStringLiteral("ganancia"), numero_de(r, "ganancia")},
        {QStringLiteral("inventario"), numero_de(l.inventario, "costo")}};
    valores[QStringLiteral("ingresos")] = dinero(r, "ingresos");
    valores[QStringLiteral("costos")] = dinero(r, "costos");
    valores[QStringLiteral("ganancia_operativa")] = dinero(r, "ganancia_operativa");
    valores[QStringLiteral("num_ventas")] = reporte::_numero_simple(numero_de(r, "num_ventas"));
    valores[QStringLiteral("devoluciones")] = dinero(r, "devoluciones_monto");
    valores[QStringLiteral("faltantes")] = dinero(r, "faltantes_monto");
    valores[QStringLiteral("ganancia")] = dinero(r, "ganancia");
    valores[QStringLiteral("inventario")] = dinero(l.inventario, "costo");
    valores[QStringLiteral("turnos_abiertos")] = l.turno_abierto ? QStringLiteral("sí") : QStringLiteral("no");
    // Joins a count and an amount in one label, the amount in parentheses. Both describe the same
    // group of sales, so they must come from the same pair of fields.
    valores[QStringLiteral("ventas_abono")] =
        reporte::_numero_simple(numero_de(a, "num_ventas_abono_apartado")) + QStringLiteral(" (")
        + dinero(a, "monto_ventas_abono_apartado") + QStringLiteral(")");
    // The total and its two parts are three separate fields of the summary; nothing is added up
    // here.
    valores[QStringLiteral("abonos_total")] = dinero(a, "abonos_cobrados_total_periodo");
    valores[QStringLiteral("abonos_credito")] = dinero(a, "abonos_cobrados_periodo");
    valores[QStringLiteral("abonos_deudas")] = dinero(a, "abonos_deudas_anteriores_periodo");
    valores[QStringLiteral("saldo_pendiente")] = dinero(a, "saldo_pendiente_actual");
    valores[QStringLiteral("por_cobrar")] = reporte::_numero_simple(numero_de(a, "por_cobrar_num"))
                                            + QStringLiteral(" (") + dinero(a, "por_cobrar_total")
                                            + QStringLiteral(")");
    valores[QStringLiteral("por_cobrar_credito")] = dinero(a, "por_cobrar_credito");
    valores[QStringLiteral("por_cobrar_deudas")] = dinero(a, "por_cobrar_deudas_anteriores");

    // Everything was read: now the page changes at once.
    cifras = nuevas;
    // QMap::value gives a null pointer for a key without a label, so a value with no matching
    // entry in FIGURAS is skipped instead of crashing.
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        if (QLabel *l = etiquetas_.value(it.key()))
            l->setText(textos_.value(it.key()) + QStringLiteral(": ") + it.value());
    // Only a result below zero counts as a loss; exactly zero gets the same colour as a profit.
    const bool perdida = nuevas.value(QStringLiteral("ganancia")) < 0;
    // A style sheet replaces the previous one entirely, so size, weight and background are
    // repeated with the colour. This lookup is not tested for null: the "ganancia" entry must stay
    // in FIGURAS.
    etiquetas_.value(QStringLiteral("ganancia"))
        ->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold; background: transparent; "
                                       "color: %1;")
                            .arg(perdida ? QString(PELIGRO) : QString(EXITO)));
    // From here the tables receive their new rows, all from the single read above.
    m_mas_->poner(l.mas_vendidos);
    m_menos_->poner(l.menos_vendidos);
    m_stock_->poner(l.stock_bajo);
    pie_stock_->setVisible(l.mas_stock_bajo);
    m_ventas_->poner(l.ventas);
    m_turnos_->poner(l.turnos);
    m_abonos_->poner(l.abonos);
}

// Draws the balance sheet for the selected period from fresh queries, so sales made since the last
// refresh are included. The rankings are limited to ten products each.
void TabReportes::exportar_balance()
{
    const auto [desde, hasta] = rango();
    // Declared outside the try block because the preview needs it afterwards. If drawing fails,
    // the function returns and this empty sheet is never shown.
    HojaReporte hoja;
    try {
        hoja = reporte::generar_reporte_imagen(
            nombre_negocio(db), periodo_texto(), datos_del_balance(desde, hasta),
            filas_de(db.productos_mas_vendidos(desde, hasta, 10)), filas_de(db.productos_stock_bajo()),
            filas_de(db.productos_menos_vendidos(desde, hasta, 10)),
            filas_de(db.listar_faltantes_caja(desde, hasta)), 850, logo_del_reporte(db),
            db.ganancia_por_dia(desde, hasta));
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo armar el reporte"), texto_del_error(e), this);
        return;
    }
    // Reached only with a finished sheet. The call is modal, so it returns when the user closes
    // the preview, and `hoja` outlives the dialog.
    mostrar_reporte(this, db, hoja, QStringLiteral("reporte_") + sello_de_tiempo() + QStringLiteral(".pdf"));
}

// Follows the same steps as exportar_balance, but draws the list of sales. With the filter off,
// the empty limits make it cover the whole history.
void TabReportes::exportar_ventas()
{
    const auto [desde, hasta] = rango();
    HojaReporte hoja;
    try {
        hoja = reporte::generar_historial_ventas_imagen(nombre_negocio(db), periodo_texto(),
                                                        filas_de(db.historial_ventas(desde, hasta)),
                                                        1150, logo_del_reporte(db));
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo armar el historial"), texto_del_error(e), this);
        return;
    }
    // The time stamp goes down to the minute, so two exports within the same minute are offered
    // the same file name.
    mostrar_reporte(this, db, hoja,
                    QStringLiteral("historial_ventas_") + sello_de_tiempo() + QStringLiteral(".pdf"));
}
