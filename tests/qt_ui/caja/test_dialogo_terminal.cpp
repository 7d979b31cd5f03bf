/*
 * Drives the terminal settings dialog and the smaller one that creates a Stripe location, with a
 * test service standing in for both payment providers. Fields are filled and buttons clicked, then
 * the tests look at the status text, the stored configuration and the requests that the service
 * received. Windows that open during a click are answered by a script, which must be created
 * before that click. Two tests also close the store and search its files for secrets in the clear.
 */
#include "caja/cobros_comun.h"
#include "comun/secretos_prueba.h"
#include "comun/terminales_prueba.h"
#include "qt_ui/comun/cabe_en_pantalla.h"
#include "qt_ui/caja/dialogo_location_stripe_qt.h"
#include "qt_ui/caja/dialogo_terminal_qt.h"
#include "qt_ui/comun/guion_de_modales.h"
#include "qt_ui/comun/tienda_ui.h"
#include "tienda/seguridad.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Holds what the tests share: the keeper of secrets, the test service, and helpers that fill one
// provider's fields at a time.
class AjustesTerminal : public ConTiendaUi
{
protected:
    void elegir(DialogoTerminal &d, const char *proveedor)
    {
        // The provider is looked up by its stored code and not by its visible label. An unknown
        // code gives -1, which leaves the list with nothing selected.
        d.proveedor->setCurrentIndex(d.proveedor->findData(QString::fromLatin1(proveedor)));
    }
    // The outer spaces are there on purpose: " PAX_A910 " must be stored as "PAX_A910", which
    // shows that saving trims.
    void llenar_mp(DialogoTerminal &d)
    {
        d.mp_token->setText(QString::fromStdString(servicio.token_mp) + "  ");
        d.mp_terminal->setText(" PAX_A910 ");
    }
    // With con_lector false the reader stays empty, which gives an incomplete form to be refused
    // or a gap for the search to fill.
    void llenar_stripe(DialogoTerminal &d, bool con_lector = true)
    {
        d.stripe_key->setText(QString::fromStdString(servicio.key_stripe));
        d.stripe_location->setText("tml_1");
        d.stripe_reader->setText(con_lector ? "tmr_1" : "");
    }
    // Every byte of the store on disk: the file and its journal, if any.
    QByteArray en_disco()
    {
        // Joins the contents of all the listed files in the store folder, so a text can be
        // searched wherever it was written. Call it after db.reset(), once the store is closed. A
        // file that cannot be opened adds nothing.
        QByteArray todo;
        for (const QString &f : QDir(carpeta.path()).entryList(QDir::Files)) {
            QFile archivo(carpeta.filePath(f));
            if (archivo.open(QIODevice::ReadOnly))
                todo += archivo.readAll();
        }
        return todo;
    }

    // Calling romper() on it makes the saving of secrets fail from then on.
    CarpetaDeSecretos secretos;
    TerminalesDePrueba servicio;
};

// Builds a script step that types a value into an input dialog and accepts it. The value is
// captured by copy because the step runs later, when the dialog opens. If another kind of window
// opens, the ASSERT leaves the step without accepting it.
GuionDeModales::Paso texto(const QString &valor)
{
    return [valor](QWidget *w) {
        auto *d = qobject_cast<QInputDialog *>(w);
        ASSERT_NE(d, nullptr);
        d->setTextValue(valor);
        d->accept();
    };
}

} // namespace

