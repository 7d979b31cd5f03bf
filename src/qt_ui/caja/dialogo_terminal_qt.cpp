/*
 * Loads the stored card-terminal settings into fields for two providers, shows the group of the
 * chosen one and writes everything back as one JSON value. The network actions share a path:
 * credencial() checks the key, the inputs are copied to locals, ocupar() locks the dialog around
 * the request, and the answer goes to a field, the status label or a message. What they find stays
 * in the fields until guardar() validates, encrypts and stores it. If the settings could not be
 * read, falla_al_leer remains set and blocks saving for the life of the dialog.
 */
#include "qt_ui/caja/dialogo_terminal_qt.h"

#include "qt_ui/kit/a_salvo_qt.h"

#include "caja/cobros_comun.h"
#include "caja/terminal_mercadopago.h"
#include "caja/terminal_stripe.h"
#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/paleta.h"
#include "nucleo/sin_congelar.h"
#include "qt_ui/caja/dialogo_location_stripe_qt.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "tienda/seguridad.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

// The first text of each pair is the item data of the combo and the value stored under
// "proveedor"; es_stripe() compares against it too. Changing one would leave saved settings
// unmatched. The static list is built once, so the returned reference stays valid.
const QList<QPair<QString, QString>> &PROVEEDORES_TERMINAL()
{
    static const QList<QPair<QString, QString>> lista = {
        {QStringLiteral("mercadopago"), QStringLiteral("Mercado Pago Point")},
        {QStringLiteral("stripe"), QStringLiteral("Stripe Terminal")},
    };
    return lista;
}

namespace {

// Creates a field already filled from the settings. Password mode hides the characters on screen
// only: text() still returns the real value, which credencial() and config_actual() depend on.
QLineEdit *campo(QWidget *padre, const Registro &config, const char *clave, bool oculto = false)
{
    auto *c = new QLineEdit(texto_de(config, clave), padre);
    if (oculto)
        c->setEchoMode(QLineEdit::Password);
    return c;
}

} // namespace

namespace {

// A scroll area that asks for its whole content: on a tall screen nothing scrolls, on a short one
// the fields scroll and the buttons below stay in sight.
class AreaDeAjustes : public QScrollArea
{
public:
    // The area takes ownership of the content widget, which follows its width; with no horizontal
    // bar, the content must fit across.
    explicit AreaDeAjustes(QWidget *interior)
    {
        setWidget(interior);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    }
    // QScrollArea's own hint is capped at a size based on the font, which would make the dialog
    // open short and scroll without need. The width of the vertical bar is added so that its
    // appearance does not cut the fields.
    QSize sizeHint() const override
    {
        const QSize interior = widget()->sizeHint();
        return {interior.width() + verticalScrollBar()->sizeHint().width(), interior.height()};
    }
};

} // namespace

QLabel *DialogoTerminal::titulo(const char *texto)
{
    // On one line: a wrapped caption in a grid gets less height than its lines need.
    return texto_con_rol(QString::fromUtf8(texto), QStringLiteral("etiqueta"), cuerpo, false);
}

