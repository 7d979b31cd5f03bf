// The phone page over a real shop file and a live phone server on 127.0.0.1.
#include "qt_ui/comun/cabe_en_pantalla.h"
#include "qt_ui/comun/modales.h"
#include "qt_ui/comun/tienda_ui.h"
#include "qt_ui/red/app_movil_qt.h"
#include "red/servidor_movil.h"
#include "red/sincronizacion.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace servidor_movil;

// Runs the phone page against a real server object, from switching it on to showing the pairing
// code, following the log and unlinking the phones. The page has one main button whose action
// depends on the state: switch on, link a phone, or hide the code. The page borrows the server and
// the server borrows the database, so they are built in the opposite order to that in which they
// are destroyed. The pairing key lives under the configuration folder, which SetUp moves into the
// test's own folder.
class AppMovil : public ConTiendaUi
{
protected:
    void SetUp() override
    {
        ConTiendaUi::SetUp();
        antes = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(carpeta.filePath(QStringLiteral("config"))));
        db->set_config(QStringLiteral("nombre_quelmora"), QStringLiteral("Papelería Ñ"));
        // One employee has an empty full name and the other has one, so the tests see both forms
        // of the owner's name: the user name "rosa" and "Ana López".
        db->conn->ejecutar("INSERT INTO empleados (usuario, password_hash, nombre_completo, es_admin) "
                           "VALUES ('rosa', 'x', '', 0), ('ana', 'x', 'Ana López', 1)");
        db->conn->commit();
        // Port 0 lets the system pick a free one, so the real number is known only once the server
        // is on and has to be asked from puerto().
        servidor = std::make_unique<ServidorMovil>(*db, 0, ServidorMovil::RutaDelLogo{}, QStringLiteral("127.0.0.1"));
    }
    void TearDown() override
    {
        // The page goes first because it holds a plain pointer to the server, and the server goes
        // before the base class takes down the database it refers to.
        pagina.reset();
        servidor.reset();
        // A null value means the variable did not exist, which differs from an empty one, so it is
        // removed instead of being set to nothing.
        if (antes.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", antes);
        ConTiendaUi::TearDown();
    }
    // Call it after any change of servidor, because the page keeps the pointer it gets here. The
    // page is really shown, since the tests ask isVisible of its widgets.
    TabAppMovil &abrir()
    {
        pagina = std::make_unique<TabAppMovil>(*db, servidor.get());
        pagina->resize(1024, 560);
        pagina->show();
        pagina->refrescar();
        return *pagina;
    }
    QByteArray antes;
    std::unique_ptr<ServidorMovil> servidor;
    std::unique_ptr<TabAppMovil> pagina;
};

