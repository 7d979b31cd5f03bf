#pragma once
// The envelope of every message between the shop's computer and its devices on the LAN: a small
// JSON object whose payload travels as a Fernet token under a key derived from a pairing key.
// One implementation serves the shop server and register client (their sentences) and the phone
// server (its own sentences, `TEXTOS_MOVIL`).

#include "nucleo/errores.h"
#include "nucleo/registro.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <string>

namespace sincronizacion {

inline constexpr int VERSION_FORMATO = 1;
inline constexpr const char *KDF_SESION = "sha256-directo";

// The sentences of the five refusals, in the order they are tested.
struct TextosSobre
{
    QString falta_clave;
    QString no_es_sobre;
    QString otra_vinculacion;
    QString no_descifra;
    QString no_se_entiende;
};
extern const TextosSobre TEXTOS_SESION;
extern const TextosSobre TEXTOS_MOVIL;

// The canonical JSON text of a value: members sorted by code point, no whitespace, non-ASCII
// written as itself, only '"', '\\' and control characters escaped; numbers in their shortest
// form ("1.0" for a whole float). UTF-8.
std::string _canonico(const nlohmann::json &datos);

// The derived key of a pairing key: URL-safe Base64 (with "=") of SHA-256 of its UTF-8 bytes.
// An empty key is refused with the texts' first sentence.
QString llave_de_sesion(const QString &clave, const TextosSobre &textos = TEXTOS_SESION);

// The envelope {tipo, version, cifrado: {kdf}, carga} of the payload object `datos`.
Registro envolver_con_llave(const QString &tipo, const nlohmann::json &datos,
                            const QString &llave);

// A payload nested deeper than any message of the devices: unreadable, so the servers answer it
// as a request they do not understand, not as an envelope of another pairing.
class ErrorDemasiadoHondo : public ErrorValidacion
{
public:
    using ErrorValidacion::ErrorValidacion;
};

// The payload object of a parsed envelope; throws ErrorValidacion with the first refusal that
// applies (ErrorDemasiadoHondo for a payload nested too deep). `tipo` and `version` are not looked at and the token's age is not tested.
nlohmann::json abrir_con_llave(const nlohmann::json &sobre, const QString &llave,
                               const TextosSobre &textos = TEXTOS_SESION);

} // namespace sincronizacion
