#pragma once
// The login: the employee is picked from the active employees, never typed, and only the data
// layer checks the password. A wrong password keeps the dialog open with the reason inside it;
// closing the dialog in any way means that nobody logged in.

#include "qt_ui/kit/pantalla_qt.h"
#include "database/fila.h"

#include <QDialog>
#include <QString>
#include <optional>

class Database;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The opening-cash line: the open shift and its opening amount when there is one; otherwise
// what the next shift starts with.
QString linea_de_caja(Database &db, double monto_caja_inicial);

class VentanaLogin : public DialogoQueCabe
{
    Q_OBJECT
public:
    explicit VentanaLogin(Database &db, QWidget *padre = nullptr, bool oscuro = false,
                          double monto_caja_inicial = 0.0);

    // The employee who logged in (every column of `empleados` but the hash), or nothing.
    std::optional<Fila> empleado;

    void entrar();
    void reject() override;

    QComboBox *lista_usuarios = nullptr;
    QLineEdit *campo_password = nullptr;
    QLabel *linea_caja = nullptr;
    QLabel *linea_error = nullptr;
    QLabel *logo = nullptr; // nullptr when the shop has no logo
    QPushButton *boton_entrar = nullptr;
    QPushButton *boton_cancelar = nullptr;

private:
    Database &db_;
};
