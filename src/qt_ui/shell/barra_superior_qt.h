#pragma once
// The main window's top bar on narrow screens. Its buttons never shrink: when the bar is wider
// than the window it scrolls sideways, with the scroll bar below the buttons instead of over
// them. Its two names share what room is left: the business name gives way first, and the
// employee's name is cut only when there is truly no room, never below the first name, so the
// counter always shows whose session it is. A business name that cannot show even its first
// word is hidden (it is in the window's title).

#include <QObject>

class EtiquetaQueSeEncoge;
class QScrollArea;
class QWidget;

class RepartoDeLaBarra : public QObject
{
    Q_OBJECT
public:
    // `marco` holds `barra` (a row layout with both labels and the buttons); both labels are in
    // that row. The object lives as long as `marco`.
    RepartoDeLaBarra(QScrollArea *marco, QWidget *barra, EtiquetaQueSeEncoge *negocio,
                     EtiquetaQueSeEncoge *empleado);

    // Shares the room again (after a name changed, or the window's width).
    void repartir();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void ajustar_alto();

    QScrollArea *marco_;
    QWidget *barra_;
    EtiquetaQueSeEncoge *negocio_;
    EtiquetaQueSeEncoge *empleado_;
};

// The width (label padding included) that keeps the first word of `texto` and an ellipsis.
int ancho_del_primer_nombre(const EtiquetaQueSeEncoge *etiqueta);

// How the room `resto` left by the buttons goes to the two names, given the width each wants
// whole and the least each may show (its first word): {business, employee}. A business of 0 is
// hidden, its room given to the employee.
struct Reparto
{
    int negocio = 0;
    int empleado = 0;
};
Reparto repartir_nombres(int resto, int negocio_entero, int negocio_minimo, int empleado_entero,
                         int empleado_minimo);
