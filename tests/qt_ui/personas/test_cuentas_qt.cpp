// The receivables window over a real shop file: payments to the total as the store records them,
// the receipt, a busy database, the amount dialog's preview and refusals, and the reminder link.
#include "qt_ui/personas/cuentas_qt.h"
#include "qt_ui/kit/campos_qt.h"

#include "comun/comun_cuentas.h"
#include "qt_ui/comun/cabe_en_pantalla.h"
#include "qt_ui/comun/modales.h"
#include "qt_ui/comun/tienda_ui.h"
#include "qt_ui/reportes/reporte_salida_qt.h"
#include "tienda/cuentas_comun.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QUrl>

using namespace cuentas_prueba;

namespace {

// The message shown goes on with a detail line after this text, so it is compared as a prefix.
const QString OCUPADA = QStringLiteral(
    "La base de datos está ocupada, seguramente aplicando lo que mandó un teléfono. No se cobró "
    "nada: intenta de nuevo en unos segundos.");

// Types the amount into the payment dialog and presses "Registrar" once the watcher has let go.
std::function<void(QWidget *)> abonar(double monto)
{
    // The click is posted with a zero timer instead of made here, because this runs inside the
    // watcher's callback and registering closes the dialog. d is the timer's context object, so
    // the click is dropped if the dialog is destroyed first.
    return [monto](QWidget *w) {
        auto *d = qobject_cast<DialogoRegistrarAbono *>(w);
        ASSERT_NE(d, nullptr);
        d->campo_monto->poner_valor(monto);
        QTimer::singleShot(0, d, [d] { d->boton_registrar->click(); });
    };
}

// Restores the desktop's link handler after a test put a stand-in there.
struct EnlacesCapturados
{
    EnlacesCapturados()
        : anterior(abridor_de_enlaces())
    {
        abridor_de_enlaces() = [this](const QUrl &url) {
            // The encoded form is kept, so the percent-encoded message can be compared character
            // by character.
            abiertos << QString::fromLatin1(url.toEncoded());
            return true;
        };
    }
    ~EnlacesCapturados() { abridor_de_enlaces() = anterior; }
    std::function<bool(const QUrl &)> anterior;
    QStringList abiertos;
};

} // namespace

class VentanaCuentas : public ConTiendaUi
{
protected:
    void SetUp() override
    {
        ConTiendaUi::SetUp();
        db->crear_empleado("caja1", "secreta1", "Carmen Caja", true);
        lupita = cliente(*db, "Lupita");
        beto = cliente(*db, "Beto", "2125551234", "US");
        // Six cash sales come first so that the credit sales get tickets 7 and 8, the numbers the
        // receipts and previews expect. Adding a sale before them changes those texts.
        for (int i = 0; i < 6; ++i)
            venta_de_contado(*db, 10.0);
        // Lupita owes 33.33 on the old debt and 67.00 - 0.33 = 66.67 on the sale, exactly 100.00
        // in two accounts; Beto owes 400.00 on one. The debt has the earlier date and payments
        // reach it first, so 50.00 clears it and puts 16.67 on the sale.
        d_lupita = deuda(*db, lupita, 33.33, "2026-05-01", "útiles");
        v_lupita = venta_a_credito(*db, lupita, 67.0, 0.33, "2026-05-02 10:00:00");
        v_beto = venta_a_credito(*db, beto, 500.0, 100.0, "2026-05-03 10:00:00", "Apartado");
    }

    // Reads the balance from the database, not from the window. The table name goes into the SQL
    // text because a placeholder can stand for a value but not for a table; the id is bound.
    double saldo(const char *tabla, qint64 id)
    {
        return db->conn
            ->escalar(QStringLiteral("SELECT saldo_pendiente FROM %1 WHERE id = ?").arg(tabla),
                      {qlonglong(id)})
            .toDouble();
    }
    // Payments on sales and on old debts live in two tables; the sum shows that a refused charge
    // wrote to neither.
    qint64 abonos() { return contar("abonos") + contar("abonos_deuda_inicial"); }

    // With con_negocio false the name getter is an empty function, and the receipt then appears as
    // a plain text notice.
    std::unique_ptr<DialogoCuentasPorCobrar> ventana(bool con_negocio = true)
    {
        NombreNegocioGetter negocio;
        if (con_negocio)
            negocio = [] { return QStringLiteral("Papelería Lupe"); };
        return std::make_unique<DialogoCuentasPorCobrar>(
            nullptr, *db, [] { return QStringLiteral("caja1"); }, negocio);
    }
    static QString clave(qint64 cliente_id) { return QStringLiteral("id:%1").arg(cliente_id); }

