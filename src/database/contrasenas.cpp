/*
 * Derives a salted password hash, and checks a password by deriving it again with the salt cut
 * from the stored text and comparing both whole texts. The two paths share one derivation, so
 * changing the iterations or the hash size makes passwords stored earlier stop matching.
 */
#include "database/contrasenas.h"

#include <QByteArray>
#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace {

// Hexadecimal digits of either case, in pairs; the empty text counts as an empty salt.
bool es_hexadecimal(const QString &texto)
{
    if (texto.size() % 2 != 0)
        return false;
    for (QChar c : texto) {
        const char16_t u = c.unicode();
        const bool digito =
            (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!digito)
            return false;
    }
    return true;
}

} // namespace

QString _hash_password(const QString &password, const QString &salt_hex)
{
    QByteArray sal;
    if (salt_hex.isEmpty()) {
        sal.resize(BYTES_SAL_PASSWORD);
        if (RAND_bytes(reinterpret_cast<unsigned char *>(sal.data()), BYTES_SAL_PASSWORD) != 1)
            throw std::runtime_error("No se pudo obtener una sal aleatoria para la contraseña.");
    } else {
        // QByteArray::fromHex skips invalid characters silently, so without this test a damaged
        // salt would become a different one.
        if (!es_hexadecimal(salt_hex))
            throw std::invalid_argument("La sal de la contraseña no es hexadecimal.");
        sal = QByteArray::fromHex(salt_hex.toLatin1());
    }

    const QByteArray clave = password.toUtf8();
    unsigned char hash[BYTES_HASH_PASSWORD];
    if (PKCS5_PBKDF2_HMAC(clave.constData(), int(clave.size()),
                          reinterpret_cast<const unsigned char *>(sal.constData()), int(sal.size()),
                          ITERACIONES_PASSWORD, EVP_sha256(), BYTES_HASH_PASSWORD, hash) != 1)
        throw std::runtime_error("No se pudo calcular el hash de la contraseña.");

    const QByteArray hash_hex =
        QByteArray(reinterpret_cast<const char *>(hash), BYTES_HASH_PASSWORD).toHex();
    // Unlike a plain memset, this wipe of the raw hash is not optimised away.
    OPENSSL_cleanse(hash, sizeof hash);
    return QString::fromLatin1(sal.toHex()) + QLatin1Char('$') + QString::fromLatin1(hash_hex);
}

bool _verificar_password(const QString &password, const QString &hash_guardado)
{
    const QStringList partes = hash_guardado.split(QLatin1Char('$'));
    // An empty salt, as in "$" plus 64 digits, passes here; a random salt is then drawn, and 97
    // characters against 65 fail the size test.
    if (partes.size() != 2 || !es_hexadecimal(partes[0]))
        return false;
    QString calculado;
    try {
        calculado = _hash_password(password, partes[0]);
    } catch (const std::exception &) {
        // A failed derivation reads as a wrong password; the caller gets no error.
        return false;
    }
    const QByteArray a = calculado.toUtf8();
    const QByteArray b = hash_guardado.toUtf8();
    // CRYPTO_memcmp reads the same length from both buffers, so unequal sizes must leave first.
    if (a.size() != b.size())
        return false;
    return CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}
