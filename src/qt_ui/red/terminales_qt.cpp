/*
 * Builds the dialog where a shop switches on selling from other computers, names one, gets its
 * pairing text and reads today's takings per counter. The constructor lays out the widgets, loads
 * the stored switch and only then connects the signals. From there the check box drives
 * everything: a toggle is saved, passed to the running server if there is one, and repainted by
 * _pintar, which takes its state from the box and not from the database. A generated code lives
 * only in its text box, and goes when the switch is turned off. The window is measured again when
 * the code block appears.
 */
#include "qt_ui/red/terminales_qt.h"

#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "nucleo/paleta.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/iconos_qt.h"
#include "qt_ui/kit/marco_dialogo_qt.h"
#include "qt_ui/kit/tablas_qt.h"
#include "red/servidor_cobranza.h"
#include "red/servidor_http_cobranza.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

Filas ventas_por_terminal(Database &db, int dias)
{
    return db.ventas_por_terminal(dias);
}

namespace {

// Makes a one-pixel separator. The parent widget owns it, so callers add it to a layout and keep
// no pointer.
QFrame *raya(QWidget *padre)
{
    auto *linea = new QFrame(padre);
    linea->setFixedHeight(1);
    linea->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(QString(BORDE)));
    return linea;
}

} // namespace

