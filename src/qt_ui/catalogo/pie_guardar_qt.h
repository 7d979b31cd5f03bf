#pragma once
// The foot of a form: "Guardar" and "Cancelar" at the right of their own row.

#include "qt_ui/kit/marco_dialogo_qt.h"

#include <QString>
#include <functional>

class QBoxLayout;
class QDialog;
class QPushButton;

struct PieGuardar
{
    QPushButton *guardar = nullptr;
    QPushButton *cancelar = nullptr;
};

// Adds the row to `capa`, both buttons at least `alto` pixels high: Guardar (green) calls
// `al_guardar`, Cancelar (neutral, its text in `color_cancelar`) rejects `dialogo`.
PieGuardar poner_pie_guardar(QBoxLayout *capa, QDialog *dialogo, int alto,
                             std::function<void()> al_guardar,
                             const QString &color_cancelar = QString(TEXTO_BOTON_NEUTRO));
