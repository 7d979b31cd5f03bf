// The top-bar dialogs over a real shop file: alerts, notes, today's promotions and the
// open-shift question.
#include "qt_ui/comun/comun_ventana.h"
#include "qt_ui/shell/avisos_qt.h"

#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A card as the user sees it, copied out of the widgets so the tests compare plain values.
struct Tarjeta
{
    QString titulo;
    QString texto;
    bool roja;
};

// Finds the cards by object name at any depth of the dialog. Each frame named "tarjeta" must hold
// both named labels. The tests index the result, so the order in which the dialog creates its
// cards is part of what they check.
QList<Tarjeta> tarjetas_de(QWidget *dialogo)
{
    QList<Tarjeta> lista;
    for (QFrame *f : dialogo->findChildren<QFrame *>(QStringLiteral("tarjeta"))) {
        auto *titulo = f->findChild<QLabel *>(QStringLiteral("titulo_tarjeta"));
        auto *texto = f->findChild<QLabel *>(QStringLiteral("texto_tarjeta"));
        // Red is read from the style sheet: a card counts as red when its sheet contains the
        // ROJO_SUAVE colour.
        lista << Tarjeta{titulo->text(), texto->text(),
                         f->styleSheet().contains(QString(ROJO_SUAVE))};
    }
    return lista;
}

// Date in database form, counted from today: -3 is three days ago, 0 is today. Fixtures and
// expected texts both go through it, so the tests don't depend on the day they run.
QString dia(int desde_hoy)
{
    return QDate::currentDate().addDays(desde_hoy).toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

TEST(TextosDeCaducidad, PlazoYFecha)
{
    // No term gives no text. The days next to today have their own words, and the count is spelled
    // out from two days away on either side.
    const std::pair<std::optional<int>, QString> plazos[] = {
        {std::nullopt, QString()},
        {-3, QStringLiteral("caducó hace 3 días")},
        {-2, QStringLiteral("caducó hace 2 días")},
        {-1, QStringLiteral("caducó ayer")},
        {0, QStringLiteral("caduca hoy")},
        {1, QStringLiteral("caduca mañana")},
        {2, QStringLiteral("caduca en 2 días")},
    };
    // The 999 only labels a failure of the row that has no number of days.
    for (const auto &[dias, texto] : plazos)
        EXPECT_EQ(texto_de_plazo(dias), texto) << dias.value_or(999);
    // A time after the date is dropped. Text that is not a real date comes back as it was, and
    // that includes 2026-02-30, which has the right shape but names a day that does not exist.
    const std::pair<QString, QString> fechas[] = {
        {QString(), QString()},
        {QStringLiteral("2026-10-12"), QStringLiteral("12/10/2026")},
        {QStringLiteral("2026-03-05 08:30:00"), QStringLiteral("05/03/2026")},
        {QStringLiteral("pronto"), QStringLiteral("pronto")},
        {QStringLiteral("2026-02-30"), QStringLiteral("2026-02-30")},
    };
    for (const auto &[fecha, texto] : fechas)
        EXPECT_EQ(texto_de_fecha(fecha), texto) << fecha.toStdString();
}

// Adds nothing to its base; it gives these tests their own suite name, while the database and the
// product helper are inherited.
class AvisosTest : public ConVentanaPrincipal
{
protected:
};

// With expiry tracking not turned on, only the held-sales and low-stock cards exist. Both stay in
// place at zero, with a sentence saying so and no red.
TEST_F(AvisosTest, SinPendientesDosTarjetasVerdes)
{
    producto(QStringLiteral("Cuaderno"), 40, 5);
    CajaDePrueba caja(*db, {}, false);
    DialogoAlertas d(nullptr, *db, &caja);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Alertas"));
    const QList<Tarjeta> t = tarjetas_de(&d);
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0].titulo, QStringLiteral("⏸  Ventas en espera (0)"));
    EXPECT_EQ(t[0].texto, QStringLiteral("Sin ventas en espera."));
    EXPECT_EQ(t[1].titulo, QStringLiteral("📉  Stock bajo (0)"));
    EXPECT_EQ(t[1].texto, QStringLiteral("Sin productos bajo su mínimo."));
    EXPECT_FALSE(t[0].roja);
    EXPECT_FALSE(t[1].roja);
    EXPECT_EQ(d.findChild<QLabel *>(QStringLiteral("encabezado"))->text(),
              QStringLiteral("🔔  Alertas"));
}

