/*
 * Runs one query over a database file through a short-lived read-only connection and returns its
 * first column as text. Both public functions supply their SQL to the same helper, which opens,
 * prepares, steps and finalizes. The connection belongs to a guard object, so a thrown error
 * closes it too.
 */
#include "database/archivo_ajeno.h"

#include "nucleo/errores.h"

#include <QFile>
#include <sqlite3.h>

namespace archivo_ajeno {

namespace {

// A read-only connection closed on every way out.
struct SoloLectura
{
    sqlite3 *db = nullptr;
    ~SoloLectura()
    {
        if (db)
            sqlite3_close_v2(db);
    }
    [[noreturn]] void fallar(int rc) const
    {
        // A failed open usually still leaves a handle, which holds the fuller message and must be
        // closed; without one, the text comes from the result code alone.
        const QString texto =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        throw ErrorBaseDatos(texto, db ? sqlite3_extended_errcode(db) : rc);
    }
};

// The first column of every row of `sql` over the file at `ruta`.
QStringList primera_columna(const QString &ruta, const char *sql)
{
    SoloLectura c;
    const QByteArray nombre = QFile::encodeName(ruta);
    int rc = sqlite3_open_v2(nombre.constData(), &c.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK)
        c.fallar(rc);
    sqlite3_stmt *s = nullptr;
    rc = sqlite3_prepare_v2(c.db, sql, -1, &s, nullptr);
    if (rc != SQLITE_OK)
        c.fallar(rc);
    QStringList valores;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        valores.append(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))));
    // The statement is finalized before the result is checked, because fallar does not return and
    // would leave it open.
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE)
        c.fallar(rc);
    return valores;
}

} // namespace

QStringList tablas(const QString &ruta)
{
    return primera_columna(ruta, "SELECT name FROM sqlite_master WHERE type = 'table'");
}

QStringList revision_rapida(const QString &ruta, int hallazgos)
{
    const QByteArray sql = "PRAGMA quick_check(" + QByteArray::number(hallazgos) + ")";
    return primera_columna(ruta, sql.constData());
}

} // namespace archivo_ajeno
