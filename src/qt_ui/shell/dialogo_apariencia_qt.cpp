/*
 * Lets the user choose the table header color, the row striping, the font and the checkout
 * background, and stores them as four settings. The constructor builds the controls and then fills
 * them from the database; from there on, choosing or restoring changes only the controls and
 * `color_caja_`. guardar() collects them through elecciones(), writes them as one group, reloads
 * the appearance and accepts. Repainting the window is left to the caller, which looks at
 * `guardado`.
 */
#include "qt_ui/shell/dialogo_apariencia_qt.h"

#include "qt_ui/kit/a_salvo_qt.h"
#include "database/database.h"
#include "qt_ui/kit/apariencia_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/iconos_qt.h"
#include "qt_ui/kit/marco_dialogo_qt.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// These keys serve the reading, elecciones() and guardar() alike. A key listed in guardar() but
// absent from elecciones() would be stored as an empty text.
const QString CLAVE_ENCABEZADO = QStringLiteral("color_encabezado_tabla");
const QString CLAVE_ZEBRA = QStringLiteral("estilo_zebra_tabla");
const QString CLAVE_FUENTE = QStringLiteral("fuente_sistema");
const QString CLAVE_CAJA = QStringLiteral("color_ventas_fondo");

// Used twice: as the value shown when nothing is stored yet, and as what restaurar() selects. They
// have to be keys that the lists offer, or elegir() falls back to the first item.
const QString DE_FABRICA_ENCABEZADO = QStringLiteral("gris");
const QString DE_FABRICA_ZEBRA = QStringLiteral("gris");
const QString DE_FABRICA_FUENTE = QStringLiteral("segoe");

// Unread settings are not shown as the factory ones, which saving would then store: the
// failure leaves the constructor and the menu says why.
QString leido(Database &db, const QString &clave, const QString &por_omision)
{
    return db.get_config(clave, por_omision);
}

// Selects the item holding `clave`, else the first one.
void elegir(QComboBox *lista, const QString &clave)
{
    // findData() gives -1 for a stored key the list no longer has. Item 0 is shown then, and
    // saving replaces the unknown key with that item's.
    const int i = lista->findData(clave);
    lista->setCurrentIndex(i >= 0 ? i : 0);
}

// Gives back the box and, through `capa`, the layout inside it, which the box owns.
QGroupBox *grupo(const QString &titulo, QWidget *padre, QVBoxLayout **capa)
{
    auto *g = new QGroupBox(titulo, padre);
    *capa = new QVBoxLayout(g);
    (*capa)->setSpacing(6);
    return g;
}

} // namespace