TEST_F(AjustesTerminal, AbreConLoGuardadoYLosSecretosAbiertos)
{
    // One secret is stored enciphered and the other in plain text. Both must reach their fields
    // readable.
    Registro c{{"proveedor", "stripe"},
               {"mp_access_token", a_std(seguridad::cifrar_texto("APP_USR-guardado"))},
               {"mp_store_id", "S1"}, {"mp_pos_id", "P1"}, {"mp_terminal_id", "PAX_9"},
               {"stripe_secret_key", "sk_test_de_antes"}, // an older plain value
               {"stripe_location_id", "tml_5"}, {"stripe_reader_id", "tmr_5"}};
    db->set_config("config_terminal", de_std(c.dump()));
    DialogoTerminal d(nullptr, *db);
    EXPECT_EQ(d.windowTitle(), "Terminal de cobro");
    EXPECT_GE(d.minimumWidth(), 680);
    EXPECT_TRUE(d.es_stripe());
    EXPECT_EQ(d.mp_token->text(), "APP_USR-guardado");
    // Password mode hides the characters on screen only; text() still returns the real value, so
    // both are checked.
    EXPECT_EQ(d.mp_token->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d.stripe_key->text(), "sk_test_de_antes");
    EXPECT_EQ(d.stripe_key->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d.mp_store->text(), "S1");
    EXPECT_EQ(d.stripe_reader->text(), "tmr_5");
    EXPECT_TRUE(d.grupo_mp->isHidden());
    EXPECT_FALSE(d.grupo_stripe->isHidden());
    // Another provider swaps the groups at once and keeps what was typed.
    d.stripe_reader->setText("tmr_nuevo");
    elegir(d, "mercadopago");
    EXPECT_FALSE(d.grupo_mp->isHidden());
    EXPECT_TRUE(d.grupo_stripe->isHidden());
    // The Stripe group is hidden by now, yet its value is still collected: the configuration is
    // gathered from both groups, whichever is visible.
    EXPECT_EQ(d.config_actual()["stripe_reader_id"], "tmr_nuevo");

    // Broken JSON and an unknown provider must not stop the dialog from opening. Both fall back to
    // the first provider, Mercado Pago.
    for (const char *guardado : {"{roto", "{\"proveedor\": \"otro\", \"mp_terminal_id\": \"X\"}"}) {
        db->set_config("config_terminal", guardado);
        DialogoTerminal otro(nullptr, *db);
        EXPECT_FALSE(otro.es_stripe()) << guardado;
        EXPECT_EQ(otro.proveedor->currentIndex(), 0);
    }
}

TEST_F(AjustesTerminal, GuardarPideLoDelProveedorElegido)
{
    struct Caso
    {
        const char *proveedor;
        bool mp, stripe, lector;
        const char *error; // nullptr: saved
    };
    // Only the chosen provider's fields are required. In the third case Stripe is complete but
    // Mercado Pago is chosen and empty, so saving is refused; in the last two the chosen provider
    // alone is enough.
    const Caso casos[] = {
        {"stripe", true, true, false, "La Secret Key, la ubicación y el lector son obligatorios."},
        {"stripe", false, false, false, "La Secret Key, la ubicación y el lector son obligatorios."},
        {"mercadopago", false, true, true, "El Access Token y la terminal a usar son obligatorios."},
        {"mercadopago", true, false, false, nullptr},
        {"stripe", false, true, true, nullptr},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(std::string(caso.proveedor) + (caso.error ? " refused" : " saved"));
        // Clears what the previous case saved. Otherwise the fourth case's Mercado Pago data would
        // already fill the dialog of the fifth.
        db->set_config("config_terminal", "");
        DialogoTerminal d(nullptr, *db);
        elegir(d, caso.proveedor);
        if (caso.mp)
            llenar_mp(d);
        if (caso.stripe)
            llenar_stripe(d, caso.lector);
        GuionDeModales guion({GuionDeModales::aceptar()});
        d.boton_guardar->click();
        if (caso.error) {
            ASSERT_EQ(guion.vistos().size(), 1);
            EXPECT_EQ(guion.vistos()[0].titulo, "Faltan datos");
            EXPECT_EQ(guion.vistos()[0].texto, caso.error);
            EXPECT_FALSE(d.guardado);
            // A refusal must leave the store as it was, still empty.
            EXPECT_EQ(db->get_config("config_terminal", ""), "");
        } else {
            EXPECT_TRUE(guion.vistos().isEmpty());
            EXPECT_TRUE(d.guardado);
            EXPECT_EQ(d.result(), QDialog::Accepted);
        }
    }
}

