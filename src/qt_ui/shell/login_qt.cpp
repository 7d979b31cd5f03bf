/*
 * Asks for a user and a password and leaves the authenticated employee in `empleado`. The
 * constructor fills the combo from the active employees and shows the cash line; entrar() hands
 * the chosen user and the typed text to the database and accepts only when a row comes back.
 * Failures are written into linea_error and keep the dialog open, while reject() empties
 * `empleado`, so after exec() the caller can rely on that one field.
 */
#include "qt_ui/shell/login_qt.h"

#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/marco_dialogo_qt.h"

#include "database/database.h"
#include "nucleo/numeros.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/iconos_qt.h"
#include "qt_ui/kit/lectura_fallida_qt.h"
#include "qt_ui/shell/sistema_qt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QString linea_de_caja(Database &db, double monto_caja_inicial)
{
    std::optional<Fila> turno;
    // Unread, the line says so rather than guess whether a shift is open.
    if (const auto falla =
            falla_al_leer(QStringLiteral("el turno de caja"), [&] { turno = db.turno_abierto(); }))
        return *falla;
    // Past the read check, an empty turno really means that no shift is open. An open shift wins
    // over the parameter: with monto_apertura 500 and monto_caja_inicial 200 the line shows 500.
    if (turno)
        return QStringLiteral("Turno de caja abierto con %1")
            .arg(formato_dinero(turno->numero(QStringLiteral("monto_apertura"))));
    return QStringLiteral("Empezarás con %1 en caja").arg(formato_dinero(monto_caja_inicial));
}

VentanaLogin::VentanaLogin(Database &db, QWidget *padre, bool oscuro, double monto_caja_inicial)
    : DialogoQueCabe(padre), db_(db)
{
    setWindowTitle(QStringLiteral("Iniciar sesión"));
    poner_icono_ventana(this, QStringLiteral("🔐"));
    setModal(true);
    setMinimumWidth(460);

    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    capa->addWidget(new EncabezadoDeDialogo(QStringLiteral("🔐  Iniciar sesión"), this));

    auto *cuerpo = new QVBoxLayout();
    cuerpo->setContentsMargins(30, 24, 30, 24);
    capa->addLayout(cuerpo);

    // The result may be null, in which case neither the label nor its spacing is added.
    logo = etiqueta_de_logo(db_, LADO_LOGO, QString(), oscuro, this);
    if (logo) {
        cuerpo->addWidget(logo, 0, Qt::AlignHCenter);
        cuerpo->addSpacing(14);
    }

    auto *titulo_usuario = new QLabel(QStringLiteral("Usuario"), this);
    titulo_usuario->setObjectName(QStringLiteral("etiqueta"));
    cuerpo->addWidget(titulo_usuario);
    lista_usuarios = new QComboBox(this);
    // The visible text joins full name and user, but the item data holds only the user, which is
    // what entrar() passes on: "Caja Uno (caja1)" carries "caja1". This read has no catch, so its
    // exception leaves the constructor and reaches whoever builds the dialog.
    for (const Fila &e : db_.listar_empleados_activos())
        lista_usuarios->addItem(
            QStringLiteral("%1 (%2)").arg(e.texto(QStringLiteral("nombre_completo")),
                                          e.texto(QStringLiteral("usuario"))),
            e.texto(QStringLiteral("usuario")));
    cuerpo->addWidget(lista_usuarios);

    cuerpo->addSpacing(12);
    auto *titulo_password = new QLabel(QStringLiteral("Contraseña"), this);
    titulo_password->setObjectName(QStringLiteral("etiqueta"));
    cuerpo->addWidget(titulo_password);
    campo_password = new QLineEdit(this);
    campo_password->setEchoMode(QLineEdit::Password);
    cuerpo->addWidget(campo_password);

    cuerpo->addSpacing(10);
    const QString caja = linea_de_caja(db_, monto_caja_inicial);
    linea_caja = new QLabel(caja, this);
    linea_caja->setAlignment(Qt::AlignCenter);
    linea_caja->setWordWrap(true);
    // The colour is chosen from the text itself: a line starting with "No se pudo" is painted as a
    // failure. The wording returned by falla_al_leer() therefore matters here; with another
    // opening, a failed read would look like good news.
    linea_caja->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold; font-size: %2pt;")
            .arg(caja.startsWith(QStringLiteral("No se pudo")) ? QString(PELIGRO) : QString(EXITO))
            .arg(PT_MEDIANA));
    cuerpo->addWidget(linea_caja);

    linea_error = new QLabel(this);
    linea_error->setObjectName(QStringLiteral("aviso"));
    linea_error->setWordWrap(true);
    cuerpo->addWidget(linea_error);

    cuerpo->addSpacing(18);
    auto *botones = new QHBoxLayout();
    botones->setSpacing(10);
    botones->addStretch(1);
    boton_entrar = new QPushButton(QStringLiteral("Entrar"), this);
    boton_entrar->setMinimumHeight(38);
    boton_entrar->setCursor(Qt::PointingHandCursor);
    boton_entrar->setStyleSheet(
        estilo_boton(PRIMARIO(), QStringLiteral("white"), PRIMARIO_OSCURO()));
    boton_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    boton_cancelar->setMinimumHeight(38);
    boton_cancelar->setCursor(Qt::PointingHandCursor);
    // Inside a QDialog push buttons are auto-default, so with the focus on this one Enter would
    // cancel without this line.
    boton_cancelar->setAutoDefault(false);
    boton_cancelar->setStyleSheet(
        estilo_boton(QString(FONDO_ALT), QStringLiteral("#333333"), QStringLiteral("#dcdcdc")));
    // Enter anywhere in the dialog presses the default button, so the password field needs no
    // handler of its own (one would log in twice).
    boton_entrar->setDefault(true);
    botones->addWidget(boton_entrar);
    botones->addWidget(boton_cancelar);
    cuerpo->addLayout(botones);

    connect(boton_entrar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo entrar"), [this] { entrar(); }));
    connect(boton_cancelar, &QPushButton::clicked, this, &VentanaLogin::reject);

    setStyleSheet(hoja(oscuro));
    campo_password->setFocus();
}

void VentanaLogin::entrar()
{
    const QString usuario = lista_usuarios->currentData().toString();
    // With no employees the combo has index -1 and its data converts to an empty text; either sign
    // stops here, before the database is asked.
    if (lista_usuarios->currentIndex() < 0 || usuario.isEmpty()) {
        linea_error->setText(QStringLiteral("Selecciona un usuario."));
        return;
    }
    std::optional<Fila> quien;
    try {
        // Two different outcomes: an exception means that the check could not be made, an empty
        // optional that the credentials were refused. Only the refusal clears the password; after
        // an exception it stays typed for another try.
        quien = db_.autenticar(usuario, campo_password->text());
    } catch (const std::exception &e) {
        // The database itself failed (a lock held too long, a damaged file): say so and stay.
        linea_error->setText(
            QStringLiteral("No se pudo entrar: %1").arg(texto_del_error(e)));
        return;
    }
    if (!quien) {
        linea_error->setText(QStringLiteral("Usuario o contraseña incorrectos."));
        campo_password->clear();
        campo_password->setFocus();
        return;
    }
    // Stored before accept(), because the caller reads it as soon as exec() returns.
    empleado = quien;
    accept();
}

// QDialog sends Esc and the window's close button through reject() as well, so overriding this one
// method covers those exits along with "Cancelar".
void VentanaLogin::reject()
{
    empleado.reset();
    QDialog::reject();
}
