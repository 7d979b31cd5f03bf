/*
 * Wraps data for the collections app in an envelope and opens such envelopes again, and keeps the
 * salt and verifier of the password used for them. Writing runs from the canonical JSON text
 * through a key stretched from the password to a Fernet token, or to a plain checksum when no
 * password is given. Reading goes the other way in _desenvolver, which the tray readers share and
 * which does its cheap checks before it pays for a key. Problems with the content surface as
 * ErrorValidacion, while failures of the system are thrown as std::runtime_error. A received
 * delivery can also be stored on disk under a name of its own.
 */
#include "red/archivo_cobranza.h"

#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/fernet.h"
#include "red/sincronizacion.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>
#include <unistd.h>

namespace sincronizacion {

using nlohmann::json;

const QString BANDEJA_SIN_CIFRAR = QStringLiteral(
    "La entrega llegó sin cifrar. Por la red solo se reciben bandejas cerradas con la "
    "contraseña de la app de cobranza: actualiza la app del teléfono o pasa el archivo a la "
    "computadora.");

namespace {

// Shared by the whole process and atomic, so keys may be stretched from several threads without
// losing a count.
std::atomic<long long> derivaciones{0};

QByteArray bytes_al_azar(int cuantos)
{
    QByteArray b(cuantos, '\0');
    // RAND_bytes reports success only with 1. Any other result must stop the work, since the
    // buffer would still hold its zero fill and every salt would be the same.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(b.data()), cuantos) != 1)
        throw std::runtime_error("no hay bytes al azar del sistema");
    return b;
}

QString ahora(const char *formato)
{
    return QDateTime::currentDateTime().toString(QString::fromLatin1(formato));
}

// Only the standard alphabet with its "=" fill; anything else is a damaged salt.
std::optional<QByteArray> leer_base64(const json &valor)
{
    // A value that is not text gives nothing, like damaged Base64. Text that decodes to no bytes
    // is a valid result here, so a caller that needs a salt must check for emptiness itself.
    if (!valor.is_string())
        return std::nullopt;
    const std::string &texto = valor.get_ref<const std::string &>();
    auto r = QByteArray::fromBase64Encoding(QByteArray(texto.data(), qsizetype(texto.size())),
                                            QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return std::nullopt;
    return *r;
}

// A version as the file wrote it, for the message that names it.
QString version_recibida(const json &contenido)
{
    return texto_de(contenido, "version", QStringLiteral("desconocida"), OtroValor::SuJson);
}

bool es_la_version(const json &contenido)
{
    const auto v = contenido.find("version");
    // The comparison is numeric, so a version written as 1 or as 1.0 reads the same, while a
    // missing version or one written as text does not match.
    return v != contenido.end() && v->is_number() && v->get<double>() == VERSION_FORMATO;
}

json leer_archivo(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        throw ErrorValidacion(QStringLiteral("No se pudo abrir el archivo: ") + f.errorString());
    const QByteArray bytes = f.readAll();
    // Broken JSON and JSON nested more than PROFUNDIDAD_MAXIMA levels deep both come back as
    // nothing, so they share one message.
    auto contenido = leer_documento<json>(bytes.constBegin(), bytes.constEnd());
    if (!contenido)
        throw ErrorValidacion(QStringLiteral(
            "El archivo no se pudo leer: no es un archivo de la app o se dañó al pasarlo. Vuelve "
            "a generarlo en el teléfono."));
    // The move is explicit because what is returned sits inside the optional; without it the whole
    // document would be copied.
    return std::move(*contenido);
}

} // namespace

QString suma_verificacion(const json &datos)
{
    // The hash covers the canonical text rebuilt from the parsed value, not the bytes of the file.
    // Writer and reader must therefore go through the same _canonico, or intact files would fail
    // the check.
    const std::string texto = _canonico(datos);
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray(texto.data(), qsizetype(texto.size())),
                                 QCryptographicHash::Sha256)
            .toHex());
}

QString _derivar_llave(const QString &password, const QByteArray &sal, int iteraciones)
{
    const QByteArray clave = password.toUtf8();
    unsigned char llave[32];
    // Counted before the work starts, so an attempt that fails is included too.
    derivaciones.fetch_add(1);
    if (PKCS5_PBKDF2_HMAC(clave.constData(), int(clave.size()),
                          reinterpret_cast<const unsigned char *>(sal.constData()), int(sal.size()),
                          iteraciones, EVP_sha256(), int(sizeof llave), llave)
        != 1)
        throw std::runtime_error("no se pudo derivar la llave del archivo");
    // The 32 raw bytes become 44 Base64 characters, the form in which a Fernet key is written.
    const QString texto = QString::fromLatin1(
        fernet::base64_url(QByteArray(reinterpret_cast<const char *>(llave), sizeof llave)));
    // OPENSSL_cleanse is used because a plain memset on a buffer nobody reads again may be
    // optimised away.
    OPENSSL_cleanse(llave, sizeof llave);
    return texto;
}

