/*
 * Runs one card charge on a terminal, from sending it to writing its final word in the log.
 * cobrar_en_terminal() starts the charge, writes its pending row and opens the waiting dialog,
 * whose exec() returns once the charge is paid, refused or cancelled. The dialog works on a
 * one-shot timer: consultar() asks the provider, leer() interprets the answer, and the timer is
 * armed again while no end is found. `ocupado_` keeps requests from overlapping while the window
 * still takes events, and the endings found while waiting go through terminar(), which fills the
 * results the caller reads.
 */
#include "qt_ui/caja/cobros_qt.h"

#include "caja/cobrador_terminal.h"
#include "caja/cobros_comun.h"
#include "caja/terminal_mercadopago.h"
#include "caja/terminal_stripe.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "nucleo/paleta.h"
#include "nucleo/sin_congelar.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/dialogos_qt.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <map>

namespace {

// Texts for Mercado Pago states in which the charge is still open. Final states are handled in
// leer() before this table is consulted, and a state not listed here is shown as received.
const std::map<QString, QString> &estados_mp_texto()
{
    static const std::map<QString, QString> textos = {
        {QStringLiteral("created"), QStringLiteral("Enviado a la terminal, esperando...")},
        {QStringLiteral("at_terminal"), QStringLiteral("El cliente puede pagar ahora en la terminal...")},
        {QStringLiteral("action_required"), QStringLiteral("Esperando confirmación en la terminal...")},
    };
    return textos;
}

// The charge's final word in the log. The customer's money does not depend on it: a paid charge
// the log could not take stays paid for the sale (its row is linked when the sale is recorded),
// and the reason is kept for the cashier.
QString anotar_final(CobradorTerminal &cobrador, CobroEnTerminal &fin, const QString &detalle,
                     const std::optional<Registro> &respuesta)
{
    try {
        // The word returned here becomes `fin.estado`, so `fin.pagado` and `fin.cobro_id` must be
        // set before the call.
        return cobrador.anotar_final(fin.cobro_id, fin.pagado, detalle, respuesta);
    } catch (...) {
        fin.error = QStringLiteral("No se pudo anotar el final del cobro en el registro: ") +
                    texto_de_la_falla(std::current_exception());
        // With the row not updated, the word is chosen from the payment alone: approved when paid,
        // pending otherwise, whatever `detalle` said.
        return QString::fromLatin1(fin.pagado ? cobros_comun::ESTADO_APROBADO
                                              : cobros_comun::ESTADO_PENDIENTE);
    }
}

} // namespace

DialogoEsperandoCobro::DialogoEsperandoCobro(QWidget *padre, const QString &proveedor,
                                             const QString &credencial,
                                             const QString &identificador, double monto,
                                             EnlacePrueba enlace)
    : DialogoConMarco(padre), proveedor_(proveedor), credencial_(credencial),
      identificador_(identificador), enlace_(std::move(enlace))
{
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("💳"), QStringLiteral("Esperando pago en terminal"), 430);
    cuerpo->setContentsMargins(24, 18, 24, 20);
    subtitulo = new QLabel(QStringLiteral("Cobrando %1 en la terminal").arg(formato_dinero(monto)), this);
    subtitulo->setObjectName(QStringLiteral("subtitulo"));
    subtitulo->setAlignment(Qt::AlignCenter);
    cuerpo->addWidget(subtitulo);
    estado = new QLabel(QStringLiteral("Enviado a la terminal, esperando..."), this);
    estado->setAlignment(Qt::AlignCenter);
    estado->setWordWrap(true);
    cuerpo->addWidget(estado);
    cuerpo->addSpacing(14);
    boton_cancelar = boton_de_dialogo(QStringLiteral("Cancelar cobro"), QString(PELIGRO),
                                      QStringLiteral("white"), 34, this);
    cuerpo->addWidget(boton_cancelar, 0, Qt::AlignHCenter);
    connect(boton_cancelar, &QPushButton::clicked, this, &DialogoEsperandoCobro::reject);

    // One shot, because consultar() arms the next wait itself after each answer. With a pause of
    // 2000 ms and an answer that takes 700 ms, queries start about 2700 ms apart and never pile
    // up.
    reloj_.setSingleShot(true);
    // A coarse timer may fire 5 % early; the pauses are the provider's pace, kept exact.
    reloj_.setTimerType(Qt::PreciseTimer);
    connect(&reloj_, &QTimer::timeout, this, &DialogoEsperandoCobro::consultar);
}

void DialogoEsperandoCobro::showEvent(QShowEvent *evento)
{
    DialogoConMarco::showEvent(evento);
    // A window can be shown more than once, for example after being hidden; the flag lets just the
    // first showing start the clock. The pause is read here, so a value changed before exec()
    // already applies to the first query.
    if (!arrancado_) {
        arrancado_ = true;
        reloj_.start(ms_entre_consultas);
    }
}

