#include "qt_ui/kit/campos_qt.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace {

QAbstractSpinBox *campo_editable(QObject *objeto)
{
    auto *campo = qobject_cast<QAbstractSpinBox *>(objeto);
    if (campo && !campo->isReadOnly())
        return campo;
    return nullptr;
}

// The field of an event: the field itself, or the field whose editor received it (mouse events
// arrive at the line editor inside the field).
QAbstractSpinBox *campo_de(QObject *objeto)
{
    if (!objeto || !objeto->isWidgetType())
        return nullptr;
    if (auto *campo = campo_editable(objeto))
        return campo;
    return campo_editable(objeto->parent());
}

QLineEdit *editor_de(QAbstractSpinBox *campo)
{
    return campo->findChild<QLineEdit *>();
}

} // namespace

bool SeleccionarAlEnfocar::eventFilter(QObject *objeto, QEvent *evento)
{
    const QEvent::Type tipo = evento->type();
    if (tipo != QEvent::FocusIn && tipo != QEvent::MouseButtonRelease)
        return false;
    QAbstractSpinBox *campo = campo_de(objeto);
    if (!campo)
        return false;
    const QPointer<QAbstractSpinBox> vivo(campo);
    // After the current event (and the click that brought the focus) has been handled: a
    // selection made now would be lost when the mouse button is released.
    if (tipo == QEvent::FocusIn) {
        QTimer::singleShot(0, campo, [vivo] {
            if (vivo && vivo->hasFocus())
                vivo->selectAll();
        });
    } else {
        QTimer::singleShot(0, campo, [vivo] {
            if (!vivo || !vivo->hasFocus())
                return;
            QLineEdit *editor = editor_de(vivo);
            // A selection made by dragging is left alone.
            if (editor && !editor->hasSelectedText())
                vivo->selectAll();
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
    auto *campo = qobject_cast<QDoubleSpinBox *>(campo_de(objeto));
    if (!campo || campo->decimals() <= 0 || campo->isGroupSeparatorShown())
        return false;
    const QString punto = campo->locale().decimalPoint();
    if (punto == QLatin1String(","))
        return false;
    QKeyEvent como_punto(QEvent::KeyPress, Qt::Key_Period, tecla->modifiers(), punto,
                         tecla->isAutoRepeat(), ushort(tecla->count()));
    QCoreApplication::sendEvent(objeto, &como_punto);
    return true;
}

SeleccionarAlEnfocar *que_las_cantidades_se_reemplacen(QApplication *app)
{
    static SeleccionarAlEnfocar *seleccionar = nullptr;
    static ComaDecimal *coma = nullptr;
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
