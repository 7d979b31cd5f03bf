// The payment history over a real shop file: "Resta" walked over every payment of an account,
// the same with and without the date filter, the corrections of a customer's debts, the name of
// the report file, and the window's fit.
#include "qt_ui/personas/historial_abonos_qt.h"

#include "comun/comun_cuentas.h"
#include "qt_ui/comun/cabe_en_pantalla.h"
#include "qt_ui/comun/modales.h"
#include "qt_ui/comun/tienda_ui.h"
#include "tienda/cuentas_comun.h"
#include "tienda/historial_abonos_comun.h"

#include "qt_ui/kit/tablas_qt.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

using namespace cuentas_prueba;

// Checks the payment history at two levels: the functions that turn database rows into text and
// balances, and the dialog that shows them. SetUp stores one credit sale and one older debt for
// the same customer and spreads their payments over different days, so the order of the rows is
// fixed. The balances expected by the first two tests follow from those amounts; changing one in
// SetUp changes them all. The file-name test needs no shop and stands outside the fixture.
class HistorialDeAbonos : public ConTiendaUi
{
protected:
    void SetUp() override
    {
        ConTiendaUi::SetUp();
        ana = cliente(*db, "Ana Pérez");
        // Sale #1 of $1,000.00 with $300.00 down, then $200.00 and $100.00 on later days.
        venta = venta_a_credito(*db, ana, 1000.0, 300.0, "2026-05-01 10:00:00");
        db->registrar_abono(venta, 200.0, "caja1", "Efectivo");
        db->registrar_abono(venta, 100.0, "caja1", "Tarjeta");
        // The down payment is not a row of abonos, so two dates are enough: the first goes to the
        // $200.00 payment and the second to the $100.00 one.
        fechar("abonos", {"2026-05-10 10:00:00", "2026-05-20 10:00:00"});
        d = deuda(*db, ana, 500.0, "2026-04-01", "refrigerador");
        db->registrar_abono_deuda_inicial(d, 50.0, "Efectivo", "caja1");
        fechar("abonos_deuda_inicial", {"2026-05-15 09:00:00"});
    }
    // Timestamps of the payments, oldest first, so they fall on different days.
    void fechar(const char *tabla, const QStringList &fechas)
    {
        // Pairs ids in ascending order with the dates and stops at the shorter list; rows beyond
        // it keep their own time. The table name is put into the text because SQL can bind values
        // but not names.
        const Filas filas = db->conn->consultar(QStringLiteral("SELECT id FROM %1 ORDER BY id").arg(tabla));
        for (int i = 0; i < filas.size() && i < fechas.size(); ++i)
            db->conn->ejecutar(QStringLiteral("UPDATE %1 SET fecha = ? WHERE id = ?").arg(tabla),
                               {fechas[i], filas[i]["id"]});
        db->conn->commit();
    }
    // The customer's entry in the receivables, which limits the dialog to her payments. An empty
    // record comes back when she has no entry.
    Registro grupo()
    {
        for (const Registro &g : cuentas::cuentas_por_cliente(*db))
            if (entero_de(g, "cliente_id") == ana)
                return g;
        return Registro();
    }
    static QStringList columna(ModeloTabla *m, int c)
    {
        QStringList r;
        for (int i = 0; i < m->rowCount(); ++i)
            r << m->index(i, c).data().toString();
        return r;
    }
    qint64 ana = 0, venta = 0, d = 0;
};

TEST_F(HistorialDeAbonos, RestaPorCuentaDeLoMasViejoALoMasNuevo)
{
    const auto [filas, pendiente] = historial_abonos::filas_del_historial(db->historial_abonos());
    ASSERT_EQ(filas.size(), 4);
    QStringList vistas;
    for (const Registro &f : filas)
        vistas << texto_de(f, "cuenta") + " " + texto_de(f, "origen") + " " + cuentas::_pesos(numero_de(f, "resta"));
    // Rows run from the newest payment to the oldest, while the balance is worked out the other
    // way: 1000 - 300 = 700, then 500, then 400. The debt is counted apart, 500 - 50 = 450, and
    // the total pending is 400 + 450 = 850.
    EXPECT_EQ(vistas, (QStringList{"#000001 Abono $400.00", "Deuda #1 Deuda anterior $450.00",
                                   "#000001 Abono $500.00", "#000001 Pago inicial $700.00"}));
    EXPECT_DOUBLE_EQ(pendiente, 850.0);
}

