// A new employee created without access is written with that state in one go: whatever else
// fails around it, the shop never holds that employee active, able to log in.
#include "qt_ui/personas/empleados_qt.h"

#include "qt_ui/comun/modales.h"
#include "qt_ui/comun/tienda_ui.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

class EmpleadoNuevoSinAcceso : public ConTiendaUi
{
protected:
    void SetUp() override
    {
        ConTiendaUi::SetUp();
        db->crear_empleado("admin", "secreta1", "Administradora", true);
    }

    void llenar(FormularioEmpleado &f)
    {
        f.nombre->setText("Carla Ruiz");
        f.usuario->setText("carla");
        f.contrasena->setText("secreta3");
        f.repetida->setText("secreta3");
        f.activo->setChecked(false);
    }

    // Nothing, or the employee's `activo` as stored.
    std::optional<int> activo_de_carla()
    {
        const QVariant v =
            db->conn->escalar("SELECT activo FROM empleados WHERE usuario = 'carla'");
        if (!v.isValid() || v.isNull())
            return std::nullopt;
        return v.toInt();
    }
};

TEST_F(EmpleadoNuevoSinAcceso, UnaCorreccionQueFallaNoLoDejaActivo)
{
    // Any later write to the employee fails, as a busy or broken file would make it.
    db->conn->ejecutar_script("CREATE TRIGGER sin_cambios BEFORE UPDATE ON empleados "
                              "BEGIN SELECT RAISE(ABORT, 'el archivo no acepta cambios'); END");
    FormularioEmpleado f(nullptr, *db, std::nullopt, [] { return QStringLiteral("admin"); });
    llenar(f);
    VigilanteDeModales modales;
    f.guardar();
    EXPECT_TRUE(modales.vistas.isEmpty()) << modales.titulos().join(" | ").toStdString();
    EXPECT_TRUE(f.guardado);
    EXPECT_EQ(activo_de_carla(), 0);
    EXPECT_FALSE(db->autenticar("carla", "secreta3").has_value());
}

TEST_F(EmpleadoNuevoSinAcceso, ConElArchivoOcupadoNoQuedaNadie)
{
    db->conn->ejecutar_script("PRAGMA busy_timeout = 200");
    Database otra(ruta);
    otra.conn->ejecutar_script("BEGIN IMMEDIATE");
    FormularioEmpleado f(nullptr, *db, std::nullopt, [] { return QStringLiteral("admin"); });
    llenar(f);
    VigilanteDeModales modales;
    f.guardar();
    otra.conn->rollback();
    EXPECT_FALSE(f.guardado);
    EXPECT_EQ(modales.cuantas("Error"), 1);
    EXPECT_TRUE(modales.texto_de("Error").startsWith("No se pudo guardar")) << modales.texto_de("Error").toStdString();
    EXPECT_EQ(activo_de_carla(), std::nullopt);

    // Once the file is free the same form saves it, without access.
    f.guardar();
    EXPECT_TRUE(f.guardado);
    EXPECT_EQ(activo_de_carla(), 0);
}

} // namespace