TEST_F(AjustesTerminal, LoGuardadoNoLlevaSecretosEnClaro)
{
    DialogoTerminal d(nullptr, *db);
    elegir(d, "stripe");
    // Both providers are filled although Stripe is chosen, so that the secret of the unused one is
    // checked as well.
    llenar_mp(d);
    llenar_stripe(d);
    d.mp_store->setText(" SUC1 ");
    d.boton_guardar->click();
    ASSERT_TRUE(d.guardado);
    const Registro guardado = Registro::parse(db->get_config("config_terminal", "").toStdString());
    QStringList claves;
    for (auto it = guardado.begin(); it != guardado.end(); ++it)
        claves << de_std(it.key());
    // The comparison covers names and order, so each field is written even when empty, as
    // mp_pos_id is.
    EXPECT_EQ(claves, cobros_comun::CAMPOS_CONFIG);
    EXPECT_EQ(guardado["proveedor"], "stripe");
    EXPECT_EQ(guardado["mp_terminal_id"], "PAX_A910");
    EXPECT_EQ(guardado["mp_store_id"], "SUC1");
    EXPECT_EQ(guardado["mp_pos_id"], "");
    EXPECT_NE(guardado["mp_access_token"], servicio.token_mp);
    EXPECT_NE(guardado["stripe_secret_key"], servicio.key_stripe);
    // Read back for charging, both open again.
    const Registro listo = cobros_comun::cargar_config_terminal(*db);
    EXPECT_EQ(listo["mp_access_token"], servicio.token_mp);
    EXPECT_EQ(listo["stripe_secret_key"], servicio.key_stripe);
    EXPECT_TRUE(cobros_comun::terminal_configurada(listo));

    // Closes the store before its files are read. Nothing after this line may use db.
    db.reset();
    const QByteArray disco = en_disco();
    // A value that is not secret must be found first. Without this, the searches below would also
    // pass if no file had been read.
    ASSERT_TRUE(disco.contains("PAX_A910"));
    EXPECT_FALSE(disco.contains(QByteArray::fromStdString(servicio.token_mp)));
    EXPECT_FALSE(disco.contains(QByteArray::fromStdString(servicio.key_stripe)));
    EXPECT_FALSE(disco.contains("51PruebaSecreta"));
}

TEST_F(AjustesTerminal, SinProteccionNoSeGuardaNada)
{
    // A previous configuration is stored so that the failed save can be shown to leave it
    // untouched.
    db->set_config("config_terminal", "{\"proveedor\": \"mercadopago\"}");
    DialogoTerminal d(nullptr, *db);
    llenar_mp(d);
    // Protection breaks after the dialog has opened and been filled, so the failure falls on the
    // save itself.
    secretos.romper();
    GuionDeModales guion({GuionDeModales::aceptar()});
    d.boton_guardar->click();
    ASSERT_EQ(guion.vistos().size(), 1);
    EXPECT_EQ(guion.vistos()[0].titulo, "No se pudo guardar");
    EXPECT_FALSE(d.guardado);
    EXPECT_EQ(db->get_config("config_terminal", ""), "{\"proveedor\": \"mercadopago\"}");
    // The typed token stays in its field, so the user can try again without entering it anew. It
    // is trimmed here because the helper added two spaces.
    EXPECT_EQ(d.mp_token->text().trimmed().toStdString(), servicio.token_mp);
    db.reset();
    EXPECT_FALSE(en_disco().contains(QByteArray::fromStdString(servicio.token_mp)));
}

TEST_F(AjustesTerminal, ProbarConexionConLoEscrito)
{
    DialogoTerminal d(nullptr, *db, servicio.enlace());
    {
        GuionDeModales guion({GuionDeModales::aceptar()});
        d.boton_probar_conexion->click();
        ASSERT_EQ(guion.vistos().size(), 1);
        EXPECT_EQ(guion.vistos()[0].titulo, "Falta el Access Token");
        EXPECT_EQ(guion.vistos()[0].texto, "Captura el Access Token primero.");
        // An empty token is refused before any request leaves.
        EXPECT_TRUE(servicio.vistas().empty());
    }
    servicio.terminales_mp = Registro::array({Registro{{"id", "PAX_1"}, {"operating_mode", "PDV"}}});
    llenar_mp(d);
    {
        GuionDeModales guion({GuionDeModales::aceptar()});
        d.boton_probar_conexion->click();
        ASSERT_EQ(guion.vistos().size(), 1);
        EXPECT_EQ(guion.vistos()[0].titulo, "Conexión");
        // Nothing has been saved yet, so the connection is tried with what is typed in the fields.
        EXPECT_EQ(guion.vistos()[0].texto, "Conexión exitosa. Terminales encontradas: PAX_1");
    }
    elegir(d, "stripe");
    d.stripe_key->setText("sk_test_equivocada");
    {
        GuionDeModales guion({GuionDeModales::aceptar()});
        d.boton_probar_conexion->click();
        ASSERT_EQ(guion.vistos().size(), 1);
        EXPECT_EQ(guion.vistos()[0].titulo, "Error de conexión");
        EXPECT_EQ(guion.vistos()[0].texto, "No se pudo conectar: Invalid API Key provided: sk_test_****reta");
    }
    // After a failed attempt the dialog must be usable again, not left with its buttons disabled.
    EXPECT_TRUE(d.boton_guardar->isEnabled());
}

