/*
 * Builds the payment history dialog, for one customer or for everybody, and keeps its table in
 * step with the filters. The filter widgets hold the state: rango() turns them into two dates,
 * pagos() reads the store and cuts the rows to those dates, and refrescar() puts the result in the
 * table and the footer. imprimir() goes through pagos() again, so the report follows the same
 * filters as the screen. A customer's debt corrections are read once, while the window is being
 * built, and the filters do not touch them. Failed reads are told apart from empty results in both
 * tables.
 */
#include "qt_ui/personas/historial_abonos_qt.h"

#include "database/database.h"
#include "database/funciones.h"
#include "nucleo/errores.h"
#include "nucleo/paleta.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/tablas_qt.h"
#include "qt_ui/reportes/reporte_salida_qt.h"
#include "reportes/reporte.h"
#include "tienda/cuentas_comun.h"
#include "tienda/historial_abonos_comun.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using cuentas::_pesos;

namespace {

// Copies a JSON record key by key into the row type that ModeloTabla draws, so the column
// functions below can look values up by the same key names.
Fila fila_de(const Registro &r)
{
    Fila f;
    for (const auto &[k, v] : r.items())
        f.poner(de_std(k), variant_de_json(v));
    return f;
}

// The key is turned into a QString once and captured by value, so the returned function does not
// depend on the pointer it was built from.
DibujoCelda campo(const char *c)
{
    return [k = QString::fromLatin1(c)](const Fila &f) -> QVariant { return f.texto(k); };
}

// Gives formatted text, which would sort wrongly: as text, 1000 comes before 200. Money columns
// therefore pair this with numero() as their sort key.
DibujoCelda dinero(const char *c)
{
    return [k = QString::fromLatin1(c)](const Fila &f) -> QVariant { return _pesos(f.numero(k)); };
}

DibujoCelda numero(const char *c)
{
    return [k = QString::fromLatin1(c)](const Fila &f) -> QVariant { return f.numero(k); };
}

// Keeps the first 16 characters, so "2024-05-01 13:45:10" is shown as "2024-05-01 13:45". The
// column sorts by the whole text, and two payments in the same minute still keep their order.
QVariant fecha_corta(const Fila &f)
{
    return f.texto(QStringLiteral("fecha")).left(16);
}

} // namespace

