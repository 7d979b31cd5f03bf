#pragma once
// The wait for a card charge on the terminal, and one whole charge as the payment dialog runs it.
//
// The provider is asked every two seconds whether the customer has paid, each query only after
// the previous one answered, without limit; the queries run off the interface thread, so the
// window keeps repainting and "Cancelar cobro" answers meanwhile. Cancelling by the button, Esc
// or the close box asks the provider to cancel (after the query under way, if any, has answered:
// a charge that query reports paid stays paid). A cancellation the provider does not confirm
// ends as `cancelacion_incierta`: the customer may have paid.

#include "caja/http_terminal.h"
#include "nucleo/registro.h"
#include "qt_ui/kit/marco_dialogo_qt.h"

#include <QString>
#include <QTimer>
#include <optional>

class CobradorTerminal;
class QLabel;
class QPushButton;

class DialogoEsperandoCobro : public DialogoConMarco
{
    Q_OBJECT
public:
    static constexpr int MS_ENTRE_CONSULTAS = 2000;
    static constexpr int MS_TRAS_ERROR = 3000;

    // `proveedor` "stripe" or anything else for Mercado Pago; `identificador` the reader (Stripe)
    // or the order (Mercado Pago); `credencial` the secret key or the access token.
    DialogoEsperandoCobro(QWidget *padre, const QString &proveedor, const QString &credencial,
                          const QString &identificador, double monto, EnlacePrueba enlace = {});

    // Read after exec(): paid or not (nothing before the end), the detail word of a non-payment,
    // the last answer a successful query gave.
    std::optional<bool> resultado;
    QString detalle_error;
    std::optional<Registro> respuesta_final;

    QLabel *subtitulo = nullptr;
    QLabel *estado = nullptr;
    QPushButton *boton_cancelar = nullptr;

    // Cancellation by the button, Esc and the close box.
    void reject() override;

protected:
    void showEvent(QShowEvent *evento) override;

private:
    void consultar();
    void cancelar();
    void terminar(bool pagado, const QString &detalle);
    // Reads a successful answer: true when it ended the wait.
    bool leer(const Registro &respuesta);

    QString proveedor_, credencial_, identificador_;
    EnlacePrueba enlace_;
    QTimer reloj_;
    bool arrancado_ = false;
    bool ocupado_ = false;       // a request is under way
    bool cancelar_luego_ = false; // cancel once the query under way has answered
    bool terminado_ = false;

public:
    // Only tests shorten the pauses.
    int ms_entre_consultas = MS_ENTRE_CONSULTAS;
    int ms_tras_error = MS_TRAS_ERROR;
};

struct CobroEnTerminal
{
    bool pagado = false;
    qint64 cobro_id = 0; // the log row; 0 when the charge could not start
    QString estado;      // the final word of the row
    QString error;       // why it could not start (logged), or why its row could not be written
                         // (then the charge was cancelled on the terminal, see `estado`)
};

// One charge of `total` for a cart of `lineas` lines: start, the `pendiente` row, the wait, the
// final word. `padre` is disabled while the charge is being started. When `pagado`, the caller
// records the sale and then calls cobrador.anotar_venta(cobro_id, sale); on `cancelacion_incierta`
// it tells the cashier to check the provider's account before charging again. When the
// `pendiente` row cannot be written, no wait opens: the charge is cancelled on the terminal and
// `error` says so (cobro_id stays 0).
// `antes_de_esperar` (tests) receives the wait dialog before it opens.
CobroEnTerminal cobrar_en_terminal(QWidget *padre, CobradorTerminal &cobrador, double total,
                                   int lineas,
                                   const std::function<void(DialogoEsperandoCobro &)> &antes_de_esperar = {});
