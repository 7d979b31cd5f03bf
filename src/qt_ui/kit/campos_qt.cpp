/*
 * Implements the typed number fields and the two application-wide event filters for number entry.
 * A field keeps its text as typed; leer passes it to the subclass's interpretar, checks the
 * limits, and throws ErrorValidacion, which valor turns into nothing and leer_o_avisar into an
 * error box. The filters see the application's events, use campo_de to find the number field
 * concerned, and then either select its content or replace a typed comma.
 */
#include "qt_ui/kit/campos_qt.h"

#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "nucleo/unidades.h"
#include "qt_ui/kit/dialogos_qt.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace {

// Two casts are needed because CampoNumerico is a line edit, not a spin box. A read-only field
// gives null, so both filters leave it alone.
QWidget *campo_editable(QObject *objeto)
{
    if (auto *campo = qobject_cast<QAbstractSpinBox *>(objeto); campo && !campo->isReadOnly())
        return campo;
    if (auto *campo = qobject_cast<CampoNumerico *>(objeto); campo && !campo->isReadOnly())
        return campo;
    return nullptr;
}

// The field of an event: the field itself, or the field whose editor received it (mouse events
// arrive at the line editor inside a spin box).
QWidget *campo_de(QObject *objeto)
{
    // An application filter also receives events of objects that are not widgets, so these are
    // discarded first. Only the direct parent is tried after the object itself, which is enough
    // for the editor inside a spin box.
    if (!objeto || !objeto->isWidgetType())
        return nullptr;
    if (auto *campo = campo_editable(objeto))
        return campo;
    return campo_editable(objeto->parent());
}

QLineEdit *editor_de(QWidget *campo)
{
    if (auto *linea = qobject_cast<QLineEdit *>(campo))
        return linea;
    return campo->findChild<QLineEdit *>();
}

void seleccionar_todo(QWidget *campo)
{
    // A spin box selects through its own selectAll, which leaves out prefix and suffix; selecting
    // in its inner editor would include them.
    if (auto *giro = qobject_cast<QAbstractSpinBox *>(campo))
        giro->selectAll();
    else if (QLineEdit *linea = editor_de(campo))
        linea->selectAll();
}

} // namespace

CampoNumerico::CampoNumerico(const QString &campo, double minimo, double maximo, QWidget *padre)
    : QLineEdit(padre)
    , campo_(campo)
    , minimo_(minimo)
    , maximo_(maximo)
{
    setMinimumHeight(34);
}

void CampoNumerico::poner_limites(double minimo, double maximo)
{
    // Text already in the field is not checked again here; the new limits apply from the next
    // leer.
    minimo_ = minimo;
    maximo_ = maximo;
}

void CampoNumerico::poner_valor(double valor) { setText(escribir(valor)); }

double CampoNumerico::leer() const
{
    // interpretar throws by itself when the text is not understood, so the limits are compared
    // only for a real number. Both limits are inclusive: with a maximum of 1000000, 1000000 is
    // returned and 1000000.01 throws.
    const double v = interpretar(text());
    if (v < minimo_)
        throw ErrorValidacion(minimo_ == 0.0
                                  ? QStringLiteral("«%1» no puede ser negativo.").arg(campo_)
                                  : QStringLiteral("«%1» tiene que ser al menos %2.")
                                        .arg(campo_, en_texto(minimo_)));
    if (v > maximo_)
        throw ErrorValidacion(
            QStringLiteral("«%1» no puede pasar de %2.").arg(campo_, en_texto(maximo_)));
    return v;
}

std::optional<double> CampoNumerico::valor() const
{
    // Only validation failures become an empty result; an exception of another type still reaches
    // the caller.
    try {
        return leer();
    } catch (const ErrorValidacion &) {
        return std::nullopt;
    }
}

CampoDinero::CampoDinero(const QString &campo, QWidget *padre)
    : CampoNumerico(campo, 0.0, 1000000.0, padre)
{
    setPlaceholderText(QStringLiteral("0.00"));
}

double CampoDinero::interpretar(const QString &texto) const { return leer_dinero(texto, campo()); }

QString CampoDinero::escribir(double valor) const { return texto_fijo(valor, 2); }

QString CampoDinero::en_texto(double valor) const { return formato_dinero(valor); }

CampoCantidad::CampoCantidad(const QString &campo, const QString &unidad, QWidget *padre)
    : CampoNumerico(campo, 0.0, 999999.0, padre)
    , unidad_(unidades::normalizar(unidad))
{
}

