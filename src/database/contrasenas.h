#pragma once
// Stored form of an employee's password: "<salt>$<hash>", the salt 16 random bytes and the hash
// PBKDF2-HMAC-SHA256 of the password's UTF-8 bytes (100,000 iterations, 32 bytes), both in
// lower-case hexadecimal: 32 + 1 + 64 = 97 characters. The password itself is never kept.

#include <QString>

inline constexpr int ITERACIONES_PASSWORD = 100000;
inline constexpr int BYTES_SAL_PASSWORD = 16;
inline constexpr int BYTES_HASH_PASSWORD = 32;
inline constexpr int LARGO_PASSWORD_GUARDADA = 2 * BYTES_SAL_PASSWORD + 1 + 2 * BYTES_HASH_PASSWORD;

// The stored form of `password`. Without `salt_hex` (null or empty) a new random salt is drawn
// from the operating system; with it, that salt is reused, which is how a password is checked.
// Throws std::invalid_argument when `salt_hex` is not hexadecimal, std::runtime_error when the
// random source or the key derivation fails.
QString _hash_password(const QString &password, const QString &salt_hex = QString());

// True when `password` matches the stored form. A stored text that is not "<hex>$<hash>" never
// matches. The comparison takes the same time wherever the texts differ.
bool _verificar_password(const QString &password, const QString &hash_guardado);
