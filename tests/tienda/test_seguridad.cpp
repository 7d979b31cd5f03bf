/*
 * Exercises the protection of stored texts end to end, with real key files on disk. The fixture
 * points XDG_CONFIG_HOME at a temporary folder, and the key's path follows that variable, so
 * switching the folder stands for switching users. The variable belongs to the whole process, so
 * it has to be set before a protection and put back afterwards. The tests lean on one contract:
 * protecting throws when no usable key can be had, while opening hands back its input unchanged
 * when it cannot open it.
 */
#include "tienda/seguridad.h"

#include "nucleo/rutas.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <vector>

using seguridad::cifrar_texto;
using seguridad::descifrar_texto;

namespace {

// Each test gets a configuration folder of its own, set before the first protection.
class Secretos : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(casa.isValid());
        antes = qgetenv("XDG_CONFIG_HOME");
        usar(casa.filePath(QStringLiteral("config")));
    }
    void TearDown() override
    {
        // A null array means the variable was not set at all, which differs from set but empty;
        // testing isEmpty() here would merge the two.
        if (antes.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", antes);
    }
    static void usar(const QString &carpeta)
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(carpeta));
    }

    // Deletes its folder when the fixture is destroyed, after TearDown, so the keys made by a test
    // go with it.
    QTemporaryDir casa;
    QByteArray antes;
};

