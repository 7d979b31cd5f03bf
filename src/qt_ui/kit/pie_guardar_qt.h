#pragma once
// The foot of a form ("Guardar" and "Cancelar" at the right of their own row) and its save.

#include "qt_ui/kit/marco_dialogo_qt.h"

#include <QString>
#include <functional>

class QBoxLayout;
class QDialog;
class QPushButton;
class QWidget;

struct PieGuardar
{
    QPushButton *guardar = nullptr;
    QPushButton *cancelar = nullptr;
};

// Adds the row to `capa`, both buttons at least `alto` pixels high: Guardar (green) calls
// `al_guardar` (whatever it lets escape is shown under "No se pudo guardar"), Cancelar (neutral, its text in `color_cancelar`) rejects `dialogo`.
PieGuardar poner_pie_guardar(QBoxLayout *capa, QDialog *dialogo, int alto,
                             std::function<void()> al_guardar,
                             const QString &color_cancelar = QString(TEXTO_BOTON_NEUTRO));

// Runs `guardar`; a failure is shown under "No se pudo guardar" (a validation error as its
// message, a failure of the store as its Spanish sentence) and answers false.
bool guardado_sin_error(QWidget *padre, const std::function<void()> &guardar);
