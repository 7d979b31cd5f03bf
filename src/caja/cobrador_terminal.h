#pragma once
// Starts card charges on the configured terminal and keeps the charge log. One is made per
// payment dialog: its idempotency key lives as long as that dialog.
//
// One charge, as a caller runs it:
//   1. iniciar(total, descripcion); nothing means stop and show ultimo_error (already logged).
//   2. anotar_pendiente(total, identificador, respuesta) gives the log row.
//   3. credencial_y_seguimiento(identificador) and the waiting dialog with those.
//   4. anotar_final(row, the dialog's outcome) stores the final word and the last answer.
//   5. Once the sale is stored, anotar_venta(row, sale).
//
// The key: a new one for a new amount, and a new one after an attempt that ended for sure without
// payment (a refusal the provider explained, or a definite unpaid end: with the old key the
// provider would replay that ended order and the customer could not try another card). It is
// kept whenever the provider may have acted (no answer, a 5xx, an answer that cannot be read, a
// cancellation not confirmed), so a repeated request can never charge twice.
//
// Stripe takes two requests: once a PaymentIntent may have reached the reader (it was sent, or
// its sending got no sure answer) and until it ended for sure, the next attempt of the same
// amount asks for that PaymentIntent first: paid, it is the charge (pagado_al_iniciar); dropped,
// a new one is made; otherwise the same one goes to the reader again. A second PaymentIntent is
// never made while the first may still be paid.
//
// Nothing a provider wrote is stored or handed on with a configured secret in it
// (cobros_comun::ocultar_secretos).
//
// The requests run off the calling thread (sin_congelar); the log is written on the calling
// thread, which owns the Database.

#include "caja/cobros_comun.h"
#include "caja/http_terminal.h"

#include <QString>
#include <functional>
#include <optional>
#include <utility>

class Database;

class CobradorTerminal
{
public:
    CobradorTerminal(Database &db, Registro config, std::function<QString()> empleado_getter,
                     EnlacePrueba enlace = {});

    QString proveedor() const;
    bool es_stripe() const { return proveedor() == QLatin1String("stripe"); }
    // The Stripe reader or the Mercado Pago terminal.
    QString terminal_id() const;

    QString clave_idempotencia(double monto);

    // Sends the charge to the terminal: (the order or PaymentIntent id, the start answer), or
    // nothing, with the reason in ultimo_error and an `error` row logged. Refuses (nothing,
    // nothing logged) while another start of this object is under way.
    std::optional<std::pair<QString, Registro>> iniciar(double monto, const QString &descripcion);
    // After iniciar: the charge it found was already paid (the answer is the paid PaymentIntent);
    // no wait is needed, the row goes straight to `aprobado`.
    bool pagado_al_iniciar() const { return pagado_al_iniciar_; }

    qint64 anotar_pendiente(double monto, const QString &identificador, const Registro &respuesta);

    // What the wait follows: Stripe (secret key, reader), Mercado Pago (access token, order).
    std::pair<QString, QString> credencial_y_seguimiento(const QString &identificador) const;

    // The end of the wait on row `cobro_id`: "aprobado" when paid, else the detail word, or
    // "rechazado" without one. Stores it with the last answer ("{}" without one); returns it.
    QString anotar_final(qint64 cobro_id, bool pagado, const QString &detalle,
                         const std::optional<Registro> &respuesta_final);

    // Asks the provider to drop the charge `identificador` (the one iniciar returned) before any
    // wait opened; true when the provider confirmed it. Writes nothing to the log.
    bool cancelar_en_terminal(const QString &identificador);

    // The approved charge now holds its sale.
    void anotar_venta(qint64 cobro_id, qint64 venta_id);

    const EnlacePrueba &enlace() const { return enlace_; }
    const Registro &config() const { return config_; }

    QString ultimo_error;

private:
    void anotar_error(double monto, const QString &mensaje, const QString &order_id);
    QString cfg(const char *clave) const { return texto_de(config_, clave); }
    QStringList secretos() const;
    void renovar_clave();
    std::optional<std::pair<QString, Registro>> iniciar_stripe(double monto,
                                                               const QString &descripcion);

    Database &db_;
    Registro config_;
    std::function<QString()> empleado_getter_;
    EnlacePrueba enlace_;
    QString clave_;
    std::optional<double> monto_de_clave_;
    // Stripe: the PaymentIntent the reader may hold and that has not ended for sure.
    QString pi_incierto_;
    bool pagado_al_iniciar_ = false;
    bool iniciando_ = false;
};