bool DialogoEsperandoCobro::leer(const Registro &respuesta)
{
    if (proveedor_ == QLatin1String("stripe")) {
        // A missing `action`, or one that is not an object, is replaced by an empty object so the
        // reads below work on a valid record.
        const Registro accion = respuesta.contains("action") && respuesta["action"].is_object()
                                    ? respuesta["action"]
                                    : Registro::object();
        const QString s = texto_de(accion, "status");
        if (s == QLatin1String("succeeded")) {
            terminar(true, QString());
            return true;
        }
        if (s == QLatin1String("failed")) {
            const QString motivo = texto_de(accion, "failure_message");
            // The detail of a refused charge is never left blank: without a message from the
            // provider it is the word "failed".
            terminar(false, motivo.isEmpty() ? QStringLiteral("failed") : motivo);
            return true;
        }
        estado->setText(QStringLiteral("El cliente puede pagar ahora en el lector..."));
        return false;
    }
    // Mercado Pago gives the state at the top level of the answer, not inside an `action`. Of the
    // final words, "processed" means paid, and the other three end the wait unpaid with the word
    // itself as the detail.
    const QString s = texto_de(respuesta, "status");
    if (s == QLatin1String("processed")) {
        terminar(true, QString());
        return true;
    }
    if (s == QLatin1String("failed") || s == QLatin1String("expired") || s == QLatin1String("canceled")) {
        terminar(false, s);
        return true;
    }
    const auto it = estados_mp_texto().find(s);
    // An unknown state does not end the wait, since it says nothing certain about the money; the
    // cashier sees it as "Estado: " plus the word.
    estado->setText(it != estados_mp_texto().end() ? it->second : QStringLiteral("Estado: ") + s);
    return false;
}

void DialogoEsperandoCobro::consultar()
{
    // Events are still handled while a request runs, so this can be entered again; the check keeps
    // a second query from starting.
    if (terminado_ || ocupado_)
        return;
    ocupado_ = true;
    // The request runs off the interface thread, so it works on local copies and touches no member
    // of the dialog.
    const QString proveedor = proveedor_, credencial = credencial_, id = identificador_;
    const EnlacePrueba enlace = enlace_;
    const cobros_comun::RespuestaTerminal r = sin_congelar([=] {
        return proveedor == QLatin1String("stripe")
                   ? terminal_stripe::consultar_reader(credencial, id, enlace)
                   : terminal_mercadopago::consultar_cobro(credencial, id, enlace);
    });
    ocupado_ = false;
    if (r.ok) {
        // Stored before leer(), which may close the dialog. A failed query leaves the previous
        // good answer in place.
        respuesta_final = r.datos;
        if (leer(r.datos))
            return;
    } else {
        // A failed query says nothing about the payment, so the wait goes on, with the longer
        // pause of `ms_tras_error`.
        estado->setText(QStringLiteral("Error al consultar, reintentando..."));
    }
    // A cancellation asked for during the query is acted on here, after leer() has had its chance
    // to find the charge paid. If leer() ended the wait, the request to cancel is dropped.
    if (cancelar_luego_) {
        cancelar();
        return;
    }
    reloj_.start(r.ok ? ms_entre_consultas : ms_tras_error);
}

void DialogoEsperandoCobro::reject()
{
    // Before the end, closing the window becomes a request to cancel the charge; the base class
    // closes it directly only once the wait is over.
    if (terminado_) {
        DialogoConMarco::reject();
        return;
    }
    if (ocupado_) {
        // The answer under way may say the customer already paid: it is read first.
        cancelar_luego_ = true;
        estado->setText(QStringLiteral("Cancelando..."));
        boton_cancelar->setEnabled(false);
        return;
    }
    cancelar();
}

void DialogoEsperandoCobro::cancelar()
{
    // The timer is stopped and `ocupado_` set before the request, because events keep arriving
    // during it. A second Esc then lands in the busy branch of reject() and sends no second
    // cancellation.
    reloj_.stop();
    ocupado_ = true;
    cancelar_luego_ = false;
    boton_cancelar->setEnabled(false);
    estado->setText(QStringLiteral("Cancelando..."));
    const QString proveedor = proveedor_, credencial = credencial_, id = identificador_;
    const EnlacePrueba enlace = enlace_;
    const cobros_comun::RespuestaTerminal r = sin_congelar([=] {
        return proveedor == QLatin1String("stripe")
                   ? terminal_stripe::cancelar_accion_reader(credencial, id, enlace)
                   : terminal_mercadopago::cancelar_cobro(credencial, id, enlace);
    });
    ocupado_ = false;
    if (r.ok) {
        terminar(false, QString::fromLatin1(cobros_comun::ESTADO_CANCELADO));
        return;
    }
    showwarning(QStringLiteral("No se pudo confirmar la cancelación"),
                QStringLiteral("Se intentó cancelar el cobro, pero no se pudo confirmar con el "
                               "proveedor. Es posible que el cliente ya haya pagado justo antes de "
                               "cancelar — verifica el estado real en tu cuenta de Mercado "
                               "Pago/Stripe antes de volver a cobrar."),
                this);
    // The wait ends as unpaid even though the customer may have paid; the detail word is what
    // tells this ending apart from a confirmed cancellation.
    terminar(false, QString::fromLatin1(cobros_comun::ESTADO_CANCELACION_INCIERTA));
}

