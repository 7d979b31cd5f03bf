// The scale settings: stored values that are not in the lists, the saves and their refusals,
// and the live test against a scale on a pseudo-terminal, stopped on every way out.
#include "qt_ui/caja/bascula_qt.h"

#include "comun/bascula_pty.h"
#include "qt_ui/comun/comprobar_que_cabe.h"
#include "qt_ui/comun/modales.h"
#include "qt_ui/comun/tienda_ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Polls until `condicion` holds; the ceiling only bounds a failure, so it is generous.
template <typename F>
bool hasta_que(F &&condicion, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (condicion())
            return true;
        // qWait keeps handling events between checks; a blocking sleep would hold back this
        // thread's timers and queued signals, and with them any update of the dialog.
        QTest::qWait(20);
    }
    // One last look, in case the condition came true during the final wait.
    return condicion();
}
} // namespace

class AjustesBasculaQt : public ConTiendaUi
{
protected:
    // "(nada)" marks a key that was never written, which an empty saved value could not be told
    // from otherwise.
    QString cfg(const char *clave) { return db->get_config(QString::fromLatin1(clave), "(nada)"); }
    BasculaPty pty;
};

// Stored values outside the lists are replaced by a listed one, 3000 baud by 1200 and 0.002 by
// 0.005, but an unknown port is kept, since the device may just be unplugged. Saving then writes
// the replacements.
TEST_F(AjustesBasculaQt, ValoresFueraDeLaListaYGuardado)
{
    db->set_config("bascula_activa", "1");
    db->set_config("bascula_puerto", "/dev/ttyUSB7");
    db->set_config("bascula_baudios", "3000");
    db->set_config("bascula_paso_kg", "0.002");
    db->set_config("bascula_comando", "W");
    // The settings are stored before this line because the dialog shows them as soon as it is
    // built.
    DialogoBascula d(nullptr, *db);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Báscula"));
    EXPECT_EQ(d.puerto->currentText(), QStringLiteral("/dev/ttyUSB7")); // kept though not found
    EXPECT_EQ(d.baudios->currentText(), QStringLiteral("1200"));
    EXPECT_EQ(d.paso->currentText(), QStringLiteral("A cinco gramos (0.005 kg)"));
    EXPECT_EQ(d.capacidad->text(), QStringLiteral("40.0"));
    EXPECT_FALSE(d.comando->isEnabled()); // only for a polled scale
    d.por_pregunta->setChecked(true);
    EXPECT_TRUE(d.comando->isEnabled());
    // The comma is accepted when typed but saved as a point, "40.5".
    d.capacidad->setText("40,5");
    d.direccion->setCurrentIndex(1);
    d.boton_guardar->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(cfg("bascula_baudios"), "1200");
    EXPECT_EQ(cfg("bascula_paso_kg"), "0.005");
    EXPECT_EQ(cfg("bascula_capacidad_kg"), "40.5");
    EXPECT_EQ(cfg("bascula_por_pregunta"), "1");
    EXPECT_EQ(cfg("bascula_comando"), "W");
    EXPECT_EQ(cfg("bascula_redondeo_arriba"), "1");
    EXPECT_EQ(cfg("bascula_activa"), "1");

    // Off: everything shown is kept, and the scale's controls are disabled.
    DialogoBascula otra(nullptr, *db);
    // This second dialog starts from what the first one saved, so the port and capacity checked
    // below have gone through a full save and load.
    otra.activa->setChecked(false);
    EXPECT_FALSE(otra.puerto->isEnabled());
    EXPECT_FALSE(otra.boton_probar->isEnabled());
    EXPECT_TRUE(otra.paso->isEnabled());
    otra.comando->setText("   ");
    otra.paso->setCurrentIndex(7);
    otra.boton_guardar->click();
    EXPECT_EQ(cfg("bascula_activa"), "0");
    EXPECT_EQ(cfg("bascula_puerto"), "/dev/ttyUSB7");
    EXPECT_EQ(cfg("bascula_capacidad_kg"), "40.5");
    EXPECT_EQ(cfg("bascula_comando"), ""); // blanks only: read back as "P"
    EXPECT_EQ(cfg("bascula_paso_kg"), "0.0");
}

// A refused save shows its message, leaves the dialog unaccepted and writes no capacity. The
// capacity is checked even with the scale off; the port matters only when it is on, and one made
// of blanks counts as none.
TEST_F(AjustesBasculaQt, GuardarRechazaLoQueNoSirve)
{
    struct Caso
    {
        const char *capacidad;
        bool activa;
        const char *puerto;
        const char *mensaje;
    } casos[] = {
        {"cuarenta", false, "", "La capacidad tiene que ser un número."},
        {"0", false, "", "La capacidad tiene que ser mayor a cero."},
        {"-3", false, "", "La capacidad tiene que ser mayor a cero."},
        {"40", true, "  ", "Elige el puerto de la báscula, o desmarca «Usar la báscula conectada»."},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.mensaje);
        DialogoBascula d(nullptr, *db);
        d.activa->setChecked(c.activa);
        d.puerto->setEditText(c.puerto);
        d.capacidad->setText(c.capacidad);
        // Set up before the click so that it is already watching when the message opens.
        VigilanteDeModales modales;
        d.boton_guardar->click();
        QApplication::processEvents();
        EXPECT_EQ(modales.texto_de("Báscula"), QString::fromUtf8(c.mensaje));
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(cfg("bascula_capacidad_kg"), "(nada)");
    }
}

