// The invoice builder against exact JSON texts, and the provider's three calls against a stand-in
// of its REST API on 127.0.0.1.
#include "reportes/cfdi.h"

#include "nucleo/numeros.h"

#include "comun/servidor_prueba.h"
#include "reportes/concepto_cfdi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace cfdi;

namespace {

Registro receptor()
{
    return Registro{{"rfc", "CACX7605101P8"},
                    {"nombre", "María Cárdenas"},
                    {"uso_cfdi", "G03"},
                    {"regimen_fiscal", "612"},
                    {"codigo_postal", "06000"}};
}

} // namespace

// Rounding works on the value the double really holds, and ties go to the even cent. 0.125 and
// 0.375 are exact in binary, so they are true ties: 0.12 and 0.38. 2.675 and 1.005 are stored
// slightly below what is written, so they go down to 2.67 and 1.00. A negative that rounds to
// nothing must lose its sign, and 99.999 must carry into a third integer digit.
TEST(Cfdi, DosDecimalesRedondeaElValorExactoAlParMasCercano)
{
    const struct
    {
        double x;
        const char *texto;
    } casos[] = {{0.125, "0.12"}, {0.375, "0.38"}, {2.675, "2.67"}, {1.005, "1.00"},
                 {12.5, "12.50"}, {-0.001, "0.00"}, {99.999, "100.00"}};
    for (const auto &c : casos)
        EXPECT_EQ(_dos_decimales(c.x), QString::fromLatin1(c.texto)) << c.x;
}

// A sale paid at once gives PUE with the code of its means of payment; one paid over time (Abonos,
// Apartado) gives PPD with 99. A sale with no method recorded counts as cash.
TEST(Cfdi, FormaDePagoSigueALaVenta)
{
    const struct
    {
        const char *metodo, *forma, *uso;
    } casos[] = {{"Efectivo", "01", "PUE"},      {"Transferencia", "03", "PUE"},
                 {"Tarjeta", "04", "PUE"},       {"Abonos", "99", "PPD"},
                 {"Apartado", "99", "PPD"},      {"", "01", "PUE"}};
    for (const auto &c : casos) {
        // The two uses of "metodo" differ: c.metodo is the sale's own wording, the input, while
        // the bound metodo is the PUE or PPD code that the table keeps under uso.
        const auto [forma, metodo] = forma_y_metodo_de_pago(QString::fromLatin1(c.metodo));
        EXPECT_EQ(forma, QString::fromLatin1(c.forma)) << c.metodo;
        EXPECT_EQ(metodo, QString::fromLatin1(c.uso)) << c.metodo;
    }
}

