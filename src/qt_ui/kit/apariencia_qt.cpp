/*
 * Holds three fixed tables of appearance options and turns a stored key into its colour or font
 * family. Each table is a function-local static, built on the first call and handed out by const
 * reference, so whoever lists the options and the lookups below read the same entries. A lookup
 * walks its table in order, compares keys exactly and, when nothing matches, falls back to a
 * factory constant, so a key that is not listed still gives a usable value.
 */
#include "qt_ui/kit/apariencia_qt.h"

#include "qt_ui/kit/estilos_qt.h"

const QList<OpcionEncabezado> &COLORES_ENCABEZADO()
{
    // Keys are what the lookup matches: renaming one sends settings stored under the old key to
    // the factory look, while the visible names can change freely. The empty background of "azul"
    // is a marker that color_encabezado replaces; a colour written there would pin the header to
    // it.
    static const QList<OpcionEncabezado> opciones = {
        {QStringLiteral("gris"), QStringLiteral("Gris azulado"), QStringLiteral("#e3e7ef"),
         QStringLiteral("#222222")},
        {QStringLiteral("azul"), QStringLiteral("Azul institucional"), QString(),
         QStringLiteral("white")},
        {QStringLiteral("marino"), QStringLiteral("Marino oscuro"), QStringLiteral("#2c3e50"),
         QStringLiteral("white")},
        {QStringLiteral("verde"), QStringLiteral("Verde bosque"), QStringLiteral("#2e7d32"),
         QStringLiteral("white")},
        {QStringLiteral("carbon"), QStringLiteral("Gris carbón"), QStringLiteral("#37474f"),
         QStringLiteral("white")},
        {QStringLiteral("rosa"), QStringLiteral("Rosa pastel"), QStringLiteral("#f8d7e3"),
         QStringLiteral("#4a2733")},
        {QStringLiteral("morado"), QStringLiteral("Morado"), QStringLiteral("#6a1b9a"),
         QStringLiteral("white")},
        {QStringLiteral("violeta"), QStringLiteral("Violeta"), QStringLiteral("#7e57c2"),
         QStringLiteral("white")},
    };
    return opciones;
}

const QList<OpcionZebra> &ESTILOS_ZEBRA()
{
    // "plano" gets no special treatment in the lookup: it is an ordinary entry whose colour is
    // white. Some keys also exist in the header table with other colours ("gris" is #f2f4f8 here
    // and #e3e7ef there), so a key has to be looked up in its own table.
    static const QList<OpcionZebra> opciones = {
        {QStringLiteral("gris"), QStringLiteral("Gris claro"), QStringLiteral("#f2f4f8")},
        {QStringLiteral("azul"), QStringLiteral("Azul pálido"), QStringLiteral("#eaf1fb")},
        {QStringLiteral("verde"), QStringLiteral("Verde pálido"), QStringLiteral("#eafaf0")},
        {QStringLiteral("amarillo"), QStringLiteral("Amarillo pálido"), QStringLiteral("#fff8e1")},
        {QStringLiteral("rosa"), QStringLiteral("Rosa pálido"), QStringLiteral("#fdeef3")},
        {QStringLiteral("violeta"), QStringLiteral("Violeta pálido"), QStringLiteral("#f3eefb")},
        {QStringLiteral("plano"), QStringLiteral("Sin zebra (plano)"), QStringLiteral("#ffffff")},
    };
    return opciones;
}

const QList<OpcionFuente> &FUENTES()
{
    static const QList<OpcionFuente> opciones = {
        {QStringLiteral("segoe"), QStringLiteral("Segoe UI (predeterminada)"),
         QStringLiteral("Segoe UI")},
        {QStringLiteral("calibri"), QStringLiteral("Calibri"), QStringLiteral("Calibri")},
        {QStringLiteral("arial"), QStringLiteral("Arial"), QStringLiteral("Arial")},
        {QStringLiteral("verdana"), QStringLiteral("Verdana"), QStringLiteral("Verdana")},
        {QStringLiteral("tahoma"), QStringLiteral("Tahoma"), QStringLiteral("Tahoma")},
        {QStringLiteral("trebuchet"), QStringLiteral("Trebuchet MS"),
         QStringLiteral("Trebuchet MS")},
        {QStringLiteral("century_gothic"), QStringLiteral("Century Gothic"),
         QStringLiteral("Century Gothic")},
        {QStringLiteral("corbel"), QStringLiteral("Corbel"), QStringLiteral("Corbel")},
        {QStringLiteral("georgia"), QStringLiteral("Georgia (con serifa)"),
         QStringLiteral("Georgia")},
        {QStringLiteral("consolas"), QStringLiteral("Consolas (monoespaciada)"),
         QStringLiteral("Consolas")},
    };
    return opciones;
}

std::pair<QString, QString> color_encabezado(const QString &clave)
{
    for (const OpcionEncabezado &o : COLORES_ENCABEZADO()) {
        // For "azul" the system colour is read on each call, so a result kept from before a colour
        // change would be stale. The comparison is case-sensitive: "Rosa" does not match "rosa"
        // and falls through to the factory pair.
        if (o.clave == clave)
            return {o.fondo.isEmpty() ? PRIMARIO() : o.fondo, o.texto};
    }
    return {QString(ENCABEZADO_TABLA_DE_FABRICA), QString(TEXTO_ENCABEZADO_TABLA_DE_FABRICA)};
}

QString color_zebra(const QString &clave)
{
    for (const OpcionZebra &o : ESTILOS_ZEBRA()) {
        if (o.clave == clave)
            return o.color;
    }
    return QString(ZEBRA_DE_FABRICA);
}

QString familia_de(const QString &clave)
{
    for (const OpcionFuente &o : FUENTES()) {
        if (o.clave == clave)
            return o.familia;
    }
    return QString(FAMILIA_DE_FABRICA);
}