long long derivaciones_de_llave()
{
    return derivaciones.load();
}

bool password_configurada(Database &db)
{
    // Looking at the verifier is enough, since configurar_password stores it together with its
    // salt.
    return !db.get_config(CONFIG_PASSWORD_VERIFICADOR).isEmpty();
}

void configurar_password(Database &db, const QString &password)
{
    const QString limpia = password.trimmed();
    // Length is counted in Unicode code points after trimming: an emoji counts as one although it
    // takes two QChar units, and "  abc12 " counts as five and is refused.
    if (limpia.toUcs4().size() < 6)
        throw ErrorValidacion(QStringLiteral("La contraseña debe tener al menos 6 caracteres."));
    const QByteArray sal = bytes_al_azar(LARGO_SAL);
    const QString verificador = _derivar_llave(limpia, sal, ITERACIONES_KDF);
    // Salt and verifier land together: one without the other would refuse every password.
    db.set_configs({{CONFIG_PASSWORD_SAL, QString::fromLatin1(sal.toBase64())},
                    {CONFIG_PASSWORD_VERIFICADOR, verificador}});
}

// Repeats the derivation with the stored salt and compares the results. It must trim and use
// ITERACIONES_KDF exactly as configurar_password does: the iteration count is not stored beside
// the verifier, so changing the constant makes existing verifiers stop matching.
bool password_correcta(Database &db, const QString &password)
{
    const QByteArray guardado = db.get_config(CONFIG_PASSWORD_VERIFICADOR).toLatin1();
    if (guardado.isEmpty())
        return false;
    const auto sal = leer_base64(json(a_std(db.get_config(CONFIG_PASSWORD_SAL))));
    if (!sal)
        return false;
    const QByteArray candidato = _derivar_llave(password.trimmed(), *sal, ITERACIONES_KDF).toLatin1();
    // The length of a verifier is no secret; its bytes are compared without an early exit.
    return candidato.size() == guardado.size()
           && CRYPTO_memcmp(candidato.constData(), guardado.constData(), size_t(guardado.size()))
                  == 0;
}

Registro _envolver(const QString &tipo, const json &datos, const QString &password)
{
    Registro sobre = Registro::object();
    sobre["tipo"] = a_std(tipo);
    sobre["version"] = VERSION_FORMATO;
    sobre["generado"] = a_std(ahora("yyyy-MM-dd HH:mm:ss"));
    // An empty password selects the clear form, with the data readable and a checksum beside it.
    // The sealed form carries no checksum because a Fernet token already includes an HMAC over its
    // content.
    if (password.isEmpty()) {
        sobre["datos"] = datos;
        sobre["suma_verificacion"] = a_std(suma_verificacion(datos));
        return sobre;
    }
    // A new salt for each envelope gives it its own key, so two files under the same password do
    // not share one, nor do they use the stored verifier as their key.
    const QByteArray sal = bytes_al_azar(LARGO_SAL);
    const QString llave = _derivar_llave(password, sal, ITERACIONES_KDF);
    const std::string texto = _canonico(datos);
    const auto token = fernet::cifrar(llave.toLatin1(),
                                      QByteArray(texto.data(), qsizetype(texto.size())),
                                      QDateTime::currentSecsSinceEpoch());
    if (!token)
        throw std::runtime_error("no se pudo cifrar el archivo");
    Registro cifrado = Registro::object();
    cifrado["kdf"] = KDF_ARCHIVO;
    // The iteration count and the salt travel in the open because the reader needs both to derive
    // the key again. Files thus remain readable if ITERACIONES_KDF changes, as long as their count
    // stays within MAX_ITERACIONES_KDF.
    cifrado["iteraciones"] = ITERACIONES_KDF;
    cifrado["sal"] = sal.toBase64().toStdString();
    sobre["cifrado"] = cifrado;
    sobre["carga"] = token->toStdString();
    return sobre;
}

bool archivo_cifrado(const json &contenido)
{
    // The presence of the key decides, whatever its value. An envelope whose "cifrado" is null
    // still counts as sealed, and _desenvolver then refuses it for lack of a salt instead of
    // falling back to the clear form.
    return contenido.is_object() && contenido.contains("cifrado");
}

