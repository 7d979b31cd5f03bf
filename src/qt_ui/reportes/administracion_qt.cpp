/*
 * Supplies two searchable table screens built on PantallaTabla: the sales tickets, which can be
 * reopened or invoiced, and the audit trail, which can be filtered by date and exported. Each
 * screen gives its columns, its query, its footer text and its buttons, while the shared free
 * functions turn rows into cell text. The buttons and the date filter are created in
 * poner_botones, and tras_preparar uses them, so it has to run later. The ticket actions start
 * from the selected row and pass on its id; the export works on the rows already loaded in the
 * model.
 */
#include "qt_ui/reportes/administracion_qt.h"

#include "qt_ui/kit/a_salvo_qt.h"
#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "qt_ui/caja/ticket_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/marco_dialogo_qt.h"
#include "qt_ui/reportes/factura_qt.h"
#include "qt_ui/reportes/filtro_fechas_qt.h"
#include "qt_ui/reportes/reporte_salida_qt.h"
#include "reportes/reporte.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace administracion_qt {

// An empty method is drawn as a dash so that the cell does not look unloaded.
QString etiqueta_metodo(const QString &metodo)
{
    return metodo.isEmpty() ? QStringLiteral("—") : metodo;
}

// Profit of one sale, total minus cost: 120 sold at a cost of 80 gives 40, and a sale below cost
// gives a negative number. A row lacking either column counts as 0, so that a missing cost is not
// shown as if the whole total were profit.
double _ganancia(const Fila &venta)
{
    if (!venta.contiene(QStringLiteral("total")) || !venta.contiene(QStringLiteral("costo_total")))
        return 0.0;
    return venta.numero(QStringLiteral("total")) - venta.numero(QStringLiteral("costo_total"));
}

QString _texto_ganancia(const Fila &venta)
{
    return formato_dinero(_ganancia(venta), EstiloDinero::MenosTrasPeso);
}

// Draws what is left of a sale after returns. With a total of 100 and 30 returned, a total_neto of
// 70 is drawn with " (dev. parcial)"; with all 100 returned, the 0 left is drawn with "
// (devuelta)".
QString _texto_total(const Fila &venta)
{
    const double devuelto = venta.numero(QStringLiteral("devuelto"));
    // Half a cent is the threshold, so rounding residue in the doubles does not mark a sale as
    // returned. Written as a negated comparison, it also sends a NaN down the plain path.
    if (!(devuelto > 0.005))
        return formato_dinero(venta.numero(QStringLiteral("total")), EstiloDinero::MenosTrasPeso);
    const double queda = venta.numero(QStringLiteral("total_neto"));
    return formato_dinero(queda, EstiloDinero::MenosTrasPeso) + (queda > 0.005 ? QStringLiteral(" (dev. parcial)")
                                          : QStringLiteral(" (devuelta)"));
}

QString pie_de_movimientos(qsizetype filas)
{
    // A page that is exactly full is reported as cut, because the row count alone cannot tell
    // whether more rows exist.
    if (filas >= Database::FILAS_POR_PAGINA)
        return QStringLiteral("Se muestran los %1 movimientos más recientes. Usa la búsqueda para "
                              "acotar.")
            .arg(Database::FILAS_POR_PAGINA);
    return QStringLiteral("%1 movimiento(s) registrado(s).").arg(filas);
}

// The callback is moved into the connection and lives as long as the button, so whatever it
// captures by reference or pointer must last that long too.
QPushButton *_boton(const QString &texto, const QString &fondo, std::function<void()> al_pulsar,
                    const QString &color_texto, QWidget *padre)
{
    QPushButton *b = boton_de_dialogo(texto, fondo, color_texto, 34, padre);
    // Calling an empty std::function throws, so without a callback the button is left unconnected.
    // The lambda also drops the checked flag that clicked sends.
    if (al_pulsar)
        QObject::connect(b, &QPushButton::clicked, b, [f = std::move(al_pulsar)] { f(); });
    return b;
}

} // namespace administracion_qt

using namespace administracion_qt;

