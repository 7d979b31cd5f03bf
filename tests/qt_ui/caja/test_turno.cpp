/*
 * Checks opening and closing a cash shift against a real store, above all the sum of what the
 * drawer should hold and of what was sold without reaching it. The closing tests open a shift,
 * record sales, payments, top-ups or cash movements, and only then build DialogoCerrarTurno, whose
 * figures are read straight after construction. That order matters: a sale belongs to a shift only
 * if it falls within its window. Questions and notices are answered by GuionDeModales, which takes
 * its scripted replies in order and keeps what was shown. The last test repeats the closing window
 * with large amounts on several screens and themes.
 */
#include "caja/carrito.h"
#include "qt_ui/caja/tienda_caja.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/caja/turno_qt.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

class Turno : public ConCaja
{
protected:
    // A cash sale of `total` pesos of one article without stock control.
    qint64 venta_en_efectivo(double total, const QString &metodo = QStringLiteral("Efectivo"),
                             std::optional<double> recibido = std::nullopt,
                             std::optional<qint64> cliente_id = std::nullopt)
    {
        // The counter gives each article its own name within a test: "Artículo 1", "Artículo 2"
        // and so on.
        const qint64 v = articulo(QStringLiteral("Artículo %1").arg(++n_), total, -1);
        const Carrito c{renglon_del_carrito(*db->obtener_variante(v), 1)};
        // When recibido is left out the full total counts as handed over. Credit sales must pass
        // it: 0.0 means nothing was paid, which is not the same as omitting it. A sale with a
        // client is always under the name "Ana", so tests register their client with that name.
        return db->registrar_venta(c, metodo, cliente_id ? QStringLiteral("Ana") : CLIENTE_MOSTRADOR,
                                   recibido.value_or(total), QStringLiteral("beto"), 0, cliente_id);
    }
    // Gathers labels at any depth. The tests then call contains() on the list, which matches a
    // label's entire text and not a part of it.
    QStringList textos(QWidget *w)
    {
        QStringList t;
        for (QLabel *l : w->findChildren<QLabel *>())
            t << l->text();
        return t;
    }
    int n_ = 0;
};

TEST_F(Turno, SinUsuarioNoAbreNiMuestraNada)
{
    // No dialog is expected. The cancel reply is there so that one appearing by mistake is
    // answered and recorded instead of blocking the test.
    GuionDeModales guion({GuionDeModales::cancelar()});
    EXPECT_FALSE(abrir_turno(nullptr, *db, QString()));
    // Gives a late dialog time to appear before the list is checked for emptiness.
    QTest::qWait(30);
    EXPECT_TRUE(guion.vistos().isEmpty());
    EXPECT_FALSE(db->turno_abierto().has_value());
}

TEST_F(Turno, AbrirConQuinientosGuardaElMontoInicial)
{
    GuionDeModales guion({[](QWidget *w) {
                              auto *d = qobject_cast<DialogoAbrirTurno *>(w);
                              // Inside a lambda this leaves only the lambda, not the test; the
                              // checks after abrir_turno still run.
                              ASSERT_TRUE(d);
                              d->monto->poner_valor(500.0);
                              d->boton_abrir->click();
                          },
                          GuionDeModales::si()});
    EXPECT_TRUE(abrir_turno(nullptr, *db, QStringLiteral("beto")));
    // Exactly two windows, the amount and then the confirmation. Being an ASSERT, it also protects
    // the indexing below.
    ASSERT_EQ(guion.vistos().size(), 2);
    EXPECT_EQ(guion.vistos()[1].titulo, QStringLiteral("Confirmar apertura de turno"));
    EXPECT_EQ(guion.vistos()[1].texto, QStringLiteral("¿Abrir turno de caja con $500.00?"));
    const auto turno = db->turno_abierto();
    ASSERT_TRUE(turno);
    EXPECT_DOUBLE_EQ(turno->numero(QStringLiteral("monto_apertura")), 500.0);
    // The amount is kept as text with one decimal, "500.0", not in the money format shown to the
    // user.
    EXPECT_EQ(db->get_config(QStringLiteral("monto_caja_inicial")), QStringLiteral("500.0"));
}

TEST_F(Turno, DecirQueNoALaConfirmacionNoAbreNiEscribe)
{
    GuionDeModales guion({[](QWidget *w) {
                              auto *d = qobject_cast<DialogoAbrirTurno *>(w);
                              d->monto->poner_valor(1234.5);
                              d->accept();
                          },
                          GuionDeModales::no()});
    EXPECT_FALSE(abrir_turno(nullptr, *db, QStringLiteral("beto")));
    EXPECT_FALSE(db->turno_abierto().has_value());
    // The second argument is the value returned for a key that is not stored, so getting "nada"
    // back proves that the refused opening did not write the amount.
    EXPECT_EQ(db->get_config(QStringLiteral("monto_caja_inicial"), QStringLiteral("nada")),
              QStringLiteral("nada"));
}