TEST(Cfdi, ElTotalDeLaFacturaEsLoQuePagoElCliente)
{
    const Registro emisor{{"codigo_postal", "44100"}, {"regimen_fiscal", "626"}};
    const QList<Registro> items{
        // 2 × 58.00 = 116.00, VAT included: base 100.00 + VAT 16.00.
        Registro{{"descripcion", "Lápiz"},
                 {"cantidad", 2},
                 {"precio_unitario", 58.0},
                 {"subtotal", 116.0},
                 {"clave_prod_serv", "44121700"},
                 {"clave_unidad", ""}},
        // 1.25 m of ribbon: base 12.50 ÷ 1.16 = 10.776 → 10.78, VAT the rest.
        Registro{{"descripcion", "Listón"},
                 {"cantidad", 1.25},
                 {"precio_unitario", 10.0},
                 {"subtotal", 12.5},
                 {"unidad", "Metro"},
                 {"clave_unidad", "MTR"}},
        // A service: no codes of its own.
        Registro{{"descripcion", "Copias"},
                 {"cantidad", 1},
                 {"precio_unitario", 99.99},
                 {"subtotal", 99.99}}};
    const Registro c = construir_cfdi(emisor, receptor(), items, "04", "PUE");
    // Comparing text instead of parsed objects also pins the order of the keys, the escapes, and
    // that amounts and even booleans travel as strings while Serie and Folio are null. Unit prices
    // keep up to six decimals without trailing zeros: 10.00 ÷ 1.16 gives 8.62069.
    EXPECT_EQ(
        texto_del_cfdi(c).toStdString(),
        R"({"Receiver":{"Name":"Mar\u00eda C\u00e1rdenas","CfdiUse":"G03","Rfc":"CACX7605101P8",)"
        R"("FiscalRegime":"612","TaxZipCode":"06000"},"CfdiType":"I","ExpeditionPlace":"44100",)"
        R"("Issuer":{"FiscalRegime":"626"},"Serie":null,"Folio":null,"PaymentForm":"04",)"
        R"("PaymentMethod":"PUE","Exportation":"01","Items":[)"
        R"({"Quantity":"2","ProductCode":"44121700","UnitCode":"H87","Unit":"Pieza",)"
        R"("Description":"L\u00e1piz","IdentificationNumber":"","UnitPrice":"50.00",)"
        R"("Subtotal":"100.00","TaxObject":"02","Taxes":[{"Name":"IVA","Rate":"0.16",)"
        R"("Total":"16.00","Base":"100.00","IsRetention":"false","IsFederalTax":"true"}],)"
        R"("Total":"116.00"},)"
        R"({"Quantity":"1.25","ProductCode":"01010101","UnitCode":"MTR","Unit":"Metro",)"
        R"("Description":"List\u00f3n","IdentificationNumber":"","UnitPrice":"8.62069",)"
        R"("Subtotal":"10.78","TaxObject":"02","Taxes":[{"Name":"IVA","Rate":"0.16",)"
        R"("Total":"1.72","Base":"10.78","IsRetention":"false","IsFederalTax":"true"}],)"
        R"("Total":"12.50"},)"
        R"({"Quantity":"1","ProductCode":"01010101","UnitCode":"H87","Unit":"Pieza",)"
        R"("Description":"Copias","IdentificationNumber":"","UnitPrice":"86.198276",)"
        R"("Subtotal":"86.20","TaxObject":"02","Taxes":[{"Name":"IVA","Rate":"0.16",)"
        R"("Total":"13.79","Base":"86.20","IsRetention":"false","IsFederalTax":"true"}],)"
        R"("Total":"99.99"}]})");
}

// Every amount from one cent to two thousand pesos: the base is the amount ÷ 1.16 to the nearest
// cent, the VAT is the rest, and the two add up to what the customer paid.
TEST(Cfdi, BaseMasIvaEsElImporteEnCadaCentavoHastaDosMil)
{
    // Amounts are counted in whole cents. Grouping 1,000 of them per invoice covers the 200,000
    // values with 200 calls to the builder.
    constexpr qint64 HASTA = 200000, POR_FACTURA = 1000;
    // Reads an amount back as integer cents without passing through a double, so no rounding here
    // can hide a wrong cent: "10.78" has its point at index 2, which gives 10 × 100 + 78 = 1078.
    // The point must stand exactly two digits from the end. The check is an EXPECT because an
    // ASSERT cannot be used in a function that returns a value.
    const auto centavos = [](const Registro &texto) {
        const QString t = QString::fromStdString(texto.get<std::string>());
        const qsizetype punto = t.indexOf(QLatin1Char('.'));
        EXPECT_EQ(punto, t.size() - 3) << t.toStdString();
        return t.left(punto).toLongLong() * 100 + t.mid(punto + 1).toLongLong();
    };
    const Registro emisor{{"codigo_postal", "44100"}};
    for (qint64 desde = 1; desde <= HASTA; desde += POR_FACTURA) {
        QList<Registro> items;
        for (qint64 c = desde; c < desde + POR_FACTURA && c <= HASTA; ++c)
            items << Registro{{"descripcion", "Copias"},
                              {"cantidad", 1},
                              {"precio_unitario", double(c) / 100.0},
                              {"subtotal", double(c) / 100.0}};
        const Registro factura = construir_cfdi(emisor, receptor(), items);
        // The indexing below pairs concept i with item i, so a dropped or added concept has to
        // stop the test here.
        ASSERT_EQ(qsizetype(factura["Items"].size()), items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            // Items were appended in rising order from desde, so the position alone tells how many
            // cents this concept was sold for.
            const qint64 c = desde + i;
            const Registro &l = factura["Items"][size_t(i)];
            // The expected base is computed in integers only: (50c + 29) / 58 is 25c/29 plus one
            // half, cut down to a whole number. For 12.50, c = 1250 gives 62529 / 58 = 1078, the
            // 10.78 of the exact-text test above.
            const qint64 base = centavos(l["Subtotal"]);
            const qint64 iva = centavos(l["Taxes"][0]["Total"]);
            // c ÷ 1.16 = 25c/29 cents, never a half: its nearest cent is unambiguous.
            ASSERT_EQ(base, (50 * c + 29) / 58) << "importe " << c << " centavos";
            ASSERT_EQ(base + iva, c) << "importe " << c << " centavos";
            ASSERT_EQ(centavos(l["Total"]), c) << "importe " << c << " centavos";
            ASSERT_EQ(l["Taxes"][0]["Base"], l["Subtotal"]) << "importe " << c << " centavos";
        }
    }
}