TEST_F(AjustesTerminal, BuscarTerminalesYLectores)
{
    DialogoTerminal d(nullptr, *db, servicio.enlace());
    llenar_mp(d);
    // Nothing found: the field stays as it was.
    d.boton_buscar->click();
    EXPECT_EQ(d.mp_terminal->text(), " PAX_A910 ");
    EXPECT_EQ(d.estado->text(), "No se encontró ninguna terminal en esta cuenta.");
    servicio.terminales_mp = Registro::array({Registro{{"id", "PAX_1"}, {"operating_mode", "PDV"}},
                                              Registro{{"id", "PAX_2"}, {"operating_mode", "STANDALONE"}}});
    d.boton_buscar->click();
    // PAX_1, in PDV mode, replaces what was typed; PAX_2, in STANDALONE, is only named in the
    // status.
    EXPECT_EQ(d.mp_terminal->text(), "PAX_1");
    EXPECT_EQ(d.estado->text(), "Encontradas: PAX_1 (PDV), PAX_2 (STANDALONE)");
    const auto mp = servicio.vistas_de("GET", "/terminals/v1/list");
    // Two requests: the first search, which found nothing, reached the service too.
    ASSERT_EQ(mp.size(), 2u);
    EXPECT_EQ(mp[1].consulta, "limit=50&offset=0");

    elegir(d, "stripe");
    llenar_stripe(d, false);
    // The helper had set tml_1. Each location has one reader, so finding only tmr_B shows that the
    // search keeps to the typed location.
    d.stripe_location->setText("tml_2");
    servicio.readers = Registro::array({Registro{{"id", "tmr_A"}, {"label", "Caja"}, {"location", "tml_1"}},
                                        Registro{{"id", "tmr_B"}, {"label", "Mostrador"}, {"location", "tml_2"}}});
    d.boton_buscar->click();
    EXPECT_EQ(d.stripe_reader->text(), "tmr_B");
    EXPECT_EQ(d.estado->text(), "Encontradas: Mostrador (tmr_B)");
    d.stripe_location->setText("tml_9");
    d.boton_buscar->click();
    EXPECT_EQ(d.estado->text(), "No se encontró ninguna lector en esta cuenta.");
    EXPECT_EQ(servicio.vistas_de("GET", "/v1/terminal/readers").back().consulta, "location=tml_9");

    // The service now answers with something that is not JSON. There is no message to quote, so
    // the HTTP status is shown instead. The script starts only here because the earlier searches
    // report in the status label and open no window.
    servicio.fallar(TerminalesDePrueba::LISTAR, TerminalesDePrueba::Falla::no_json);
    GuionDeModales guion({GuionDeModales::aceptar()});
    d.boton_buscar->click();
    ASSERT_EQ(guion.vistos().size(), 1);
    EXPECT_EQ(guion.vistos()[0].titulo, "Error");
    EXPECT_EQ(guion.vistos()[0].texto, "No se pudo consultar: Error HTTP 502");
}

TEST_F(AjustesTerminal, RegistrarElLectorEnSuUbicacion)
{
    DialogoTerminal d(nullptr, *db, servicio.enlace());
    elegir(d, "stripe");
    d.stripe_key->setText(QString::fromStdString(servicio.key_stripe));
    {
        // Without a Location the code prompt never opens.
        GuionDeModales guion({GuionDeModales::aceptar()});
        d.boton_registrar->click();
        ASSERT_EQ(guion.vistos().size(), 1);
        EXPECT_EQ(guion.vistos()[0].titulo, "Falta la ubicación");
    }
    d.stripe_location->setText("tml_1");
    {
        // Cancelling the code prompt ends the registration without another window.
        GuionDeModales guion({GuionDeModales::cancelar()});
        d.boton_registrar->click();
        ASSERT_EQ(guion.vistos().size(), 1);
        EXPECT_EQ(guion.vistos()[0].titulo, "Registrar el lector");
    }
    {
        // Two steps are needed: one types the code, the other dismisses the error it causes.
        GuionDeModales guion({texto("  otro-codigo "), GuionDeModales::aceptar()});
        d.boton_registrar->click();
        ASSERT_EQ(guion.vistos().size(), 2);
        EXPECT_EQ(guion.vistos()[1].titulo, "No se pudo registrar");
        EXPECT_EQ(guion.vistos()[1].texto, "Invalid registration code");
    }
    {
        GuionDeModales guion({texto("  simulated-wpe ")});
        d.boton_registrar->click();
        // terminado() confirms that the scripted step was used: the code prompt did open.
        EXPECT_TRUE(guion.terminado());
    }
    EXPECT_EQ(d.stripe_reader->text(), "tmr_1");
    EXPECT_EQ(d.estado->text(), "Lector registrado: tmr_1");
    const auto v = servicio.vistas_de("POST", "/v1/terminal/readers");
    // Only the wrong code and the right one were sent. The try without a location and the
    // cancelled one made no request.
    ASSERT_EQ(v.size(), 2u);
    // The code arrives without the spaces typed around it, and the label "Caja" is supplied by the
    // dialog.
    EXPECT_EQ(v[1].campos, (TerminalesDePrueba::Campos{{"registration_code", "simulated-wpe"},
                                                       {"location", "tml_1"}, {"label", "Caja"}}));
}

