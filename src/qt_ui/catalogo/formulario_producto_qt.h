#pragma once
// The product form (a product with its one variant) and the dialog that adds a quantity of
// goods that arrived to an existing variant.

#include "database/fila.h"
#include "qt_ui/kit/marco_dialogo_qt.h"

#include <functional>
#include <optional>

class CampoCaducidad;
class Database;
class QComboBox;
class CampoCantidad;
class CampoDinero;
class QLabel;
class QLineEdit;
class QPushButton;

class FormularioProducto : public DialogoConMarco
{
    Q_OBJECT
public:
    FormularioProducto(QWidget *padre, Database &db, std::optional<Fila> producto = std::nullopt,
                       std::optional<Fila> variante = std::nullopt,
                       bool puede_editar_precios = true, bool confirmar_antes_guardar = false,
                       std::function<QString()> empleado_getter = {});

    // Saves what the form shows; accepts the dialog only when it was saved.
    void guardar();

    QLineEdit *codigo = nullptr;
    QLineEdit *nombre = nullptr;
    QLineEdit *color = nullptr;
    QLineEdit *marca = nullptr;
    QComboBox *categoria = nullptr;
    QComboBox *unidad = nullptr;
    CampoDinero *precio_costo = nullptr;
    CampoDinero *precio_venta = nullptr;
    CampoCantidad *empaque = nullptr;
    CampoCantidad *stock = nullptr;
    QComboBox *stock_minimo = nullptr;
    QComboBox *proveedor = nullptr;
    CampoCaducidad *caducidad = nullptr; // only while expiry dates are on
    QLabel *pista_stock = nullptr;
    QPushButton *boton_guardar = nullptr;

private:
    void al_cambiar_categoria();
    void crear_categoria();
    void al_cambiar_unidad();
    void al_cambiar_modo_stock();
    void llenar_categorias(const QString &elegir);

    Database &db_;
    std::optional<Fila> producto_;
    std::optional<Fila> variante_;
    bool confirmar_;
    std::function<QString()> empleado_getter_;
    // What the stock field showed when the form opened: the stock moves by what was typed over it.
    double stock_mostrado_ = 0;
    QLabel *rotulo_empaque_ = nullptr;
};

class DialogoAgregarStock : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoAgregarStock(QWidget *padre, Database &db, const Fila &variante,
                        std::function<QString()> empleado_getter = {});

    void guardar();

    CampoCantidad *cantidad = nullptr;
    CampoCaducidad *caducidad = nullptr;
    QPushButton *boton_guardar = nullptr;

private:
    Database &db_;
    Fila variante_;
    std::function<QString()> empleado_getter_;
};
