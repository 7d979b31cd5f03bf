// The review pages over a real shop file: the tickets list with its filter, footer and reprint,
// the audit trail with its cap and filters, and the cash and stock movements recorded through the
// page with their confirmations.
#include "qt_ui/reportes/administracion_qt.h"
#include "qt_ui/kit/campos_qt.h"

#include "comun/comun_ventas.h"
#include "qt_ui/comun/modales.h"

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
    QString celda(QTableView *t, int fila, int columna)
    {
        return t->model()->index(fila, columna).data().toString();
    }
    VigilanteDeModales vigilante;
    qint64 lapiz_p = 0;
    qint64 lapiz = 0;
};

TEST(DineroDeLaRevision, SignoDespuesDelPesoYComas)
{
    EXPECT_EQ(dinero(1234.5), "$1,234.50");
    EXPECT_EQ(dinero(-12.5), "$-12.50");
    EXPECT_EQ(dinero(0), "$0.00");
    EXPECT_EQ(etiqueta_metodo(""), "—");
    EXPECT_EQ(etiqueta_metodo("Tarjeta"), "Tarjeta");
}

TEST_F(Revision, TicketsFiltranSumanYConservanLaSeleccion)
{
    // 3 × 12.50 = 37.50 is charged 38 (whole pesos); 2 × 12.50 = 25.
    const qint64 v1 = db->registrar_venta({renglon(lapiz, lapiz_p, "Lápiz HB", 3, 12.5, 4.0)},
                                          "Efectivo", "María Pérez", 50.0, "ana");
    const qint64 v2 = db->registrar_venta({renglon(lapiz, lapiz_p, "Lápiz HB", 2, 12.5, 4.0)},
                                          "Tarjeta", "", std::nullopt, "beto");
    auto *t = PantallaTabla::crear<TabHistorial>(*db);
    std::unique_ptr<TabHistorial> dueno(t);
    ASSERT_EQ(t->modelo->filas.size(), 2);
    // Newest first.
    EXPECT_EQ(celda(t->tabla, 0, 0), QStringLiteral("#%1").arg(v2, 6, 10, QLatin1Char('0')));
    EXPECT_EQ(celda(t->tabla, 0, 2), "—");
    EXPECT_EQ(celda(t->tabla, 1, 2), "María Pérez");
    EXPECT_EQ(celda(t->tabla, 1, 5), "$38.00");
    EXPECT_EQ(celda(t->tabla, 1, 6), "$26.00"); // 38 − 3 × 4
    EXPECT_EQ(t->pie->text(), "2 venta(s) · $63.00");
    EXPECT_FALSE(t->boton_ticket->isEnabled());
    EXPECT_FALSE(t->boton_factura->isEnabled());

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
        t->busqueda->setText(QString::fromUtf8(c.buscado));
        EXPECT_EQ(t->modelo->filas.size(), c.cuantas) << c.buscado;
        EXPECT_EQ(t->pie->text(), QString::fromUtf8(c.pie)) << c.buscado;
    }

    t->tabla->selectRow(1);
    EXPECT_TRUE(t->boton_ticket->isEnabled());
    EXPECT_TRUE(t->boton_factura->isEnabled());
    t->refrescar();
    ASSERT_TRUE(t->fila_elegida());
    EXPECT_EQ(t->fila_elegida()->entero("id"), v1);
    EXPECT_TRUE(t->boton_ticket->isEnabled());

    // Reprint opens the ticket dialog of that sale.
    t->ver_ticket();
    EXPECT_EQ(vigilante.titulos(),
              QStringList{QStringLiteral("Ticket #%1").arg(v1, 6, 10, QLatin1Char('0'))});
    EXPECT_EQ(vigilante.vistas.value(0).clase, "DialogoTicket");
}

TEST_F(Revision, GananciaNegativaSeMuestraConElSignoTrasElPeso)
{
    const qint64 caro_p = producto("Calculadora", 10.0, 22.5);
    const qint64 caro = variante(caro_p, 5);
    db->registrar_venta({renglon(caro, caro_p, "Calculadora", 1, 10.0, 22.5)}, "Efectivo", "",
                        10.0, "ana");
    std::unique_ptr<TabHistorial> t(PantallaTabla::crear<TabHistorial>(*db));
    EXPECT_EQ(celda(t->tabla, 0, 6), "$-12.50");
}