// The order of the checks matters: kind and version come first so that the message names the real
// problem, then the parameters of the seal, and the costly derivation only once those are
// acceptable.
json _desenvolver(const json &contenido, const QString &tipo_esperado, const QString &password,
                  bool solo_cifrado)
{
    if (!contenido.is_object())
        throw ErrorValidacion(QStringLiteral("El archivo no tiene el formato esperado."));
    const auto tipo = contenido.find("tipo");
    const bool tipo_en_texto = tipo != contenido.end() && tipo->is_string();
    // When the kind is missing or is not text this stays empty, matches neither known kind below
    // and ends in the general message.
    const QString recibido = tipo_en_texto ? de_std(tipo->get<std::string>()) : QString();
    if (!tipo_en_texto || recibido != tipo_esperado) {
        if (recibido == TIPO_FOTO)
            throw ErrorValidacion(QStringLiteral(
                "Ese archivo es una foto de la tienda (de las que se le mandan a la app), no la "
                "bandeja que devuelve el teléfono."));
        if (recibido == TIPO_BANDEJA)
            throw ErrorValidacion(QStringLiteral(
                "Ese archivo es la bandeja que devuelve el teléfono, no una foto de la tienda."));
        throw ErrorValidacion(QStringLiteral("El archivo no es de la app de cobranza."));
    }
    if (!es_la_version(contenido))
        throw ErrorValidacion(QStringLiteral("El archivo viene en la versión %1 y este sistema "
                                             "maneja la %2. Actualiza la app o el sistema para "
                                             "que coincidan.")
                                  .arg(version_recibida(contenido))
                                  .arg(VERSION_FORMATO));
    const QString no_hay_datos = QStringLiteral("El archivo no trae datos.");
    if (!archivo_cifrado(contenido)) {
        if (solo_cifrado)
            throw ErrorValidacion(BANDEJA_SIN_CIFRAR);
        const auto datos = contenido.find("datos");
        if (datos == contenido.end() || !datos->is_object())
            throw ErrorValidacion(no_hay_datos);
        const auto suma = contenido.find("suma_verificacion");
        // A missing checksum is treated like a wrong one, so leaving the field out does not get
        // the data accepted.
        if (suma == contenido.end() || !suma->is_string()
            || de_std(suma->get<std::string>()) != suma_verificacion(*datos))
            throw ErrorValidacion(QStringLiteral(
                "El archivo está alterado o llegó incompleto (la suma de verificación no "
                "coincide). Vuelve a generarlo en el teléfono y pásalo otra vez."));
        return *datos;
    }
    if (password.isEmpty())
        throw ErrorValidacion(QStringLiteral("Ese archivo está cifrado. Escribe la contraseña de "
                                             "la app de cobranza para abrirlo."));
    // Reading a missing key through a const json is undefined behaviour; archivo_cifrado has
    // already established that this one exists.
    const json &cifrado = contenido["cifrado"];
    const json vacio = json::object();
    // A "cifrado" that is not an object is read as an empty one, so the lookups below find
    // nothing. Both branches are const lvalues, so the reference binds without a copy.
    const json &c = cifrado.is_object() ? cifrado : vacio;

    // Only a whole number counts (not 2.5, "200000" or true); a huge one stays out of range.
    long long iteraciones = ITERACIONES_KDF;
    // Without this field the count stays at ITERACIONES_KDF.
    if (c.contains("iteraciones")) {
        const json &it = c["iteraciones"];
        // Zero marks an unusable value and fails the range check below. Large unsigned values are
        // compared before narrowing: 10000000000000000000 becomes 1000001 and is refused, while a
        // number too big for 64 bits is parsed as floating point and lands on zero.
        if (!it.is_number_integer())
            iteraciones = 0;
        else if (it.is_number_unsigned() && it.get<unsigned long long>() > MAX_ITERACIONES_KDF)
            iteraciones = MAX_ITERACIONES_KDF + 1;
        else
            iteraciones = it.get<long long>();
    }
    // This has to run before the derivation, whose cost grows with the count. It also guarantees
    // that the later conversion to int fits.
    if (iteraciones < 1 || iteraciones > MAX_ITERACIONES_KDF)
        throw ErrorValidacion(QStringLiteral("El archivo pide una cantidad de vueltas de cifrado "
                                             "fuera de lo razonable; se rechaza por seguridad."));

    // A missing salt becomes an empty one and is reported as incomplete; a salt that is present
    // but does not decode gives nothing and is reported as damaged.
    const auto sal = c.contains("sal") ? leer_base64(c["sal"]) : std::optional<QByteArray>(QByteArray());
    if (!sal)
        throw ErrorValidacion(
            QStringLiteral("El archivo cifrado está dañado (la sal no se pudo leer)."));
    if (sal->isEmpty())
        throw ErrorValidacion(
            QStringLiteral("El archivo cifrado está incompleto (le falta la sal)."));

    // One message serves a missing token, a malformed one and a failed decryption, because
    // Fernet's authentication cannot tell a wrong key from altered content.
    const QString mala_contrasena = QStringLiteral(
        "La contraseña no es correcta, o el archivo fue alterado. Revisa que sea la misma "
        "contraseña que tiene el teléfono.");
    const auto carga = contenido.find("carga");
    if (carga == contenido.end() || !carga->is_string())
        throw ErrorValidacion(mala_contrasena);
    const std::string &token = carga->get_ref<const std::string &>();
    // A Fernet token is Base64 and so pure ASCII; other bytes are refused here without spending a
    // derivation. The loop variable is unsigned because with a signed char the comparison with
    // 0x80 would never hold.
    for (unsigned char ch : token)
        if (ch >= 0x80)
            throw ErrorValidacion(mala_contrasena);
    const QString llave = _derivar_llave(password, *sal, int(iteraciones));
    const auto claro = fernet::descifrar(llave.toLatin1(),
                                         QByteArray(token.data(), qsizetype(token.size())));
    if (!claro)
        throw ErrorValidacion(mala_contrasena);
    // Decryption only proves that the content was sealed with this key. It still has to parse,
    // respect the depth limit and be an object.
    auto datos = leer_documento<json>(claro->constBegin(), claro->constEnd());
    if (!datos)
        throw ErrorValidacion(
            QStringLiteral("El archivo se descifró pero su contenido no se pudo leer."));
    if (!datos->is_object())
        throw ErrorValidacion(no_hay_datos);
    return std::move(*datos);
}

