// The two counter screens: phone top-ups and bill payments.
#include "qt_ui/caja/mostrador_qt.h"

#include "database/database.h"
#include "nucleo/numeros.h"
#include "qt_ui/caja/tipos_mostrador_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/reportes/reporte_salida_qt.h"
#include "reportes/reporte.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// The object name gives style sheets something to select these labels by; the parent owns the
// label.
QLabel *etiqueta(const QString &texto, QWidget *padre)
{
    auto *l = new QLabel(texto, padre);
    l->setObjectName(QStringLiteral("etiqueta"));
    return l;
}

// A value that does not convert to a number counts as 0, so one incomplete row still gets drawn
// and sorted.
double numero_o_cero(const Fila &f, const char *clave)
{
    return a_numero(f[clave]).value_or(0.0);
}

// Builds the six history columns for both screens; they differ in the type column and in the one
// column of their own. The lambdas keep the field names as bare pointers, so callers must pass
// string literals or other text that outlives the table.
QList<Columna> columnas(const QString &tipo, const char *campo_tipo, int ancho_tipo,
                        const QString &propio, const char *campo_propio, int ancho_propio,
                        bool propio_centrado)
{
    auto texto = [](const char *c) {
        return [c](const Fila &f) { return QVariant(f.texto(QString::fromUtf8(c))); };
    };
    // Money columns carry two functions: this one gives the formatted text to show, and `valor`
    // below gives the bare number to sort by. Sorted as text, 1000 would come before 200.
    auto dinero = [](std::function<double(const Fila &)> v) {
        return [v](const Fila &f) { return QVariant(reporte::_dinero(v(f))); };
    };
    auto valor = [](std::function<double(const Fila &)> v) {
        return [v](const Fila &f) { return QVariant(v(f)); };
    };
    auto monto = [](const Fila &f) { return numero_o_cero(f, "monto"); };
    auto comision = [](const Fila &f) { return numero_o_cero(f, "comision"); };
    // The total is worked out from the row and not read from a column: an amount of 100 with a
    // commission of 5 shows 105.
    auto total = [](const Fila &f) { return numero_o_cero(f, "monto") + numero_o_cero(f, "comision"); };
    return {{.etiqueta = QStringLiteral("Fecha"), .dibujar = texto("fecha"), .ancho = 180, .centrada = true},
            {.etiqueta = tipo, .dibujar = texto(campo_tipo), .ancho = ancho_tipo},
            {.etiqueta = propio, .dibujar = texto(campo_propio), .ancho = ancho_propio,
             .centrada = propio_centrado},
            {.etiqueta = QStringLiteral("Monto"), .dibujar = dinero(monto), .ancho = 130,
             .ordenar = valor(monto), .centrada = true},
            {.etiqueta = QStringLiteral("Comisión"), .dibujar = dinero(comision), .ancho = 130,
             .ordenar = valor(comision), .centrada = true},
            {.etiqueta = QStringLiteral("Total"), .dibujar = dinero(total), .ancho = 140,
             .ordenar = valor(total), .centrada = true}};
}

} // namespace

// ---- Top-ups ------------------------------------------------------------------------------

TabRecargas::TabRecargas(Database &db, EmpleadoGetter empleado_getter, bool oscuro, QWidget *padre)
    : TabDeMostrador(
          db, std::move(empleado_getter), oscuro,
          {QStringLiteral("Recargas"), QStringLiteral("📱"),
           QStringLiteral("⚠ Esta pantalla NO hace la recarga: solo registra el cobro para que "
                          "cuadre tu caja. Haz la recarga en tu app o terminal de siempre."),
           QStringLiteral("Compañía *"), QStringLiteral("Gestionar compañías"),
           QStringLiteral("compañía"), QStringLiteral("Monto de la recarga *"),
           QStringLiteral("Registrar recarga"), QStringLiteral("recargas")},
          padre)
{
    // Has to be here and not in the base constructor: while the base is being built, virtual calls
    // do not reach this class, and its field pointers are not initialized yet.
    armar();
}

// Places the number in row 1, its confirmation in row 2 and the help text under it in row 3. The
// widgets are children of the tab, which deletes them.
void TabRecargas::_poner_campos_propios(QGridLayout *rejilla)
{
    rejilla->addWidget(etiqueta(QStringLiteral("Número de teléfono * (10 dígitos)"), this), 1, 0);
    telefono_ = new QLineEdit(this);
    // Caps what can be typed, but a shorter number or one with letters still gets in;
    // _puede_registrar rejects those.
    telefono_->setMaxLength(DIGITOS_TELEFONO);
    rejilla->addWidget(telefono_, 1, 1, 1, 2);
    rejilla->addWidget(etiqueta(QStringLiteral("Confirmar número *"), this), 2, 0);
    confirmacion_ = new QLineEdit(this);
    confirmacion_->setMaxLength(DIGITOS_TELEFONO);
    rejilla->addWidget(confirmacion_, 2, 1, 1, 2);
    auto *ayuda = new QLabel(QStringLiteral("Vuelve a escribirlo: una recarga al número equivocado "
                                            "no se puede deshacer."),
                             this);
    ayuda->setObjectName(QStringLiteral("ayuda"));
    ayuda->setWordWrap(true);
    rejilla->addWidget(ayuda, 3, 1, 1, 2);
}

