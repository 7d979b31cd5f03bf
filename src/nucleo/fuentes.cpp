/*
 * Resolves a font family name to one the font database knows, by trying a fixed table of
 * substitutes in order and remembering the answer for the life of the process. familia_instalada
 * guards its cache with a mutex and turns to sustitutos_de only for a name it has not yet seen and
 * that is not installed. The table never changes once built, so sustitutos_de needs no lock.
 */
#include "nucleo/fuentes.h"

#include <QFontDatabase>
#include <QHash>
#include <QMutex>

QStringList sustitutos_de(const QString &familia)
{
    // Keys must be lower case because the lookup trims and lowers the name first: " Segoe UI "
    // finds "segoe ui". Within a list, order is preference.
    static const QHash<QString, QStringList> tabla = {
        {QStringLiteral("segoe ui"),
         {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")}},
        {QStringLiteral("segoe ui emoji"), {QStringLiteral("Noto Color Emoji")}},
        {QStringLiteral("courier new"),
         {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")}},
        {QStringLiteral("arial"),
         {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("calibri"),
         {QStringLiteral("Carlito"), QStringLiteral("Liberation Sans"),
          QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("verdana"),
         {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")}},
        {QStringLiteral("tahoma"),
         {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")}},
        {QStringLiteral("trebuchet ms"),
         {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")}},
        {QStringLiteral("century gothic"),
         {QStringLiteral("URW Gothic"), QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("corbel"),
         {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")}},
        {QStringLiteral("georgia"),
         {QStringLiteral("DejaVu Serif"), QStringLiteral("Liberation Serif")}},
        {QStringLiteral("times new roman"),
         {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")}},
        {QStringLiteral("consolas"),
         {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")}},
    };
    return tabla.value(familia.trimmed().toLower());
}

QString familia_instalada(const QString &familia)
{
    // The font database is asked once per family: style sheets are rebuilt often.
    static QMutex candado;
    // Keyed by the exact spelling, so "Arial" and "arial" are resolved separately.
    static QHash<QString, QString> ya_vistas;
    // Held until return: an insert from another thread could rehash the table under `visto`.
    QMutexLocker cerrado(&candado);
    const auto visto = ya_vistas.constFind(familia);
    if (visto != ya_vistas.constEnd())
        return *visto;
    // Stays as the answer when no substitute is installed, and is cached too.
    QString elegida = familia;
    if (!QFontDatabase::hasFamily(familia)) {
        for (const QString &s : sustitutos_de(familia)) {
            if (QFontDatabase::hasFamily(s)) {
                elegida = s;
                break;
            }
        }
    }
    ya_vistas.insert(familia, elegida);
    return elegida;
}