// Both db and servidor are kept without ownership and must outlive the dialog. servidor may be
// null: the switch can still be saved and a code generated, but _pintar then warns that nothing is
// listening.
DialogoTerminales::DialogoTerminales(QWidget *padre, Database &db,
                                     servidor_cobranza::ServidorCobranza *servidor)
    : DialogoQueCabe(padre), db_(db), servidor_(servidor)
{
    setWindowTitle(QStringLiteral("Terminales de caja"));
    poner_icono_ventana(this, QStringLiteral("🖥"));
    setModal(true);
    setMinimumWidth(680);

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    // Kept as a member because _a_la_medida adds its height to that of the body and the footer.
    encabezado_ = encabezado_de_dialogo(QStringLiteral("🖥"), QStringLiteral("Terminales de caja"), this);
    raiz->addWidget(encabezado_);

    cuerpo_ = new QWidget(this);
    capa_cuerpo_ = new QVBoxLayout(cuerpo_);
    capa_cuerpo_->setContentsMargins(24, 20, 24, 12);
    capa_cuerpo_->addWidget(texto_con_rol(
        QStringLiteral("Sirve para cobrar desde otra computadora del local: el segundo mostrador, "
                       "la bodega, el patio de materiales.\n\nESTA computadora es el servidor: es "
                       "la única que tiene la base de datos y tiene que quedarse encendida. Las "
                       "demás le preguntan por el WiFi; no abren el archivo. No comparta la carpeta "
                       "de la base en red para que la abran las dos — así se echa a perder el "
                       "archivo, y no se nota hasta semanas después."),
        QStringLiteral("ayuda"), cuerpo_));
    capa_cuerpo_->addSpacing(10);
    casilla = new QCheckBox(QStringLiteral("Cobrar desde otras computadoras de este local"), cuerpo_);
    capa_cuerpo_->addWidget(casilla);
    // Starts empty; _pintar writes the text once the switch has been read.
    estado = texto_con_rol(QString(), QStringLiteral("ayuda"), cuerpo_);
    capa_cuerpo_->addWidget(estado);
    capa_cuerpo_->addSpacing(10);
    capa_cuerpo_->addWidget(raya(cuerpo_));
    capa_cuerpo_->addSpacing(10);

    capa_cuerpo_->addWidget(texto_con_rol(QStringLiteral("Vincular una computadora"),
                                          QStringLiteral("etiqueta"), cuerpo_, false));
    capa_cuerpo_->addWidget(texto_con_rol(
        QStringLiteral("Ponle un nombre a esa computadora —«Mostrador 2», «Bodega»— y genera su "
                       "código. El nombre se elige AQUÍ y no allá: escrito en cada terminal sale "
                       "distinto cada vez, y entonces el corte no sabe cuál mostrador es cuál."),
        QStringLiteral("ayuda"), cuerpo_));
    auto *fila = new QHBoxLayout();
    QLabel *se_llama = texto_con_rol(QStringLiteral("Se va a llamar:"), QStringLiteral("etiqueta"),
                                     cuerpo_, false);
    se_llama->setMinimumWidth(120); // wider when the chosen font needs it
    fila->addWidget(se_llama);
    nombre = new QLineEdit(cuerpo_);
    nombre->setPlaceholderText(QStringLiteral("Mostrador 2"));
    // The limit cuts pasted text as well as typed text.
    nombre->setMaxLength(40);
    fila->addWidget(nombre, 1);
    boton_generar = boton_de_dialogo(QStringLiteral("Generar su código"), PRIMARIO(),
                                     QStringLiteral("white"), 34, cuerpo_);
    fila->addWidget(boton_generar);
    capa_cuerpo_->addLayout(fila);

    bloque_codigo = new QWidget(cuerpo_);
    auto *capa_codigo = new QVBoxLayout(bloque_codigo);
    capa_codigo->setContentsMargins(0, 8, 0, 0);
    capa_codigo->setSpacing(8);
    capa_codigo->addWidget(texto_con_rol(
        QStringLiteral("En la otra computadora, abre el sistema como terminal de caja (el programa "
                       "con la opción --terminal: «velostra --terminal»), dale a «Vincular…» y "
                       "pega esto:"),
        QStringLiteral("ayuda"), bloque_codigo));
    codigo = new QPlainTextEdit(bloque_codigo);
    codigo->setReadOnly(true);
    codigo->setFixedHeight(72);
    capa_codigo->addWidget(codigo);
    auto *fila_copiar = new QHBoxLayout();
    fila_copiar->addStretch();
    boton_copiar = boton_de_dialogo(QStringLiteral("Copiar el código"), QString(EXITO),
                                    QStringLiteral("white"), 34, bloque_codigo);
    fila_copiar->addWidget(boton_copiar);
    capa_codigo->addLayout(fila_copiar);
    // A hidden widget takes no room in its layout, so the window opens at the height it needs
    // without the code. _generar shows the block and measures again.
    bloque_codigo->hide();
    capa_cuerpo_->addWidget(bloque_codigo);

    capa_cuerpo_->addSpacing(10);
    capa_cuerpo_->addWidget(raya(cuerpo_));
    capa_cuerpo_->addSpacing(10);
    capa_cuerpo_->addWidget(texto_con_rol(QStringLiteral("Lo cobrado hoy, por mostrador"),
                                          QStringLiteral("etiqueta"), cuerpo_, false));
    capa_cuerpo_->addWidget(texto_con_rol(
        QStringLiteral("Para cuadrar el corte: cada venta queda marcada con la computadora donde "
                       "se cobró."),
        QStringLiteral("ayuda"), cuerpo_));
    // Names sort in lower case so that «bodega» and «Bodega» fall together. Money sorts by its
    // number and not by the drawn text, where 1000 would come before 900.
    const QList<Columna> columnas{
        Columna{.etiqueta = QStringLiteral("Dónde"),
                .dibujar = [](const Fila &f) { return QVariant(f.texto(QStringLiteral("donde"))); },
                .ancho = 300,
                .ordenar = [](const Fila &f) {
                    return QVariant(f.texto(QStringLiteral("donde")).toLower());
                }},
        Columna{.etiqueta = QStringLiteral("Ventas"),
                .dibujar = [](const Fila &f) { return QVariant(f.entero(QStringLiteral("cuantas"))); },
                .ancho = 110,
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Dinero"),
                .dibujar = [](const Fila &f) {
                    return QVariant(formato_dinero(f.numero(QStringLiteral("dinero"))));
                },
                .ancho = 160,
                .ordenar = [](const Fila &f) { return QVariant(f.numero(QStringLiteral("dinero"))); },
                .centrada = true},
    };
    modelo = new ModeloTabla(columnas, {}, {}, {}, this);
    const TablaArmada tabla = armar_tabla(modelo, {}, {}, true, cuerpo_);
    tabla.tabla->setFixedHeight(150);
    capa_cuerpo_->addWidget(tabla.tabla);
    // Only the body goes into the scrolling area, with all the stretch. The header and the footer
    // stay outside it, so Cerrar remains in view however long the body grows.
    raiz->addWidget(area_con_barras(cuerpo_, false), 1);

    auto *pie = new QHBoxLayout();
    pie->setContentsMargins(24, 8, 24, 16);
    pie->addStretch();
    boton_cerrar = boton_de_dialogo(QStringLiteral("Cerrar"), QString(FONDO_ALT),
                                    QString(TEXTO_BOTON_NEUTRO), 34, this);
    pie->addWidget(boton_cerrar);
    raiz->addLayout(pie);

    // If the read fails the box stays unchecked and disabled, so _pintar also disables the name
    // field and the generate button, and the reason kept here takes the place of the status text.
    try {
        casilla->setChecked(servidor_cobranza::terminales_activas(db_));
    } catch (...) {
        // An unreadable switch is not "off": the box cannot be trusted, nor clicked over it.
        falla_del_interruptor_ = QStringLiteral("⚠ No se pudo leer si está encendido: %1")
                                     .arg(texto_de_la_falla(std::current_exception()));
        casilla->setEnabled(false);
    }
    // Connected after setChecked above. The other way round, opening the dialog with the switch
    // stored as on would emit toggled and save the setting again.
    connect(casilla, &QCheckBox::toggled, this, &DialogoTerminales::_alternar);
    // The button and Enter in the name field share this one handler, so both get the same checks
    // and the same error message.
    const auto generar = a_salvo(this, QStringLiteral("No se pudo generar"), [this] { _generar(); });
    connect(boton_generar, &QPushButton::clicked, this, generar);
    connect(nombre, &QLineEdit::returnPressed, this, generar);
    connect(boton_copiar, &QPushButton::clicked, this, &DialogoTerminales::_copiar);
    connect(boton_cerrar, &QPushButton::clicked, this, &QDialog::accept);

    // The status text, the rows and the style sheet come before the measuring, because wrapped
    // text and fonts change the height that _a_la_medida works out.
    _pintar();
    _refrescar_tabla();
    setStyleSheet(hoja_de(padre));
    _a_la_medida();
}

