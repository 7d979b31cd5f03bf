/*
 * Builds the scale settings dialog, runs its live test and stores the settings. The constructor
 * fills the widgets from the stored settings, and from then on the widgets hold the edited values
 * until guardar checks them and writes them in one group. A test works on what the widgets show,
 * not on what is stored: probar starts a continuous reader and a timer, the timer calls mirar to
 * paint the latest reading, and detener_prueba ends both. Every way out passes through
 * detener_prueba, so no reader outlives the dialog.
 */
#include "qt_ui/caja/bascula_qt.h"

#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/fuentes.h"
#include "nucleo/numeros.h"
#include "nucleo/paleta.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace bascula;

namespace {

// A comma is read as the decimal sign: "40,5" gives 40.5. For text that is not a number there is
// no value, which probar replaces with a default and guardar refuses.
std::optional<double> numero_del_campo(const QString &texto)
{
    return leer_numero(texto, true);
}

QFrame *regla(QWidget *padre)
{
    auto *r = new QFrame(padre);
    r->setFrameShape(QFrame::HLine);
    r->setStyleSheet(QStringLiteral("color: %1; background: %1; max-height: 1px;").arg(QString(BORDE)));
    return r;
}

} // namespace

DialogoBascula::DialogoBascula(QWidget *padre, Database &db_)
    : DialogoConMarco(padre)
    , db(db_)
{
    QVBoxLayout *marco = armar_marco(QStringLiteral("⚖"), QStringLiteral("Báscula"), 620);
    marco->setContentsMargins(24, 20, 24, 20);
    const AjustesBascula a = ajustes_de(db);

    // Everything but the two buttons scrolls on a short screen.
    auto *interior = new QWidget();
    auto *cuerpo = new QVBoxLayout(interior);
    cuerpo->setContentsMargins(0, 0, 6, 0);
    cuerpo->addWidget(texto_con_rol(
        QStringLiteral("Se usa al vender por kilo: dulces a granel, por ejemplo. Lo que va por pieza "
                       "o por metro no la ocupa.\n\nSolo funciona con básculas que tengan salida de "
                       "datos (puerto RS-232 de 9 pines, o USB de datos). Muchas básculas no la "
                       "traen: pesan y muestran el número en su pantalla, y de ésas no hay nada que "
                       "leer. Sin báscula, el peso se sigue tecleando a mano."),
        QStringLiteral("ayuda"), interior));

    activa = new QCheckBox(QStringLiteral("Usar la báscula conectada"), interior);
    activa->setChecked(a.activa);
    cuerpo->addWidget(activa);

    QHBoxLayout *f = _fila(cuerpo, QStringLiteral("Puerto:"));
    puerto = new QComboBox(interior);
    puerto->setEditable(true);
    puerto->setMinimumWidth(220);
    // Set before buscar_puertos runs at the end of the constructor; that call keeps this text even
    // when the stored port is not among those found.
    puerto->setEditText(a.puerto);
    boton_buscar = boton_de_dialogo(QStringLiteral("🔄 Buscar"), QString(FONDO_ALT),
                                    QString(TEXTO_BOTON_NEUTRO), 34, interior);
    f->addWidget(puerto);
    f->addWidget(boton_buscar);
    f->addStretch(1);

    f = _fila(cuerpo, QStringLiteral("Velocidad (baudios):"));
    baudios = new QComboBox(interior);
    for (const char *b : BAUDIOS_COMUNES)
        baudios->addItem(QString::fromLatin1(b));
    const int i_baudios = baudios->findText(QString::number(a.baudios));
    // A stored speed that is missing from the list falls back to the first entry, 1200.
    baudios->setCurrentIndex(i_baudios >= 0 ? i_baudios : 0);
    f->addWidget(baudios);
    f->addStretch(1);
    cuerpo->addWidget(texto_con_rol(QStringLiteral("Viene en el manual de la báscula. 9600 es lo más común."),
                                    QStringLiteral("ayuda"), interior));

    por_pregunta = new QCheckBox(QStringLiteral("La báscula solo contesta cuando se le pide el peso"), interior);
    por_pregunta->setChecked(a.por_pregunta);
    cuerpo->addWidget(por_pregunta);

    f = _fila(cuerpo, QStringLiteral("Letra que se le manda:"));
    comando = new QLineEdit(a.comando, interior);
    comando->setMaximumWidth(70);
    f->addWidget(comando);
    f->addStretch(1);
    cuerpo->addWidget(texto_con_rol(QStringLiteral("En las Torrey EQ es la P. Solo aplica a la casilla de arriba."),
                                    QStringLiteral("ayuda"), interior));

    f = _fila(cuerpo, QStringLiteral("Capacidad (kg):"));
    capacidad = new QLineEdit(texto_corto(a.capacidad_kg, true), interior);
    capacidad->setMaximumWidth(110);
    f->addWidget(capacidad);
    f->addStretch(1);
    cuerpo->addWidget(texto_con_rol(
        QStringLiteral("Un peso mayor a esto se rechaza en vez de cobrarse. Las de mostrador son de "
                       "40 kg; las de piso, de 100 o 200."),
        QStringLiteral("ayuda"), interior));

    cuerpo->addWidget(regla(interior));
    cuerpo->addWidget(texto_con_rol(QStringLiteral("Cómo se cobra el peso"), QStringLiteral("etiqueta"), interior));
    cuerpo->addWidget(texto_con_rol(
        QStringLiteral("Esto aplica se pese con báscula o se teclee a mano, y se aplica en cada "
                       "venta a granel: conviene pensarlo una vez."),
        QStringLiteral("ayuda"), interior));

    f = _fila(cuerpo, QStringLiteral("Redondear el peso:"));
    paso = new QComboBox(interior);
    int i_paso = -1;
    for (const auto &[valor, etiqueta] : PASOS_REDONDEO) {
        // The stored step went through text, so it is matched within 1e-9 rather than exactly. The
        // number itself travels as item data, which is what guardar reads back.
        if (std::fabs(valor - a.paso_kg) < 1e-9 && i_paso < 0)
            i_paso = paso->count();
        paso->addItem(QString::fromUtf8(etiqueta), valor);
    }
    // Without a match entry 1 is selected, five grams, so the order of PASOS_REDONDEO matters
    // here.
    paso->setCurrentIndex(i_paso >= 0 ? i_paso : 1);
    f->addWidget(paso);
    f->addStretch(1);

    f = _fila(cuerpo, QStringLiteral("Al redondear:"));
    direccion = new QComboBox(interior);
    for (const auto &[arriba, etiqueta] : DIRECCIONES)
        direccion->addItem(QString::fromUtf8(etiqueta), arriba);
    // Relies on DIRECCIONES listing "nearest" at index 0 and "upwards" at index 1.
    direccion->setCurrentIndex(a.hacia_arriba ? 1 : 0);
    f->addWidget(direccion);
    f->addStretch(1);
    cuerpo->addWidget(texto_con_rol(
        QStringLiteral("Con paso de cien gramos: «al más cercano» cobra 2.3 kg si pesó 2.34; "
                       "«siempre hacia arriba» cobra 2.4."),
        QStringLiteral("ayuda"), interior));

    marco->addWidget(area_con_barras(interior, false), 1);

    // The live test stays in sight below the settings, which scroll on a short screen.
    marco->addWidget(regla(this));
    auto *prueba = new QHBoxLayout();
    prueba->setContentsMargins(0, 6, 0, 0);
    boton_probar = boton_de_dialogo(QStringLiteral("▶ Probar la báscula"), PRIMARIO(), QStringLiteral("white"), 34, this);
    peso = new QLabel(QStringLiteral("—"), this);
    peso->setObjectName(QStringLiteral("peso"));
    prueba->addWidget(boton_probar);
    prueba->addWidget(peso, 1);
    marco->addLayout(prueba);
    pintar_peso(QStringLiteral("—"), QString()); // the theme's own text colour
    marco->addWidget(texto_con_rol(QStringLiteral("Lo que manda la báscula, tal cual:"), QStringLiteral("ayuda"), this, false));
    crudo = new QPlainTextEdit(this);
    crudo->setReadOnly(true);
    QFont mono(familia_instalada(QStringLiteral("Consolas")));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(9);
    crudo->setFont(mono);
    crudo->setFixedHeight(120);
    marco->addWidget(crudo);

    auto *pie = new QHBoxLayout();
    pie->setContentsMargins(0, 12, 0, 0);
    pie->setSpacing(8);
    pie->addStretch(1);
    boton_guardar = boton_de_dialogo(QStringLiteral("Guardar"), QString(EXITO), QStringLiteral("white"), 34, this);
    boton_cancelar = boton_de_dialogo(QStringLiteral("Cancelar"), QString(FONDO_ALT), QString(TEXTO_BOTON_NEUTRO), 34, this);
    pie->addWidget(boton_guardar);
    pie->addWidget(boton_cancelar);
    marco->addLayout(pie);

    // Connected only after the boxes were ticked from the settings: connected earlier, loading
    // them would call pintar_habilitados while some of the widgets it touches were still null. The
    // two direct calls below set the first state instead.
    connect(activa, &QCheckBox::toggled, this, &DialogoBascula::pintar_habilitados);
    connect(por_pregunta, &QCheckBox::toggled, this, &DialogoBascula::pintar_habilitados);
    connect(boton_buscar, &QPushButton::clicked, this, &DialogoBascula::buscar_puertos);
    connect(boton_probar, &QPushButton::clicked, this, &DialogoBascula::probar);
    connect(boton_guardar, &QPushButton::clicked, this, &DialogoBascula::guardar);
    connect(boton_cancelar, &QPushButton::clicked, this, &QDialog::reject);

    buscar_puertos();
    pintar_habilitados();

    // The row captions share one width: 170 pixels, or what the longest needs in this sheet.
    int ancho_etiqueta = 170;
    // Polishing applies the style sheet first; otherwise sizeHint could measure the caption in
    // another font. The widest is found in one pass and set in a second: captions needing 150, 190
    // and 160 pixels all get 190.
    for (QLabel *l : etiquetas_de_fila_) {
        l->ensurePolished();
        ancho_etiqueta = std::max(ancho_etiqueta, l->sizeHint().width());
    }
    for (QLabel *l : etiquetas_de_fila_)
        l->setFixedWidth(ancho_etiqueta);
    // Its height as asked (Qt alone would stop at two thirds of the screen), at a width where the
    // help paragraphs wrap; the first showing fits it into the screen.
    resize(std::max(minimumWidth(), 700), sizeHint().height());
}