TEST_F(Revision, AuditoriaEtiquetasTopeYFiltros)
{
    db->registrar_auditoria("ana", "ELIMINAR_CLIENTE", "clientes", 3, "Eliminó a Pepe");
    db->registrar_auditoria("ana", "DEPURAR_ARCHIVOS", "archivos", std::nullopt, "Limpieza");
    db->registrar_auditoria("beto", "", "x", std::nullopt, "");
    std::unique_ptr<TabAuditoria> t(PantallaTabla::crear<TabAuditoria>(*db));
    ASSERT_EQ(t->modelo->filas.size(), 3);
    EXPECT_EQ(celda(t->tabla, 0, 2), "—");
    EXPECT_EQ(celda(t->tabla, 0, 3), "—");
    EXPECT_EQ(celda(t->tabla, 1, 2), "DEPURAR_ARCHIVOS");
    EXPECT_EQ(celda(t->tabla, 2, 2), "Eliminar cliente");
    EXPECT_EQ(t->pie->text(), "3 movimiento(s) registrado(s).");
    EXPECT_EQ(TabAuditoria::ETIQUETAS_ACCION.size(), 31);

    // The text matches the code, not the label.
    t->busqueda->setText("eliminar");
    EXPECT_EQ(t->modelo->filas.size(), 1);
    t->busqueda->setText("Eliminar cliente");
    EXPECT_EQ(t->modelo->filas.size(), 0);
    t->busqueda->clear();

    // Moving a date with the filter off ticks it and filters at once.
    EXPECT_FALSE(t->filtrar->isChecked());
    EXPECT_EQ(t->periodo_texto(), "Todo el historial");
    t->desde->setDate(QDate::currentDate().addDays(1));
    t->hasta->setDate(QDate::currentDate().addDays(2));
    EXPECT_TRUE(t->filtrar->isChecked());
    EXPECT_EQ(t->modelo->filas.size(), 0);
    EXPECT_EQ(t->periodo_texto(), QStringLiteral("Del %1 al %2")
                                      .arg(QDate::currentDate().addDays(1).toString(Qt::ISODate),
                                           QDate::currentDate().addDays(2).toString(Qt::ISODate)));
    t->ver_todo();
    EXPECT_FALSE(t->filtrar->isChecked());
    EXPECT_EQ(t->modelo->filas.size(), 3);
}

TEST_F(Revision, AuditoriaMuestraLosQuinientosMasRecientes)
{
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
    db->registrar_auditoria("ana", "EDITAR_PRODUCTO", "productos", 1, "Cambió a ana");
    std::unique_ptr<TabAuditoria> t(PantallaTabla::crear<TabAuditoria>(*db));
    t->busqueda->setText("ana");
    t->exportar();
    ASSERT_EQ(vigilante.vistas.size(), 1);
    EXPECT_EQ(vigilante.vistas[0].clase, "DialogoReporte");
}

class Movimientos : public Revision
{
protected:
    std::unique_ptr<TabMovimientos> pagina()
    {
        return std::make_unique<TabMovimientos>(
            *db, [] { return QStringLiteral("ana"); }, false, [this] { ++avisos; });
    }
    void elegir(TabMovimientos &p, const QString &texto)
    {
        p.producto->setCurrentIndex(p.producto->findText(texto));
    }
    int avisos = 0;
};

