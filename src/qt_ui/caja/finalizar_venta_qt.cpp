/*
 * Gathers what a sale needs before it is recorded and keeps the figures on screen in step with the
 * choices. The cart, the customer text and the method feed recalcular(), which prices the cart and
 * stores the total and the discount that confirmar() later works with. A card sale can first pass
 * through cobrar_en_terminal(), whose approval stays in the dialog's fields until the sale is
 * stored or the total moves away from the charged amount. confirmar() then checks, asks, records,
 * links the charge and accepts, in that order, while reject() asks first when a paid charge has no
 * sale yet.
 */
#include "qt_ui/caja/finalizar_venta_qt.h"

#include "caja/cobros_comun.h"
#include "caja/pago_comun.h"
#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/paleta.h"
#include "qt_ui/caja/cliente_rapido_qt.h"
#include "qt_ui/caja/turno_qt.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

DialogoFinalizarVenta::DialogoFinalizarVenta(QWidget *padre, Database &db, const Carrito &carrito_,
                                             EmpleadoGetter empleado_getter)
    : DialogoConMarco(padre), carrito(carrito_), db_(db),
      empleado_getter_(std::move(empleado_getter))
{
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("💰"), QStringLiteral("Finalizar venta"), 880);
    cuerpo->setContentsMargins(24, 14, 24, 16);
    cuerpo->setSpacing(8);

    // The plain sum without discounts: 2 at 15.50 and 1 at 10.00 give 41.00. It is also the
    // provisional total, until al_cambiar_metodo() at the end of the constructor prices the cart
    // through recalcular().
    for (const Registro &r : carrito)
        subtotal += numero_de(r, "cantidad") * numero_de(r, "precio_unitario");
    total = subtotal;

    linea_total = new QLabel(this);
    linea_total->setAlignment(Qt::AlignCenter);
    linea_total->setStyleSheet(
        QStringLiteral("font-size: 30pt; font-weight: bold; background: transparent;"));
    linea_ahorro = new QLabel(this);
    linea_ahorro->setAlignment(Qt::AlignCenter);
    linea_ahorro->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(QString(EXITO)));
    cuerpo->addWidget(linea_total);
    cuerpo->addWidget(linea_ahorro);

    // Each call appends one row to the dialog, so the order of the calls is the order on screen.
    // The caption comes back through the reference because its text, width and visibility are
    // changed later; a null button leaves the row with caption and field alone.
    auto fila = [&](QLabel *&etiqueta, const QString &texto, QWidget *campo, QWidget *boton) {
        auto *h = new QHBoxLayout();
        etiqueta = texto_con_rol(texto, QStringLiteral("etiqueta"), this, false);
        etiqueta->setMinimumWidth(260);
        h->addWidget(etiqueta);
        h->addWidget(campo, 1);
        if (boton)
            h->addWidget(boton);
        cuerpo->addLayout(h);
    };
    caja_cliente = new QComboBox(this);
    caja_cliente->setEditable(true);
    caja_cliente->setMinimumHeight(34);
    boton_nuevo = boton_de_dialogo(QStringLiteral("+ Nuevo"), PRIMARIO(), QStringLiteral("white"),
                                   34, this);
    fila(etiqueta_cliente, QStringLiteral("Cliente (opcional)"), caja_cliente, boton_nuevo);

    // Filled before its signal is connected: al_cambiar_metodo() touches the amount field and the
    // change line, which do not exist yet at this point.
    caja_metodo = new QComboBox(this);
    caja_metodo->addItems(METODOS_PAGO);
    caja_metodo->setMinimumHeight(34);
    boton_terminal = boton_de_dialogo(QStringLiteral("💳 Cobrar en terminal"), PRIMARIO(),
                                      QStringLiteral("white"), 34, this);
    QLabel *etiqueta_metodo = nullptr;
    fila(etiqueta_metodo, QStringLiteral("Método de pago"), caja_metodo, boton_terminal);

    estado_terminal = new QLabel(this);
    estado_terminal->setWordWrap(true);
    cuerpo->addWidget(estado_terminal);
    falla_al_leer = new QLabel(this);
    falla_al_leer->setWordWrap(true);
    falla_al_leer->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(QString(PELIGRO)));
    falla_al_leer->hide();
    cuerpo->addWidget(falla_al_leer);

    // Created after the total but before the first recalcular(), which writes into it when the
    // method does not ask for an amount.
    monto = new CampoDinero(QStringLiteral("Monto con el que paga"), this);
    monto->poner_valor(0.0);
    fila(etiqueta_monto, QStringLiteral("Monto con el que paga *"), monto, nullptr);

    linea_cambio = new QLabel(this);
    linea_cambio->setAlignment(Qt::AlignCenter);
    linea_cambio->setStyleSheet(QStringLiteral("font-size: 26pt; font-weight: bold; color: %1; "
                                               "background: transparent;")
                                    .arg(QString(PELIGRO)));
    cuerpo->addWidget(linea_cambio);

    auto *pie = new QHBoxLayout();
    pie->addStretch();
    boton_confirmar = boton_de_dialogo(QStringLiteral("Confirmar venta"), QString(EXITO),
                                       QStringLiteral("white"), 48, this);
    boton_cancelar = boton_de_dialogo(QStringLiteral("Cancelar"), QString(FONDO_ALT),
                                      QString(TEXTO_BOTON_NEUTRO), 48, this);
    for (QPushButton *b : {boton_confirmar, boton_cancelar}) {
        b->setMinimumWidth(200);
        b->setStyleSheet(b->styleSheet() + QStringLiteral("QPushButton { font-size: 14pt; }"));
        pie->addWidget(b);
    }
    pie->addStretch();
    cuerpo->addLayout(pie);

    try {
        // cobrar is set last, once the terminal object exists, and its being non-empty is what
        // makes the terminal button appear for "Tarjeta". With no terminal configured, or a
        // failure on the way, it stays empty and the rest of the dialog works without it.
        const Registro config = cobros_comun::cargar_config_terminal(db_);
        if (cobros_comun::terminal_configurada(config)) {
            cobrador = std::make_unique<CobradorTerminal>(db_, config, empleado_getter_);
            // The leading :: picks the free function; without it the name would resolve to this
            // class's own cobrar_en_terminal(), which takes no arguments. The lambda uses the
            // cobrador owned by the dialog, so it must not outlive it.
            cobrar = [this](DialogoFinalizarVenta *d, double monto, int renglones) {
                return ::cobrar_en_terminal(d, *cobrador, monto, renglones);
            };
        }
    } catch (...) {
        // Without its settings there is no terminal button; the cashier reads why.
        cobrador.reset();
        // Has to stay inside the handler, because anotar_falla() takes its reason from the
        // exception being handled.
        anotar_falla(QStringLiteral("No se pudo leer la terminal de cobro"));
    }

    // Runs before the connections and does not price anything; the al_cambiar_metodo() call
    // further down does that once for the whole dialog.
    cargar_clientes();
    const QString no_se_cobro = QStringLiteral("No se pudo cobrar");
    connect(caja_cliente, &QComboBox::editTextChanged, this, [this] { recalcular(); });
    connect(caja_metodo, &QComboBox::currentTextChanged, this, [this] { al_cambiar_metodo(); });
    connect(monto, &QLineEdit::textChanged, this, [this] { pintar_cambio(); });
    // Enter in the amount field takes the same path as the confirm button, with its checks and
    // questions.
    connect(monto, &QLineEdit::returnPressed, this, a_salvo(this, no_se_cobro, [this] { confirmar(); }));
    connect(boton_confirmar, &QPushButton::clicked, this,
            a_salvo(this, no_se_cobro, [this] { confirmar(); }));
    connect(boton_cancelar, &QPushButton::clicked, this, &DialogoFinalizarVenta::reject);
    connect(boton_nuevo, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("Error"), [this] { nuevo_cliente(); }));
    connect(boton_terminal, &QPushButton::clicked, this,
            a_salvo(this, no_se_cobro, [this] { cobrar_en_terminal(); }));

    // Sized by the main window's width, as the other counter dialogs.
    if (QWidget *principal = padre ? padre->window() : nullptr)
        resize(std::max(minimumWidth(), int(principal->width() * 0.62)), sizeHint().height());
    // The captions change with the method: room for the longest of each, so none is cut.
    ensurePolished();
    // Polishing first applies the style sheet's font, so the measured widths are the painted ones.
    // 260 px is the floor and 12 px the spare room: a text of 240 px needs 252 and leaves 260, one
    // of 270 px raises it to 282. The three captions are measured against the same texts, so with
    // equal fonts they get equal widths and the fields line up.
    for (QLabel *l : {etiqueta_cliente, etiqueta_metodo, etiqueta_monto}) {
        l->ensurePolished();
        int ancho = 260;
        for (const QString &t : {pago_comun::etiqueta_cliente(QStringLiteral("Abonos")),
                                 pago_comun::etiqueta_monto(QStringLiteral("Efectivo")),
                                 pago_comun::etiqueta_monto(QStringLiteral("Apartado"))})
            ancho = std::max(ancho, l->fontMetrics().horizontalAdvance(t) + 12);
        l->setMinimumWidth(ancho);
    }
    // Brings captions, visibility, amount and total into agreement with the initially selected
    // method; no signal has done so, since the box was filled before it was connected.
    al_cambiar_metodo();
    monto->setFocus();
}