    qint64 lupita = 0, beto = 0, d_lupita = 0, v_lupita = 0, v_beto = 0;
};

TEST_F(VentanaCuentas, MuestraUnRenglonPorClienteYElTotalEnLaCalle)
{
    auto v = ventana();
    ASSERT_EQ(v->tabla->model()->rowCount(), 2);
    EXPECT_TRUE(v->tabla->selectionModel()->selectedRows().isEmpty());
    const QAbstractItemModel *m = v->tabla->model();
    EXPECT_EQ(m->index(0, 0).data().toString(), "Beto");
    EXPECT_EQ(m->index(0, 1).data().toString(), "+1 2125551234");
    EXPECT_EQ(m->index(1, 3).data().toString(), "D1, V1");
    // $100.33 is the sum of the original amounts, 33.33 + 67.00; less the 0.33 paid, it gives the
    // 100.00 owed.
    EXPECT_EQ(m->index(1, 4).data().toString(), "$100.33");
    EXPECT_EQ(m->index(1, 5).data().toString(), "$0.33");
    EXPECT_EQ(m->index(1, 6).data().toString(), "$100.00");
    EXPECT_EQ(v->pie->text(),
              "2 cliente(s) · 3 cuenta(s) por cobrar  ·  Total en la calle: $500.00");

    VigilanteDeModales modales;
    v->boton_abonar->click();
    v->boton_notificar->click();
    EXPECT_EQ(modales.titulos(), (QStringList{"Aviso", "Aviso"}));
    EXPECT_EQ(modales.texto_de("Aviso"), "Elige un cliente de la lista primero.");
}

TEST_F(VentanaCuentas, AbonoAlTotalRegistraLasPartesDeLaTiendaYMuestraElRecibo)
{
    auto v = ventana();
    ASSERT_TRUE(v->elegir(clave(lupita)));
    VigilanteDeModales modales;
    // The reaction is registered before the click because the click runs the dialog and the
    // receipt to their end before it returns.
    modales.al_abrirse("Abonar al total", abonar(50.0));
    v->boton_abonar->click();

    EXPECT_EQ(modales.titulos().first(), "Abonar al total");
    QStringList clases;
    for (const VentanaVista &x : modales.vistas)
        clases << x.clase;
    EXPECT_TRUE(clases.contains("DialogoComprobanteAbono")) << clases.join(", ").toStdString();
    EXPECT_EQ(a_centavos(saldo("deudas_iniciales", d_lupita)), 0);
    // Amounts are compared in whole cents so that binary fractions do not matter: 5000 - 3333 =
    // 1667 goes to the sale, and 6667 - 1667 leaves 5000.
    EXPECT_EQ(a_centavos(saldo("ventas", v_lupita)), 5000);
    EXPECT_EQ(a_centavos(saldo("ventas", v_beto)), 40000);
    const auto fila = db->conn->uno(
        "SELECT monto, metodo_pago, empleado_usuario FROM abonos WHERE venta_id = ?",
        {qlonglong(v_lupita)});
    ASSERT_TRUE(fila);
    EXPECT_EQ(a_centavos(fila->numero("monto")), 1667);
    EXPECT_EQ(fila->texto("empleado_usuario"), "caja1");
    EXPECT_EQ(v->pie->text(),
              "2 cliente(s) · 2 cuenta(s) por cobrar  ·  Total en la calle: $450.00");

    // The rest of it: the customer leaves the list and the receipt says nothing is owed.
    const Registro grupo = [&] {
        // The group is looked up again because the first payment changed the balances. It is
        // returned as a copy, so it stays valid when the window's list is refreshed.
        for (const Registro &g : v->grupos)
            if (entero_de(g, "cliente_id") == lupita)
                return g;
        return Registro();
    }();
    VigilanteDeModales otra_vez;
    const auto recibo = v->cobrar_al_total(grupo, 50.0, "Tarjeta");
    ASSERT_TRUE(recibo);
    // The receipt shows the employee's full name, while the stored payment has the user name
    // caja1.
    EXPECT_EQ(texto_de(*recibo, "cobro"), "Carmen Caja");
    EXPECT_EQ(texto_de(*recibo, "metodo_pago"), "Tarjeta");
    EXPECT_DOUBLE_EQ(numero_de(*recibo, "total_abonado"), 50.0);
    EXPECT_DOUBLE_EQ(numero_de(*recibo, "queda"), 0.0);
    // The old debt was cleared by the first payment, so all 50.00 goes to the sale as a single
    // part.
    ASSERT_EQ(recibo->at("partes").size(), 1u);
    EXPECT_EQ(texto_de(recibo->at("partes")[0], "etiqueta"), "V1");
    EXPECT_EQ(texto_de(recibo->at("partes")[0], "nota"), "Ticket #000007");
    EXPECT_DOUBLE_EQ(numero_de(recibo->at("partes")[0], "saldo_antes"), 50.0);
    EXPECT_EQ(v->tabla->model()->rowCount(), 1);
    EXPECT_EQ(a_centavos(saldo("ventas", v_lupita)), 0);
}

