// The employees screen over a real shop file: the last active administrator stays, a user never
// removes itself, a new employee without access cannot log in, permanent deletion of inactives.
#include "qt_ui/personas/empleados_qt.h"

#include "qt_ui/comun/cabe_en_pantalla.h"
#include "qt_ui/comun/modales.h"
#include "qt_ui/comun/tienda_ui.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

// Starts from two active employees, the administrator admin and the cashier beto, and works the
// tab, the form and the list of inactives as a user would, through their widgets.
// VigilanteDeModales answers or records the boxes, so it is created and told its answers before
// the click or save that opens one. Results are read from the widgets and also from the database,
// so a screen that merely looks right does not pass. The user at work reaches each window as a
// function, which lets a test change who is acting.
class PantallaEmpleados : public ConTiendaUi
{
protected:
    void SetUp() override
    {
        ConTiendaUi::SetUp();
        admin_id = db->crear_empleado("admin", "secreta1", "Administradora", true);
        cajero_id = db->crear_empleado("beto", "secreta2", "Beto Cajero");
    }
    // Matches column 0, the user name. Rows are looked up again before every selection because a
    // removal can reload or reorder the table.
    int fila_de(QTableView *t, const QString &usuario)
    {
        for (int r = 0; r < t->model()->rowCount(); ++r)
            if (t->model()->index(r, 0).data().toString() == usuario)
                return r;
        return -1;
    }
    static void si(QWidget *w) { VigilanteDeModales::pulsar(w, "Sí"); }
    static void no(QWidget *w) { VigilanteDeModales::pulsar(w, "No"); }
    // Reads the stored value, not the screen. A missing row would also give false, so this cannot
    // tell a deactivated employee from a deleted one.
    bool activo(qint64 id)
    {
        return db->conn->escalar("SELECT activo FROM empleados WHERE id = ?", {id}).toInt() == 1;
    }
};

TEST_F(PantallaEmpleados, ElUltimoAdministradorActivoNoSeDaDeBaja)
{
    // The user at work is beto, so the refusal to remove admin comes from the last-administrator
    // rule and not from the rule against removing oneself.
    auto *t = PantallaTabla::crear<TabEmpleados>(*db, [] { return QString("beto"); });
    EXPECT_EQ(t->pie->text(), "2 con acceso, 0 dados de baja.");
    VigilanteDeModales modales;
    modales.al_abrirse("Confirmar", si);
    t->tabla->selectRow(fila_de(t->tabla, "admin"));
    t->boton_eliminar->click();
    EXPECT_EQ(modales.texto_de("No se pudo eliminar"), "Debe existir al menos un administrador activo.");
    EXPECT_TRUE(activo(admin_id));

    // Nor from the form: unticking its access or its role.
    FormularioEmpleado f(nullptr, *db, db->obtener_empleado(admin_id), [] { return QString("beto"); });
    f.activo->setChecked(false);
    f.guardar();
    EXPECT_EQ(modales.texto_de("Error de validación"), "Debe existir al menos un administrador activo.");
    EXPECT_FALSE(f.guardado);

    // A user never removes itself.
    t->tabla->selectRow(fila_de(t->tabla, "beto"));
    t->boton_eliminar->click();
    EXPECT_EQ(modales.texto_de("No se puede"), "No puedes eliminar el usuario con el que estás trabajando.");
    EXPECT_TRUE(activo(cajero_id));
    delete t;

    auto *como_admin = PantallaTabla::crear<TabEmpleados>(*db, [] { return QString("admin"); });
    como_admin->tabla->selectRow(fila_de(como_admin->tabla, "beto"));
    como_admin->boton_eliminar->click();
    // Removal from the tab keeps the row with activo at 0: beto is still listed, and the footer
    // goes from 2 and 0 to 1 and 1.
    EXPECT_FALSE(activo(cajero_id));
    EXPECT_EQ(como_admin->pie->text(), "1 con acceso, 1 dados de baja.");
    const int r = fila_de(como_admin->tabla, "beto");
    EXPECT_EQ(como_admin->tabla->model()->index(r, 3).data().toString(), "Inactivo");
    delete como_admin;
}

