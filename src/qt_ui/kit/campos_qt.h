#pragma once
// Numeric fields. A number field reached with the mouse or the keyboard has its whole content
// selected, so that what is typed replaces the old value (typing 25 into a field that shows
// 1,000.00 gives 25). Decimal fields also take a typed comma as their decimal point, since
// cashiers write 1,5 for one and a half.

#include <QObject>

class QApplication;

// The application-wide filter of spin-box fields (integer, decimal and date fields, never a
// read-only one): selects all one event-loop turn after the field gets the focus, and after a
// click inside it unless the click dragged a selection. It never consumes an event.
class SeleccionarAlEnfocar : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
};

// The application-wide filter that turns a typed "," into the decimal point in an editable
// decimal field that shows no thousands separators (where a comma can only mean the decimal
// point) and whose locale does not already write decimals with a comma.
class ComaDecimal : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
};

// Installs both filters on the application, each created once per process on the first call;
// returns the selecting one. Called once at start-up, right after the application object exists.
SeleccionarAlEnfocar *que_las_cantidades_se_reemplacen(QApplication *app);
