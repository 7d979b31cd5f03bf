/*
 * Drives the two windows of a first start, the welcome that asks for the business name and logo
 * and the one that creates the administrator account, and checks what they show, return and store.
 * Some tests build a window directly and read its public fields; others call the blocking function
 * that opens it. For blocking calls and message boxes the answer has to be armed beforehand, and
 * it runs once the modal window is up. The administrator tests also check the fixture's database,
 * since a window can look right and still have stored something wrong.
 */
#include "comun/comun.h"
#include "qt_ui/comun/comun_inicio.h"
#include "qt_ui/shell/primer_arranque_qt.h"
#include "qt_ui/shell/sistema_qt.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// ---- Welcome --------------------------------------------------------------------------

TEST(Bienvenida, ElNombreEnBlancoNoDejaComenzar)
{
    DialogoBienvenida d;
    d.show();
    // Qt reports a focus widget only while one of the program's windows is active, so without this
    // wait the focus check below could see null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Bienvenido"));
    EXPECT_GE(d.minimumWidth(), 620);
    EXPECT_EQ(QApplication::focusWidget(), d.campo_nombre);
    EXPECT_FALSE(d.boton_comenzar->isEnabled());
    EXPECT_FALSE(d.boton_quitar->isEnabled());
    EXPECT_EQ(d.previa->text(), QStringLiteral("Sin logo todavía"));

    QTest::keyClicks(d.campo_nombre, QStringLiteral("   "));
    EXPECT_FALSE(d.boton_comenzar->isEnabled());
    // Return reaches the acceptance step even though the button is disabled, so that step has to
    // check the name itself and explain the refusal.
    QTest::keyClick(d.campo_nombre, Qt::Key_Return);
    EXPECT_EQ(d.linea_error->text(),
              QStringLiteral("Escribe el nombre de tu negocio para continuar."));
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.resultado.has_value());

    // Something other than blanks enables the button and clears the error.
    QTest::keyClicks(d.campo_nombre, QStringLiteral("La Lupita"));
    // Inserted at the cursor, after what was typed, so the field holds "   La Lupita papelería  ".
    // The result expected below is "La Lupita papelería": blanks at both ends go, the inner ones
    // stay.
    d.campo_nombre->insert(QStringLiteral(" papelería  "));
    EXPECT_TRUE(d.boton_comenzar->isEnabled());
    EXPECT_TRUE(d.linea_error->text().isEmpty());
    QTest::keyClick(d.campo_nombre, Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_TRUE(d.resultado.has_value());
    EXPECT_EQ(*d.resultado, QStringLiteral("La Lupita papelería"));
}

TEST(Bienvenida, ElegirYQuitarElLogo)
{
    QTemporaryDir carpeta;
    const QString imagen = carpeta.filePath(QStringLiteral("marca.png"));
    ASSERT_TRUE(escribir_png(imagen, 400, 200));
    const QString no_imagen = carpeta.filePath(QStringLiteral("notas.png"));
    // The name ends in .png but the content is plain text, so the refusal further down has to come
    // from reading the file, not from its extension.
    ASSERT_TRUE(escribir_texto(no_imagen, "no soy una imagen"));

    DialogoBienvenida d;
    d.show();

    // Through the button and the file dialog, as the user does it.
    QString titulo;
    // Armed before the click because the click does not return until the file dialog closes. A
    // failed ASSERT in here leaves this lambda only, not the whole test.
    al_abrirse_el_modal([&](QWidget *w) {
        auto *dialogo = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(dialogo, nullptr);
        titulo = dialogo->windowTitle();
        dialogo->selectFile(imagen);
        // QFileDialog declares accept() as protected while QDialog has it public. The cast makes
        // the call compile, and as the method is virtual the file dialog's own version still runs.
        static_cast<QDialog *>(dialogo)->accept();
    });
    QTest::mouseClick(d.boton_elegir, Qt::LeftButton);
    EXPECT_EQ(titulo, QStringLiteral("Elegir el logo de tu negocio"));
    ASSERT_TRUE(d.logo_elegido.has_value());
    // Both sides are made canonical because the temporary folder may be reached through a symbolic
    // link, which would make two spellings of the same file differ.
    EXPECT_EQ(QFileInfo(*d.logo_elegido).canonicalFilePath(),
              QFileInfo(imagen).canonicalFilePath());
    EXPECT_EQ(d.previa->pixmap().height(), ALTO_PREVIA_LOGO);
    // The image is 400 by 200, twice as wide as tall, so a preview that keeps its proportions is
    // 260 wide when it is 130 tall.
    EXPECT_EQ(d.previa->pixmap().width(), 260);
    EXPECT_TRUE(d.previa->text().isEmpty());
    EXPECT_TRUE(d.boton_quitar->isEnabled());

    // Not an image: an error box and nothing changes.
    CajaVista caja;
    responder_caja(&caja);
    EXPECT_FALSE(d.poner_logo(no_imagen));
    EXPECT_EQ(caja.titulo, QStringLiteral("No se pudo leer la imagen"));
    EXPECT_EQ(
        caja.texto,
        QStringLiteral("Ese archivo no se pudo abrir como imagen. Intenta con un PNG o un JPG."));
    // The earlier choice survives a bad file: the unreadable image neither replaces the logo nor
    // clears it.
    ASSERT_TRUE(d.logo_elegido.has_value());
    EXPECT_TRUE(d.boton_quitar->isEnabled());

    QTest::mouseClick(d.boton_quitar, Qt::LeftButton);
    EXPECT_FALSE(d.logo_elegido.has_value());
    EXPECT_EQ(d.previa->text(), QStringLiteral("Sin logo todavía"));
    EXPECT_TRUE(d.previa->pixmap().isNull());
    EXPECT_FALSE(d.boton_quitar->isEnabled());
}

