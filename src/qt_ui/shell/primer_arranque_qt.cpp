/*
 * Covers the first start of the program: a welcome dialog that collects the business name and an
 * optional logo, and a second one that creates the first administrator. Each dialog leaves its
 * outcome in public fields, and the free functions pedir_nombre_y_logo() and crear_primer_admin()
 * run it and turn those fields into a return value. The two differ when closed: the welcome falls
 * back to a default name, while the account dialog asks for confirmation, because the program
 * cannot be used without an administrator. The logo is only chosen in the dialog and is stored
 * after it closes, through the caller's function.
 */
#include "qt_ui/shell/primer_arranque_qt.h"

#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/marco_dialogo_qt.h"

#include "database/database.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/iconos_qt.h"
#include "database/utilidades.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *boton(const QString &texto, const QString &estilo, QWidget *padre)
{
    auto *b = new QPushButton(texto, padre);
    b->setMinimumHeight(36);
    b->setCursor(Qt::PointingHandCursor);
    // Enter belongs to the fields: no button takes it as the default.
    b->setAutoDefault(false);
    b->setStyleSheet(estilo);
    return b;
}

// The role becomes the object name, which is what style sheet selectors of the form #name match.
QLabel *etiqueta(const QString &texto, const char *rol, QWidget *padre)
{
    auto *e = new QLabel(texto, padre);
    e->setObjectName(QLatin1String(rol));
    return e;
}

// Shared by the constructor and quitar_logo(), so removing a logo brings back exactly the initial
// text.
const QString SIN_LOGO = QStringLiteral("Sin logo todavía");

} // namespace

bool hace_falta_estrenar(Database &db)
{
    // The answer depends on the employees alone; whether the business already has a name plays no
    // part.
    return !db.hay_empleados();
}

// ---- Welcome --------------------------------------------------------------------------

