// The invoice dialog over a real shop file and a stand-in of the provider on 127.0.0.1: the
// prefilled form, the refusals before anything is sent, a stamp recorded with its files, a lost
// answer recorded as uncertain (a new try asks first) and the stamped view of a stamped sale.
#include "qt_ui/reportes/factura_qt.h"

#include "comun/comun_ventas.h"
#include "comun/secretos_prueba.h"
#include "comun/servidor_prueba.h"
#include "qt_ui/comun/cabe_en_pantalla.h"
#include "qt_ui/comun/modales.h"
#include "reportes/cfdi.h"
#include "reportes/concepto_cfdi.h"
#include "reportes/timbres_sin_registro.h"
#include "tienda/seguridad.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>


// Drives the invoice dialog from form to stored record while a local HTTP server plays the
// provider. SetUp() leaves one card sale of 2 × 58.00 and points the cfdi code at that server; a
// test then calls configurar() if it wants to get past the settings check, opens dialogo() and
// runs generar(). The server's handlers note what arrived in the fixture's fields, and the tests
// compare those with the rows of cfdis and the boxes the watcher saw. Handlers run on the server's
// own threads, hence the atomics and the mutex.
class Factura : public ConTienda
{
protected:
    void SetUp() override
    {
        ConTienda::SetUp();
        servidor = std::make_unique<ServidorDePrueba>([this](httplib::Server &s) {
            s.Post("/3/cfdis", [this](const httplib::Request &q, httplib::Response &r) {
                ++timbrados;
                // Matches only if the password that configurar() stored encrypted was decrypted
                // before it was sent.
                autorizacion_ok = q.get_header_value("Authorization") ==
                                  "Basic dGllbmRhOnNlY3JldGE="; // tienda:secreta
                cuerpo = q.body;
                {
                    // The concepts are checked here but reported in TearDown(): this code runs on
                    // a server thread, so what it finds wrong is kept in fallas under the lock.
                    const Registro f = Registro::parse(q.body);
                    std::lock_guard<std::mutex> g(candado);
                    for (const Registro &c : f["Items"])
                        if (const std::string falla = falla_del_concepto(c); !falla.empty())
                            fallas.push_back(falla);
                }
                // The request has already been counted and its body kept, as when a provider
                // stamps and the answer never arrives. 700 ms is longer than the 300 ms wait set
                // by the tests that lose the answer, and well under the usual 3000 ms.
                if (perder_respuesta) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(700));
                    return;
                }
                // The Id given here is the one in the path of the two downloads below, so the
                // files are found only if the dialog carries it over from this answer.
                r.set_content(R"({"Id":"F-1","Serie":"A","Folio":"12",)"
                              R"("Complement":{"TaxStamp":{"Uuid":"1111-2222"}}})",
                              "application/json");
            });
            // One route serves both files: the first group of the pattern is "xml" or "pdf" and
            // picks the body.
            s.Get(R"(/Cfdi/(xml|pdf)/issued/F-1)", [](const httplib::Request &q,
                                                      httplib::Response &r) {
                r.set_content(q.matches[1] == "xml" ? "<cfdi/>" : "%PDF-1.4 factura",
                              "application/octet-stream");
            });
        });
        // These settings outlive the fixture, so TearDown() has to put them back or later tests
        // would call a server that is gone.
        cfdi::_base_de_prueba() = servidor->url("");
        cfdi::_espera_de_prueba_ms() = 3000;
        // The marks of unrecorded stamps are looked up by sale id and survive the dialog that made
        // them. One left by another test could make a dialog here ask about a sale that happens to
        // have the same id.
        timbres_sin_registro::olvidar_todo();
        const qint64 p = producto("Lápiz HB", 58.0);
        const qint64 v = variante(p, 10);
        // 2 × 58.00 = 116.00 with VAT included, which gives round figures at 16 %: 100.00 plus
        // 16.00.
        venta_id = db->registrar_venta({renglon(v, p, "Lápiz HB", 2, 58.0)}, "Tarjeta", "",
                                       std::nullopt, "ana");
    }
    void TearDown() override
    {
        {
            // Checked for all the tests of the fixture, so a concept that does not add up fails
            // even a test that never looks at the body. front() is reached only with something in
            // the list, since gtest evaluates the streamed part on failure alone.
            std::lock_guard<std::mutex> g(candado);
            EXPECT_TRUE(fallas.empty()) << fallas.front();
        }
        timbres_sin_registro::olvidar_todo();
        cfdi::_base_de_prueba().clear();
        cfdi::_espera_de_prueba_ms() = 0;
        // Dropped by hand because the handlers use fields declared after servidor, and those would
        // be destroyed before it if it were left to the destructor.
        servidor.reset();
        ConTienda::TearDown();
    }
    // Writes the two settings generar() asks for before sending: the shop's own postal code and
    // the provider account. The password is stored encrypted, as the dialog expects to read it.
    // Tests about missing settings leave this call out.
    void configurar()
    {
        db->set_config("codigo_postal_quelmora", "44100");
        db->set_config("config_facturacion",
                       QStringLiteral(R"({"usuario": "tienda", "contrasena": "%1", "sandbox": true})")
                           .arg(seguridad::cifrar_texto("secreta")));
    }
    // Opens the dialog for whatever venta_id holds at that moment, so a test may register another
    // sale and call it again.
    std::unique_ptr<DialogoGenerarFactura> dialogo()
    {
        auto d = std::make_unique<DialogoGenerarFactura>(nullptr, *db, venta_id,
                                                         [] { return QStringLiteral("ana"); });
        // Takes the place of the file chooser. The title and the proposed name go to pedido, while
        // the answer is a fixed path, so the test can check the proposal and still know where the
        // PDF went.
        d->elegir_archivo = [this](QWidget *, const QString &titulo, const QString &ruta,
                                   const QString &) {
            pedido = titulo + "|" + QFileInfo(ruta).fileName();
            return carpeta.filePath("f.pdf");
        };
        return d;
    }

    CarpetaDeSecretos secretos;
    // Answers the modal boxes, which would otherwise block generar(), and keeps them in vistas.
    // Tests empty vistas between tries so that texto_de() and cuantas() speak of the latest one
    // only.
    VigilanteDeModales vigilante;
    std::unique_ptr<ServidorDePrueba> servidor;
    // Counts requests that reached the server, including those whose answer is lost; comparing it
    // before and after a try shows whether anything was sent.
    std::atomic<int> timbrados{0};
    std::atomic<bool> autorizacion_ok{false};
    std::atomic<bool> perder_respuesta{false};
    // Body of the latest request only; each new one overwrites it.
    std::string cuerpo;
    std::mutex candado;
    std::vector<std::string> fallas;
    QString pedido;
    qint64 venta_id = 0;
};

