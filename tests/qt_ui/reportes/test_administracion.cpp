// The review pages over a real shop file: the tickets list with its filter, footer and reprint,
// the audit trail with its cap and filters, and the cash and stock movements recorded through the
// page with their confirmations.
#include "qt_ui/reportes/administracion_qt.h"
#include "qt_ui/kit/campos_qt.h"

#include "comun/comun_ventas.h"
#include "comun/tabla_ilegible.h"
#include "qt_ui/comun/modales.h"
#include "qt_ui/reportes/filtro_fechas_qt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

using namespace administracion_qt;

// Runs the review pages on a shop with two employees and one pencil variant of 100 pieces. Rows go
// in through the store's own calls or, for histories of hundreds, by SQL; the tests then read the
// page's model, cells and footer, which follow when the search, the dates or refrescar() make the
// page read again. Message boxes and dialogs pass through one watcher, which records them and can
// press a button set beforehand. The derived fixture adds the cash and stock page, with a counter
// for the page's callback.
class Revision : public ConTienda
{
protected:
    void SetUp() override
    {
        ConTienda::SetUp();
        empleado("ana", "Ana López Ruiz");
        empleado("beto", "Beto Cruz Díaz");
        lapiz_p = producto("Lápiz HB", 12.5, 4.0);
        lapiz = variante(lapiz_p, 100);
    }
    // Asks the view's own model for the display text, so row and column are those the user sees.
    QString celda(QTableView *t, int fila, int columna)
    {
        return t->model()->index(fila, columna).data().toString();
    }
    // A member, so it watches from before the first line of a test to its end. What it records
    // piles up, and a test that looks for a repeated title clears `vistas` first.
    VigilanteDeModales vigilante;
    // The product's id; `lapiz` is the id of its variant. A sale line takes both, variant first.
    qint64 lapiz_p = 0;
    qint64 lapiz = 0;
};

TEST(DineroDeLaRevision, SignoDespuesDelPesoYComas)
{
    EXPECT_EQ(formato_dinero(1234.5, EstiloDinero::MenosTrasPeso), "$1,234.50");
    EXPECT_EQ(formato_dinero(-12.5, EstiloDinero::MenosTrasPeso), "$-12.50");
    EXPECT_EQ(formato_dinero(0, EstiloDinero::MenosTrasPeso), "$0.00");
    // An empty payment method becomes a dash, while a named one passes through as it is.
    EXPECT_EQ(etiqueta_metodo(""), "—");
    EXPECT_EQ(etiqueta_metodo("Tarjeta"), "Tarjeta");
}

