/*
 * Seals byte strings into Fernet tokens and opens them again. Both directions split the key into a
 * signing half and an encryption half. cifrar encrypts, puts the header in front, signs the whole
 * and encodes it; descifrar decodes, checks length, version and signature, and only then decrypts.
 * Each failure gives nullopt without telling which step refused. The time is written into the
 * token and covered by the signature, but descifrar does not judge its age.
 */
#include "nucleo/fernet.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <memory>

namespace fernet {
namespace {

constexpr unsigned char VERSION = 0x80;
constexpr int LARGO_IV = 16;
constexpr int LARGO_HMAC = 32;
// Version, time and IV: 1 + 8 + 16 = 25, so the IV starts at byte 9 and the ciphertext at byte 25.
constexpr int CABECERA = 1 + 8 + LARGO_IV;

struct Llaves
{
    QByteArray firma;
    QByteArray cifrado;
};

// The key arrives as base64url text of exactly 32 bytes. The first 16 sign and the last 16
// encrypt; swapping them would make existing tokens unreadable.
std::optional<Llaves> partir_llave(const QByteArray &llave)
{
    const auto bytes = leer_base64_url_estricto(llave);
    if (!bytes || bytes->size() != 32)
        return std::nullopt;
    return Llaves{bytes->left(16), bytes->mid(16)};
}

// Gives an empty array on failure. Both callers compare the size with LARGO_HMAC, so a failed HMAC
// is never taken for a signature.
QByteArray hmac_sha256(const QByteArray &llave, const QByteArray &datos)
{
    unsigned char salida[EVP_MAX_MD_SIZE];
    unsigned int largo = 0;
    if (!HMAC(EVP_sha256(), llave.constData(), llave.size(),
              reinterpret_cast<const unsigned char *>(datos.constData()), datos.size(), salida,
              &largo))
        return {};
    return QByteArray(reinterpret_cast<const char *>(salida), int(largo));
}

using Contexto = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Runs both directions through one EVP path. OpenSSL receives bare pointers and reads 16 bytes
// from each, so the key and the IV must have that length.
std::optional<QByteArray> aes_cbc(bool cifrar, const QByteArray &llave, const QByteArray &iv,
                                  const QByteArray &entrada)
{
    Contexto ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        return std::nullopt;
    const auto *k = reinterpret_cast<const unsigned char *>(llave.constData());
    const auto *v = reinterpret_cast<const unsigned char *>(iv.constData());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, k, v, cifrar ? 1 : 0) != 1)
        return std::nullopt;
    // Padding adds 1 to 16 bytes when encrypting, so 16 bytes of input become 32; the extra block
    // leaves room for it.
    QByteArray salida(entrada.size() + 16, Qt::Uninitialized);
    int escrito = 0, final_ = 0;
    auto *s = reinterpret_cast<unsigned char *>(salida.data());
    if (EVP_CipherUpdate(ctx.get(), s, &escrito,
                         reinterpret_cast<const unsigned char *>(entrada.constData()),
                         entrada.size())
        != 1)
        return std::nullopt;
    // Writes the last block after what Update produced. When decrypting, this is where bad padding
    // is refused.
    if (EVP_CipherFinal_ex(ctx.get(), s + escrito, &final_) != 1)
        return std::nullopt;
    salida.resize(escrito + final_);
    return salida;
}

} // namespace

// Text written without padding may not read back: 32 bytes give 44 characters with it and 43
// without, and leer_base64_url_estricto refuses lengths that are not multiples of 4.
QByteArray base64_url(const QByteArray &datos, bool con_relleno)
{
    QByteArray::Base64Options opciones = QByteArray::Base64UrlEncoding;
    if (!con_relleno)
        opciones |= QByteArray::OmitTrailingEquals;
    return datos.toBase64(opciones);
}

std::optional<QByteArray> leer_base64_url_estricto(const QByteArray &texto)
{
    if (texto.isEmpty() || texto.size() % 4 != 0)
        return std::nullopt;
    for (int i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        const bool alfabeto = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
                              || (c >= '0' && c <= '9') || c == '-' || c == '_';
        // Padding may stand only in the last two places. "AB=C" still passes here, but the
        // comparison with the re-encoded text stops it.
        if (!alfabeto && !(c == '=' && i >= texto.size() - 2))
            return std::nullopt;
    }
    const auto resultado = QByteArray::fromBase64Encoding(
        texto, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!resultado)
        return std::nullopt;
    // Only the text the encoder writes for these bytes (no stray bits in the last character).
    if (base64_url(*resultado) != texto)
        return std::nullopt;
    return *resultado;
}

std::optional<QByteArray> cifrar(const QByteArray &llave, const QByteArray &mensaje,
                                 std::int64_t tiempo)
{
    const auto llaves = partir_llave(llave);
    if (!llaves)
        return std::nullopt;
    // A fresh random IV for each token makes the same message encrypt differently every time.
    QByteArray iv(LARGO_IV, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(iv.data()), LARGO_IV) != 1)
        return std::nullopt;
    const auto cifrado = aes_cbc(true, llaves->cifrado, iv, mensaje);
    if (!cifrado)
        return std::nullopt;
    QByteArray token;
    token.reserve(CABECERA + cifrado->size() + LARGO_HMAC);
    token.append(char(VERSION));
    // Most significant byte first: a time of 258 ends in the bytes 1 and 2. The unsigned cast
    // keeps the shifts well defined for negative times.
    for (int i = 7; i >= 0; --i)
        token.append(char((std::uint64_t(tiempo) >> (8 * i)) & 0xff));
    token.append(iv);
    token.append(*cifrado);
    // Signs the raw bytes gathered so far, header included, so it must come before the signature
    // is appended.
    const QByteArray firma = hmac_sha256(llaves->firma, token);
    if (firma.size() != LARGO_HMAC)
        return std::nullopt;
    token.append(firma);
    return base64_url(token);
}

std::optional<QByteArray> descifrar(const QByteArray &llave, const QByteArray &token)
{
    const auto llaves = partir_llave(llave);
    if (!llaves)
        return std::nullopt;
    const auto datos = leer_base64_url_estricto(token);
    if (!datos)
        return std::nullopt;
    // Even an empty message encrypts to one block of 16, so the shortest token holds 25 + 16 + 32
    // = 73 bytes. Shorter input gives a small or negative length and is refused before any byte is
    // read.
    const int largo_cifrado = int(datos->size()) - CABECERA - LARGO_HMAC;
    if (largo_cifrado < 16 || largo_cifrado % 16 != 0)
        return std::nullopt;
    if (static_cast<unsigned char>(datos->at(0)) != VERSION)
        return std::nullopt;
    const QByteArray firmado = datos->left(datos->size() - LARGO_HMAC);
    const QByteArray firma = datos->right(LARGO_HMAC);
    const QByteArray esperada = hmac_sha256(llaves->firma, firmado);
    // The size is checked first because CRYPTO_memcmp reads 32 bytes from both sides; its time
    // does not depend on where they differ. Checking before decryption keeps altered tokens from
    // reaching the padding test.
    if (esperada.size() != LARGO_HMAC
        || CRYPTO_memcmp(esperada.constData(), firma.constData(), LARGO_HMAC) != 0)
        return std::nullopt;
    const QByteArray iv = datos->mid(9, LARGO_IV);
    // An empty message comes back as an empty array, which is distinct from nullopt.
    return aes_cbc(false, llaves->cifrado, iv, datos->mid(CABECERA, largo_cifrado));
}

} // namespace fernet
