// The balance screen over the shop of the period-summary tests: its figures are the ones worked
// out by hand there.
#include "comun/tienda_de_marzo.h"
#include "qt_ui/comun/modales.h"
#include "qt_ui/reportes/tab_reportes_qt.h"
#include "qt_ui/kit/tablas_qt.h"
#include "reportes/balance_comun.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Reads the balance screen over a shop whose movements in March 2026 are known, and compares
// labels, table cells and colours with figures worked out by hand. Setting a date makes the screen
// read the shop again and fill its labels and tables, so no test has to ask for it after a change
// of period. Rows written straight to the database are not noticed until refrescar() is called.
class BalanceUi : public TiendaDeMarzo
{
protected:
    // Gives a screen set to 10 to 12 March, both days included. A test that needs other data in
    // the shop must write it before calling this, as the figures are read here.
    std::unique_ptr<TabReportes> pantalla()
    {
        auto t = std::make_unique<TabReportes>(*db);
        t->campo_desde()->setDate(QDate(2026, 3, 10));
        t->campo_hasta()->setDate(QDate(2026, 3, 12));
        return t;
    }
    static QString celda(ModeloTabla *m, int fila, int col, int rol = Qt::DisplayRole)
    {
        return m->data(m->index(fila, col), rol).toString();
    }
    // Finds the first row whose cell has exactly that text, or gives -1. Callers check for that
    // before using the row, since an index of -1 yields empty data and not an error.
    static int fila_con(ModeloTabla *m, int col, const QString &texto)
    {
        for (int i = 0; i < m->rowCount(); ++i)
            if (celda(m, i, col) == texto)
                return i;
        return -1;
    }
};

} // namespace

TEST_F(BalanceUi, LasCifrasSonLasDelResumenDelPeriodo)
{
    auto t = pantalla();
    // The figures hang together: 399.00 − 231.80 = 167.20, and less the 20.00 missing from the
    // till, 147.20. The returns are shown but not taken off again at that step. Payments are
    // 350.00 + 100.00 = 450.00, and what is owed today 420.00 + 250.00 = 670.00.
    const QMap<QString, QString> esperadas{
        {"ingresos", "Ingresos: $399.00"},
        {"costos", "Costos: $231.80"},
        {"ganancia_operativa", "Ganancia operativa: $167.20"},
        {"num_ventas", "No. de ventas: 3"},
        {"devoluciones", "Devoluciones: $41.00"},
        {"faltantes", "Faltantes de caja: $20.00"},
        {"ganancia", "Ganancia final: $147.20"},
        {"inventario", "Valor inventario (costo): $1,895.00"},
        {"turnos_abiertos", "Turnos abiertos: no"},
        {"ventas_abono", "Ventas a Abonos/Apartado: 1 ($300.00)"},
        {"abonos_total", "Abonos cobrados en el periodo: $450.00"},
        {"abonos_credito", "  · a ventas a crédito: $350.00"},
        {"abonos_deudas", "  · a deudas anteriores: $100.00"},
        {"saldo_pendiente", "Saldo pendiente (esas ventas): $120.00"},
        {"por_cobrar", "Por cobrar hoy (todas las cuentas): 3 ($670.00)"},
        {"por_cobrar_credito", "  · de ventas a crédito: $420.00"},
        {"por_cobrar_deudas", "  · de deudas anteriores: $250.00"},
    };
    for (auto it = esperadas.cbegin(); it != esperadas.cend(); ++it)
        EXPECT_EQ(t->etiqueta(it.key())->text(), it.value()) << it.key().toStdString();
    // The same figure as a number, before it is turned into text with two decimals.
    EXPECT_DOUBLE_EQ(t->cifras.value("ganancia"), 147.2);
    EXPECT_TRUE(t->etiqueta("ganancia")->styleSheet().contains("#2e7d32"));
    EXPECT_EQ(t->periodo_texto(), "Del 2026-03-10 al 2026-03-12");
    EXPECT_EQ(t->modelo_ventas()->rowCount(), 3);
}