TEST_F(Revision, TicketsFiltranSumanYConservanLaSeleccion)
{
    // 3 × 12.50 = 37.50 is charged 38 (whole pesos); 2 × 12.50 = 25.
    const qint64 v1 = db->registrar_venta({renglon(lapiz, lapiz_p, "Lápiz HB", 3, 12.5, 4.0)},
                                          "Efectivo", "María Pérez", 50.0, "ana");
    // A card sale with no amount received and no customer; the empty customer is what shows as a
    // dash below.
    const qint64 v2 = db->registrar_venta({renglon(lapiz, lapiz_p, "Lápiz HB", 2, 12.5, 4.0)},
                                          "Tarjeta", "", std::nullopt, "beto");
    auto *t = PantallaTabla::crear<TabHistorial>(*db);
    // crear() hands back a raw pointer, so `dueno` takes ownership and `t` stays for short access.
    std::unique_ptr<TabHistorial> dueno(t);
    ASSERT_EQ(t->modelo->filas.size(), 2);
    // Newest first.
    EXPECT_EQ(celda(t->tabla, 0, 0), QStringLiteral("#%1").arg(v2, 6, 10, QLatin1Char('0')));
    EXPECT_EQ(celda(t->tabla, 0, 2), "—");
    EXPECT_EQ(celda(t->tabla, 1, 2), "María Pérez");
    EXPECT_EQ(celda(t->tabla, 1, 5), "$38.00");
    EXPECT_EQ(celda(t->tabla, 1, 6), "$26.00"); // 38 − 3 × 4
    // 38 + 25: the footer adds what was charged, not the 37.50 that the first sale's line comes
    // to.
    EXPECT_EQ(t->pie->text(), "2 venta(s) · $63.00");
    // Both actions work on a chosen sale, so they stay disabled while no row is selected.
    EXPECT_FALSE(t->boton_ticket->isEnabled());
    EXPECT_FALSE(t->boton_factura->isEnabled());

    // Each search replaces the one before: part of the payment method, the customer in capitals
    // with an accent, the employee with spaces around, a text that matches nothing and so must
    // bring the footer to zero, and the empty text, which brings both sales back.
    const struct
    {
        const char *buscado;
        int cuantas;
        const char *pie;
    } casos[] = {{"efec", 1, "1 venta(s) · $38.00"},
                 {"MARÍA", 1, "1 venta(s) · $38.00"},
                 {"  beto ", 1, "1 venta(s) · $25.00"},
                 {"nadie", 0, "0 venta(s) · $0.00"},
                 {"", 2, "2 venta(s) · $63.00"}};
    for (const auto &c : casos) {
        // Setting the text filters at once; no button or key follows.
        t->busqueda->setText(QString::fromUtf8(c.buscado));
        EXPECT_EQ(t->modelo->filas.size(), c.cuantas) << c.buscado;
        EXPECT_EQ(t->pie->text(), QString::fromUtf8(c.pie)) << c.buscado;
    }

    // Row 1 is the older sale, v1, because the newest is listed first.
    t->tabla->selectRow(1);
    EXPECT_TRUE(t->boton_ticket->isEnabled());
    EXPECT_TRUE(t->boton_factura->isEnabled());
    // A refresh reads the rows again, so the page has to find the chosen sale anew; the check is
    // made on its id, and the buttons must stay enabled with it.
    t->refrescar();
    ASSERT_TRUE(t->fila_elegida());
    EXPECT_EQ(t->fila_elegida()->entero("id"), v1);
    EXPECT_TRUE(t->boton_ticket->isEnabled());

    // Reprint opens the ticket dialog of that sale.
    t->ver_ticket();
    // arg() pads the id with zeros to six digits: sale 1 would be "Ticket #000001".
    EXPECT_EQ(vigilante.titulos(),
              QStringList{QStringLiteral("Ticket #%1").arg(v1, 6, 10, QLatin1Char('0'))});
    EXPECT_EQ(vigilante.vistas.value(0).clase, "DialogoTicket");
}

TEST_F(Revision, GananciaNegativaSeMuestraConElSignoTrasElPeso)
{
    // Priced at 10.00 with a cost of 22.50, so that selling one piece loses money.
    const qint64 caro_p = producto("Calculadora", 10.0, 22.5);
    const qint64 caro = variante(caro_p, 5);
    db->registrar_venta({renglon(caro, caro_p, "Calculadora", 1, 10.0, 22.5)}, "Efectivo", "",
                        10.0, "ana");
    std::unique_ptr<TabHistorial> t(PantallaTabla::crear<TabHistorial>(*db));
    // 10.00 charged − 22.50 of cost = −12.50.
    EXPECT_EQ(celda(t->tabla, 0, 6), "$-12.50");
}