TEST_F(Movimientos, SalidaDeCajaConfirmadaYSaldoNegativo)
{
    auto p = pagina();
    EXPECT_EQ(p->saldo->text(), "Saldo neto: $0.00");
    EXPECT_TRUE(p->saldo->styleSheet().contains(COLOR_ENTRADA));

    // A zero amount is refused before the concept is looked at; blank concept next.
    p->concepto->setText("   ");
    p->registrar_caja();
    EXPECT_EQ(vigilante.texto_de("Falta un dato"), "El monto debe ser mayor a cero.");
    p->monto->poner_valor(1234.5);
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
    p->registrar_caja();
    EXPECT_EQ(vigilante.texto_de("Confirmar movimiento de caja"),
              "Tipo: SALIDA\nMonto: $1,234.50\nConcepto: Pago de luz\n\n¿Registrarlo?");
    EXPECT_EQ(db->listar_movimientos_caja().size(), 0);

    vigilante.al_abrirse("Confirmar movimiento de caja",
                         [](QWidget *w) { VigilanteDeModales::pulsar(w, "Sí"); });
    p->registrar_caja();
    const Filas caja = db->listar_movimientos_caja();
    ASSERT_EQ(caja.size(), 1);
    EXPECT_EQ(caja[0].texto("tipo"), "SALIDA");
    EXPECT_EQ(caja[0].numero("monto"), 1234.5);
    EXPECT_EQ(caja[0].texto("empleado_usuario"), "ana");
    EXPECT_EQ(p->monto->leer(), 0.0);
    EXPECT_TRUE(p->concepto->text().isEmpty());
    EXPECT_EQ(p->saldo->text(), "Saldo neto: $-1,234.50");
    EXPECT_TRUE(p->saldo->styleSheet().contains(COLOR_SALIDA));
    EXPECT_EQ(p->modelo_caja->filas.size(), 1);
    EXPECT_EQ(p->modelo_caja->data(p->modelo_caja->index(0, 2), Qt::ForegroundRole)
                  .value<QColor>()
                  .name(),
              QString(COLOR_SALIDA));
}

TEST_F(Movimientos, SalidaDeInventarioDescuentaYAvisa)
{
    const qint64 azul_p = producto("Cuaderno", 30.0);
    db->conn->ejecutar("INSERT INTO variantes (producto_id, talla, color, stock) VALUES "
                       "(?, '', 'Azul', 4), (?, '', 'Rojo', 2)",
                       {azul_p, azul_p});
    db->conn->commit();
    const qint64 sin_cuenta_p = producto("Copias", 1.0);
    variante(sin_cuenta_p, 0, false);

    auto p = pagina();
    EXPECT_GE(p->producto->findText("Cuaderno (Azul)"), 0);
    EXPECT_GE(p->producto->findText("Cuaderno (Rojo)"), 0);
    vigilante.al_abrirse("Confirmar movimiento de inventario",
                         [](QWidget *w) { VigilanteDeModales::pulsar(w, "Sí"); });

    // Half-typed text, or text edited after choosing, is not a choice.
    p->producto->setCurrentIndex(-1);
    p->producto->setEditText("Cuader");
    p->motivo->setText("merma");
    p->registrar_inventario();
    EXPECT_EQ(vigilante.texto_de("Falta un dato"),
              "Escribe parte del nombre y elige el producto de la lista.");
    elegir(*p, "Cuaderno (Azul)");
    p->producto->setEditText("Cuaderno (Azul) x");
    vigilante.vistas.clear();
    p->registrar_inventario();
    EXPECT_EQ(vigilante.cuantas("Falta un dato"), 1);

    // A variant that counts no pieces is refused before the reason.
    elegir(*p, "Copias");
    p->motivo->clear();
    p->registrar_inventario();
    EXPECT_EQ(vigilante.cuantas("Ese producto no lleva cuenta de piezas"), 1);

    // An exit above the stock is refused by the store; nothing changes.
    elegir(*p, "Cuaderno (Rojo)");
    p->tipo_inventario->setCurrentText("SALIDA");
    p->cantidad->poner_valor(3);
    p->motivo->setText("se mojó");
    p->registrar_inventario();
    EXPECT_TRUE(vigilante.texto_de("No se pudo registrar").startsWith("Stock insuficiente"));
    EXPECT_EQ(avisos, 0);
    EXPECT_EQ(db->listar_movimientos_inventario().size(), 0);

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
    EXPECT_EQ(avisos, 1);
    EXPECT_EQ(p->cantidad->leer(), 1);
    EXPECT_TRUE(p->motivo->text().isEmpty());
    // The chooser keeps the product after the refresh.
    EXPECT_EQ(p->producto->currentText(), "Cuaderno (Rojo)");
    EXPECT_EQ(p->modelo_inventario->data(p->modelo_inventario->index(0, 1)).toString(),
              "Cuaderno (Rojo)");
}
