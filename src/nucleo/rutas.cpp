/*
 * Builds the program's data paths from one base folder, found on first use and then shared by
 * every path function. The paths are only composed; no folder is created or checked here.
 */
#include "nucleo/rutas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace rutas {

namespace {
QString calcular_base()
{
    // The executable's own folder, also before a QCoreApplication exists.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    // Empty when the link cannot be read, which leads to the fallbacks below.
    const QString destino = exe.symLinkTarget();
    if (!destino.isEmpty())
        return QFileInfo(destino).absolutePath();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString bajo_base(const char *nombre)
{
    return QDir(BASE_DIR()).filePath(QString::fromLatin1(nombre));
}
} // namespace

QString BASE_DIR()
{
    // Computed once, so a later change of working directory cannot move the data, even if
    // currentPath supplied the base.
    static const QString base = calcular_base();
    return base;
}

QString DB_PATH() { return bajo_base("velostra.db"); }
QString TICKETS_DIR() { return bajo_base("tickets"); }
QString REPORTES_DIR() { return bajo_base("reportes"); }
QString RESPALDOS_DIR() { return bajo_base("respaldos"); }
QString FACTURAS_DIR() { return bajo_base("facturas"); }
QString COBRANZA_DIR() { return bajo_base("cobranza"); }
QString TERMINAL_DIR() { return bajo_base("terminal"); }

} // namespace rutas
