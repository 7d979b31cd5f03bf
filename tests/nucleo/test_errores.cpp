/*
 * Checks the Spanish sentence that `texto_del_error` gives for a failure. The first test provokes
 * real SQLite errors with files and locks prepared in a temporary folder; the second builds the
 * exceptions directly from result codes, to reach failures that are hard to cause on purpose.
 * Where a code has its own sentence, the library's text must follow it after "Detalle:"; otherwise
 * that text goes out alone.
 */
#include "database/conexion.h"
#include "nucleo/errores.h"
#include "tienda/mantenimiento_bd.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// What the owner reads for the failure `hacer` throws.
QString lo_que_se_dice(const std::function<void()> &hacer)
{
    try {
        hacer();
    } catch (const std::exception &e) {
        // Turned into text inside the handler, while the exception still exists. Taking
        // std::exception lets the same helper serve database errors and broken rules alike.
        return texto_del_error(e);
    }
    // Returned when nothing was thrown; it matches none of the expected beginnings, so a missing
    // failure shows up as a failed comparison.
    return QStringLiteral("(no falló)");
}

// Returns void because ASSERT_TRUE needs that. A failed ASSERT leaves only this helper, not the
// test that called it.
void escribir(const QString &ruta, const QByteArray &bytes)
{
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(TextoDelError, LasFallasDeUnArchivoRealDicenQuePasoEnEspanol)
{
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    const QString notas = carpeta.filePath("notas.db");
    // About 5,000 bytes of plain text, more than a SQLite header, so the file is rejected for its
    // content and not for being too short.
    escribir(notas, QByteArray("no soy una base de datos\n").repeated(200));

    // A database whose table pages are overwritten.
    const QString danada = carpeta.filePath("danada.db");
    {
        // Closed at the end of this block, before the file is overwritten from outside.
        Conexion c(danada);
        c.ejecutar_script("CREATE TABLE t (x TEXT)");
        // 200 rows of 100 letters take some 20,000 bytes, enough to spread the table over several
        // pages.
        for (int i = 0; i < 200; ++i)
            c.ejecutar("INSERT INTO t VALUES (?)", {QString(100, QLatin1Char('a' + i % 26))});
        c.commit();
    }
    {
        QFile f(danada);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The first 4096 bytes are left alone because they hold the SQLite header. Overwriting
        // them would give "not a database" and not the damage wanted here.
        f.seek(4096);
        f.write(QByteArray(4096 * 3, '\x7f'));
    }

    const QString ocupada = carpeta.filePath("ocupada.db");
    Conexion duena(ocupada);
    duena.ejecutar_script("CREATE TABLE t (x INTEGER)");
    // Committed first, since SQLite does not allow BEGIN inside an open transaction.
    duena.commit();
    // Holds the exclusive lock through the whole loop, so the case that opens this file a second
    // time finds it busy.
    duena.ejecutar_script("BEGIN EXCLUSIVE");

    struct Caso
    {
        const char *que;
        std::function<void()> hacer;
        QString frase;
    };
    // The damaged case asks for max(x) so that the query has to read row contents. Sentences
    // ending in "Detalle: " leave the library's wording open; the others fix that as well.
    const Caso casos[] = {
        {"not a database", [&] { mantenimiento::tablas_del_archivo(notas); },
         "El archivo no es una base de datos (o está cifrado).\n\nDetalle: file is not a "
         "database"},
        {"damaged", [&] { Conexion(danada).consultar("SELECT count(*), max(x) FROM t"); },
         "El archivo de la base de datos está dañado.\n\nDetalle: "},
        {"missing folder",
         [&] { Conexion c(carpeta.filePath("no_existe/tienda.db")); },
         "No se pudo abrir el archivo: no existe, o no hay permiso para leerlo o para escribir en "
         "su carpeta.\n\nDetalle: "},
        {"locked by another connection",
         [&] { Conexion(ocupada).consultar("SELECT count(*) FROM t"); },
         "La base de datos está ocupada por otro programa o por otra caja; espera un momento y "
         "vuelve a intentarlo.\n\nDetalle: database is locked"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.que);
        const QString dicho = lo_que_se_dice(c.hacer);
        EXPECT_TRUE(dicho.startsWith(c.frase)) << dicho.toStdString();
    }
    // Releases the lock only after the last case has run.
    duena.rollback();
}

// Goes through result codes one by one, with the same library text each time, so any difference in
// the output comes from the code.
TEST(TextoDelError, CadaFallaComunTieneSuFrase)
{
    struct Caso
    {
        int codigo;
        const char *empieza; // nothing: the text goes out as it came
    };
    // Includes extended codes such as SQLITE_CORRUPT_INDEX and SQLITE_BUSY_SNAPSHOT, which must
    // read like their basic code. A broken UNIQUE constraint has no sentence of its own.
    const Caso casos[] = {
        {SQLITE_FULL, "El disco está lleno: no queda espacio para guardar.\n\nDetalle: "},
        {SQLITE_READONLY, "El archivo o su carpeta son de solo lectura"},
        {SQLITE_READONLY_DIRECTORY, "El archivo o su carpeta son de solo lectura"},
        {SQLITE_CORRUPT_INDEX, "El archivo de la base de datos está dañado."},
        {SQLITE_NOTADB, "El archivo no es una base de datos"},
        {SQLITE_BUSY_SNAPSHOT, "La base de datos está ocupada"},
        {SQLITE_LOCKED, "La base de datos está ocupada"},
        {SQLITE_CONSTRAINT_UNIQUE, nullptr},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.codigo);
        const QString dicho =
            texto_del_error(ErrorBaseDatos(QStringLiteral("texto de la biblioteca"), c.codigo));
        if (c.empieza) {
            EXPECT_TRUE(dicho.startsWith(QString::fromUtf8(c.empieza))) << dicho.toStdString();
            // Checks the other end too: the original text must survive complete for whoever has to
            // diagnose the failure.
            EXPECT_TRUE(dicho.endsWith("\n\nDetalle: texto de la biblioteca"));
        } else {
            EXPECT_EQ(dicho, "texto de la biblioteca");
        }
    }
    // A broken rule is already the sentence to show.
    EXPECT_EQ(texto_del_error(ErrorValidacion(QStringLiteral("El precio no puede ser negativo."))),
              "El precio no puede ser negativo.");
    // An exception that is neither from the database nor a broken rule also goes out unchanged.
    EXPECT_EQ(texto_del_error(std::runtime_error("otra cosa")), "otra cosa");
}
