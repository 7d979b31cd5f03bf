#pragma once
// Fernet tokens (the published format: version byte 0x80, creation time, 128-bit IV,
// AES-128-CBC with PKCS#7 fill, HMAC-SHA256 over all of it, URL-safe Base64 with "=").
// The key is the URL-safe Base64 text of 32 bytes: the first 16 sign, the last 16 encrypt.

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace fernet {

// URL-safe Base64 with its trailing "=", and its strict reader: only that alphabet, length a
// multiple of four, "=" only at the end and only as the encoder writes it.
QByteArray base64_url(const QByteArray &datos, bool con_relleno = true);
std::optional<QByteArray> leer_base64_url_estricto(const QByteArray &texto);

// The token of `mensaje` under `llave`, created at `tiempo` (seconds since 1970) with a fresh
// random IV; nothing when the key is not 32 bytes of URL-safe Base64 or the cipher fails.
std::optional<QByteArray> cifrar(const QByteArray &llave, const QByteArray &mensaje,
                                 std::int64_t tiempo);

// The message inside `token`, checking version, lengths and the HMAC (in constant time, before
// anything is decrypted) and the fill; the creation time is not looked at. Nothing on any
// failure.
std::optional<QByteArray> descifrar(const QByteArray &llave, const QByteArray &token);

} // namespace fernet
