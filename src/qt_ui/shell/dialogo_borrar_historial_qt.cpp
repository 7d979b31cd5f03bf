/*
 * Erases the shop's operating history after showing how many rows each table holds. The
 * constructor builds the widgets and then runs contar(), which fills the count and the warnings
 * and stores total_ and turno_abierto_; revisar() turns those two and the typed word into the
 * state of the erase button, again whenever the text changes. borrar() goes forward only while
 * that button is enabled: it asks once more, writes a backup, and erases only if the backup
 * succeeded. borrado and ruta_respaldo are set after the erase and tell the caller the outcome.
 */
#include "qt_ui/shell/dialogo_borrar_historial_qt.h"

#include "qt_ui/kit/a_salvo_qt.h"
#include "database/database.h"
#include "tienda/mantenimiento_bd.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/iconos_qt.h"
#include "qt_ui/shell/mantenimiento_qt.h"
#include "qt_ui/kit/marco_dialogo_qt.h"
#include "nucleo/rutas.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Column widths in characters; a row is 26 + 1 + 6 = 33 wide. The rule above TOTAL has six dashes
// to match ANCHO_CIFRA, so change them together.
constexpr int ANCHO_ETIQUETA = 26;
constexpr int ANCHO_CIFRA = 6;

// Neither call truncates: a label over 26 characters or a figure over 6 digits is kept whole and
// pushes its row out of line. A label of 6 characters gets 20 spaces after it, and the figure 42
// gets 4 before it.
QString renglon(const QString &etiqueta, const QString &cifra)
{
    return etiqueta.leftJustified(ANCHO_ETIQUETA) + QLatin1Char(' ') +
           cifra.rightJustified(ANCHO_CIFRA);
}

} // namespace

// Tables at zero add no row, and one absent from the count reads as 0. With 12 and 3 in two tables
// and 0 in the rest, the text has two rows, the rule and TOTAL 15.
QString texto_del_conteo(const Registro &conteo)
{
    QStringList lineas;
    qint64 total = 0;
    for (const auto &[tabla, etiqueta] : mantenimiento::ETIQUETAS_HISTORIAL()) {
        const qint64 n = entero_de(conteo, a_std(tabla).c_str(), 0);
        total += n;
        if (n > 0)
            lineas.append(renglon(etiqueta, QString::number(n)));
    }
    if (total == 0)
        return QStringLiteral("No hay ningún movimiento registrado: el sistema ya está en cero.");
    lineas.append(QString(ANCHO_ETIQUETA, QLatin1Char(' ')) + QLatin1Char(' ') +
                  QStringLiteral("——————"));
    lineas.append(renglon(QStringLiteral("TOTAL"), QString::number(total)));
    return lineas.join(QLatin1Char('\n'));
}