QString DialogoFinalizarVenta::metodo() const
{
    return caja_metodo->currentText();
}

// Matches the trimmed text against the loaded names exactly, capitals included. A name that is
// merely typed gives an empty result: the sale then carries the text but no customer id and no
// discount. The row is returned as a copy, so it stays valid when the map is reloaded.
std::optional<Fila> DialogoFinalizarVenta::cliente() const
{
    const QString nombre = caja_cliente->currentText().trimmed();
    const auto it = clientes.constFind(nombre);
    if (it == clientes.constEnd())
        return std::nullopt;
    return *it;
}

// Follows the method currently selected; pintar_cambio() passes it on so that the change line can
// be worded for a credit sale.
bool DialogoFinalizarVenta::a_credito() const
{
    return pago_comun::a_credito(metodo());
}

// Rebuilds the name map and the drop-down together and puts back the text that was in the box. It
// leaves the discount and total alone, so a caller that needs them updated must call recalcular()
// afterwards.
void DialogoFinalizarVenta::cargar_clientes()
{
    clientes.clear();
    QStringList nombres;
    try {
        for (const Fila &c : db_.listar_clientes()) {
            const QString nombre = c.texto(QStringLiteral("nombre"));
            // Tested before the insert, which would make the name present and keep it out of the
            // drop-down.
            if (!clientes.contains(nombre))
                nombres << nombre;
            clientes.insert(nombre, c);
        }
    } catch (...) {
        // A read can fail halfway through the rows. Both containers are emptied so that the list
        // and the map do not disagree; the counter customer is still offered below.
        nombres.clear();
        clientes.clear();
        anotar_falla(QStringLiteral("No se pudo leer la lista de clientes"));
    }
    const QString texto = caja_cliente->currentText();
    // clear() and setEditText() would each announce a text change and price the cart for texts
    // nobody typed.
    QSignalBlocker bloqueo(caja_cliente);
    caja_cliente->clear();
    caja_cliente->addItem(CLIENTE_MOSTRADOR);
    caja_cliente->addItems(nombres);
    // The text is empty the first time, and then the counter customer is the default; on a reload
    // the cashier's text survives.
    caja_cliente->setEditText(texto.isEmpty() ? CLIENTE_MOSTRADOR : texto);
}

