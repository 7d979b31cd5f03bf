/*
 * Checks the start of the program step by step: the command line gives the mode and the database
 * file, the first-run wizard stores the shop name and the administrator, and then a cash shift is
 * reused or opened. estrenar() and resolver_turno() return true to go on and false to end the
 * start. Their modal windows block inside the call, so a test registers beforehand what to do with
 * the window that will open, and nests one registration in another for a window that follows.
 * Where no window is expected, a VigiaDeModales lists those it saw.
 */
#include "comun/comun.h"
#include "qt_ui/comun/comun_inicio.h"
#include "qt_ui/shell/app_qt.h"
#include "qt_ui/shell/primer_arranque_qt.h"
#include "nucleo/rutas.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

TEST(LineaDeOrdenes, ModoYBaseDeDatos)
{
    struct Caso
    {
        QStringList argumentos;
        bool terminal;
        QString ruta; // empty: the default file
    };
    // The path is the first argument that does not begin with a hyphen: "uno.db" wins over
    // "dos.db", and "-x" is skipped. The flag must match whole, so "--terminales" does not choose
    // the terminal.
    const Caso casos[] = {
        {{}, false, {}},
        {{"-v", "--algo"}, false, {}}, // only hyphen arguments: the default file
        {{"uno.db", "dos.db"}, false, "uno.db"},
        {{"-x", "/tmp/tienda/datos"}, false, "/tmp/tienda/datos"},
        {{"tienda.db", "--terminal"}, true, "tienda.db"}, // the flag anywhere wins
        {{"--terminal"}, true, {}},
        {{"--terminales"}, false, {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.argumentos.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(app_qt::es_modo_terminal(c.argumentos), c.terminal);
        EXPECT_EQ(app_qt::ruta_de_la_base(c.argumentos),
                  c.ruta.isEmpty() ? rutas::DB_PATH() : c.ruta);
    }
}

class Arranque : public ConBaseDatos
{
};

TEST_F(Arranque, ConUnEmpleadoAunqueInactivoNoHayPrimerArranque)
{
    db->crear_empleado(QStringLiteral("ana"), QStringLiteral("1234"),
                       QStringLiteral("Ana Pérez Gómez"), true);
    // Switched off by SQL after being created. The wizard asks whether employees exist, not
    // whether one is active, so this must still count.
    db->conn->ejecutar(QStringLiteral("UPDATE empleados SET activo = 0"));
    VigiaDeModales vigia;
    EXPECT_TRUE(app_qt::estrenar(*db));
    // Turns the event loop for a moment, so a window opened late would also be seen.
    QTest::qWait(50);
    EXPECT_TRUE(vigia.vistos.isEmpty()) << vigia.vistos.join(QLatin1Char('|')).toStdString();
}

TEST_F(Arranque, PrimerArranqueCompleto)
{
    // The welcome closed without a name, then the administrator made.
    al_abrirse_el_modal([](QWidget *bienvenida) {
        EXPECT_NE(qobject_cast<DialogoBienvenida *>(bienvenida), nullptr);
        // Registered before the welcome is closed, because the administrator window follows within
        // the same estrenar() call and nobody else would answer it.
        al_abrirse_el_modal([](QWidget *w) {
            auto *d = qobject_cast<DialogoPrimerAdmin *>(w);
            // Inside a lambda a failed ASSERT leaves only the lambda; the test itself goes on.
            ASSERT_NE(d, nullptr);
            d->campo_nombre->setText(QStringLiteral("Lupita Pérez Gómez"));
            d->campo_usuario->setText(QStringLiteral("lupita"));
            d->campo_password->setText(QStringLiteral("clave1"));
            d->campo_confirmar->setText(QStringLiteral("clave1"));
            d->crear();
        });
        bienvenida->close();
    });
    EXPECT_TRUE(app_qt::estrenar(*db));
    EXPECT_EQ(db->get_config(QStringLiteral("nombre_quelmora")), QStringLiteral("Mi Tienda"));
    EXPECT_TRUE(db->get_config(QStringLiteral("logo_path")).isEmpty());
    EXPECT_TRUE(db->hay_empleados());
    // Once an employee exists the wizard never shows again.
    VigiaDeModales vigia;
    EXPECT_TRUE(app_qt::estrenar(*db));
    QTest::qWait(50);
    EXPECT_TRUE(vigia.vistos.isEmpty());
}

TEST_F(Arranque, AbandonadoEnElAdministradorGuardaElNombreYTermina)
{
    al_abrirse_el_modal([](QWidget *w) {
        auto *d = qobject_cast<DialogoBienvenida *>(w);
        ASSERT_NE(d, nullptr);
        al_abrirse_el_modal([](QWidget *admin) {
            // The third level: closing the administrator window asks for confirmation, so the
            // answer must be ready before close() is called.
            al_abrirse_el_modal([](QWidget *pregunta) {
                auto *caja = qobject_cast<QMessageBox *>(pregunta);
                ASSERT_NE(caja, nullptr);
                caja->button(QMessageBox::Yes)->click();
            });
            admin->close();
        });
        d->campo_nombre->setText(QStringLiteral("Papelería Sol"));
        d->aceptar();
    });
    // Giving up ends the start, yet the name accepted in the first window is already stored and
    // stays.
    EXPECT_FALSE(app_qt::estrenar(*db));
    EXPECT_EQ(db->get_config(QStringLiteral("nombre_quelmora")), QStringLiteral("Papelería Sol"));
    EXPECT_FALSE(db->hay_empleados());
    EXPECT_TRUE(hace_falta_estrenar(*db)); // the next start shows the whole wizard again
}

TEST_F(Arranque, UnTurnoAbiertoSeReusaSinPreguntar)
{
    db->crear_empleado(QStringLiteral("ana"), QStringLiteral("1234"),
                       QStringLiteral("Ana Pérez Gómez"), true);
    db->crear_empleado(QStringLiteral("beto"), QStringLiteral("1234"),
                       QStringLiteral("Beto Díaz Soto"));
    db->abrir_turno(QStringLiteral("ana"), 500.0);
    // The dereference needs the login to succeed, so name and password must match those created
    // above. The shift was opened by ana but serves beto too: what counts is that one is open, not
    // whose it is.
    const Fila beto = *db->autenticar(QStringLiteral("beto"), QStringLiteral("1234"));
    VigiaDeModales vigia;
    EXPECT_TRUE(app_qt::resolver_turno(*db, beto));
    QTest::qWait(50);
    EXPECT_TRUE(vigia.vistos.isEmpty());
}

TEST_F(Arranque, SinTurnoElArranquePideAbrirloYCancelarloTermina)
{
    db->crear_empleado(QStringLiteral("ana"), QStringLiteral("1234"),
                       QStringLiteral("Ana Pérez Gómez"), true);
    const Fila ana = *db->autenticar(QStringLiteral("ana"), QStringLiteral("1234"));
    QString titulo;
    // Runs inside resolver_turno(), while `titulo` is still alive. The title is read before
    // reject(), as the window may be gone after the call.
    al_abrirse_el_modal([&titulo](QWidget *w) {
        titulo = w->windowTitle();
        qobject_cast<QDialog *>(w)->reject();
    });
    EXPECT_FALSE(app_qt::resolver_turno(*db, ana));
    EXPECT_EQ(titulo, QStringLiteral("Abrir turno de caja"));
    EXPECT_FALSE(db->turno_abierto().has_value());
}

TEST_F(Arranque, UnaConsultaDelTurnoFallidaNoDetieneElArranque)
{
    db->crear_empleado(QStringLiteral("ana"), QStringLiteral("1234"),
                       QStringLiteral("Ana Pérez Gómez"), true);
    const Fila ana = *db->autenticar(QStringLiteral("ana"), QStringLiteral("1234"));
    // Dropped after the login, so only the shift query hits the missing table. That error must
    // count as permission to go on, with no window shown, unlike a cancelled opening, which ends
    // the start.
    db->conn->ejecutar(QStringLiteral("DROP TABLE turnos_caja"));
    VigiaDeModales vigia;
    EXPECT_TRUE(app_qt::resolver_turno(*db, ana));
    QTest::qWait(50);
    EXPECT_TRUE(vigia.vistos.isEmpty());
}
