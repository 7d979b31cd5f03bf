#pragma once
// The checkout screen: the search over the catalogue, the cart in progress, the held sales and
// the way to the payment, the ticket and returns. The cart and the held sales live in memory
// only; nothing is stored until the payment dialog records the sale.

#include "caja/carrito.h"
#include "qt_ui/caja/caja_interfaz_qt.h"
#include "qt_ui/kit/pantalla_base_qt.h"

#include <QList>
#include <functional>
#include <optional>

class EtiquetaQueSeEncoge;
class ModeloTabla;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTimer;
class OrdenNatural;
class Fila;

class TabVentas : public PantallaBase, public CajaInterfaz
{
    Q_OBJECT
public:
    using AlVender = std::function<void(std::optional<qint64>)>;
    // How much of a measured article enters (nothing: cancelled; the quantity dialog with the
    // scale by default), and the ticket of a sale (the ticket dialog by default).
    using PedirCantidad = std::function<std::optional<double>(
        QWidget *padre, const QString &nombre, const QString &unidad,
        std::optional<double> disponible)>;
    using MostrarTicket = std::function<void(QWidget *padre, qint64 venta_id)>;

    TabVentas(Database &db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
              AlVender on_venta_realizada = {}, QWidget *padre = nullptr);

    void refrescar() override;
    void refrescar_sucursal();
    void enfocar_busqueda();
    bool agregar_variante(const Fila &variante);
    bool agregar_paquete(const Fila &paquete);

    // The window's interface.
    QList<Registro> ventas_en_espera() const override;
    void _ver_en_espera() override;
    void _cerrar_turno() override;
    void _turno() override;
    void _buscar() override;
    void _abrir_turno();

    // Screen actions (the buttons).
    void enter_en_busqueda();
    void agregar_elegido();
    void agregar_servicio();
    void elegir_paquete();
    void poner_en_espera();
    void quitar();
    void vaciar();
    void mas();
    void menos();
    void finalizar();
    void devolucion();

    const Carrito &carrito() const { return carrito_; }
    // The selected cart line's position in the cart, or -1.
    int renglon_elegido() const;
    void elegir_renglon(int posicion);

    AlVender on_venta_realizada;
    PedirCantidad pedir_cantidad;
    MostrarTicket mostrar_ticket;

    QLineEdit *busqueda = nullptr;
    QStackedWidget *resultados_o_aviso = nullptr; // the results, or the notice in their place
    QLabel *aviso = nullptr;
    ModeloTabla *modelo_resultados = nullptr;
    QTableView *tabla_resultados = nullptr;
    OrdenNatural *proxy_resultados = nullptr;
    QLabel *reloj = nullptr;
    EtiquetaQueSeEncoge *sucursal = nullptr;
    QPushButton *boton_servicio = nullptr;
    QPushButton *boton_paquete = nullptr;
    QPushButton *boton_en_espera = nullptr;
    QPushButton *boton_poner_en_espera = nullptr;
    QPushButton *boton_devolucion = nullptr;
    ModeloTabla *modelo_carrito = nullptr;
    QTableView *tabla_carrito = nullptr;
    OrdenNatural *proxy_carrito = nullptr;
    QLabel *total = nullptr;
    QLabel *falla_total = nullptr; // why the total could not be computed, when it could not
    QPushButton *boton_quitar = nullptr;
    QPushButton *boton_vaciar = nullptr;
    QPushButton *boton_menos = nullptr;
    QPushButton *boton_mas = nullptr;
    QPushButton *boton_finalizar = nullptr;

protected:
    void showEvent(QShowEvent *evento) override;

private:
    void pintar_carrito();
    void pintar_reloj();
    void mostrar_aviso(bool mostrar);
    void al_agregar();
    QString usuario() const;

    Carrito carrito_;
    QList<Registro> en_espera_;
    QTimer *reloj_ = nullptr;
};
