#pragma once
// The SMTP client that sends reports: plain connection, STARTTLS (required when `usar_tls` is
// on, with the server's certificate and host name checked against the system's trust store),
// login, and one message. Never raises: every outcome is the pair (success, sentence).
#include "nucleo/registro.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>

namespace correo {

using Respuesta = std::pair<bool, QString>;

// Connects and logs in, sending nothing. A server that offers no login is a failure: the
// test must prove the credentials were accepted.
Respuesta probar_conexion(const Registro &config);
// Sends one message, with the PDF attached when `datos_adjunto` is given.
Respuesta enviar_correo(const Registro &config, const QString &destinatario, const QString &asunto,
                        const QString &cuerpo,
                        const std::optional<QByteArray> &datos_adjunto = std::nullopt,
                        const QString &nombre_adjunto = QString());

// A header value typed by the user, without line breaks or double quotes (they would end the
// header or the quoted name and let the text add headers of its own).
QString limpiar_cabecera(const QString &valor);
// A header text as RFC 2047 encoded words when it is not plain ASCII.
QByteArray codificar_cabecera(const QString &texto);

// Tests only: the certificate authority to trust instead of the system's (a stand-in server's).
void _ca_de_prueba(const QString &ruta_pem);

} // namespace correo
