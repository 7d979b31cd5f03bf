// Corrections and capture of debts from before the system, over a real shop file: what the
// store ends up holding, a phone paying meanwhile, a batch refused midway, the close guard.
#include "qt_ui/personas/deudas_qt.h"
#include "qt_ui/kit/campos_qt.h"

#include "comun/comun_cuentas.h"
#include "qt_ui/comun/cabe_en_pantalla.h"
#include "qt_ui/comun/modales.h"
#include "qt_ui/comun/tienda_ui.h"
#include "qt_ui/personas/cuentas_qt.h"
#include "tienda/cuentas_comun.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace cuentas_prueba;

class DeudasAnteriores : public ConTiendaUi
{
protected:
    // Tests start from one old debt of 500.00 with 200.00 paid, so it owes 300.00 and its total
    // cannot be corrected to less than 200.00.
    void SetUp() override
    {
        ConTiendaUi::SetUp();
        lupita = cliente(*db, "Lupita");
        d = deuda(*db, lupita, 500.0, "2026-05-10 14:30:00", "refrigerador");
        db->registrar_abono_deuda_inicial(d, 200.0, "Efectivo", "caja1");
    }
    // Reads the store again on each call, so a dialog gets current balances. The result is an
    // empty Registro if Lupita has no open account.
    Registro grupo()
    {
        for (const Registro &g : cuentas::cuentas_por_cliente(*db))
            if (entero_de(g, "cliente_id") == lupita)
                return g;
        return Registro();
    }
    Registro la_deuda()
    {
        // The group is kept in a local because at gives a reference into it; the first account is
        // then returned by copy.
        const Registro g = grupo();
        return g.at("cuentas")[0];
    }
    double saldo()
    {
        return db->conn->escalar("SELECT saldo_pendiente FROM deudas_iniciales WHERE id = ?",
                                 {qlonglong(d)}).toDouble();
    }
    static void si(QWidget *w) { VigilanteDeModales::pulsar(w, "Sí"); }
    static void no(QWidget *w) { VigilanteDeModales::pulsar(w, "No"); }

    qint64 lupita = 0, d = 0;
};

TEST_F(DeudasAnteriores, CorregirElTotalRespetaLoAbonado)
{
    DialogoModificarDeuda m(nullptr, *db, grupo(), la_deuda(), [] { return QString("admin"); });
    EXPECT_EQ(m.boton_quitar, nullptr); // it has a payment
    // 150.00 is under the 200.00 already paid: the line warns as soon as the amount changes, and
    // guardar refuses with the same words.
    m.monto->poner_valor(150.0);
    EXPECT_EQ(m.linea_abonado->text(), "No puede quedar por debajo de lo ya abonado ($200.00).");
    EXPECT_TRUE(m.linea_abonado->styleSheet().contains("c62828"));
    m.motivo->setText("se capturó mal");
    VigilanteDeModales modales;
    m.guardar();
    EXPECT_EQ(modales.texto_de("No se puede"), "No puede quedar por debajo de lo ya abonado ($200.00).");

    m.monto->poner_valor(450.0);
    EXPECT_EQ(m.linea_abonado->text(), "Ya abonó $200.00 · quedaría debiendo $250.00");
    // The field is given just a day, so fecha_elegida joins it to the debt's original time,
    // 14:30:00, which would otherwise be lost.
    m.fecha->setDate(QDate(2026, 5, 12));
    EXPECT_EQ(m.fecha_elegida(), "2026-05-12 14:30:00");
    // guardar asks before writing; the handler presses Sí, and 450.00 - 200.00 leaves the 250.00
    // checked below.
    modales.al_abrirse("Confirmar corrección", si);
    m.guardar();
    EXPECT_EQ(modales.texto_de("Confirmar corrección"),
              "¿Corregir D1 de Lupita?\n\nTotal: $500.00 → $450.00\nFecha: 2026-05-10 → "
              "2026-05-12\nDebe: $300.00 → $250.00\n\nMotivo: se capturó mal\n\nQueda registrado "
              "quién la corrigió y por qué.");
    EXPECT_EQ(modales.texto_de("Listo"), "La deuda quedó en $450.00 y debe $250.00.");
    ASSERT_TRUE(m.resultado);
    EXPECT_EQ(a_centavos(saldo()), 25000);
    EXPECT_EQ(db->conn->escalar("SELECT fecha FROM deudas_iniciales WHERE id = ?", {qlonglong(d)}).toString(),
              "2026-05-12 14:30:00");
    EXPECT_EQ(db->listar_correcciones_deuda(lupita).size(), 1);
}