TEST_F(Revision, AuditoriaEtiquetasTopeYFiltros)
{
    // Three shapes of record: an action that has a label, one that has none, and an empty one.
    // They are listed newest first, so the first recorded ends in row 2.
    db->registrar_auditoria("ana", "ELIMINAR_CLIENTE", "clientes", 3, "Eliminó a Pepe");
    db->registrar_auditoria("ana", "DEPURAR_ARCHIVOS", "archivos", std::nullopt, "Limpieza");
    db->registrar_auditoria("beto", "", "x", std::nullopt, "");
    std::unique_ptr<TabAuditoria> t(PantallaTabla::crear<TabAuditoria>(*db));
    ASSERT_EQ(t->modelo->filas.size(), 3);
    // Row 0 is beto's record; its empty action and empty detail both show as a dash.
    EXPECT_EQ(celda(t->tabla, 0, 2), "—");
    EXPECT_EQ(celda(t->tabla, 0, 3), "—");
    // An action without a label is shown by its raw code instead of being hidden or left blank.
    EXPECT_EQ(celda(t->tabla, 1, 2), "DEPURAR_ARCHIVOS");
    EXPECT_EQ(celda(t->tabla, 2, 2), "Eliminar cliente");
    EXPECT_EQ(t->pie->text(), "3 movimiento(s) registrado(s).");
    // Pins the size of the label table, so adding or dropping a label means changing this number
    // too.
    EXPECT_EQ(TabAuditoria::ETIQUETAS_ACCION.size(), 31);

    // The text matches the code, not the label.
    t->busqueda->setText("eliminar");
    EXPECT_EQ(t->modelo->filas.size(), 1);
    t->busqueda->setText("Eliminar cliente");
    // The code has an underscore where the label has a space, so the label's text finds nothing.
    EXPECT_EQ(t->modelo->filas.size(), 0);
    t->busqueda->clear();

    // Moving a date with the filter off ticks it and filters at once.
    EXPECT_FALSE(t->filtrar->isChecked());
    EXPECT_EQ(t->periodo_texto(), "Todo el historial");
    // Both dates lie in the future, so the records just written fall outside the range and an
    // empty table proves that the filter is at work.
    t->desde->setDate(QDate::currentDate().addDays(1));
    t->hasta->setDate(QDate::currentDate().addDays(2));
    EXPECT_TRUE(t->filtrar->isChecked());
    EXPECT_EQ(t->modelo->filas.size(), 0);
    EXPECT_EQ(t->periodo_texto(), QStringLiteral("Del %1 al %2")
                                      .arg(QDate::currentDate().addDays(1).toString(Qt::ISODate),
                                           QDate::currentDate().addDays(2).toString(Qt::ISODate)));
    // One call has to undo both effects: untick the filter and bring the rows back.
    t->ver_todo();
    EXPECT_FALSE(t->filtrar->isChecked());
    EXPECT_EQ(t->modelo->filas.size(), 3);
}

TEST_F(Revision, AuditoriaMuestraLosQuinientosMasRecientes)
{
    // One record more than the cap. The details run from "0" to "500", so "500" heads the table
    // and "0" is the one left out.
    for (int i = 0; i < 501; ++i)
        db->registrar_auditoria("ana", "EDITAR_PRODUCTO", "productos", i, QString::number(i));
    std::unique_ptr<TabAuditoria> t(PantallaTabla::crear<TabAuditoria>(*db));
    EXPECT_EQ(t->modelo->filas.size(), 500);
    EXPECT_EQ(t->pie->text(),
              "Se muestran los 500 movimientos más recientes. Usa la búsqueda para acotar.");
    EXPECT_EQ(celda(t->tabla, 0, 3), "500");
}

TEST_F(Revision, ExportarAuditoriaConBusqueda)
{
    // Employee and detail both contain "ana", so the search leaves a row to export.
    db->registrar_auditoria("ana", "EDITAR_PRODUCTO", "productos", 1, "Cambió a ana");
    std::unique_ptr<TabAuditoria> t(PantallaTabla::crear<TabAuditoria>(*db));
    t->busqueda->setText("ana");
    t->exportar();
    // Stops here if no dialog opened, since the next line indexes the list.
    ASSERT_EQ(vigilante.vistas.size(), 1);
    EXPECT_EQ(vigilante.vistas[0].clase, "DialogoReporte");
}

// Puts the cash and stock page over the same shop. `avisos` counts the page's callback: it must
// stay at 0 while a stock movement is refused and rise once when one is recorded.
class Movimientos : public Revision
{
protected:
    std::unique_ptr<TabMovimientos> pagina()
    {
        // The employee is passed as a function, not as a fixed text, and is the one stored with
        // each movement. The callback captures the fixture, so the page must not outlive it.
        return std::make_unique<TabMovimientos>(
            *db, [] { return QStringLiteral("ana"); }, false, [this] { ++avisos; });
    }
    // Types `buscado` in the product chooser, as the cashier does, and picks `texto` from it.
    void elegir(TabMovimientos &p, const QString &buscado, const QString &texto)
    {
        // The list has to be filled before a choice can be made, since the chooser starts out
        // empty.
        p.buscar_productos(buscado);
        // If the text is not in the list, findText() gives -1 and the chooser is left with no
        // selection.
        p.producto->setCurrentIndex(p.producto->findText(texto));
    }
    int avisos = 0;
};

