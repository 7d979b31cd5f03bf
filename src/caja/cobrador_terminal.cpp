/*
 * Starts a card charge through Mercado Pago or Stripe, logs how it went and decides after each
 * answer whether the next attempt repeats the same charge or begins another. That decision lives
 * in the key, its amount and the uncertain PaymentIntent, which starting, finishing and cancelling
 * all change. Mercado Pago needs one request to start; Stripe first creates or recovers a
 * PaymentIntent and then sends it to the reader. Requests work on local copies, and members and
 * log rows are touched once the answer is back.
 */
#include "caja/cobrador_terminal.h"

#include "caja/terminal_mercadopago.h"
#include "caja/terminal_stripe.h"
#include "database/database.h"
#include "nucleo/sin_congelar.h"

#include <QUuid>

using cobros_comun::RespuestaTerminal;

CobradorTerminal::CobradorTerminal(Database &db, Registro config,
                                   std::function<QString()> empleado_getter, EnlacePrueba enlace)
    : db_(db), config_(std::move(config)), empleado_getter_(std::move(empleado_getter)),
      enlace_(std::move(enlace))
{
    // With an empty object in place of null or another type, settings read as absent and the
    // provider falls back to its default.
    if (!config_.is_object())
        config_ = Registro::object();
}

QString CobradorTerminal::proveedor() const
{
    const QString p = cfg("proveedor");
    return p.isEmpty() ? QStringLiteral("mercadopago") : p;
}

QString CobradorTerminal::terminal_id() const
{
    return es_stripe() ? cfg("stripe_reader_id") : cfg("mp_terminal_id");
}

// Both providers' credentials are listed whichever one is active, so a leftover setting of the
// other is masked too.
QStringList CobradorTerminal::secretos() const
{
    return {cfg("mp_access_token"), cfg("stripe_secret_key")};
}

QString CobradorTerminal::clave_idempotencia(double monto)
{
    // The amounts are compared exactly. A try at 150.00 and its retry share one key; 180.00
    // afterwards, or a key emptied by renovar_clave, draws a new one.
    if (clave_.isEmpty() || !monto_de_clave_ || *monto_de_clave_ != monto) {
        clave_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
        monto_de_clave_ = monto;
        pi_incierto_.clear(); // it belonged to the old key's attempt
    }
    return clave_;
}

// Only empties the key; the next clave_idempotencia call creates the replacement. The remembered
// amount can stay because the empty key is tested first.
void CobradorTerminal::renovar_clave()
{
    clave_.clear();
    pi_incierto_.clear();
}

void CobradorTerminal::anotar_error(double monto, const QString &mensaje, const QString &order_id)
{
    // Masked once for both uses: the message shown to the cashier and the log row.
    ultimo_error = cobros_comun::ocultar_secretos(mensaje, secretos());
    db_.registrar_cobro_terminal(QString::fromLatin1(cobros_comun::ESTADO_ERROR), proveedor(), monto,
                                 std::nullopt, order_id, terminal_id(), QString(), ultimo_error,
                                 empleado_getter_ ? empleado_getter_() : QString());
}

