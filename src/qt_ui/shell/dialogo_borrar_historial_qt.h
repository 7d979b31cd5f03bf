#pragma once
// "Empezar de cero": erases the whole operating history (sales, payments, shifts, movements,
// audit…) while the catalogues, people, purchases and settings stay. The erase needs the typed
// word, no open shift and something to erase, and a backup is written before it.

#include "qt_ui/kit/marco_dialogo_qt.h"
#include "qt_ui/kit/pantalla_base_qt.h"
#include "nucleo/registro.h"

class Database;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The count as shown: one line per table with rows ("%-26s %6d"), then the rule and TOTAL; the
// sentence of an empty system when there is nothing at all.
QString texto_del_conteo(const Registro &conteo);

class DialogoBorrarHistorial : public DialogoConMarco
{
    Q_OBJECT
public:
    // `carpeta_respaldos` receives the copy made before erasing (the program's backups folder
    // unless given).
    DialogoBorrarHistorial(QWidget *padre, Database &db, EmpleadoGetter empleado_getter = {},
                           QString carpeta_respaldos = QString());

    // True once the history was erased.
    bool borrado = false;
    // Where the copy made before the erase was written.
    QString ruta_respaldo;

    QLabel *conteo = nullptr;
    QCheckBox *restaurar_stock = nullptr;
    QGroupBox *grupo_avisos = nullptr;
    QLabel *avisos = nullptr;
    QLineEdit *confirmacion = nullptr;
    QPushButton *boton_borrar = nullptr;
    QPushButton *boton_cancelar = nullptr;

private:
    void contar();
    void revisar();
    void borrar();

    Database &db_;
    EmpleadoGetter empleado_getter_;
    QString carpeta_respaldos_;
    qint64 total_ = 0;
    bool turno_abierto_ = false;
};