// The single place where total, ahorro and descuento_porcentaje are brought up to date. It runs on
// each change of the customer text and at the end of each method change, and it also decides
// whether an approved terminal charge still fits the sale.
void DialogoFinalizarVenta::recalcular()
{
    const std::optional<Fila> c = cliente();
    // Looked up anew for each text: with a customer "Ana" at 10 percent, typing "An" gives 0 and
    // the last letter gives 10.
    descuento_porcentaje = c ? c->numero(QStringLiteral("descuento")) : 0.0;
    caja_comun::Totales t;
    // Cleared before each attempt, so a later successful pricing lifts the block that confirmar()
    // puts on the sale.
    falla_de_precio.clear();
    try {
        t = caja_comun::totales(db_, carrito, descuento_porcentaje);
    } catch (...) {
        falla_de_precio = texto_de_la_falla(std::current_exception());
    }
    if (!falla_de_precio.isEmpty()) {
        // Never a total the sale would not be recorded at: the figure is missing, and why.
        linea_total->setText(QStringLiteral("Total a pagar: —"));
        linea_ahorro->setText(
            QStringLiteral("⚠ No se pudo calcular el total: %1").arg(falla_de_precio));
        linea_ahorro->setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(QString(PELIGRO)));
        // Leaves before the amount and the change line are touched, as there is no new total to
        // compute them from.
        return;
    }
    total = t.total;
    ahorro = t.ahorro;
    const pago_comun::LineasTotal lineas = pago_comun::lineas_total(t, descuento_porcentaje);
    linea_total->setText(lineas.total);
    linea_ahorro->setText(lineas.ahorro);
    // Puts the normal colour back after a failed pricing has turned this line into a warning.
    linea_ahorro->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(QString(EXITO)));
    // When the method asks for no amount the hidden field is filled with the total, because
    // confirmar() reads the field whatever the method. Its signal is blocked since the change line
    // is painted once just below.
    if (!pago_comun::pide_monto(metodo())) {
        QSignalBlocker bloqueo(monto);
        monto->poner_valor(total);
    }
    pintar_cambio();
    // Say 150.00 was charged and then a customer with 10 percent off brings the total to 135.00:
    // the gap of 15.00 is over one cent, so the approval is dropped and the method and the button
    // are unlocked. The tolerance keeps rounding noise in the doubles from voiding a good charge.
    if (cobro_terminal_aprobado && monto_cobrado_terminal &&
        std::abs(*monto_cobrado_terminal - total) > 0.01) {
        // The charge stays in the log as approved without a sale; this sale needs a new one.
        cobro_terminal_aprobado = false;
        monto_cobrado_terminal.reset();
        caja_metodo->setEnabled(true);
        boton_terminal->setEnabled(true);
        poner_estado(QStringLiteral("⚠ El total cambió: vuelve a cobrar en la terminal."),
                     QString(PELIGRO));
    }
}

