/*
 * Checks that the program's paths hang from the executable's folder, whatever the working
 * directory.
 */
#include "nucleo/rutas.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

TEST(Rutas, TodoCuelgaDeLaCarpetaDelEjecutable)
{
    const QString base = rutas::BASE_DIR();
    // Linux keeps this link to the running binary, which gives an expected folder obtained without
    // asking rutas itself.
    EXPECT_EQ(base, QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget())
                        .absolutePath());
    const struct
    {
        QString ruta;
        const char *nombre;
    } casos[] = {
        {rutas::DB_PATH(), "velostra.db"},     {rutas::TICKETS_DIR(), "tickets"},
        {rutas::REPORTES_DIR(), "reportes"},   {rutas::RESPALDOS_DIR(), "respaldos"},
        {rutas::FACTURAS_DIR(), "facturas"},   {rutas::COBRANZA_DIR(), "cobranza"},
        {rutas::TERMINAL_DIR(), "terminal"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(c.ruta, QDir(base).filePath(QString::fromLatin1(c.nombre)));
}

} // namespace