DialogoHistorialAbonos::DialogoHistorialAbonos(QWidget *padre, Database &db,
                                               std::function<QString()> nombre_negocio_getter,
                                               std::optional<Registro> cliente)
    : DialogoConMarco(padre), db_(db), nombre_negocio_getter_(std::move(nombre_negocio_getter)),
      cliente_(std::move(cliente))
{
    QString titulo = QStringLiteral("Historial de pagos");
    if (cliente_) {
        const QString nombre = texto_de(*cliente_, "cliente");
        titulo = QStringLiteral("Historial de %1").arg(nombre.isEmpty() ? QStringLiteral("-") : nombre);
    }
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("📜"), titulo, 1080);
    cuerpo->setContentsMargins(20, 16, 20, 18);
    cuerpo->setSpacing(8);
    resize(1120, 680);

    // The search box exists only in the window for everybody. With a customer given, busqueda is
    // not created here, which is why pagos() tests the pointer before reading it.
    if (!cliente_) {
        auto *fila = new QHBoxLayout();
        fila->addWidget(texto_con_rol(QStringLiteral("Buscar cliente:"), QStringLiteral("etiqueta"), this, false));
        busqueda = new QLineEdit(this);
        fila->addWidget(busqueda, 1);
        cuerpo->addLayout(fila);
        connect(busqueda, &QLineEdit::textChanged, this, &DialogoHistorialAbonos::refrescar);
    }
    auto *filtro = new QHBoxLayout();
    filtrar = new QCheckBox(QStringLiteral("Filtrar por fecha"), this);
    const auto fecha = [this](QWidget *padre_) {
        auto *d = new QDateEdit(QDate::currentDate(), padre_);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return d;
    };
    desde = fecha(this);
    hasta = fecha(this);
    auto *ver_todo = boton_de_dialogo(QStringLiteral("Ver todo"), QString(FONDO_ALT), QStringLiteral("black"), 32, this);
    filtro->addWidget(filtrar);
    filtro->addWidget(new QLabel(QStringLiteral("Desde:"), this));
    filtro->addWidget(desde);
    filtro->addWidget(new QLabel(QStringLiteral("Hasta:"), this));
    filtro->addWidget(hasta);
    filtro->addWidget(ver_todo);
    filtro->addStretch();
    cuerpo->addLayout(filtro);
    connect(filtrar, &QCheckBox::toggled, this, &DialogoHistorialAbonos::refrescar);
    // Touching a date means the user wants the filter. If the box is unticked, ticking it fires
    // toggled, which refreshes; calling refrescar() as well would read the store twice for one
    // change.
    const auto al_cambiar_fecha = [this] {
        if (filtrar->isChecked())
            refrescar();
        else
            filtrar->setChecked(true);
    };
    connect(desde, &QDateEdit::dateChanged, this, al_cambiar_fecha);
    connect(hasta, &QDateEdit::dateChanged, this, al_cambiar_fecha);
    // Unticking the box refreshes through its toggled signal. When it is already unticked,
    // setChecked(false) would emit nothing, so the refresh is called directly.
    connect(ver_todo, &QPushButton::clicked, this, [this] {
        if (filtrar->isChecked())
            filtrar->setChecked(false);
        else
            refrescar();
    });

    modelo = new ModeloTabla(
        {Columna{.etiqueta = QStringLiteral("Fecha"), .dibujar = fecha_corta, .ancho = 160,
                 .ordenar = campo("fecha"), .centrada = true},
         Columna{.etiqueta = QStringLiteral("Cliente"), .dibujar = campo("cliente"), .ancho = 200,
                 .ordenar = [](const Fila &f) -> QVariant { return f.texto(QStringLiteral("cliente")).toLower(); }},
         Columna{.etiqueta = QStringLiteral("Cuenta"), .dibujar = campo("cuenta"), .ancho = 130,
                 .ordenar = [](const Fila &f) -> QVariant {
                     // The sort key is the account's kind followed by its sale number, not the
                     // text shown in the cell.
                     return QVariantList{f.texto(QStringLiteral("tipo")), f.entero(QStringLiteral("venta_id"))};
                 },
                 .centrada = true},
         Columna{.etiqueta = QStringLiteral("Método"), .dibujar = campo("metodo"), .ancho = 130, .centrada = true},
         Columna{.etiqueta = QStringLiteral("Origen"), .dibujar = campo("origen"), .ancho = 140, .centrada = true},
         Columna{.etiqueta = QStringLiteral("Monto"), .dibujar = dinero("monto"), .ancho = 120,
                 .ordenar = numero("monto"), .centrada = true},
         Columna{.etiqueta = QStringLiteral("Debe (total)"), .dibujar = dinero("debe"), .ancho = 130,
                 .ordenar = numero("debe"), .centrada = true},
         Columna{.etiqueta = QStringLiteral("Resta"), .dibujar = dinero("resta"), .ancho = 120,
                 .ordenar = numero("resta"), .centrada = true},
         Columna{.etiqueta = QStringLiteral("Registró"), .dibujar = campo("registro"), .ancho = 140,
                 .centrada = true}},
        {}, {}, {}, this);
    QTableView *tabla = armar_tabla(modelo, {}, {}, true, this).tabla;
    tabla->setMinimumHeight(220);
    cuerpo->addWidget(tabla, 1);
    pie = new QLabel(this);
    QFont f = pie->font();
    f.setPointSize(PT_MEDIANA);
    f.setBold(true);
    pie->setFont(f);
    cuerpo->addWidget(pie);

    // Corrections are looked up by customer id, so this section is left out for a customer known
    // only by name. modelo_correcciones and ayuda_correcciones are not created in that case, and
    // code using them must test for null.
    if (cliente_ && !es_nulo_en(*cliente_, "cliente_id")) {
        cuerpo->addSpacing(10);
        cuerpo->addWidget(texto_con_rol(QStringLiteral("Correcciones a sus deudas"), QStringLiteral("etiqueta"), this, false));
        QList<Registro> cuentas_actuales;
        // A record without "cuentas", or with something other than a list there, counts as having
        // no current accounts instead of stopping the window from opening.
        if (cliente_->contains("cuentas") && cliente_->at("cuentas").is_array())
            for (const Registro &c : cliente_->at("cuentas"))
                cuentas_actuales << c;
        Filas correcciones;
        QString falla_correcciones;
        // Everything is caught here because a failure in this secondary table must not keep the
        // payment history itself from opening.
        try {
            for (const Registro &c : historial_abonos::filas_de_correcciones(
                     db_.listar_correcciones_deuda(entero_de(*cliente_, "cliente_id")), cuentas_actuales))
                correcciones << fila_de(c);
        } catch (...) {
            // Not "sin correcciones": the line under the table says they could not be read.
            correcciones.clear();
            falla_correcciones = QStringLiteral("⚠ No se pudo leer las correcciones: %1")
                                     .arg(texto_de_la_falla(std::current_exception()));
        }
        modelo_correcciones = new ModeloTabla(
            {Columna{.etiqueta = QStringLiteral("Fecha"), .dibujar = fecha_corta, .ancho = 140,
                     .ordenar = campo("fecha"), .centrada = true},
             Columna{.etiqueta = QStringLiteral("Deuda"), .dibujar = campo("deuda"), .ancho = 190},
             Columna{.etiqueta = QStringLiteral("Qué cambió"), .dibujar = campo("cambios"), .ancho = 300},
             Columna{.etiqueta = QStringLiteral("Debe"), .dibujar = campo("debe"), .ancho = 170, .centrada = true},
             Columna{.etiqueta = QStringLiteral("Motivo"), .dibujar = campo("motivo"), .ancho = 220},
             Columna{.etiqueta = QStringLiteral("Corrigió"), .dibujar = campo("quien"), .ancho = 150,
                     .centrada = true}},
            correcciones, {}, {}, this);
        QTableView *tabla_c = armar_tabla(modelo_correcciones, {}, {}, true, this).tabla;
        tabla_c->setMinimumHeight(110);
        cuerpo->addWidget(tabla_c);
        // The failure is tested first: after one the list is empty too, and testing emptiness
        // first would claim that there are no corrections.
        ayuda_correcciones = texto_con_rol(
            !falla_correcciones.isEmpty() ? falla_correcciones
            : correcciones.isEmpty()
                ? QStringLiteral("Sin correcciones: sus deudas siguen como se capturaron.")
                : QStringLiteral("%1 corrección(es).").arg(correcciones.size()),
            QStringLiteral("ayuda"), this);
        cuerpo->addWidget(ayuda_correcciones);
    }

    auto *botones = new QHBoxLayout();
    auto *imprimir_b = boton_de_dialogo(QStringLiteral("🖨 Imprimir / Enviar PDF"), PRIMARIO(),
                                        QStringLiteral("white"), 34, this);
    auto *cerrar = boton_de_dialogo(QStringLiteral("Cerrar"), QString(FONDO_ALT), QStringLiteral("black"), 34, this);
    botones->addWidget(imprimir_b);
    botones->addStretch();
    botones->addWidget(cerrar);
    cuerpo->addLayout(botones);
    connect(imprimir_b, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo armar el historial"), [this] { imprimir(); }));
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
    // Has to come last: refrescar() uses filtrar, both dates, modelo and pie, and it may show an
    // error box over the finished window.
    refrescar();
}

