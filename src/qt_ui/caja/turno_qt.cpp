/*
 * Opens and closes the cash shift through two modal dialogs. For the opening, DialogoAbrirTurno
 * only collects an amount; abrir_turno confirms it, stores it and decides whether to ask again.
 * For the closing, DialogoCerrarTurno calculates the cut once while it is built, keeps the
 * expected cash in `esperado`, and compares the counted field with it on each edit. cerrar() then
 * stores the count, and `cerrado` tells the caller that the store took it. The comparisons and
 * their wording come from turno_comun, so the coloured line and the closing question work from the
 * same two numbers.
 */
#include "qt_ui/caja/turno_qt.h"

#include "caja/turno_comun.h"
#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

bool abrir_turno(QWidget *padre, Database &db, const QString &usuario)
{
    // The trimming serves only this test: a name made of spaces counts as no user, while
    // db.abrir_turno receives the text as it came.
    if (usuario.trimmed().isEmpty())
        return false;
    // Built once, outside the loop, so each retry shows the same object with its field untouched.
    DialogoAbrirTurno dialogo(padre, &db);
    // A store that could not open the shift (another register holding the file) asks again with
    // the amount typed; a broken rule ends the opening.
    for (;;) {
        if (dialogo.exec() != QDialog::Accepted)
            return false;
        // Read and refused inside the dialog, which only closes on an amount that reads.
        const double monto = dialogo.monto->valor().value_or(0.0);
        // A "no" here ends the whole opening instead of going back to the amount; nothing has been
        // written at this point.
        if (!askyesno(QStringLiteral("Confirmar apertura de turno"),
                      QStringLiteral("¿Abrir turno de caja con %1?").arg(formato_dinero(monto)),
                      padre, true))
            return false;
        const QString titulo = QStringLiteral("No se pudo abrir el turno");
        try {
            // The shift and its remembered amount (the balance's starting cash) are one write.
            EscrituraAgrupada juntas(db);
            db.abrir_turno(usuario, monto);
            db.set_config(QStringLiteral("monto_caja_inicial"),
                          turno_comun::texto_monto_inicial(monto));
            // Reached only when both calls above returned. An exception from either one skips it,
            // and `juntas` is destroyed before a handler runs.
            juntas.commit();
        } catch (const ErrorValidacion &e) {
            // Has to come before the catch-all, which would otherwise take a broken rule for a
            // passing failure and keep asking.
            showerror(titulo, e.mensaje(), padre);
            return false;
        } catch (...) {
            mostrar_falla(titulo, std::current_exception(), padre);
            // Goes back to exec() on the same dialog; the way out is a successful opening, a
            // broken rule, a cancel or a "no".
            continue;
        }
        return true;
    }
}