std::optional<std::pair<QString, Registro>> CobradorTerminal::iniciar(double monto,
                                                                      const QString &descripcion)
{
    ultimo_error.clear();
    pagado_al_iniciar_ = false;
    if (iniciando_) {
        ultimo_error = QStringLiteral("Ya se está enviando un cobro a la terminal; espera su respuesta.");
        return std::nullopt;
    }
    iniciando_ = true;
    // Clears the flag on every way out, exceptions included. It is declared after the check above,
    // so a refused second call does not release the first one's flag.
    struct Fin
    {
        bool &b;
        ~Fin() { b = false; }
    } fin{iniciando_};

    if (es_stripe())
        return iniciar_stripe(monto, descripcion);

    const QString clave = clave_idempotencia(monto);
    // Local copies let the lambda capture values; naming members inside it would capture this and
    // read the object from the other thread.
    const EnlacePrueba enlace = enlace_;
    const QString token = cfg("mp_access_token"), terminal = cfg("mp_terminal_id");
    const RespuestaTerminal r = sin_congelar([=] {
        return terminal_mercadopago::crear_cobro(token, terminal, monto, QString(), descripcion,
                                                 clave, enlace);
    });
    if (!r.ok) {
        // Only a refusal the provider explained proves that no order was made.
        if (r.rechazada)
            renovar_clave();
        anotar_error(monto, r.error(), QString());
        return std::nullopt;
    }
    const QString id = texto_de(r.datos, "id");
    if (id.isEmpty()) {
        // Made or not, an order without its number cannot be followed: the same key asks again.
        anotar_error(monto, QStringLiteral("Mercado Pago no devolvió el número de la orden."), QString());
        return std::nullopt;
    }
    return std::make_pair(id, r.datos);
}

std::optional<std::pair<QString, Registro>>
CobradorTerminal::iniciar_stripe(double monto, const QString &descripcion)
{
    // Called for its side effect: a changed amount clears pi_incierto_ before it is read below.
    // Without this, a PaymentIntent made for the old amount could be resumed for the new one.
    clave_idempotencia(monto);
    const EnlacePrueba enlace = enlace_;
    const QString key = cfg("stripe_secret_key"), reader = cfg("stripe_reader_id");
    QString pi_id = pi_incierto_;
    if (!pi_id.isEmpty()) {
        const RespuestaTerminal q = sin_congelar(
            [=] { return terminal_stripe::consultar_payment_intent(key, pi_id, enlace); });
        // Without an answer nothing is cleared, so the next attempt asks about the same
        // PaymentIntent again and no second one is created meanwhile.
        if (!q.ok) {
            anotar_error(monto,
                         QStringLiteral("No se pudo saber si el cobro anterior ya se pagó: ") + q.error(),
                         pi_id);
            return std::nullopt;
        }
        const QString estado = texto_de(q.datos, "status");
        // Already paid, so nothing goes to the reader. The key is left for anotar_final to renew
        // when the charge is closed.
        if (estado == QLatin1String("succeeded")) {
            pi_incierto_.clear();
            pagado_al_iniciar_ = true;
            return std::make_pair(pi_id, q.datos);
        }
        // Any status other than these two leaves pi_id filled, which skips the creation below and
        // sends the same PaymentIntent to the reader again.
        if (estado == QLatin1String("canceled")) {
            // Dropped unpaid: this attempt is a charge of its own.
            renovar_clave();
            pi_id.clear();
        }
    }
    if (pi_id.isEmpty()) {
        // Asked again because the cancelled case above emptied the key; with no PaymentIntent
        // pending it returns the one already set.
        const QString clave = clave_idempotencia(monto);
        const RespuestaTerminal pi = sin_congelar([=] {
            return terminal_stripe::crear_payment_intent(key, monto, QStringLiteral("mxn"),
                                                         descripcion, clave, enlace);
        });
        if (!pi.ok) {
            // An unexplained failure keeps the key, so if Stripe did create the PaymentIntent, the
            // retry gets that one back and not a second.
            if (pi.rechazada)
                renovar_clave();
            anotar_error(monto, pi.error(), QString());
            return std::nullopt;
        }
        pi_id = texto_de(pi.datos, "id");
        if (pi_id.isEmpty()) {
            anotar_error(monto, QStringLiteral("Stripe no devolvió el número del cobro."), QString());
            return std::nullopt;
        }
    }
    const RespuestaTerminal envio = sin_congelar(
        [=] { return terminal_stripe::enviar_cobro_a_reader(key, reader, pi_id, enlace); });
    if (!envio.ok) {
        // On a first send pi_incierto_ is empty, so an explained refusal drops the PaymentIntent.
        // On a resend both ids are equal, and a refusal then says nothing about the earlier send,
        // so it stays uncertain.
        if (envio.rechazada && pi_id != pi_incierto_) {
            // The reader refused the PaymentIntent: it is never paid; the next attempt makes a
            // fresh one.
            renovar_clave();
        } else {
            // The reader may hold it (or still holds it from the send before).
            pi_incierto_ = pi_id;
        }
        anotar_error(monto, envio.error(), pi_id);
        return std::nullopt;
    }
    // On the reader now: until the wait ends it for sure, the next attempt asks for it first.
    pi_incierto_ = pi_id;
    return std::make_pair(pi_id, envio.datos);
}