bool bandeja_viene_cifrada(const QString &ruta)
{
    // Looks only for the seal: kind and version are left to leer_bandeja, which reads the file
    // again. An unreadable file throws here already.
    return archivo_cifrado(leer_archivo(ruta));
}

json leer_bandeja(const QString &ruta, const QString &password)
{
    // solo_cifrado keeps its default of false, so a tray in clear is accepted when its checksum
    // matches, and the password is then not used.
    return _desenvolver(leer_archivo(ruta), TIPO_BANDEJA, password);
}

json desenvolver_bandeja(const json &sobre, const QString &password)
{
    return _desenvolver(sobre, TIPO_BANDEJA, password);
}

QString guardar_entrega_recibida(const Registro &sobre, const QString &carpeta)
{
    QDir dir(carpeta);
    // mkpath also creates missing parent folders and succeeds when the folder is already there.
    if (!dir.mkpath(QStringLiteral(".")))
        throw std::runtime_error(
            QStringLiteral("no se pudo crear la carpeta %1").arg(carpeta).toStdString());
    // The whole copy reaches the disk under a temporary name first; it then takes the first
    // free name with a hard link, which never replaces a file already there.
    QTemporaryFile tmp(dir.filePath(QStringLiteral(".entrega_XXXXXX.tmp")));
    if (!tmp.open())
        throw std::runtime_error(tmp.errorString().toStdString());
    // Invalid UTF-8 is written as the replacement character; the default handler would throw and
    // the delivery would not be kept.
    const std::string texto = sobre.dump(2, ' ', false, json::error_handler_t::replace);
    // flush hands Qt's buffer to the system and fsync then forces it to disk. Both must precede
    // the link, or the final name could point to incomplete content after a power cut.
    if (tmp.write(texto.data(), qint64(texto.size())) != qint64(texto.size()) || !tmp.flush()
        || ::fsync(tmp.handle()) != 0)
        throw std::runtime_error(tmp.errorString().toStdString());
    // Taken once, so the attempts below differ only in their suffix: the plain stamp first, then
    // "_2", "_3" and so on.
    const QString sello = ahora("yyyyMMdd_HHmmss");
    for (int n = 1;; ++n) {
        const QString nombre = n == 1 ? QStringLiteral("entrega_%1.json").arg(sello)
                                      : QStringLiteral("entrega_%1_%2.json").arg(sello).arg(n);
        const QString destino = dir.filePath(nombre);
        // The link tests for the name and takes it in one step, so two deliveries in the same
        // second cannot both obtain it.
        if (::link(QFile::encodeName(tmp.fileName()).constData(),
                   QFile::encodeName(destino).constData())
            == 0)
            return destino;
        // Only a taken name is worth another attempt; any other error would repeat with each
        // suffix and the loop would not end.
        if (errno != EEXIST)
            throw std::runtime_error(std::strerror(errno));
    }
}

QString nombre_archivo_foto()
{
    // The stamp stops at the minute, so two calls within the same minute give the same name.
    return QStringLiteral("foto_tienda_") + ahora("yyyyMMdd_HHmm") + QStringLiteral(".json");
}

} // namespace sincronizacion