// Sets what is visible for the method first, then the amount, then prices through recalcular(),
// which fills in the amount for methods that do not ask for it.
void DialogoFinalizarVenta::al_cambiar_metodo()
{
    const QString m = metodo();
    const bool pide = pago_comun::pide_monto(m);
    etiqueta_cliente->setText(pago_comun::etiqueta_cliente(m));
    etiqueta_monto->setText(pago_comun::etiqueta_monto(m));
    etiqueta_monto->setVisible(pide);
    monto->setVisible(pide);
    linea_cambio->setVisible(pide);
    const bool con_terminal = m == QLatin1String("Tarjeta") && bool(cobrar);
    boton_terminal->setVisible(con_terminal);
    estado_terminal->setVisible(con_terminal);
    if (!con_terminal)
        estado_terminal->clear();
    // Without this reset, going from a method that asks for no amount to one that does would leave
    // the total in the field, as if the customer had handed over the exact sum.
    if (pide) {
        QSignalBlocker bloqueo(monto);
        monto->poner_valor(0.0);
    }
    recalcular();
    // The resize waits for the event loop so that the layout has taken in the rows just shown or
    // hidden. A dialog not on screen is left alone. The height for the current width is preferred
    // because labels wrap; when the layout reports none (zero or less), the size hint is used.
    QPointer<DialogoFinalizarVenta> yo(this);
    QTimer::singleShot(0, this, [yo] {
        if (yo && yo->isVisible())
            yo->resize(yo->width(), yo->heightForWidth(yo->width()) > 0
                                        ? yo->heightForWidth(yo->width())
                                        : yo->sizeHint().height());
    });
}

// An amount that does not read counts as 0 here, so the line can be repainted while the cashier is
// still typing; confirmar() is where such an amount is refused.
void DialogoFinalizarVenta::pintar_cambio()
{
    linea_cambio->setText(
        pago_comun::linea_cambio(monto->valor().value_or(0.0), total, a_credito()));
}

// Failures add up, one per line, so a failed customer list does not hide a failed terminal
// reading.
void DialogoFinalizarVenta::anotar_falla(const QString &que)
{
    const QString linea =
        QStringLiteral("⚠ %1: %2").arg(que, texto_de_la_falla(std::current_exception()));
    falla_al_leer->setText(falla_al_leer->text().isEmpty() ? linea
                                                           : falla_al_leer->text() + u'\n' + linea);
    falla_al_leer->show();
}