QList<Columna> TabRecargas::columnas_historial()
{
    return columnas(QStringLiteral("Compañía"), "nombre_compania", 200, QStringLiteral("Teléfono"),
                    "numero_telefono", 160, true);
}

Filas TabRecargas::_listar_tipos()
{
    return db.listar_tipos_recarga();
}

Filas TabRecargas::_historial(std::optional<qint64> tipo_id)
{
    return db.listar_recargas(QString(), QString(), tipo_id);
}

// Stores the trimmed number, the same form _puede_registrar checked, so what was validated is what
// gets recorded.
void TabRecargas::_registrar_en_la_base(qint64 tipo_id, double monto, double comision)
{
    db.registrar_recarga(tipo_id, telefono_->text().trimmed(), monto, comision, usuario());
}

std::unique_ptr<DialogoTipos> TabRecargas::_abrir_gestion_de_tipos()
{
    // The dialog's callbacks hold the database by pointer, so the database must outlive the
    // dialog. The last callback wraps usuario(), which is protected and could not be called from
    // the dialog itself.
    Database *d = &db;
    return std::make_unique<DialogoTipos>(
        this, QStringLiteral("Compañías de recarga"), QStringLiteral("📱"), QStringLiteral("compañía"),
        [d] { return d->listar_tipos_recarga(); },
        [d](const QString &n, double c) { d->agregar_tipo_recarga(n, c); },
        [d](qint64 id, const QString &n, double c) { d->editar_tipo_recarga(id, n, c); },
        [d](qint64 id, const QString &u) { d->eliminar_tipo_recarga(id, u); },
        [this] { return usuario(); });
}

HojaReporte TabRecargas::_imagen_del_historial(const Filas &filas, const QString &filtro_texto)
{
    // Draws the rows it is given without querying again, so the image and its filter text match
    // what the caller selected.
    return reporte::generar_recargas_imagen(nombre_negocio(db), filtro_texto, filas_de(filas), 1150,
                                            logo_del_reporte(db));
}

// Runs the common checks first, then the number's format, then its confirmation, and stops at the
// first failure so that one message shows at a time.
bool TabRecargas::_puede_registrar()
{
    if (!TabDeMostrador::_puede_registrar())
        return false;
    const QString tel = telefono_->text().trimmed();
    // Starts from the length, so an empty field fails without entering the loop. Spaces at the
    // ends are trimmed before counting: a space followed by nine digits fills the field but leaves
    // nine characters and is rejected.
    bool solo_digitos = tel.size() == DIGITOS_TELEFONO;
    // Compares against '0' to '9' instead of using QChar::isDigit, which also accepts the digits
    // of other scripts.
    for (QChar c : tel)
        solo_digitos = solo_digitos && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!solo_digitos) {
        showerror(QStringLiteral("Revisa el número"),
                  QStringLiteral("El teléfono va a %1 dígitos, sin espacios.").arg(DIGITOS_TELEFONO), this);
        return false;
    }
    // Trimmed like the number, so a stray space at either end does not count as a difference.
    if (confirmacion_->text().trimmed() != tel) {
        showerror(QStringLiteral("Los números no coinciden"),
                  QStringLiteral("El número y su confirmación no son iguales. Revísalos: una recarga "
                                 "al número equivocado no se puede deshacer."),
                  this);
        return false;
    }
    return true;
}

// Needs a chosen type, since tipo_elegido() is dereferenced. All the values go into a single arg()
// call, which replaces the marks in one pass: a company name containing «%2» stays as written. For
// 100 plus a commission of 5, the question shows 105 first and then the two parts.
bool TabRecargas::_confirmar(double monto, double comision)
{
    return askyesno(QStringLiteral("Confirmar recarga"),
                    QStringLiteral("¿Registrar recarga de «%1» al %2 por $%3?\n(recarga $%4 + comisión $%5)"
                                   "\n\nRecuerda: esto solo registra el cobro. La recarga se hace en "
                                   "tu app o terminal de siempre.")
                        .arg(tipo_elegido()->texto(QStringLiteral("nombre")), telefono_->text().trimmed(),
                             miles(monto + comision), miles(monto), miles(comision)),
                    this);
}