// Covers a dialog deleted without passing through done. The child widgets still exist at this
// point, because QWidget destroys them later, so detener_prueba may still touch the button.
DialogoBascula::~DialogoBascula() { detener_prueba(); }

// Adds a row that starts with its caption and returns it, so that the caller appends the fields
// after it. The caption is also remembered, since the constructor sets the common width once all
// rows exist. The row is attached only when `donde` is a box layout.
QHBoxLayout *DialogoBascula::_fila(QLayout *donde, const QString &etiqueta)
{
    auto *fila = new QHBoxLayout();
    fila->setContentsMargins(0, 4, 0, 4);
    auto *l = new QLabel(etiqueta);
    l->setObjectName(QStringLiteral("etiqueta"));
    l->setFixedWidth(170);
    etiquetas_de_fila_ << l;
    fila->addWidget(l);
    if (auto *caja = qobject_cast<QBoxLayout *>(donde))
        caja->addLayout(fila);
    return fila;
}

void DialogoBascula::pintar_peso(const QString &texto, const QString &color)
{
    peso->setText(texto);
    // Each call replaces the whole style sheet, so the font has to be repeated along with the
    // colour. An empty colour leaves the rule out and the theme decides.
    QString estilo = QStringLiteral("font-weight: bold; font-size: %1pt;").arg(PT_MEDIANA);
    if (!color.isEmpty())
        estilo += QStringLiteral(" color: %1;").arg(color);
    peso->setStyleSheet(estilo);
}

