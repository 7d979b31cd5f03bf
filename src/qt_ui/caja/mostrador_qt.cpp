/*
 * Runs a counter tab where an operation of a chosen type is charged as an amount plus a
 * commission, and lists the past ones below. armar() builds the widgets, connects them and loads
 * the data, so it must run before the other methods that use those widgets. Choosing a type
 * proposes its commission and updates the total; registrar() checks, confirms, stores and reloads
 * the history. The type list feeds two boxes, the one for the new operation and the history
 * filter, and the printed report is made from the rows in the table. The texts come from `textos`,
 * and the underscore methods called along the way supply what is particular to each tab.
 */
#include "qt_ui/caja/mostrador_qt.h"

#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/paleta.h"
#include "qt_ui/caja/tipos_mostrador_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/reportes/reporte_salida_qt.h"
#include "reportes/reporte.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace {
QPushButton *boton(const QString &texto, const QString &fondo, const QString &color, QWidget *padre)
{
    auto *b = new QPushButton(texto, padre);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(34);
    b->setStyleSheet(estilo_boton(fondo, color));
    return b;
}
QLabel *etiqueta(const QString &texto, QWidget *padre)
{
    auto *l = new QLabel(texto, padre);
    l->setObjectName(QStringLiteral("etiqueta"));
    return l;
}
} // namespace

// Builds no widgets; the pointers to them are filled in by armar().
TabDeMostrador::TabDeMostrador(Database &db, EmpleadoGetter empleado_getter, bool oscuro,
                               TextosMostrador textos, QWidget *padre)
    : PantallaBase(db, std::move(empleado_getter), oscuro, padre)
    , textos(std::move(textos))
{}

QString TabDeMostrador::miles(double monto)
{
    return reporte::_dinero(monto).mid(1); // without the "$"
}