DialogoAbrirTurno::DialogoAbrirTurno(QWidget *padre, Database *db) : DialogoConMarco(padre)
{
    Q_UNUSED(db); // the business logo is not drawn on this counter yet
    QVBoxLayout *cuerpo =
        armar_marco(QStringLiteral("💰"), QStringLiteral("Abrir turno de caja"), 440);
    cuerpo->setContentsMargins(28, 20, 28, 24);
    cuerpo->setSpacing(6);
    cuerpo->addWidget(texto_con_rol(QStringLiteral("¿Con cuánto dinero abre la caja?"),
                                    QStringLiteral("etiqueta"), this));
    monto = new CampoDinero(QStringLiteral("Monto de apertura"), this);
    monto->poner_valor(0.0);
    cuerpo->addWidget(monto);
    cuerpo->addWidget(texto_con_rol(
        QStringLiteral("Es el número contra el que se compara todo al cierre."),
        QStringLiteral("ayuda"), this));
    cuerpo->addSpacing(16);
    auto *pie = new QHBoxLayout();
    pie->addStretch();
    boton_abrir = boton_de_dialogo(QStringLiteral("Abrir turno"), QString(EXITO),
                                   QStringLiteral("white"), 34, this);
    boton_cancelar = boton_de_dialogo(QStringLiteral("Cancelar"), QString(FONDO_ALT),
                                      QString(TEXTO_BOTON_NEUTRO), 34, this);
    pie->addWidget(boton_abrir);
    pie->addWidget(boton_cancelar);
    cuerpo->addLayout(pie);
    connect(boton_abrir, &QPushButton::clicked, this, &DialogoAbrirTurno::abrir);
    connect(boton_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the amount opens the shift, as the cashier expects after typing it.
    boton_abrir->setDefault(true);
    monto->setFocus();
    // The field already shows the starting 0, so selecting it lets the first digit typed replace
    // it instead of being added to it.
    monto->selectAll();
}

void DialogoAbrirTurno::abrir()
{
    // The test is whether a number was read, not whether it is above zero: an optional holding 0.0
    // is true, so a reading of zero closes the dialog as well.
    if (leer_o_avisar(*monto, this))
        accept();
}

// Copies the shift row but keeps a reference to the database, which must outlive the dialog.
// `esperado` is not recalculated afterwards, so movements stored while the dialog is open do not
// change the amount the count is compared with.
DialogoCerrarTurno::DialogoCerrarTurno(QWidget *padre, Database &db, const Fila &turno_)
    : DialogoConMarco(padre), turno(turno_), db_(db)
{
    QVBoxLayout *cuerpo =
        armar_marco(QStringLiteral("🔒"), QStringLiteral("Cerrar turno de caja"), 520);
    cuerpo->setContentsMargins(28, 20, 28, 24);
    cuerpo->setSpacing(6);

    // Left outside any try: without the cut there is no expected amount to count against, so a
    // failure leaves the constructor and no dialog appears.
    corte = db_.calcular_corte_caja(turno.entero(QStringLiteral("id")));
    esperado = numero_de(corte, "monto_esperado");

    auto *rejilla = new QGridLayout();
    rejilla->setColumnStretch(0, 1);
    rejilla->setVerticalSpacing(4);
    int fila = 0;
    // Adds a caption and an amount in the next grid row. `fila` is captured by reference and moves
    // on with each call; the widgets added by hand below must advance it themselves, or two rows
    // would overlap.
    auto poner = [&](const QString &etiqueta, const QString &monto, const QString &estilo) {
        auto *e = new QLabel(etiqueta, this);
        auto *m = new QLabel(monto, this);
        m->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setStyleSheet(QStringLiteral("background: transparent;") + estilo);
        m->setStyleSheet(QStringLiteral("background: transparent;") + estilo);
        rejilla->addWidget(e, fila, 0);
        rejilla->addWidget(m, fila, 1);
        ++fila;
    };
    for (const turno_comun::RenglonCorte &r : turno_comun::desglose(corte))
        poner(r.etiqueta, formato_dinero(r.monto),
              r.total ? QStringLiteral("font-size: 14pt; font-weight: 600;") : QString());

    turno_comun::VentasDelTurno ventas;
    // What was sold is extra information here. A failed read becomes a line in the grid and the
    // closing can go on, because the expected cash comes from `corte`.
    try {
        ventas = turno_comun::ventas_del_turno(db_, corte);
    } catch (...) {
        rejilla->addWidget(
            texto_con_rol(QStringLiteral("No se pudo leer lo vendido en el turno: %1")
                              .arg(texto_de_la_falla(std::current_exception())),
                          QStringLiteral("ayuda"), this),
            fila++, 0, 1, 2);
    }
    ventas_totales = ventas.totales;
    ventas_no_efectivo = ventas.no_efectivo;
    // Half a cent is the threshold because these are sums of doubles: a residue such as 0.000001
    // adds no section, while a single cent, 0.01, does.
    if (ventas_no_efectivo > 0.005) {
        // An empty label takes up one row to set this section apart from the cut.
        rejilla->addWidget(new QLabel(QString(), this), fila++, 0);
        poner(QStringLiteral("Vendido en el turno (todos los métodos)"),
              formato_dinero(ventas_totales),
              QStringLiteral("color: %1;").arg(QString(TEXTO_TENUE)));
        rejilla->addWidget(
            texto_con_rol(turno_comun::nota_no_efectivo(ventas), QStringLiteral("ayuda"), this),
            fila++, 0, 1, 2);
    }
    cuerpo->addLayout(rejilla);

    cuerpo->addSpacing(12);
    cuerpo->addWidget(texto_con_rol(QStringLiteral("¿Cuánto hay contado?"),
                                    QStringLiteral("etiqueta"), this));
    contado = new CampoDinero(QStringLiteral("Dinero contado"), this);
    contado->poner_valor(0.0);
    cuerpo->addWidget(contado);
    linea_diferencia = new QLabel(this);
    cuerpo->addWidget(linea_diferencia);
    cuerpo->addSpacing(8);
    cuerpo->addWidget(texto_con_rol(QStringLiteral("Notas del cierre (opcional)"),
                                    QStringLiteral("etiqueta"), this));
    notas = new QLineEdit(this);
    cuerpo->addWidget(notas);
    cuerpo->addSpacing(18);
    auto *pie = new QHBoxLayout();
    pie->addStretch();
    boton_cerrar = boton_de_dialogo(QStringLiteral("Cerrar turno"), QString(PELIGRO),
                                    QStringLiteral("white"), 34, this);
    boton_cancelar = boton_de_dialogo(QStringLiteral("Cancelar"), QString(FONDO_ALT),
                                      QString(TEXTO_BOTON_NEUTRO), 34, this);
    pie->addWidget(boton_cerrar);
    pie->addWidget(boton_cancelar);
    cuerpo->addLayout(pie);

    connect(contado, &QLineEdit::textChanged, this, [this] { pintar_diferencia(); });
    // cerrar() also looks up who opened the shift, outside its own intentar, so the whole slot is
    // wrapped to report a failure there too.
    connect(boton_cerrar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo cerrar"), [this] { cerrar(); }));
    connect(boton_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    // The field got its 0.0 before textChanged was connected, so the first line has to be painted
    // by hand.
    pintar_diferencia();
    contado->setFocus();
}

double DialogoCerrarTurno::diferencia() const
{
    // A field that does not read counts as 0.0. With 500 expected and nothing legible typed, the
    // comparison is 0 against 500.
    return turno_comun::diferencia(contado->valor().value_or(0.0), esperado);
}

bool DialogoCerrarTurno::cuadra() const
{
    return turno_comun::cuadra(contado->valor().value_or(0.0), esperado);
}

// Runs on each keystroke, so a half-typed amount is painted as 0 without any warning; complaining
// about it is left to cerrar().
void DialogoCerrarTurno::pintar_diferencia()
{
    const turno_comun::LineaDiferencia l =
        turno_comun::linea_diferencia(contado->valor().value_or(0.0), esperado);
    linea_diferencia->setText(l.texto);
    linea_diferencia->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold; font-size: 14pt; background: transparent;")
            .arg(l.color));
}

void DialogoCerrarTurno::cerrar()
{
    // Here, unlike in the live line, an amount that does not read stops the closing instead of
    // passing as 0.
    const std::optional<double> leida = leer_o_avisar(*contado, this);
    if (!leida)
        return;
    const double cuenta = *leida;
    // The question appears only when the count is off. Answering no returns to the open dialog,
    // with count and notes as typed and nothing stored.
    if (!turno_comun::cuadra(cuenta, esperado) &&
        !askyesno(QStringLiteral("La caja no cuadra"),
                  turno_comun::pregunta_no_cuadra(cuenta, esperado,
                                                  turno_comun::quien_abrio(db_, turno)),
                  this))
        return;
    // A refused or failed write keeps the dialog open, so the cashier can try again without
    // retyping.
    if (!intentar(this, QStringLiteral("No se pudo cerrar"), [this, cuenta] {
            db_.cerrar_turno(turno.entero(QStringLiteral("id")), cuenta,
                             notas->text().trimmed());
        }))
        return;
    // Set after the write and before accept(), so whoever called exec() finds it true only for a
    // shift that was stored as closed.
    cerrado = true;
    accept();
}
