#pragma once
// Returns by ticket number: the sale's lines with what was already returned, the lines to give
// back, the refund the store will give and the recording.

#include "caja/devolucion_comun.h"
#include "database/fila.h"
#include "qt_ui/kit/marco_dialogo_qt.h"
#include "qt_ui/kit/pantalla_base_qt.h"

#include <optional>

class Database;
class ModeloTabla;
class OrdenNatural;
class QLabel;
class QLineEdit;
class QPushButton;
class CampoCantidad;
class QTableView;

class DialogoDevolucion : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoDevolucion(QWidget *padre, Database &db, EmpleadoGetter empleado_getter = {});

    void buscar();
    void agregar();
    void quitar();
    void registrar();

    bool registrada = false;
    std::optional<Fila> venta;
    Filas renglones;           // the sale's lines with `devuelto` and `disponible`
    QList<Registro> items;     // the return lines
    CalculoDevolucion reembolso; // the store's figures for `items`

    QLineEdit *ticket = nullptr;
    QPushButton *boton_buscar = nullptr;
    QLabel *linea_venta = nullptr;
    ModeloTabla *modelo_venta = nullptr;
    QTableView *tabla_venta = nullptr;
    OrdenNatural *proxy_venta = nullptr;
    CampoCantidad *cantidad = nullptr;
    QPushButton *boton_agregar = nullptr;
    ModeloTabla *modelo_items = nullptr;
    QTableView *tabla_items = nullptr;
    OrdenNatural *proxy_items = nullptr;
    QLabel *total = nullptr;
    QLineEdit *motivo = nullptr;
    QPushButton *boton_quitar = nullptr;
    QPushButton *boton_registrar = nullptr;
    QPushButton *boton_cerrar = nullptr;

private:
    void pintar_items();
    Database &db_;
    EmpleadoGetter empleado_getter_;
};