// Runs after the box has already changed, so marcado is the new state. Saving comes first; what
// follows depends on it having worked.
void DialogoTerminales::_alternar(bool marcado)
{
    try {
        // The save must come before modo_de, which works out the server's mode from the database;
        // in the other order the running server would be given the mode from before the click.
        servidor_cobranza::activar_terminales(db_, marcado);
        if (servidor_)
            servidor_->set_modo(servidor_cobranza::modo_de(db_));
    } catch (...) {
        // The box shows what is stored, not what was asked for.
        {
            // Without the blocker, putting the box back would emit toggled and enter this method
            // again. If switching on fails, setChecked(false) would call _alternar(false) and
            // attempt a second save. The inner braces lift the block before the message is shown.
            const QSignalBlocker quieta(casilla);
            casilla->setChecked(!marcado);
        }
        showerror(QStringLiteral("No se pudo guardar"),
                  QStringLiteral("No se pudo guardar: %1").arg(texto_de_la_falla(std::current_exception())),
                  this);
        _pintar();
        return;
    }
    // A code made while the switch was on is not left on screen once it is off. Switching on again
    // starts with no code until one is generated.
    if (!marcado)
        _esconder_codigo();
    _pintar();
}

// Brings the controls and the status line into step with the box. It must be called after each
// change of the box, since nothing else updates them.
void DialogoTerminales::_pintar()
{
    const bool encendido = casilla->isChecked();
    nombre->setEnabled(encendido);
    boton_generar->setEnabled(encendido);
    // The order of these cases matters. A failed read leaves the box unchecked, so testing
    // !encendido first would report "Apagado" for a switch whose state is unknown. The null test
    // on servidor_ must also come before it is used in the last two cases.
    if (!falla_del_interruptor_.isEmpty())
        estado->setText(falla_del_interruptor_);
    else if (!encendido)
        estado->setText(QStringLiteral("Apagado. Ninguna otra computadora puede cobrar contra esta "
                                       "base, ni aunque tenga un código viejo."));
    else if (!servidor_ || !servidor_->encendido())
        estado->setText(QStringLiteral("⚠ Encendido, pero la conexión del local no está levantada. "
                                       "Cierra y vuelve a abrir el sistema para que escuche."));
    else
        estado->setText(QStringLiteral("Escuchando en %1. Las computadoras ya vinculadas cobran "
                                       "contra esta base mientras estén en este WiFi.")
                            .arg(servidor_->direccion()));
}

