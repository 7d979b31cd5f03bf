#pragma once
// The keyboard of the counter. Qt presses a dialog's default button on Enter, never the button
// that has the focus, and the buttons of the window kit are no dialog defaults: a cashier who
// tabs to "Agregar a la venta" and presses Enter would get nothing. With this filter Enter (or
// the keypad's Enter) on a focused push button presses it, in every window.

#include <QObject>

class QApplication;

class EnterPulsaElBoton : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
};

// Installs the filter on the application, created once per process on the first call.
EnterPulsaElBoton *que_enter_pulse_el_boton(QApplication *app);