TEST_F(AvisosTest, VentasEnEsperaYStockBajoEnRojo)
{
    producto(QStringLiteral("Lápiz"), 1, 5);
    // Stock equal to the minimum already counts as low: 3 against 3 alerts just as 1 against 5
    // does, hence the 2 in the card's title.
    producto(QStringLiteral("Goma"), 3, 3);
    CajaDePrueba caja(*db, {}, false);
    // Held sales are taken from the checkout passed to the dialog, not from the database. One has
    // a full timestamp and the other none, to cover both forms of the line.
    caja.en_espera = {venta_en_espera(QStringLiteral("2026-03-02 14:05:09")),
                      venta_en_espera(QString())};
    DialogoAlertas d(nullptr, *db, &caja);
    const QList<Tarjeta> t = tarjetas_de(&d);
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0].titulo, QStringLiteral("⏸  Ventas en espera (2)"));
    // The timestamp is cut to hour and minute, 14:05:09 becoming 14:05, and a sale without one
    // says "sin hora" instead of showing an empty gap.
    EXPECT_EQ(t[0].texto, QStringLiteral("•  14:05 — sin referencia\n•  sin hora"));
    EXPECT_TRUE(t[0].roja);
    EXPECT_EQ(t[1].titulo, QStringLiteral("📉  Stock bajo (2)"));
    EXPECT_EQ(t[1].texto, QStringLiteral("Hay 2 producto(s) bajo su mínimo. Revísalos en "
                                         "Inventario, que es donde se pueden surtir."));
    EXPECT_TRUE(t[1].roja);
    // Without the checkout, no held sale is listed.
    DialogoAlertas sin_caja(nullptr, *db);
    EXPECT_EQ(tarjetas_de(&sin_caja)[0].titulo, QStringLiteral("⏸  Ventas en espera (0)"));
}

TEST_F(AvisosTest, OncePorCaducarMuestranOchoYElResto)
{
    // Tracking is on with a window of 7 days, which adds the third card.
    db->configurar_caducidades(true, 7);
    // Eleven products, Tinta A to Tinta K, expiring from day -3 to day 7. The last falls exactly
    // on the edge of the window and still counts, or the title would say 10. Only the first has a
    // size, shown in brackets after its name.
    for (int i = 0; i < 11; ++i)
        producto(QStringLiteral("Tinta %1").arg(QChar('A' + i)), 10, 1,
                 {.caducidad = dia(i - 3), .talla = i == 0 ? QStringLiteral("Negra") : QString()});
    // Counted with nothing on the shelf: does not alert.
    producto(QStringLiteral("Pila vacía"), 0, 1, {.caducidad = dia(-5)});
    DialogoAlertas d(nullptr, *db);
    const QList<Tarjeta> t = tarjetas_de(&d);
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t[2].titulo, QStringLiteral("📅  Por caducar (11)"));
    EXPECT_TRUE(t[2].roja);
    const QStringList lineas = t[2].texto.split(QLatin1Char('\n'));
    // Eight products plus one closing line for the rest: 11 - 8 = 3.
    ASSERT_EQ(lineas.size(), 9);
    EXPECT_EQ(
        lineas[0],
        QStringLiteral("•  Tinta A (Negra): caducó hace 3 días (%1)").arg(texto_de_fecha(dia(-3))));
    // Lines run from the earliest date, so index i is the product that expires on day i - 3; here
    // 2 - 3 = -1, yesterday.
    EXPECT_EQ(lineas[2],
              QStringLiteral("•  Tinta C: caducó ayer (%1)").arg(texto_de_fecha(dia(-1))));
    EXPECT_EQ(lineas[3], QStringLiteral("•  Tinta D: caduca hoy (%1)").arg(texto_de_fecha(dia(0))));
    EXPECT_EQ(lineas[4],
              QStringLiteral("•  Tinta E: caduca mañana (%1)").arg(texto_de_fecha(dia(1))));
    EXPECT_EQ(lineas[5],
              QStringLiteral("•  Tinta F: caduca en 2 días (%1)").arg(texto_de_fecha(dia(2))));
    EXPECT_EQ(lineas[8], QStringLiteral("…y 3 más: ordena el Inventario por «Caduca» para verlos "
                                        "todos."));

    // The alerts counter agrees with the card.
    EXPECT_EQ(por_caducar_para_alertas(*db).size(), 11);
    // Turning tracking off empties the list although the dated products are still stored, and the
    // card disappears instead of showing zero.
    db->configurar_caducidades(false);
    EXPECT_TRUE(por_caducar_para_alertas(*db).isEmpty());
    DialogoAlertas apagadas(nullptr, *db);
    EXPECT_EQ(tarjetas_de(&apagadas).size(), 2);
}