// The base clears the common part and this adds both phone fields; leaving the confirmation filled
// would make the next number fail the comparison.
void TabRecargas::_limpiar()
{
    TabDeMostrador::_limpiar();
    telefono_->clear();
    confirmacion_->clear();
}

// ---- Bill payments ----------------------------------------------------------------------

TabPagosServicios::TabPagosServicios(Database &db, EmpleadoGetter empleado_getter, bool oscuro,
                                     QWidget *padre)
    : TabDeMostrador(
          db, std::move(empleado_getter), oscuro,
          {QStringLiteral("Pagos de servicios"), QStringLiteral("💳"),
           QStringLiteral("⚠ Esta pantalla NO paga el servicio: solo registra el cobro para que "
                          "cuadre tu caja. El pago se hace en tu portal o terminal de siempre."),
           QStringLiteral("Tipo de servicio *"), QStringLiteral("Gestionar tipos de servicio"),
           QStringLiteral("tipo de servicio"), QStringLiteral("Monto del recibo *"),
           QStringLiteral("Registrar pago"), QStringLiteral("pagos_servicios")},
          padre)
{
    // Same second phase as in top-ups: it runs once this class's part exists, so the hooks resolve
    // to the overrides here.
    armar();
}

// Takes one row of the grid, against three in top-ups. The label has no asterisk because the
// reference is optional.
void TabPagosServicios::_poner_campos_propios(QGridLayout *rejilla)
{
    rejilla->addWidget(etiqueta(QStringLiteral("Referencia / Cuenta del cliente"), this), 1, 0);
    referencia_ = new QLineEdit(this);
    referencia_->setPlaceholderText(QStringLiteral("La que viene en el recibo"));
    rejilla->addWidget(referencia_, 1, 1, 1, 2);
}

// The reference is left uncentred, unlike the phone number.
QList<Columna> TabPagosServicios::columnas_historial()
{
    return columnas(QStringLiteral("Servicio"), "nombre_tipo", 220, QStringLiteral("Referencia"),
                    "referencia", 200, false);
}

Filas TabPagosServicios::_listar_tipos()
{
    return db.listar_tipos_pago_servicio();
}

Filas TabPagosServicios::_historial(std::optional<qint64> tipo_id)
{
    return db.listar_pagos_servicio(QString(), QString(), tipo_id);
}

void TabPagosServicios::_registrar_en_la_base(qint64 tipo_id, double monto, double comision)
{
    // The reference is sent trimmed but otherwise unchecked: this screen does not override
    // _puede_registrar, so a blank field reaches the database as an empty text.
    db.registrar_pago_servicio(tipo_id, referencia_->text().trimmed(), monto, comision, usuario());
}

std::unique_ptr<DialogoTipos> TabPagosServicios::_abrir_gestion_de_tipos()
{
    Database *d = &db;
    // Same dialog as the companies', pointed at the service types' table functions. Each callback
    // forwards straight to the database, so an exception thrown there passes through to the
    // dialog.
    return std::make_unique<DialogoTipos>(
        this, QStringLiteral("Tipos de servicio"), QStringLiteral("💳"),
        QStringLiteral("tipo de servicio"), [d] { return d->listar_tipos_pago_servicio(); },
        [d](const QString &n, double c) { d->agregar_tipo_pago_servicio(n, c); },
        [d](qint64 id, const QString &n, double c) { d->editar_tipo_pago_servicio(id, n, c); },
        [d](qint64 id, const QString &u) { d->eliminar_tipo_pago_servicio(id, u); },
        [this] { return usuario(); });
}

HojaReporte TabPagosServicios::_imagen_del_historial(const Filas &filas, const QString &filtro_texto)
{
    return reporte::generar_pagos_servicio_imagen(nombre_negocio(db), filtro_texto, filas_de(filas),
                                                  1150, logo_del_reporte(db));
}

// Needs a chosen type, as in top-ups. The reference is not part of the question; the name, the sum
// and its two parts are.
bool TabPagosServicios::_confirmar(double monto, double comision)
{
    return askyesno(QStringLiteral("Confirmar pago"),
                    QStringLiteral("¿Registrar pago de «%1» por $%2?\n(recibo $%3 + comisión $%4)"
                                   "\n\nRecuerda: esto solo registra el cobro. El pago se hace en tu "
                                   "portal o terminal de siempre.")
                        .arg(tipo_elegido()->texto(QStringLiteral("nombre")), miles(monto + comision),
                             miles(monto), miles(comision)),
                    this);
}

// Clears the reference along with the common part, so one customer's account does not carry over
// to the next payment.
void TabPagosServicios::_limpiar()
{
    TabDeMostrador::_limpiar();
    referencia_->clear();
}