namespace {

QString o_raya(const QString &t)
{
    return t.isEmpty() ? QStringLiteral("—") : t;
}

// Builds a cell function for one column. The name is converted once and kept in the lambda, not
// converted again for each cell drawn. It is read as Latin-1, so column names should stay in plain
// ASCII.
DibujoCelda celda_texto(const char *columna)
{
    return [k = QString::fromLatin1(columna)](const Fila &f) -> QVariant { return f.texto(k); };
}

// For drawing only: an empty value becomes a dash. Sorting uses celda_bajas or celda_texto, which
// keep the empty value empty, so blanks are not ordered by the dash.
DibujoCelda celda_raya(const char *columna)
{
    return [k = QString::fromLatin1(columna)](const Fila &f) -> QVariant {
        return o_raya(f.texto(k));
    };
}

// Sort key without regard to case. Comparing raw text would put «Zoe» before «ana», since capitals
// have lower codes.
DibujoCelda celda_bajas(const char *columna)
{
    return [k = QString::fromLatin1(columna)](const Fila &f) -> QVariant {
        return f.texto(k).toLower();
    };
}

} // namespace

// ---- Tickets ---------------------------------------------------------------------------------

TabHistorial::TabHistorial(Database &db, std::function<QString()> empleado_getter, bool oscuro,
                           QWidget *parent)
    : PantallaTabla(db, std::move(empleado_getter), oscuro, parent)
{
}

QString TabHistorial::titulo() const
{
    return QStringLiteral("🧾  Tickets");
}

QString TabHistorial::ayuda_busqueda() const
{
    return QStringLiteral("(cliente, empleado, método de pago…)");
}

// Where the drawn text would sort badly, ordenar gives another key. The date sorts as plain text,
// so its order in time depends on the stored form putting the year first.
QList<Columna> TabHistorial::columnas()
{
    return {
        Columna{.etiqueta = QStringLiteral("No."),
                .dibujar = [](const Fila &f) -> QVariant {
                    // Pads with zeros to six digits: 42 becomes #000042. Longer ids are not cut,
                    // and the column sorts by the number itself, so its order holds past six
                    // digits.
                    return QStringLiteral("#%1").arg(f.entero(QStringLiteral("id")), 6, 10,
                                                     QLatin1Char('0'));
                },
                .ancho = 110,
                .ordenar = [](const Fila &f) -> QVariant { return f.entero(QStringLiteral("id")); },
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Fecha"),
                .dibujar = celda_texto("fecha"),
                .ancho = 180,
                .ordenar = celda_texto("fecha"),
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Cliente"),
                .dibujar = celda_raya("cliente"),
                .ancho = 220,
                .ordenar = celda_bajas("cliente")},
        Columna{.etiqueta = QStringLiteral("Atendió"),
                .dibujar = celda_raya("empleado_usuario"),
                .ancho = 150,
                .ordenar = celda_bajas("empleado_usuario"),
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Método"),
                .dibujar = [](const Fila &f) -> QVariant {
                    return etiqueta_metodo(f.texto(QStringLiteral("metodo_pago")));
                },
                .ancho = 160,
                .ordenar = celda_texto("metodo_pago"),
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Total"),
                .dibujar = [](const Fila &f) -> QVariant { return _texto_total(f); },
                .ancho = 130,
                .ordenar = [](const Fila &f) -> QVariant {
                    // Sorts by what remains after returns, in line with the amount _texto_total
                    // draws, and falls back to total when the row has no total_neto.
                    return f.numero(QStringLiteral("total_neto"), f.numero(QStringLiteral("total")));
                },
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Ganancia"),
                .dibujar = [](const Fila &f) -> QVariant { return _texto_ganancia(f); },
                .ancho = 130,
                .ordenar = [](const Fila &f) -> QVariant { return _ganancia(f); },
                .centrada = true},
    };
}

// The limit is the same constant that texto_pie compares against. If the two differed, the footer
// could give a partial sum as if it were complete.
Filas TabHistorial::buscar(const QString &texto)
{
    return db.historial_ventas(QString(), QString(), texto, Database::FILAS_POR_PAGINA);
}

QString TabHistorial::texto_pie(const Filas &filas)
{
    // A full page gets no sum, because the money of one page could be taken for the money of all
    // the matching sales.
    if (filas.size() >= Database::FILAS_POR_PAGINA)
        return QStringLiteral("Se muestran las %1 ventas más recientes. Usa la búsqueda para "
                              "acotar.")
            .arg(Database::FILAS_POR_PAGINA);
    // Adds net amounts: a sale of 100 and one of 80 with 30 returned, whose total_neto is 50, give
    // 150.
    double suma = 0.0;
    for (const Fila &f : filas)
        suma += f.numero(QStringLiteral("total_neto"), f.numero(QStringLiteral("total")));
    // The footer text already carries the peso sign, so the amount is formatted without it.
    const QString monto = formato_dinero(suma, EstiloDinero::SinPeso);
    return QStringLiteral("%1 venta(s) · $%2").arg(filas.size()).arg(monto);
}

