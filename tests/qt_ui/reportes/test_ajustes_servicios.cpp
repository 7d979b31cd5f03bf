// The mail and invoicing settings over a real shop file and a per-test key folder: the defaults,
// the stored JSON exactly as written with the password protected, an old clear password, an
// unreadable protected one, and the credentials test against a stand-in provider.
#include "qt_ui/reportes/ajustes_servicios_qt.h"

#include "comun/comun.h"
#include "comun/secretos_prueba.h"
#include "comun/servidor_prueba.h"
#include "qt_ui/comun/cabe_en_pantalla.h"
#include "qt_ui/comun/modales.h"
#include "reportes/cfdi.h"
#include "tienda/seguridad.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>

using namespace integraciones_qt;

// Opens the mail and invoicing dialogs over the shop's stored settings, saves through them and
// compares the resulting JSON character by character. The protected password cannot be compared
// that way, so partir() cuts it out: the rest is checked literally, and the password is opened
// with seguridad::descifrar_texto(). That works only while the key folder is the one it was
// protected under, and one test changes the folder to make it fail. Messages are read from the
// watcher.
class Ajustes : public ConBaseDatos
{
protected:
    QString guardado(const char *clave) { return db->get_config(QString::fromLatin1(clave)); }
    // The stored text with the protected password cut out, and that password.
    std::pair<QString, QString> partir(const QString &texto)
    {
        // The raw string needs its own delimiter, x, because the pattern contains )" and would
        // otherwise end there. The single space after the colon is part of the match.
        static const QRegularExpression re(QStringLiteral(R"x("contrasena": "([^"]*)")x"));
        const auto m = re.match(texto);
        QString sin = texto;
        sin.replace(m.capturedStart(1), m.capturedLength(1), QStringLiteral("…"));
        return {sin, m.captured(1)};
    }
    CarpetaDeSecretos secretos;
    VigilanteDeModales vigilante;
};

TEST_F(Ajustes, CorreoPorOmisionYGuardadoExacto)
{
    DialogoCorreo d(nullptr, *db);
    EXPECT_EQ(d.windowTitle(), "Configuración de correo");
    EXPECT_EQ(d.host->text(), "smtp.gmail.com");
    EXPECT_EQ(d.puerto->value(), 587);
    EXPECT_TRUE(d.usuario->text().isEmpty());
    EXPECT_TRUE(d.usar_tls->isChecked());
    EXPECT_EQ(d.aviso_ilegible, nullptr);
    EXPECT_TRUE(cabe_en_pantalla(&d, NETBOOK));

    // User and password are still empty, so saving is refused and nothing is stored, not even the
    // defaults.
    d.guardar();
    EXPECT_EQ(vigilante.texto_de("Faltan datos"),
              "Servidor, usuario y contraseña son obligatorios.");
    EXPECT_TRUE(guardado("config_correo").isEmpty());

    // The spaces around the user are dropped on saving, unlike those of the password below.
    d.usuario->setText("  papeleria@gmail.com ");
    d.remitente->setText("Papelería Azul");
    d.contrasena->setText(" abcd efgh ");
    d.guardar();
    EXPECT_TRUE(d.guardado);
    const auto [sin, protegida] = partir(guardado("config_correo"));
    EXPECT_EQ(sin, R"({"host": "smtp.gmail.com", "puerto": 587, "usuario": "papeleria@gmail.com", )"
                   R"("remitente": "Papeler\u00eda Azul", "contrasena": "…", "usar_tls": true})");
    EXPECT_FALSE(protegida.contains("abcd"));
    // Spaces at either end of the password are kept.
    EXPECT_EQ(seguridad::descifrar_texto(protegida), " abcd efgh ");

    // A second dialog reads the settings from the shop again, which shows that the password also
    // makes the way back.
    DialogoCorreo otra(nullptr, *db);
    EXPECT_EQ(otra.contrasena->text(), " abcd efgh ");
    EXPECT_EQ(otra.usuario->text(), "papeleria@gmail.com");
}

TEST_F(Ajustes, PuertoCeroYContrasenaViejaEnClaro)
{
    // A port of 0 is replaced by the default 587, and a password that was never protected is taken
    // as it stands, without the warning.
    db->set_config("config_correo",
                   R"({"host": "smtp.ejemplo.mx", "puerto": 0, "usuario": "a@b.mx", "contrasena": "vieja"})");
    DialogoCorreo d(nullptr, *db);
    EXPECT_EQ(d.puerto->value(), 587);
    EXPECT_EQ(d.contrasena->text(), "vieja");
    EXPECT_EQ(d.aviso_ilegible, nullptr);
    // Saving without touching a field is enough to replace the clear password with a protected
    // one.
    d.guardar();
    const auto [sin, protegida] = partir(guardado("config_correo"));
    EXPECT_NE(protegida, "vieja");
    EXPECT_EQ(seguridad::descifrar_texto(protegida), "vieja");
}

TEST_F(Ajustes, ContrasenaQueNoAbreAquiSeMuestraVaciaConAviso)
{
    // Protected under the fixture's key folder, so this has to come before the folder is changed.
    const QString ajena = seguridad::cifrar_texto("secreta");
    // Opened under another user's key folder, where the key that protected it does not exist.
    QTemporaryDir otra;
    CarpetaDeSecretos::usar(otra.path());
    db->set_config("config_facturacion",
                   QStringLiteral(R"({"usuario": "tienda", "contrasena": "%1", "sandbox": false})")
                       .arg(ajena));
    DialogoFacturacion d(nullptr, *db);
    EXPECT_EQ(d.usuario->text(), "tienda");
    EXPECT_TRUE(d.contrasena->text().isEmpty());
    // The label exists only when there is something to warn about; it is asserted because the next
    // line dereferences it.
    ASSERT_NE(d.aviso_ilegible, nullptr);
    EXPECT_EQ(d.aviso_ilegible->text(), aviso_contrasena_ilegible());
    // The password that cannot be opened does not stop the rest from loading: the stored false is
    // kept, though the box is ticked by default.
    EXPECT_FALSE(d.sandbox->isChecked());
    EXPECT_TRUE(cabe_en_pantalla(&d, NETBOOK));
}

TEST_F(Ajustes, FacturacionPruebaYGuarda)
{
    // Answers 200 to a single Authorization value and 401 to any other, so the dialog's two
    // messages come from real HTTP replies.
    ServidorDePrueba pac([](httplib::Server &s) {
        s.Get("/catalogs/FiscalRegimens", [](const httplib::Request &q, httplib::Response &r) {
            if (q.get_header_value("Authorization") != "Basic dGllbmRhOnNlY3JldGE=")
                r.status = 401;
            else
                r.set_content("[]", "application/json");
        });
    });
    // The address is one shared value reached by reference. It is set before the first probar()
    // and cleared below, or later code would go on calling a server that ends with this test.
    cfdi::_base_de_prueba() = pac.url("");
    DialogoFacturacion d(nullptr, *db);
    EXPECT_TRUE(d.sandbox->isChecked());
    d.usuario->setText(" tienda ");
    d.contrasena->setText("mala");
    // Tries what is typed in the fields, without saving first.
    d.probar();
    EXPECT_EQ(vigilante.texto_de("No se pudo conectar"), "Usuario o contraseña incorrectos.");
    d.contrasena->setText("secreta");
    d.probar();
    EXPECT_EQ(vigilante.texto_de("Conexión correcta"), "Facturama aceptó las credenciales.");
    EXPECT_TRUE(guardado("config_facturacion").isEmpty()); // a test saves nothing
    cfdi::_base_de_prueba().clear();

    d.guardar();
    EXPECT_TRUE(d.guardado);
    const auto [sin, protegida] = partir(guardado("config_facturacion"));
    // The user is stored without the spaces typed around it, and the untouched box as true.
    EXPECT_EQ(sin, R"({"usuario": "tienda", "contrasena": "…", "sandbox": true})");
    EXPECT_EQ(seguridad::descifrar_texto(protegida), "secreta");
}