TEST_F(HistorialDeAbonos, ElFiltroDeFechaNoCambiaLaResta)
{
    DialogoHistorialAbonos h(nullptr, *db, {}, grupo());
    EXPECT_EQ(h.windowTitle(), "Historial de Ana Pérez");
    EXPECT_EQ(columna(h.modelo, 7), (QStringList{"$400.00", "$450.00", "$500.00", "$700.00"}));
    EXPECT_EQ(h.pie->text(), "4 pago(s)  ·  Debe hoy: $850.00");
    // Choosing a date ticks the filter by itself. Both ends are included, so the same day twice
    // still finds the payment made at 10:00.
    h.desde->setDate(QDate(2026, 5, 20));
    h.hasta->setDate(QDate(2026, 5, 20));
    EXPECT_TRUE(h.filtrar->isChecked());
    // The balance comes from all the payments of the account, and the filter only hides rows.
    // Worked out from this payment alone it would be 1000 - 100 = $900.00.
    EXPECT_EQ(columna(h.modelo, 7), (QStringList{"$400.00"}));
    EXPECT_EQ(h.periodo_texto(), "Cliente: Ana Pérez  ·  Periodo: 2026-05-20 a 2026-05-20");
    // What the report receives carries the same balance.
    const QList<Registro> al_reporte = h.pagos();
    ASSERT_EQ(al_reporte.size(), 1);
    EXPECT_DOUBLE_EQ(numero_de(al_reporte[0], "resta"), 400.0);
    h.filtrar->setChecked(false);
    EXPECT_EQ(h.modelo->rowCount(), 4);

    DialogoHistorialAbonos todos(nullptr, *db);
    EXPECT_EQ(todos.pie->text(), "4 pago(s)  ·  Total que resta de adeudo: $850.00");
    todos.busqueda->setText("zzz");
    EXPECT_EQ(todos.modelo->rowCount(), 0);
}

TEST_F(HistorialDeAbonos, CorreccionesDeLasDeudas)
{
    const qint64 otra = deuda(*db, ana, 500.0, "2026-04-02", "lavadora");
    Registro antes = Registro::object();
    antes["monto"] = 500.0;
    db->editar_deuda_inicial(otra, 450.0, "lavadora", "2026-04-02", "se capturó mal", "admin", "tienda",
                             QString(), antes);
    db->eliminar_deuda_inicial(otra, "admin", "estaba repetida");
    const QList<Registro> filas = historial_abonos::filas_de_correcciones(db->listar_correcciones_deuda(ana));
    ASSERT_EQ(filas.size(), 2);
    // The latest correction comes first, so the deletion is row 0. It quotes the $450.00 left by
    // the edit, not the original $500.00.
    EXPECT_EQ(texto_de(filas[0], "cambios"), "se quitó (era de $450.00)");
    EXPECT_EQ(texto_de(filas[0], "deuda"), QStringLiteral("Deuda #%1 · lavadora").arg(otra));
    EXPECT_EQ(texto_de(filas[1], "cambios"), "total $500.00 → $450.00");
    // Nothing had been paid on this debt, so the amount owed moves exactly as the total does.
    EXPECT_EQ(texto_de(filas[1], "debe"), "$500.00 → $450.00");
    EXPECT_EQ(texto_de(filas[1], "quien"), "admin (tienda)");

    DialogoHistorialAbonos h(nullptr, *db, {}, grupo());
    ASSERT_NE(h.modelo_correcciones, nullptr);
    EXPECT_EQ(h.modelo_correcciones->rowCount(), 2);
    EXPECT_EQ(h.ayuda_correcciones->text(), "2 corrección(es).");
}

TEST(NombreDelHistorial, SoloLetrasNumerosYGuionBajo)
{
    EXPECT_EQ(historial_abonos::nombre_del_archivo("", false, "20260526_1010"),
              "historial_pagos_20260526_1010.pdf");
    EXPECT_EQ(historial_abonos::nombre_del_archivo("  José   PÉREZ ", true, "20260526_1010"),
              "historial_jose_perez_20260526_1010.pdf");
    // Dots and slashes are dropped, not replaced, so "../../etc/x" shrinks to "etcx" and nothing
    // in the name can act as a path. Accents and the tilde go too, and the space becomes one
    // underscore.
    EXPECT_EQ(historial_abonos::nombre_del_archivo("../../etc/x Ñoño", true, "s"),
              "historial_etcx_nono_s.pdf");
}

TEST_F(HistorialDeAbonos, CabeEnLasPantallas)
{
    for (const QSize pantalla : {NETBOOK, MOSTRADOR}) {
        ConPantalla con(pantalla);
        DialogoHistorialAbonos h(nullptr, *db, {}, grupo());
        EXPECT_TRUE(cabe_en_pantalla(&h, pantalla));
        // Complete column headings are required only at this size; at the other one the window
        // just has to fit.
        if (pantalla == MOSTRADOR) {
            EXPECT_TRUE(encabezados_enteros(&h));
        }
        h.close();
        DialogoHistorialAbonos todos(nullptr, *db);
        EXPECT_TRUE(cabe_en_pantalla(&todos, pantalla));
        todos.close();
    }
}