// The unit is stored normalised because reading, writing and the step in pedir_en all depend on
// it. The limits stay as they were.
void CampoCantidad::poner_unidad(const QString &unidad) { unidad_ = unidades::normalizar(unidad); }

void CampoCantidad::pedir_en(const QString &unidad, double maximo)
{
    // The unit must be set first, since the minimum comes from its decimals: 2 decimals give 10^-2
    // = 0.01, and 0 decimals give 1. With that minimum above zero, a typed 0 is refused with the
    // "al menos" sentence.
    poner_unidad(unidad);
    poner_limites(std::pow(10.0, -unidades::decimales(unidad_)), maximo);
}

std::optional<double> leer_o_avisar(const CampoNumerico &campo, QWidget *padre)
{
    try {
        return campo.leer();
    } catch (const ErrorValidacion &e) {
        showerror(QStringLiteral("Dato inválido"), e.mensaje(), padre);
        return std::nullopt;
    }
}

double CampoCantidad::interpretar(const QString &texto) const
{
    return unidades::leer_cantidad(texto, unidad_, campo());
}

QString CampoCantidad::escribir(double valor) const
{
    // The unit is left out so that the field holds just a number to read back; en_texto keeps it
    // for the limit sentences.
    return unidades::formatear(valor, unidad_, /*con_unidad=*/false);
}

bool SeleccionarAlEnfocar::eventFilter(QObject *objeto, QEvent *evento)
{
    const QEvent::Type tipo = evento->type();
    if (tipo != QEvent::FocusIn && tipo != QEvent::MouseButtonRelease)
        return false;
    QWidget *campo = campo_de(objeto);
    if (!campo)
        return false;
    // The selection runs in a later turn of the event loop, and the field may be gone or have lost
    // the focus by then, so both are checked again there.
    const QPointer<QWidget> vivo(campo);
    // After the current event (and the click that brought the focus) has been handled: a
    // selection made now would be lost when the mouse button is released.
    if (tipo == QEvent::FocusIn) {
        QTimer::singleShot(0, campo, [vivo] {
            if (vivo && vivo->hasFocus())
                seleccionar_todo(vivo);
        });
    } else {
        QTimer::singleShot(0, campo, [vivo] {
            if (!vivo || !vivo->hasFocus())
                return;
            QLineEdit *editor = editor_de(vivo);
            // A selection made by dragging is left alone.
            if (editor && !editor->hasSelectedText())
                seleccionar_todo(vivo);
        });
    }
    return false;
}

bool ComaDecimal::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() != QEvent::KeyPress)
        return false;
    auto *tecla = static_cast<QKeyEvent *>(evento);
    if (tecla->text() != QLatin1String(","))
        return false;
    // The typed number fields are not QDoubleSpinBox, so the cast gives null and their comma stays
    // in the text for interpretar to judge.
    auto *campo = qobject_cast<QDoubleSpinBox *>(campo_de(objeto));
    if (!campo || campo->decimals() <= 0 || campo->isGroupSeparatorShown())
        return false;
    const QString punto = campo->locale().decimalPoint();
    if (punto == QLatin1String(","))
        return false;
    // The replacement passes through this same filter again, but its text is no longer a comma, so
    // it returns at the first checks and does not loop. Returning true afterwards drops the
    // original comma; otherwise both characters would reach the field.
    QKeyEvent como_punto(QEvent::KeyPress, Qt::Key_Period, tecla->modifiers(), punto,
                         tecla->isAutoRepeat(), ushort(tecla->count()));
    QCoreApplication::sendEvent(objeto, &como_punto);
    return true;
}

SeleccionarAlEnfocar *que_las_cantidades_se_reemplacen(QApplication *app)
{
    static SeleccionarAlEnfocar *seleccionar = nullptr;
    static ComaDecimal *coma = nullptr;
    // The filters are children of the application given on the first call. Calling again does not
    // stack them, because Qt keeps a single installation of the same filter object.
    if (!seleccionar) {
        seleccionar = new SeleccionarAlEnfocar(app);
        coma = new ComaDecimal(app);
    }
    if (app) {
        app->installEventFilter(seleccionar);
        app->installEventFilter(coma);
    }
    return seleccionar;
}

QString CampoCantidad::en_texto(double valor) const { return unidades::formatear(valor, unidad_); }