// Two empty strings mean no period at all, and periodo_texto() relies on that by testing just the
// first. The year-month-day form makes text order equal to date order.
std::pair<QString, QString> DialogoHistorialAbonos::rango() const
{
    if (!filtrar->isChecked())
        return {QString(), QString()};
    return {desde->date().toString(QStringLiteral("yyyy-MM-dd")),
            hasta->date().toString(QStringLiteral("yyyy-MM-dd"))};
}

// With the filter on, this gives for example "Periodo: 2024-01-01 a 2024-01-31"; with a customer,
// the name goes in front. Both values go into one arg() call, so a percent sign inside a
// customer's name is not taken for a placeholder.
QString DialogoHistorialAbonos::periodo_texto() const
{
    const auto [a, b] = rango();
    const QString periodo = a.isEmpty() ? QStringLiteral("Periodo: Todo el historial")
                                        : QStringLiteral("Periodo: %1 a %2").arg(a, b);
    if (!cliente_)
        return periodo;
    return QStringLiteral("Cliente: %1  ·  %2").arg(texto_de(*cliente_, "cliente"), periodo);
}

QList<Registro> DialogoHistorialAbonos::pagos()
{
    // Every payment of the accounts is read and walked first, and only then cut to the period:
    // "Resta" is the balance after each payment, whatever the period shown.
    Filas todas;
    // A customer with an id is filtered by the store. The other two cases read everything and are
    // filtered here, by exact name key or by the text in the search box.
    if (cliente_ && !es_nulo_en(*cliente_, "cliente_id")) {
        todas = db_.historial_abonos(QString(), QString(), entero_de(*cliente_, "cliente_id"));
    } else {
        const Filas leidas = db_.historial_abonos();
        const QString clave = cliente_ ? _clave_de_nombre(texto_de(*cliente_, "cliente")) : QString();
        const QString buscado = busqueda ? busqueda->text().trimmed().toLower() : QString();
        for (const Fila &p : leidas) {
            if (cliente_) {
                // For a customer without an id, rows that carry one are dropped even when the name
                // matches. Otherwise the payments of a registered customer with the same name
                // would be mixed in.
                if (!p.es_nulo(QStringLiteral("cliente_id"))
                    || _clave_de_nombre(p.texto(QStringLiteral("cliente"))) != clave)
                    continue;
            } else if (!buscado.isEmpty()
                       && !p.texto(QStringLiteral("cliente")).toLower().contains(buscado)) {
                continue;
            }
            todas << p;
        }
    }
    const auto [a, b] = rango();
    // Suppose a debt of 500 with 100 paid in January and 150 in February. Showing February alone
    // must still give a balance of 250; cutting to the period first would lose the January payment
    // and give 350.
    return historial_abonos::del_periodo(historial_abonos::filas_del_historial(todas).first, a, b);
}