TEST_F(Factura, VentaDeMostradorSeRechazaAntesDeEnviar)
{
    // The last argument makes ana an administrator. It decides the wording of the settings
    // refusal: she is told where to configure, a cashier is told whom to ask.
    db->crear_empleado(QStringLiteral("ana"), QStringLiteral("secreta1"), QStringLiteral("Ana"),
                       true);
    auto d = dialogo();
    // The sale number is padded to six digits: sale 1 shows as #000001.
    EXPECT_EQ(d->windowTitle(),
              QStringLiteral("Generar factura — venta #%1").arg(venta_id, 6, 10, QLatin1Char('0')));
    EXPECT_EQ(d->rfc->text(), "XAXX010101000");
    EXPECT_EQ(d->nombre->text(), "PUBLICO EN GENERAL");
    EXPECT_EQ(d->regimen->currentData().toString(), "616");
    EXPECT_EQ(d->uso->currentData().toString(), "S01");
    EXPECT_TRUE(d->codigo_postal->text().isEmpty());

    // The refusals come in a fixed order: empty fields, then the form of the postal code, then the
    // settings. Each step below mends one thing to reach the next.
    d->generar();
    EXPECT_EQ(vigilante.texto_de("Faltan datos"),
              "Todos los campos marcados con * son obligatorios. Falta: Código postal fiscal.");
    // The first has four digits; the second has five characters, but one is the letter O.
    for (const char *cp : {"4410", "441O0"}) {
        vigilante.vistas.clear();
        d->codigo_postal->setText(cp);
        d->generar();
        EXPECT_EQ(vigilante.texto_de("Error"), "El código postal fiscal debe tener 5 dígitos.");
    }
    d->codigo_postal->setText("06000");
    vigilante.vistas.clear();
    d->generar();
    EXPECT_EQ(vigilante.texto_de("Falta configuración"),
              "Configura primero Configuración > Mi Sistema > Facturación (CFDI) con tus "
              "credenciales de Facturama.");
    // None of the refused tries reached the server or left a row behind.
    EXPECT_EQ(timbrados.load(), 0);
    EXPECT_TRUE(db->cfdis_por_venta(venta_id).isEmpty());
    EXPECT_TRUE(cabe_en_pantalla(d.get(), NETBOOK));
}