void DialogoTerminales::_generar()
{
    // Enter in the name field reaches this method without going through the button, so the
    // button's state is checked here too.
    if (!boton_generar->isEnabled())
        return;
    // A name made only of spaces becomes empty and is refused, and spaces around a real name do
    // not reach the code.
    const QString quien = nombre->text().trimmed();
    if (quien.isEmpty()) {
        showerror(QStringLiteral("Falta el nombre"),
                  QStringLiteral("Ponle un nombre a esa computadora para poder distinguir sus "
                                 "ventas en el corte."),
                  this);
        return;
    }
    // The text box is written by the last statement of the block. If anything before it throws, an
    // earlier code stays as it was and the block is neither shown nor hidden.
    try {
        const QString negocio =
            servidor_ ? servidor_cobranza::ServidorCobranza::nombre_negocio(db_.ruta_abierta())
                      : db_.get_config(QStringLiteral("nombre_quelmora"), QStringLiteral("Mi Velostra"));
        const QString texto = servidor_cobranza::texto_de_vinculacion(
            negocio, servidor_cobranza::clave_de_vinculacion(db_), QString(),
            servidor_cobranza::PUERTO_MOSTRADOR, quien, servidor_cobranza::MODO_CAJA);
        codigo->setPlainText(texto);
    } catch (...) {
        showerror(QStringLiteral("No se pudo generar"),
                  QStringLiteral("No se pudo generar el código: %1")
                      .arg(texto_de_la_falla(std::current_exception())),
                  this);
        return;
    }
    // Showing the block adds its height to the body, so the window has to be measured after this
    // line and not before.
    bloque_codigo->show();
    _a_la_medida();
}

// Copies the whole text whatever part is selected. The button sits inside bloque_codigo, so it can
// be clicked only while that block is shown.
void DialogoTerminales::_copiar()
{
    QApplication::clipboard()->setText(codigo->toPlainText());
    showinfo(QStringLiteral("Copiado"),
             QStringLiteral("El código quedó copiado. Pégalo en la otra computadora, en "
                            "«Vincular…» de la terminal de caja."),
             this);
}

// Clears the text as well as hiding it, so that no old code is waiting in the box when the block
// is next shown. The window keeps its size.
void DialogoTerminales::_esconder_codigo()
{
    bloque_codigo->hide();
    codigo->clear();
}

// Filled once, when the dialog is built; toggling the switch or generating a code does not reload
// it.
void DialogoTerminales::_refrescar_tabla()
{
    try {
        // Relies on the default of one day, which is what the heading «Lo cobrado hoy» promises.
        // Changing that default would make the heading wrong.
        modelo->poner(ventas_por_terminal(db_));
    } catch (...) {
        // By the dialog's own rule a failing sales query leaves the table empty, without a message.
        modelo->poner({});
    }
}

// Sizes the window to its contents: header, body and footer heights are added up for a width of at
// least ANCHO.
void DialogoTerminales::_a_la_medida()
{
    const int ancho = std::max(width(), ANCHO);
    // Takes off the two side margins of 24 and the room of a scroll bar. With a 16-pixel bar, 760
    // leaves 696. Text wraps into more lines in a narrower space, so the height asked for here
    // errs on the tall side.
    const int interior = ancho - 24 - 24 - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int alto_cuerpo = capa_cuerpo_->hasHeightForWidth() ? capa_cuerpo_->heightForWidth(interior)
                                                       : cuerpo_->sizeHint().height();
    // A layout can answer zero or -1 when it has no height for that width; the plain size hint
    // then stands in.
    if (alto_cuerpo <= 0)
        alto_cuerpo = cuerpo_->sizeHint().height();
    // The 8 and 16 are the top and bottom margins of the footer layout in the constructor and must
    // change with them.
    const int alto = encabezado_->sizeHint().height() + alto_cuerpo
                     + boton_cerrar->sizeHint().height() + 8 + 16;
    resize(ancho, alto);
    encajar_en_la_pantalla(this);
}