TEST_F(DeudasAnteriores, NadaQueCorregirYFaltantes)
{
    DialogoModificarDeuda m(nullptr, *db, grupo(), la_deuda());
    VigilanteDeModales modales;
    // The same form gives three refusals in turn: the reason is asked for before looking for
    // changes, and a note of spaces counts as missing, not as a change.
    m.guardar();
    EXPECT_EQ(modales.titulos().last(), "Falta el motivo");
    m.motivo->setText("revisión");
    m.guardar();
    EXPECT_EQ(modales.titulos().last(), "Nada que corregir");
    m.nota->setText("  ");
    m.guardar();
    EXPECT_EQ(modales.titulos().last(), "Falta de qué viene");
    EXPECT_FALSE(m.resultado);
}

TEST_F(DeudasAnteriores, UnTelefonoAbonoMientrasSeCorregia)
{
    // The dialog keeps the balance of 300.00 it was opened with, while the phone's 50.00 brings
    // the stored one to 250.00. Saving has to notice the difference even after the user has
    // confirmed.
    DialogoModificarDeuda m(nullptr, *db, grupo(), la_deuda());
    m.show();
    m.monto->poner_valor(450.0);
    m.motivo->setText("descuento");
    {
        Database telefono(ruta);
        telefono.registrar_abono_deuda_inicial(d, 50.0, "Efectivo", "cobrador");
    }
    VigilanteDeModales modales;
    modales.al_abrirse("Confirmar corrección", si);
    m.guardar();
    EXPECT_TRUE(modales.texto_de("La deuda cambió").startsWith("Esta deuda cambió mientras la tenías abierta"))
        << modales.texto_de("La deuda cambió").toStdString();
    EXPECT_FALSE(m.isVisible());
    EXPECT_EQ(m.result(), QDialog::Rejected);
    EXPECT_FALSE(m.resultado);
    // 250.00 is 300.00 - 50.00. Had the correction to 450.00 also been written, 200.00 would
    // remain.
    EXPECT_EQ(a_centavos(saldo()), 25000); // only the phone's payment
    EXPECT_EQ(db->listar_correcciones_deuda(lupita).size(), 0);
}

TEST_F(DeudasAnteriores, QuitarUnaDeudaSinAbonos)
{
    // Unlike the debt from SetUp, this one has no payments, so boton_quitar exists for it.
    const qint64 otra = deuda(*db, lupita, 80.0, "2026-06-01", "copias");
    Registro cuenta_otra;
    const Registro g = grupo();
    for (const Registro &c : g.at("cuentas"))
        if (entero_de(c, "id") == otra)
            cuenta_otra = c;
    DialogoModificarDeuda m(nullptr, *db, grupo(), cuenta_otra);
    ASSERT_NE(m.boton_quitar, nullptr);
    VigilanteDeModales modales;
    m.quitar();
    EXPECT_EQ(modales.titulos().last(), "Falta el motivo");
    m.motivo->setText("se capturó dos veces");
    modales.al_abrirse("Quitar deuda", si);
    m.quitar();
    EXPECT_TRUE(m.quitada) << modales.texto_de("No se quitó").toStdString();
    // The row itself is gone, not just brought to zero.
    EXPECT_EQ(db->conn->escalar("SELECT COUNT(*) FROM deudas_iniciales WHERE id = ?", {qlonglong(otra)}).toInt(), 0);
}

TEST_F(DeudasAnteriores, CapturaRechazadaAMitadNoGuardaNadaYConservaLosRenglones)
{
    const qint64 beto = cliente(*db, "Beto", "5500000001");
    DialogoCapturarDeudas c(nullptr, *db, [] { return QString("admin"); });
    VigilanteDeModales modales;
    c.agregar();
    EXPECT_EQ(modales.titulos().last(), "Falta el monto");
    // Lupita is entered twice: 40.00 + 75.50 + 40.00 = 155.50, and her two rows are not merged.
    for (qint64 id : {lupita, beto, lupita}) {
        c.cliente->setCurrentIndex(c.cliente->findData(qlonglong(id)));
        c.monto->poner_valor(id == beto ? 75.5 : 40.0);
        c.nota->setText(" útiles ");
        c.agregar();
    }
    ASSERT_EQ(c.pendientes.size(), 3);
    EXPECT_EQ(c.pie->text(), "3 persona(s)  ·  total $155.50");
    EXPECT_EQ(texto_de(c.pendientes[0], "nota"), "útiles");
    const qint64 antes = contar("deudas_iniciales");

    // Beto is removed after his row was accepted, so the batch fails because of its second row.
    // The first row was valid, yet the count must not change: the batch is stored whole or not at
    // all, and the list stays for another try.
    db->eliminar_cliente(beto, "admin");
    modales.al_abrirse("Confirmar", si);
    c.guardar_todo();
    EXPECT_FALSE(modales.texto_de("No se guardó nada").isEmpty());
    EXPECT_EQ(c.pendientes.size(), 3);
    EXPECT_EQ(c.tabla->model()->rowCount(), 3);
    EXPECT_EQ(contar("deudas_iniciales"), antes);

    // Without Beto's row it saves, two separate debts for Lupita.
    c.tabla->selectRow(1);
    modales.al_abrirse("Quitar de la lista", si);
    c.quitar_de_la_lista();
    ASSERT_EQ(c.pendientes.size(), 2);
    bool guardado = false;
    // A second dialog takes over the rows, with no user getter and a callback that marks the save.
    // The handler set earlier for "Confirmar" still answers its question.
    DialogoCapturarDeudas c2(nullptr, *db, {}, [&] { guardado = true; });
    c2.pendientes = c.pendientes;
    c2.refrescar();
    c2.guardar_todo();
    EXPECT_TRUE(guardado);
    EXPECT_EQ(modales.texto_de("Listo"), "Se guardaron 2 deuda(s) por $80.00.");
    EXPECT_EQ(contar("deudas_iniciales"), antes + 2);
    // D1 is the debt from SetUp; the two captured rows follow as D2 and D3.
    EXPECT_EQ(cuentas::etiquetas_de(grupo()), "D1, D2, D3");
}