void DialogoFinalizarVenta::poner_estado(const QString &texto, const QString &color)
{
    estado_terminal->setText(texto);
    estado_terminal->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color));
}

// The approval fields are set before al_cambiar_metodo(), because the recalcular() inside it
// compares the charged amount with the total.
void DialogoFinalizarVenta::cobro_aprobado(qint64 cobro_id, double monto_cobrado)
{
    cobro_terminal_aprobado = true;
    cobro_terminal_id = cobro_id;
    monto_cobrado_terminal = monto_cobrado;
    // A sale charged on the card can only be recorded as a card sale.
    {
        // Blocked so that al_cambiar_metodo() runs once, by the explicit call below. That call is
        // needed anyway: when "Tarjeta" is already selected, the box announces no change.
        QSignalBlocker bloqueo(caja_metodo);
        caja_metodo->setCurrentText(QStringLiteral("Tarjeta"));
    }
    al_cambiar_metodo();
    // The method and the button stay locked while the approval holds, which prevents a second
    // charge or a sale recorded under another method; recalcular() unlocks them if the total
    // changes.
    caja_metodo->setEnabled(false);
    boton_terminal->setEnabled(false);
    poner_estado(QStringLiteral("✓ Pago aprobado en terminal"), QString(EXITO));
}

// Charges the current total and leaves the sale itself to confirmar(). Approval or not, the dialog
// stays open afterwards.
void DialogoFinalizarVenta::cobrar_en_terminal()
{
    if (total <= 0) {
        showerror(QStringLiteral("Error"), QStringLiteral("El total debe ser mayor a cero."), this);
        return;
    }
    // An approval already held ends the call, so one sale is not charged twice through here.
    if (!cobrar || cobro_terminal_aprobado)
        return;
    boton_terminal->setEnabled(false);
    poner_estado(QStringLiteral("Enviando a la terminal…"), QStringLiteral("#555555"));
    // Paints the "sending" text before cobrar() takes over. User input is left out, so a click
    // waiting in the queue cannot confirm or cancel in between.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Kept apart from total so that the amount stored with the approval is the one sent to the
    // terminal, even if total is recalculated while cobrar() runs.
    const double cobrado = total;
    const CobroEnTerminal r = cobrar(this, cobrado, int(carrito.size()));
    if (r.pagado) {
        cobro_aprobado(r.cobro_id, cobrado);
        return;
    }
    boton_terminal->setEnabled(true);
    // Without a charge id the flow's own error text is shown. An uncertain cancellation gets a
    // separate warning, since charging again could make the customer pay twice; other endings
    // share one message.
    if (r.cobro_id == 0)
        poner_estado(QStringLiteral("✗ %1").arg(r.error), QString(PELIGRO));
    else if (r.estado == QLatin1String(cobros_comun::ESTADO_CANCELACION_INCIERTA))
        poner_estado(QStringLiteral("⚠ No se pudo confirmar la cancelación — revísalo con el "
                                    "proveedor antes de volver a cobrar."),
                     QString(PELIGRO));
    else
        poner_estado(QStringLiteral("✗ No se completó el pago (cancelado, rechazado o expiró)."),
                     QString(PELIGRO));
}