// A history that cannot be read is said where its rows and the balance would be, never shown as
// an empty table and "$0.00".
TEST_F(Movimientos, UnaTablaIlegibleSeDiceEnLaPaginaNoComoVacia)
{
    // An entry of 120 makes the true balance differ from zero, so "$0.00" could not pass for a
    // right answer.
    db->registrar_movimiento_caja(QStringLiteral("ENTRADA"), 120.0, QStringLiteral("Cambio"),
                                  QStringLiteral("ana"));
    auto p = pagina();
    struct Caso
    {
        const char *tabla;
        // The label that must carry the message; in the second case it is the balance, not a
        // footer.
        QLabel *pie;
        QString dice;
    };
    // The cash table feeds two labels, its footer and the balance, so it appears twice, and each
    // label has to report the failure by itself.
    const QList<Caso> casos{
        {"movimientos_caja", p->pie_caja,
         QStringLiteral("No se pudo leer la lista de movimientos de caja: ")},
        {"movimientos_caja", p->saldo, QStringLiteral("No se pudo leer el saldo neto: ")},
        {"movimientos_inventario", p->pie_inventario,
         QStringLiteral("No se pudo leer la lista de movimientos de inventario: ")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tabla);
        const QString antes = c.pie->text();
        {
            // The table is unreadable only while `fuera` lives. The inner block ends before the
            // second refresh, which must find the table readable again.
            TablaIlegible fuera(db->db_name, QString::fromLatin1(c.tabla));
            p->refrescar();
            // Only the beginning is compared; what follows the colon is left open and is printed
            // if the check fails.
            EXPECT_TRUE(c.pie->text().startsWith(c.dice)) << c.pie->text().toStdString();
            EXPECT_EQ(c.pie->objectName(), QStringLiteral("aviso"));
        }
        p->refrescar();
        // The label returns to its exact earlier text, so no trace of the error stays once the
        // table can be read.
        EXPECT_EQ(c.pie->text(), antes);
    }
    EXPECT_EQ(p->saldo->text(), "Saldo neto: $120.00");
}