TEST_F(VentanaCuentas, SinNombreDelNegocioElReciboEsUnAvisoDeTexto)
{
    auto v = ventana(false);
    VigilanteDeModales modales;
    const auto recibo = v->cobrar_al_total(v->grupos[0], 100.0, "Efectivo");
    ASSERT_TRUE(recibo);
    EXPECT_EQ(modales.texto_de("Abono registrado"),
              "Se abonaron $100.00 a Beto:\n• V1 · Ticket #000008: $100.00  (le quedan $300.00)\n"
              "\nSigue debiendo $300.00.");
}

TEST_F(VentanaCuentas, BaseOcupadaNoCobraNadaYLoDice)
{
    auto v = ventana();
    // A second connection holds the write lock while the window tries to charge. The lock is
    // released before the checks, and the balances are then read from the store.
    auto otra = std::make_unique<Database>(ruta);
    auto candado = otra->_escritura_inmediata();
    const qint64 antes = abonos();
    VigilanteDeModales modales;
    const auto recibo = v->cobrar_al_total(v->grupos[1], 50.0, "Efectivo");
    candado.commit();
    EXPECT_FALSE(recibo);
    const QString texto = modales.texto_de("No se pudo abonar");
    EXPECT_TRUE(texto.startsWith(OCUPADA + "\n\nDetalle: ")) << texto.toStdString();
    EXPECT_EQ(abonos(), antes);
    EXPECT_EQ(a_centavos(saldo("deudas_iniciales", d_lupita)), 3333);
    EXPECT_EQ(a_centavos(saldo("ventas", v_lupita)), 6667);
    EXPECT_EQ(modales.cuantas("DialogoComprobanteAbono"), 0);
}

TEST_F(VentanaCuentas, UnTelefonoPagoAntesYElCobroSeRechazaSinEscribir)
{
    auto v = ventana();
    // A copy from before the phone's payment, so it still says 100.00. The limit must come from
    // the current balance instead: 33.33 + (66.67 - 60.00) = 40.00, the figure in the refusal.
    const Registro grupo = v->grupos[1];
    {
        Database otra(ruta);
        otra.registrar_abono(v_lupita, 60.0, "telefono", "Efectivo");
    }
    // Counted after the phone's payment, so an equal count later means that the refused charge
    // added nothing.
    const qint64 antes = abonos();
    VigilanteDeModales modales;
    EXPECT_FALSE(v->cobrar_al_total(grupo, 100.0, "Efectivo"));
    EXPECT_EQ(modales.texto_de("No se pudo abonar"), "No puede ser mayor a lo que debe ($40.00).");
    EXPECT_EQ(abonos(), antes);
    // The total already has the phone's 60.00 taken off, so a refusal refreshes the window too.
    EXPECT_EQ(v->pie->text(),
              "2 cliente(s) · 3 cuenta(s) por cobrar  ·  Total en la calle: $440.00");
}

TEST_F(VentanaCuentas, ElDialogoDelMontoPreviewYRechazos)
{
    const Registro grupo = cuentas::cuentas_por_cliente(*db)[1];
    QList<Registro> lista;
    for (const Registro &c : grupo.at("cuentas"))
        lista << c;
    DialogoRegistrarAbono d(nullptr, "Lupita", 100.0, "Abonar al total", lista);
    EXPECT_DOUBLE_EQ(d.campo_monto->leer(), 100.0);
    EXPECT_EQ(d.texto_de_la_vista(), "D1 · útiles: $33.33  (la liquida)\n"
                                      "V1 · Ticket #000007: $66.67  (la liquida)");
    d.campo_monto->poner_valor(50.0);
    EXPECT_EQ(d.texto_de_la_vista(), "D1 · útiles: $33.33  (la liquida)\n"
                                      "V1 · Ticket #000007: $16.67  (le quedan $50.00)");
    EXPECT_FALSE(d.vista_con_rechazo());

    // One cent over the debt is enough: the preview turns into the refusal, and registrar repeats
    // the check on its own.
    d.campo_monto->poner_valor(100.01);
    EXPECT_EQ(d.texto_de_la_vista(), "No puede ser mayor a lo que debe ($100.00).");
    EXPECT_TRUE(d.vista_con_rechazo());
    {
        VigilanteDeModales modales;
        d.registrar();
        EXPECT_EQ(modales.texto_de("No se puede abonar"),
                  "No puede ser mayor a lo que debe ($100.00).");
    }
    d.campo_monto->poner_valor(0.0);
    {
        VigilanteDeModales modales;
        d.registrar();
        EXPECT_EQ(modales.texto_de("Falta el monto"), "El abono tiene que ser mayor que cero.");
    }
    // Neither refusal may leave a resultado, since its presence marks an accepted amount and
    // method.
    EXPECT_FALSE(d.resultado);
    d.campo_monto->poner_valor(20.0);
    d.combo_metodo->setCurrentText("Transferencia");
    d.registrar();
    ASSERT_TRUE(d.resultado);
    EXPECT_DOUBLE_EQ(d.resultado->first, 20.0);
    EXPECT_EQ(d.resultado->second, "Transferencia");

    DialogoRegistrarAbono sin_cuentas(nullptr, "", 0.0);
    EXPECT_EQ(sin_cuentas.windowTitle(), "Registrar abono");
    EXPECT_EQ(sin_cuentas.vista_previa, nullptr);
}

