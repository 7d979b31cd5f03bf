#pragma once
// The purchases screen: the supplier, the goods that arrived with their quantity and cost (by
// package or by unit), the registered purchase that raises stock and cost, and the history.
// Also the one-product capture dialog that the shopping lists reuse.

#include "database/fila.h"
#include "nucleo/registro.h"
#include "qt_ui/kit/marco_dialogo_qt.h"
#include "qt_ui/kit/pantalla_base_qt.h"

#include <QList>
#include <functional>
#include <optional>

class CampoCaducidad;
class CapturaCompra;
class ModeloTabla;
class OrdenNatural;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

class TabCompras : public PantallaBase
{
    Q_OBJECT
public:
    TabCompras(Database &db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
               std::function<void()> on_cambio = {}, QWidget *parent = nullptr);

    void refrescar() override;
    // Replaces the cart with a saved shopping list (its row and item rows); registers nothing.
    void cargar_lista(const Fila &lista, const Filas &detalle);

    void buscar();
    void agregar();
    void quitar();
    void vaciar();
    void registrar();
    void exportar();
    void listas();
    void cargar_historial();

    QList<Registro> carrito;
    std::function<void()> on_cambio;

    QComboBox *proveedor = nullptr;
    QLineEdit *busqueda = nullptr;
    ModeloTabla *resultados = nullptr;
    QTableView *tabla_resultados = nullptr;
    CapturaCompra *captura = nullptr;
    CampoCaducidad *caducidad = nullptr;
    ModeloTabla *modelo_carrito = nullptr;
    QTableView *tabla_carrito = nullptr;
    QLabel *total = nullptr;
    QLineEdit *notas = nullptr;
    QComboBox *filtro = nullptr;
    ModeloTabla *historial = nullptr;
    QTableView *tabla_historial = nullptr;

private:
    std::optional<Fila> resultado_elegido() const;
    void al_elegir_resultado();
    void pintar_carrito();
    void llenar_proveedores();
    bool caducidades_ = false;
    // The shopping list the cart came from, marked bought when this purchase is registered.
    std::optional<qint64> lista_id_;
    OrdenNatural *proxy_resultados_ = nullptr;
    OrdenNatural *proxy_carrito_ = nullptr;
};

class DialogoCantidadCosto : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoCantidadCosto(QWidget *padre, const Fila &variante);

    // Read after the dialog was accepted: always in sale units.
    double cantidad_en_unidades() const;
    double costo_por_unidad() const;

    CapturaCompra *captura = nullptr;
};