TEST_F(Turno, UnTurnoYaAbiertoSeRechazaConLaFraseDeLaTienda)
{
    abrir();
    // Three replies because the refusal comes last: the amount and the confirmation are asked as
    // usual, and the store rejects the second shift only when the opening is attempted.
    GuionDeModales guion({[](QWidget *w) { qobject_cast<QDialog *>(w)->accept(); },
                          GuionDeModales::si(), GuionDeModales::aceptar()});
    EXPECT_FALSE(abrir_turno(nullptr, *db, QStringLiteral("beto")));
    ASSERT_EQ(guion.vistos().size(), 3);
    EXPECT_EQ(guion.vistos()[2].titulo, QStringLiteral("No se pudo abrir el turno"));
}

TEST_F(Turno, ElDesgloseSumaLoEsperado)
{
    abrir(500.0);
    venta_en_efectivo(100.0);
    // A credit sale with nothing paid, then a cash payment of 50 on it.
    const qint64 ana = db->agregar_cliente(QStringLiteral("Ana"), QStringLiteral("5512345678"));
    const qint64 credito = venta_en_efectivo(80.0, QStringLiteral("Abonos"), 0.0, ana);
    db->registrar_abono(credito, 50.0, QStringLiteral("beto"));
    const qint64 tipo = db->agregar_tipo_recarga(QStringLiteral("Telcel"), 2.0);
    // The top-up and its commission share one row of the breakdown: 20 + 2 = 22, hence the
    // "$22.00" looked for below.
    db->registrar_recarga(tipo, QStringLiteral("5511112222"), 20.0, 2.0, QStringLiteral("beto"));

    DialogoCerrarTurno d(nullptr, *db, *db->turno_abierto());
    // 500 + 100 in cash + 50 paid on the account + 20 top-up + 2 commission.
    EXPECT_NEAR(d.esperado, 672.0, 0.001);
    const QStringList t = textos(&d);
    for (const char *visto : {"Abrió con", "+ Ventas en efectivo", "$100.00", "$50.00",
                              "$22.00", "Debería haber en caja", "$672.00",
                              "Vendido en el turno (todos los métodos)"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(visto))) << visto;
    // The credit sale is part of what did not go into the drawer, and the note says so.
    EXPECT_NEAR(d.ventas_totales, 180.0, 0.001);
    // The later payment of 50 does not reduce this figure. It counts what each sale left outside
    // the drawer when it was made: 180 sold less 100 in cash is 80.
    EXPECT_NEAR(d.ventas_no_efectivo, 80.0, 0.001);
    EXPECT_TRUE(t.contains(QStringLiteral(
        "De eso, $80.00 se cobró con tarjeta, transferencia o a crédito y no entra al cajón.")));
    // Nothing has been counted yet, so the whole expected amount is missing.
    EXPECT_EQ(d.linea_diferencia->text(), QStringLiteral("Faltan $672.00"));
    comprobar_que_cabe(&d);
}

TEST_F(Turno, LaNotaDiceLoQueNoEntroAlCajon)
{
    abrir(500.0);
    venta_en_efectivo(100.0);
    venta_en_efectivo(60.0, QStringLiteral("Tarjeta"));
    const qint64 ana = db->agregar_cliente(QStringLiteral("Ana"), QStringLiteral("5512345678"));
    // 200 on credit, 150.50 left in the drawer as the advance: only 49.50 stayed outside.
    venta_en_efectivo(200.0, QStringLiteral("Apartado"), 150.50, ana);

    DialogoCerrarTurno d(nullptr, *db, *db->turno_abierto());
    // 500 to start + 100 in cash + 150.50 advance = 750.50. The card sale adds nothing to the
    // drawer.
    EXPECT_NEAR(d.esperado, 750.50, 0.001);
    EXPECT_NEAR(d.ventas_totales, 360.0, 0.001);
    // 60 by card + 49.50 still owed on the 200 sale = 109.50, out of 360 sold.
    EXPECT_NEAR(d.ventas_no_efectivo, 109.50, 0.001);
    const QStringList t = textos(&d);
    EXPECT_TRUE(t.contains(QStringLiteral("$150.50")));
    EXPECT_TRUE(t.contains(QStringLiteral(
        "De eso, $109.50 se cobró con tarjeta, transferencia o a crédito y no entra al cajón.")))
        << t.join(QLatin1Char('|')).toStdString();
}