void TabDeMostrador::armar()
{
    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    auto *cab = new QLabel(textos.icono + QStringLiteral("  ") + textos.titulo, this);
    cab->setObjectName(QStringLiteral("encabezado"));
    capa->addWidget(cab);
    auto *cuerpo = new QVBoxLayout();
    cuerpo->setContentsMargins(16, 12, 16, 12);
    capa->addLayout(cuerpo, 1);

    auto *aviso = new QLabel(textos.aviso, this);
    aviso->setWordWrap(true);
    aviso->setStyleSheet(QStringLiteral("background: #fff8e1; color: #6d4c00; border: 1px solid #ffd54f; "
                                        "border-radius: 6px; padding: 8px 12px; font-weight: bold;"));
    cuerpo->addWidget(aviso);
    cuerpo->addSpacing(10);

    auto *rejilla = new QGridLayout();
    rejilla->setColumnStretch(1, 1);
    rejilla->addWidget(etiqueta(textos.etiqueta_tipo, this), 0, 0);
    tipos_ = new QComboBox(this);
    rejilla->addWidget(tipos_, 0, 1);
    QPushButton *gestionar = boton(QStringLiteral("⚙ ") + textos.texto_gestionar, QString(FONDO_ALT),
                                   QStringLiteral("black"), this);
    rejilla->addWidget(gestionar, 0, 2);
    // The tab's own fields go in before the row count is taken, so the amount lands below them:
    // with none it takes row 1, with two added in rows 1 and 2 it takes row 3.
    _poner_campos_propios(rejilla);
    const int fila_monto = rejilla->rowCount();
    rejilla->addWidget(etiqueta(textos.etiqueta_monto, this), fila_monto, 0);
    monto_ = new CampoDinero(textos.etiqueta_monto, this);
    monto_->poner_valor(0.0);
    rejilla->addWidget(monto_, fila_monto, 1, 1, 2);
    comision_ = new CampoDinero(QStringLiteral("Comisión"), this);
    comision_->poner_valor(0.0);
    // Hidden but still in use: the total adds it and registrar() reads and stores it.
    comision_->hide(); // proposed from the type; kept apart so it can differ per operation
    cuerpo->addLayout(rejilla);

    cuerpo->addSpacing(12);
    total_ = new QLabel(QStringLiteral("TOTAL A COBRAR: $0.00"), this);
    total_->setStyleSheet(QStringLiteral("font-size: 18pt; font-weight: bold;"));
    cuerpo->addWidget(total_);
    cuerpo->addSpacing(8);
    QPushButton *registrar_b = boton(textos.texto_boton, QString(COLOR_VENTAS), QString(TEXTO_VENTAS), this);
    registrar_b->setMinimumHeight(44);
    registrar_b->setMinimumWidth(240);
    cuerpo->addWidget(registrar_b, 0, Qt::AlignHCenter);

    cuerpo->addSpacing(14);
    auto *titulo_h = new QLabel(QStringLiteral("Historial"), this);
    titulo_h->setStyleSheet(QStringLiteral("font-weight: bold; font-size: %1pt;").arg(PT_MEDIANA));
    cuerpo->addWidget(titulo_h);
    auto *fila_filtro = new QHBoxLayout();
    fila_filtro->addWidget(etiqueta(QStringLiteral("Filtrar:"), this));
    filtro_ = new QComboBox(this);
    fila_filtro->addWidget(filtro_);
    fila_filtro->addStretch();
    QPushButton *exportar_b = boton(QStringLiteral("🖨 Imprimir / Exportar PDF"), PRIMARIO(),
                                    QStringLiteral("white"), this);
    fila_filtro->addWidget(exportar_b);
    cuerpo->addLayout(fila_filtro);
    historial_ = new ModeloTabla(columnas_historial(), {}, {}, {}, this);
    cuerpo->addWidget(armar_tabla(historial_, {}, {}, true, this).tabla, 1);

    setStyleSheet(hoja(oscuro));

    // Connected once the widgets the slots use exist; the first load comes right after, through
    // refrescar().
    connect(tipos_, &QComboBox::currentIndexChanged, this, &TabDeMostrador::proponer_comision);
    connect(filtro_, &QComboBox::currentIndexChanged, this, &TabDeMostrador::refrescar_historial);
    connect(monto_, &QLineEdit::textChanged, this, &TabDeMostrador::actualizar_total);
    connect(comision_, &QLineEdit::textChanged, this, &TabDeMostrador::actualizar_total);
    connect(registrar_b, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo registrar"), [this] { registrar(); }));
    connect(gestionar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo leer la lista"), [this] { gestionar_tipos(); }));
    connect(exportar_b, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo armar el reporte"), [this] { exportar(); }));

    refrescar();
}

// Types go first: rebuilding them puts the filter back on its first entry, and the history is then
// read with that filter.
void TabDeMostrador::refrescar()
{
    refrescar_tipos();
    refrescar_historial();
}

// The box and tipos_cargados_ are filled in the same order, so the index serves for both. An empty
// box has index -1 and gives an empty result.
std::optional<Fila> TabDeMostrador::tipo_elegido() const
{
    const int i = tipos_->currentIndex();
    if (i < 0 || i >= tipos_cargados_.size())
        return std::nullopt;
    return tipos_cargados_[i];
}

void TabDeMostrador::refrescar_tipos()
{
    // Taken before the list is replaced, since it is read from that list.
    const std::optional<Fila> antes = tipo_elegido();
    try {
        tipos_cargados_ = _listar_tipos();
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo leer la lista"), texto_del_error(e), this);
        // The boxes have not been touched yet, so a failed read leaves the former types and
        // selection usable.
        return;
    }
    {
        // Without the blockers, clearing and filling would set off a history query and a
        // commission proposal for passing selections.
        const QSignalBlocker b1(tipos_), b2(filtro_);
        tipos_->clear();
        filtro_->clear();
        filtro_->addItem(QString(TODAS));
        for (const Fila &t : tipos_cargados_) {
            tipos_->addItem(t.texto(QStringLiteral("nombre")));
            // The filter carries the id as data and is one place ahead of the type box, because
            // its first entry stands for no filter.
            filtro_->addItem(t.texto(QStringLiteral("nombre")), t.entero(QStringLiteral("id")));
        }
        // Restored by id, as positions can move: a type with id 7 found at place 2 may come back
        // at place 3. If it is gone, the box stays on its first entry.
        if (antes) {
            for (int i = 0; i < tipos_cargados_.size(); ++i)
                if (tipos_cargados_[i].entero(QStringLiteral("id")) == antes->entero(QStringLiteral("id")))
                    tipos_->setCurrentIndex(i);
        }
        filtro_->setCurrentIndex(0);
    }
    // Called by hand because the box's signals were blocked while the selection was rebuilt.
    proponer_comision();
}

void TabDeMostrador::refrescar_historial()
{
    // Left empty on the first filter entry, which asks for the history without a type. If the
    // query fails, the table keeps the rows it had.
    std::optional<qint64> tipo;
    if (filtro_->currentIndex() > 0)
        tipo = filtro_->currentData().toLongLong();
    try {
        historial_->poner(_historial(tipo));
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo leer el historial"), texto_del_error(e), this);
    }
}

// Overwrites the commission with the type's default. The total is updated explicitly, since an
// equal value announces no change and with no type there is nothing to set.
void TabDeMostrador::proponer_comision()
{
    if (const std::optional<Fila> t = tipo_elegido())
        comision_->poner_valor(t->numero(QStringLiteral("comision_default")));
    actualizar_total();
}

// An amount of 500 with a commission of 12 shows 512. A field that does not read counts as 0 here,
// so the line can follow the typing; registrar() is stricter.
void TabDeMostrador::actualizar_total()
{
    total_->setText(QStringLiteral("TOTAL A COBRAR: $") + miles(monto_->valor().value_or(0.0)
                                                               + comision_->valor().value_or(0.0)));
}

// Checks the shift, then the type, then the amount, and reports the first that fails. An
// unreadable amount passes on purpose: an empty optional is not equal to 0.0, and leer_o_avisar()
// in registrar() deals with it.
bool TabDeMostrador::_puede_registrar()
{
    if (!db.turno_abierto()) {
        showerror(QStringLiteral("Sin turno de caja abierto"),
                  QStringLiteral("No hay un turno de caja abierto. Abre uno antes de registrar: este "
                                 "dinero entra al cajón y tiene que aparecer en el corte."),
                  this);
        return false;
    }
    if (!tipo_elegido()) {
        showinfo(QStringLiteral("Falta la lista"),
                 QStringLiteral("Agrega al menos uno con «⚙ Gestionar» antes de registrar."), this);
        return false;
    }
    // An amount that does not read is refused with its own sentence when it is read.
    if (monto_->valor() == 0.0) {
        showerror(QStringLiteral("Falta el monto"), QStringLiteral("Captura el monto antes de registrar."), this);
        return false;
    }
    return true;
}

// Keeps the chosen type for the next operation and proposes its default commission again.
void TabDeMostrador::_limpiar()
{
    monto_->poner_valor(0.0);
    proponer_comision();
}

void TabDeMostrador::registrar()
{
    if (!_puede_registrar())
        return;
    const std::optional<double> leido = leer_o_avisar(*monto_, this);
    // The commission is read only if the amount was, so the cashier gets one warning at a time;
    // otherwise the empty result is passed along and ends the call below.
    const std::optional<double> de_comision = leido ? leer_o_avisar(*comision_, this) : leido;
    if (!de_comision)
        return;
    const double monto = *leido, comision = *de_comision;
    if (!_confirmar(monto, comision))
        return;
    try {
        // The type can be dereferenced because _puede_registrar() has refused an empty selection.
        _registrar_en_la_base(tipo_elegido()->entero(QStringLiteral("id")), monto, comision);
    } catch (const ErrorValidacion &e) {
        showerror(QStringLiteral("No se pudo registrar"), e.mensaje(), this);
        return;
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo registrar"), texto_del_error(e), this);
        return;
    }
    showinfo(QStringLiteral("Registrado"), QStringLiteral("Quedó anotado en la caja del turno."), this);
    // Reached only after a successful save; after a refusal or an error the fields keep what was
    // typed for another try.
    _limpiar();
    refrescar_historial();
}

void TabDeMostrador::gestionar_tipos()
{
    std::unique_ptr<DialogoTipos> d = _abrir_gestion_de_tipos();
    d->exec();
    // Decided by hubo_cambios and not by how the dialog was closed, so changes already made show
    // up even after a cancel.
    if (d->hubo_cambios)
        refrescar();
}

void TabDeMostrador::exportar()
{
    const QString filtro = filtro_->currentIndex() > 0
                               ? QStringLiteral("Filtro: %1").arg(filtro_->currentText())
                               : QStringLiteral("Todo");
    HojaReporte hoja;
    try {
        // Uses the rows already in the table instead of a new query, so the sheet shows what is on
        // screen, with the filter's name as its caption.
        hoja = _imagen_del_historial(historial_->filas, filtro);
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo armar el reporte"), texto_del_error(e), this);
        return;
    }
    mostrar_reporte(this, db, hoja,
                    textos.archivo_reporte + QStringLiteral("_") + sello_de_tiempo() + QStringLiteral(".pdf"));
}