// When nothing falls inside the window the card stays, unlike when tracking is off. It names the
// configured number of days: 40 days away lies outside 12.
TEST_F(AvisosTest, NadaPorCaducarDiceElPlazo)
{
    db->configurar_caducidades(true, 12);
    producto(QStringLiteral("Pegamento"), 10, 1, {.caducidad = dia(40)});
    DialogoAlertas d(nullptr, *db);
    const QList<Tarjeta> t = tarjetas_de(&d);
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t[2].titulo, QStringLiteral("📅  Por caducar (0)"));
    EXPECT_EQ(t[2].texto, QStringLiteral("Nada caduca en los próximos 12 días."));
    EXPECT_FALSE(t[2].roja);
}

// Lists that cannot be read are not shown as "nothing low, nothing expiring, no notes": the
// dialogs do not open (the window that opens them says why), and blank notes are never offered
// for saving over the real ones.
TEST_F(AvisosTest, UnaBaseCerradaNoSeMuestraComoListasVacias)
{
    // This product is below its minimum, so an empty low-stock list would be a false answer and
    // not just a blank one.
    producto(QStringLiteral("Lápiz"), 1, 5);
    db->configurar_caducidades(true, 7);
    db->close();
    // The two list functions throw, and the dialogs let the error out of their constructors, so
    // whoever opens them has to catch it.
    EXPECT_ANY_THROW(stock_bajo_para_alertas(*db));
    EXPECT_ANY_THROW(por_caducar_para_alertas(*db));
    EXPECT_ANY_THROW(DialogoAlertas(nullptr, *db));
    EXPECT_ANY_THROW(DialogoPromociones(nullptr, *db));
    EXPECT_ANY_THROW(DialogoNotas(nullptr, *db));
}

TEST_F(AvisosTest, NotasSeGuardanRecortadasYEnSuLugar)
{
    // The gap in the middle is deliberate: a note belongs to its position, and the third must load
    // into the third field.
    db->set_notas_personalizadas(
        {QStringLiteral("Surtir el viernes"), QString(), QStringLiteral("No aceptar cheques")});
    DialogoNotas d(nullptr, *db);
    ASSERT_EQ(d.campos.size(), CUANTAS_NOTAS);
    EXPECT_EQ(d.campos[0]->text(), QStringLiteral("Surtir el viernes"));
    EXPECT_EQ(d.campos[2]->text(), QStringLiteral("No aceptar cheques"));
    // Spaces alone are stored as an empty note, and outer spaces are trimmed. The emptied first
    // slot is kept in the list, otherwise the later notes would move up one place.
    d.campos[0]->setText(QStringLiteral("   "));
    d.campos[1]->setText(QStringLiteral("  Pagar la luz  "));
    d.btn_guardar->click();
    EXPECT_TRUE(d.guardado);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(db->get_notas_personalizadas(),
              (QStringList{QString(), QStringLiteral("Pagar la luz"),
                           QStringLiteral("No aceptar cheques")}));
}

