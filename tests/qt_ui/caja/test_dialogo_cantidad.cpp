// The quantity dialog fed by a scale on a pseudo-terminal: filling, moving weights, a hand edit,
// and the port released on every way out.
#include "qt_ui/caja/dialogo_cantidad_qt.h"

#include "comun/bascula_pty.h"
#include "qt_ui/comun/comprobar_que_cabe.h"
#include "qt_ui/comun/tienda_ui.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace bascula;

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
        QTest::qWait(20);
    }
    return condicion();
}

} // namespace

class CantidadConBascula : public ConTiendaUi
{
protected:
    void SetUp() override
    {
        ConTiendaUi::SetUp();
        ASSERT_TRUE(pty.valida());
    }
    std::shared_ptr<Bascula> bascula_pty(double capacidad = 40.0)
    {
        fuente = std::make_shared<FuenteSerial>(pty.puerto);
        return std::make_shared<Bascula>(fuente, false, "P", capacidad);
    }
    void configurar_bascula()
    {
        db->set_config("bascula_activa", "1");
        db->set_config("bascula_puerto", pty.puerto);
    }
    BasculaPty pty;
    std::shared_ptr<FuenteSerial> fuente;
};

TEST_F(CantidadConBascula, PesoEstableLlenaRedondeado)
{
    DialogoCantidad d(nullptr, "Dulce a granel", "kilo", std::nullopt, db.get(), bascula_pty());
    ASSERT_NE(d.peso, nullptr);
    EXPECT_EQ(d.peso->text(), QStringLiteral("esperando la báscula…"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("¿Cuánto?"));
    EXPECT_EQ(d.cantidad->suffix(), QStringLiteral(" kg"));
    EXPECT_EQ(d.cantidad->decimals(), 3);
    pty.alimentar("ST,GS,+002.347kg\r\n");
    ASSERT_TRUE(hasta_que([&] { return d.cantidad->value() == 2.345; }));
    EXPECT_EQ(d.peso->text(), QStringLiteral("2.347 kg  ✓"));
    EXPECT_FALSE(d.tecleado_a_mano());

    // Upward rounding read afresh at the next look.
    db->set_config("bascula_redondeo_arriba", "1");
    ASSERT_TRUE(hasta_que([&] { return d.cantidad->value() == 2.35; }));
    d.boton_agregar->click();
    EXPECT_EQ(d.valor(), 2.35);
    EXPECT_FALSE(d.lector()->corriendo());
    EXPECT_FALSE(fuente->abierta());
}

TEST_F(CantidadConBascula, PesoQueSeMueveNoLlena)
{
    DialogoCantidad d(nullptr, "Dulce", "kilo", std::nullopt, db.get(), bascula_pty());
    pty.enviar("US,GS,+001.500kg\r\n");
    ASSERT_TRUE(hasta_que([&] { return d.peso->text().contains("moviéndose"); }));
    EXPECT_EQ(d.peso->text(), QStringLiteral("1.500 kg  (moviéndose)"));
    d.mirar();
    EXPECT_EQ(d.cantidad->value(), 1.0);
    // A cut status line (no line feed) never counts as flagged stable. Whole stable lines follow
    // it until the field shows theirs, so the reader has gone past the cut line by then; the
    // field never held the cut line's weight.
    QList<double> valores;
    QObject::connect(d.cantidad, &QDoubleSpinBox::valueChanged, [&valores](double v) { valores << v; });
    pty.enviar("ST,GS,+003.200");
    pty.alimentar("ST,GS,+001.250kg\r\n");
    ASSERT_TRUE(hasta_que([&] { return d.cantidad->value() == 1.25; })) << d.peso->text().toStdString();
    EXPECT_EQ(valores, QList<double>{1.25});
    d.reject();
}

TEST_F(CantidadConBascula, TecleadoAMano)
{
    DialogoCantidad d(nullptr, "Dulce", "kilo", std::nullopt, db.get(), bascula_pty());
    d.show();
    d.cantidad->selectAll();
    QTest::keyClicks(d.cantidad->findChild<QLineEdit *>(), "1.5");
    EXPECT_TRUE(d.tecleado_a_mano());
    EXPECT_EQ(d.peso->text(), QStringLiteral("peso tecleado a mano"));
    pty.alimentar("ST,GS,+002.000kg\r\n");
    // The reader has the stable 2 kg, and the dialog has looked at it: the typed 1.5 stays.
    ASSERT_TRUE(hasta_que([&] {
        const auto estable = d.lector()->ultima_estable();
        return estable && estable->kg == 2.0;
    }));
    d.mirar();
    EXPECT_EQ(d.cantidad->value(), 1.5);
    EXPECT_EQ(d.peso->text(), QStringLiteral("peso tecleado a mano"));
    d.boton_agregar->click();
    EXPECT_EQ(d.valor(), 1.5);
}

TEST_F(CantidadConBascula, TopeYPlatoVacio)
{
    DialogoCantidad d(nullptr, "Semilla", "kilo", 1.2, db.get(), bascula_pty());
    pty.alimentar("ST,GS,+000.000kg\r\n");
    ASSERT_TRUE(hasta_que([&] { return d.peso->text().contains("✓"); }));
    d.mirar();
    EXPECT_EQ(d.cantidad->value(), 1.0); // an empty plate fills nothing
    pty.cambiar_linea("ST,GS,+005.000kg\r\n");
    ASSERT_TRUE(hasta_que([&] { return d.cantidad->value() == 1.2; })); // the cap
    d.reject();
}

TEST_F(CantidadConBascula, ErrorDeLaBasculaEnRojo)
{
    DialogoCantidad d(nullptr, "Semilla", "kilo", std::nullopt, db.get(), bascula_pty());
    pty.alimentar("OL,GS,+999.999kg\r\n");
    ASSERT_TRUE(hasta_que([&] { return d.peso->text().startsWith("⚠"); }));
    EXPECT_EQ(d.peso->text(), QStringLiteral("⚠ La báscula marca sobrecarga."));
    EXPECT_TRUE(d.peso->styleSheet().contains("#c62828"));
    d.reject();
}

// Agregar, Cancelar, Escape and the window's close box each stop the reader and close the port.
TEST_F(CantidadConBascula, CadaSalidaSueltaElPuerto)
{
    const std::vector<std::pair<const char *, std::function<void(DialogoCantidad &)>>> salidas = {
        {"Agregar", [](DialogoCantidad &d) { d.boton_agregar->click(); }},
        {"Cancelar", [](DialogoCantidad &d) { d.boton_cancelar->click(); }},
        {"Esc", [](DialogoCantidad &d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"Cerrar ventana", [](DialogoCantidad &d) { d.close(); }},
    };
    for (const auto &[nombre, salir] : salidas) {
        SCOPED_TRACE(nombre);
        DialogoCantidad d(nullptr, "Dulce", "kilo", std::nullopt, db.get(), bascula_pty());
        d.show();
        QApplication::processEvents();
        ASSERT_TRUE(d.lector()->corriendo());
        EXPECT_FALSE(pty.nadie_lo_tiene_abierto(50));
        salir(d);
        EXPECT_FALSE(d.isVisible());
        EXPECT_FALSE(d.lector()->corriendo());
        EXPECT_FALSE(fuente->abierta());
        EXPECT_TRUE(pty.nadie_lo_tiene_abierto());
    }
}

TEST_F(CantidadConBascula, PedirConLaBasculaConfigurada)
{
    configurar_bascula();
    pty.alimentar("US,GS,+000.731kg\r\n");
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<DialogoCantidad *>(QApplication::activeModalWidget());
        if (!d)
            return;
        hasta_que([d] { return d->cantidad->value() == 0.73; });
        d->boton_agregar->click();
    });
    const std::optional<double> r = DialogoCantidad::pedir(nullptr, "Dulce", "kilo", std::nullopt,
                                                           db.get());
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, 0.73);
    EXPECT_TRUE(pty.nadie_lo_tiene_abierto());

    // Cancelled: nothing, and a second dialog opens the scale at once.
    QTimer::singleShot(0, [] {
        if (auto *d = QApplication::activeModalWidget())
            QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(DialogoCantidad::pedir(nullptr, "Dulce", "kilo", std::nullopt, db.get()));
    DialogoCantidad otra(nullptr, "Dulce", "kilo", std::nullopt, db.get());
    ASSERT_NE(otra.lector(), nullptr);
    EXPECT_TRUE(otra.lector()->corriendo());
    EXPECT_FALSE(otra.lector()->error());
    otra.reject();
}

TEST_F(CantidadConBascula, SinBasculaNoHayLineaDePeso)
{
    configurar_bascula();
    DialogoCantidad metro(nullptr, "Cable", "metro", 0.40, db.get(), bascula_pty());
    EXPECT_EQ(metro.peso, nullptr);
    EXPECT_EQ(metro.lector(), nullptr);
    EXPECT_EQ(metro.cantidad->value(), 0.40); // a cap below 1 opens at the cap
    EXPECT_EQ(metro.cantidad->maximum(), 0.40);
    EXPECT_EQ(metro.cantidad->suffix(), QStringLiteral(" m"));
    EXPECT_NE(metro.findChild<QLabel *>(), nullptr);

    db->set_config("bascula_activa", "0");
    DialogoCantidad kilo(nullptr, "Dulce", "kilo", std::nullopt, db.get());
    EXPECT_EQ(kilo.peso, nullptr);
    DialogoCantidad remoto(nullptr, "Dulce", "kilo");
    EXPECT_EQ(remoto.peso, nullptr);
    EXPECT_EQ(remoto.cantidad->minimum(), 0.001);
    EXPECT_EQ(remoto.cantidad->maximum(), 999999.0);

    // A typed kilo weight is rounded to the gram only.
    remoto.cantidad->setValue(1.2346);
    EXPECT_EQ(remoto.valor(), 1.235);
}

TEST_F(CantidadConBascula, CabeEnElMostrador)
{
    DialogoCantidad d(nullptr, "Cuaderno profesional de raya con un nombre largo de verdad",
                      "kilo", 3.5, db.get(), bascula_pty());
    comprobar_que_cabe(&d);
    d.reject();
}
