/*
 * Puts terminal charges in the test database, some written directly and one made by running a
 * charge against the test payment service, then opens the charge list over that database and reads
 * its model cell by cell. The central case is an approved charge without a sale: it must be
 * counted, painted red and announced until a sale is linked and the list refreshed. The charging
 * helper leaves the charge id and its configuration in the fixture, and the later linking step
 * needs both.
 */
#include "caja/cobrador_terminal.h"
#include "comun/terminales_prueba.h"
#include "qt_ui/comun/cabe_en_pantalla.h"
#include "qt_ui/caja/cobros_qt.h"
#include "qt_ui/caja/dialogo_cobros_terminal_qt.h"
#include "qt_ui/comun/tienda_ui.h"

#include <QBrush>
#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace {

class RegistroDeCobros : public ConTiendaUi
{
protected:
    // What a cell shows and its colours, by model row.
    QString celda(DialogoCobrosTerminal &d, int fila, int columna, int rol = Qt::DisplayRole)
    {
        // For a colour role, an invalid variant (the model sets no colour) becomes "", while a set
        // colour becomes lower-case "#rrggbb". An expected "" therefore means an unmarked cell.
        const QVariant v = d.modelo->data(d.modelo->index(fila, columna), rol);
        if (rol == Qt::DisplayRole)
            return v.toString();
        return v.isValid() ? v.value<QColor>().name() : QString();
    }

    // An approved charge through the real flow, left without its sale.
    void cobro_aprobado(double total)
    {
        Registro config{{"proveedor", "mercadopago"}, {"mp_access_token", servicio.token_mp},
                        {"mp_terminal_id", "PAX_1"}};
        CobradorTerminal c(*db, config, [] { return QStringLiteral("beto"); }, servicio.enlace());
        // The waiting window asks for the result every 20 ms here, which keeps the test short.
        const CobroEnTerminal fin = cobrar_en_terminal(nullptr, c, total, 1, [](DialogoEsperandoCobro &d) {
            d.ms_entre_consultas = 20;
        });
        // A failed ASSERT returns from this helper only, so the calling test would go on with
        // ultimo still at 0.
        ASSERT_TRUE(fin.pagado);
        ultimo = fin.cobro_id;
        cobrador_config = config;
    }

    TerminalesDePrueba servicio;
    qint64 ultimo = 0;
    Registro cobrador_config;
};

} // namespace

TEST_F(RegistroDeCobros, ElHuerfanoEnRojoConSuAviso)
{
    con_tienda();
    // No cashier is passed, which is why this row shows "-" in the last column.
    db->registrar_cobro_terminal("error", "stripe", 50.0, std::nullopt, {}, "tmr_1", {}, "Your card was declined.");
    cobro_aprobado(1234.5);
    db->registrar_cobro_terminal("pendiente", "mercadopago", 80.0, std::nullopt, "ORD09", "PAX_1", "{}", {}, "ana");

    DialogoCobrosTerminal d(nullptr, *db);
    EXPECT_EQ(d.windowTitle(), "Cobros con terminal");
    ASSERT_EQ(d.modelo->rowCount(), 3);
    QStringList encabezados;
    for (int c = 0; c < d.modelo->columnCount(); ++c)
        encabezados << d.modelo->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(encabezados, QStringList({"Fecha", "Estado", "Proveedor", "Monto", "Venta asociada", "Cajero"}));
    // Newest first: pendiente, the orphan, the error.
    EXPECT_EQ(celda(d, 0, 1), "pendiente");
    EXPECT_EQ(celda(d, 0, 5), "ana");
    EXPECT_EQ(celda(d, 1, 1), "aprobado");
    EXPECT_EQ(celda(d, 1, 3), "$1,234.50");
    EXPECT_EQ(celda(d, 1, 4), "— sin venta —");
    EXPECT_EQ(celda(d, 1, 5), "beto");
    EXPECT_EQ(celda(d, 2, 5), "-");
    // Column 2 holds the provider, so the red is not confined to the state or sale cells. The rows
    // around it have no sale either but stay unmarked, because they are not approved.
    EXPECT_EQ(celda(d, 1, 2, Qt::ForegroundRole), "#c62828");
    EXPECT_EQ(celda(d, 1, 2, Qt::BackgroundRole), "#fdecea");
    EXPECT_EQ(celda(d, 0, 2, Qt::ForegroundRole), "");
    EXPECT_EQ(celda(d, 2, 2, Qt::BackgroundRole), "");
    EXPECT_EQ(d.huerfanos, 1);
    // isHidden() reads the label's own state, so it answers correctly although the dialog is never
    // shown.
    EXPECT_FALSE(d.aviso->isHidden());
    EXPECT_EQ(d.aviso->text(), "⚠ 1 cobro(s) aprobado(s) sin venta asociada — el cliente ya pagó pero la "
                               "venta no se guardó. Revísalos contra tu cuenta de Mercado Pago/Stripe.");

    // Once the sale holds the charge, "Actualizar" clears the mark.
    Registro linea{{"variante_id", nullptr}, {"producto_id", nullptr}, {"nombre", "Copias"},
                   {"cantidad", 1}, {"precio_unitario", 1234.5}, {"costo_unitario", 0.0}};
    db->abrir_turno("admin", 0.0);
    // The sale totals 1235.0 and the charge was 1234.5, so the mark clears through the link and
    // not through equal amounts.
    const qint64 venta = db->registrar_venta({linea}, "Tarjeta", "", 1235.0, "beto");
    CobradorTerminal(*db, cobrador_config, {}).anotar_venta(ultimo, venta);
    d.boton_actualizar->click();
    EXPECT_EQ(d.huerfanos, 0);
    EXPECT_TRUE(d.aviso->isHidden());
    // The id is padded with zeros to six digits: sale 1 shows as "#000001".
    EXPECT_EQ(celda(d, 1, 4), QStringLiteral("#%1").arg(venta, 6, 10, QLatin1Char('0')));
    EXPECT_EQ(celda(d, 1, 2, Qt::ForegroundRole), "");
    EXPECT_EQ(db->listar_cobros_terminal().size(), 3);
}

TEST_F(RegistroDeCobros, SinHuerfanosNoHayAvisoYCabe)
{
    db->registrar_cobro_terminal("rechazado", "stripe", 50.0);
    DialogoCobrosTerminal d(nullptr, *db);
    EXPECT_EQ(d.modelo->rowCount(), 1);
    EXPECT_TRUE(d.aviso->isHidden());
    EXPECT_TRUE(cabe_en_pantalla(&d, NETBOOK));
    d.hide();
    EXPECT_TRUE(cabe_en_pantalla(&d, MOSTRADOR));
    d.hide();
    EXPECT_FALSE(d.boton_actualizar->isHidden());
}