namespace {

// Answers the welcome as it opens: `nombre` (empty: closes it), `logo` chosen first when given.
void responder_bienvenida(const QString &nombre, const QString &logo = QString())
{
    // Captured by value because the lambda runs after this function has returned; references to
    // the parameters, or to the temporary strings behind them, would dangle by then.
    al_abrirse_el_modal([nombre, logo](QWidget *w) {
        auto *d = qobject_cast<DialogoBienvenida *>(w);
        ASSERT_NE(d, nullptr);
        if (!logo.isEmpty()) {
            ASSERT_TRUE(d->poner_logo(logo));
        }
        // Comes after the logo step on purpose of the first case below, which needs a window
        // closed with a logo already chosen.
        if (nombre.isEmpty()) {
            d->close();
            return;
        }
        d->campo_nombre->setText(nombre);
        d->aceptar();
    });
}

} // namespace

TEST(Bienvenida, PasoDelNombreYElLogo)
{
    QTemporaryDir carpeta, programa;
    const QString imagen = carpeta.filePath(QStringLiteral("Logo.PNG"));
    ASSERT_TRUE(escribir_png(imagen, 50, 50));
    int guardados = 0;
    // Stores into the temporary folder and counts the calls, so the test can tell a logo that was
    // chosen from one that was really stored.
    const GuardarLogo guardar = [&](const QString &ruta) {
        ++guardados;
        return guardar_logo(ruta, programa.path());
    };

    // Closed with the window's button after choosing a logo: the default name, no logo.
    responder_bienvenida(QString(), imagen);
    auto [nombre, logo] = pedir_nombre_y_logo(nullptr, guardar);
    EXPECT_EQ(nombre, QStringLiteral("Mi Tienda"));
    EXPECT_FALSE(logo.has_value());
    // The logo was chosen but the window was closed, so the store function must not have run at
    // all.
    EXPECT_EQ(guardados, 0);

    // Accepted with a logo: it is stored now.
    responder_bienvenida(QStringLiteral(" Papelería Sol "), imagen);
    // The names bound by the first call are reused here; std::tie assigns the new pair into them.
    std::tie(nombre, logo) = pedir_nombre_y_logo(nullptr, guardar);
    EXPECT_EQ(nombre, QStringLiteral("Papelería Sol"));
    ASSERT_TRUE(logo.has_value());
    EXPECT_EQ(*logo, QStringLiteral("logo.png"));
    EXPECT_TRUE(QFileInfo::exists(programa.filePath(QStringLiteral("logo.png"))));

    // Accepted without a logo: nothing stored.
    responder_bienvenida(QStringLiteral("Papelería Sol"));
    std::tie(nombre, logo) = pedir_nombre_y_logo(nullptr, guardar);
    EXPECT_FALSE(logo.has_value());
    // Still 1, from the accepted round before: with no logo chosen the store function is not
    // called.
    EXPECT_EQ(guardados, 1);
}

