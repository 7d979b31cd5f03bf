/*
 * Turns secret texts into authenticated ciphertext and back, under one random key kept in a file
 * of the current user. Encrypting fetches the key, creating it on first need, and packs nonce,
 * ciphertext and tag into Base64. Decrypting undoes those steps but never creates a key, and hands
 * back its input whenever a step fails. The two directions treat errors differently: encrypting
 * throws, so that clear text is never taken for protected text, while decrypting swallows every
 * exception. The key file is never overwritten, since values stored under the old key could no
 * longer be opened.
 */
#include "tienda/seguridad.h"

#include "nucleo/rutas.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace seguridad {

namespace {

constexpr int LARGO_CLAVE = 32; // AES-256
constexpr int LARGO_NONCE = 12;
constexpr int LARGO_TAG = 16;
// Binds every stored value to its purpose: a blob made for something else never opens here.
constexpr char CONTEXTO[] = "velostra:secreto:v1";

// Key creation is serialised inside the process; between processes the no-replace rename decides.
std::mutex candado_clave;

QString texto_del_error(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Reads the key file; false when it does not exist. A file that exists but cannot be read, or
// that is not a key, is an error: replacing it would make every stored secret unreadable.
bool leer_clave(const QString &ruta, QByteArray &clave)
{
    const QByteArray nombre = QFile::encodeName(ruta);
    // O_NOFOLLOW makes a symbolic link in the file's place an error instead of following it. Only
    // ENOENT means that there is no key yet; any other failure throws, so no new key is attempted.
    const int fd = ::open(nombre.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT)
            return false;
        throw ErrorProteccion(QStringLiteral("No se pudo leer la clave de protección (%1): %2")
                                  .arg(ruta, texto_del_error(errno)));
    }
    // Room for one byte more than a key, so a file that is too long shows itself: it yields 33
    // bytes, not 32, and is refused like a short one.
    QByteArray datos(LARGO_CLAVE + 1, Qt::Uninitialized);
    qsizetype leidos = 0;
    while (leidos < datos.size()) {
        const ssize_t n = ::read(fd, datos.data() + leidos, size_t(datos.size() - leidos));
        if (n < 0 && errno == EINTR)
            continue;
        // End of file and a read error both stop the loop; the count checked below decides whether
        // the bytes form a key.
        if (n <= 0)
            break;
        leidos += n;
    }
    ::close(fd);
    if (leidos != LARGO_CLAVE)
        throw ErrorProteccion(
            QStringLiteral("El archivo de la clave de protección (%1) está dañado.").arg(ruta));
    clave = datos.left(LARGO_CLAVE);
    return true;
}

void crear_carpeta(const QString &carpeta)
{
    if (QFileInfo(carpeta).isDir())
        return;
    // The parents are made with ordinary permissions; only the last folder is created with 0700,
    // and one that already exists keeps the permissions it has.
    const QString padre = QFileInfo(carpeta).absolutePath();
    if (!QDir().mkpath(padre))
        throw ErrorProteccion(QStringLiteral("No se pudo crear la carpeta %1.").arg(padre));
    // EEXIST is accepted because another process may create the folder between the check above and
    // this call.
    if (::mkdir(QFile::encodeName(carpeta).constData(), 0700) != 0 && errno != EEXIST)
        throw ErrorProteccion(QStringLiteral("No se pudo crear la carpeta %1: %2")
                                  .arg(carpeta, texto_del_error(errno)));
}

// A new random key, written whole to a private temporary file (0600), flushed to disk and only
// then given its name, without ever replacing a key that another process created meanwhile.
QByteArray crear_clave(const QString &ruta)
{
    crear_carpeta(QFileInfo(ruta).absolutePath());

    QByteArray clave(LARGO_CLAVE, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(clave.data()), LARGO_CLAVE) != 1)
        throw ErrorProteccion(QStringLiteral("No se pudo generar la clave de protección."));

    // These bytes only go into the temporary name, as 16 hexadecimal digits. That name is in the
    // same folder as the final one, so the rename below stays within one file system.
    QByteArray azar(8, Qt::Uninitialized);
    RAND_bytes(reinterpret_cast<unsigned char *>(azar.data()), int(azar.size()));
    const QByteArray final_ = QFile::encodeName(ruta);
    const QByteArray temporal = final_ + ".nueva-" + azar.toHex();

    // Always throws, after deleting the temporary file; the return type only lets callers write
    // "return fallar(...)". Callers pass the error code because close and unlink may change errno.
    // It is used only once the temporary file has been created here.
    auto fallar = [&](const QString &que, int error) -> QByteArray {
        ::unlink(temporal.constData());
        throw ErrorProteccion(
            QStringLiteral("No se pudo crear la clave de protección en %1 (%2): %3")
                .arg(QFileInfo(ruta).absolutePath(), que, texto_del_error(error)));
    };