// Returns 0 when stat fails, so a missing path cannot match the 0600 or 0700 expected by the
// callers. The mask drops the file type bits but keeps setuid, setgid and sticky, so a stray one
// of those would also break the comparison.
mode_t modo_de(const QString &ruta)
{
    // The word struct is required: the function stat hides the type of the same name.
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(ruta).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

TEST_F(Secretos, ProtegerYDesprotegerDevuelveElTexto)
{
    // Covers text beyond ASCII, an emoji that takes two UTF-16 units, a single character and a
    // long run, since lengths and encodings must survive the round trip exactly.
    const QString casos[] = {
        QStringLiteral("contraseña"),
        QStringLiteral("Ñandú ÁÉÍÓÚ üñ"),
        QStringLiteral("APP_USR-1234567890-abcdef"),
        QStringLiteral("🔑 clave con emoji"),
        QStringLiteral("x"),
        QString(2000, QLatin1Char('z')),
    };
    for (const QString &texto : casos) {
        const QString guardado = cifrar_texto(texto);
        EXPECT_NE(guardado, texto);
        if (texto.size() > 3) { // a short text may turn up in Base64 by chance
            EXPECT_FALSE(guardado.contains(texto)) << texto.toStdString();
        }
        // Stored as strict Base64 text, as the settings expect.
        for (QChar c : guardado)
            EXPECT_TRUE((c.isLetterOrNumber() && c.unicode() < 0x80) || c == QLatin1Char('+') ||
                        c == QLatin1Char('/') || c == QLatin1Char('='));
        EXPECT_EQ(descifrar_texto(guardado), texto);
    }
}

TEST_F(Secretos, ElTextoVacioQuedaVacio)
{
    EXPECT_EQ(cifrar_texto(QString(QLatin1String(""))), QString(QLatin1String("")));
    // QString compares null and empty as equal, so only isNull() can show that a null text comes
    // back null.
    EXPECT_TRUE(cifrar_texto(QString()).isNull());
    EXPECT_EQ(descifrar_texto(QString(QLatin1String(""))), QString(QLatin1String("")));
    EXPECT_TRUE(descifrar_texto(QString()).isNull());
    // Nothing to protect: no key is made for it.
    EXPECT_FALSE(QFileInfo::exists(seguridad::ruta_de_la_clave()));
}

TEST_F(Secretos, DosProteccionesDelMismoTextoDifierenYAmbasAbren)
{
    // Equal texts must not give equal stored values, so nothing may compare stored values to learn
    // whether two secrets match.
    const QString a = cifrar_texto(QStringLiteral("sk_live_misma"));
    const QString b = cifrar_texto(QStringLiteral("sk_live_misma"));
    EXPECT_NE(a, b);
    EXPECT_EQ(descifrar_texto(a), QStringLiteral("sk_live_misma"));
    EXPECT_EQ(descifrar_texto(b), QStringLiteral("sk_live_misma"));
}

TEST_F(Secretos, LoQueNoEsUnValorProtegidoVuelveIgual)
{
    cifrar_texto(QStringLiteral("hay clave")); // a key exists, so the values are really tried
    const QString casos[] = {
        QStringLiteral("mi_password_de_antes"),                             // plain, not Base64
        QStringLiteral("abcd"),                                             // Base64, too short
        QStringLiteral("QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVowMTIzNDU2Nzg5"), // Base64, not ours
        QStringLiteral("contraseña"),                                       // not ASCII
        QStringLiteral("con espacio="),
    };
    for (const QString &valor : casos)
        EXPECT_EQ(descifrar_texto(valor), valor) << valor.toStdString();
}

TEST_F(Secretos, UnValorConOtraClaveVuelveIgual)
{
    // Passes only if the key is looked up by the current folder at each call; a key kept in memory
    // without regard to its path would still open this value after the switch.
    const QString mio = cifrar_texto(QStringLiteral("token de la tienda"));
    // Another user (another configuration folder, another key).
    usar(casa.filePath(QStringLiteral("otro_usuario")));
    EXPECT_EQ(descifrar_texto(mio), mio);
    const QString suyo = cifrar_texto(QStringLiteral("token ajeno"));
    EXPECT_EQ(descifrar_texto(suyo), QStringLiteral("token ajeno"));
    // Back to the first user: the first key was never replaced.
    usar(casa.filePath(QStringLiteral("config")));
    EXPECT_EQ(descifrar_texto(mio), QStringLiteral("token de la tienda"));
    EXPECT_EQ(descifrar_texto(suyo), suyo);
}

TEST_F(Secretos, UnValorAlteradoOSinBase64EstrictoNoAbre)
{
    // 1 byte of text gives 29 bytes, so the stored form ends in one "=".
    const QString guardado = cifrar_texto(QStringLiteral("k"));
    // 29 bytes are nine groups of three plus two left over: 40 characters with one "=". The cut
    // further down relies on that sign being there.
    ASSERT_TRUE(guardado.endsWith(QLatin1Char('=')));

    QByteArray bytes = QByteArray::fromBase64(guardado.toLatin1());
    // With 29 bytes the positions are 0, 12 and 28: a nonce of 12 bytes, one of ciphertext and a
    // tag of 16.
    for (int posicion : {0, 12, int(bytes.size()) - 1}) { // nonce, ciphertext, tag
        QByteArray cambiado = bytes;
        // Flips a single bit and keeps the length, so the re-encoded value is still well-formed
        // Base64 and only the tag check can turn it down.
        cambiado[posicion] = char(cambiado[posicion] ^ 0x01);
        const QString alterado = QString::fromLatin1(cambiado.toBase64());
        EXPECT_EQ(descifrar_texto(alterado), alterado) << posicion;
    }
    // Qt's default Base64 decoding tolerates missing padding and skips foreign characters, so this
    // value and the one with a line break would decode to the original bytes. They must come back
    // unopened all the same.
    const QString sin_relleno = guardado.left(guardado.size() - 1);
    EXPECT_EQ(descifrar_texto(sin_relleno), sin_relleno);
    QString con_salto = guardado;
    con_salto.insert(8, QLatin1Char('\n'));
    EXPECT_EQ(descifrar_texto(con_salto), con_salto);
    // The total of 44 characters is still a multiple of four, so a length check alone would let
    // this padding in the middle through.
    EXPECT_EQ(descifrar_texto(guardado + QStringLiteral("QQ==")),
              guardado + QStringLiteral("QQ=="));
}

TEST_F(Secretos, LaClaveEsPrivadaDelUsuarioYSeConserva)
{
    // Asking for the path comes first; the configuration folder does not exist yet and is created
    // by the first protection.
    const QString ruta = seguridad::ruta_de_la_clave();
    EXPECT_EQ(ruta, casa.filePath(QStringLiteral("config/velostra/clave_secretos")));
    const QString guardado = cifrar_texto(QStringLiteral("uno"));
    ASSERT_TRUE(QFileInfo::exists(ruta));
    EXPECT_EQ(modo_de(ruta), mode_t(0600));
    EXPECT_EQ(modo_de(QFileInfo(ruta).absolutePath()), mode_t(0700));
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray clave = f.readAll();
    f.close();
    EXPECT_EQ(clave.size(), 32);
    cifrar_texto(QStringLiteral("dos"));
    // Opened again by name, so a key file swapped for a new one would be noticed.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), clave);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(QFileInfo(ruta).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("clave_secretos")});
    EXPECT_EQ(descifrar_texto(guardado), QStringLiteral("uno"));
}

TEST_F(Secretos, SinClavePosibleNoSeGuardaNadaEnClaro)
{
    // The configuration folder is a regular file: no key can be created there.
    QFile estorbo(casa.filePath(QStringLiteral("estorbo")));
    // Opening for writing creates the empty file. A folder cannot be made below a regular file
    // whatever the permissions, so the failure also occurs when running as root.
    ASSERT_TRUE(estorbo.open(QIODevice::WriteOnly));
    estorbo.close();
    usar(estorbo.fileName());
    EXPECT_THROW(cifrar_texto(QStringLiteral("secreto")), seguridad::ErrorProteccion);
    EXPECT_EQ(descifrar_texto(QStringLiteral("secreto")), QStringLiteral("secreto"));

    // Never inside the program folder either.
    usar(rutas::BASE_DIR());
    EXPECT_THROW(cifrar_texto(QStringLiteral("secreto")), seguridad::ErrorProteccion);
    // The refusal has to come before any folder is created, not just before the key is written.
    EXPECT_FALSE(QFileInfo::exists(QDir(rutas::BASE_DIR()).filePath(QStringLiteral("velostra"))));
}

TEST_F(Secretos, UnaClaveDanadaNoSeReemplaza)
{
    const QString guardado = cifrar_texto(QStringLiteral("antes del daño"));
    QFile f(seguridad::ruta_de_la_clave());
    // Leaves 5 bytes where a key has 32.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("corta");
    f.close();
    // Replacing it would lose every stored secret: the protection fails instead.
    EXPECT_THROW(cifrar_texto(QStringLiteral("nuevo")), seguridad::ErrorProteccion);
    EXPECT_EQ(descifrar_texto(guardado), guardado);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("corta"));
}

TEST_F(Secretos, VariosHilosALaVezUsanUnaSolaClave)
{
    // No key exists yet, so the eight threads compete to create it. If two keys were made, values
    // protected with the losing one would come back unopened below. Each thread writes only its
    // own slot of a vector that is already full size, so the slots need no lock.
    std::vector<QString> guardados(8);
    std::vector<std::thread> hilos;
    for (size_t i = 0; i < guardados.size(); ++i)
        hilos.emplace_back(
            [&guardados, i] { guardados[i] = cifrar_texto(QStringLiteral("hilo %1").arg(i)); });
    for (auto &h : hilos)
        h.join();
    for (size_t i = 0; i < guardados.size(); ++i)
        EXPECT_EQ(descifrar_texto(guardados[i]), QStringLiteral("hilo %1").arg(i));
}

} // namespace