TEST_F(Turno, SoloEfectivoNoMuestraLoVendidoEnElTurno)
{
    abrir(200.0);
    venta_en_efectivo(100.0);
    DialogoCerrarTurno d(nullptr, *db, *db->turno_abierto());
    // With cash sales alone this row would only repeat the cash figure, so it must be absent.
    EXPECT_FALSE(textos(&d).contains(QStringLiteral("Vendido en el turno (todos los métodos)")));
    // The drawer should hold 200 + 100 = 300, so the amount given is off by 0.004, under the half
    // cent allowed.
    d.contado->poner_valor(300.004);
    EXPECT_TRUE(d.cuadra());
    EXPECT_EQ(d.linea_diferencia->text(), QStringLiteral("Cuadra exacto."));
    // Matching within half a cent closes without a question.
    GuionDeModales guion({GuionDeModales::no()});
    // The script would answer no, so if a question did appear the shift would stay open and the
    // checks below would fail.
    d.boton_cerrar->click();
    EXPECT_TRUE(d.cerrado);
    EXPECT_TRUE(guion.vistos().isEmpty());
    EXPECT_FALSE(db->turno_abierto().has_value());
}

TEST_F(Turno, LaCajaQueNoCuadraPreguntaYNoCierraSinPermiso)
{
    struct Caso
    {
        double contado;
        const char *inicio;
        const char *como;
    };
    // Both rounds expect 200 + 100 = 300: counting 290 is 10 short, and 312.50 is 12.50 over.
    const Caso casos[] = {{290.0, "Faltan $10.00", "faltante"}, {312.5, "Sobran $12.50", "sobrante"}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.inicio);
        // True in both rounds, since the first one closes its own shift. Without the wait, its
        // sale of 100 could fall in the second window too, making 400 expected and turning the
        // surplus into a shortage.
        if (!db->turno_abierto()) {
            // Shift windows are counted by the second: the next shift starts after the last sale.
            QTest::qWait(1100);
            abrir(200.0);
        }
        venta_en_efectivo(100.0);
        DialogoCerrarTurno d(nullptr, *db, *db->turno_abierto());
        d.contado->poner_valor(c.contado);
        // "Faltan" and "Sobran" both have six letters, so this checks only the direction; the
        // amount is checked in the question's text.
        EXPECT_TRUE(d.linea_diferencia->text().startsWith(QString::fromUtf8(c.inicio).left(6)));
        {
            // The same dialog is refused first and accepted afterwards, which shows that a no
            // leaves it usable. The block ends this script before the next one starts.
            GuionDeModales guion({GuionDeModales::no()});
            d.boton_cerrar->click();
            ASSERT_EQ(guion.vistos().size(), 1);
            EXPECT_EQ(guion.vistos()[0].titulo, QStringLiteral("La caja no cuadra"));
            const QString texto = guion.vistos()[0].texto;
            EXPECT_TRUE(texto.startsWith(QString::fromUtf8(c.inicio) +
                                         QStringLiteral(" respecto a lo que debería haber.")))
                << texto.toStdString();
            // The difference is put under the employee's full name, although the shift was opened
            // with the user name "beto".
            EXPECT_TRUE(texto.contains(QStringLiteral("registrada como %1 a nombre de Beto Cajero")
                                           .arg(QString::fromUtf8(c.como))));
            EXPECT_FALSE(d.cerrado);
            EXPECT_TRUE(db->turno_abierto().has_value());
        }
        GuionDeModales guion({GuionDeModales::si()});
        d.boton_cerrar->click();
        EXPECT_TRUE(d.cerrado);
        EXPECT_FALSE(db->turno_abierto().has_value());
    }
}

TEST_F(Turno, SalidasMayoresQueTodoDanUnEsperadoNegativo)
{
    abrir(0.0);
    db->registrar_movimiento_caja(QStringLiteral("SALIDA"), 40.0, QStringLiteral("Garrafón"),
                                  QStringLiteral("beto"));
    DialogoCerrarTurno d(nullptr, *db, *db->turno_abierto());
    // 0 - 40 = -40: the expected amount is not cut off at zero.
    EXPECT_NEAR(d.esperado, -40.0, 0.001);
    // The sign goes before the currency symbol. The amount uses a plain hyphen while the row label
    // checked next uses the longer minus character, so the two are not interchangeable in these
    // strings.
    EXPECT_TRUE(textos(&d).contains(QStringLiteral("-$40.00")));
    EXPECT_TRUE(textos(&d).contains(QStringLiteral("− Salidas de caja")));
    // Counted 0 less expected -40 is +40, so an untouched count reads as a surplus.
    EXPECT_EQ(d.linea_diferencia->text(), QStringLiteral("Sobran $40.00"));
}