TEST_F(BalanceUi, TurnosDescuadradosEnRojoYElTurnoAbierto)
{
    // Opened before the screen is built so that its first reading finds it.
    db->abrir_turno("beto", 200.0);
    auto t = pantalla();
    EXPECT_EQ(t->etiqueta("turnos_abiertos")->text(), "Turnos abiertos: sí");
    ModeloTabla *m = t->modelo_turnos();
    // The four closed shifts of the cases below and the one just opened.
    ASSERT_EQ(m->rowCount(), 5);
    const int abierto = fila_con(m, 3, "abierto");
    ASSERT_GE(abierto, 0);
    // An open shift has not been counted yet, so there is a dash for the count and for the
    // difference, and no colour.
    EXPECT_EQ(celda(m, abierto, 5), QStringLiteral("—"));
    EXPECT_EQ(celda(m, abierto, 6), QStringLiteral("—"));
    EXPECT_FALSE(m->data(m->index(abierto, 0), Qt::BackgroundRole).isValid());
    struct Caso { const char *texto; bool fondo; };
    // Too much money is marked as well as too little: only a shift that matches stays plain.
    for (const Caso &c : {Caso{"faltaron $20.00", true}, Caso{"sobraron $15.00", true},
                          Caso{"cuadró", false}, Caso{"faltaron $7.00", true}}) {
        const int i = fila_con(m, 6, QString::fromUtf8(c.texto));
        ASSERT_GE(i, 0) << c.texto;
        const QVariant fondo = m->data(m->index(i, 0), Qt::BackgroundRole);
        EXPECT_EQ(fondo.isValid(), c.fondo) << c.texto;
        if (c.fondo) {
            EXPECT_EQ(fondo.value<QBrush>().color(), QColor("#ffe0e0")) << c.texto;
        }
    }
    // The colour is worked out when the table asks for it, so the change shows in the same rows
    // without reading the shop again.
    t->oscuro = true;
    const int falto = fila_con(m, 6, "faltaron $20.00");
    EXPECT_EQ(m->data(m->index(falto, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor("#5a2a2a"));
}

TEST_F(BalanceUi, TextosDeLasTablas)
{
    auto t = pantalla();
    ModeloTabla *a = t->modelo_abonos();
    QStringList cuentas;
    for (int i = 0; i < a->rowCount(); ++i)
        cuentas << celda(a, i, 2);
    // Sales are shown with six digits, as on the invoice, while older debts carry their plain
    // number.
    EXPECT_TRUE(cuentas.contains(QStringLiteral("Venta #%1").arg(s3, 6, 10, QLatin1Char('0'))));
    EXPECT_TRUE(cuentas.contains("Deuda anterior #1")) << cuentas.join(", ").toStdString();
    t->boton_ver_todo()->click();
    EXPECT_EQ(t->periodo_texto(), "Todo el historial");
    ModeloTabla *v = t->modelo_ventas();
    // The sales table writes the number without the # sign.
    const int apartado = fila_con(v, 0, QStringLiteral("%1").arg(s4, 6, 10, QLatin1Char('0')));
    ASSERT_GE(apartado, 0);
    EXPECT_EQ(celda(v, apartado, 3), "Pedido especial");
    // Changing a date while the whole history shows turns the filter back on.
    t->campo_hasta()->setDate(QDate(2026, 3, 11));
    EXPECT_TRUE(t->filtro()->isChecked());
    // The start date kept its value while the filter was off, so the period begins again on the
    // 10th.
    EXPECT_EQ(t->periodo_texto(), "Del 2026-03-10 al 2026-03-11");
}

TEST_F(BalanceUi, UnaLecturaFallidaNoCambiaNada)
{
    auto t = pantalla();
    const QString antes = t->etiqueta("ingresos")->text();
    const int ventas = t->modelo_ventas()->rowCount();
    // The last reads (payments on account) fail; the earlier ones would have changed figures.
    db->conn->ejecutar_script("ALTER TABLE abonos RENAME TO abonos_fuera");
    VigilanteDeModales v;
    // The wider period would give other figures, so a screen filled bit by bit would show a
    // mixture of old and new. Everything is read first and shown only if all of it arrived.
    t->campo_desde()->setDate(QDate(2026, 3, 1));
    EXPECT_EQ(v.titulos(), QStringList{"No se pudo leer el balance"});
    EXPECT_EQ(t->etiqueta("ingresos")->text(), antes);
    EXPECT_EQ(t->modelo_ventas()->rowCount(), ventas);
    // The failed reading must also close its transaction; one left open would hold on to the shop
    // file and get in the way of later writes.
    EXPECT_FALSE(db->conn->en_transaccion());
}

TEST_F(BalanceUi, ElDiccionarioDelBalanceUneLosCuatroResumenes)
{
    db->set_config("monto_caja_inicial", "500");
    // at() throws for a key that is not there, so a part left out of the joined summary fails the
    // test and is not taken for zero.
    const Registro r = datos_del_balance(*db, "2026-03-10", "2026-03-12");
    EXPECT_DOUBLE_EQ(r.at("ganancia").get<double>(), 147.2);
    EXPECT_DOUBLE_EQ(r.at("valor_inventario").get<double>(), 1895.0);
    EXPECT_DOUBLE_EQ(r.at("caja_inicial").get<double>(), 500.0);
    EXPECT_DOUBLE_EQ(r.at("por_cobrar_total").get<double>(), 670.0);
    EXPECT_DOUBLE_EQ(r.at("caja_salidas").get<double>(), 161.5);
    EXPECT_EQ(r.at("entradas_num").get<int>(), 2);
}

TEST_F(BalanceUi, PerdidaEnRojo)
{
    auto t = std::make_unique<TabReportes>(*db);
    // A single day, with the same date at both ends, on which the shop lost money.
    t->campo_desde()->setDate(QDate(2026, 3, 11));
    t->campo_hasta()->setDate(QDate(2026, 3, 11));
    // The sign goes after the currency symbol: $-15.00.
    EXPECT_EQ(t->etiqueta("ganancia")->text(), "Ganancia final: $-15.00");
    EXPECT_TRUE(t->etiqueta("ganancia")->styleSheet().contains("#c62828"));
}

TEST_F(BalanceUi, ElStockBajoMuestraLosMasBajosYDiceQueHayMas)
{
    auto t = pantalla();
    const qint64 antes = db->contar_stock_bajo();
    EXPECT_EQ(t->modelo_stock()->rowCount(), antes);
    // isHidden() is used because the screen is never opened: isVisible() would be false for any of
    // its parts.
    EXPECT_TRUE(t->pie_stock()->isHidden());

    // As many more as make one over the page, each one piece less than the last.
    const qint64 producto =
        db->conn->escalar("SELECT producto_id FROM variantes LIMIT 1").toLongLong();
    // Runs from antes to the page size inclusive. With 2 low rows already there it adds 499, from
    // 2 to 500, and the total is 501. A minimum of 1000 makes them all count as low, with stocks
    // from 900 − antes down to 400.
    for (qint64 i = antes; i <= Database::FILAS_POR_PAGINA; ++i)
        db->conn->ejecutar("INSERT INTO variantes (producto_id, color, stock, stock_minimo)"
                           " VALUES (?, ?, ?, 1000)",
                           {producto, QStringLiteral("Tono %1").arg(i), double(900 - i)});
    db->conn->commit();
    ASSERT_EQ(db->contar_stock_bajo(), Database::FILAS_POR_PAGINA + 1);
    // The rows went in behind the screen's back, so it has to be told to read again.
    t->refrescar();
    EXPECT_EQ(t->modelo_stock()->rowCount(), Database::FILAS_POR_PAGINA);
    EXPECT_FALSE(t->pie_stock()->isHidden());
    EXPECT_EQ(t->pie_stock()->text(),
              "Se muestran los 500 más bajos. En el Inventario aparecen todos primero.");
    // The one left out is the one with the most stock.
    const Filas todas = db->productos_stock_bajo();
    // The table must hold the first 500 of the full list in the same order, so the limit is
    // applied after sorting by stock and not before.
    for (int i = 0; i < t->modelo_stock()->rowCount(); ++i)
        EXPECT_EQ(t->modelo_stock()->fila(i)->entero("id"), todas[i].entero("id"));
}
