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

QString CobradorTerminal::clave_idempotencia(double monto)
{
    if (clave_.isEmpty() || !monto_de_clave_ || *monto_de_clave_ != monto) {
        clave_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
        monto_de_clave_ = monto;
    }
    return clave_;
}

void CobradorTerminal::anotar_error(double monto, const QString &mensaje, const QString &order_id)
{
    ultimo_error = mensaje;
    db_.registrar_cobro_terminal(QString::fromLatin1(cobros_comun::ESTADO_ERROR), proveedor(), monto,
                                 std::nullopt, order_id, terminal_id(), QString(), mensaje,
                                 empleado_getter_ ? empleado_getter_() : QString());
}

std::optional<std::pair<QString, Registro>> CobradorTerminal::iniciar(double monto,
                                                                      const QString &descripcion)
{
    ultimo_error.clear();
    if (iniciando_) {
        ultimo_error = QStringLiteral("Ya se está enviando un cobro a la terminal; espera su respuesta.");
        return std::nullopt;
    }
    iniciando_ = true;
    struct Fin
    {
        bool &b;
        ~Fin() { b = false; }
    } fin{iniciando_};

    const QString clave = clave_idempotencia(monto);
    const EnlacePrueba enlace = enlace_;
    if (!es_stripe()) {
        const QString token = cfg("mp_access_token"), terminal = cfg("mp_terminal_id");
        const RespuestaTerminal r = sin_congelar([=] {
            return terminal_mercadopago::crear_cobro(token, terminal, monto, QString(), descripcion,
                                                     clave, enlace);
        });
        if (!r.ok) {
            // Only a creation that got no answer may have been carried out: keep its key.
            if (!r.sin_respuesta)
                clave_.clear();
            anotar_error(monto, r.error(), QString());
            return std::nullopt;
        }
        return std::make_pair(texto_de(r.datos, "id"), r.datos);
    }

    const QString key = cfg("stripe_secret_key"), reader = cfg("stripe_reader_id");
    const RespuestaTerminal pi = sin_congelar([=] {
        return terminal_stripe::crear_payment_intent(key, monto, QStringLiteral("mxn"), descripcion,
                                                     clave, enlace);
    });
    if (!pi.ok) {
        if (!pi.sin_respuesta)
            clave_.clear();
        anotar_error(monto, pi.error(), QString());
        return std::nullopt;
    }
    const QString pi_id = texto_de(pi.datos, "id");
    const RespuestaTerminal envio = sin_congelar(
        [=] { return terminal_stripe::enviar_cobro_a_reader(key, reader, pi_id, enlace); });
    if (!envio.ok) {
        // The PaymentIntent exists and was not paid: the next attempt makes a fresh one.
        clave_.clear();
        anotar_error(monto, envio.error(), pi_id);
        return std::nullopt;
    }
    return std::make_pair(pi_id, envio.datos);
}

qint64 CobradorTerminal::anotar_pendiente(double monto, const QString &identificador,
                                          const Registro &respuesta)
{
    return db_.registrar_cobro_terminal(QString::fromLatin1(cobros_comun::ESTADO_PENDIENTE),
                                        proveedor(), monto, std::nullopt, identificador,
                                        terminal_id(), de_std(respuesta.dump()), QString(),
                                        empleado_getter_ ? empleado_getter_() : QString());
}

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
    if (pagado)
        palabra = QString::fromLatin1(cobros_comun::ESTADO_APROBADO);
    else if (!detalle.isEmpty())
        palabra = detalle;
    else
        palabra = QString::fromLatin1(cobros_comun::ESTADO_RECHAZADO);
    const QString respuesta = respuesta_final ? de_std(respuesta_final->dump()) : QStringLiteral("{}");
    db_.actualizar_cobro_terminal(cobro_id, palabra, std::nullopt, respuesta);
    // An unconfirmed cancellation may have been paid: the same key lets the provider recognise
    // the order instead of charging again. Every other end is final.
    if (palabra != QLatin1String(cobros_comun::ESTADO_CANCELACION_INCIERTA))
        clave_.clear();
    return palabra;
}

bool CobradorTerminal::cancelar_en_terminal(const QString &identificador)
{
    const auto [credencial, seguido] = credencial_y_seguimiento(identificador);
    const bool stripe = es_stripe();
    const EnlacePrueba enlace = enlace_;
    const RespuestaTerminal r = sin_congelar([=, credencial = credencial, seguido = seguido] {
        return stripe ? terminal_stripe::cancelar_accion_reader(credencial, seguido, enlace)
                      : terminal_mercadopago::cancelar_cobro(credencial, seguido, enlace);
    });
    if (r.ok)
        clave_.clear();
    return r.ok;
}

void CobradorTerminal::anotar_venta(qint64 cobro_id, qint64 venta_id)
{
    db_.actualizar_cobro_terminal(cobro_id, QString::fromLatin1(cobros_comun::ESTADO_APROBADO),
                                  venta_id);
}