DialogoBorrarHistorial::DialogoBorrarHistorial(QWidget *padre, Database &db,
                                               EmpleadoGetter empleado_getter,
                                               QString carpeta_respaldos)
    : DialogoConMarco(padre), db_(db), empleado_getter_(std::move(empleado_getter)),
      carpeta_respaldos_(carpeta_respaldos.isEmpty() ? rutas::RESPALDOS_DIR()
                                                     : std::move(carpeta_respaldos))
{
    setWindowTitle(QStringLiteral("Empezar de cero"));
    poner_icono_ventana(this, QStringLiteral("🧨"));
    setModal(true);
    setMinimumWidth(620);
    setStyleSheet(hoja_de(padre));

    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    auto *cabeza =
        new EncabezadoDeDialogo(QStringLiteral("🧨  Borrar el historial y empezar de cero"), this);
    cabeza->setStyleSheet(QStringLiteral("background: %1; color: white; font-size: %2pt; "
                                         "font-weight: bold; padding: 18px 24px;")
                              .arg(QString(PELIGRO))
                              .arg(PT_MEDIANA));
    capa->addWidget(cabeza);

    auto *cuerpo = new QVBoxLayout();
    cuerpo->setContentsMargins(24, 18, 24, 20);
    cuerpo->setSpacing(12);
    capa->addLayout(cuerpo);

    auto *explicacion = new QLabel(
        QStringLiteral("Se borra todo el movimiento del negocio: ventas, abonos, deudas de la "
                       "libreta, recargas, pagos de servicios, devoluciones, facturas, cobros con "
                       "terminal, turnos y movimientos de caja, movimientos de inventario y la "
                       "auditoría. Se quedan los catálogos (productos, clientes, proveedores, "
                       "empleados, servicios y promociones), las compras y la configuración."),
        this);
    explicacion->setWordWrap(true);
    cuerpo->addWidget(explicacion);

    auto *grupo_conteo = new QGroupBox(QStringLiteral("Lo que se va a borrar"), this);
    auto *capa_conteo = new QVBoxLayout(grupo_conteo);
    conteo = new QLabel(grupo_conteo);
    // The columns are aligned with spaces, so they line up only in a fixed-width font.
    conteo->setStyleSheet(
        QStringLiteral("font-family: Consolas, monospace; background: transparent;"));
    conteo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    capa_conteo->addWidget(conteo);
    cuerpo->addWidget(grupo_conteo);

    auto *grupo_stock = new QGroupBox(QStringLiteral("Inventario"), this);
    auto *capa_stock = new QVBoxLayout(grupo_stock);
    restaurar_stock =
        new QCheckBox(QStringLiteral("Devolverle al stock lo que se vendió"), grupo_stock);
    restaurar_stock->setChecked(true);
    capa_stock->addWidget(restaurar_stock);
    capa_stock->addWidget(texto_con_rol(
        QStringLiteral("Marcado, el inventario queda como si nunca se hubiera vendido nada. "
                       "Desmárcalo si el stock de hoy ya refleja lo que de verdad tienes."),
        QStringLiteral("ayuda"), grupo_stock));
    cuerpo->addWidget(grupo_stock);

    grupo_avisos = new QGroupBox(QStringLiteral("Antes de continuar"), this);
    auto *capa_avisos = new QVBoxLayout(grupo_avisos);
    avisos = texto_con_rol(QString(), QStringLiteral("aviso"), grupo_avisos);
    capa_avisos->addWidget(avisos);
    cuerpo->addWidget(grupo_avisos);

    cuerpo->addWidget(texto_con_rol(
        QStringLiteral("Escribe %1 para confirmar:").arg(mantenimiento::PALABRA_CONFIRMACION),
        QStringLiteral("etiqueta"), this));
    confirmacion = new QLineEdit(this);
    cuerpo->addWidget(confirmacion);

    // The layout already leaves 12 px between items, so 16 - 12 = 4 more gives 16 px above the
    // buttons.
    cuerpo->addSpacing(16 - cuerpo->spacing());
    auto *pie = new QHBoxLayout();
    pie->addStretch();
    boton_borrar = boton_de_dialogo(QStringLiteral("Borrar el historial"), QString(PELIGRO),
                                    QStringLiteral("white"), 36, this);
    boton_cancelar = boton_de_dialogo(QStringLiteral("Cancelar"), QString(FONDO_ALT),
                                      QString(TEXTO_BOTON_NEUTRO), 36, this);
    pie->addWidget(boton_borrar);
    pie->addWidget(boton_cancelar);
    cuerpo->addLayout(pie);

    connect(confirmacion, &QLineEdit::textChanged, this, &DialogoBorrarHistorial::revisar);
    connect(boton_borrar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo borrar"), [this] { borrar(); }));
    connect(boton_cancelar, &QPushButton::clicked, this, &QDialog::reject);

    // Runs once all the widgets exist, because it writes to the labels and ends in revisar(),
    // which reads the text field and sets the erase button, enabled by default until then.
    contar();
    confirmacion->setFocus();
}

void DialogoBorrarHistorial::contar()
{
    QStringList lineas_aviso;
    try {
        const Registro c = db_.contar_historial();
        total_ = 0;
        // Sums every entry of the count, while texto_del_conteo sums only the tables in
        // ETIQUETAS_HISTORIAL. A counted table needs a label there to appear in the listing and
        // its TOTAL as well as in total_.
        for (const auto &[tabla, n] : c.items())
            total_ += n.get<qint64>();
        conteo->setText(texto_del_conteo(c));
        turno_abierto_ = db_.turno_abierto().has_value();
        if (turno_abierto_)
            lineas_aviso.append(
                QStringLiteral("· Hay un turno de caja abierto. Ciérralo antes de borrar."));
        // Stamped invoices only warn; unlike an open shift they do not enter revisar(), so the
        // erase stays possible.
        if (const qint64 facturas = mantenimiento::facturas_timbradas(db_); facturas > 0)
            lineas_aviso.append(
                QStringLiteral("· Hay %1 factura(s) timbrada(s). Borrarlas aquí NO las cancela "
                               "ante el SAT: el SAT las sigue teniendo y tú te quedas sin tu "
                               "copia de un comprobante que estás obligado a conservar.")
                    .arg(facturas));
    } catch (const std::exception &e) {
        // Nothing is offered for erasing while the history cannot even be counted.
        total_ = 0;
        conteo->setText(
            QStringLiteral("No se pudo contar el historial:\n%1").arg(texto_del_error(e)));
    }
    avisos->setText(lineas_aviso.join(QLatin1Char('\n')));
    grupo_avisos->setVisible(!lineas_aviso.isEmpty());
    revisar();
}

void DialogoBorrarHistorial::revisar()
{
    // Surrounding spaces and lower case are accepted. Only the typed side is upper-cased, so
    // PALABRA_CONFIRMACION itself must be in capitals for the comparison to succeed.
    const bool palabra =
        confirmacion->text().trimmed().toUpper() == mantenimiento::PALABRA_CONFIRMACION;
    boton_borrar->setEnabled(palabra && total_ > 0 && !turno_abierto_);
}

void DialogoBorrarHistorial::borrar()
{
    // Relies on the state revisar() left on the button; the word, the total and the shift are not
    // tested again here.
    if (!boton_borrar->isEnabled())
        return;
    if (!askyesno(QStringLiteral("Última confirmación"),
                  QStringLiteral("Se van a borrar %1 registro(s) de movimiento.\n\nEsto no se "
                                 "puede deshacer. ¿Continuar?")
                      .arg(total_),
                  this))
        return;

    // Taken once, so the copy written, ruta_respaldo and the path shown at the end are the same
    // file.
    const QString ruta = QDir(carpeta_respaldos_).filePath(mantenimiento::nombre_antes_de_borrar());
    try {
        // mkpath also succeeds when the folder already exists. A failure is thrown to the catch
        // below so that it ends like a failed backup, with nothing erased.
        if (!QDir().mkpath(carpeta_respaldos_))
            throw std::runtime_error(QStringLiteral("No se pudo crear la carpeta %1.")
                                         .arg(carpeta_respaldos_)
                                         .toStdString());
        db_.respaldar_a(ruta);
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo respaldar"),
                  QStringLiteral("No se pudo guardar el respaldo previo, así que no se borró "
                                 "nada:\n%1")
                      .arg(texto_del_error(e)),
                  this);
        return;
    }

    // From here the backup exists. If the erase fails, borrado and ruta_respaldo keep their
    // initial values and the dialog stays open for another try. A validation error shows its own
    // message; other errors follow a general sentence.
    try {
        db_.borrar_historial(restaurar_stock->isChecked(), usuario_de(empleado_getter_));
    } catch (const ErrorValidacion &e) {
        showerror(QStringLiteral("No se pudo borrar"), e.mensaje(), this);
        return;
    } catch (const std::exception &e) {
        showerror(
            QStringLiteral("No se pudo borrar"),
            QStringLiteral("No se pudo borrar el historial:\n%1").arg(texto_del_error(e)),
            this);
        return;
    }
    // Set before accept(), which ends the dialog, so that a caller can read both as soon as it
    // closes.
    borrado = true;
    ruta_respaldo = ruta;
    showinfo(QStringLiteral("Historial borrado"),
             QStringLiteral("El sistema quedó en cero.\n\nSe guardó un respaldo previo en:\n%1")
                 .arg(ruta),
             this);
    accept();
}