// Lines as the store records them (list price, what was charged): every concept adds up the way
// the provider checks it, and the invoice's total is what the lines charged.
TEST(Cfdi, CadaConceptoCuadraComoLoRevisaElPac)
{
    // The discount is the list amount without VAT minus the base. For 3 at 20.00 charged 54.00,
    // the list gives 3 × 17.241379 = 51.72 and the base is 54.00 ÷ 1.16 = 46.55, which leaves
    // 5.17. For 3 at 10.00 charged 20.00 it is 25.86 − 17.24 = 8.62.
    const struct
    {
        double cantidad, precio, subtotal;
        const char *descuento; // "" when the line has none
    } casos[] = {
        {60, 1.0, 60.0, ""},          // 2 decimals would list 51.60 against a base of 51.72
        {1000, 0.5, 500.0, ""},
        {3, 20.0, 54.0, "5.17"},      // 10 % off
        {3, 10.0, 20.0, "8.62"},      // 3×2
        {0.333, 89.9, 29.94, ""},     // a third of a kilo, cents rounded up
        {2.5, 10.0, 27.0, "-"},       // charged above its list: no discount, the price charged
        {7, 0.01, 0.07, ""},
        {1, 1234567.89, 1234567.89, ""},
    };
    QList<Registro> items;
    double cobrado = 0;
    for (const auto &c : casos) {
        items << Registro{{"descripcion", "x"},
                          {"cantidad", c.cantidad},
                          {"precio_unitario", c.precio},
                          {"subtotal", c.subtotal}};
        cobrado += c.subtotal;
    }
    const Registro f = construir_cfdi(Registro{{"codigo_postal", "44100"}}, receptor(), items);
    ASSERT_EQ(f["Items"].size(), std::size(casos));
    for (size_t i = 0; i < std::size(casos); ++i) {
        const Registro &l = f["Items"][i];
        // The check works from the strings of the finished concept, so it sees the unit price with
        // the decimals that would really be sent. It returns an empty text when everything adds
        // up.
        EXPECT_EQ(falla_del_concepto(l), "") << i;
        // Both "" and "-" demand that the Discount key be absent, not merely zero. The dash only
        // marks in the table the line that was charged above its list price.
        const std::string descuento = casos[i].descuento;
        if (descuento.empty() || descuento == "-")
            EXPECT_FALSE(l.contains("Discount")) << l.dump();
        else
            EXPECT_EQ(l.value("Discount", Registro()), descuento) << l.dump();
    }
    EXPECT_EQ(f["Items"][5]["UnitPrice"], "9.312"); // its base 23.28 (27.00 ÷ 1.16) ÷ 2.5
    // The running sum of doubles gathers binary error, so it is rounded to cents before being
    // compared with the invoice's total.
    EXPECT_DOUBLE_EQ(total_del_cfdi(f), redondear2(cobrado));
}

// Lines sold at their list price, for every price from 0.01 to 2,000.00, by 1.25 m and by 3 (the
// quantities whose products round): each concept adds up, and none shows a discount that was never given (the cents of
// the VAT split or of a quantity's rounding are not one).
TEST(Cfdi, UnaLineaASuPrecioDeListaNoTieneDescuento)
{
    // Counts the concepts actually checked. If Items came back empty, the inner loop would pass
    // without testing anything; 2 quantities × 200,000 prices must give 400,000.
    int vistos = 0;
    for (const double cantidad : {1.25, 3.0}) {
        QList<Registro> items;
        for (int c = 1; c <= 200000; ++c) {
            const double precio = c / 100.0;
            // The charge is the rounded product, as when a sale is recorded: 1.25 × 0.01 = 0.0125
            // is charged as 0.01. That fraction of a cent is what must not turn into a Discount.
            items << Registro{{"descripcion", "x"},
                              {"cantidad", cantidad},
                              {"precio_unitario", precio},
                              {"subtotal", redondear2(cantidad * precio)}};
        }
        const Registro f = construir_cfdi(Registro{{"codigo_postal", "44100"}}, receptor(), items);
        for (const Registro &l : f["Items"]) {
            ASSERT_EQ(falla_del_concepto(l), "");
            ASSERT_FALSE(l.contains("Discount")) << l.dump();
            ++vistos;
        }
    }
    EXPECT_EQ(vistos, 400000);
}