TEST(Bienvenida, UnLogoQueNoSePuedeCopiarSeAvisaYSeSigue)
{
    QTemporaryDir carpeta;
    const QString imagen = carpeta.filePath(QStringLiteral("marca.png"));
    ASSERT_TRUE(escribir_png(imagen, 50, 50));
    // The real store into a folder that does not exist.
    const QString sin_carpeta = carpeta.filePath(QStringLiteral("no/existe"));
    const GuardarLogo guardar = [&](const QString &ruta) {
        return guardar_logo(ruta, sin_carpeta);
    };

    CajaVista caja;
    al_abrirse_el_modal([&](QWidget *w) {
        auto *d = qobject_cast<DialogoBienvenida *>(w);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(d->poner_logo(imagen));
        d->campo_nombre->setText(QStringLiteral("Papelería Sol"));
        // Armed inside the first answer because the warning box appears later, as a result of
        // accepting the welcome. It must be ready before aceptar() starts that chain.
        responder_caja(&caja);
        d->aceptar();
    });
    // The failed copy costs only the logo. The name still comes back, so the caller can go on with
    // the first start.
    const auto [nombre, logo] = pedir_nombre_y_logo(nullptr, guardar);
    EXPECT_EQ(nombre, QStringLiteral("Papelería Sol"));
    EXPECT_FALSE(logo.has_value());
    EXPECT_EQ(caja.titulo, QStringLiteral("No se pudo guardar el logo"));
    EXPECT_TRUE(caja.texto.startsWith(
        QStringLiteral("El nombre del negocio sí se guardó, pero la imagen no:\n")));
    // The fixed opening has 55 characters and this ending 74, 129 together, so the size check that
    // follows requires at least 12 characters of reason between them.
    EXPECT_TRUE(caja.texto.endsWith(QStringLiteral(
        "\n\nLo puedes intentar después en Configuración > Mi Sistema > Cambiar logo.")));
    // The system's reason sits between the two.
    EXPECT_GT(caja.texto.size(), 140);
}

// ---- First administrator --------------------------------------------------------------

class PrimerAdmin : public ConBaseDatos
{
};

TEST_F(PrimerAdmin, DatosQueNoSirvenSeRechazanUnoPorUno)
{
    struct Caso
    {
        const char *nombre, *usuario, *password, *confirmar, *mensaje;
    };
    // Each row breaks a single rule and leaves the other fields valid, so the message can be
    // traced to one cause. In the third row the confirmation differs just by a trailing blank,
    // which shows that passwords are compared untrimmed.
    const Caso casos[] = {
        {"Ana Pérez", "ana", "1234", "1234",
         "Escribe el nombre completo: nombre y los dos apellidos (mínimo 3 palabras)."},
        {"   ", "ana", "1234", "1234",
         "Escribe el nombre completo: nombre y los dos apellidos (mínimo 3 palabras)."},
        // Three words with runs of blanks pass the name rule; the passwords then differ.
        {"Ana   Pérez    Gómez", "ana", "1234", "1234 ", "Las contraseñas no coinciden."},
        {"Ana Pérez Gómez", "ana", "12", "12", "La contraseña debe tener al menos 4 caracteres."},
        {"Ana Pérez Gómez", "  ", "1234", "1234", "El usuario es obligatorio."},
    };
    // One window serves all the rows. Every field is therefore set again on each pass, and the
    // window has to stay open and usable after a refusal.
    DialogoPrimerAdmin d(*db);
    d.show();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.mensaje);
        d.campo_nombre->setText(QString::fromUtf8(c.nombre));
        d.campo_usuario->setText(QString::fromUtf8(c.usuario));
        d.campo_password->setText(QString::fromUtf8(c.password));
        d.campo_confirmar->setText(QString::fromUtf8(c.confirmar));
        CajaVista caja;
        // Must be armed before Return is pressed, since the error box blocks the key press until
        // it is answered.
        responder_caja(&caja);
        QTest::keyClick(d.campo_confirmar, Qt::Key_Return);
        EXPECT_EQ(caja.titulo, QStringLiteral("Error"));
        EXPECT_EQ(caja.texto, QString::fromUtf8(c.mensaje));
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(d.creado);
    }
    EXPECT_FALSE(db->hay_empleados());
}