// Each check or question can stop the sale with the dialog left open and its contents intact.
// Nothing is written before both questions are past.
void DialogoFinalizarVenta::confirmar()
{
    if (!falla_de_precio.isEmpty()) {
        showerror(QStringLiteral("No se pudo cobrar"),
                  QStringLiteral("No se pudo calcular el total de la venta:\n%1")
                      .arg(falla_de_precio),
                  this);
        return;
    }
    // Customer and text are taken once, here, so the checks, the questions and the recorded sale
    // refer to the same customer.
    const std::optional<Fila> c = cliente();
    const QString texto_cliente = caja_cliente->currentText().trimmed();
    // An empty result means the amount did not read and the cashier has already been told, so
    // there is nothing more to show.
    const std::optional<double> recibido = leer_o_avisar(*monto, this);
    if (!recibido)
        return;
    // The payment rules live in preparar_cobro(): it gives back either an error or the amount to
    // record and the text to confirm. What is recorded below is cobro.recibido, not the figure
    // read from the field.
    const pago_comun::Cobro cobro =
        pago_comun::preparar_cobro(metodo(), texto_cliente, c.has_value(), *recibido, total);
    if (cobro.error) {
        showerror(cobro.error->titulo, cobro.error->texto, this);
        return;
    }
    // A sale without a down payment gets its own question ahead of the general confirmation; a
    // "no" to either returns to the dialog.
    if (cobro.sin_anticipo && !askyesno(cobro.sin_anticipo->titulo, cobro.sin_anticipo->texto, this))
        return;
    if (!askyesno(QStringLiteral("Confirmar venta"), cobro.confirmacion, this, true))
        return;
    qint64 numero = 0;
    try {
        // Stays empty when the text matches no loaded customer; the sale then goes in with the
        // text alone.
        std::optional<qint64> cliente_id;
        if (c)
            cliente_id = c->entero(QStringLiteral("id"));
        numero = db_.registrar_venta(carrito, metodo(), texto_cliente, cobro.recibido,
                                     empleado_getter_ ? empleado_getter_() : QString(),
                                     descuento_porcentaje, cliente_id);
    } catch (const ErrorValidacion &e) {
        // Validation messages are shown as they are, while other errors get a prefix and, after a
        // terminal approval, an extra closing text. In both cases the approval fields are kept, so
        // the cashier can confirm again without a new charge.
        showerror(QStringLiteral("No se pudo cobrar"), e.mensaje(), this);
        return;
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo cobrar"),
                  QStringLiteral("No se pudo registrar la venta:\n%1%2")
                      .arg(texto_del_error(e),
                           cobro_terminal_aprobado ? pago_comun::cola_cobro_aprobado() : QString()),
                  this);
        return;
    }
    // Set as soon as the sale exists: from here on reject() no longer warns about a charge without
    // a sale.
    venta_id = numero;
    // Both are needed: recalcular() drops the flag but leaves the id, and a dropped charge must
    // not be tied to this sale. In the warning the sale number is padded to six digits, so 42
    // reads #000042.
    if (cobro_terminal_aprobado && cobro_terminal_id) {
        try {
            db_.actualizar_cobro_terminal(*cobro_terminal_id, QStringLiteral("aprobado"), numero);
        } catch (const std::exception &e) {
            // The sale is recorded and paid: only the link to the charge is missing.
            showwarning(QStringLiteral("Cobro sin asociar"),
                        QStringLiteral("La venta #%1 quedó registrada y pagada con tarjeta, pero "
                                       "no se pudo anotar el cobro de la terminal en ella:\n%2\n\n"
                                       "No vuelvas a cobrar. Asócialo después en Configuración → "
                                       "Mi Sistema → Cobros con terminal.")
                            .arg(numero, 6, 10, QLatin1Char('0'))
                            .arg(texto_del_error(e)),
                        this);
        }
    }
    // Reached even if the link failed, because the sale is stored and a dialog left open would
    // invite recording it twice.
    accept();
}

// The cancel button and Escape both arrive here, so neither can skip the question. It is asked
// while an approved charge has no sale id beside it; otherwise the dialog closes at once.
void DialogoFinalizarVenta::reject()
{
    if (cobro_terminal_aprobado && !venta_id &&
        !askyesno(QStringLiteral("Cobro ya aprobado en terminal"),
                  QStringLiteral("Ya se cobró esta venta con la terminal (el cliente ya pagó), pero "
                                 "la venta todavía no se ha guardado.\n\n¿Seguro que quieres "
                                 "cancelar? El cobro va a quedar pendiente de asociar a una venta "
                                 "— revísalo después en Configuración → Mi Sistema → Cobros con "
                                 "terminal."),
                  this))
        return;
    DialogoConMarco::reject();
}

void DialogoFinalizarVenta::nuevo_cliente()
{
    // The typed text goes in as the starting name, sparing the cashier from writing it again.
    DialogoClienteRapido dialogo(this, db_, caja_cliente->currentText().trimmed());
    if (dialogo.exec() != QDialog::Accepted || !dialogo.creado)
        return;
    // The reload comes before the text is set, so the new customer is already in the map when the
    // name is looked up.
    cargar_clientes();
    caja_cliente->setEditText(texto_de(*dialogo.creado, "nombre"));
    // Needed although setEditText() can trigger it: if "Ana" was typed and then created as "Ana",
    // the text does not change and no signal comes, yet her discount now applies.
    recalcular();
}