// A cashier has no settings menu: the dialog names what is missing and whom to ask.
TEST_F(Factura, AlCajeroSeLeDiceQuePidaLaConfiguracion)
{
    db->crear_empleado(QStringLiteral("ana"), QStringLiteral("secreta1"), QStringLiteral("Ana"),
                       false);
    auto d = dialogo();
    // An emptied field and one with only spaces count the same, and the message names the missing
    // ones in the order of the form.
    d->rfc->clear();
    d->nombre->setText(QStringLiteral("  "));
    d->generar();
    EXPECT_EQ(vigilante.texto_de("Faltan datos"),
              "Todos los campos marcados con * son obligatorios. Falta: RFC del receptor, "
              "Nombre o razón social, Código postal fiscal.");
    d->rfc->setText(QStringLiteral("XAXX010101000"));
    d->nombre->setText(QStringLiteral("PUBLICO EN GENERAL"));
    d->codigo_postal->setText(QStringLiteral("06000"));
    vigilante.vistas.clear();
    d->generar();
    EXPECT_EQ(vigilante.texto_de("Falta configuración"),
              "La facturación todavía no está configurada. Pide a un administrador que capture "
              "las credenciales de Facturama en Configuración > Mi Sistema > Facturación (CFDI).");
    // With the provider settings in place the next refusal is about the shop's postal code, a
    // setting of its own, not the customer's 06000 typed in the form.
    db->set_config("config_facturacion", R"({"usuario": "tienda", "contrasena": "", "sandbox": true})");
    vigilante.vistas.clear();
    d->generar();
    EXPECT_EQ(vigilante.texto_de("Falta configuración"),
              "Falta el código postal del establecimiento. Pide a un administrador que lo "
              "capture en Configuración > Mi Sistema > Modificar información de tienda.");
    EXPECT_EQ(timbrados.load(), 0);
}

