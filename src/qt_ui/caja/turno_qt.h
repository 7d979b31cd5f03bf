#pragma once
// Opening and closing the cash shift: the amount the drawer opens with, and the cash count
// against what the drawer should hold.

#include "database/fila.h"
#include "qt_ui/kit/marco_dialogo_qt.h"
#include "nucleo/registro.h"

class CampoDinero;
class Database;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks the opening amount, confirms it and opens the shift for `usuario`; true only when a
// shift was opened. Without a user it shows nothing and returns false.
bool abrir_turno(QWidget *padre, Database &db, const QString &usuario);

class DialogoAbrirTurno : public DialogoConMarco
{
    Q_OBJECT
public:
    explicit DialogoAbrirTurno(QWidget *padre = nullptr, Database *db = nullptr);

    CampoDinero *monto = nullptr;
    QPushButton *boton_abrir = nullptr;
    QPushButton *boton_cancelar = nullptr;

private:
    void abrir();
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

    CampoDinero *contado = nullptr;
    QLineEdit *notas = nullptr;
    QLabel *linea_diferencia = nullptr;
    QPushButton *boton_cerrar = nullptr;
    QPushButton *boton_cancelar = nullptr;

private:
    void pintar_diferencia();
    void cerrar();

    Database &db_;
};
