#include "database/funciones.h"

#include <QList>
#include <algorithm>
#include <cmath>

namespace {
// Letters whose full case folding gives more than one letter and that survive the removal of
// accents (the others decompose into a base letter and marks first). Qt folds one-to-one only,
// so "Straße" and "STRASSE" would otherwise get different keys.
struct PlegadoMultiple
{
    char32_t letra;
    const char16_t *plegado;
};
constexpr PlegadoMultiple PLEGADOS[] = {
    {0x00DF, u"ss"},         {0x0149, u"\u02BCn"},     {0x0587, u"\u0565\u0582"},
    {0x1E9A, u"a\u02BE"},    {0x1E9E, u"ss"},          {0xFB00, u"ff"},
    {0xFB01, u"fi"},         {0xFB02, u"fl"},          {0xFB03, u"ffi"},
    {0xFB04, u"ffl"},        {0xFB05, u"st"},          {0xFB06, u"st"},
    {0xFB13, u"\u0574\u0576"}, {0xFB14, u"\u0574\u0565"}, {0xFB15, u"\u0574\u056B"},
    {0xFB16, u"\u057E\u0576"}, {0xFB17, u"\u0574\u056D"},
};

// The empty text, never the null one: a null QString binds as SQL NULL.
QString no_nulo(const QString &t)
{
    return t.isNull() ? QString(QLatin1String("")) : t;
}

const PlegadoMultiple *plegado_multiple(char32_t c)
{
    for (const PlegadoMultiple &p : PLEGADOS)
        if (p.letra == c)
            return &p;
    return nullptr;
}

QString plegar(const QString &texto)
{
    const QList<uint> letras = texto.toUcs4();
    if (std::none_of(letras.begin(), letras.end(), plegado_multiple))
        return texto.toCaseFolded();
    QString salida;
    salida.reserve(texto.size());
    for (const char32_t c : letras) {
        if (const PlegadoMultiple *p = plegado_multiple(c))
            salida += QString::fromUtf16(p->plegado);
        else
            salida += QString::fromUcs4(&c, 1).toCaseFolded();
    }
    return salida;
}
} // namespace

double redondear_moneda(double monto)
{
    const double r = std::floor(monto + 0.5);
    return r == 0.0 ? 0.0 : r;
}

QString _sin_acentos(const QString &texto)
{
    if (texto.isEmpty())
        return no_nulo(QString());
    const QString d = texto.normalized(QString::NormalizationForm_D);
    QString salida;
    salida.reserve(d.size());
    // By code point: some marks lie outside the basic plane.
    for (const char32_t c : d.toUcs4())
        if (QChar::category(c) != QChar::Mark_NonSpacing)
            salida.append(QString::fromUcs4(&c, 1));
    return no_nulo(salida);
}

QString _clave_de_nombre(const QString &nombre)
{
    const QString plegado = plegar(_sin_acentos(nombre));
    QString clave;
    clave.reserve(plegado.size());
    bool blanco_pendiente = false;
    for (QChar c : plegado) {
        if (c.isSpace()) {
            blanco_pendiente = !clave.isEmpty();
            continue;
        }
        if (blanco_pendiente)
            clave.append(QLatin1Char(' '));
        blanco_pendiente = false;
        clave.append(c);
    }
    return no_nulo(clave);
}