TEST_F(AvisosTest, NotasQueNoSePuedenGuardarSeQuedanEnElDialogo)
{
    // In place before the click, so that it is already watching when the error box opens.
    VigilanteDeModales cajas;
    DialogoNotas d(nullptr, *db);
    d.show();
    d.campos[0]->setText(QStringLiteral("Recoger el pedido"));
    // Closed only after the dialog has loaded its notes, because the constructor itself throws on
    // a closed database.
    db->close();
    d.btn_guardar->click();
    EXPECT_EQ(cajas.titulos(), QStringList{QStringLiteral("No se pudo guardar")});
    EXPECT_FALSE(cajas.texto_de(QStringLiteral("No se pudo guardar")).isEmpty());
    // A failed save leaves the dialog open and the typed text in its field, so the user can try
    // again without losing it.
    EXPECT_FALSE(d.guardado);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.campos[0]->text(), QStringLiteral("Recoger el pedido"));
}

TEST_F(AvisosTest, PromocionesDeHoyPorTipo)
{
    // Weekdays counted from Monday = 0.
    const int hoy = QDate::currentDate().dayOfWeek() - 1;
    // Four days ahead, wrapping past Sunday, is never today. On a Saturday hoy is 5 and otro is (5
    // + 4) % 7 = 2, Wednesday.
    const int otro = (hoy + 4) % 7;
    static const char *NOMBRES[] = {"lunes",   "martes", "miércoles", "jueves",
                                    "viernes", "sábado", "domingo"};
    // The smaller index goes first because the dialog lists days in week order: 5 and 2 give
    // "Miércoles y sábado", with a capital on the first word only.
    QString dias = QStringLiteral("%1 y %2").arg(QString::fromUtf8(NOMBRES[std::min(hoy, otro)]),
                                                 QString::fromUtf8(NOMBRES[std::max(hoy, otro)]));
    dias[0] = dias[0].toUpper();

    db->agregar_promocion_dia(15, std::nullopt, QStringLiteral("TODOS"), QString(), QString(),
                              QList<int>{hoy, otro});
    // Without weekdays the promotion is valid on any day, so it is expected today.
    db->agregar_promocion_dia(std::nullopt, std::nullopt, QStringLiteral("CATEGORIA"),
                              QStringLiteral("Escritura"), QString(), std::nullopt, std::nullopt,
                              std::nullopt, QStringLiteral("2X1"));
    const qint64 goma = producto(QStringLiteral("Goma"), 10, 1);
    db->agregar_promocion_producto(goma, QStringLiteral("PORCENTAJE_PRODUCTO"), 25);
    // A price change kept by an older version without its price.
    db->conn->ejecutar(QStringLiteral("INSERT INTO promociones (tipo, producto_id, "
                                      "nombre_producto, precio_especial, activo) "
                                      "VALUES ('PRECIO_ESPECIAL', ?, 'Goma', NULL, 1)"),
                       {qlonglong(goma)});
    // The row was inserted directly through the connection, so the test commits it itself.
    db->conn->commit();
    // Not today: left out.
    db->agregar_promocion_dia(20, std::nullopt, QStringLiteral("TODOS"), QString(), QString(),
                              QList<int>{(hoy + 1) % 7});

    DialogoPromociones d(nullptr, *db);
    QStringList etiquetas;
    for (QLabel *l : d.findChildren<QLabel *>(QStringLiteral("etiqueta")))
        etiquetas << l->text();
    // Five promotions were stored; the one for tomorrow's weekday is not counted.
    EXPECT_EQ(etiquetas, QStringList{QStringLiteral("Vigentes hoy (4)")});
    const QList<Tarjeta> t = tarjetas_de(&d);
    ASSERT_EQ(t.size(), 4);
    // The number in brackets is the percentage, 0 for promotions that have none. This card comes
    // first although the day discount was stored before it.
    EXPECT_EQ(t[0].titulo, QStringLiteral("🎁  Categoría 'Escritura' (0)"));
    EXPECT_EQ(t[0].texto, QStringLiteral("2x1"));
    EXPECT_EQ(t[1].titulo, QStringLiteral("📅  Descuento del día (15)"));
    EXPECT_EQ(t[1].texto, dias + QStringLiteral(" — 15% en todos los productos"));
    EXPECT_EQ(t[2].titulo, QStringLiteral("💲  Goma (25)"));
    EXPECT_EQ(t[2].texto, QStringLiteral("25% de descuento"));
    EXPECT_EQ(t[3].titulo, QStringLiteral("🏷  Goma (0)"));
    // A NULL price is shown as zero, and the card is still listed instead of stopping the dialog.
    EXPECT_EQ(t[3].texto, QStringLiteral("Precio especial: $0.00"));
    for (const Tarjeta &c : t)
        EXPECT_FALSE(c.roja);
}

