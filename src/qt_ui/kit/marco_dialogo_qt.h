#pragma once
// Pieces every settings and maintenance dialog is made of: the coloured header, labels by role
// and the action buttons.

#include "qt_ui/kit/pantalla_qt.h"

#include <QLabel>
#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The header bar (role `encabezado`): the emoji, two blanks and the title. Every header has the
// same height whatever room its window has, and its emoji sits on a pale chip, so that a dark
// emoji (👤) still shows on the coloured band.
class EncabezadoDeDialogo : public QLabel
{
    Q_OBJECT
public:
    explicit EncabezadoDeDialogo(const QString &texto, QWidget *padre = nullptr);

protected:
    void paintEvent(QPaintEvent *evento) override;
};
QLabel *encabezado_de_dialogo(const QString &emoji, const QString &titulo, QWidget *padre);

// A label with a role of the style sheet (`etiqueta`, `ayuda`, `aviso`), wrapped when asked.
QLabel *texto_con_rol(const QString &texto, const QString &rol, QWidget *padre,
                      bool envolver = true);

// An action button: pointing-hand cursor, at least `alto_minimo` pixels high, styled by
// estilo_boton on `fondo` with `color_texto`.
QPushButton *boton_de_dialogo(const QString &texto, const QString &fondo,
                              const QString &color_texto, int alto_minimo, QWidget *padre);

// Text colour of the neutral "Cancelar" and "Cerrar" buttons on FONDO_ALT.
inline constexpr QLatin1StringView TEXTO_BOTON_NEUTRO{"#333333"};

// The frame of these dialogs: it fits the screen like DialogoQueCabe (its body below the header
// scrolls when it cannot fit), and then grows tall enough for its wrapped texts at the width it
// got (a window's minimum height does not count the extra lines of word-wrapped labels, so they
// would be squeezed).
class DialogoConMarco : public DialogoQueCabe
{
    Q_OBJECT
public:
    using DialogoQueCabe::DialogoQueCabe;

protected:
    // Title and emoji icon, modal, at least `ancho_minimo` wide, the parent's style sheet; the
    // coloured header on top. Returns the (empty) body layout below the header.
    QVBoxLayout *armar_marco(const QString &emoji, const QString &titulo, int ancho_minimo);
    void showEvent(QShowEvent *evento) override;
};