// An empty regimen_fiscal counts the same as a missing one, so no Issuer block is written. The
// codes in the issuer's record take the place of the general ones (01010101 and H87) when the line
// brings none.
TEST(Cfdi, SinRegimenDelEmisorNoHayIssuerYLasClavesDeLaTiendaSuplen)
{
    const Registro emisor{{"codigo_postal", "44100"},
                          {"regimen_fiscal", ""},
                          {"clave_prod_serv", "82121500"},
                          {"clave_unidad", "E48"}};
    // Payment form and method are left out here on purpose: the checks below show that they
    // default to 01 and PUE.
    const Registro c = construir_cfdi(emisor, receptor(),
                                      {Registro{{"descripcion", "Engargolado"},
                                                {"cantidad", 1},
                                                {"precio_unitario", 0.125},
                                                {"subtotal", 0.125}}});
    EXPECT_FALSE(c.contains("Issuer"));
    EXPECT_EQ(c["PaymentForm"], "01");
    EXPECT_EQ(c["PaymentMethod"], "PUE");
    const Registro &l = c["Items"][0];
    EXPECT_EQ(l["ProductCode"], "82121500");
    EXPECT_EQ(l["UnitCode"], "E48");
    // 0.125 is a tie on its exact value: 0.12, split 0.10 + 0.02. The cent between the list
    // price without VAT (0.107759) and that base is the split's, not a discount.
    EXPECT_EQ(l["Total"], "0.12");
    EXPECT_EQ(l["UnitPrice"], "0.10");
    EXPECT_EQ(l["Subtotal"], "0.10");
    EXPECT_FALSE(l.contains("Discount"));
    EXPECT_EQ(l["Taxes"][0]["Total"], "0.02");
}