// Follows one run from start to stop: refusal without a port, a stable weight, an unstable one, an
// overload warning, and release of the port.
TEST_F(AjustesBasculaQt, PruebaEnVivo)
{
    ASSERT_TRUE(pty.valida());
    DialogoBascula d(nullptr, *db);
    d.activa->setChecked(true);
    {
        // The block ends the watcher's life before the live part begins.
        d.puerto->setEditText("");
        VigilanteDeModales modales;
        d.boton_probar->click();
        QApplication::processEvents();
        EXPECT_EQ(modales.texto_de("Báscula"), QStringLiteral("Elige primero un puerto."));
        EXPECT_FALSE(d.probando());
    }
    d.puerto->setEditText(pty.puerto);
    d.capacidad->setText("no sé"); // the test weighs against 500 kg
    d.boton_probar->click();
    ASSERT_TRUE(d.probando());
    EXPECT_EQ(d.boton_probar->text(), QStringLiteral("■ Detener"));
    EXPECT_TRUE(d.crudo->toPlainText().isEmpty());
    pty.alimentar("ST,GS,+120.250kg\r\n", 30);
    ASSERT_TRUE(hasta_que([&] { return d.peso->text().contains("estable"); }));
    EXPECT_EQ(d.peso->text(), QStringLiteral("120.250 kg  ✓ estable"));
    // Leaves time for the fed line to arrive again, so that the next check can show repeats are
    // not added to the raw text.
    QTest::qWait(300);
    EXPECT_EQ(d.crudo->toPlainText(), QStringLiteral("ST,GS,+120.250kg")); // the same line, once
    pty.cambiar_linea("US,GS,+001.000kg\r\n");
    ASSERT_TRUE(hasta_que([&] { return d.crudo->toPlainText().contains("US,GS"); }));
    EXPECT_EQ(d.crudo->toPlainText(), QStringLiteral("ST,GS,+120.250kg\nUS,GS,+001.000kg"));
    // The feeder stops first; otherwise its repeated weight could replace the overload warning
    // before it is seen.
    pty.parar_alimentador();
    pty.enviar("OL,GS,+999.999kg\r\n");
    ASSERT_TRUE(hasta_que([&] { return d.peso->text().startsWith("⚠"); }));
    EXPECT_EQ(d.peso->text(), QStringLiteral("⚠ La báscula marca sobrecarga."));

    d.boton_probar->click(); // stop
    EXPECT_FALSE(d.probando());
    EXPECT_EQ(d.boton_probar->text(), QStringLiteral("▶ Probar la báscula"));
    // Stopping must let go of the device, not just change the button, or another program could
    // find the port busy.
    EXPECT_TRUE(pty.nadie_lo_tiene_abierto());
    EXPECT_TRUE(d.peso->text().startsWith("⚠")); // left as it was
}

TEST_F(AjustesBasculaQt, CadaSalidaDetieneLaPrueba)
{
    ASSERT_TRUE(pty.valida());
    // "Guardar" comes first and is the one way out that stores anything, which the check after the
    // loop relies on.
    const std::vector<std::pair<const char *, std::function<void(DialogoBascula &)>>> salidas = {
        {"Guardar", [](DialogoBascula &d) { d.boton_guardar->click(); }},
        {"Cancelar", [](DialogoBascula &d) { d.boton_cancelar->click(); }},
        {"Esc", [](DialogoBascula &d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"Cerrar ventana", [](DialogoBascula &d) { d.close(); }},
    };
    for (const auto &[nombre, salir] : salidas) {
        SCOPED_TRACE(nombre);
        DialogoBascula d(nullptr, *db);
        // Shown here because the checks below need a visible dialog that then disappears.
        d.show();
        d.activa->setChecked(true);
        d.puerto->setEditText(pty.puerto);
        d.boton_probar->click();
        ASSERT_TRUE(d.lector() && d.lector()->corriendo());
        // Proves the port is really held during the test; without this, finding it free afterwards
        // would mean nothing.
        EXPECT_FALSE(pty.nadie_lo_tiene_abierto(50));
        salir(d);
        EXPECT_FALSE(d.isVisible());
        EXPECT_FALSE(d.probando());
        // The dialog object is still alive at this point, so it is the way out that released the
        // port and not the destructor.
        EXPECT_TRUE(pty.nadie_lo_tiene_abierto());
    }
    EXPECT_EQ(cfg("bascula_puerto"), pty.puerto); // only "Guardar" wrote
}

TEST_F(AjustesBasculaQt, CabeEnElMostrador)
{
    // No port is chosen and no test started; only the layout of a newly built dialog is measured.
    DialogoBascula d(nullptr, *db);
    comprobar_que_cabe(&d);
}