DialogoBienvenida::DialogoBienvenida(QWidget *padre) : DialogoQueCabe(padre)
{
    setWindowTitle(QStringLiteral("Bienvenido"));
    poner_icono_ventana(this, QStringLiteral("✨"));
    setModal(true);
    setMinimumWidth(620);

    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);

    auto *banda = new QFrame(this);
    // The selectors below are tied to this name because QLabel is itself a QFrame: a plain
    // "QFrame" rule would also paint the background of the labels inside the band.
    banda->setObjectName(QStringLiteral("banda_bienvenida"));
    banda->setStyleSheet(QStringLiteral("QFrame#banda_bienvenida { background: %1; }"
                                        "QFrame#banda_bienvenida QLabel { color: white; "
                                        "font-weight: 600; background: transparent; }")
                             .arg(PRIMARIO()));
    auto *capa_banda = new QVBoxLayout(banda);
    capa_banda->setContentsMargins(32, 22, 32, 20);
    auto *titulo = new QLabel(QStringLiteral("✨  Bienvenido a tu Sistema de Velostra"), banda);
    titulo->setStyleSheet(QStringLiteral("font-size: 16pt;"));
    capa_banda->addWidget(titulo);
    capa_banda->addWidget(new QLabel(QStringLiteral("Quorvel"), banda));
    capa->addWidget(banda);

    auto *cuerpo = new QVBoxLayout();
    cuerpo->setContentsMargins(48, 28, 48, 32);
    capa->addLayout(cuerpo);

    auto *pregunta = new QLabel(QStringLiteral("¿Cómo se llama tu negocio?"), this);
    pregunta->setAlignment(Qt::AlignCenter);
    pregunta->setStyleSheet(
        QStringLiteral("color: %1; font-size: 20pt; font-weight: 600;").arg(PRIMARIO_OSCURO()));
    cuerpo->addWidget(pregunta);

    auto *explicacion = etiqueta(
        QStringLiteral("Es el nombre que va a aparecer en los tickets, en los reportes\ny en la "
                       "pantalla principal. Lo puedes cambiar después."),
        "ayuda", this);
    explicacion->setAlignment(Qt::AlignCenter);
    cuerpo->addWidget(explicacion);

    cuerpo->addSpacing(18);
    campo_nombre = new QLineEdit(this);
    campo_nombre->setAlignment(Qt::AlignCenter);
    campo_nombre->setStyleSheet(QStringLiteral("font-size: 20pt; padding: 8px;"));
    cuerpo->addWidget(campo_nombre);

    linea_error = new QLabel(this);
    linea_error->setAlignment(Qt::AlignCenter);
    linea_error->setStyleSheet(QStringLiteral("color: %1;").arg(QString(PELIGRO)));
    cuerpo->addWidget(linea_error);

    cuerpo->addSpacing(14);
    previa = etiqueta(SIN_LOGO, "ayuda", this);
    previa->setAlignment(Qt::AlignCenter);
    // Reserves the height that poner_logo() scales to, so the buttons below do not jump when a
    // picture replaces the text.
    previa->setMinimumHeight(ALTO_PREVIA_LOGO);
    cuerpo->addWidget(previa);

    const QString neutro = estilo_boton(QString(FONDO_ALT), QStringLiteral("#333333"));
    auto *fila_logo = new QHBoxLayout();
    fila_logo->setSpacing(10);
    fila_logo->addStretch(1);
    boton_elegir = boton(QStringLiteral("Elegir logo…"), neutro, this);
    boton_quitar = boton(QStringLiteral("Quitar logo"), neutro, this);
    // Enabled only while a logo is chosen: poner_logo() turns it on and quitar_logo() off.
    boton_quitar->setEnabled(false);
    fila_logo->addWidget(boton_elegir);
    fila_logo->addWidget(boton_quitar);
    fila_logo->addStretch(1);
    cuerpo->addLayout(fila_logo);

    cuerpo->addSpacing(18);
    boton_comenzar = boton(QStringLiteral("Comenzar"), estilo_boton(QString(EXITO)), this);
    // The name field starts empty; al_escribir() enables the button at the first character that is
    // not a space.
    boton_comenzar->setEnabled(false);
    cuerpo->addWidget(boton_comenzar, 0, Qt::AlignHCenter);

    connect(campo_nombre, &QLineEdit::textChanged, this, &DialogoBienvenida::al_escribir);
    // Enter in the field and the button share aceptar(). Since no button here is the default one,
    // Enter does not also press "Comenzar" and run it twice.
    connect(campo_nombre, &QLineEdit::returnPressed, this,
            a_salvo(this, QStringLiteral("No se pudo continuar"), [this] { aceptar(); }));
    connect(boton_comenzar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo continuar"), [this] { aceptar(); }));
    connect(boton_elegir, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo leer la imagen"), [this] { elegir_logo(); }));
    connect(boton_quitar, &QPushButton::clicked, this, &DialogoBienvenida::quitar_logo);

    setStyleSheet(hoja(false));
    campo_nombre->setFocus();
}

void DialogoBienvenida::al_escribir(const QString &texto)
{
    // A name made only of spaces counts as empty, the same rule that aceptar() applies.
    const bool hay_nombre = !texto.trimmed().isEmpty();
    boton_comenzar->setEnabled(hay_nombre);
    // The error goes away only once there is a name, so typing a space does not hide it.
    if (hay_nombre)
        linea_error->clear();
}

void DialogoBienvenida::elegir_logo()
{
    const QString ruta =
        pedir_archivo_para_abrir(this, QStringLiteral("Elegir el logo de tu negocio"), QString(),
                                 FILTRO_IMAGENES.toString());
    // Cancelling the file dialog gives an empty path and leaves the logo chosen before in place.
    if (!ruta.isEmpty())
        poner_logo(ruta);
}

// Tests the file by decoding it, not by its extension. On failure it returns before touching the
// preview or logo_elegido, so an earlier choice survives.
bool DialogoBienvenida::poner_logo(const QString &ruta)
{
    QImageReader lector(ruta);
    // Applies the orientation stored in the picture; without it, many phone photos would appear
    // lying on their side.
    lector.setAutoTransform(true);
    const QImage imagen = lector.read();
    if (imagen.isNull()) {
        showerror(QStringLiteral("No se pudo leer la imagen"),
                  QStringLiteral("Ese archivo no se pudo abrir como imagen. Intenta con un PNG o "
                                 "un JPG."),
                  this);
        return false;
    }
    previa->setText(QString());
    // Only the height is fixed and the width follows the proportions: a 1200 x 600 picture ends up
    // twice as wide as ALTO_PREVIA_LOGO. Smaller pictures are enlarged to the same height.
    previa->setPixmap(
        QPixmap::fromImage(imagen.scaledToHeight(ALTO_PREVIA_LOGO, Qt::SmoothTransformation)));
    boton_quitar->setEnabled(true);
    // Only the path is kept, and only after a successful read; pedir_nombre_y_logo() hands it to
    // the caller's function later.
    logo_elegido = ruta;
    return true;
}

void DialogoBienvenida::quitar_logo()
{
    previa->clear();
    previa->setText(SIN_LOGO);
    boton_quitar->setEnabled(false);
    // An empty optional tells pedir_nombre_y_logo() that there is nothing to store.
    logo_elegido.reset();
}

void DialogoBienvenida::aceptar()
{
    const QString nombre = campo_nombre->text().trimmed();
    // Checked again although the button is disabled without a name, because Enter in the field
    // arrives here regardless of the button.
    if (nombre.isEmpty()) {
        linea_error->setText(QStringLiteral("Escribe el nombre de tu negocio para continuar."));
        return;
    }
    // Assigned nowhere else in these methods, so a dialog closed in another way leaves it empty,
    // and that is how the caller tells the two apart.
    resultado = nombre;
    accept();
}

// Returns the name to use and, only if a logo was really stored, the text that guardar_logo gave
// back for it.
std::pair<QString, std::optional<QString>> pedir_nombre_y_logo(QWidget *padre,
                                                               GuardarLogo guardar_logo)
{
    DialogoBienvenida dialogo(padre);
    dialogo.exec();
    // Closing the welcome also discards a logo already picked: the default name goes back with no
    // logo.
    if (!dialogo.resultado)
        return {QString(NOMBRE_POR_DEFECTO), std::nullopt};
    std::optional<QString> guardado;
    // The function is optional too; without it a chosen logo is ignored, as an empty std::function
    // cannot be called.
    if (dialogo.logo_elegido && guardar_logo) {
        try {
            // Stored inside its own try so that a failure here costs only the logo: the user is
            // told and the typed name is still returned.
            guardado = guardar_logo(*dialogo.logo_elegido);
        } catch (const std::exception &e) {
            showerror(
                QStringLiteral("No se pudo guardar el logo"),
                QStringLiteral("El nombre del negocio sí se guardó, pero la imagen no:\n%1\n\n"
                               "Lo puedes intentar después en Configuración > Mi Sistema > "
                               "Cambiar logo.")
                    .arg(texto_del_error(e)),
                padre);
            guardado.reset();
        }
    }
    return {*dialogo.resultado, guardado};
}

// ---- First administrator --------------------------------------------------------------

DialogoPrimerAdmin::DialogoPrimerAdmin(Database &db, QWidget *padre) : DialogoQueCabe(padre), db_(db)
{
    setWindowTitle(QStringLiteral("Bienvenido - Crear cuenta de administrador"));
    poner_icono_ventana(this, QStringLiteral("👤"));
    setModal(true);
    setMinimumWidth(520);

    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    capa->addWidget(new EncabezadoDeDialogo(QStringLiteral("👤  Crear cuenta de administrador"), this));

    auto *cuerpo = new QVBoxLayout();
    cuerpo->setContentsMargins(28, 20, 28, 24);
    capa->addLayout(cuerpo);

    auto *ayuda = etiqueta(QStringLiteral("Antes de comenzar, crea la cuenta del\nadministrador "
                                          "principal del sistema."),
                           "ayuda", this);
    ayuda->setAlignment(Qt::AlignCenter);
    cuerpo->addWidget(ayuda);
    cuerpo->addSpacing(14);

    // Qt's default Tab order follows the order of creation, so creating the fields from top to
    // bottom makes Tab walk the form as it is read.
    campo_nombre = new QLineEdit(this);
    campo_usuario = new QLineEdit(this);
    campo_password = new QLineEdit(this);
    campo_password->setEchoMode(QLineEdit::Password);
    campo_confirmar = new QLineEdit(this);
    campo_confirmar->setEchoMode(QLineEdit::Password);

    auto *rejilla = new QGridLayout();
    // Pairs each label with its field, and the position in the array is the grid row: the
    // password, third in the list, goes to row 2.
    const std::pair<QString, QLineEdit *> renglones[] = {
        {QStringLiteral("Nombre completo:"), campo_nombre},
        {QStringLiteral("Usuario:"), campo_usuario},
        {QStringLiteral("Contraseña (mín. 4 caracteres):"), campo_password},
        {QStringLiteral("Confirmar contraseña:"), campo_confirmar},
    };
    int fila = 0;
    for (const auto &[texto, campo] : renglones) {
        rejilla->addWidget(etiqueta(texto, "etiqueta", this), fila, 0);
        // Room to read what is typed, beside labels as long as the password's.
        campo->setMinimumWidth(240);
        rejilla->addWidget(campo, fila, 1);
        ++fila;
    }
    // Extra width goes to the column of fields, while the labels keep their natural size.
    rejilla->setColumnStretch(1, 1);
    cuerpo->addLayout(rejilla);

    cuerpo->addSpacing(18);
    boton_crear = boton(QStringLiteral("Crear administrador"), estilo_boton(QString(EXITO)), this);
    cuerpo->addWidget(boton_crear, 0, Qt::AlignHCenter);

    // Only the last field submits on Enter; in the earlier ones the form is usually still
    // incomplete.
    connect(campo_confirmar, &QLineEdit::returnPressed, this,
            a_salvo(this, QStringLiteral("Error"), [this] { crear(); }));
    connect(boton_crear, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("Error"), [this] { crear(); }));

    setStyleSheet(hoja(false));
    campo_nombre->setFocus();
}

