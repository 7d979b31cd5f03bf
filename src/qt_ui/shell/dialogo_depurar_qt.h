#pragma once
// "Depurar sistema": the routine clean-up of the administrators' menu. Compacts the database,
// empties the folders of saved files and deletes old audit rows, each after a confirmation.

#include "qt_ui/kit/marco_dialogo_qt.h"
#include "qt_ui/kit/pantalla_base_qt.h"

#include <QStringList>

class Database;
class QLabel;
class QPushButton;

class DialogoDepurar : public DialogoConMarco
{
    Q_OBJECT
public:
    // `carpetas` are the folders emptied by the second group (backups, tickets and reports of
    // the program folder unless given).
    DialogoDepurar(QWidget *padre, Database &db, EmpleadoGetter empleado_getter = {},
                   QStringList carpetas = {});

    // Reads the three texts again.
    void refrescar();

    QLabel *texto_bd = nullptr;
    QLabel *texto_archivos = nullptr;
    QLabel *texto_auditoria = nullptr;
    QPushButton *boton_optimizar = nullptr;
    QPushButton *boton_vaciar = nullptr;
    QPushButton *boton_auditoria = nullptr;
    QPushButton *boton_cerrar = nullptr;

private:
    void optimizar();
    void vaciar();
    void eliminar_auditoria();

    Database &db_;
    EmpleadoGetter empleado_getter_;
    QStringList carpetas_;
};
