/*
 * Exercises the login dialog against a database, working its widgets as a user would and reading
 * back its labels, visibility and result. Accounts and shifts are written before the dialog is
 * built, so that its list and its cash line reflect them. The tests show the dialog instead of
 * calling exec(), which leaves them in control between one attempt and the next. Whoever gets in
 * is left in empleado, which stays empty after a refusal or a close.
 */
#include "comun/comun.h"
#include "comun/tabla_ilegible.h"
#include "qt_ui/comun/comun_inicio.h"
#include "qt_ui/shell/login_qt.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

class Login : public ConBaseDatos
{
protected:
    void SetUp() override
    {
        // The base has to prepare db first. A fatal failure in SetUp keeps the test body from
        // running, so no test goes on to dereference a null db.
        ConBaseDatos::SetUp();
        ASSERT_TRUE(db);
    }
    // Creates zoe before beto, so a list in creation order would fail the check of the order by
    // name. The third account is created and then removed, to prove that it is left out.
    void con_empleados()
    {
        db->crear_empleado(QStringLiteral("zoe"), QStringLiteral("clave-zoe"),
                           QStringLiteral("Zoé Ramírez Luna"), true);
        // With this lower-case initial, a plain byte comparison would put Z (90) before a (97) and
        // list Zoé first; the expected order ignores case.
        db->crear_empleado(QStringLiteral("beto"), QStringLiteral("clave-beto"),
                           QStringLiteral("alberto Díaz Soto"));
        const qint64 ida = db->crear_empleado(QStringLiteral("ida"), QStringLiteral("clave-ida"),
                                              QStringLiteral("Ida Fuentes Paz"));
        db->eliminar_empleado(ida); // made inactive: not offered
    }
};

TEST_F(Login, ListaLosEmpleadosActivosPorNombre)
{
    con_empleados();
    VentanaLogin d(*db);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Iniciar sesión"));
    EXPECT_GE(d.minimumWidth(), 460);
    EXPECT_TRUE(d.isModal());
    ASSERT_EQ(d.lista_usuarios->count(), 2);
    EXPECT_EQ(d.lista_usuarios->itemText(0), QStringLiteral("alberto Díaz Soto (beto)"));
    EXPECT_EQ(d.lista_usuarios->itemData(0).toString(), QStringLiteral("beto"));
    EXPECT_EQ(d.lista_usuarios->itemText(1), QStringLiteral("Zoé Ramírez Luna (zoe)"));
    EXPECT_EQ(d.campo_password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(d.linea_error->text().isEmpty());
    EXPECT_TRUE(d.boton_entrar->isDefault());
    EXPECT_EQ(d.logo, nullptr); // no logo, no empty frame
    d.show();
    // focusWidget() is null while no window of the application is active, so the focus can be
    // checked only after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    EXPECT_EQ(QApplication::focusWidget(), d.campo_password);
}

TEST_F(Login, SinEmpleadosPideElegirUno)
{
    VentanaLogin d(*db);
    d.show();
    EXPECT_EQ(d.lista_usuarios->count(), 0);
    QTest::mouseClick(d.boton_entrar, Qt::LeftButton);
    EXPECT_EQ(d.linea_error->text(), QStringLiteral("Selecciona un usuario."));
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.empleado.has_value());
}

TEST_F(Login, ContrasenaEquivocadaYLuegoLaBuena)
{
    con_empleados();
    VentanaLogin d(*db);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    // Item 1 is zoe, while the password typed next is beto's: one that is valid for another
    // account must not open this one.
    d.lista_usuarios->setCurrentIndex(1);
    QTest::keyClicks(d.campo_password, QStringLiteral("clave-beto"));
    QTest::keyClick(d.campo_password, Qt::Key_Return);

    EXPECT_EQ(d.linea_error->text(), QStringLiteral("Usuario o contraseña incorrectos."));
    // The later attempts rely on the field being emptied: keyClicks adds to what is there, so
    // leftovers would spoil the good password.
    EXPECT_TRUE(d.campo_password->text().isEmpty());
    EXPECT_EQ(d.lista_usuarios->currentData().toString(), QStringLiteral("zoe"));
    EXPECT_EQ(QApplication::focusWidget(), d.campo_password);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.empleado.has_value());

    // The password goes exactly as typed: blanks around it are part of it.
    QTest::keyClicks(d.campo_password, QStringLiteral(" clave-zoe"));
    QTest::keyClick(d.campo_password, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());

    QTest::keyClicks(d.campo_password, QStringLiteral("clave-zoe"));
    QTest::keyClick(d.campo_password, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_TRUE(d.empleado.has_value());
    EXPECT_EQ(d.empleado->texto(QStringLiteral("usuario")), QStringLiteral("zoe"));
    EXPECT_EQ(d.empleado->texto(QStringLiteral("nombre_completo")),
              QStringLiteral("Zoé Ramírez Luna"));
    EXPECT_EQ(d.empleado->entero(QStringLiteral("es_admin")), 1);
}