TEST_F(DeudasAnteriores, CerrarConRenglonesPreguntaPorLasTresVias)
{
    DialogoCapturarDeudas c(nullptr, *db);
    c.show();
    c.monto->poner_valor(10.0);
    c.nota->setText("copias");
    c.agregar();
    ASSERT_EQ(c.pendientes.size(), 1);
    VigilanteDeModales modales;
    // One registration answers three attempts with No. The button, Escape and close must all pass
    // through the same question, since a way out that skipped it would lose the rows.
    modales.al_abrirse("Hay deudas sin guardar", no);
    c.boton_cerrar->click();
    EXPECT_TRUE(c.isVisible());
    QTest::keyClick(&c, Qt::Key_Escape);
    EXPECT_TRUE(c.isVisible());
    c.close();
    EXPECT_TRUE(c.isVisible());
    EXPECT_EQ(modales.cuantas("Hay deudas sin guardar"), 3);
    EXPECT_EQ(modales.texto_de("Hay deudas sin guardar"),
              "Tienes 1 deuda(s) en la lista por $10.00 que TODAVÍA no se guardan.\n\nSi cierras "
              "ahora se pierden y hay que capturarlas otra vez.\n\n¿Cerrar de todos modos?");
    // Registering the same title again replaces the answer, and this fourth question lets the
    // dialog close.
    modales.al_abrirse("Hay deudas sin guardar", si);
    c.close();
    EXPECT_FALSE(c.isVisible());

    DialogoCapturarDeudas vacia(nullptr, *db);
    vacia.show();
    vacia.boton_cerrar->click();
    EXPECT_FALSE(vacia.isVisible());
    // Still 4: an empty list closes without asking.
    EXPECT_EQ(modales.cuantas("Hay deudas sin guardar"), 4);
}

TEST_F(DeudasAnteriores, DesdeLaVentanaDeCuentas)
{
    const qint64 beto = cliente(*db, "Beto", "5500000001");
    // Beto owes on a sale alone, so he has no old debt to correct. Lupita gets a second one below,
    // which makes the window ask which through DialogoElegirDeuda.
    venta_a_credito(*db, beto, 100.0, 0.0);
    deuda(*db, lupita, 80.0, "2026-06-01", "copias");
    DialogoCuentasPorCobrar v(nullptr, *db);
    VigilanteDeModales modales;
    ASSERT_TRUE(v.elegir(QStringLiteral("id:%1").arg(beto)));
    v.modificar_deuda();
    EXPECT_EQ(modales.texto_de("Modificar deuda"),
              "Beto no tiene deudas anteriores que corregir.\n\nLas ventas se corrigen con "
              "devolución o cancelación.");
    ASSERT_TRUE(v.elegir(QStringLiteral("id:%1").arg(lupita)));
    v.modificar_deuda();
    EXPECT_EQ(modales.vistas.last().clase, "DialogoElegirDeuda");
}

TEST_F(DeudasAnteriores, LosDialogosCaben)
{
    deuda(*db, lupita, 80.0, "2026-06-01", "copias");
    for (const QSize pantalla : {NETBOOK, MOSTRADOR}) {
        ConPantalla con(pantalla);
        DialogoModificarDeuda m(nullptr, *db, grupo(), la_deuda());
        EXPECT_TRUE(cabe_en_pantalla(&m, pantalla));
        m.close();
        DialogoElegirDeuda e(nullptr, grupo());
        // One button for each of Lupita's two debts.
        EXPECT_EQ(e.botones.size(), 2);
        EXPECT_TRUE(cabe_en_pantalla(&e, pantalla));
        e.close();
        DialogoCapturarDeudas c(nullptr, *db);
        EXPECT_TRUE(cabe_en_pantalla(&c, pantalla));
        c.pendientes.clear();
        c.close();
    }
}
