#pragma once
// Screen fitting: windows never open larger than the screen they are on and can always shrink to
// it (counters often have 1366×768 screens). The "…_en" forms take the usable area explicitly.

#include <QDialog>
#include <QLabel>
#include <QRect>
#include <QSize>
#include <optional>

class QScrollArea;

// Allowance for a window's title bar and frame.
inline constexpr int ALTO_DEL_MARCO = 40;

// The usable rectangle (without the task bar) of the widget's screen, else of the primary screen;
// nothing when there is no screen at all.
std::optional<QRect> area_disponible(const QWidget *widget = nullptr);

// Makes every fitting of the kit use `area` instead of the real screen's usable rectangle, until
// called again with nothing; returns the area that was in force. The window tests use it to see
// the program on the screens of the shop's counters.
std::optional<QRect> sustituir_area_disponible(std::optional<QRect> area);

// The size to ask for a window: min(ancho, W) by min(alto, max(200, H − 40)); unchanged when
// there is no screen.
QSize tamano_que_cabe(const QWidget *widget, int ancho, int alto);
QSize tamano_que_cabe_en(const QRect &area, int ancho, int alto);

// A frameless, transparent scroll area holding `interior`, resizing it with itself, with scroll
// bars only when needed (never a horizontal one when `horizontal` is false).
QScrollArea *area_con_barras(QWidget *interior, bool horizontal = true);

// Fits a pop-up window to its screen: at most max(320, W − margen) by max(240, H − 40 − margen),
// minimums lowered to those limits, resized within them and to at least its minimum size hint
// where that fits. Does nothing without a screen.
void encajar_en_la_pantalla(QWidget *ventana, int margen = 0);
void encajar_en(QWidget *ventana, const QRect &area, int margen = 0);

// A label that, when short of room, cuts its text at the right with an ellipsis instead of
// demanding its width; the full text is always its tooltip.
class EtiquetaQueSeEncoge : public QLabel
{
    Q_OBJECT
public:
    explicit EtiquetaQueSeEncoge(const QString &texto = QString(), QWidget *parent = nullptr);

    // Hides QLabel::setText: keeps the full text and shows what fits.
    void setText(const QString &texto);
    QString texto_completo() const { return completo_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *evento) override;
    void showEvent(QShowEvent *evento) override;

private:
    void mostrar_lo_que_cabe();
    QString completo_;
};

// Centres the window on `area`, leaving ALTO_DEL_MARCO above it for the title bar.
void centrar_en(QWidget *ventana, const QRect &area);

// Makes a dialog whose content is taller than its room show it whole: first a little wider, when
// that saves enough lines of wrapped text; else its body (everything of its main column but the
// headers above and the row of buttons at the bottom) goes into a scroll area, so the buttons stay
// visible below it. Returns the scroll area, or nothing when the content fits as it is.
QScrollArea *desplazar_lo_que_no_cabe(QDialog *dialogo);

// A dialog that fits itself to the screen on its first showing only (fitted, its body scrolled
// when it is still too tall, centred); later showings keep the size and place the user gave it.
class DialogoQueCabe : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;
    bool ya_encajado() const { return encajado_; }
    // The scroll area that holds the body once it did not fit, or nothing.
    QScrollArea *area_del_cuerpo() const { return area_del_cuerpo_; }

protected:
    void showEvent(QShowEvent *evento) override;

private:
    bool encajado_ = false;
    QScrollArea *area_del_cuerpo_ = nullptr;
};