// With nothing to list, one card says so, and its title keeps the same form with a count of 0.
TEST_F(AvisosTest, SinPromocionesUnaPaloma)
{
    DialogoPromociones d(nullptr, *db);
    const QList<Tarjeta> t = tarjetas_de(&d);
    ASSERT_EQ(t.size(), 1);
    EXPECT_EQ(t[0].titulo, QStringLiteral("🕊  Sin promociones (0)"));
    EXPECT_EQ(t[0].texto, QStringLiteral("No hay promociones activas hoy."));
    EXPECT_FALSE(t[0].roja);
}

TEST(DialogoTurnoAbierto, CadaBotonDaSuEleccion)
{
    // Each row holds the button text, the choice it leaves, the dialog result (1 accepted, 0
    // rejected) and its row and column in the grid. Cancelling leaves no choice at all, so callers
    // can tell it from the other three.
    const std::tuple<QString, std::optional<QString>, int, int, int> casos[] = {
        {QStringLiteral("Cambiar y hacer corte de caja"), QStringLiteral("corte"), 1, 0, 0},
        {QStringLiteral("Solo hacer corte de caja"), QStringLiteral("solo_corte"), 1, 0, 1},
        {QStringLiteral("Solo cambiar de usuario"), QStringLiteral("cambiar"), 1, 1, 0},
        {QStringLiteral("Cancelar"), std::nullopt, 0, 1, 1},
    };
    for (const auto &[texto, eleccion, resultado, fila, columna] : casos) {
        SCOPED_TRACE(texto.toStdString());
        // A new dialog for each case, since any of the buttons closes it.
        DialogoTurnoAbierto d;
        d.show();
        auto *rejilla = d.findChild<QGridLayout *>();
        ASSERT_NE(rejilla, nullptr);
        // The button is fetched by its place and only then compared by text, so moving a button
        // fails the test as well as renaming it.
        auto *b = qobject_cast<QPushButton *>(rejilla->itemAtPosition(fila, columna)->widget());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), texto);
        b->click();
        EXPECT_EQ(d.eleccion, eleccion);
        EXPECT_EQ(d.result(), resultado);
        EXPECT_FALSE(d.isVisible());
    }
    // The window's close button is "Cancelar".
    DialogoTurnoAbierto d;
    d.show();
    d.close();
    EXPECT_EQ(d.eleccion, std::nullopt);
    EXPECT_EQ(d.result(), QDialog::Rejected);
}