// Reads again on every call and replaces all rows. On failure the table is emptied, so that rows
// from the previous filter are not taken for the answer to the new one.
void DialogoHistorialAbonos::refrescar()
{
    QList<Registro> filas;
    try {
        filas = pagos();
    } catch (...) {
        // Not "0 pago(s)": the footer says the history could not be read.
        const QString motivo = texto_de_la_falla(std::current_exception());
        modelo->poner({});
        pie->setText(QStringLiteral("⚠ No se pudo leer el historial de pagos: %1").arg(motivo));
        showerror(QStringLiteral("Historial de pagos"), motivo, this);
        return;
    }
    Filas vista;
    for (const Registro &r : filas)
        vista << fila_de(r);
    modelo->poner(vista);
    // For one customer the footer shows the balance from the record the window was opened with, so
    // it stays the same whatever the period. For everybody it is worked out from the rows being
    // shown, and it moves with the search and the dates.
    if (cliente_)
        pie->setText(QStringLiteral("%1 pago(s)  ·  Debe hoy: %2")
                         .arg(filas.size())
                         .arg(_pesos(numero_de(*cliente_, "saldo"))));
    else
        pie->setText(QStringLiteral("%1 pago(s)  ·  Total que resta de adeudo: %2")
                         .arg(filas.size())
                         .arg(_pesos(historial_abonos::pendiente_de(filas))));
}

void DialogoHistorialAbonos::imprimir()
{
    const QString negocio = nombre_negocio_getter_ ? nombre_negocio_getter_() : nombre_negocio(db_);
    HojaReporte hoja;
    try {
        // The rows are read anew and not taken from the table, so a payment recorded since the
        // last refresh is printed too. The balance is passed only for a single customer; nullopt
        // marks a report for everybody.
        hoja = reporte::generar_historial_abonos_imagen(
            negocio, periodo_texto(), filas_de(pagos()), 1150, logo_del_reporte(db_),
            cliente_ ? std::optional<double>(numero_de(*cliente_, "saldo")) : std::nullopt);
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo armar el historial"), texto_del_error(e), this);
        return;
    }
    // Whether there is a customer is passed separately from the name, because a customer's name
    // may be empty and that must not look like the history for everybody.
    mostrar_reporte(this, db_,
                    hoja,
                    historial_abonos::nombre_del_archivo(
                        cliente_ ? texto_de(*cliente_, "cliente") : QString(), cliente_.has_value(),
                        sello_de_tiempo()));
}