TEST_F(Movimientos, SalidaDeCajaConfirmadaYSaldoNegativo)
{
    auto p = pagina();
    EXPECT_EQ(p->saldo->text(), "Saldo neto: $0.00");
    // A balance of zero takes the colour of entries; only the negative one further down is seen in
    // that of exits.
    EXPECT_TRUE(p->saldo->styleSheet().contains(COLOR_ENTRADA));

    // A zero amount is refused before the concept is looked at; blank concept next.
    p->concepto->setText("   ");
    // Amount and concept are both wrong here, and the message names the amount, which fixes the
    // order of the checks.
    p->registrar_caja();
    EXPECT_EQ(vigilante.texto_de("Falta un dato"), "El monto debe ser mayor a cero.");
    p->monto->poner_valor(1234.5);
    // Both refusals share the title "Falta un dato", so the first is dropped before the second is
    // looked up.
    vigilante.vistas.clear();
    p->registrar_caja();
    EXPECT_EQ(vigilante.texto_de("Falta un dato"),
              "El concepto es obligatorio: un movimiento sin explicación no se puede cuadrar "
              "después.");

    p->tipo_caja->setCurrentText("SALIDA");
    p->concepto->setText("Pago de luz");
    // "No" records nothing.
    vigilante.al_abrirse("Confirmar movimiento de caja",
                         [](QWidget *w) { VigilanteDeModales::pulsar(w, "No"); });
    // The confirmation opens inside this call, which is why the button to press was set
    // beforehand.
    p->registrar_caja();
    EXPECT_EQ(vigilante.texto_de("Confirmar movimiento de caja"),
              "Tipo: SALIDA\nMonto: $1,234.50\nConcepto: Pago de luz\n\n¿Registrarlo?");
    EXPECT_EQ(db->listar_movimientos_caja().size(), 0);

    // Replaces the answer for the same title. Nothing is typed again: after a "No" the form still
    // holds type, amount and concept, and the next call records them.
    vigilante.al_abrirse("Confirmar movimiento de caja",
                         [](QWidget *w) { VigilanteDeModales::pulsar(w, "Sí"); });
    p->registrar_caja();
    const Filas caja = db->listar_movimientos_caja();
    ASSERT_EQ(caja.size(), 1);
    EXPECT_EQ(caja[0].texto("tipo"), "SALIDA");
    EXPECT_EQ(caja[0].numero("monto"), 1234.5);
    EXPECT_EQ(caja[0].texto("empleado_usuario"), "ana");
    // Amount and concept are cleared only once the movement is stored, ready for the next one.
    EXPECT_EQ(p->monto->leer(), 0.0);
    EXPECT_TRUE(p->concepto->text().isEmpty());
    // The one exit of 1,234.50 takes the balance from 0 to −1,234.50, with the sign after the
    // peso.
    EXPECT_EQ(p->saldo->text(), "Saldo neto: $-1,234.50");
    EXPECT_TRUE(p->saldo->styleSheet().contains(COLOR_SALIDA));
    EXPECT_EQ(p->modelo_caja->filas.size(), 1);
    // QColor::name() gives "#rrggbb" in lower case, so COLOR_SALIDA has to be written that way to
    // match.
    EXPECT_EQ(p->modelo_caja->data(p->modelo_caja->index(0, 2), Qt::ForegroundRole)
                  .value<QColor>()
                  .name(),
              QString(COLOR_SALIDA));
}

