#include "tienda/instancia.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Asks for the lock from a separate process (record locks are per process) and returns its answer.
int adquirir_en_otro_proceso(const QString &ruta_db)
{
    const pid_t hijo = fork();
    if (hijo == 0) {
        instancia::soltar(); // the child does not inherit ownership of our descriptor's lock
        _exit(instancia::adquirir(ruta_db) ? 0 : 1);
    }
    int estado = 0;
    waitpid(hijo, &estado, 0);
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}
} // namespace

TEST(Instancia, RutaDelCandado)
{
    const struct { const char *db, *candado; } casos[] = {
        {"/tienda/datos.db", "/tienda/datos.lock"},
        {"/tienda/datos", "/tienda/datos.lock"},
        {"/tienda/copia.2026.db", "/tienda/copia.2026.lock"},
        {"/tienda.v2/datos", "/tienda.v2/datos.lock"},
        {"/tienda/.datos", "/tienda/.datos.lock"},
        {"terminal/terminal.db", "terminal/terminal.lock"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(instancia::ruta_del_candado(c.db), QString(c.candado)) << c.db;
}

TEST(Instancia, UnSegundoProcesoEsRechazadoYOtraBaseNo)
{
    QTemporaryDir dir;
    const QString db = dir.filePath("datos.db");
    ASSERT_TRUE(instancia::adquirir(db));
    QFile candado(dir.filePath("datos.lock"));
    ASSERT_TRUE(candado.open(QIODevice::ReadOnly));
    EXPECT_EQ(candado.readAll(), QByteArray("x"));
    EXPECT_EQ(adquirir_en_otro_proceso(db), 1);
    EXPECT_EQ(adquirir_en_otro_proceso(dir.filePath("otra.db")), 0);
    instancia::soltar();
    EXPECT_EQ(adquirir_en_otro_proceso(db), 0);
}

TEST(Instancia, AbrirYCerrarElCandadoEnElMismoProcesoNoLoSuelta)
{
    // What a file dialog does when it lists the program folder: opens the file and closes it.
    QTemporaryDir dir;
    const QString db = dir.filePath("datos.db");
    ASSERT_TRUE(instancia::adquirir(db));
    for (int i = 0; i < 2; ++i) {
        QFile candado(dir.filePath("datos.lock"));
        ASSERT_TRUE(candado.open(QIODevice::ReadOnly));
        candado.readAll();
    }
    EXPECT_EQ(adquirir_en_otro_proceso(db), 1);
    instancia::soltar();
}

TEST(Instancia, ContenidoExistenteSeRespeta)
{
    QTemporaryDir dir;
    {
        QFile f(dir.filePath("datos.lock"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("otro contenido");
    }
    ASSERT_TRUE(instancia::adquirir(dir.filePath("datos.db")));
    QFile f(dir.filePath("datos.lock"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("otro contenido"));
    instancia::soltar();
}

TEST(Instancia, UnCandadoImposibleDeCrearAdmite)
{
    QTemporaryDir dir;
    EXPECT_TRUE(instancia::adquirir(dir.filePath("no_existe/datos.db")));
    instancia::soltar();
    // A read-only folder. Root writes in it anyway, so the lock is asked for by a child that has
    // given up root (it becomes "nobody") before it tries.
    QTemporaryDir solo_lectura;
    const QByteArray carpeta = QFile::encodeName(solo_lectura.path());
    ASSERT_EQ(chmod(carpeta.constData(), 0555), 0);
    const QString db = solo_lectura.filePath("datos.db");
    const pid_t hijo = fork();
    if (hijo == 0) {
        instancia::soltar();
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        if (access(carpeta.constData(), W_OK) == 0)
            _exit(4);
        _exit(instancia::adquirir(db) ? 0 : 1);
    }
    int estado = 0;
    waitpid(hijo, &estado, 0);
    chmod(carpeta.constData(), 0755);
    const int codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    if (codigo == 3)
        GTEST_SKIP() << "no se pudo dejar de ser root para probar una carpeta de solo lectura";
    ASSERT_NE(codigo, 4) << "la carpeta de solo lectura se deja escribir";
    EXPECT_EQ(codigo, 0);
    EXPECT_FALSE(QFile::exists(solo_lectura.filePath("datos.lock")));
}