// The returned row id is what anotar_final and anotar_venta need later to update this same row.
qint64 CobradorTerminal::anotar_pendiente(double monto, const QString &identificador,
                                          const Registro &respuesta)
{
    return db_.registrar_cobro_terminal(QString::fromLatin1(cobros_comun::ESTADO_PENDIENTE),
                                        proveedor(), monto, std::nullopt, identificador,
                                        terminal_id(),
                                        de_std(cobros_comun::ocultar_secretos(respuesta, secretos()).dump()),
                                        QString(),
                                        empleado_getter_ ? empleado_getter_() : QString());
}

// Stripe is followed through its reader, so the identifier goes unused there; Mercado Pago is
// followed through the order itself.
std::pair<QString, QString> CobradorTerminal::credencial_y_seguimiento(const QString &identificador) const
{
    if (es_stripe())
        return {cfg("stripe_secret_key"), cfg("stripe_reader_id")};
    return {cfg("mp_access_token"), identificador};
}

QString CobradorTerminal::anotar_final(qint64 cobro_id, bool pagado, const QString &detalle,
                                       const std::optional<Registro> &respuesta_final)
{
    QString palabra;
    // Payment wins over any detail: paid with a detail word is still stored as approved, and
    // unpaid with an empty detail becomes rejected.
    if (pagado)
        palabra = QString::fromLatin1(cobros_comun::ESTADO_APROBADO);
    else if (!detalle.isEmpty())
        palabra = cobros_comun::ocultar_secretos(detalle, secretos()); // the reader's own words
    else
        palabra = QString::fromLatin1(cobros_comun::ESTADO_RECHAZADO);
    const QString respuesta =
        respuesta_final ? de_std(cobros_comun::ocultar_secretos(*respuesta_final, secretos()).dump())
                        : QStringLiteral("{}");
    db_.actualizar_cobro_terminal(cobro_id, palabra, std::nullopt, respuesta);
    // An unconfirmed cancellation may have been paid: the same key lets the provider recognise
    // the order instead of charging again. Every other end is final.
    if (palabra != QLatin1String(cobros_comun::ESTADO_CANCELACION_INCIERTA))
        renovar_clave();
    return palabra;
}

bool CobradorTerminal::cancelar_en_terminal(const QString &identificador)
{
    const auto [credencial, seguido] = credencial_y_seguimiento(identificador);
    const bool stripe = es_stripe();
    const EnlacePrueba enlace = enlace_;
    // Structured bindings cannot be captured by a plain [=] in C++17, so they are copied into
    // named captures.
    const RespuestaTerminal r = sin_congelar([=, credencial = credencial, seguido = seguido] {
        return stripe ? terminal_stripe::cancelar_accion_reader(credencial, seguido, enlace)
                      : terminal_mercadopago::cancelar_cobro(credencial, seguido, enlace);
    });
    // An unconfirmed cancellation leaves the key and the uncertain PaymentIntent in place, since
    // the customer may still pay.
    if (r.ok)
        renovar_clave();
    return r.ok;
}

void CobradorTerminal::anotar_venta(qint64 cobro_id, qint64 venta_id)
{
    // The update takes a state along with the sale, so the approved word is passed again here.
    db_.actualizar_cobro_terminal(cobro_id, QString::fromLatin1(cobros_comun::ESTADO_APROBADO),
                                  venta_id);
}