TEST_F(Movimientos, SalidaDeInventarioDescuentaYAvisa)
{
    const qint64 azul_p = producto("Cuaderno", 30.0);
    // Two colours of one product, inserted by SQL because they need a colour text; their stocks of
    // 4 and 2 set the limits used below.
    db->conn->ejecutar("INSERT INTO variantes (producto_id, talla, color, stock) VALUES "
                       "(?, '', 'Azul', 4), (?, '', 'Rojo', 2)",
                       {azul_p, azul_p});
    db->conn->commit();
    const qint64 sin_cuenta_p = producto("Copias", 1.0);
    // The `false` makes a variant that keeps no count of pieces, the one refused further down.
    variante(sin_cuenta_p, 0, false);

    auto p = pagina();
    // The chooser holds what the store finds for the typed text, never the whole catalogue.
    EXPECT_EQ(p->producto->count(), 0);
    // Capitals find "Cuaderno", and each of its variants is an entry of its own.
    p->buscar_productos("CUAD");
    EXPECT_EQ(p->producto->count(), 2);
    EXPECT_GE(p->producto->findText("Cuaderno (Azul)"), 0);
    EXPECT_GE(p->producto->findText("Cuaderno (Rojo)"), 0);
    // Filling the list must leave the typed text alone; otherwise the box would jump to a result
    // while the cashier is still typing.
    EXPECT_EQ(p->producto->currentText(), "CUAD");
    // Set ahead of the calls below, because the confirmation opens inside registrar_inventario()
    // and must find its answer ready.
    vigilante.al_abrirse("Confirmar movimiento de inventario",
                         [](QWidget *w) { VigilanteDeModales::pulsar(w, "Sí"); });

    // Half-typed text, or text edited after choosing, is not a choice.
    p->producto->setCurrentIndex(-1);
    p->producto->setEditText("Cuader");
    p->motivo->setText("merma");
    p->registrar_inventario();
    EXPECT_EQ(vigilante.texto_de("Falta un dato"),
              "Escribe parte del nombre y elige el producto de la lista.");
    elegir(*p, "cuad", "Cuaderno (Azul)");
    // setEditText() changes the text but leaves the current index on the chosen item, so the index
    // alone would still name the blue one. The page has to weigh the text as well.
    p->producto->setEditText("Cuaderno (Azul) x");
    vigilante.vistas.clear();
    p->registrar_inventario();
    EXPECT_EQ(vigilante.cuantas("Falta un dato"), 1);

    // A variant that counts no pieces is refused before the reason.
    elegir(*p, "copi", "Copias");
    // The reason is left empty on purpose: the message must be about the count of pieces, not
    // about the missing reason.
    p->motivo->clear();
    p->registrar_inventario();
    EXPECT_EQ(vigilante.cuantas("Ese producto no lleva cuenta de piezas"), 1);

    // An exit above the stock is refused by the store; nothing changes.
    elegir(*p, "cuad", "Cuaderno (Rojo)");
    p->tipo_inventario->setCurrentText("SALIDA");
    // The red one has 2 pieces, so 3 is one too many.
    p->cantidad->poner_valor(3);
    p->motivo->setText("se mojó");
    p->registrar_inventario();
    EXPECT_TRUE(vigilante.texto_de("No se pudo registrar").startsWith("Stock insuficiente"));
    EXPECT_EQ(avisos, 0);
    EXPECT_EQ(db->listar_movimientos_inventario().size(), 0);

    // Taking out exactly the 2 in stock is allowed; the limit itself is not an error.
    p->cantidad->poner_valor(2);
    vigilante.vistas.clear();
    p->registrar_inventario();
    EXPECT_EQ(vigilante.texto_de("Confirmar movimiento de inventario"),
              "Tipo: SALIDA\nProducto: Cuaderno (Rojo)\nCantidad: 2 pz\nMotivo: se mojó\n\n"
              "¿Registrarlo?");
    const Filas inv = db->listar_movimientos_inventario();
    ASSERT_EQ(inv.size(), 1);
    EXPECT_EQ(inv[0].numero("cantidad"), 2.0);
    EXPECT_EQ(inv[0].texto("empleado_usuario"), "ana");
    // One call of the callback in the whole test: the refusals before this one gave none.
    EXPECT_EQ(avisos, 1);
    // The quantity goes back to 1, not to 0 as the cash amount does.
    EXPECT_EQ(p->cantidad->leer(), 1);
    EXPECT_TRUE(p->motivo->text().isEmpty());
    // The chooser keeps the product after the refresh.
    EXPECT_EQ(p->producto->currentText(), "Cuaderno (Rojo)");
    // The history puts name and variant together in one column, written as the chooser writes
    // them.
    EXPECT_EQ(p->modelo_inventario->data(p->modelo_inventario->index(0, 1)).toString(),
              "Cuaderno (Rojo)");
}

// A sale returned whole or in part says so, and the footer adds what stayed sold.
TEST_F(Revision, TicketsMarcanLasVentasDevueltas)
{
    const qint64 tijeras_p = producto("Tijeras", 42.0, 20.0);
    const qint64 tijeras = variante(tijeras_p, 10);
    const qint64 entera = db->registrar_venta({renglon(tijeras, tijeras_p, "Tijeras", 1, 42.0, 20.0)},
                                              "Efectivo", "", 50.0, "ana");
    const qint64 parte = db->registrar_venta({renglon(lapiz, lapiz_p, "Lápiz HB", 4, 12.5, 4.0)},
                                             "Efectivo", "", 50.0, "ana");
    const qint64 intacta = db->registrar_venta({renglon(lapiz, lapiz_p, "Lápiz HB", 2, 12.5, 4.0)},
                                               "Efectivo", "", 25.0, "ana");
    // Returns `cantidad` pieces of a sale's first line at the price charged; each sale here has a
    // single line. The id of that line goes into the record, so the return is tied to the line
    // sold and not just to the product.
    const auto devolver_de = [this](qint64 venta, double cantidad) {
        const Fila l = db->obtener_venta(venta).detalle.at(0);
        Registro r = devolver(l.entero("variante_id"), l.texto("nombre_producto"), cantidad,
                              l.numero("precio_unitario"));
        r["venta_detalle_id"] = l.entero("id");
        db->registrar_devolucion(venta, {r}, "cambio", "ana");
    };
    devolver_de(entera, 1);
    devolver_de(parte, 1); // 12.50 of 50.00
    std::unique_ptr<TabHistorial> t(PantallaTabla::crear<TabHistorial>(*db));
    ASSERT_EQ(t->modelo->filas.size(), 3);
    // Looks the row up by its ticket number, so the checks do not lean on the order of the list.
    // The bound of 3 is the row count asserted above.
    const auto fila_de = [&](qint64 id) {
        for (int i = 0; i < 3; ++i)
            if (celda(t->tabla, i, 0) == QStringLiteral("#%1").arg(id, 6, 10, QLatin1Char('0')))
                return i;
        return -1;
    };
    // 42.00 sold − 42.00 returned: the cell shows what is left, with a mark saying why.
    EXPECT_EQ(celda(t->tabla, fila_de(entera), 5), "$0.00 (devuelta)");
    EXPECT_EQ(celda(t->tabla, fila_de(parte), 5), "$37.50 (dev. parcial)");
    EXPECT_EQ(celda(t->tabla, fila_de(intacta), 5), "$25.00");
    // 0.00 + 37.50 + 25.00
    EXPECT_EQ(t->pie->text(), "3 venta(s) · $62.50");
}

