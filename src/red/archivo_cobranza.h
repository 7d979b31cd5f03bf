#pragma once
// The documents exchanged with the collections app, as files or over the LAN: the shop's snapshot
// and the app's tray inside a file envelope. The envelope keeps `tipo` and `version` in the open
// and seals the data as a Fernet token under a key stretched from a password (PBKDF2-HMAC-SHA256
// with a random salt); an old tray may come in clear with only a checksum. Also the password the
// owner sets for these files, of which only a salt and a verifier are kept.

#include "nucleo/registro.h"

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

class Database;

namespace sincronizacion {

inline constexpr int ITERACIONES_KDF = 200000;
// A file asking for more is refused before any work: each iteration is the reader's cost.
inline constexpr long long MAX_ITERACIONES_KDF = 1000000;
inline constexpr int LARGO_SAL = 16;
inline constexpr const char *KDF_ARCHIVO = "pbkdf2-sha256";
inline const QString TIPO_FOTO = QStringLiteral("foto_tienda");
inline const QString TIPO_BANDEJA = QStringLiteral("bandeja_cobranza");
inline const QString CONFIG_PASSWORD_SAL = QStringLiteral("cobranza_password_sal");
inline const QString CONFIG_PASSWORD_VERIFICADOR = QStringLiteral("cobranza_password_verificador");

// No document of the app nests deeper than this. Copying, comparing and writing a JSON value recurse
// once per level, so a deeper one from the network or a file is refused as unreadable up front.
inline constexpr int PROFUNDIDAD_MAXIMA = 64;

// The UTF-8 JSON value in [inicio, fin), or nothing when it does not read or nests too deep.
template <typename J> std::optional<J> leer_documento(const char *inicio, const char *fin)
{
    bool hondo = false;
    typename J::parser_callback_t vigilar = [&hondo](int nivel, typename J::parse_event_t, J &) {
        if (nivel > PROFUNDIDAD_MAXIMA)
            hondo = true;
        return !hondo;
    };
    J valor = J::parse(inicio, fin, vigilar, false);
    if (hondo || valor.is_discarded())
        return std::nullopt;
    return valor;
}

// Lower-case hexadecimal SHA-256 of the canonical JSON of `datos`.
QString suma_verificacion(const nlohmann::json &datos);

// The Fernet key (URL-safe Base64 with "=") stretched from the password's UTF-8 bytes.
QString _derivar_llave(const QString &password, const QByteArray &sal,
                       int iteraciones = ITERACIONES_KDF);
// How many keys this process has stretched: each one is a deliberate fraction of a second.
long long derivaciones_de_llave();

bool password_configurada(Database &db);
// Trimmed; fewer than 6 characters are refused. A new salt and verifier replace the old ones.
void configurar_password(Database &db, const QString &password);
// Compared in constant time with the stored verifier; false when none is stored.
bool password_correcta(Database &db, const QString &password);

// The file envelope of `datos`: sealed when a password is given, else in clear with its checksum.
Registro _envolver(const QString &tipo, const nlohmann::json &datos, const QString &password);
bool archivo_cifrado(const nlohmann::json &contenido);
// The data object of an envelope, or an ErrorValidacion with the first check that fails. With
// `solo_cifrado` an envelope in clear is refused once its kind and version are known: over the
// network anyone can compute a checksum, only the password proves where a tray comes from.
nlohmann::json _desenvolver(const nlohmann::json &contenido, const QString &tipo_esperado,
                            const QString &password, bool solo_cifrado = false);
// The sentence of that refusal.
extern const QString BANDEJA_SIN_CIFRAR;

// Whether the tray file at `ruta` is sealed (so the password is asked first).
bool bandeja_viene_cifrada(const QString &ruta);
// The tray data of a file, or of an envelope already in memory, with the same checks.
nlohmann::json leer_bandeja(const QString &ruta, const QString &password);
nlohmann::json desenvolver_bandeja(const nlohmann::json &sobre, const QString &password);

// Writes the envelope as it arrived into `carpeta` (created when missing) as
// "entrega_<YYYYMMDD_HHMMSS>.json", or "_2", "_3"… when that name is taken; never over another
// file. Returns the path; throws std::runtime_error when it cannot be written.
QString guardar_entrega_recibida(const Registro &sobre, const QString &carpeta);

// "foto_tienda_<YYYYMMDD_HHMM>.json".
QString nombre_archivo_foto();

} // namespace sincronizacion
