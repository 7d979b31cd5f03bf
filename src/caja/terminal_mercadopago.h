#pragma once
// Mercado Pago Point through its orders API: list the account's terminals, create an order on a
// terminal, query and cancel it. Every call blocks until the answer or the time-out, returns its
// result and never throws; there are no retries here. The access token travels only in the
// Authorization header.

#include "caja/cobros_comun.h"
#include "caja/http_terminal.h"

namespace terminal_mercadopago {

inline constexpr const char *URL_BASE = "https://api.mercadopago.com";
inline constexpr const char *EXPIRACION_DEFAULT = "PT16M";

// data.terminals of the answer (empty when absent). Empty filters are left out.
cobros_comun::ListaTerminal listar_terminales(const QString &token, const QString &store_id = {},
                                              const QString &pos_id = {},
                                              const EnlacePrueba &enlace = {});

// The order of `monto` pesos (sent as a two-decimal text). Without a key a fresh one is sent;
// without a reference or a description, a fresh UUID and the shop's default description.
cobros_comun::RespuestaTerminal crear_cobro(const QString &token, const QString &terminal_id,
                                            double monto, const QString &referencia_externa = {},
                                            const QString &descripcion = {},
                                            const QString &idempotency_key = {},
                                            const EnlacePrueba &enlace = {});

cobros_comun::RespuestaTerminal consultar_cobro(const QString &token, const QString &order_id,
                                                const EnlacePrueba &enlace = {});

cobros_comun::RespuestaTerminal cancelar_cobro(const QString &token, const QString &order_id,
                                               const EnlacePrueba &enlace = {});

cobros_comun::PruebaTerminal probar_credenciales(const QString &token,
                                                 const EnlacePrueba &enlace = {});

// The order's body exactly as it is sent (members in their fixed order).
Registro cuerpo_de_orden(const QString &terminal_id, double monto, const QString &referencia,
                         const QString &descripcion);

} // namespace terminal_mercadopago
