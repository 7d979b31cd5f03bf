/*
 * Declares a screen for listing, creating and removing promotions, and a dialog that asks for a
 * new price. The screen keeps its widgets and actions as public members, so other code can fill
 * the fields and then call crear() or quitar() directly. The dialog leaves its answer in an
 * optional, to be read once it has closed.
 */
#pragma once
// The promotions screen: the promotions in force and, for those allowed, the box that creates
// one (a product, a category or the whole shop) and the removal. Also the price-change dialog.

#include "database/fila.h"
#include "qt_ui/kit/marco_dialogo_qt.h"
#include "qt_ui/kit/pantalla_base_qt.h"

#include <QList>
#include <functional>
#include <optional>

class ModeloTabla;
class OrdenNatural;
class QCheckBox;
class QComboBox;
class CampoDinero;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

class TabPromociones : public PantallaBase
{
    Q_OBJECT
public:
    static inline const QString SIN_VENCIMIENTO = QStringLiteral("Sin vencimiento");

    TabPromociones(Database &db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
                   bool puede_gestionar = true, std::function<void()> on_cambio = {},
                   QWidget *parent = nullptr);

    void refrescar() override;
    // Empty when there is no promotion to return, so test the result before reading a field from
    // it.
    std::optional<Fila> promo_elegida() const;
    void crear();
    void quitar();

    // Fixed at construction: a change of permission needs a new screen.
    const bool puede_gestionar;
    // May be empty, as it is by default; calling an empty std::function throws, so test it first.
    std::function<void()> on_cambio;

    ModeloTabla *modelo = nullptr;
    QTableView *tabla = nullptr;
    QLabel *pie = nullptr;
    QPushButton *boton_quitar = nullptr;
    QComboBox *alcance = nullptr;
    QLabel *ayuda = nullptr;
    QLineEdit *busqueda = nullptr;
    QComboBox *producto = nullptr;
    QComboBox *categoria = nullptr;
    QComboBox *tipo = nullptr;
    QComboBox *porcentaje = nullptr;
    QComboBox *duracion = nullptr;
    QList<QCheckBox *> dias;

private:
    void mostrar_lo_que_pide();
    void buscar_productos();
    void llenar_categorias();
    void tras_cambio();
    QString tipo_elegido() const;
    OrdenNatural *proxy_ = nullptr;
};

class DialogoCambioDePrecio : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoCambioDePrecio(QWidget *padre, const QString &nombre, double precio_actual,
                          std::optional<double> costo = std::nullopt);
    void usar();
    // Starts empty, which keeps "no price given" distinct from a price of 0.
    std::optional<double> resultado;
    CampoDinero *precio = nullptr;
    QLabel *aviso = nullptr;

private:
    void avisar();
    double actual_;
    // Empty means the cost is unknown, which is not the same as a cost of 0.
    std::optional<double> costo_;
};