DialogoTerminal::DialogoTerminal(QWidget *padre, Database &db, EnlacePrueba enlace)
    : DialogoBase(padre, QStringLiteral("Terminal de cobro"), QStringLiteral("💳")), db_(db),
      enlace_(std::move(enlace))
{
    setMinimumWidth(680);
    Registro config = Registro::object();
    try {
        // The encrypted fields are named by the same list that guardar() uses to encrypt, so
        // reading and writing must keep sharing it.
        config = integraciones_qt::leer_config(db_, QString::fromLatin1(cobros_comun::CLAVE_CONFIG),
                                               cobros_comun::CAMPOS_CIFRADOS);
    } catch (...) {
        // Empty fields saved over settings that could not be read would lose them: the dialog
        // says why it is empty and saves nothing.
        config = Registro::object();
        falla_al_leer = QStringLiteral("⚠ No se pudo leer la terminal guardada: %1")
                            .arg(texto_de_la_falla(std::current_exception()));
    }

    auto *contenido = new QWidget(cuerpo);
    auto *c = new QVBoxLayout(contenido);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(6);

    auto *fila_proveedor = new QHBoxLayout();
    fila_proveedor->addWidget(etiqueta(QStringLiteral("Proveedor:")));
    proveedor = new QComboBox(cuerpo);
    for (const auto &[clave, nombre] : PROVEEDORES_TERMINAL())
        proveedor->addItem(nombre, clave);
    // Settings with no provider fall back to "mercadopago". A stored key that is not in the list
    // makes findData return -1, and the first entry is chosen instead of leaving the combo blank.
    const int elegido = proveedor->findData(texto_de(config, "proveedor", QStringLiteral("mercadopago")));
    proveedor->setCurrentIndex(elegido >= 0 ? elegido : 0);
    fila_proveedor->addWidget(proveedor, 1);
    c->addLayout(fila_proveedor);

    grupo_mp = new QGroupBox(QStringLiteral("Mercado Pago Point"), cuerpo);
    auto *g = new QGridLayout(grupo_mp);
    g->setVerticalSpacing(4);
    g->setContentsMargins(10, 8, 10, 8);
    mp_token = campo(grupo_mp, config, "mp_access_token", true);
    mp_terminal = campo(grupo_mp, config, "mp_terminal_id");
    mp_store = campo(grupo_mp, config, "mp_store_id");
    mp_pos = campo(grupo_mp, config, "mp_pos_id");
    g->addWidget(titulo("Access Token *"), 0, 0);
    g->addWidget(mp_token, 0, 1);
    g->addWidget(etiqueta(QStringLiteral("Empieza con «APP_USR-». Está en el panel de Mercado Pago, en "
                                         "«Credenciales de producción»."),
                          true),
                 1, 1);
    g->addWidget(titulo("Terminal a usar *"), 2, 0);
    g->addWidget(mp_terminal, 2, 1);
    g->addWidget(titulo("Store ID (opcional)"), 3, 0);
    g->addWidget(mp_store, 3, 1);
    g->addWidget(titulo("POS ID (opcional)"), 4, 0);
    g->addWidget(mp_pos, 4, 1);
    g->addWidget(etiqueta(QStringLiteral("Solo si tienes varias sucursales o cajas dadas de alta en "
                                         "Mercado Pago."),
                          true),
                 5, 1);
    g->setColumnStretch(1, 1);
    c->addWidget(grupo_mp);

    grupo_stripe = new QGroupBox(QStringLiteral("Stripe Terminal"), cuerpo);
    auto *s = new QGridLayout(grupo_stripe);
    s->setVerticalSpacing(4);
    s->setContentsMargins(10, 8, 10, 8);
    stripe_key = campo(grupo_stripe, config, "stripe_secret_key", true);
    stripe_location = campo(grupo_stripe, config, "stripe_location_id");
    stripe_reader = campo(grupo_stripe, config, "stripe_reader_id");
    boton_crear_location = boton_de_dialogo(QStringLiteral("Crear…"), QString(FONDO_ALT),
                                            QString(TEXTO_BOTON_NEUTRO), 30, grupo_stripe);
    boton_registrar = boton_de_dialogo(QStringLiteral("Registrar…"), QString(FONDO_ALT),
                                       QString(TEXTO_BOTON_NEUTRO), 30, grupo_stripe);
    s->addWidget(titulo("Secret Key *"), 0, 0);
    // Spans two columns because the Location and Reader rows below use the third one for their
    // buttons.
    s->addWidget(stripe_key, 0, 1, 1, 2);
    s->addWidget(etiqueta(QStringLiteral("Empieza con «sk_live_» (o «sk_test_» en modo de prueba), nunca "
                                         "con «pk_»: la clave publicable no puede cobrar."),
                          true),
                 1, 1, 1, 2);
    s->addWidget(titulo("Location ID *"), 2, 0);
    s->addWidget(stripe_location, 2, 1);
    s->addWidget(boton_crear_location, 2, 2);
    s->addWidget(titulo("Reader ID (el lector) *"), 3, 0);
    s->addWidget(stripe_reader, 3, 1);
    s->addWidget(boton_registrar, 3, 2);
    s->addWidget(etiqueta(QStringLiteral("«Registrar…» pide el código que viene pegado en el lector físico. "
                                         "Para probar sin hardware, el código es «simulated-wpe»."),
                          true),
                 4, 1, 1, 2);
    s->setColumnStretch(1, 1);
    c->addWidget(grupo_stripe);

    c->addWidget(etiqueta(QStringLiteral("El token y la clave se guardan cifrados en la base, igual que "
                                         "la contraseña del correo."),
                          true));
    c->addSpacing(10);
    auto *acciones = new QHBoxLayout();
    boton_probar_conexion = boton_de_dialogo(QStringLiteral("Probar conexión"), QString(FONDO_ALT),
                                             QString(TEXTO_BOTON_NEUTRO), 34, cuerpo);
    boton_buscar = boton_de_dialogo(QStringLiteral("Buscar terminales"), PRIMARIO(), QStringLiteral("white"), 34, cuerpo);
    acciones->addWidget(boton_probar_conexion);
    acciones->addWidget(boton_buscar);
    acciones->addStretch();
    c->addLayout(acciones);
    estado = etiqueta(QString(), true);
    c->addWidget(estado);
    c->addStretch();
    // The content goes into the scroll area with all the stretch, and the button row is added
    // after it, outside, so it does not scroll away.
    v->addWidget(new AreaDeAjustes(contenido), 1);
    botonera(false);

    // Connected after the combo got its initial index, so filling it does not trigger
    // mostrar_grupo() before the groups exist; the call at the end of the constructor sets the
    // first state.
    connect(proveedor, &QComboBox::currentIndexChanged, this, &DialogoTerminal::mostrar_grupo);
    const QString sin_conexion = QStringLiteral("Error de conexión");
    connect(boton_probar_conexion, &QPushButton::clicked, this,
            a_salvo(this, sin_conexion, [this] { probar(); }));
    connect(boton_buscar, &QPushButton::clicked, this, a_salvo(this, sin_conexion, [this] { buscar(); }));
    connect(boton_crear_location, &QPushButton::clicked, this,
            a_salvo(this, sin_conexion, [this] { crear_location(); }));
    connect(boton_registrar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo registrar"), [this] { registrar_reader(); }));
    // A later search may replace this text in the label, but guardar() tests falla_al_leer and not
    // the label, so saving stays blocked.
    if (!falla_al_leer.isEmpty()) {
        estado->setText(falla_al_leer);
        estado->setStyleSheet(QStringLiteral("color: %1;").arg(QString(PELIGRO)));
    }
    mostrar_grupo();
}

bool DialogoTerminal::es_stripe() const
{
    return proveedor->currentData().toString() == QLatin1String("stripe");
}

// Hiding a group does not clear its fields. During construction the window is not visible yet, so
// growing is left to showEvent().
void DialogoTerminal::mostrar_grupo()
{
    grupo_mp->setVisible(!es_stripe());
    grupo_stripe->setVisible(es_stripe());
    if (isVisible())
        crecer();
}

void DialogoTerminal::crecer()
{
    // Qt opens a window at most two thirds of the screen high, and the other provider's group
    // may need other lines: grow to show everything where the screen has room, inside it.
    if (!layout())
        return;
    // Showing or hiding a group only marks the layout as outdated; activating it now makes
    // sizeHint() count the group just shown.
    layout()->activate();
    const int alto = std::min(sizeHint().height(), maximumHeight());
    // The window only grows. Going back to a shorter group keeps the height, so it does not jump
    // at each change of provider.
    if (alto <= height())
        return;
    resize(width(), alto);
    if (const auto area = area_disponible(this)) {
        QRect marco = frameGeometry();
        // The bottom is corrected first and the top last, so if the frame is taller than the
        // screen area the title bar wins and stays reachable. For an area from 0 to 1039 and a
        // frame from 300 to 1099, the bottom moves to 1039 and the top to 240.
        if (marco.bottom() > area->bottom())
            marco.moveBottom(area->bottom());
        if (marco.top() < area->top())
            marco.moveTop(area->top());
        move(marco.topLeft());
    }
}

// The first growth happens here, once the window is shown and has the size Qt gave it.
void DialogoTerminal::showEvent(QShowEvent *evento)
{
    DialogoBase::showEvent(evento);
    crecer();
}

// Reads both groups whichever provider is chosen, so saving with Stripe selected also keeps the
// Mercado Pago values. The keys must match those the constructor reads.
Registro DialogoTerminal::config_actual() const
{
    Registro c = Registro::object();
    c["proveedor"] = a_std(proveedor->currentData().toString());
    c["mp_access_token"] = a_std(mp_token->text().trimmed());
    c["mp_store_id"] = a_std(mp_store->text().trimmed());
    c["mp_pos_id"] = a_std(mp_pos->text().trimmed());
    c["mp_terminal_id"] = a_std(mp_terminal->text().trimmed());
    c["stripe_secret_key"] = a_std(stripe_key->text().trimmed());
    c["stripe_location_id"] = a_std(stripe_location->text().trimmed());
    c["stripe_reader_id"] = a_std(stripe_reader->text().trimmed());
    return c;
}

// Only checks that something was typed; whether the provider accepts it is known from the request.
// Callers just return on nothing, since the user has already been told.
std::optional<QString> DialogoTerminal::credencial()
{
    if (es_stripe()) {
        const QString k = stripe_key->text().trimmed();
        if (k.isEmpty()) {
            showerror(QStringLiteral("Falta la Secret Key"), QStringLiteral("Captura la Secret Key primero."), this);
            return std::nullopt;
        }
        return k;
    }
    const QString t = mp_token->text().trimmed();
    if (t.isEmpty()) {
        showerror(QStringLiteral("Falta el Access Token"), QStringLiteral("Captura el Access Token primero."), this);
        return std::nullopt;
    }
    return t;
}

// Disabling the Cancel button does not stop Esc or the close box, which arrive here directly, so
// the flag is tested as well. Otherwise the dialog could finish while an action still has its
// answer to put in the fields.
void DialogoTerminal::reject()
{
    if (!ocupado_)
        DialogoBase::reject();
}

// Called in pairs, true just before a request and false just after, before any message is shown,
// so the dialog is usable again when the user closes that message.
void DialogoTerminal::ocupar(bool ocupado)
{
    ocupado_ = ocupado;
    // One request at a time: the buttons wait for the answer under way.
    for (QPushButton *b : {boton_probar_conexion, boton_buscar, boton_crear_location, boton_registrar,
                           boton_guardar, boton_cancelar})
        if (b)
            b->setEnabled(!ocupado);
    // The provider is locked too, so the visible group stays the one the request was made for.
    proveedor->setEnabled(!ocupado);
}

void DialogoTerminal::probar()
{
    const auto cred = credencial();
    if (!cred)
        return;
    // Everything the request needs is copied first. The lambda then captures plain values and
    // touches neither this dialog nor its widgets while it runs.
    const bool stripe = es_stripe();
    const EnlacePrueba enlace = enlace_;
    const QString c = *cred;
    ocupar(true);
    const cobros_comun::PruebaTerminal r = sin_congelar([=] {
        return stripe ? terminal_stripe::probar_credenciales(c, enlace)
                      : terminal_mercadopago::probar_credenciales(c, enlace);
    });
    ocupar(false);
    if (r.ok)
        showinfo(QStringLiteral("Conexión"), r.mensaje, this);
    else
        showerror(QStringLiteral("Error de conexión"), r.mensaje, this);
}

void DialogoTerminal::buscar()
{
    const auto cred = credencial();
    if (!cred)
        return;
    const bool stripe = es_stripe();
    const EnlacePrueba enlace = enlace_;
    // Location, store and POS only narrow the search and may be empty; unlike registrar_reader(),
    // nothing here demands them.
    const QString c = *cred, location = stripe_location->text().trimmed(),
                  store = mp_store->text().trimmed(), pos = mp_pos->text().trimmed();
    ocupar(true);
    const cobros_comun::ListaTerminal r = sin_congelar([=] {
        return stripe ? terminal_stripe::listar_readers(c, location, enlace)
                      : terminal_mercadopago::listar_terminales(c, store, pos, enlace);
    });
    ocupar(false);
    if (!r.ok) {
        showerror(QStringLiteral("Error"), QStringLiteral("No se pudo consultar: ") + r.mensaje, this);
        return;
    }
    if (r.valor.empty()) {
        estado->setText(QStringLiteral("No se encontró ninguna %1 en esta cuenta.")
                            .arg(stripe ? QStringLiteral("lector") : QStringLiteral("terminal")));
        return;
    }
    QStringList descripciones;
    for (const Registro &e : r.valor) {
        if (!e.is_object())
            continue;
        // Stripe readers show their label and id, as in "Caja (tmr_1)"; Mercado Pago terminals
        // show their id and operating mode. Entries that are not JSON objects were skipped above.
        descripciones << (stripe ? QStringLiteral("%1 (%2)").arg(texto_de(e, "label"), texto_de(e, "id"))
                                 : QStringLiteral("%1 (%2)").arg(texto_de(e, "id"), texto_de(e, "operating_mode")));
    }
    // The first result replaces what the field held, and the rest appear only in the status line.
    // With T1 and T2 found, T1 is filled in and the user can type T2 instead. A first entry
    // without an id leaves the field as it was.
    const QString primero = r.valor[0].is_object() ? texto_de(r.valor[0], "id") : QString();
    if (!primero.isEmpty())
        (stripe ? stripe_reader : mp_terminal)->setText(primero);
    estado->setText(QStringLiteral("Encontradas: ") + descripciones.join(QStringLiteral(", ")));
}

// Its button sits in the Stripe group, visible only with that provider chosen, so credencial()
// returns the Secret Key here. No ocupar() is needed: the form is modal and locks its own buttons
// during the request.
void DialogoTerminal::crear_location()
{
    const auto cred = credencial();
    if (!cred)
        return;
    DialogoCrearLocationStripe forma(this, *cred, enlace_);
    if (forma.exec() == QDialog::Accepted && forma.resultado_id) {
        stripe_location->setText(*forma.resultado_id);
        estado->setText(QStringLiteral("Ubicación creada: ") + *forma.resultado_id);
    }
}

void DialogoTerminal::registrar_reader()
{
    const auto cred = credencial();
    if (!cred)
        return;
    // Checked before asking for the code, so the user does not type it only to be told that the
    // location is missing.
    const QString location = stripe_location->text().trimmed();
    if (location.isEmpty()) {
        showerror(QStringLiteral("Falta la ubicación"),
                  QStringLiteral("Captura el Location ID —o créalo con «Crear…»— antes de registrar el "
                                 "lector: un lector vive dentro de una ubicación."),
                  this);
        return;
    }
    bool ok = false;
    const QString codigo = QInputDialog::getText(this, QStringLiteral("Registrar el lector"),
                                                 QStringLiteral("Escribe el código de registro que viene "
                                                                "pegado en el lector:"),
                                                 QLineEdit::Normal, QString(), &ok)
                               .trimmed();
    // Cancelling and accepting an empty code both end quietly, with no request made.
    if (!ok || codigo.isEmpty())
        return;
    const QString c = *cred;
    const EnlacePrueba enlace = enlace_;
    ocupar(true);
    const cobros_comun::RespuestaTerminal r = sin_congelar(
        [=] { return terminal_stripe::registrar_reader(c, codigo, location, QStringLiteral("Caja"), enlace); });
    ocupar(false);
    if (!r.ok) {
        showerror(QStringLiteral("No se pudo registrar"), r.error(), this);
        return;
    }
    const QString id = texto_de(r.datos, "id");
    // An answer without an id does not wipe the reader field; the status line then shows the code
    // that was typed.
    if (!id.isEmpty())
        stripe_reader->setText(id);
    estado->setText(QStringLiteral("Lector registrado: ") + (id.isEmpty() ? codigo : id));
}

void DialogoTerminal::guardar()
{
    // Comes before everything else: the fields are blank because reading failed, and storing them
    // would overwrite settings that may still be recoverable. mid(2) drops the warning sign and
    // its space, which the message box does not need.
    if (!falla_al_leer.isEmpty()) {
        showerror(QStringLiteral("No se pudo guardar"),
                  falla_al_leer.mid(2) +
                      QStringLiteral("\n\nNo se guardó nada, para no perderla. Cierra y vuelve a abrir "
                                     "esta ventana."),
                  this);
        return;
    }
    Registro c = config_actual();
    auto vacio = [&c](const char *k) { return texto_de(c, k).isEmpty(); };
    // Only the chosen provider's fields are required. The other group may be half filled and is
    // stored as it stands.
    if (es_stripe()) {
        if (vacio("stripe_secret_key") || vacio("stripe_location_id") || vacio("stripe_reader_id")) {
            showerror(QStringLiteral("Faltan datos"),
                      QStringLiteral("La Secret Key, la ubicación y el lector son obligatorios."), this);
            return;
        }
    } else if (vacio("mp_access_token") || vacio("mp_terminal_id")) {
        showerror(QStringLiteral("Faltan datos"),
                  QStringLiteral("El Access Token y la terminal a usar son obligatorios."), this);
        return;
    }
    try {
        // Encrypts inside the local copy, so the fields keep the clear text and the user can try
        // again after a failure. One field that cannot be encrypted stops the whole save, so no
        // secret is written in the clear.
        for (const QString &campo : cobros_comun::CAMPOS_CIFRADOS) {
            const std::string k = campo.toStdString();
            c[k] = a_std(seguridad::cifrar_texto(texto_de(c, k.c_str())));
        }
    } catch (const seguridad::ErrorProteccion &e) {
        showerror(QStringLiteral("No se pudo guardar"),
                  QStringLiteral("No se pudieron cifrar el token y la clave, así que no se guardó nada: ")
                      + e.mensaje(),
                  this);
        return;
    }
    try {
        // All the settings go in as a single value under one key, so provider, credentials and
        // terminal are replaced together.
        db_.set_config(QString::fromLatin1(cobros_comun::CLAVE_CONFIG), de_std(c.dump()));
    } catch (...) {
        showerror(QStringLiteral("No se pudo guardar"),
                  QStringLiteral("No se pudo guardar: ") + texto_de_la_falla(std::current_exception()),
                  this);
        return;
    }
    // Reached only after the write succeeded; the error paths above return with the dialog open
    // and guardado unchanged.
    guardado = true;
    accept();
}
