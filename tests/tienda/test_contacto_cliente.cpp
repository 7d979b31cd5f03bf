/*
 * Checks the texts a shop shows or sends to a customer: amounts in pesos, phone numbers, messaging
 * links, the balance reminder and the tax catalogue options. Country codes are normalised first,
 * and the phone text, the number and the link all follow that result. The functions tested take
 * plain values and need no database, so the tests are independent of one another.
 */
#include "tienda/cfdi_catalogos.h"
#include "tienda/contacto_cliente.h"

#include <gtest/gtest.h>

using namespace contacto_cliente;

TEST(ContactoCliente, Pesos)
{
    struct Caso
    {
        std::optional<double> valor;
        const char *texto;
    };
    // A negative amount that rounds to zero loses its sign. Rounding follows the stored binary
    // value: 0.125 is an exact tie and goes to the even cent, 0.12, while 2.675 is stored slightly
    // below the tie and gives 2.67.
    const Caso casos[] = {
        {1234.5, "$1,234.50"},  {-5, "-$5.00"},
        {-0.001, "$0.00"},      {std::nullopt, "$0.00"},
        {0.005, "$0.01"},       {0.125, "$0.12"},
        {2.675, "$2.67"},       {-1234567.891, "-$1,234,567.89"},
        {999.999, "$1,000.00"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(pesos(c.valor), c.texto) << c.texto;
}

TEST(ContactoCliente, PaisYOpciones)
{
    // Anything other than the two offered countries, blank included, becomes Mexico after trimming
    // and ignoring case.
    for (const char *mx : {"MX", "mx", " mx ", "", "CA", "  "})
        EXPECT_EQ(pais_o_mexico(mx), "MX") << mx;
    EXPECT_EQ(pais_o_mexico(QString()), "MX");
    EXPECT_EQ(pais_o_mexico(" us"), "US");
    const QList<QPair<QString, QString>> esperadas = {{"México (+52)", "MX"},
                                                      {"Estados Unidos (+1)", "US"}};
    EXPECT_EQ(opciones_de_pais(), esperadas);
}

TEST(ContactoCliente, TelefonoParaVer)
{
    struct Caso
    {
        const char *telefono, *pais, *texto;
    };
    const Caso casos[] = {
        {" 5512345678 ", "MX", "5512345678"},
        {"(55) 1234-5678", "mx", "(55) 1234-5678"}, // Mexico: as typed
        {"5512345678", "", "5512345678"},
        {"5512345678", "CA", "5512345678"}, // unknown country counts as Mexico
        {"2125551234", "US", "+1 2125551234"},
        {" 2125551234", " us ", "+1 2125551234"},
        {"   ", "US", ""},
        {"", "MX", ""},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(telefono_para_ver(c.telefono, c.pais), c.texto) << c.telefono << " " << c.pais;
}

TEST(ContactoCliente, NumeroYEnlaceDeMensajeria)
{
    struct Caso
    {
        const char *telefono, *pais, *numero;
    };
    // Only ten-digit numbers get a country code, 52 or 1. The five-digit number passes unchanged,
    // and text without digits gives an empty number.
    const Caso casos[] = {
        {" (55) 1234-5678 ", "MX", "525512345678"},
        {" (212) 555-1234 ", "US", "12125551234"},
        {"5512345678", "", "525512345678"},
        {"5512345678", "CA", "525512345678"},
        {"525512345678", "US", "525512345678"}, // twelve digits already carry their code
        {"12345", "MX", "12345"},
        {"sin número", "MX", ""},
        {"", "US", ""},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(numero_para_whatsapp(c.telefono, c.pais), c.numero) << c.telefono;

    EXPECT_EQ(url_de_whatsapp("(55) 1234-5678", "MX"), "https://wa.me/525512345678");
    EXPECT_EQ(url_de_whatsapp("2125551234", "US", ""), "https://wa.me/12125551234");
    // The message is percent-encoded as UTF-8, so a line break becomes %0A and ¡ takes two bytes.
    // Letters, digits and the marks ~ _ - . stay as they are.
    EXPECT_EQ(url_de_whatsapp("2125551234", "US", "Hola, Ana.\nSaldo: $1,234.50 a/c ~ok_-."),
              "https://wa.me/"
              "12125551234?text=Hola%2C%20Ana.%0ASaldo%3A%20%241%2C234.50%20a%2Fc%20~ok_-.");
    EXPECT_EQ(url_de_whatsapp("5512345678", "MX", "¡Gracias!"),
              "https://wa.me/525512345678?text=%C2%A1Gracias%21");
    // With no digits left there is no link at all, even when a message is given.
    EXPECT_EQ(url_de_whatsapp("   ", "MX", "hola"), std::nullopt);
    EXPECT_EQ(url_de_whatsapp("--", "US"), std::nullopt);
}

TEST(ContactoCliente, RecordatorioDeSaldo)
{
    EXPECT_EQ(texto_notificacion(" Luna Ñandú ", " Papelería La Pluma ", 1234.5),
              "Hola, Luna Ñandú. Le saludamos de Papelería La Pluma.\n"
              "Le recordamos amablemente que tiene un saldo pendiente de $1,234.50.\n"
              "Si ya realizó su abono, por favor haga caso omiso de este mensaje. De lo contrario, "
              "le invitamos a pasar a la tienda o a comunicarse con nosotros.\n"
              "¡Gracias!");
    // A blank business name removes the sentence that introduces the shop but keeps its line, so
    // the count of line breaks stays at three.
    const QString sin_negocio = texto_notificacion("Luna", "   ", 80);
    EXPECT_TRUE(sin_negocio.startsWith("Hola, Luna.\nLe recordamos")) << sin_negocio.toStdString();
    EXPECT_FALSE(sin_negocio.endsWith("\n"));
    EXPECT_EQ(sin_negocio.count('\n'), 3);
}

TEST(CatalogosSat, CodigosNombresYOpciones)
{
    ASSERT_EQ(REGIMENES_FISCALES.size(), 9u);
    EXPECT_STREQ(REGIMENES_FISCALES[0].codigo, "601");
    EXPECT_STREQ(REGIMENES_FISCALES[8].nombre, "Régimen Simplificado de Confianza (RESICO)");
    ASSERT_EQ(USOS_CFDI.size(), 4u);
    EXPECT_STREQ(USOS_CFDI[3].codigo, "CP01");

    // Each option pairs the text to show, code and name, with the bare code to store.
    const auto regimenes = opciones_de_catalogo(REGIMENES_FISCALES);
    ASSERT_EQ(regimenes.size(), 9);
    EXPECT_EQ(regimenes[5].first, "616 - Sin obligaciones fiscales");
    EXPECT_EQ(regimenes[5].second, "616");
    EXPECT_EQ(opciones_de_catalogo(USOS_CFDI)[0].first, "G01 - Adquisición de mercancías");
}