TEST_F(AppMovil, EncenderElegirDuenoYMostrarElCodigo)
{
    TabAppMovil &p = abrir();
    EXPECT_TRUE(p.estado->text().startsWith("La computadora no está escuchando"));
    EXPECT_EQ(p.boton_principal->text(), "Encender y mostrar el código…");
    EXPECT_FALSE(p.boton_desvincular->isEnabled());

    QStringList vistos;
    // Stands in for the dialog that asks for the owner. Cancelling it leaves the server on but
    // shows no code, and the next click asks again.
    p.preguntar_dueno = [&](const Filas &empleados) -> std::optional<Fila> {
        for (const Fila &e : empleados)
            vistos << nombre_de_dueno(e);
        return std::nullopt; // cancelled
    };
    p.boton_principal->click();
    EXPECT_TRUE(servidor->encendido());
    EXPECT_EQ(vistos, QStringList({"rosa", "Ana López"}));
    EXPECT_FALSE(p.imagen_qr->isVisible());
    EXPECT_TRUE(p.estado->text().startsWith("Escuchando en ")) << p.estado->text().toStdString();
    EXPECT_EQ(p.boton_principal->text(), "Vincular un teléfono…");
    EXPECT_TRUE(p.boton_desvincular->isEnabled());

    p.preguntar_dueno = [](const Filas &empleados) -> std::optional<Fila> { return empleados[0]; };
    p.boton_principal->click();
    ASSERT_TRUE(p.imagen_qr->isVisible());
    EXPECT_EQ(p.boton_principal->text(), "Ocultar el código");
    EXPECT_TRUE(p.estado->text().contains("en el teléfono de rosa y escanea"));
    const auto codigo = nlohmann::json::parse(p.texto_del_codigo().toStdString());
    EXPECT_EQ(codigo["app"], "velostra-movil");
    EXPECT_EQ(codigo["puerto"], servidor->puerto());
    EXPECT_EQ(codigo["negocio"], "Papelería Ñ");
    EXPECT_EQ(codigo["dueno"], "rosa");
    EXPECT_EQ(codigo["usuario"], "rosa");
    EXPECT_EQ(codigo["clave"].get<std::string>(), clave_de_vinculacion(*db).toStdString());
    // 6 pixels per module with a quiet zone of two modules.
    const QImage qr = p.imagen_qr->pixmap().toImage();
    // With 6 pixels per module the margin covers pixels 0 to 11. Pixel 11 is therefore still
    // white, and pixel 12 is the black corner of the code's first finder square.
    EXPECT_EQ(qr.width() % ESCALA_QR, 0);
    EXPECT_EQ(qr.pixelColor(ESCALA_QR * 2 - 1, ESCALA_QR * 2 - 1), QColor(Qt::white));
    EXPECT_EQ(qr.pixelColor(ESCALA_QR * 2, ESCALA_QR * 2), QColor(Qt::black));
    EXPECT_TRUE(cabe_en_pantalla(&p, QSize(1024, 600)));

    p.boton_principal->click();
    EXPECT_FALSE(p.imagen_qr->isVisible());
    EXPECT_FALSE(p.dueno.has_value());

    // Leaving the page hides the code and stops the watch.
    p.boton_principal->click();
    ASSERT_TRUE(p.imagen_qr->isVisible());
    p.hide();
    EXPECT_FALSE(p.dueno.has_value());
    EXPECT_FALSE(p.vigilancia->isActive());
}

TEST_F(AppMovil, PuertoOcupadoMuestraElDetalle)
{
    ServidorMovil ocupa(*db, 0, {}, QStringLiteral("127.0.0.1"));
    ocupa.encender();
    // The first server holds a port and this one is given the same number, so switching it on must
    // fail. It is replaced before the page is opened.
    servidor = std::make_unique<ServidorMovil>(*db, ocupa.puerto(), ServidorMovil::RutaDelLogo{}, QStringLiteral("127.0.0.1"));
    TabAppMovil &p = abrir();
    bool preguntado = false;
    p.preguntar_dueno = [&](const Filas &) -> std::optional<Fila> {
        preguntado = true;
        return std::nullopt;
    };
    VigilanteDeModales modales;
    p.boton_principal->click();
    // The server is switched on before the owner is asked for, so a failure ends the action
    // without a useless question.
    EXPECT_FALSE(preguntado);
    EXPECT_FALSE(servidor->encendido());
    const QString texto = modales.texto_de(QStringLiteral("No se pudo encender"));
    EXPECT_TRUE(texto.startsWith("No se pudo abrir la conexión con los teléfonos.")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("\n\nDetalle: "));
    // The reason in the shop's words, not the system's English.
    EXPECT_TRUE(texto.endsWith(QStringLiteral("Detalle: El puerto %1 ya lo usa otro programa de esta computadora.")
                                   .arg(ocupa.puerto())))
        << texto.toStdString();
}

