// The registers dialog over a real shop file and a live shop server on 127.0.0.1.
#include "comun/secretos_prueba.h"
#include "qt_ui/comun/cabe_en_pantalla.h"
#include "qt_ui/comun/modales.h"
#include "qt_ui/comun/tienda_ui.h"
#include "qt_ui/kit/tablas_qt.h"
#include "qt_ui/red/terminales_qt.h"
#include "red/servidor_cobranza.h"
#include "red/servidor_http_cobranza.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <httplib.h>
#include <nlohmann/json.hpp>

using namespace servidor_cobranza;

// Drives the registers dialog together with the server it switches, and after each step compares
// the dialog's widgets, the stored setting and the HTTP status a client gets. SetUp builds the
// server on the fixture's shop and starts it, so dialog, server and assertions share one database.
// Sales for the totals per register are inserted straight into the table, which lets a test give
// the terminal any text, blank ones included.
class Terminales : public ConTiendaUi
{
protected:
    void SetUp() override
    {
        ConTiendaUi::SetUp();
        db->set_config(QStringLiteral("nombre_quelmora"), QStringLiteral("Papelería Ñ"));
        ServidorCobranza::Opciones o;
        // The port is left at 0 and read back through servidor->puerto(), so no test relies on a
        // fixed port being free.
        o.puerto_mostrador = 0;
        o.anfitrion = QStringLiteral("127.0.0.1");
        // The starting mode comes from the shop's own setting, so server and dialog agree before
        // anything is clicked.
        o.modo = modo_de(*db);
        servidor = std::make_unique<ServidorCobranza>(*db, o);
        servidor->encender();
    }
    void TearDown() override
    {
        // The server was built over *db, so it goes before the base fixture takes the shop down.
        servidor.reset();
        ConTiendaUi::TearDown();
    }
    // Gives 0 when no reply came at all, which keeps a dead connection apart from the 404 of a
    // closed route.
    int estado_de_caja()
    {
        httplib::Client c("127.0.0.1", servidor->puerto());
        auto r = c.Post("/caja/estado", "{}", "application/json");
        return r ? r->status : 0;
    }
    void venta(const QString &terminal, double total)
    {
        // Dated at the current moment so that the sale counts as charged today.
        db->conn->ejecutar("INSERT INTO ventas (fecha, total, costo_total, metodo_pago, terminal) VALUES (?, ?, 0, 'Efectivo', ?)",
                           {QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss"), total, terminal});
        db->conn->commit();
    }
    CarpetaDeSecretos secretos; // the pairing keys are protected under a key of the test's own
    std::unique_ptr<ServidorCobranza> servidor;
};

TEST_F(Terminales, ElInterruptorAbreYCierraLasRutasDeCaja)
{
    DialogoTerminales d(nullptr, *db, servidor.get());
    EXPECT_FALSE(d.casilla->isChecked());
    EXPECT_TRUE(d.estado->text().startsWith("Apagado."));
    EXPECT_FALSE(d.nombre->isEnabled());
    EXPECT_EQ(estado_de_caja(), 404);

    // Ticking the box is enough: the setting is stored and the running server changes mode, with
    // no save button or restart.
    d.casilla->setChecked(true);
    EXPECT_TRUE(terminales_activas(*db));
    EXPECT_EQ(servidor->modo(), MODO_INVENTARIO_Y_CAJA);
    EXPECT_TRUE(d.estado->text().startsWith("Escuchando en "));
    EXPECT_TRUE(d.estado->text().contains(QString::number(servidor->puerto())));
    EXPECT_TRUE(d.nombre->isEnabled());
    EXPECT_NE(estado_de_caja(), 404); // the route is open: it now asks for the body

    d.nombre->setText(QStringLiteral("Mostrador 2 «Ñ»"));
    // Return in the name field produces the code, as a click on boton_generar does in the last
    // test.
    QTest::keyClick(d.nombre, Qt::Key_Return);
    EXPECT_FALSE(d.bloque_codigo->isHidden());
    const auto codigo = nlohmann::json::parse(d.codigo->toPlainText().toStdString());
    EXPECT_EQ(codigo["dueno"], "Mostrador 2 «Ñ»");
    EXPECT_EQ(codigo["modo"], "caja");
    EXPECT_EQ(codigo["puerto"], 45455);
    EXPECT_EQ(codigo["negocio"], "Papelería Ñ");
    EXPECT_EQ(codigo["clave"], a_std(clave_de_vinculacion(*db)));
    for (const QChar c : d.codigo->toPlainText())
        EXPECT_LT(c.unicode(), 128);
    // The instruction names how the register starts here and its button's own name.
    QStringList ayudas;
    for (const QLabel *l : d.bloque_codigo->findChildren<QLabel *>())
        ayudas << l->text();
    // Comparing the whole list also proves that the block holds this one label and no other.
    EXPECT_EQ(ayudas, QStringList{QStringLiteral(
                          "En la otra computadora, abre el sistema como terminal de caja (el "
                          "programa con la opción --terminal: «velostra --terminal»), dale a "
                          "«Vincular…» y pega esto:")});

    // Switching off hides a code already on show and closes the route on the live server.
    d.casilla->setChecked(false);
    EXPECT_TRUE(d.bloque_codigo->isHidden());
    EXPECT_EQ(servidor->modo(), MODO_INVENTARIO);
    EXPECT_EQ(estado_de_caja(), 404);
}

TEST_F(Terminales, SinNombreNoHayCodigoYSinServidorLoDice)
{
    // The setting is on in the shop while the dialog gets a null server, which is the state the
    // warning tells apart from plain "Apagado.".
    activar_terminales(*db);
    DialogoTerminales d(nullptr, *db, nullptr);
    EXPECT_TRUE(d.estado->text().startsWith("⚠ Encendido, pero la conexión del local no está levantada."));
    VigilanteDeModales modales;
    // Three spaces count as no name, so the click gives a message and no code.
    d.nombre->setText(QStringLiteral("   "));
    d.boton_generar->click();
    EXPECT_TRUE(d.bloque_codigo->isHidden());
    EXPECT_EQ(modales.titulos(), QStringList{QStringLiteral("Falta el nombre")});
}

TEST_F(Terminales, LoCobradoHoyPorMostradorYCabe)
{
    // Four sales make two rows because the terminal is trimmed before grouping: "" and "  " give
    // 100 + 50 = 150 for this computer, "Bodega" and "Bodega " give 400 + 25.5 = 425.5.
    venta(QString(), 100);
    venta(QStringLiteral("  "), 50);
    venta(QStringLiteral("Bodega"), 400);
    venta(QStringLiteral("Bodega "), 25.5);
    const Filas filas = ventas_por_terminal(*db);
    ASSERT_EQ(filas.size(), 2);
    EXPECT_EQ(filas[0].texto("donde"), "Bodega");
    EXPECT_EQ(filas[0].entero("cuantas"), 2);
    EXPECT_DOUBLE_EQ(filas[0].numero("dinero"), 425.5);
    EXPECT_EQ(filas[1].texto("donde"), "Esta computadora");
    EXPECT_DOUBLE_EQ(filas[1].numero("dinero"), 150.0);
    for (const QSize pantalla : {NETBOOK, MOSTRADOR}) {
        DialogoTerminales d(nullptr, *db, servidor.get());
        EXPECT_EQ(d.modelo->rowCount(), 2);
        // The switch and the code block are brought up before measuring, so the dialog is judged
        // at its fullest.
        d.casilla->setChecked(true);
        d.nombre->setText(QStringLiteral("Caja 2"));
        d.boton_generar->click();
        ConPantalla con(pantalla);
        EXPECT_TRUE(cabe_en_pantalla(&d, pantalla));
        d.close();
    }
}
