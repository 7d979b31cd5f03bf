#pragma once
// The printer register: add the system's printers, choose the default one, remove entries.

#include "qt_ui/kit/marco_dialogo_qt.h"

#include <optional>

class Database;
class Fila;
class ModeloTabla;
class OrdenNatural;
class QPushButton;
class QTableView;

class DialogoImpresoras : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoImpresoras(QWidget *padre, Database &db);

    // Reloads the table from the register.
    void refrescar();
    void detectar();
    void hacer_predeterminada();
    void eliminar();

    Database &db;
    QTableView *tabla = nullptr;
    QPushButton *boton_detectar = nullptr;
    QPushButton *boton_predeterminada = nullptr;
    QPushButton *boton_eliminar = nullptr;
    QPushButton *boton_cerrar = nullptr;

private:
    std::optional<Fila> elegida() const;

    ModeloTabla *modelo_ = nullptr;
    OrdenNatural *orden_ = nullptr;
};