    const int fd =
        ::open(temporal.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw ErrorProteccion(QStringLiteral("No se pudo crear la clave de protección en %1: %2")
                                  .arg(QFileInfo(ruta).absolutePath(), texto_del_error(errno)));
    qsizetype escritos = 0;
    while (escritos < clave.size()) {
        const ssize_t n =
            ::write(fd, clave.constData() + escritos, size_t(clave.size() - escritos));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so EIO stands in for the reason.
            const int e = n < 0 ? errno : EIO;
            ::close(fd);
            return fallar(QStringLiteral("escritura"), e);
        }
        escritos += n;
    }
    // The contents must reach the disk before the name does: after a power cut the final name
    // could otherwise point to an empty file, which leer_clave refuses as damaged.
    if (::fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        return fallar(QStringLiteral("escritura"), e);
    }
    ::close(fd);

    // No-replace rename; where the file system lacks it, a hard link does the same.
    int rc =
        ::renameat2(AT_FDCWD, temporal.constData(), AT_FDCWD, final_.constData(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        rc = ::link(temporal.constData(), final_.constData());
        // The link leaves the file under two names, or under the temporary one alone if the key
        // already existed, so that name is removed. errno is kept across unlink because the test
        // below still reads it.
        if (rc == 0 || errno == EEXIST) {
            const int e = errno;
            ::unlink(temporal.constData());
            errno = e;
        }
    }
    if (rc != 0) {
        if (errno == EEXIST) {
            // Another process was first: its key is the one.
            ::unlink(temporal.constData());
            QByteArray suya;
            // False here means that the other process's key vanished again after the rename was
            // refused, hence ENOENT.
            if (leer_clave(ruta, suya))
                return suya;
            return fallar(QStringLiteral("lectura"), ENOENT);
        }
        return fallar(QStringLiteral("nombre"), errno);
    }
    // Flushing the folder makes the new name itself durable. This is best effort: the key is
    // already in place, so a folder that cannot be opened is no error.
    const int carpeta = ::open(QFile::encodeName(QFileInfo(ruta).absolutePath()).constData(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (carpeta >= 0) {
        ::fsync(carpeta);
        ::close(carpeta);
    }
    return clave;
}

bool esta_dentro(const QString &ruta, const QString &carpeta)
{
    const QString a = QDir::cleanPath(QFileInfo(ruta).absoluteFilePath());
    const QString b = QDir::cleanPath(QFileInfo(carpeta).absoluteFilePath());
    // The added slash keeps neighbours apart: /opt/app2/x starts with /opt/app but is not inside
    // it.
    return a == b || a.startsWith(b + QLatin1Char('/'));
}

// The key of the current user; created on first need when `crear`. Without `crear` an absent or
// unreadable key gives an empty array.
QByteArray clave_del_usuario(bool crear)
{
    const QString ruta = ruta_de_la_clave();
    if (ruta.isEmpty())
        throw ErrorProteccion(
            QStringLiteral("No se encontró la carpeta de configuración del usuario."));
    if (esta_dentro(ruta, rutas::BASE_DIR()))
        throw ErrorProteccion(QStringLiteral("La clave de protección no puede guardarse en la "
                                             "carpeta del programa."));
    // Held through both the read and the creation, so a second thread waits and then finds the
    // first one's key. The file is read again on every call; nothing is cached.
    std::lock_guard<std::mutex> bloqueo(candado_clave);
    QByteArray clave;
    // A damaged or unreadable key throws from here even without `crear`; descifrar_texto catches
    // it.
    if (leer_clave(ruta, clave))
        return clave;
    if (!crear)
        return {};
    return crear_clave(ruta);
}

// Lets the smart pointer free the cipher context on every return and exception.
struct LiberarContexto
{
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
using Contexto = std::unique_ptr<EVP_CIPHER_CTX, LiberarContexto>;

const unsigned char *bytes(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}
unsigned char *bytes(QByteArray &b)
{
    return reinterpret_cast<unsigned char *>(b.data());
}

// Splits the blob by position: 33 bytes are 12 of nonce, 5 of ciphertext and 16 of tag. Every
// failure gives nullopt, without telling which step it was.
std::optional<QByteArray> abrir(const QByteArray &clave, const QByteArray &blob)
{
    if (blob.size() < LARGO_NONCE + LARGO_TAG)
        return std::nullopt;
    const QByteArray nonce = blob.left(LARGO_NONCE);
    const QByteArray tag = blob.right(LARGO_TAG);
    const QByteArray cifrado = blob.mid(LARGO_NONCE, blob.size() - LARGO_NONCE - LARGO_TAG);
    Contexto ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return std::nullopt;
    int n = 0;
    QByteArray claro(cifrado.size() + LARGO_TAG, Qt::Uninitialized);
    // The order matters: cipher first, then nonce length, then key and nonce. The call with a null
    // output feeds CONTEXTO as authenticated data, without its closing null, and must come before
    // the ciphertext; encryption does exactly the same, or the tags would not match.
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, LARGO_NONCE, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(clave), bytes(nonce)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char *>(CONTEXTO),
                          int(sizeof CONTEXTO - 1)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), bytes(claro), &n, bytes(cifrado), int(cifrado.size())) != 1)
        return std::nullopt;
    // The last update overwrote the count left by the context, so n is now the number of clear
    // bytes.
    int total = n;
    QByteArray tag_copia = tag;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, LARGO_TAG, tag_copia.data()) != 1)
        return std::nullopt;
    // The tag is always checked: a changed byte or another key fails here.
    if (EVP_DecryptFinal_ex(ctx.get(), bytes(claro) + total, &n) != 1)
        return std::nullopt;
    total += n;
    claro.truncate(total);
    return claro;
}

} // namespace