// The single way out of the wait. The results are set before done(), because done() makes exec()
// return and the caller reads them right after.
void DialogoEsperandoCobro::terminar(bool pagado, const QString &detalle)
{
    reloj_.stop();
    terminado_ = true;
    resultado = pagado;
    detalle_error = detalle;
    done(pagado ? QDialog::Accepted : QDialog::Rejected);
}

CobroEnTerminal cobrar_en_terminal(QWidget *padre, CobradorTerminal &cobrador, double total,
                                   int lineas,
                                   const std::function<void(DialogoEsperandoCobro &)> &antes_de_esperar)
{
    CobroEnTerminal fin;
    std::optional<std::pair<QString, Registro>> inicio;
    {
        // The payment dialog takes no second click while the charge is being sent.
        QPointer<QWidget> bloqueado(padre);
        // The pointer turns null if the widget is destroyed during the start, so it is checked
        // both when disabling and when enabling again.
        if (bloqueado)
            bloqueado->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Runs on every way out of this block, including the return after a failed start. The
        // block closes before the waiting dialog opens, so the cursor and the parent are back to
        // normal by then.
        const auto al_salir = qScopeGuard([&bloqueado] {
            QApplication::restoreOverrideCursor();
            if (bloqueado)
                bloqueado->setEnabled(true);
        });
        try {
            inicio = cobrador.iniciar(total, QStringLiteral("Venta de %1 producto(s)").arg(lineas));
        } catch (...) {
            // Only a failed start writes to the log before the charge exists: nothing was charged.
            fin.error = QStringLiteral("No se pudo iniciar el cobro: ") +
                        texto_de_la_falla(std::current_exception());
            fin.estado = QString::fromLatin1(cobros_comun::ESTADO_ERROR);
            return fin;
        }
    }
    // A start can also fail without an exception; the reason is then the one the collector kept.
    if (!inicio) {
        fin.error = cobrador.ultimo_error;
        fin.estado = QString::fromLatin1(cobros_comun::ESTADO_ERROR);
        return fin;
    }
    try {
        // The row is written before the wait, so the charge is on record while the customer can
        // pay. If this throws, `cobro_id` keeps its 0.
        fin.cobro_id = cobrador.anotar_pendiente(total, inicio->first, inicio->second);
    } catch (const std::exception &e) {
        // A charge the log does not hold must not be paid: it is taken back from the terminal.
        const bool cancelado = cobrador.cancelar_en_terminal(inicio->first);
        fin.error = QStringLiteral("No se pudo anotar el cobro en el registro: ") + texto_del_error(e)
                    + (cancelado ? QStringLiteral("\nEl cobro se canceló en la terminal; no se cobró nada.")
                                 : QStringLiteral("\nTampoco se pudo cancelar en la terminal: verifica el "
                                                  "estado real en tu cuenta de Mercado Pago/Stripe antes "
                                                  "de volver a cobrar."));
        // An unconfirmed cancellation gets the same word here as in the waiting dialog, so the
        // caller handles both alike.
        fin.estado = QString::fromLatin1(cancelado ? cobros_comun::ESTADO_CANCELADO
                                                   : cobros_comun::ESTADO_CANCELACION_INCIERTA);
        return fin;
    }
    if (cobrador.pagado_al_iniciar()) {
        // An earlier attempt whose answer was lost had been paid: nothing to wait for.
        fin.pagado = true;
        // There was no query, so the answer to the start is what goes into the log as the final
        // one.
        fin.estado = anotar_final(cobrador, fin, QString(), inicio->second);
        return fin;
    }
    // What the queries follow need not be the id the start returned: for Stripe it is the reader,
    // for Mercado Pago the order.
    const auto [credencial, seguido] = cobrador.credencial_y_seguimiento(inicio->first);
    DialogoEsperandoCobro espera(padre, cobrador.proveedor(), credencial, seguido, total,
                                 cobrador.enlace());
    if (antes_de_esperar)
        antes_de_esperar(espera);
    espera.exec();
    // A wait that left no result counts as unpaid. `pagado` must be set before anotar_final(),
    // which reads it.
    fin.pagado = espera.resultado.value_or(false);
    fin.estado = anotar_final(cobrador, fin, espera.detalle_error, espera.respuesta_final);
    return fin;
}
