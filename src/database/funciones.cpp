#include "database/funciones.h"

#include <QRegularExpression>
#include <cmath>

double redondear_moneda(double monto)
{
    const double r = std::floor(monto + 0.5);
    return r == 0.0 ? 0.0 : r;
}

QString _sin_acentos(const QString &texto)
{
    if (texto.isEmpty())
        return QString(QLatin1String(""));
    const QString d = texto.normalized(QString::NormalizationForm_D);
    QString salida;
    salida.reserve(d.size());
    for (QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing)
            salida.append(c);
    return salida;
}

QString _clave_de_nombre(const QString &nombre)
{
    static const QRegularExpression blancos(QStringLiteral("\\s+"));
    QString k = _sin_acentos(nombre).toCaseFolded();
    k.replace(blancos, QStringLiteral(" "));
    return k.trimmed();
}
