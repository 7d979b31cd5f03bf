// The SMTP client against a stand-in server on 127.0.0.1 speaking STARTTLS and AUTH PLAIN.
#include "app_grafica.h"
#include "reportes/correo.h"
#include "reportes/reporte.h"
#include "reportes/salida_reporte.h"
#include "servidores_prueba.h"

#include <gtest/gtest.h>

namespace {
Registro config_para(int puerto, const QString &clave = QStringLiteral("secreta"))
{
    return Registro{{"host", "127.0.0.1"}, {"puerto", puerto}, {"usuario", "tienda@prueba.mx"},
                    {"contrasena", a_std(clave)}, {"remitente", "Papelería Peña"},
                    {"usar_tls", true}};
}

// The test certificate authority stays set until it is cleared. TearDown clears it so that the
// test which expects the certificate to be refused does not inherit it from an earlier one.
class Correo : public ::testing::Test
{
protected:
    void SetUp() override { asegurar_app_grafica(); }
    void TearDown() override { correo::_ca_de_prueba(QString()); }
};
} // namespace

TEST_F(Correo, EnviaElReporteConAsuntoYRemitenteCodificados)
{
    SmtpDePrueba smtp(QStringLiteral("normal"));
    // The port stays at 0 when the Python script did not start or never wrote its port file, so
    // this stops the test before it blames the client.
    ASSERT_GT(smtp.puerto, 0);
    correo::_ca_de_prueba(smtp.ca());
    // An empty list of top-ups still produces a sheet, the single page counted at the end.
    const HojaReporte hoja = reporte::generar_recargas_imagen("Papelería Peña", "Todo", {});
    const QByteArray pdf = bytes_pdf_de(hoja);
    const correo::Respuesta r = correo::enviar_correo(
        config_para(smtp.puerto), "contador@prueba.mx", "Tienda — recargas 20261215 0930",
        "Te comparto el reporte adjunto en PDF.", pdf, "recargas_20261215_0930.pdf");
    ASSERT_TRUE(r.first) << r.second.toStdString();
    EXPECT_EQ(r.second, "Correo enviado correctamente.");
    // The headers are compared after Python's parser has decoded them, so this checks that another
    // program reads the accents and the dash as they were written.
    const QJsonObject m = smtp.mensaje();
    EXPECT_EQ(m["subject"].toString(), QStringLiteral("Tienda — recargas 20261215 0930"));
    EXPECT_EQ(m["from"].toString(), QStringLiteral("Papelería Peña <tienda@prueba.mx>"));
    EXPECT_EQ(m["content_type"].toString(), "multipart/mixed");
    EXPECT_EQ(m["cuerpo"].toString().trimmed(), "Te comparto el reporte adjunto en PDF.");
    ASSERT_EQ(m["adjuntos"].toArray().size(), 1);
    EXPECT_EQ(m["adjuntos"][0]["nombre"].toString(), "recargas_20261215_0930.pdf");
    EXPECT_EQ(m["adjuntos"][0]["tipo"].toString(), "application/pdf");
    // Without pdfinfo installed the count would come back empty and fail, so the attachment's
    // pages are checked only where the tool exists.
    if (hay_pdfinfo()) {
        EXPECT_EQ(paginas_pdf(smtp.adjunto()), 1);
    }
}

// CR and LF each become a space, hence the two spaces in the expected subject: the would-be Bcc
// stays as plain text inside it. With no attachment the message is simple text, not multipart.
TEST_F(Correo, UnaCabeceraConSaltoDeLineaNoAgregaCabeceras)
{
    SmtpDePrueba smtp(QStringLiteral("normal"));
    ASSERT_GT(smtp.puerto, 0);
    correo::_ca_de_prueba(smtp.ca());
    const correo::Respuesta r = correo::enviar_correo(
        config_para(smtp.puerto), "contador@prueba.mx", "Hola\r\nBcc: otro@fuera.mx", "x");
    ASSERT_TRUE(r.first) << r.second.toStdString();
    const QJsonObject m = smtp.mensaje();
    EXPECT_EQ(m["subject"].toString(), "Hola  Bcc: otro@fuera.mx");
    EXPECT_EQ(m["content_type"].toString(), "text/plain");
    EXPECT_EQ(m["cuerpo"].toString().trimmed(), "x");
}

// Each case gets its own server and goes through a send or a connection test, which start their
// phrases differently but share the reasons. In "sin_login" the server never asks for a login, so
// the connection test has to fail: the credentials were not proven.
TEST_F(Correo, FallasDelServidorDanUnaFraseClara)
{
    struct Caso
    {
        const char *modo;
        const char *clave;
        bool prueba; // probar_conexion instead of a send
        const char *empieza;
        const char *contiene;
    };
    const Caso casos[] = {
        {"normal", "equivocada", false, "No se pudo enviar el correo: ", "usuario o la contraseña"},
        {"normal", "equivocada", true, "No se pudo conectar: ", "usuario o la contraseña"},
        {"sin_starttls", "secreta", false, "No se pudo enviar el correo: ", "STARTTLS"},
        {"sin_starttls", "secreta", true, "No se pudo conectar: ", "STARTTLS"},
        {"sin_login", "secreta", true, "No se pudo conectar: ", "no pidió iniciar sesión"},
    };
    for (const Caso &c : casos) {
        SmtpDePrueba smtp(QString::fromUtf8(c.modo));
        ASSERT_GT(smtp.puerto, 0);
        correo::_ca_de_prueba(smtp.ca());
        const Registro config = config_para(smtp.puerto, QString::fromUtf8(c.clave));
        const correo::Respuesta r =
            c.prueba ? correo::probar_conexion(config)
                     : correo::enviar_correo(config, "contador@prueba.mx", "a", "b");
        EXPECT_FALSE(r.first) << c.modo;
        EXPECT_TRUE(r.second.startsWith(QString::fromUtf8(c.empieza))) << r.second.toStdString();
        EXPECT_TRUE(r.second.contains(QString::fromUtf8(c.contiene))) << r.second.toStdString();
        // The failure text is shown to the user, so it must not carry the password from the
        // configuration.
        EXPECT_FALSE(r.second.contains(QLatin1String("secreta"))) << r.second.toStdString();
        // mensaje gives an empty object when no message file exists, so this shows that nothing
        // was delivered.
        EXPECT_TRUE(smtp.mensaje().isEmpty()) << c.modo;
    }
}

