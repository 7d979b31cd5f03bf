#pragma once
// The main window's top bar on narrow screens. Its two names share what room the buttons leave:
// the business name gives way first, down to its first word, then it is hidden (it is in the
// window's title); then the counters' buttons (alerts, accounts, notes, promotions) show only
// their icon and count, their whole text in the tooltip, so the employee's whole name still fits
// beside them; only when even that is not enough the employee's name is cut, never below the
// first name, and the bar scrolls sideways, with the scroll bar below the buttons instead of
// over them.

#include <QObject>

#include <QList>

class EtiquetaQueSeEncoge;
class QPushButton;
class QScrollArea;
class QWidget;

class RepartoDeLaBarra : public QObject
{
    Q_OBJECT
public:
    // `marco` holds `barra` (a row layout with both labels and the buttons); both labels and the
    // buttons of `cortos` (those that may show their short text) are in that row. The object
    // lives as long as `marco`. The program sets those buttons' whole texts as usual; the bar
    // shortens them when it must.
    RepartoDeLaBarra(QScrollArea *marco, QWidget *barra, EtiquetaQueSeEncoge *negocio,
                     EtiquetaQueSeEncoge *empleado, const QList<QPushButton *> &cortos = {});

    // Shares the room again (after a name changed, or the window's width).
    void repartir();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void ajustar_alto();
    // The room the names have beside everything else, with the buttons short or whole.
    int resto_para_los_nombres(bool corto);
    void poner_textos(bool corto);

    QScrollArea *marco_;
    QWidget *barra_;
    EtiquetaQueSeEncoge *negocio_;
    EtiquetaQueSeEncoge *empleado_;
    QList<QPushButton *> cortos_;
};

// The whole text the program last set on a button of the bar, whether it shows it or its short
// form.
QString texto_entero_de_barra(const QPushButton *boton);

// The short text of a top-bar button: its icon and, when it has one, its count ("🔔 Alertas (3)"
// gives "🔔 3", "📝 Notas" gives "📝"). A text that does not start with an icon stays whole.
QString texto_corto_de_barra(const QString &completo);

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