TEST_F(PantallaEmpleados, AltaSinAccesoNoEntraYConfirmacionDeAdministrador)
{
    FormularioEmpleado f(nullptr, *db, std::nullopt, [] { return QString("admin"); });
    EXPECT_TRUE(f.activo->isChecked());
    f.nombre->setText("Carla Nueva");
    f.usuario->setText("carla");
    f.contrasena->setText("clave9");
    f.repetida->setText("clave8");
    VigilanteDeModales modales;
    // Ticking the role opens the question at once, inside setChecked. Answering No has already
    // unticked the box when the next check runs.
    modales.al_abrirse("Confirmar administrador", no);
    f.es_admin->setChecked(true);
    EXPECT_FALSE(f.es_admin->isChecked());
    f.guardar();
    EXPECT_EQ(modales.texto_de("Error"), "Las contraseñas no coinciden.");
    f.repetida->setText("clave9");
    f.activo->setChecked(false);
    f.guardar();
    ASSERT_TRUE(f.guardado);
    EXPECT_FALSE(db->autenticar("carla", "clave9"));
    // A failed login alone would also fit an employee that was never stored. The row shows that
    // carla exists, with neither access nor role.
    const auto filas = db->conn->uno("SELECT es_admin, activo FROM empleados WHERE usuario = 'carla'");
    ASSERT_TRUE(filas);
    EXPECT_EQ(filas->entero("es_admin"), 0);
    EXPECT_EQ(filas->entero("activo"), 0);

    FormularioEmpleado repetido(nullptr, *db);
    repetido.nombre->setText("Otro Beto");
    repetido.usuario->setText("beto");
    repetido.contrasena->setText("clave9");
    repetido.repetida->setText("clave9");
    // The password message was recorded under the same title, "Error". Clearing the list makes the
    // next check see only the box of the duplicate user.
    modales.vistas.clear();
    repetido.guardar();
    EXPECT_EQ(modales.texto_de("Error"), "Ya existe un empleado con ese usuario.");

    FormularioEmpleado edita(nullptr, *db, db->obtener_empleado(cajero_id));
    EXPECT_TRUE(edita.usuario->isReadOnly());
    edita.guardar(); // both password fields blank: the old one stays
    ASSERT_TRUE(edita.guardado);
    EXPECT_TRUE(db->autenticar("beto", "secreta2"));
}

TEST_F(PantallaEmpleados, EliminarParaSiempreSoloInactivos)
{
    db->eliminar_empleado(cajero_id, "admin");
    DialogoEmpleadosInactivos d(nullptr, *db, [] { return QString("admin"); });
    ASSERT_EQ(d.modelo->rowCount(), 1);
    VigilanteDeModales modales;
    d.eliminar_para_siempre();
    EXPECT_EQ(modales.texto_de("Aviso"), "Elige un empleado de la lista.");
    modales.al_abrirse("Eliminar permanentemente", si);
    d.tabla->selectRow(0);
    d.eliminar_para_siempre();
    EXPECT_EQ(d.modelo->rowCount(), 0);
    // Deactivated employees can still be looked up by id, so finding nothing here means that the
    // row itself is gone.
    EXPECT_FALSE(db->obtener_empleado(cajero_id));
}

TEST_F(PantallaEmpleados, LosDialogosCaben)
{
    for (const QSize pantalla : {NETBOOK, MOSTRADOR}) {
        ConPantalla con(pantalla);
        FormularioEmpleado f(nullptr, *db, db->obtener_empleado(admin_id));
        EXPECT_TRUE(cabe_en_pantalla(&f, pantalla));
        f.close();
        DialogoEmpleadosInactivos d(nullptr, *db);
        EXPECT_TRUE(cabe_en_pantalla(&d, pantalla));
        d.close();
    }
}
