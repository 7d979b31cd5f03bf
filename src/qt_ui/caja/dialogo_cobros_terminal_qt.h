#pragma once
// The charge log: every attempt to charge a card on the terminal and whether it already holds
// its sale. Approved charges without a sale (the customer paid, the sale was never stored) are
// drawn in red and counted in a banner, to be checked against the provider's account. The window
// changes nothing in the log.

#include "database/fila.h"
#include "qt_ui/kit/marco_dialogo_qt.h"
#include "qt_ui/kit/tablas_qt.h"

class Database;
class QLabel;
class QPushButton;

QList<Columna> COLUMNAS_COBROS();

class DialogoCobrosTerminal : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoCobrosTerminal(QWidget *padre, Database &db);

    // Loads the newest 200 attempts again and counts the orphans.
    void refrescar();

    QLabel *aviso = nullptr;
    ModeloTabla *modelo = nullptr;
    QTableView *tabla = nullptr;
    QPushButton *boton_actualizar = nullptr;
    QPushButton *boton_cerrar = nullptr;
    int huerfanos = 0;

private:
    Database &db_;
};