// The rounding step and direction are left out on purpose: they also apply to weights typed by
// hand, so they stay editable with the scale off. The command letter needs both boxes ticked.
void DialogoBascula::pintar_habilitados()
{
    const bool usar = activa->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{puerto, boton_buscar, baudios, por_pregunta,
                                                        capacidad, boton_probar})
        w->setEnabled(usar);
    comando->setEnabled(usar && por_pregunta->isChecked());
}

void DialogoBascula::buscar_puertos()
{
    QList<QPair<QString, QString>> puertos;
    try {
        puertos = puertos_disponibles();
    } catch (...) {
        // A computer whose ports cannot be listed is told, as one without ports, to type weights.
        puertos.clear();
    }
    // Clearing the combo box also wipes its edit text, so the port chosen or typed is saved first
    // and put back below. It wins over the ports found, which keeps the name of a scale that is
    // unplugged just now; the first port found is taken only when the field was blank.
    const QString antes = puerto->currentText();
    puerto->clear();
    for (const auto &p : puertos)
        puerto->addItem(p.first);
    if (!antes.trimmed().isEmpty())
        puerto->setEditText(antes);
    else if (!puertos.isEmpty())
        puerto->setCurrentIndex(0);
    if (puertos.isEmpty()) {
        crudo->setPlainText(QStringLiteral(
            "No se encontró ningún puerto serie en esta computadora.\n"
            "Si la báscula es USB, puede faltar su driver: al instalarlo\n"
            "aparece como /dev/ttyUSB0, /dev/ttyACM0, etc."));
        // The notice has replaced the raw lines, so the last one is forgotten; otherwise the same
        // line arriving next would be taken as already shown.
        ultima_cruda_.reset();
    }
}