TEST_F(AppMovil, BitacoraYDesvincular)
{
    servidor->encender();
    for (int i = 0; i < 250; ++i)
        servidor->anotar(QStringLiteral("vieja %1").arg(i));
    TabAppMovil &p = abrir();
    // Opening the page loads only the last 200 of the 250 entries. Later ones are added below
    // without dropping any, which gives 201 after the next.
    EXPECT_EQ(p.bitacora->toPlainText().split('\n').size(), 200);
    servidor->anotar(QStringLiteral("nueva"));
    // The log is refreshed by a timer, so the wait is one full interval plus 300 ms of margin.
    QTest::qWait(MS_ENTRE_VIGILANCIAS + 300);
    EXPECT_TRUE(p.bitacora->toPlainText().endsWith("  nueva"));
    EXPECT_EQ(p.bitacora->toPlainText().split('\n').size(), 201);

    const QString llave_vieja = sincronizacion::llave_de_sesion(clave_de_vinculacion(*db));
    // Sealed with the session key of the old pairing key and sent twice. After answering No it is
    // still accepted with 200; after Yes the key has changed and the same message gets 403.
    const auto sobre = sincronizacion::envolver_con_llave(TIPO_PEDIDO, nlohmann::json::object(), llave_vieja);
    {
        VigilanteDeModales modales;
        modales.al_abrirse(QStringLiteral("Desvincular todos los teléfonos"),
                           [](QWidget *w) { VigilanteDeModales::pulsar(w, QStringLiteral("No")); });
        p.boton_desvincular->click();
        EXPECT_EQ(servidor->atender(RUTA_FOTO, sobre).first, 200);
    }
    {
        VigilanteDeModales modales;
        modales.al_abrirse(QStringLiteral("Desvincular todos los teléfonos"),
                           [](QWidget *w) { VigilanteDeModales::pulsar(w, QStringLiteral("Sí")); });
        p.boton_desvincular->click();
        EXPECT_EQ(modales.cuantas(QStringLiteral("Listo")), 1);
    }
    EXPECT_TRUE(p.bitacora->toPlainText().endsWith("  Se desvincularon todos los teléfonos: clave nueva."));
    EXPECT_EQ(servidor->atender(RUTA_FOTO, sobre).first, 403);
}

TEST_F(AppMovil, ElDialogoDelDuenoCabe)
{
    DialogoElegirDueno d(db->listar_empleados_activos());
    ASSERT_EQ(d.botones.size(), 2);
    EXPECT_EQ(d.botones[0]->text(), "rosa");
    EXPECT_EQ(d.botones[1]->text(), "Ana López  ·  administrador");
    EXPECT_TRUE(cabe_en_pantalla(&d, QSize(1024, 600)));
    d.botones[1]->click();
    ASSERT_TRUE(d.resultado.has_value());
    EXPECT_EQ(d.resultado->texto("usuario"), "ana");
}

TEST_F(AppMovil, SinClaveNoHayCodigo)
{
    // A key folder inside the program's own folder is refused by the protection layer.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(QCoreApplication::applicationDirPath() + "/config_no_permitida"));
    // The server starts without trouble; what fails is getting the key for the code. The page then
    // forgets the chosen owner and offers to link a phone again.
    servidor->encender();
    TabAppMovil &p = abrir();
    p.preguntar_dueno = [](const Filas &empleados) -> std::optional<Fila> { return empleados[0]; };
    VigilanteDeModales modales;
    p.boton_principal->click();
    EXPECT_EQ(modales.cuantas(QStringLiteral("No se pudo mostrar el código")), 1);
    EXPECT_FALSE(p.imagen_qr->isVisible());
    EXPECT_FALSE(p.dueno.has_value());
    EXPECT_EQ(p.boton_principal->text(), "Vincular un teléfono…");
}

// Enter chooses the employee under the focus: the first one when the dialog opens.
TEST_F(AppMovil, EnterEligeAlDuenoEnfocado)
{
    // The value -1 leaves the focus where the dialog put it, which must choose rosa; 1 moves it to
    // the second button, which must choose ana.
    for (int enfocado : {-1, 1}) {
        DialogoElegirDueno d(db->listar_empleados_activos());
        d.show();
        // Qt reports a focused widget only inside the active window, so the dialog is made active
        // first. If there is still none, the key goes to the dialog itself.
        QApplication::setActiveWindow(&d);
        if (enfocado >= 0)
            d.botones[enfocado]->setFocus();
        QWidget *donde = QApplication::focusWidget() ? QApplication::focusWidget() : &d;
        QTest::keyClick(donde, Qt::Key_Return);
        ASSERT_TRUE(d.resultado.has_value()) << enfocado;
        EXPECT_EQ(d.resultado->texto("usuario"), enfocado == 1 ? "ana" : "rosa");
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
}
