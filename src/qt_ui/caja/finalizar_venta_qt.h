#pragma once
// Where the money comes in: the customer, the payment method and the amount received, the card
// terminal's charge, the confirmation and the recording of the sale.

#include "caja/carrito.h"
#include "database/fila.h"
#include "caja/cobrador_terminal.h"
#include "qt_ui/caja/cobros_qt.h"
#include "qt_ui/kit/marco_dialogo_qt.h"
#include "qt_ui/kit/pantalla_base_qt.h"

#include <QMap>
#include <memory>
#include <optional>

class Database;
class QComboBox;
class CampoDinero;
class QLabel;
class QPushButton;

class DialogoFinalizarVenta : public DialogoConMarco
{
    Q_OBJECT
public:
    // One charge of the total on the terminal, with its outcome (the charge flow by default).
    using Cobrar =
        std::function<CobroEnTerminal(DialogoFinalizarVenta *dialogo, double total, int renglones)>;

    DialogoFinalizarVenta(QWidget *padre, Database &db, const Carrito &carrito,
                          EmpleadoGetter empleado_getter = {});

    QString metodo() const;
    std::optional<Fila> cliente() const;
    bool a_credito() const;
    void reject() override;

    // An approved terminal charge that belongs to this sale: the method stays "Tarjeta".
    void cobro_aprobado(qint64 cobro_id, double monto);
    void confirmar();
    void nuevo_cliente();
    void cobrar_en_terminal();

    Carrito carrito;
    std::optional<qint64> venta_id;
    double subtotal = 0.0;
    double total = 0.0;
    double ahorro = 0.0;
    // Why the cart could not be priced (empty when it was): the sale cannot be confirmed then.
    QString falla_de_precio;
    double descuento_porcentaje = 0.0;
    QMap<QString, Fila> clientes;
    bool cobro_terminal_aprobado = false;
    std::optional<qint64> cobro_terminal_id;
    std::optional<double> monto_cobrado_terminal;
    // The charge flow of the configured terminal; empty when there is none.
    Cobrar cobrar;
    std::unique_ptr<CobradorTerminal> cobrador;

    QLabel *linea_total = nullptr;
    QLabel *linea_ahorro = nullptr;
    QLabel *etiqueta_cliente = nullptr;
    QComboBox *caja_cliente = nullptr;
    QPushButton *boton_nuevo = nullptr;
    QComboBox *caja_metodo = nullptr;
    QPushButton *boton_terminal = nullptr;
    QLabel *estado_terminal = nullptr;
    QLabel *falla_al_leer = nullptr; // what could not be read when the dialog opened, and why
    QLabel *etiqueta_monto = nullptr;
    CampoDinero *monto = nullptr;
    QLabel *linea_cambio = nullptr;
    QPushButton *boton_confirmar = nullptr;
    QPushButton *boton_cancelar = nullptr;

private:
    void cargar_clientes();
    void recalcular();
    void al_cambiar_metodo();
    void pintar_cambio();
    void poner_estado(const QString &texto, const QString &color);
    // From inside a failed read's handler: the failure joins the dialog's warning line.
    void anotar_falla(const QString &que);

    Database &db_;
    EmpleadoGetter empleado_getter_;
};