void DialogoBascula::probar()
{
    // The one button both starts and stops, and a running reader decides which.
    if (probando()) {
        detener_prueba();
        return;
    }
    const QString nombre = puerto->currentText().trimmed();
    if (nombre.isEmpty()) {
        showerror(QStringLiteral("Báscula"), QStringLiteral("Elige primero un puerto."), this);
        return;
    }
    // A capacity that cannot be read does not prevent a test, which falls back to the general
    // maximum; guardar refuses the same text.
    const double cap = numero_del_campo(capacidad->text()).value_or(CAPACIDAD_MAXIMA_KG);
    std::shared_ptr<Bascula> b;
    // Everything that may throw here happens before lector_ is set, so a failure leaves the dialog
    // as it was, with no test running.
    try {
        b = std::make_shared<Bascula>(std::make_shared<FuenteSerial>(nombre, baudios->currentText().toInt()),
                                      por_pregunta->isChecked(), comando_en_bytes(comando->text()), cap);
    } catch (const std::exception &e) {
        showerror(QStringLiteral("Báscula"),
                  QStringLiteral("No se pudo abrir el puerto:\n%1").arg(texto_del_error(e)), this);
        return;
    }
    // From here on probando() is true, and detener_prueba has to run to release the reader.
    lector_ = std::make_unique<LectorContinuo>(b);
    lector_->iniciar();
    boton_probar->setText(QStringLiteral("■ Detener"));
    crudo->clear();
    ultima_cruda_.reset();
    // A new timer for each test; detener_prueba disposes of it.
    reloj_ = new QTimer(this);
    connect(reloj_, &QTimer::timeout, this, &DialogoBascula::mirar);
    reloj_->start(MS_ENTRE_LECTURAS);
    // Painted at once, without waiting the 200 ms of the first tick.
    mirar();
}

// May be called at any time and repeatedly: each part is checked and then cleared, so a second
// call finds nothing to stop. guardar depends on this, since accept leads to done, which calls it
// again.
void DialogoBascula::detener_prueba()
{
    // The timer goes first, so that no tick looks for a reader that is being taken down. It is
    // deleted through the event loop and its pointer cleared right away.
    if (reloj_) {
        reloj_->stop();
        reloj_->deleteLater();
        reloj_ = nullptr;
    }
    if (lector_) {
        lector_->detener();
        lector_.reset();
    }
    if (boton_probar)
        boton_probar->setText(QStringLiteral("▶ Probar la báscula"));
}