namespace {

// `n` rows of a history written at once, each a second newer than the one before, after one old
// row dated the 15th of January 2025 that carries `viejo` where the search looks.
void historia(Database &db, const QString &insertar, int n)
{
    // The recursive query counts i from 1 to `n`, and `insertar` is put behind it, so its SELECT
    // must read FROM n and can use i. With 500, the row i = 499 still passes i < 500 and adds the
    // last one. arg() runs on this first part only, so a percent sign in `insertar` is left alone.
    // The old row is for the caller to insert.
    db.conn->ejecutar_script(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                       "%1) ")
            .arg(n) +
        insertar);
    db.conn->commit();
}

} // namespace

TEST_F(Movimientos, CadaTablaMuestraLosQuinientosMasRecientesYBuscaEnLaTienda)
{
    // Older than the 500 rows that follow, so with 501 in all this is the one that falls off the
    // page. The stock history below gets a row like it.
    db->conn->ejecutar("INSERT INTO movimientos_caja (fecha, tipo, monto, concepto, "
                       "empleado_usuario) VALUES ('2025-01-15 10:00:00', 'SALIDA', 7.25, "
                       "'Inundación de la bodega', 'beto')");
    db->conn->ejecutar("INSERT INTO movimientos_inventario (fecha, variante_id, nombre_producto, "
                       "variante_desc, tipo, cantidad, motivo, empleado_usuario) VALUES "
                       "('2025-01-15 10:00:00', ?, 'Lápiz HB', '', 'SALIDA', 3, "
                       "'Inundación de la bodega', 'beto')",
                       {lapiz});
    // Each row is i seconds into 2026, so "Fondo 500", at 00:08:20, is the newest.
    historia(*db,
             "INSERT INTO movimientos_caja (fecha, tipo, monto, concepto, empleado_usuario) "
             "SELECT datetime('2026-01-01', '+' || i || ' seconds'), 'ENTRADA', 10, "
             "'Fondo ' || i, 'ana' FROM n",
             500);
    historia(*db,
             QStringLiteral("INSERT INTO movimientos_inventario (fecha, variante_id, "
                            "nombre_producto, variante_desc, tipo, cantidad, motivo, "
                            "empleado_usuario) SELECT datetime('2026-01-01', '+' || i || "
                            "' seconds'), %1, 'Lápiz HB', '', 'ENTRADA', 1, 'Surtido ' || i, "
                            "'ana' FROM n")
                 .arg(lapiz),
             500);
    auto p = pagina();
    const QString lleno =
        "Se muestran los 500 movimientos más recientes. Usa la búsqueda para acotar.";
    // Kept to compare after the search. Over the whole history it is 500 × 10 − 7.25 = 4,992.75,
    // which counts the exit that the table leaves out.
    const QString saldo = p->saldo->text();
    ASSERT_EQ(p->modelo_caja->filas.size(), 500);
    ASSERT_EQ(p->modelo_inventario->filas.size(), 500);
    EXPECT_EQ(p->pie_caja->text(), lleno);
    EXPECT_EQ(p->pie_inventario->text(), lleno);
    EXPECT_EQ(p->modelo_caja->filas[0].texto("concepto"), "Fondo 500");
    // Index 499 is the last row of the page, and it is the oldest of the 2026 rows; the one of
    // 2025 is not there.
    EXPECT_EQ(p->modelo_inventario->filas[499].texto("motivo"), "Surtido 1");

    // The search reaches the row older than the page, in both tables.
    p->busqueda->setText("INUNDACIÓN");
    ASSERT_EQ(p->modelo_caja->filas.size(), 1);
    ASSERT_EQ(p->modelo_inventario->filas.size(), 1);
    EXPECT_EQ(p->modelo_caja->filas[0].texto("empleado_usuario"), "beto");
    // Below the cap the footer goes back to a plain count.
    EXPECT_EQ(p->pie_caja->text(), "1 movimiento(s) registrado(s).");
    EXPECT_EQ(p->pie_inventario->text(), "1 movimiento(s) registrado(s).");
    // The balance is that of the whole history, whatever the tables show.
    EXPECT_EQ(p->saldo->text(), saldo);
    p->busqueda->clear();

    // So does the date filter; moving a date turns it on, "Ver todo" off.
    p->filtro->desde->setDate(QDate(2025, 1, 15));
    // First and last day are the same, and the rows are from 10:00, so the last day has to count
    // in full and not end at midnight.
    p->filtro->hasta->setDate(QDate(2025, 1, 15));
    EXPECT_TRUE(p->filtro->filtrar->isChecked());
    EXPECT_EQ(p->modelo_caja->filas.size(), 1);
    EXPECT_EQ(p->modelo_inventario->filas.size(), 1);
    p->filtro->ver_todo();
    EXPECT_EQ(p->modelo_caja->filas.size(), 500);
}

