#pragma once
// What each cashier may do beyond selling: one employee at a time, six flags. Administrators are
// never listed (they are never limited).

#include "qt_ui/kit/marco_dialogo_qt.h"
#include "qt_ui/kit/pantalla_base_qt.h"

#include <QList>

class Database;
class QCheckBox;
class QComboBox;
class QPushButton;

class DialogoPermisosCajero : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoPermisosCajero(QWidget *padre, Database &db, EmpleadoGetter empleado_getter = {});

    void guardar();

    bool guardado = false;
    // Null when there is no cashier: the dialog then shows only its notice and "Cerrar".
    QComboBox *empleado = nullptr;
    // One per flag, in the order of the permissions table.
    QList<QCheckBox *> casillas;
    QPushButton *boton_guardar = nullptr;
    QPushButton *boton_cancelar = nullptr;
    QPushButton *boton_cerrar = nullptr;

private:
    void cargar();

    Database &db_;
    EmpleadoGetter empleado_getter_;
};
