// The card terminals' shared HTTP client keeps their credentials off the error output: a request
// with a known key or token, the process's error output captured, and neither the secret nor its
// Base64 form in it.
#include "caja/terminal_mercadopago.h"
#include "caja/terminal_stripe.h"
#include "comun/errores_capturados.h"
#include "comun/terminales_prueba.h"

#include <QByteArray>
#include <gtest/gtest.h>

TEST(HttpTerminal, LasClavesNoLleganALaSalidaDeErrores)
{
    TerminalesDePrueba servicio;
    const QString key = QString::fromStdString(servicio.key_stripe);
    const QString token = QString::fromStdString(servicio.token_mp);
    bool stripe = false, mercado_pago = false;
    std::string salida;
    {
        ErroresCapturados errores;
        ASSERT_TRUE(errores.capturando());
        // What is written there is caught: the check below is not looking at an empty file.
        std::fputs("marca de la prueba\n", stderr);
        stripe = terminal_stripe::crear_payment_intent(key, 10.0, "mxn", {}, {}, servicio.enlace()).ok;
        mercado_pago =
            terminal_mercadopago::crear_cobro(token, "T1", 10.0, {}, {}, {}, servicio.enlace()).ok;
        salida = errores.texto();
    }
    EXPECT_TRUE(stripe);
    EXPECT_TRUE(mercado_pago);
    EXPECT_NE(salida.find("marca de la prueba"), std::string::npos);
    const std::string basica = QByteArray(servicio.key_stripe.c_str()).append(':').toBase64().toStdString();
    for (const std::string &secreto : {servicio.key_stripe, basica, servicio.token_mp})
        EXPECT_EQ(salida.find(secreto), std::string::npos) << secreto << " en:\n" << salida;
}