TEST_F(Revision, TicketsMuestranLasQuinientasMasRecientesYBuscanEnLaTienda)
{
    // The only cash sale and the oldest of 501, so it can be reached by a search but not by
    // scrolling.
    db->conn->ejecutar("INSERT INTO ventas (fecha, total, costo_total, metodo_pago, cliente, "
                       "empleado_usuario) VALUES ('2025-01-15 10:00:00', 80.5, 30, 'Efectivo', "
                       "'Zoila Ñúñez', 'beto')");
    // These sales have no detail lines; the page lists them from the sale row alone.
    historia(*db,
             "INSERT INTO ventas (fecha, total, costo_total, metodo_pago, cliente, "
             "empleado_usuario) SELECT datetime('2026-01-01', '+' || i || ' seconds'), 10, 4, "
             "'Tarjeta', 'Cliente ' || i, 'ana' FROM n",
             500);
    std::unique_ptr<TabHistorial> t(PantallaTabla::crear<TabHistorial>(*db));
    ASSERT_EQ(t->modelo->filas.size(), 500);
    EXPECT_EQ(t->pie->text(),
              "Se muestran las 500 ventas más recientes. Usa la búsqueda para acotar.");
    EXPECT_EQ(celda(t->tabla, 0, 2), "Cliente 500");
    // Upper and lower case are mixed against "Ñúñ", so both ñ and ú have to match in either case.
    t->busqueda->setText("ñúÑ");
    ASSERT_EQ(t->modelo->filas.size(), 1);
    EXPECT_EQ(celda(t->tabla, 0, 2), "Zoila Ñúñez");
    EXPECT_EQ(t->pie->text(), "1 venta(s) · $80.50");
    // The other 500 were paid with "Tarjeta", so the payment method alone singles out the old
    // sale.
    t->busqueda->setText("efectivo");
    EXPECT_EQ(t->modelo->filas.size(), 1);
    t->busqueda->setText("cliente 49");
    EXPECT_EQ(t->modelo->filas.size(), 11); // 49 and 490 to 499
}