TEST_F(Factura, TimbraGuardaYLuegoSoloMuestraElTimbre)
{
    configurar();
    auto d = dialogo();
    // Lower case and outer spaces are typed on purpose: what is sent below must be trimmed and in
    // capitals.
    d->rfc->setText(" cacx7605101p8 ");
    d->codigo_postal->setText("06000");
    d->generar();
    EXPECT_TRUE(autorizacion_ok.load());
    EXPECT_EQ(timbrados.load(), 1);
    EXPECT_TRUE(d->timbrada);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // The card sale goes out as form 04, and its total is what was paid: 116.00.
    const Registro enviado = Registro::parse(cuerpo);
    EXPECT_EQ(enviado["PaymentForm"], "04");
    EXPECT_EQ(enviado["Receiver"]["Rfc"], "CACX7605101P8");
    EXPECT_EQ(enviado["Items"][0]["Total"], "116.00");
    // 116.00 / 1.16 = 100.00: the subtotal goes without VAT although the shop's prices include it.
    EXPECT_EQ(enviado["Items"][0]["Subtotal"], "100.00");

    const Filas cfdis = db->cfdis_por_venta(venta_id);
    ASSERT_EQ(cfdis.size(), 1);
    EXPECT_EQ(cfdis[0].texto("estado"), "timbrada");
    EXPECT_EQ(cfdis[0].texto("uuid"), "1111-2222");
    EXPECT_EQ(cfdis[0].texto("folio"), "12");
    EXPECT_EQ(cfdis[0].texto("xml"), "<cfdi/>");
    // The PDF is kept as Base64 text in the row, so it is decoded before comparing it with what
    // the server sent.
    EXPECT_EQ(QByteArray::fromBase64(cfdis[0].texto("pdf_base64").toLatin1()), "%PDF-1.4 factura");
    EXPECT_EQ(cfdis[0].texto("empleado_usuario"), "ana");
    EXPECT_EQ(pedido, QStringLiteral("Guardar factura|factura_venta_%1.pdf")
                          .arg(venta_id, 6, 10, QLatin1Char('0')));
    QFile f(carpeta.filePath("f.pdf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "%PDF-1.4 factura");
    EXPECT_EQ(vigilante.texto_de("Factura timbrada"),
              "La factura se timbró correctamente.\nUUID: 1111-2222");

    // A second opening shows the stamp and no form.
    auto otra = dialogo();
    // The form fields are not even built for a stamped sale, so code that handles this view must
    // not count on them.
    EXPECT_EQ(otra->rfc, nullptr);
    ASSERT_NE(otra->datos_timbre, nullptr);
    // Only the start is compared because the date that follows depends on the day of the run.
    EXPECT_TRUE(otra->datos_timbre->text().startsWith("UUID: 1111-2222\nFolio: 12\nFecha: "));
    EXPECT_TRUE(cabe_en_pantalla(otra.get(), NETBOOK));
}

TEST_F(Factura, RespuestaPerdidaQuedaInciertaYReintentarPregunta)
{
    configurar();
    // The server will answer after 700 ms and the dialog gives up after 300, so the request
    // arrives and its answer does not.
    perder_respuesta = true;
    cfdi::_espera_de_prueba_ms() = 300;
    auto d = dialogo();
    d->codigo_postal->setText("06000");
    d->generar();
    EXPECT_FALSE(d->timbrada);
    EXPECT_FALSE(d->en_vuelo());
    EXPECT_EQ(vigilante.cuantas("Timbrado sin confirmar"), 1);
    const Filas cfdis = db->cfdis_por_venta(venta_id);
    ASSERT_EQ(cfdis.size(), 1);
    // The row is what makes a later try ask: the provider may have stamped, so the sale cannot be
    // treated as never sent.
    EXPECT_EQ(cfdis[0].texto("estado"), "incierta");
    // The button stays usable here because the doubt is on record. It is disabled when the row
    // could not be written, as a later test shows.
    EXPECT_TRUE(d->boton_generar->isEnabled());

    // A new try asks first; "No" (the default) sends nothing.
    vigilante.vistas.clear();
    d->generar();
    EXPECT_EQ(vigilante.cuantas("Timbrado sin confirmar"), 1);
    EXPECT_EQ(timbrados.load(), 1);

    // Once the portal was checked, "Sí" stamps.
    perder_respuesta = false;
    cfdi::_espera_de_prueba_ms() = 3000;
    // The answer has to be set up before generar(), which does not return while the question is
    // open.
    vigilante.al_abrirse("Timbrado sin confirmar",
                         [](QWidget *w) { VigilanteDeModales::pulsar(w, "Sí"); });
    d->generar();
    EXPECT_EQ(timbrados.load(), 2);
    EXPECT_TRUE(d->timbrada);
}

// Sales rung up through the store with a customer's discount, a 2×1, a package price and a total
// rounded to whole pesos: each concept lists the price without VAT and the discount apart (the
// stand-in checks that every concept adds up), and the record keeps the total that was stamped.
TEST_F(Factura, LineasConDescuentoCuadranYSeGuardaElTotalTimbrado)
{
    configurar();
    const qint64 hojas_p = producto("Hojas de color", 20.0);
    const qint64 hojas = variante(hojas_p, 50);
    const qint64 goma_p = producto("Goma", 10.0);
    const qint64 goma = variante(goma_p, 50);
    // The 2×1 applies to the eraser alone, so the other cases are not touched by it.
    promocion(Promo("2X1", goma_p));
    const qint64 clip_p = producto("Clip", 10.0);
    const qint64 clip = variante(clip_p, 50);
    const qint64 liston_p = producto("Listón", 18.0, 0.0, QString(), "metro");
    const qint64 liston = variante(liston_p, 50);
    const qint64 cliente_id = cliente("Papelería Sol", 0);
    // 7.50 is below the product's own price of 10.00. Marked as a package price, it goes out as
    // the unit price itself and not as a discount from 10.00.
    Registro paquete = renglon(clip, clip_p, "Clip", 4, 7.5);
    paquete["precio_de_paquete"] = true;
    Registro metros = renglon(liston, liston_p, "Listón", 1.25, 18.0);
    metros["unidad"] = "metro";

    // The first case by hand: 20.00 / 1.16 = 17.241379 a piece, times 3 is 51.72; less 10 % (5.17)
    // leaves 46.55, whose VAT is 7.45, and together they make 54.00. In the last one 18.00 / 1.16
    // × 1.25 = 19.40 plus 3.10 is 22.50, though the shop charged 23.
    const struct
    {
        const char *caso;
        QList<Registro> carrito;
        double descuento;
        double total_venta;
        // Quantity, UnitPrice, Subtotal, Discount ("" when none), Base, VAT, Total.
        std::array<const char *, 7> concepto;
        // Differs from total_venta only in the rounded sale: the record holds the 22.50 that was
        // stamped, not the 23 that was paid.
        double total_timbrado;
    } casos[] = {
        {"10 % del cliente sobre 3 × 20.00", {renglon(hojas, hojas_p, "Hojas de color", 3, 20.0)},
         10, 54.0, {"3", "17.241379", "51.72", "5.17", "46.55", "7.45", "54.00"}, 54.0},
        {"2×1 sobre 2 × 10.00", {renglon(goma, goma_p, "Goma", 2, 10.0)}, 0, 10.0,
         {"2", "8.62069", "17.24", "8.62", "8.62", "1.38", "10.00"}, 10.0},
        {"precio de paquete 4 × 7.50", {paquete}, 0, 30.0,
         {"4", "6.465517", "25.86", "", "25.86", "4.14", "30.00"}, 30.0},
        {"1.25 m a 18.00: 22.50 cobrado 23", {metros}, 0, 23.0,
         {"1.25", "15.517241", "19.40", "", "19.40", "3.10", "22.50"}, 22.5},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // The new id goes into venta_id because dialogo() reads it from there; each case thus
        // starts with a sale that has no stamp.
        venta_id = db->registrar_venta(c.carrito, "Efectivo", "Papelería Sol", 100.0, "ana",
                                       c.descuento, cliente_id);
        // Stops here if the sale itself has another total, as the figures of the concept would
        // then be compared with the wrong sale.
        ASSERT_DOUBLE_EQ(db->obtener_venta(venta_id).venta->numero("total"), c.total_venta);
        auto d = dialogo();
        d->codigo_postal->setText("06000");
        d->generar();
        // Must hold before cuerpo is read: without a new request it would still have the body of
        // the case before.
        ASSERT_TRUE(d->timbrada);
        const Registro l = Registro::parse(cuerpo)["Items"][0];
        EXPECT_EQ(l["Quantity"], c.concepto[0]);
        EXPECT_EQ(l["UnitPrice"], c.concepto[1]);
        EXPECT_EQ(l["Subtotal"], c.concepto[2]);
        // An empty text in the table means the key must be absent, not present with a zero.
        if (*c.concepto[3])
            EXPECT_EQ(l.value("Discount", Registro()), c.concepto[3]);
        else
            EXPECT_FALSE(l.contains("Discount"));
        EXPECT_EQ(l["Taxes"][0]["Base"], c.concepto[4]);
        EXPECT_EQ(l["Taxes"][0]["Total"], c.concepto[5]);
        EXPECT_EQ(l["Total"], c.concepto[6]);
        const Filas cfdis = db->cfdis_por_venta(venta_id);
        ASSERT_EQ(cfdis.size(), 1);
        EXPECT_DOUBLE_EQ(cfdis[0].numero("total"), c.total_timbrado);
    }
}

// When even the doubt cannot be written down (the shop file refuses the row), nothing may be
// sent again for the sale without asking: not from this dialog, nor from a new one.
TEST_F(Factura, UnaDudaQueNoSePuedeAnotarBloqueaYPreguntaAntesDeReenviar)
{
    configurar();
    // From here on any insert into cfdis fails, while reading the table still works. The trigger
    // stays for the whole test, so the later stamp cannot be recorded either.
    db->conn->ejecutar_script("CREATE TRIGGER sin_espacio BEFORE INSERT ON cfdis "
                              "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END;");
    perder_respuesta = true;
    cfdi::_espera_de_prueba_ms() = 300;
    auto d = dialogo();
    d->codigo_postal->setText("06000");
    d->generar();
    EXPECT_EQ(timbrados.load(), 1);
    EXPECT_TRUE(db->cfdis_por_venta(venta_id).isEmpty());
    // With no row to warn the next try, the dialog blocks its own button and says why on it.
    EXPECT_FALSE(d->boton_generar->isEnabled());
    EXPECT_EQ(d->boton_generar->text(), "Pudo timbrarse — no reintentar");
    EXPECT_TRUE(vigilante.texto_de("⚠ Timbrado sin confirmar y sin registro").contains("disco lleno"));
    d->generar(); // reaching the slot past the disabled button only asks, and "No" is the default
    EXPECT_EQ(vigilante.cuantas("Timbrado sin registro"), 1);
    EXPECT_EQ(timbrados.load(), 1);
    const int enviados = timbrados.load();

    // A new dialog for the sale asks first; "No" (the default) sends nothing.
    auto otra = dialogo();
    otra->codigo_postal->setText("06000");
    vigilante.vistas.clear();
    otra->generar();
    EXPECT_EQ(vigilante.cuantas("Timbrado sin registro"), 1);
    EXPECT_EQ(timbrados.load(), enviados);

    // The same after a stamp that could not be recorded.
    perder_respuesta = false;
    cfdi::_espera_de_prueba_ms() = 3000;
    vigilante.al_abrirse("Timbrado sin registro",
                         [](QWidget *w) { VigilanteDeModales::pulsar(w, "Sí"); });
    // This time the answer arrives and the provider stamps, but the trigger refuses the row.
    otra->generar();
    EXPECT_EQ(timbrados.load(), enviados + 1);
    // timbrada stays false without a recorded row, even when the provider did stamp; the text of
    // the button tells the two situations apart.
    EXPECT_FALSE(otra->timbrada);
    EXPECT_EQ(otra->boton_generar->text(), "Ya se timbró — no reintentar");
    // The mark keeps the UUID, the one trace of the stamp left in the shop and the way to find it
    // at the provider.
    EXPECT_TRUE(timbres_sin_registro::de_la_venta(venta_id).value_or("").contains("1111-2222"));
}