// Makes the local checks first and asks the database last; each failure shows a box and returns
// with the dialog open and the fields as typed.
void DialogoPrimerAdmin::crear()
{
    const QString nombre = campo_nombre->text().trimmed();
    // Runs on the trimmed name, so outer spaces do not help to reach the count: two words are
    // refused and three pass.
    if (!utilidades::_nombre_tiene_al_menos_3_palabras(nombre)) {
        showerror(QStringLiteral("Error"),
                  QStringLiteral("Escribe el nombre completo: nombre y los dos apellidos (mínimo "
                                 "3 palabras)."),
                  this);
        return;
    }
    // The passwords are compared and passed on exactly as typed, while name and user are trimmed.
    // A trailing space is thus part of the password.
    if (campo_password->text() != campo_confirmar->text()) {
        showerror(QStringLiteral("Error"), QStringLiteral("Las contraseñas no coinciden."), this);
        return;
    }
    try {
        db_.crear_empleado(campo_usuario->text().trimmed(), campo_password->text(), nombre, true);
    } catch (const ErrorValidacion &e) {
        // Whatever crear_empleado() refuses with ErrorValidacion is shown in its own words; other
        // exceptions get the "No se pudo crear" prefix.
        showerror(QStringLiteral("Error"), e.mensaje(), this);
        return;
    } catch (const std::exception &e) {
        showerror(QStringLiteral("Error"),
                  QStringLiteral("No se pudo crear: %1").arg(texto_del_error(e)), this);
        return;
    }
    // Set before accept(), since crear_primer_admin() judges the result by this flag and not by
    // the return value of exec().
    creado = true;
    accept();
}

// Esc and the window's close button also arrive here, so the dialog cannot be left unnoticed
// without an account. Answering no simply returns, and the dialog stays open with its fields
// intact. accept() does not pass through this method, so a successful creation asks nothing.
void DialogoPrimerAdmin::reject()
{
    if (!askyesno(QStringLiteral("Salir"),
                  QStringLiteral("Sin una cuenta de administrador no se puede usar el programa. "
                                 "¿Salir del programa?"),
                  this))
        return;
    // Marks a confirmed exit; creado stays false on this path.
    salir = true;
    QDialog::reject();
}

bool crear_primer_admin(Database &db, QWidget *padre)
{
    DialogoPrimerAdmin dialogo(db, padre);
    dialogo.exec();
    // Without an account nothing is loaded, so the database gets no sample data and false tells
    // the caller that the user left.
    if (!dialogo.creado)
        return false;
    // Loaded only once the administrator exists. There is no catch here: an exception passes to
    // the caller when the account has already been created.
    db.cargar_bd_ejemplo();
    return true;
}