TEST_F(Login, UnaCuentaDesactivadaMientrasTantoNoEntra)
{
    con_empleados();
    VentanaLogin d(*db);
    d.show();
    d.lista_usuarios->setCurrentIndex(0); // beto
    const auto beto = db->listar_empleados_activos().first();
    // The list was filled while beto was still active and goes on offering him, so the refusal has
    // to come from a check made on entry.
    db->eliminar_empleado(beto.entero(QStringLiteral("id")));
    d.campo_password->setText(QStringLiteral("clave-beto"));
    QTest::mouseClick(d.boton_entrar, Qt::LeftButton);
    EXPECT_EQ(d.linea_error->text(), QStringLiteral("Usuario o contraseña incorrectos."));
    EXPECT_TRUE(d.isVisible());
}

TEST_F(Login, CerrarDeCualquierFormaEsQueNadieEntro)
{
    con_empleados();
    enum class Como { Boton, Escape, Ventana };
    for (Como como : {Como::Boton, Como::Escape, Como::Ventana}) {
        SCOPED_TRACE(int(como));
        VentanaLogin d(*db);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        d.campo_password->setText(QStringLiteral("clave-zoe"));
        switch (como) {
        case Como::Boton:
            QTest::mouseClick(d.boton_cancelar, Qt::LeftButton);
            break;
        case Como::Escape:
            QTest::keyClick(d.campo_password, Qt::Key_Escape);
            break;
        case Como::Ventana:
            d.close();
            break;
        }
        EXPECT_FALSE(d.isVisible());
        // Rejected is also the result of a dialog nobody has answered yet, so the visibility check
        // above is what proves that it closed.
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_FALSE(d.empleado.has_value());
    }
}

TEST_F(Login, LineaDeLaCaja)
{
    struct Caso
    {
        double monto;
        const char *texto;
    };
    // 1234.5 has to read $1,234.50, with the thousands grouped and the cents padded to two digits.
    for (const Caso &c :
         {Caso{0.0, "Empezarás con $0.00 en caja"}, Caso{1234.5, "Empezarás con $1,234.50 en caja"},
          Caso{1000000, "Empezarás con $1,000,000.00 en caja"}}) {
        VentanaLogin d(*db, nullptr, false, c.monto);
        EXPECT_EQ(d.linea_caja->text(), QString::fromUtf8(c.texto));
        EXPECT_TRUE(d.linea_caja->styleSheet().contains(QStringLiteral("#2e7d32")));
    }
}

TEST_F(Login, ConUnTurnoAbiertoLaLineaDiceConCuantoSeAbrio)
{
    con_empleados();
    const qint64 turno = db->abrir_turno(QStringLiteral("zoe"), 500.0);
    {
        // Whatever the caller proposes, the drawer already holds the open shift's amount.
        VentanaLogin d(*db, nullptr, false, 0.0);
        EXPECT_EQ(d.linea_caja->text(), QStringLiteral("Turno de caja abierto con $500.00"));
    }
    // Once the shift is closed, the next dialog goes back to the amount its caller passes, 0.0,
    // and not to the 500 just counted.
    db->cerrar_turno(turno, 500.0);
    VentanaLogin d(*db, nullptr, false, 0.0);
    EXPECT_EQ(d.linea_caja->text(), QStringLiteral("Empezarás con $0.00 en caja"));
}

// Whether a shift is open cannot be read: the line says so in red instead of promising a new
// shift's amount to a drawer that may already hold another.
TEST_F(Login, SinPoderLeerElTurnoLaLineaLoDice)
{
    con_empleados();
    db->abrir_turno(QStringLiteral("zoe"), 500.0);
    TablaIlegible fuera(ruta, QStringLiteral("turnos_caja"));
    VentanaLogin d(*db, nullptr, false, 0.0);
    EXPECT_TRUE(
        d.linea_caja->text().startsWith(QStringLiteral("No se pudo leer el turno de caja: ")))
        << d.linea_caja->text().toStdString();
    EXPECT_TRUE(d.linea_caja->styleSheet().contains(QStringLiteral("#c62828")));
}

TEST_F(Login, ElLogoSaleEnSuMarco)
{
    // The folder and its image are deleted when this goes out of scope, so it has to outlive both
    // dialogs.
    QTemporaryDir fuera;
    const QString ruta = fuera.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(escribir_png(ruta, 300, 100));
    // A stored absolute name keeps the test out of the program folder.
    db->set_config(QStringLiteral("logo_path"), ruta);
    for (bool oscuro : {false, true}) {
        VentanaLogin d(*db, nullptr, oscuro);
        ASSERT_NE(d.logo, nullptr);
        EXPECT_EQ(d.logo->size(), QSize(148, 148));
        // The 300 x 100 image is fitted to a width of 132, the frame's 148 less 16, and keeps its
        // ratio: 132 * 100 / 300 = 44 high.
        EXPECT_EQ(d.logo->pixmap().size(), QSize(132, 44));
        EXPECT_TRUE(d.logo->styleSheet().contains(oscuro ? QStringLiteral("#4a4a4a")
                                                         : QStringLiteral("#d8dce3")));
    }
}