TEST_F(VentanaCuentas, RecordatorioExactoParaMexicoYEstadosUnidos)
{
    EnlacesCapturados enlaces;
    auto v = ventana();
    VigilanteDeModales modales;
    for (qint64 id : {lupita, beto}) {
        ASSERT_TRUE(v->elegir(clave(id)));
        v->boton_notificar->click();
    }
    // Rebuilds the expected text and percent-encodes its UTF-8 bytes, as accents, spaces and line
    // breaks cannot go raw in the link. The phone numbers differ by country: prefix 52 for Mexico
    // and 1 for the United States.
    const auto mensaje = [](const char *nombre, const char *saldo) {
        return QString::fromLatin1(
            QStringLiteral("Hola, %1. Le saludamos de Papelería Lupe.\nLe recordamos amablemente que "
                           "tiene un saldo pendiente de %2.\nSi ya realizó su abono, por favor haga "
                           "caso omiso de este mensaje. De lo contrario, le invitamos a pasar a la "
                           "tienda o a comunicarse con nosotros.\n¡Gracias!")
                .arg(QString::fromUtf8(nombre), QString::fromUtf8(saldo))
                .toUtf8()
                .toPercentEncoding());
    };
    ASSERT_EQ(enlaces.abiertos.size(), 2);
    EXPECT_EQ(enlaces.abiertos[0], "https://wa.me/525512345678?text=" + mensaje("Lupita", "$100.00"));
    EXPECT_EQ(enlaces.abiertos[1], "https://wa.me/12125551234?text=" + mensaje("Beto", "$400.00"));
    EXPECT_TRUE(modales.vistas.isEmpty());

    // A deactivated customer keeps the row but has no phone to write to.
    db->eliminar_cliente(beto, "dueña");
    // The window still holds what it read before the change, so it is reloaded to see that the
    // phone is gone.
    v->refrescar();
    ASSERT_TRUE(v->elegir(clave(beto)));
    v->boton_notificar->click();
    EXPECT_EQ(modales.texto_de("Notificación"),
              "Beto no tiene teléfono en su ficha de cliente. Agrégaselo en Clientes para poder "
              "mandarle el recordatorio por WhatsApp.");
    EXPECT_EQ(enlaces.abiertos.size(), 2);
}

TEST_F(VentanaCuentas, LasVentanasCabenEnLasPantallasDeLaTienda)
{
    for (const QSize pantalla : {NETBOOK, MOSTRADOR}) {
        ConPantalla con(pantalla);
        auto v = ventana();
        EXPECT_TRUE(cabe_en_pantalla(v.get(), pantalla));
        v->close();
        QList<Registro> muchas;
        // Thirty accounts of 10.00 add up to the 300.00 passed below, so the full amount reaches
        // all of them and the preview is at its longest here.
        for (int i = 1; i <= 30; ++i) {
            Registro c = Registro::object();
            c["tipo"] = "deuda";
            c["id"] = i;
            c["fecha"] = "2026-01-01";
            c["saldo"] = 10.0;
            c["etiqueta"] = a_std(QStringLiteral("D%1").arg(i));
            c["nota"] = "cuaderno de la libreta";
            muchas << c;
        }
        DialogoRegistrarAbono d(nullptr, "Lupita", 300.0, "Abonar al total", muchas);
        EXPECT_TRUE(cabe_en_pantalla(&d, pantalla));
        d.close();
    }
}