TEST_F(Turno, ElDialogoDeAperturaCabe)
{
    DialogoAbrirTurno d(nullptr, db.get());
    comprobar_que_cabe(&d);
}

TEST_F(Turno, ElEfectivoQueDejanLasVentasACreditoTieneSuRenglon)
{
    abrir(100.0);
    const qint64 ana = db->agregar_cliente(QStringLiteral("Ana"), QStringLiteral("5512345678"));
    // 80 on credit with 30 handed over: the 30 are in the drawer.
    venta_en_efectivo(80.0, QStringLiteral("Abonos"), 30.0, ana);
    DialogoCerrarTurno d(nullptr, *db, *db->turno_abierto());
    // 100 to start + 30 handed over = 130; the remaining 50 of the sale is debt and stays out.
    EXPECT_NEAR(d.esperado, 130.0, 0.001);
    const QStringList t = textos(&d);
    EXPECT_TRUE(t.contains(QStringLiteral("+ Efectivo que dejaron las ventas a crédito")));
    EXPECT_TRUE(t.contains(QStringLiteral("$30.00")));
    d.contado->poner_valor(130.0);
    EXPECT_TRUE(d.cuadra());
}

// Every figure of the close-shift window whole on both screens and themes, with amounts of five
// digits and more in each row: a label narrower than its text shows "$11,500.0(".
class TurnoEnPantalla : public Turno, public ::testing::WithParamInterface<PantallaYTema>
{
};

TEST_P(TurnoEnPantalla, ConCifrasGrandesCadaMontoSeVeEntero)
{
    const auto [pantalla, oscuro] = GetParam();
    abrir(11500.0);
    venta_en_efectivo(118750.0);
    venta_en_efectivo(12345.0, QStringLiteral("Tarjeta"));
    venta_en_efectivo(23456.0, QStringLiteral("Transferencia"));
    const qint64 ana = db->agregar_cliente(QStringLiteral("Ana"), QStringLiteral("5512345678"));
    const qint64 credito = venta_en_efectivo(45678.0, QStringLiteral("Abonos"), 11500.0, ana);
    db->registrar_abono(credito, 11500.0, QStringLiteral("beto"));
    db->registrar_movimiento_caja(QStringLiteral("ENTRADA"), 11500.0, QStringLiteral("Cambio del banco"),
                                  QStringLiteral("beto"));
    db->registrar_movimiento_caja(QStringLiteral("SALIDA"), 98765.43, QStringLiteral("Depósito"),
                                  QStringLiteral("beto"));
    const qint64 tipo = db->agregar_tipo_recarga(QStringLiteral("Telcel"), 2.0);
    db->registrar_recarga(tipo, QStringLiteral("5511112222"), 11500.0, 120.0, QStringLiteral("beto"));

    QWidget principal;
    // The theme and the screen are set before the dialog is built as a child of this window, so
    // its sizes are worked out under both.
    principal.setStyleSheet(hoja(oscuro));
    ConPantalla con(pantalla);
    DialogoCerrarTurno d(&principal, *db, *db->turno_abierto());
    // The drawer should hold 77,604.57 after all the movements above, so the count is 66,104.02.
    // Working back from esperado keeps the shortage at exactly 11,500.55 if an amount above is
    // changed, as long as the expected sum stays larger than that.
    d.contado->poner_valor(d.esperado - 11500.55);
    EXPECT_TRUE(d.linea_diferencia->text().startsWith(QStringLiteral("Faltan $11,500.55")))
        << d.linea_diferencia->text().toStdString();
    // The loop below skips hidden labels and this test never calls show() itself, so it relies on
    // the dialog being on screen by this point.
    EXPECT_TRUE(cabe_en_pantalla(&d, pantalla));
    int montos = 0;
    for (const QLabel *l : d.findChildren<QLabel *>()) {
        // Wrapped labels are left out because their text may flow over several lines, so a width
        // below the hint does not mean a figure is cut.
        if (!l->isVisible() || !l->text().contains(u'$') || l->wordWrap())
            continue;
        ++montos;
        // The size hint is the room the full text needs; a label smaller than that would clip its
        // amount.
        EXPECT_LE(l->sizeHint().width(), l->width()) << l->text().toStdString();
        EXPECT_LE(l->sizeHint().height(), l->height()) << l->text().toStdString();
    }
    // Guards against the loop passing because it found no amounts to measure.
    EXPECT_GE(montos, 10);
}

// The empty first argument leaves the instances without a prefix; their names come from the last
// argument. Each combination runs with a fixture of its own.
INSTANTIATE_TEST_SUITE_P(, TurnoEnPantalla, pantallas_y_temas(), nombre_de_pantalla_y_tema);
