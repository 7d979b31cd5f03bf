/*
 * Makes Enter click the focused push button across the whole application, through one shared
 * filter; other events pass on untouched.
 */
#include "qt_ui/kit/teclado_qt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

bool EnterPulsaElBoton::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() != QEvent::KeyPress)
        return false;
    auto *tecla = static_cast<QKeyEvent *>(evento);
    if (tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter)
        return false;
    // The keypad's Enter carries KeypadModifier, so that one is allowed; Ctrl+Enter and the like
    // pass through.
    if (tecla->modifiers() & ~Qt::KeypadModifier)
        return false;
    auto *boton = qobject_cast<QPushButton *>(objeto);
    if (!boton || !boton->hasFocus() || !boton->isEnabled() || !boton->isVisible())
        return false;
    // Held down, Enter would press it again and again (two sales, two payments).
    if (!tecla->isAutoRepeat())
        boton->click();
    // Repeats are swallowed too, so they never reach the button.
    return true;
}

EnterPulsaElBoton *que_enter_pulse_el_boton(QApplication *app)
{
    static EnterPulsaElBoton *filtro = nullptr;
    if (!filtro) {
        filtro = new EnterPulsaElBoton(app);
        app->installEventFilter(filtro);
    }
    return filtro;
}