QString ruta_de_la_clave()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        return {};
    return QDir(base).filePath(QStringLiteral("velostra/clave_secretos"));
}

QString cifrar_texto(const QString &texto)
{
    // Returns before the key is asked for, so an empty setting never creates a key file.
    if (texto.isEmpty())
        return texto;
    const QByteArray clave = clave_del_usuario(true);
    const QByteArray claro = texto.toUtf8();

    // Each value needs its own nonce: in GCM, repeating one under the same key exposes relations
    // between the texts and allows tags to be forged.
    QByteArray nonce(LARGO_NONCE, Qt::Uninitialized);
    if (RAND_bytes(bytes(nonce), LARGO_NONCE) != 1)
        throw ErrorProteccion(
            QStringLiteral("No se pudo proteger el dato: no hay azar disponible."));
    Contexto ctx(EVP_CIPHER_CTX_new());
    QByteArray cifrado(claro.size() + LARGO_TAG, Qt::Uninitialized);
    QByteArray tag(LARGO_TAG, Qt::Uninitialized);
    int n = 0;
    int total = 0;
    // The chain stops at the first failure. The comma expressions update `total` between steps,
    // and the tag can be read only after the final step has run.
    const bool bien =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, LARGO_NONCE, nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(clave), bytes(nonce)) == 1 &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char *>(CONTEXTO),
                          int(sizeof CONTEXTO - 1)) == 1 &&
        EVP_EncryptUpdate(ctx.get(), bytes(cifrado), &n, bytes(claro), int(claro.size())) == 1 &&
        (total = n, EVP_EncryptFinal_ex(ctx.get(), bytes(cifrado) + total, &n) == 1) &&
        (total += n,
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, LARGO_TAG, tag.data()) == 1);
    if (!bien)
        throw ErrorProteccion(QStringLiteral("No se pudo proteger el dato: falló el cifrado."));
    cifrado.truncate(total);
    // A 4-letter ASCII text gives 12 + 4 + 16 = 32 bytes, that is 44 Base64 characters.
    return QString::fromLatin1((nonce + cifrado + tag).toBase64());
}

QString descifrar_texto(const QString &texto_guardado)
{
    if (texto_guardado.isEmpty())
        return texto_guardado;
    try {
        // Strict Base64: only the alphabet, the right padding and nothing left over, so the text
        // must be exactly what encoding its bytes gives back.
        bool ascii = true;
        // Checked before toLatin1, which cannot represent every character and would compare an
        // altered text.
        for (QChar c : texto_guardado)
            ascii = ascii && c.unicode() < 0x80;
        if (!ascii)
            return texto_guardado;
        const QByteArray guardado = texto_guardado.toLatin1();
        const auto leido = QByteArray::fromBase64Encoding(
            guardado, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        // "QQ" without padding would encode back as "QQ==", so it counts as plain text.
        if (!leido || leido.decoded.toBase64() != guardado)
            return texto_guardado;

        // Reading never creates a key, as a new one could not open anything already stored.
        const QByteArray clave = clave_del_usuario(false);
        if (clave.isEmpty())
            return texto_guardado;
        const std::optional<QByteArray> claro = abrir(clave, leido.decoded);
        if (!claro)
            return texto_guardado;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString texto = utf8.decode(*claro);
        if (utf8.hasError())
            return texto_guardado;
        return texto;
    } catch (...) {
        return texto_guardado;
    }
}

} // namespace seguridad
