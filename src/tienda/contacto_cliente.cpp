/*
 * Prepares a customer's phone and balance for display and for a chat link. The country passes
 * through pais_o_mexico before its table entry is looked up, so an unknown one is treated as
 * Mexico. url_de_whatsapp builds on numero_para_whatsapp, and texto_notificacion supplies a
 * message for it, with its amount written by pesos. Nothing here keeps state.
 */
#include "tienda/contacto_cliente.h"

#include "database/constantes_clientes.h"
#include "nucleo/numeros.h"

#include <QStringList>
#include <QUrl>
#include <cmath>

namespace contacto_cliente {

namespace {

// Returns a reference into PAISES_TELEFONO, not a copy. The first entry is the fallback, so the
// table must not be empty.
const PaisTelefono &pais_de(const QString &pais)
{
    const QString clave = pais_o_mexico(pais);
    for (const PaisTelefono &p : PAISES_TELEFONO)
        if (clave == QLatin1String(p.clave))
            return p;
    return PAISES_TELEFONO[0];
}

} // namespace

QString pesos(std::optional<double> valor)
{
    // Rounding comes before the sign test; otherwise -0.001 would be written with a minus in front
    // of a zero amount.
    const double redondeado = redondear2(valor.value_or(0.0));
    const QString absoluto = formato_dinero(std::fabs(redondeado));
    return redondeado < 0 ? QLatin1Char('-') + absoluto : absoluto;
}

QString pais_o_mexico(const QString &pais)
{
    return pais_telefono_valido(pais).value_or(QString::fromLatin1(PAIS_TELEFONO_POR_OMISION));
}

QList<QPair<QString, QString>> opciones_de_pais()
{
    QList<QPair<QString, QString>> opciones;
    for (const PaisTelefono &p : PAISES_TELEFONO)
        opciones.append({QStringLiteral("%1 (+%2)")
                             .arg(QString::fromUtf8(p.nombre), QString::fromLatin1(p.codigo)),
                         QString::fromLatin1(p.clave)});
    return opciones;
}

QString telefono_para_ver(const QString &telefono, const QString &pais)
{
    const QString t = telefono.trimmed();
    // Empty but not null, a difference that QString::isNull can see.
    if (t.isEmpty())
        return QString(QLatin1String(""));
    const PaisTelefono &p = pais_de(pais);
    if (QLatin1String(p.clave) == QLatin1String("MX"))
        return t;
    return QStringLiteral("+%1 %2").arg(QString::fromLatin1(p.codigo), t);
}

QString numero_para_whatsapp(const QString &telefono, const QString &pais)
{
    QString digitos;
    // Only ASCII digits pass; spaces, dashes and a leading "+" are dropped. For Mexico, "55 0000
    // 0000" leaves ten digits and becomes "525500000000".
    for (QChar c : telefono)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digitos.append(c);
    // Ten digits are a national number; any other count already carries its code.
    if (digitos.size() == 10)
        return QString::fromLatin1(pais_de(pais).codigo) + digitos;
    return digitos.isNull() ? QString(QLatin1String("")) : digitos;
}

std::optional<QString> url_de_whatsapp(const QString &telefono, const QString &pais,
                                       const QString &mensaje)
{
    const QString numero = numero_para_whatsapp(telefono, pais);
    // A phone without digits gives no link at all, rather than one that leads to no number.
    if (numero.isEmpty())
        return std::nullopt;
    QString url = QStringLiteral("https://%1/%2").arg(QLatin1String(HOST_WHATSAPP), numero);
    if (!mensaje.isEmpty())
        // Only letters, digits and "_.-~" stay; every other UTF-8 byte becomes %XX.
        url += QStringLiteral("?text=") + QString::fromLatin1(QUrl::toPercentEncoding(mensaje));
    return url;
}

QString texto_notificacion(const QString &nombre, const QString &negocio,
                           std::optional<double> saldo)
{
    const QString n = nombre.trimmed();
    const QString b = negocio.trimmed();
    // A blank business name drops the second greeting sentence. Both values go into a single arg
    // call, so a "%2" inside the customer's name stays plain text.
    const QStringList lineas = {
        b.isEmpty() ? QStringLiteral("Hola, %1.").arg(n)
                    : QStringLiteral("Hola, %1. Le saludamos de %2.").arg(n, b),
        QStringLiteral("Le recordamos amablemente que tiene un saldo pendiente de %1.")
            .arg(pesos(saldo)),
        QStringLiteral("Si ya realizó su abono, por favor haga caso omiso de este mensaje. De lo "
                       "contrario, le invitamos a pasar a la tienda o a comunicarse con nosotros."),
        QStringLiteral("¡Gracias!"),
    };
    return lineas.join(QLatin1Char('\n'));
}

} // namespace contacto_cliente
