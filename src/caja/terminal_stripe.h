#pragma once
// Stripe Terminal through its server-driven REST API: Locations, readers, PaymentIntents sent to
// a reader, the reader's state and the cancellation of its action. Every call blocks until the
// answer or the time-out, returns its result and never throws; there are no retries here. The
// secret key travels only in the Authorization header (basic authentication, empty password).

#include "caja/cobros_comun.h"
#include "caja/http_terminal.h"

#include <QByteArray>

namespace terminal_stripe {

inline constexpr const char *URL_BASE = "https://api.stripe.com/v1";

cobros_comun::RespuestaTerminal crear_location(const QString &key, const QString &nombre,
                                               const QString &calle, const QString &ciudad,
                                               const QString &estado, const QString &codigo_postal,
                                               const QString &pais = QStringLiteral("MX"),
                                               const EnlacePrueba &enlace = {});
cobros_comun::ListaTerminal listar_locations(const QString &key, const EnlacePrueba &enlace = {});
cobros_comun::RespuestaTerminal registrar_reader(const QString &key,
                                                 const QString &registration_code,
                                                 const QString &location_id,
                                                 const QString &etiqueta = {},
                                                 const EnlacePrueba &enlace = {});
// Without a Location: every reader of the account.
cobros_comun::ListaTerminal listar_readers(const QString &key, const QString &location_id = {},
                                           const EnlacePrueba &enlace = {});
// `monto` pesos, sent as whole cents. The Idempotency-Key header only when a key is given.
cobros_comun::RespuestaTerminal crear_payment_intent(const QString &key, double monto,
                                                     const QString &moneda = QStringLiteral("mxn"),
                                                     const QString &descripcion = {},
                                                     const QString &idempotency_key = {},
                                                     const EnlacePrueba &enlace = {});
cobros_comun::RespuestaTerminal enviar_cobro_a_reader(const QString &key, const QString &reader_id,
                                                      const QString &payment_intent_id,
                                                      const EnlacePrueba &enlace = {});
// The PaymentIntent as it stands now (`status` "succeeded" once paid, "canceled" once dropped).
cobros_comun::RespuestaTerminal consultar_payment_intent(const QString &key,
                                                         const QString &payment_intent_id,
                                                         const EnlacePrueba &enlace = {});
cobros_comun::RespuestaTerminal consultar_reader(const QString &key, const QString &reader_id,
                                                 const EnlacePrueba &enlace = {});
cobros_comun::RespuestaTerminal cancelar_accion_reader(const QString &key,
                                                       const QString &reader_id,
                                                       const EnlacePrueba &enlace = {});
cobros_comun::PruebaTerminal probar_credenciales(const QString &key,
                                                 const EnlacePrueba &enlace = {});

// Whole cents of an amount in pesos: the exact value times 100, halves to the even neighbour.
qint64 centavos_de(double monto);

// The fields flattened (nested records as parent[child], lists as key[] once per item, nulls
// left out) and form-encoded in their order.
QByteArray codificar_campos(const Registro &campos);

} // namespace terminal_stripe