DialogoApariencia::DialogoApariencia(QWidget *padre, Database &db) : DialogoConMarco(padre), db_(db)
{
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("🎨"), QStringLiteral("Apariencia"), 560);
    cuerpo->setContentsMargins(24, 18, 24, 20);
    // Tight enough to fit a 768-pixel screen with a task bar.
    cuerpo->setSpacing(8);

    // One pointer serves the three boxes: each call to grupo() aims it at the new box's layout, so
    // a box's controls must be added before the next call.
    QVBoxLayout *c = nullptr;
    QGroupBox *tablas = grupo(QStringLiteral("Tablas"), this, &c);
    c->addWidget(texto_con_rol(
        QStringLiteral("El resaltado alternado (zebra) siempre corre por filas: las tablas de "
                       "este sistema no pueden alternar por columnas."),
        QStringLiteral("ayuda"), tablas));
    c->addWidget(
        texto_con_rol(QStringLiteral("Color de encabezado"), QStringLiteral("etiqueta"), tablas));
    encabezado = new QComboBox(tablas);
    // The name is what the user reads; the key travels as item data and is what gets stored, so a
    // name can change without touching saved settings.
    for (const OpcionEncabezado &o : COLORES_ENCABEZADO())
        encabezado->addItem(o.nombre, o.clave);
    c->addWidget(encabezado);
    c->addWidget(
        texto_con_rol(QStringLiteral("Estilo de zebra"), QStringLiteral("etiqueta"), tablas));
    zebra = new QComboBox(tablas);
    for (const OpcionZebra &o : ESTILOS_ZEBRA())
        zebra->addItem(o.nombre, o.clave);
    c->addWidget(zebra);
    cuerpo->addWidget(tablas);

    QGroupBox *letra = grupo(QStringLiteral("Letra"), this, &c);
    c->addWidget(texto_con_rol(
        QStringLiteral("La tipografía de todo el sistema. El tamaño no se toca aquí: Qt lo "
                       "ajusta solo según la pantalla."),
        QStringLiteral("ayuda"), letra));
    fuente = new QComboBox(letra);
    for (const OpcionFuente &o : FUENTES())
        fuente->addItem(o.nombre, o.clave);
    c->addWidget(fuente);
    cuerpo->addWidget(letra);

    QGroupBox *caja = grupo(QStringLiteral("Color de la Caja"), this, &c);
    c->addWidget(texto_con_rol(
        QStringLiteral("Va aparte del color del sistema: es la pantalla que se mira todo el día, "
                       "y muchos negocios la quieren distinta sin repintar el resto."),
        QStringLiteral("ayuda"), caja));
    // Has to exist before poner_color_caja() is called, since that writes on it.
    muestra_caja = new QLabel(caja);
    muestra_caja->setMinimumHeight(46);
    c->addWidget(muestra_caja);
    auto *fila_color = new QHBoxLayout();
    boton_color = boton_de_dialogo(QStringLiteral("Elegir color…"), PRIMARIO(),
                                   QStringLiteral("white"), 34, caja);
    fila_color->addWidget(boton_color);
    fila_color->addStretch();
    c->addLayout(fila_color);
    cuerpo->addWidget(caja);

    // The gap above the buttons should be 14: the layout already puts its spacing of 8 between
    // neighbors, so 14 - 8 = 6 are added.
    cuerpo->addSpacing(14 - cuerpo->spacing());
    auto *pie = new QHBoxLayout();
    pie->addStretch();
    boton_restaurar = boton_de_dialogo(QStringLiteral("Restaurar lo de fábrica"),
                                       QString(FONDO_ALT), QString(TEXTO_BOTON_NEUTRO), 34, this);
    boton_guardar = boton_de_dialogo(QStringLiteral("Guardar"), QString(EXITO),
                                     QStringLiteral("white"), 34, this);
    boton_cancelar = boton_de_dialogo(QStringLiteral("Cancelar"), QString(FONDO_ALT),
                                      QString(TEXTO_BOTON_NEUTRO), 34, this);
    pie->addWidget(boton_restaurar);
    pie->addWidget(boton_guardar);
    pie->addWidget(boton_cancelar);
    cuerpo->addLayout(pie);

    // Done once every control exists and its list is filled; earlier, findData() would find
    // nothing to select.
    elegir(encabezado, leido(db_, CLAVE_ENCABEZADO, DE_FABRICA_ENCABEZADO));
    elegir(zebra, leido(db_, CLAVE_ZEBRA, DE_FABRICA_ZEBRA));
    elegir(fuente, leido(db_, CLAVE_FUENTE, DE_FABRICA_FUENTE));
    poner_color_caja(leido(db_, CLAVE_CAJA, QString(COLOR_CAJA_DE_FABRICA)));

    // Qt does not support exceptions leaving a slot, so those that can fail are wrapped, each with
    // its own title. Cancelling only closes the dialog and needs no wrapping.
    connect(boton_color, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo elegir el color"),
                    [this] { elegir_color_caja(); }));
    connect(boton_restaurar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo restaurar"), [this] { restaurar(); }));
    connect(boton_guardar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo guardar"), [this] { guardar(); }));
    connect(boton_cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// Reads the controls as they are now, saved or not. The three lists give the key of the selected
// item; the checkout color has no list and comes from `color_caja_`.
QMap<QString, QString> DialogoApariencia::elecciones() const
{
    return {{CLAVE_ENCABEZADO, encabezado->currentData().toString()},
            {CLAVE_ZEBRA, zebra->currentData().toString()},
            {CLAVE_FUENTE, fuente->currentData().toString()},
            {CLAVE_CAJA, color_caja_}};
}

// Every change of the checkout color goes through here, which keeps the stored member and the
// sample in step. With "#ffffff", the sample reads "  #ffffff" on that same background, in the
// text color of the checkout, so legibility can be judged before saving.
void DialogoApariencia::poner_color_caja(const QString &color)
{
    color_caja_ = color;
    muestra_caja->setText(QStringLiteral("  ") + color);
    muestra_caja->setStyleSheet(QStringLiteral("background: %1; color: %2; font-weight: bold; "
                                               "border-radius: 6px; padding: 10px;")
                                    .arg(color, QString(TEXTO_VENTAS)));
}

void DialogoApariencia::elegir_color_caja()
{
    const QString elegido = elegir_color(this, color_caja_, QStringLiteral("Color de la Caja"));
    // An empty answer means no color was chosen; the current one stays.
    if (!elegido.isEmpty())
        poner_color_caja(elegido);
}

// Touches only the controls: the factory values reach the database when the user saves, and
// cancelling still keeps what was stored.
void DialogoApariencia::restaurar()
{
    elegir(encabezado, DE_FABRICA_ENCABEZADO);
    elegir(zebra, DE_FABRICA_ZEBRA);
    elegir(fuente, DE_FABRICA_FUENTE);
    poner_color_caja(QString(COLOR_CAJA_DE_FABRICA));
}

void DialogoApariencia::guardar()
{
    const QMap<QString, QString> e = elecciones();
    try {
        // All the choices or none: a failure halfway must not leave a mix of old and new.
        EscrituraAgrupada juntos(db_);
        for (const QString &clave : {CLAVE_ENCABEZADO, CLAVE_ZEBRA, CLAVE_FUENTE, CLAVE_CAJA})
            db_.set_config(clave, e.value(clave));
        // Without reaching this line the group is not confirmed. If a write throws, `juntos` is
        // destroyed before the catch block runs, so the group is already closed while the error
        // box waits for the user.
        juntos.commit();
    } catch (const std::exception &ex) {
        showerror(QStringLiteral("No se pudo guardar"),
                  QStringLiteral("No se pudo guardar la apariencia:\n%1")
                      .arg(texto_del_error(ex)),
                  this);
        // The dialog stays open with the choices intact and `guardado` still false, so the user
        // can try again or cancel.
        return;
    }
    // Comes after the commit, so that it reads the new values, and before accept(), because the
    // menu repaints as soon as exec() returns.
    cargar_apariencia(db_);
    guardado = true;
    accept();
}