TEST_F(PrimerAdmin, CreaLaCuentaDeAdministrador)
{
    DialogoPrimerAdmin d(*db);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Bienvenido - Crear cuenta de administrador"));
    EXPECT_EQ(QApplication::focusWidget(), d.campo_nombre);
    EXPECT_EQ(d.campo_password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d.campo_confirmar->echoMode(), QLineEdit::Password);
    // Outer blanks are dropped from the name and the user, but the double blank inside the name
    // stays and is expected again in the stored row.
    d.campo_nombre->setText(QStringLiteral("  Lupita  Pérez Gómez "));
    d.campo_usuario->setText(QStringLiteral(" lupita "));
    d.campo_password->setText(QStringLiteral(" clave "));
    d.campo_confirmar->setText(QStringLiteral(" clave "));
    QTest::mouseClick(d.boton_crear, Qt::LeftButton);
    EXPECT_TRUE(d.creado);
    EXPECT_EQ(d.result(), QDialog::Accepted);

    const Filas empleados = db->listar_empleados();
    ASSERT_EQ(empleados.size(), 1);
    EXPECT_EQ(empleados[0].texto(QStringLiteral("usuario")), QStringLiteral("lupita"));
    EXPECT_EQ(empleados[0].texto(QStringLiteral("nombre_completo")),
              QStringLiteral("Lupita  Pérez Gómez"));
    EXPECT_EQ(empleados[0].entero(QStringLiteral("es_admin")), 1);
    // The password is kept exactly as typed, blanks included.
    EXPECT_TRUE(db->autenticar(QStringLiteral("lupita"), QStringLiteral(" clave ")).has_value());
    EXPECT_FALSE(db->autenticar(QStringLiteral("lupita"), QStringLiteral("clave")).has_value());
}

TEST_F(PrimerAdmin, CerrarPreguntaSiSalirDelPrograma)
{
    DialogoPrimerAdmin d(*db);
    d.show();
    CajaVista pregunta;
    responder_caja(&pregunta, QMessageBox::No);
    // Escape must ask the same question as closing the window, instead of rejecting the dialog
    // straight away as a plain QDialog does.
    QTest::keyClick(d.campo_nombre, Qt::Key_Escape);
    EXPECT_EQ(pregunta.titulo, QStringLiteral("Salir"));
    EXPECT_EQ(pregunta.texto, QStringLiteral("Sin una cuenta de administrador no se puede usar el "
                                             "programa. ¿Salir del programa?"));
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.salir);

    // The question is armed again because the first answer has been used up. This time Yes lets
    // the window close and sets `salir`, which tells leaving the program apart from a created
    // account.
    responder_caja(&pregunta, QMessageBox::Yes);
    d.close();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d.salir);
    EXPECT_FALSE(d.creado);
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

namespace {

// Counts the rows of `tabla` marked as sample data. The table name is pasted into the text because
// SQL parameters cannot stand for identifiers, so pass fixed names only, not user input.
qint64 cuantos(Database &db, const char *tabla)
{
    return db.conn
        ->escalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE es_ejemplo = 1")
                      .arg(QLatin1String(tabla)))
        .toLongLong();
}

} // namespace

TEST_F(PrimerAdmin, ConLaCuentaSeCargaLaTiendaDeEjemplo)
{
    al_abrirse_el_modal([](QWidget *w) {
        auto *d = qobject_cast<DialogoPrimerAdmin *>(w);
        ASSERT_NE(d, nullptr);
        d->campo_nombre->setText(QStringLiteral("Lupita Pérez Gómez"));
        d->campo_usuario->setText(QStringLiteral("lupita"));
        d->campo_password->setText(QStringLiteral("clave1"));
        d->campo_confirmar->setText(QStringLiteral("clave1"));
        // Called directly instead of through the button. On success it closes the window, which
        // lets the blocking crear_primer_admin below return.
        d->crear();
    });
    EXPECT_TRUE(crear_primer_admin(*db));
    EXPECT_TRUE(db->hay_empleados());
    EXPECT_FALSE(hace_falta_estrenar(*db));
    for (const char *tabla : {"productos", "clientes", "proveedores", "servicios", "paquetes"}) {
        SCOPED_TRACE(tabla);
        EXPECT_GT(cuantos(*db, tabla), 0);
    }
}

TEST_F(PrimerAdmin, SalirSinCuentaNoCargaNada)
{
    EXPECT_TRUE(hace_falta_estrenar(*db));
    CajaVista pregunta;
    al_abrirse_el_modal([&](QWidget *w) {
        // Armed before w->close() because closing raises the question and waits there for its
        // answer.
        responder_caja(&pregunta, QMessageBox::Yes);
        w->close();
    });
    EXPECT_FALSE(crear_primer_admin(*db));
    // Proves the question was really shown, so the false result above comes from the Yes answer
    // and not from a window that failed to open.
    EXPECT_TRUE(pregunta.vista);
    EXPECT_TRUE(hace_falta_estrenar(*db));
    EXPECT_EQ(cuantos(*db, "productos"), 0);
}