// Sets boton_ticket and boton_factura, which al_cambiar_seleccion uses without checking for null.
// Both actions run through a_salvo, each with its own error title.
void TabHistorial::poner_botones(QHBoxLayout *barra_)
{
    boton_ticket = boton(QStringLiteral("Ver / Reimprimir ticket"), PRIMARIO());
    boton_factura = boton(QStringLiteral("🧾 Generar factura"), PRIMARIO_OSCURO());
    connect(boton_ticket, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo abrir el ticket"), [this] { ver_ticket(); }));
    connect(boton_factura, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo facturar"), [this] { facturar(); }));
    poner_botones_en_la_barra(barra_, {boton_ticket, boton_factura}, pantalla_estrecha());
}

void TabHistorial::tras_preparar()
{
    // A view gets a new selection model each time a model is set on it, so this connection is made
    // once the table is in place. Setting another model later would leave it listening to the old
    // one.
    connect(tabla->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TabHistorial::al_cambiar_seleccion);
    // No signal has come yet, so the starting state of the buttons is set by hand.
    al_cambiar_seleccion();
}

void TabHistorial::refrescar()
{
    // Resetting a model clears the selection without emitting selectionChanged, so the buttons are
    // brought up to date by hand after the reload. Otherwise they could stay enabled with no row
    // chosen.
    PantallaTabla::refrescar();
    // A refresh may arrive before poner_botones has created the buttons, and al_cambiar_seleccion
    // would then use null pointers.
    if (boton_ticket)
        al_cambiar_seleccion();
}

void TabHistorial::al_cambiar_seleccion()
{
    const bool hay = fila_elegida().has_value();
    boton_ticket->setEnabled(hay);
    boton_factura->setEnabled(hay);
    // The footer is rewritten only when the list was read. After a failed read, a count of the
    // rows in the model would pass for a real result.
    if (lista_leida())
        pie->setText(texto_pie(modelo->filas));
}

void TabHistorial::al_doble_clic()
{
    // Needs no check of its own, since ver_ticket returns when no row is selected.
    ver_ticket();
}

// Uses only the id of the selected row and reads the sale again with its detail lines, because the
// row may be older than the database.
void TabHistorial::ver_ticket()
{
    const auto elegida = fila_elegida();
    if (!elegida)
        return;
    const VentaConDetalle leida = db.obtener_venta(elegida->entero(QStringLiteral("id")));
    // The sale may have gone since the list was loaded. This test must come before leida.venta is
    // dereferenced below.
    if (!leida.venta) {
        showerror(QStringLiteral("Ticket"), QStringLiteral("Esa venta ya no existe."), this);
        return;
    }
    DialogoTicket dialogo(this, db, *leida.venta, leida.detalle);
    // exec blocks until the dialog closes, so leida outlives every use the dialog makes of it.
    dialogo.exec();
}

// ---- Audit -----------------------------------------------------------------------------------

const QMap<QString, QString> TabAuditoria::ETIQUETAS_ACCION{
    {QStringLiteral("EDITAR_PRODUCTO"), QStringLiteral("Editar producto")},
    {QStringLiteral("ELIMINAR_PRODUCTO"), QStringLiteral("Eliminar producto")},
    {QStringLiteral("EDITAR_VARIANTE"), QStringLiteral("Editar código, color y existencias")},
    {QStringLiteral("ELIMINAR_VARIANTE"), QStringLiteral("Eliminar código de barras")},
    {QStringLiteral("ELIMINAR_TIPO_RECARGA"), QStringLiteral("Eliminar compañía de recarga")},
    {QStringLiteral("ELIMINAR_TIPO_PAGO_SERVICIO"), QStringLiteral("Eliminar tipo de servicio")},
    {QStringLiteral("AGREGAR_PROMOCION"), QStringLiteral("Agregar promoción")},
    {QStringLiteral("AGREGAR_PAQUETE"), QStringLiteral("Armar paquete")},
    {QStringLiteral("EDITAR_PAQUETE"), QStringLiteral("Editar paquete")},
    {QStringLiteral("ELIMINAR_PAQUETE"), QStringLiteral("Eliminar paquete")},
    {QStringLiteral("ELIMINAR_PROMOCION"), QStringLiteral("Eliminar promoción")},
    {QStringLiteral("EDITAR_EMPLEADO"), QStringLiteral("Editar empleado")},
    {QStringLiteral("ELIMINAR_EMPLEADO"), QStringLiteral("Eliminar empleado")},
    {QStringLiteral("ELIMINAR_EMPLEADO_PERMANENTE"),
     QStringLiteral("Eliminar empleado (permanente)")},
    {QStringLiteral("EDITAR_PERMISOS"), QStringLiteral("Editar permisos de cajero")},
    {QStringLiteral("ELIMINAR_CLIENTE"), QStringLiteral("Eliminar cliente")},
    {QStringLiteral("REACTIVAR_CLIENTE"), QStringLiteral("Reactivar cliente")},
    {QStringLiteral("EDITAR_CLIENTE"), QStringLiteral("Corregir contacto del cliente")},
    {QStringLiteral("EDITAR_CLIENTE_APP"), QStringLiteral("Corregir cliente desde la app")},
    {QStringLiteral("APP_MOVIL"), QStringLiteral("Desde Velostra Móvil")},
    {QStringLiteral("EDITAR_DEUDA_ANTERIOR"), QStringLiteral("Corregir deuda anterior")},
    {QStringLiteral("ELIMINAR_DEUDA_ANTERIOR"), QStringLiteral("Quitar deuda anterior")},
    {QStringLiteral("ELIMINAR_PROVEEDOR"), QStringLiteral("Eliminar proveedor")},
    {QStringLiteral("ELIMINAR_LISTA_COMPRA"), QStringLiteral("Eliminar lista de compra")},
    {QStringLiteral("IMPORTAR_MENU"), QStringLiteral("Importar menú desde un archivo")},
    {QStringLiteral("ELIMINAR_RESPALDO"), QStringLiteral("Eliminar respaldo")},
    {QStringLiteral("ELIMINAR_AUDITORIA_ANTIGUA"), QStringLiteral("Eliminar auditoría antigua")},
    {QStringLiteral("OPTIMIZAR_BD"), QStringLiteral("Optimizar base de datos")},
    {QStringLiteral("BORRAR_HISTORIAL"), QStringLiteral("Borrar historial (empezar de cero)")},
    {QStringLiteral("FALTANTE_CAJA"), QStringLiteral("Faltante en el corte de caja")},
    {QStringLiteral("ACTUALIZAR_ESTADO_PEDIDO"),
     QStringLiteral("Actualizar estado de pedido especial")},
};

TabAuditoria::TabAuditoria(Database &db, std::function<QString()> empleado_getter, bool oscuro,
                           QWidget *parent)
    : PantallaTabla(db, std::move(empleado_getter), oscuro, parent)
{
}

QString TabAuditoria::titulo() const
{
    return QStringLiteral("🔍  Auditoría");
}

QString TabAuditoria::ayuda_busqueda() const
{
    return QStringLiteral("(empleado, acción o detalle)");
}

// Turns the stored action code into its label: EDITAR_EMPLEADO reads «Editar empleado». A code
// absent from ETIQUETAS_ACCION is shown as it is, so a new action still appears before it has a
// label.
QString TabAuditoria::etiqueta_de(const Fila &registro)
{
    const QString codigo = registro.texto(QStringLiteral("accion"));
    if (codigo.isEmpty())
        return QStringLiteral("—");
    return ETIQUETAS_ACCION.value(codigo, codigo);
}

// The action sorts by its label in lower case and not by its code, so the order agrees with what
// is read on screen.
QList<Columna> TabAuditoria::columnas()
{
    return {
        Columna{.etiqueta = QStringLiteral("Fecha"),
                .dibujar = celda_texto("fecha"),
                .ancho = 180,
                .ordenar = celda_texto("fecha"),
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Empleado"),
                .dibujar = celda_raya("empleado_usuario"),
                .ancho = 180,
                .ordenar = celda_bajas("empleado_usuario"),
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Acción"),
                .dibujar = [](const Fila &f) -> QVariant { return etiqueta_de(f); },
                .ancho = 240,
                .ordenar = [](const Fila &f) -> QVariant { return etiqueta_de(f).toLower(); },
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Detalle"),
                .dibujar = celda_raya("detalle"),
                .ancho = 520,
                .ordenar = celda_bajas("detalle")},
    };
}

// Creates the filter and the export button. The members desde, hasta, filtrar and boton_ver_todo
// are shortcuts to the filter's own widgets, not copies.
void TabAuditoria::poner_botones(QHBoxLayout *barra_)
{
    // The range opens one month back from today, so older entries appear only after the dates are
    // changed or the whole history is asked for.
    filtro_ = new FiltroDeFechas(this, QDate::currentDate().addMonths(-1));
    filtrar = filtro_->filtrar;
    desde = filtro_->desde;
    hasta = filtro_->hasta;
    boton_ver_todo = filtro_->boton_ver_todo;
    connect(filtro_, &FiltroDeFechas::cambio, this, [this] { refrescar(); });
    boton_exportar = boton(QStringLiteral("📄 Exportar"), PRIMARIO());
    connect(boton_exportar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo exportar"), [this] { exportar(); }));

    // The filter takes a row of its own under the search field and the export stays beside the
    // search, so both rows fit a small screen.
    barra_->addWidget(boton_exportar);
    // This layout has no parent yet; tras_preparar gives it its place and with it an owner.
    fila_filtro_ = new QHBoxLayout;
    filtro_->poner_en(fila_filtro_);
    fila_filtro_->addStretch(1);
}

void TabAuditoria::tras_preparar()
{
    // The parent of a nested layout is the layout that holds it, and the new row goes in right
    // below the bar. If the bar hangs directly from a widget the cast gives null, and the row is
    // added inside the bar instead, so it is placed either way.
    if (auto *cuerpo = qobject_cast<QBoxLayout *>(barra->parent()))
        cuerpo->insertLayout(cuerpo->indexOf(barra) + 1, fila_filtro_);
    else
        barra->addLayout(fila_filtro_);
}

void TabAuditoria::ver_todo()
{
    // Needs the filter that poner_botones creates; unlike rango and periodo_texto it has no
    // fallback without one.
    filtro_->ver_todo();
}

std::pair<QString, QString> TabAuditoria::rango() const
{
    // Before the filter exists the range is a pair of empty texts, and periodo_texto below
    // describes that same state as the whole history.
    return filtro_ ? filtro_->rango() : std::pair<QString, QString>{};
}

QString TabAuditoria::periodo_texto() const
{
    return filtro_ ? filtro_->periodo_texto() : QStringLiteral("Todo el historial");
}

Filas TabAuditoria::buscar(const QString &texto)
{
    // The dates come from the filter at each call, so a refresh after a date change needs no other
    // step.
    const auto [d, h] = rango();
    return db.listar_auditoria(d, h, texto.trimmed());
}

QString TabAuditoria::texto_pie(const Filas &filas)
{
    return pie_de_movimientos(filas.size());
}

// Exports the rows the model holds, without querying again. The period and the search text go
// along as a heading, so the sheet tells how its rows were chosen.
void TabAuditoria::exportar()
{
    QString filtro = periodo_texto();
    const QString buscado = busqueda->text().trimmed();
    if (!buscado.isEmpty())
        filtro += QStringLiteral("  |  Búsqueda: \"%1\"").arg(buscado);
    HojaReporte hoja;
    // Building the sheet has its own error title. On failure the method returns here, so that an
    // unfilled hoja never reaches mostrar_reporte.
    try {
        hoja = reporte::generar_auditoria_imagen(nombre_negocio(db), filtro, filas_de(modelo->filas),
                                        ETIQUETAS_ACCION, 1150, logo_del_reporte(db));
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo armar el reporte"), texto_del_error(e),
                  this);
        return;
    }
    mostrar_reporte(this, db, hoja, QStringLiteral("auditoria_") + sello_de_tiempo() +
                                        QStringLiteral(".pdf"));
}

// Hands the dialog the id of the sale and the getter, not a name read beforehand, so the dialog
// can ask for the employee when it needs to.
void TabHistorial::facturar()
{
    const auto elegida = fila_elegida();
    if (!elegida)
        return;
    DialogoGenerarFactura dialogo(this, db, elegida->entero(QStringLiteral("id")), empleado_getter);
    dialogo.exec();
    // The result of exec is ignored, so the list reloads after a cancelled invoice too. The reload
    // also updates the buttons, through this class's refrescar.
    refrescar();
}