// The text is chosen in order: a non-empty Message, then the ModelState entries joined by line
// breaks, then the body itself when it is a JSON object with neither. A body that is not JSON, or
// is JSON but not an object, such as a list, leaves only the status code.
TEST(Cfdi, ErroresHttpLegibles)
{
    const struct
    {
        long estado;
        const char *cuerpo;
        const char *mensaje;
    } casos[] = {
        {400, R"({"Message":"RFC inválido"})", "RFC inválido"},
        {400, R"({"Message":"","ModelState":{"Receiver.Rfc":["El RFC no es válido"],"x":["otro"]}})",
         "El RFC no es válido\notro"},
        {500, "<html>caído</html>", "Error HTTP 500"},
        {502, R"(["lista"])", "Error HTTP 502"},
        {400, R"({"Detalle":1})", R"({"Detalle":1})"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(_mensaje_error_http(c.estado, QByteArray(c.cuerpo)), QString::fromUtf8(c.mensaje))
            << c.cuerpo;
    // Basic authentication joins user and password with a colon and encodes them in Base64. The ñ
    // is there to pin the bytes that a character outside ASCII is sent as.
    EXPECT_EQ(_header_auth("tienda", "clave ñ"), "Basic dGllbmRhOmNsYXZlIMOx");
    EXPECT_EQ(_url_base(true), QString(URL_SANDBOX));
    EXPECT_EQ(_url_base(false), QString(URL_PRODUCCION));
}

// Points the client at a local server for the length of each test. The handlers run on the
// server's threads: they record what arrived in the fields below and answer according to modo,
// which a test sets before making its call. The base address and the timeout are hooks that
// outlive a test, so SetUp sets them and TearDown puts them back.
class PacDePrueba : public ::testing::Test
{
protected:
    void SetUp() override
    {
        servidor = std::make_unique<ServidorDePrueba>([this](httplib::Server &s) {
            // The inner braces release the lock before answering, because contestar may sleep for
            // 900 ms. The counter goes up before the answer, so a request whose reply the client
            // never waits for is still counted.
            s.Post("/3/cfdis", [this](const httplib::Request &q, httplib::Response &r) {
                {
                    std::lock_guard<std::mutex> l(candado);
                    autorizacion = q.get_header_value("Authorization");
                    tipo = q.get_header_value("Content-Type");
                    cuerpo = q.body;
                }
                ++timbrados;
                contestar(r);
            });
            // The first group is the kind of file, and the second takes everything after it,
            // slashes included. The raw target is stored because the path used for matching has
            // already been percent-decoded and would not show how the id was escaped.
            s.Get(R"(/Cfdi/(xml|pdf)/issued/(.*))",
                  [this](const httplib::Request &q, httplib::Response &r) {
                      {
                          std::lock_guard<std::mutex> l(candado);
                          destinos.push_back(q.target);
                      }
                      r.set_content(q.matches[1] == "xml" ? "<cfdi:Comprobante/>" : "%PDF-1.4",
                                    "application/octet-stream");
                  });
            s.Get("/catalogs/FiscalRegimens", [this](const httplib::Request &q, httplib::Response &r) {
                // Any other user and password pair gets a 401, which lets the credentials test see
                // both outcomes from one route.
                if (q.get_header_value("Authorization") != "Basic dGllbmRhOnNlY3JldGE=")
                    r.status = 401;
                else
                    r.set_content("[]", "application/json");
            });
        });
        // The address comes from the running server, so this has to follow its construction. While
        // it is set, the calls go there instead of to the provider.
        _base_de_prueba() = servidor->url("");
        _espera_de_prueba_ms() = 3000;
    }
    void TearDown() override
    {
        // Left set, the address would leak into later tests, and CfdiSinPrueba below requires it
        // to be empty.
        _base_de_prueba().clear();
        _espera_de_prueba_ms() = 0;
        // The handlers capture this and use the lock and the strings. servidor is declared before
        // them, so without this reset it would be the last destroyed, after those fields were
        // gone.
        servidor.reset();
    }
    // Picks the reply for a stamping call: 0 is a success whose id holds a slash and a space, 1 to
    // 4 are refusals with different kinds of body, and 5 answers late.
    void contestar(httplib::Response &r)
    {
        switch (modo.load()) {
        case 0:
            r.set_content(R"({"Id":"abc/12 3","Serie":"A","Folio":"7",)"
                          R"("Complement":{"TaxStamp":{"Uuid":"UUID-1"}}})",
                          "application/json");
            break;
        case 1:
            r.status = 401;
            break;
        case 2:
            r.status = 400;
            r.set_content(R"({"Message":"El RFC del receptor no existe"})", "application/json");
            break;
        case 3:
            r.status = 400;
            r.set_content(R"({"ModelState":{"Receiver.TaxZipCode":["CP inválido"]}})",
                          "application/json");
            break;
        case 4:
            r.status = 500;
            r.set_content("Servicio caído", "text/plain");
            break;
        case 5:
            // Longer than the 300 ms the lost-reply test allows, but well within the 3000 ms set
            // in SetUp, so the delay only matters when a test lowers the timeout.
            std::this_thread::sleep_for(std::chrono::milliseconds(900));
            r.set_content("{}", "application/json");
            break;
        }
    }
    // One line of 116.00, which is 100.00 plus 16.00 of VAT. Each call builds it anew from the
    // same data, so a test can send one copy and compare the body received with another.
    Registro factura()
    {
        return construir_cfdi(Registro{{"codigo_postal", "44100"}}, receptor(),
                              {Registro{{"descripcion", "Lápiz"},
                                        {"cantidad", 1},
                                        {"precio_unitario", 116.0},
                                        {"subtotal", 116.0}}});
    }

    std::unique_ptr<ServidorDePrueba> servidor;
    // Atomic because the test thread writes it while the server's threads read it.
    std::atomic<int> modo{0};
    std::atomic<int> timbrados{0};
    std::mutex candado;
    std::string autorizacion, tipo, cuerpo;
    std::vector<std::string> destinos;
};

TEST_F(PacDePrueba, TimbraConBasicYDescargaConElIdCodificado)
{
    const ResultadoTimbrado t = timbrar_cfdi(factura(), "tienda", "secreta");
    ASSERT_TRUE(t.ok) << t.respuesta.dump();
    EXPECT_FALSE(t.incierto);
    EXPECT_EQ(autorizacion, "Basic dGllbmRhOnNlY3JldGE=");
    EXPECT_EQ(tipo, "application/json");
    // The body must be exactly what texto_del_cfdi gives, so the builder tests above also describe
    // what goes over the wire.
    EXPECT_EQ(QByteArray::fromStdString(cuerpo), texto_del_cfdi(factura()));
    EXPECT_EQ(t.respuesta["Id"], "abc/12 3");

    // The id has to be escaped as a single path segment: a bare slash would split it in two, and a
    // space is not valid in a request line.
    const auto xml = descargar_representacion("abc/12 3", "xml", "tienda", "secreta");
    EXPECT_TRUE(xml.first);
    EXPECT_EQ(xml.second, "<cfdi:Comprobante/>");
    ASSERT_EQ(destinos.size(), 1u);
    EXPECT_EQ(destinos[0], "/Cfdi/xml/issued/abc%2F12%203");
}

// Every case here is an answer that did arrive, so the outcome is known and incierto stays false,
// even for a 500. A 401 with no body and a plain-text body both fall back to the status code.
TEST_F(PacDePrueba, RespuestasDeError)
{
    const struct
    {
        int modo;
        const char *error;
    } casos[] = {{1, "Error HTTP 401"},
                 {2, "El RFC del receptor no existe"},
                 {3, "CP inválido"},
                 {4, "Error HTTP 500"}};
    for (const auto &c : casos) {
        modo = c.modo;
        const ResultadoTimbrado t = timbrar_cfdi(factura(), "tienda", "secreta");
        EXPECT_FALSE(t.ok);
        EXPECT_FALSE(t.incierto) << c.modo;
        EXPECT_EQ(texto_de(t.respuesta, "error"), QString::fromUtf8(c.error)) << c.modo;
    }
}

// The server receives the invoice but the client stops waiting, so it cannot tell whether it was
// stamped. The result must say so and send the user to check the account. The count of 1 also
// shows that the request is not repeated, which could stamp the same sale twice.
TEST_F(PacDePrueba, UnaRespuestaPerdidaQuedaIncierta)
{
    modo = 5;
    _espera_de_prueba_ms() = 300;
    const ResultadoTimbrado t = timbrar_cfdi(factura(), "tienda", "secreta");
    EXPECT_FALSE(t.ok);
    EXPECT_TRUE(t.incierto);
    EXPECT_EQ(timbrados.load(), 1);
    EXPECT_TRUE(texto_de(t.respuesta, "error").contains("revisa tu cuenta de Facturama"));
}

TEST_F(PacDePrueba, SinServidorNoHayConexionYNadaEsIncierto)
{
    const QString base = _base_de_prueba();
    // The server goes away but the base address stays set, so the client tries a port where
    // nothing listens. The invoice was never sent, which is why this failure, unlike a timeout, is
    // not uncertain.
    servidor.reset();
    const ResultadoTimbrado t = timbrar_cfdi(factura(), "tienda", "secreta");
    EXPECT_FALSE(t.ok);
    EXPECT_FALSE(t.incierto);
    EXPECT_TRUE(texto_de(t.respuesta, "error").startsWith("No se pudo conectar con el PAC: "));
    const auto [ok, mensaje] = probar_credenciales("tienda", "secreta");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(mensaje.startsWith("No se pudo conectar con el PAC: "));
}

// The pair is judged by the status of a catalogue query, so checking credentials never stamps an
// invoice.
TEST_F(PacDePrueba, PruebaDeCredenciales)
{
    EXPECT_EQ(probar_credenciales("tienda", "secreta"),
              std::make_pair(true, QStringLiteral("Conexión exitosa: las credenciales son válidas.")));
    EXPECT_EQ(probar_credenciales("tienda", "otra"),
              std::make_pair(false, QStringLiteral("Usuario o contraseña incorrectos.")));
}

// Runs without the fixture, so it sees the hook as it is outside those tests.
TEST(CfdiSinPrueba, LaDireccionRealSoloPorHttps)
{
    // Without the test hook a plain-HTTP address is never reached: only the provider's HTTPS.
    EXPECT_TRUE(_base_de_prueba().isEmpty());
    EXPECT_TRUE(_url_base(true).startsWith("https://"));
    EXPECT_TRUE(_url_base(false).startsWith("https://"));
}
