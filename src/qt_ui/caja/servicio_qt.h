#pragma once
// Picking a service and its count at the checkout, with its volume price in view.

#include "database/fila.h"
#include "qt_ui/kit/marco_dialogo_qt.h"

#include <optional>

class Database;
class QComboBox;
class QLabel;
class QPushButton;
class CampoCantidad;

// "150 × $1.00 = $150.00  (precio de 50 en adelante)".
QString linea_precio_servicio(Database &db, const Fila &servicio, int cantidad);

class DialogoElegirServicio : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoElegirServicio(QWidget *padre, Database &db);

    std::optional<Fila> resultado;
    int cantidad = 1;

    Filas servicios;
    QComboBox *caja_servicio = nullptr;
    CampoCantidad *campo_cantidad = nullptr;
    QLabel *linea_precio = nullptr;
    QPushButton *boton_agregar = nullptr;
    QPushButton *boton_cancelar = nullptr;

    void agregar();

private:
    void pintar_precio();
    Database &db_;
};
