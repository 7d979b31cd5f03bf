#pragma once
// A customer's phone as it leaves the shop: how it is shown, the number and link that open a
// chat in the messaging service, the money text of the messages and the balance reminder.
// The collections phone app composes the same texts, so they are fixed word for word.

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace contacto_cliente {

// The messaging service's click-to-chat address: "https://" HOST "/" number ["?text=" message].
inline constexpr const char *HOST_WHATSAPP = "wa.me";

// Money for the customer: "$1,234.50", "-$5.00"; nothing counts as 0, and −0.001 is "$0.00".
QString pesos(std::optional<double> valor);
// The country key when known ("mx" → "MX"), else Mexico.
QString pais_o_mexico(const QString &pais);
// ("México (+52)", "MX"), ("Estados Unidos (+1)", "US").
QList<QPair<QString, QString>> opciones_de_pais();
// As typed for Mexico; "+<code> <phone>" for any other country; empty for an empty phone.
QString telefono_para_ver(const QString &telefono, const QString &pais);
// The digits of the phone, with the country's dialling code in front when exactly ten remain.
QString numero_para_whatsapp(const QString &telefono, const QString &pais);
// The chat address, or nothing when the phone has no digit.
std::optional<QString> url_de_whatsapp(const QString &telefono, const QString &pais,
                                       const QString &mensaje = QString());
// The four-line balance reminder.
QString texto_notificacion(const QString &nombre, const QString &negocio,
                           std::optional<double> saldo);

} // namespace contacto_cliente