void DialogoBascula::mirar()
{
    // Callable from outside the timer too, so it may run with no test in progress.
    if (!lector_)
        return;
    // Fetched once, so that the weight shown as moving and the raw line below come from the same
    // reading. The order of the branches is the priority: an error hides any weight, and a stable
    // weight hides a moving one.
    const std::optional<Lectura> ultima = lector_->ultima();
    if (const std::optional<QString> error = lector_->error())
        pintar_peso(QStringLiteral("⚠ ") + error->left(60), QString(PELIGRO));
    else if (const std::optional<Lectura> estable = lector_->ultima_estable())
        pintar_peso(QStringLiteral("%1 kg  ✓ estable").arg(texto_fijo(estable->kg, 3)), QString(EXITO));
    else if (ultima)
        pintar_peso(QStringLiteral("%1 kg  (moviéndose)").arg(texto_fijo(ultima->kg, 3)), QStringLiteral("#a06000"));
    else
        pintar_peso(QStringLiteral("esperando…"), QString(TEXTO_TENUE));
    if (ultima) {
        const QString linea = ultima->crudo.trimmed();
        // Only a line that differs from the one just before is added: readings A, A, B, A show as
        // A, B, A. A resting scale thus does not fill the box five times a second.
        if (!linea.isEmpty() && linea != ultima_cruda_) {
            crudo->appendPlainText(linea);
            ultima_cruda_ = linea;
        }
    }
}

void DialogoBascula::guardar()
{
    // All checks come before the first write, and each refusal leaves the dialog open with what
    // was typed.
    const std::optional<double> cap = numero_del_campo(capacidad->text());
    if (!cap) {
        showerror(QStringLiteral("Báscula"), QStringLiteral("La capacidad tiene que ser un número."), this);
        return;
    }
    // Written as a negation so that NaN, for which every comparison is false, is refused along
    // with zero and negatives.
    if (!(*cap > 0)) {
        showerror(QStringLiteral("Báscula"), QStringLiteral("La capacidad tiene que ser mayor a cero."), this);
        return;
    }
    // The port is required only while the scale is in use; with the box clear, a blank port can be
    // saved.
    if (activa->isChecked() && puerto->currentText().trimmed().isEmpty()) {
        showerror(QStringLiteral("Báscula"),
                  QStringLiteral("Elige el puerto de la báscula, o desmarca «Usar la báscula conectada»."), this);
        return;
    }
    QString orden = comando->text();
    // An empty field is stored as "P", the letter the help text gives for the Torrey EQ.
    if (orden.isEmpty())
        orden = QStringLiteral("P");
    // The eight settings are written together or not at all: a scale half configured would read
    // the old port at the new speed.
    try {
        EscrituraAgrupada juntas(db);
        db.set_config(QStringLiteral("bascula_activa"), activa->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        db.set_config(QStringLiteral("bascula_puerto"), puerto->currentText().trimmed());
        db.set_config(QStringLiteral("bascula_baudios"), baudios->currentText());
        db.set_config(QStringLiteral("bascula_por_pregunta"),
                      por_pregunta->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        db.set_config(QStringLiteral("bascula_comando"), orden.trimmed());
        db.set_config(QStringLiteral("bascula_capacidad_kg"), texto_corto(*cap, true));
        db.set_config(QStringLiteral("bascula_paso_kg"), texto_corto(paso->currentData().toDouble(), true));
        db.set_config(QStringLiteral("bascula_redondeo_arriba"),
                      direccion->currentData().toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        // Until this line nothing counts as saved: an exception in any write above skips it and
        // goes to the handler.
        juntas.commit();
    } catch (...) {
        showerror(QStringLiteral("Báscula"),
                  QStringLiteral("No se pudo guardar la báscula:\n%1")
                      .arg(texto_de_la_falla(std::current_exception())),
                  this);
        // Leaves the dialog open and a running test untouched, so saving can be tried again.
        return;
    }
    detener_prueba();
    accept();
}

void DialogoBascula::done(int resultado)
{
    // Both accept and reject end in QDialog's done, so stopping here covers saving, cancelling and
    // closing the window. It comes before the base call, so that the port is no longer being read
    // once the dialog has closed.
    detener_prueba();
    DialogoConMarco::done(resultado);
}