// A server that refuses in its own words is quoted; libcurl's English never shows.
TEST_F(Correo, UnRechazoDelServidorSeDiceConSuPropiaRazon)
{
    struct Caso
    {
        const char *modo;
        const char *dijo;
    };
    // One refusal is of the message and the other of its recipient. In both, the code and the text
    // must reach the user unchanged inside the quotes.
    const Caso casos[] = {
        {"rechaza_mensaje", "554 5.7.1 Message rejected: spam content detected"},
        {"rechaza_destinatario", "550 5.1.1 <contador@prueba.mx>: Recipient address rejected"},
    };
    for (const Caso &c : casos) {
        SmtpDePrueba smtp(QString::fromUtf8(c.modo));
        ASSERT_GT(smtp.puerto, 0);
        correo::_ca_de_prueba(smtp.ca());
        const correo::Respuesta r =
            correo::enviar_correo(config_para(smtp.puerto), "contador@prueba.mx", "a", "b");
        EXPECT_FALSE(r.first) << c.modo;
        EXPECT_EQ(r.second, QStringLiteral("No se pudo enviar el correo: el servidor 127.0.0.1 no "
                                           "lo aceptó y dijo: «%1»")
                                .arg(QString::fromUtf8(c.dijo)))
            << r.second.toStdString();
    }
    // A server that is not there: its address and port, in Spanish.
    int libre = 0;
    {
        // The inner scope is what frees the port: the destructor kills the server and waits for
        // it, leaving a number that was in use a moment ago and now has no listener. No authority
        // file is needed, because the connection fails before TLS begins.
        SmtpDePrueba apagado(QStringLiteral("normal"));
        libre = apagado.puerto;
    }
    const correo::Respuesta r =
        correo::enviar_correo(config_para(libre), "contador@prueba.mx", "a", "b");
    EXPECT_FALSE(r.first);
    EXPECT_EQ(r.second, QStringLiteral("No se pudo enviar el correo: el servidor 127.0.0.1 no "
                                       "contesta en el puerto %1 (¿está encendido y es el puerto "
                                       "correcto?)")
                            .arg(libre));
}

TEST_F(Correo, LaPruebaDeConexionCompruebaElLogin)
{
    SmtpDePrueba smtp(QStringLiteral("normal"));
    ASSERT_GT(smtp.puerto, 0);
    correo::_ca_de_prueba(smtp.ca());
    // Goes through the TLS and login steps without sending a message.
    const correo::Respuesta r = correo::probar_conexion(config_para(smtp.puerto));
    EXPECT_TRUE(r.first) << r.second.toStdString();
    EXPECT_EQ(r.second, "Conexión exitosa: las credenciales son válidas.");
}

TEST_F(Correo, SinLaCaDePruebaElCertificadoNoSeAcepta)
{
    SmtpDePrueba smtp(QStringLiteral("normal"));
    ASSERT_GT(smtp.puerto, 0);
    const correo::Respuesta r = correo::probar_conexion(config_para(smtp.puerto));
    EXPECT_FALSE(r.first);
    EXPECT_TRUE(r.second.contains("certificado")) << r.second.toStdString();
}

// A configuration with only a host has to come back as an ordinary failure with the usual opening.
// No server is started for it.
TEST_F(Correo, ConfiguracionIncompletaEsUnaFalla)
{
    const correo::Respuesta r = correo::enviar_correo(Registro{{"host", "127.0.0.1"}}, "a@b.mx", "x", "y");
    EXPECT_FALSE(r.first);
    EXPECT_TRUE(r.second.startsWith("No se pudo enviar el correo: "));
}

// Plain ASCII passes through unchanged; anything else becomes a Base64 encoded word marked as
// UTF-8. The emoji matters because a QString holds it as two units that must be encoded together.
// Cleaning drops the double quote and turns CR and LF into one space each, so the last result has
// two spaces.
TEST_F(Correo, CabecerasCodificadas)
{
    EXPECT_EQ(correo::codificar_cabecera("Reporte 1"), "Reporte 1");
    const QByteArray c = correo::codificar_cabecera(QString::fromUtf8("Peña 😀"));
    EXPECT_TRUE(c.startsWith("=?UTF-8?B?"));
    EXPECT_EQ(correo::limpiar_cabecera("a\"b\r\nc"), "ab  c");
}
