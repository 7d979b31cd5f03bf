#pragma once
// The window of the rows a register has taken out of its list (employees without access,
// customers deactivated): a help text, the table of them, and one action on the chosen row at the
// left of the foot, with Cerrar at the right.

#include "database/fila.h"
#include "qt_ui/kit/marco_dialogo_qt.h"
#include "qt_ui/kit/tablas_qt.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class DialogoDeBajas : public DialogoConMarco
{
    Q_OBJECT
public:
    ModeloTabla *modelo = nullptr;
    QTableView *tabla = nullptr;
    OrdenNatural *proxy = nullptr;

protected:
    // `titulo` beside the bin icon; `texto_accion` on a button of colour `color_accion` that
    // calls `accion`. The table starts empty: the window fills it once it is built.
    DialogoDeBajas(QWidget *padre, const QString &titulo, const QString &ayuda,
                   QList<Columna> columnas, const QString &texto_accion,
                   const QString &color_accion, std::function<void()> accion);

    // The row chosen in the table, if any.
    std::optional<Fila> fila_elegida() const;
};