TEST_F(AjustesTerminal, CrearUbicacionDesdeLosAjustes)
{
    DialogoTerminal d(nullptr, *db, servicio.enlace());
    elegir(d, "stripe");
    d.stripe_key->setText(QString::fromStdString(servicio.key_stripe));
    // The first step works inside the location dialog. Its first click opens the missing-data
    // message while the step is still running, so the second step answers that message, and only
    // then does the first go on to fill the gap and click again.
    GuionDeModales guion({[](QWidget *w) {
                              auto *f = qobject_cast<DialogoCrearLocationStripe *>(w);
                              ASSERT_NE(f, nullptr);
                              // The values follow the order of campos. Index 4, left blank here,
                              // is the postal code, as the request at the end confirms.
                              const QStringList v = {"Papelería Azul", "Av. Juárez 12", "Puebla", "Puebla", ""};
                              for (int i = 0; i < v.size(); ++i)
                                  f->campos[i]->setText(v[i]);
                              f->boton_crear->click(); // refused: a blank field
                              f->campos[4]->setText(" 72000 ");
                              f->boton_crear->click();
                          },
                          GuionDeModales::aceptar()});
    d.boton_crear_location->click();
    ASSERT_EQ(guion.vistos().size(), 2);
    EXPECT_EQ(guion.vistos()[1].titulo, "Faltan datos");
    EXPECT_EQ(guion.vistos()[1].texto, "Todos los campos son obligatorios.");
    EXPECT_EQ(d.stripe_location->text(), "tml_1");
    EXPECT_EQ(d.estado->text(), "Ubicación creada: tml_1");
    const auto v = servicio.vistas_de("POST", "/v1/terminal/locations");
    // The refused click sent nothing, so the service saw a single request, with " 72000 " trimmed
    // to "72000".
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].campos[4], (std::pair<std::string, std::string>{"address[postal_code]", "72000"}));
}

TEST_F(AjustesTerminal, UbicacionQueFallaLoDice)
{
    servicio.fallar(TerminalesDePrueba::CREAR, TerminalesDePrueba::Falla::cuerpo_error);
    DialogoCrearLocationStripe f(nullptr, QString::fromStdString(servicio.key_stripe), servicio.enlace());
    EXPECT_EQ(f.windowTitle(), "Nueva ubicación (Stripe)");
    // Any text will do: the fields only have to be filled so that the request goes out and meets
    // the prepared failure.
    for (QLineEdit *c : f.campos)
        c->setText("x");
    GuionDeModales guion({GuionDeModales::aceptar()});
    // Called directly, without running the dialog; the script only has to close the error message.
    f.crear();
    ASSERT_EQ(guion.vistos().size(), 1);
    EXPECT_EQ(guion.vistos()[0].titulo, "Error");
    EXPECT_EQ(guion.vistos()[0].texto, "No se pudo crear: Your card was declined.");
    // Without a created location there is no id, and a caller can tell by the empty result.
    EXPECT_FALSE(f.resultado_id);
}

TEST_F(AjustesTerminal, CabenEnElMostrador)
{
    // Each provider shows a different group of fields, so the size is checked once for each.
    for (const char *proveedor : {"mercadopago", "stripe"}) {
        DialogoTerminal d(nullptr, *db);
        elegir(d, proveedor);
        EXPECT_TRUE(cabe_en_pantalla(&d, NETBOOK));
    d.hide();
    EXPECT_TRUE(cabe_en_pantalla(&d, MOSTRADOR));
    d.hide();
    }
    // The key is mere filler: this dialog is only measured and creates nothing.
    DialogoCrearLocationStripe f(nullptr, "sk");
    EXPECT_TRUE(cabe_en_pantalla(&f, NETBOOK));
    f.hide();
    EXPECT_TRUE(cabe_en_pantalla(&f, MOSTRADOR));
    f.hide();
}
