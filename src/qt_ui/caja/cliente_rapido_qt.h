#pragma once
// Registering a customer on the spot, from the payment and from the debt capture.

#include "qt_ui/kit/marco_dialogo_qt.h"
#include "nucleo/registro.h"

#include <optional>

class Database;
class QComboBox;
class QLineEdit;
class QPushButton;

class DialogoClienteRapido : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoClienteRapido(QWidget *padre, Database &db, const QString &sugerido = QString());

    // {id, nombre} of the customer created; nothing when cancelled.
    std::optional<Registro> creado;

    QLineEdit *nombre = nullptr;
    QComboBox *pais = nullptr;
    QLineEdit *telefono = nullptr;
    QLineEdit *correo = nullptr;
    QPushButton *boton_guardar = nullptr;
    QPushButton *boton_cancelar = nullptr;

private:
    void guardar();
    Database &db_;
};
