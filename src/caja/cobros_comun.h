#pragma once
// What the card-terminal clients share: the stored terminal settings with their secrets opened,
// whether the chosen provider is complete, the answer of one request, and the charge log's words.
//
// The settings key `config_terminal` holds a JSON object with, in this order: `proveedor`
// ("mercadopago" or "stripe"), `mp_access_token` (protected), `mp_store_id`, `mp_pos_id`,
// `mp_terminal_id`, `stripe_secret_key` (protected), `stripe_location_id`, `stripe_reader_id`.

#include "database/fila.h"
#include "nucleo/registro.h"

#include <QString>
#include <QStringList>
#include <optional>

class Database;
struct EnlacePrueba;
struct PeticionTerminal;

namespace cobros_comun {

inline constexpr const char *CLAVE_CONFIG = "config_terminal";
inline constexpr const char *DESCRIPCION_DEFAULT = "Venta Sistema de Velostra";
// The fields of `config_terminal` in their stored order, and those stored protected.
inline const QStringList CAMPOS_CONFIG = {
    QStringLiteral("proveedor"),          QStringLiteral("mp_access_token"),
    QStringLiteral("mp_store_id"),        QStringLiteral("mp_pos_id"),
    QStringLiteral("mp_terminal_id"),     QStringLiteral("stripe_secret_key"),
    QStringLiteral("stripe_location_id"), QStringLiteral("stripe_reader_id")};
inline const QStringList CAMPOS_CIFRADOS = {QStringLiteral("mp_access_token"),
                                            QStringLiteral("stripe_secret_key")};

// Words of the charge log (`cobros_terminal.estado`).
inline constexpr const char *ESTADO_ERROR = "error";
inline constexpr const char *ESTADO_PENDIENTE = "pendiente";
inline constexpr const char *ESTADO_APROBADO = "aprobado";
inline constexpr const char *ESTADO_CANCELADO = "cancelado_por_usuario";
inline constexpr const char *ESTADO_CANCELACION_INCIERTA = "cancelacion_incierta";
inline constexpr const char *ESTADO_RECHAZADO = "rechazado";

// The answer of a create, query, cancel or register request. On success `datos` is the answer's
// JSON object (empty when it had no body); on failure it is {"error": readable text}.
struct RespuestaTerminal
{
    bool ok = false;
    Registro datos = Registro::object();
    // The service never answered (not reached, cut off, time-out): whether it acted is unknown.
    bool sin_respuesta = false;
    // The service answered a refusal it explains (a 4xx with an error it wrote): it did nothing.
    // Every other failure (no answer, a 5xx, an answer that cannot be read) may come after the
    // service acted.
    bool rechazada = false;

    QString error() const { return texto_de(datos, "error", QStringLiteral("Error desconocido")); }
};

// A list request: `valor` the list (a JSON array), `mensaje` the error text on failure.
struct ListaTerminal
{
    bool ok = false;
    Registro valor = Registro::array();
    QString mensaje;
};

// Credential test: a message for the user either way.
struct PruebaTerminal
{
    bool ok = false;
    QString mensaje;
};

// A failed answer: {"error": texto}.
RespuestaTerminal respuesta_fallida(const QString &texto, bool sin_respuesta = false);

// The one place where the credentials are taken out of what a provider wrote, before it is
// stored, logged or shown: each non-empty secret, and its Base64 forms as they travel in a
// "Basic" header (with and without the colon), become "****". A provider may echo the header it
// was sent in an error text.
QString ocultar_secretos(QString texto, const QStringList &secretos);
// The same over every text of a record, keys included.
Registro ocultar_secretos(const Registro &valor, const QStringList &secretos);

// One piece of a request's path, percent-encoded.
QString en_ruta(const QString &pieza);

// Sends `peticion` and reads the answer: no answer is a failure `sin_respuesta` naming
// `servicio`; a status outside 2xx fails with what `error_de_cuerpo` reads from the body (a 4xx
// it can read is `rechazada`), or "Error HTTP " and the status when it reads nothing; a body
// that is not a JSON object fails too. `credencial` is taken out of every text of the answer.
// Never throws.
RespuestaTerminal enviar_y_leer(
    const PeticionTerminal &peticion, const EnlacePrueba &enlace, const QString &servicio,
    std::optional<QString> (*error_de_cuerpo)(const QByteArray &cuerpo), const QString &credencial);

// The credential test told by a list request: its error, `sin_elementos` for an empty list, or
// `encontrados` followed by each item's `campo` ("?" where it has none).
PruebaTerminal prueba_por_lista(const ListaTerminal &lista, const QString &sin_elementos,
                                const QString &encontrados, const char *campo);

// True when the chosen provider has everything needed to charge.
bool terminal_configurada(const Registro &config);

// The JSON object stored under `clave` (an empty object when absent or unreadable) with each of
// `campos_cifrados` that is not empty opened with descifrar_texto (a value that is not protected
// comes back as stored). Never throws for what is stored; a database failure does.
Registro leer_config_con_secretos(Database &db, const QString &clave,
                                  const QStringList &campos_cifrados = {});

// `config_terminal`, ready to charge with.
Registro cargar_config_terminal(Database &db);

// An approved charge that holds no sale: the customer paid and no sale has the money.
bool es_huerfano(const Fila &cobro);

} // namespace cobros_comun
