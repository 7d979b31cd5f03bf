#pragma once
// Opening and closing the cash shift: the amount the drawer opens with, and the cash count
// against what the drawer should hold.

#include "database/fila.h"
#include "qt_ui/kit/marco_dialogo_qt.h"
#include "nucleo/registro.h"

class Database;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks the opening amount, confirms it and opens the shift for `usuario`; true only when a
// shift was opened. Without a user it shows nothing and returns false.
bool abrir_turno(QWidget *padre, Database &db, const QString &usuario);

// A money field of the counter: 0 to 1,000,000, two decimals, thousands separators, "$ ".
QDoubleSpinBox *campo_de_dinero(QWidget *padre);

class DialogoAbrirTurno : public DialogoConMarco
{
    Q_OBJECT
public:
    explicit DialogoAbrirTurno(QWidget *padre = nullptr, Database *db = nullptr);

    QDoubleSpinBox *monto = nullptr;
    QPushButton *boton_abrir = nullptr;
    QPushButton *boton_cancelar = nullptr;
};

class DialogoCerrarTurno : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoCerrarTurno(QWidget *padre, Database &db, const Fila &turno);

    double diferencia() const;
    bool cuadra() const;

    Fila turno;
    Registro corte;
    double esperado = 0.0;
    bool cerrado = false;
    double ventas_totales = 0.0;
    double ventas_no_efectivo = 0.0;

    QDoubleSpinBox *contado = nullptr;
    QLineEdit *notas = nullptr;
    QLabel *linea_diferencia = nullptr;
    QPushButton *boton_cerrar = nullptr;
    QPushButton *boton_cancelar = nullptr;

private:
    void pintar_diferencia();
    void cerrar();

    Database &db_;
};
