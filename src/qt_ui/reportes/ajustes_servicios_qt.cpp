/*
 * Builds the two service-settings dialogs, outgoing mail and electronic invoicing, and reads and
 * writes their configuration as one JSON object per key in the database. Opening a dialog loads
 * its object through leer_config_segura, which decrypts the password before the fields are filled.
 * Testing and saving both start from config_actual, a snapshot of the widgets, and pass it through
 * _validar, so a test uses what is on screen rather than what is stored. Saving then goes through
 * guardar_config, which encrypts the password before anything is written, and the dialog closes
 * only if that succeeds.
 */
#include "qt_ui/reportes/ajustes_servicios_qt.h"

#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/paleta.h"
#include "reportes/cfdi.h"
#include "reportes/correo.h"
#include "tienda/seguridad.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/reportes/reporte_salida_qt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

namespace integraciones_qt {

// The order matters: the mail dialog numbers the steps by their position. The size is part of the
// type, so a sixth step needs the 5 changed, and removing one without changing it would leave an
// empty numbered line on screen.
const std::array<QString, 5> PASOS_GMAIL{
    QStringLiteral("Entra a tu cuenta de Google desde el navegador."),
    QStringLiteral("Activa la verificación en dos pasos si no la tienes (Google la exige para el "
                   "siguiente paso)."),
    QStringLiteral("Abre la página de contraseñas de aplicación: %1 (o el botón de abajo).")
        .arg(QString(URL_APPPASSWORDS)),
    QStringLiteral("Crea una nueva, ponle un nombre como «Tienda» y dale «Crear»."),
    QStringLiteral("Copia la clave de 16 caracteres que te muestra Google (sin espacios) y pégala "
                   "aquí en «Contraseña» — NO tu contraseña normal de Gmail."),
};

QString texto_de_config(const Registro &config)
{
    return QString::fromStdString(json_con_espacios(config, true));
}

namespace {

// Nonce (12) + at least one byte + tag (16), as seguridad writes them.
constexpr qsizetype MINIMO_PROTEGIDO = 12 + 1 + 16;

// Tells whether a stored text has the shape of an encrypted one: canonical Base64 that decodes to
// at least 29 bytes, which takes 40 characters. A 16-letter application password is valid Base64
// too, but decodes to just 12 bytes, so it counts as plain text. This judges the form alone;
// whether the text can be decrypted is for abrir_contrasena to find out.
bool parece_protegido(const QString &guardada)
{
    // toLatin1 replaces what it cannot represent, so a text that does not survive the round trip
    // has characters outside Latin-1 and cannot be Base64.
    const QByteArray ascii = guardada.toLatin1();
    if (QString::fromLatin1(ascii) != guardada)
        return false;
    // Decoding stops at the first invalid character instead of skipping it, and encoding the bytes
    // again must give the same text. That second check turns away other spellings of the same
    // bytes, such as one without its padding.
    const auto r = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    return r.decodingStatus == QByteArray::Base64DecodingStatus::Ok &&
           r.decoded.size() >= MINIMO_PROTEGIDO && r.decoded.toBase64() == ascii;
}

void abrir_pagina(const QString &direccion)
{
    abridor_de_enlaces()(QUrl(direccion));
}

} // namespace

// Returns the password in plain form. An empty text stays empty, and a text that decryption leaves
// unchanged is taken as stored in plain form unless it looks encrypted. `ilegible` may be null;
// otherwise it is written on every path, so the caller need not reset it.
QString abrir_contrasena(const QString &guardada, bool *ilegible)
{
    if (ilegible)
        *ilegible = false;
    if (guardada.isEmpty())
        return guardada;
    const QString abierta = seguridad::descifrar_texto(guardada);
    // An unchanged result alone is not enough to report a failure, because a password stored in
    // plain form also comes back unchanged. Only together with the encrypted shape does it mean
    // that decryption did not work.
    if (abierta == guardada && parece_protegido(guardada)) {
        if (ilegible)
            *ilegible = true;
        // Returning the encrypted text would put it in the password field, and the next save would
        // encrypt it a second time. With an empty field, _validar insists on a new password.
        return QString();
    }
    return abierta;
}

// Every name in `campos` ends up in the result as a decrypted string, even if the stored object
// lacked it; the other keys stay as stored. Unreadable fields are appended to `ilegibles`, which
// is not cleared first and may be null.
Registro leer_config_segura(Database &db, const QString &clave, const QStringList &campos,
                            QStringList *ilegibles)
{
    // With exceptions turned off, malformed JSON gives a discarded value instead of throwing. That
    // case, an empty text and JSON that is not an object all become an empty object, so the
    // dialogs open with their defaults.
    Registro c = Registro::parse(db.get_config(clave).toStdString(), nullptr, false);
    if (c.is_discarded() || !c.is_object())
        return Registro::object();
    for (const QString &campo : campos) {
        const std::string k = campo.toStdString();
        const QString guardada = texto_de(c, k.c_str());
        bool mala = false;
        c[k] = abrir_contrasena(guardada, &mala).toStdString();
        if (mala && ilegibles)
            *ilegibles << campo;
    }
    return c;
}

QString aviso_contrasena_ilegible()
{
    return QStringLiteral("La contraseña guardada no se pudo leer en esta cuenta de la "
                          "computadora: escríbela otra vez.");
}

namespace {

// Protects the password and stores the object; false (after a message) when nothing was stored.
bool guardar_config(QWidget *dialogo, Database &db, const QString &clave, Registro config)
{
    // `config` was passed by value, so the encrypted password replaces the plain one only in this
    // copy and the caller's object stays as it was.
    try {
        config["contrasena"] = seguridad::cifrar_texto(texto_de(config, "contrasena")).toStdString();
    } catch (const seguridad::ErrorProteccion &e) {
        showerror(QStringLiteral("No se pudo guardar"),
                  QStringLiteral("No se pudo proteger la contraseña, así que no se guardó nada: ") +
                      e.mensaje(),
                  dialogo);
        return false;
    }
    // Writing comes after encryption has succeeded, so a failure above leaves the stored
    // configuration untouched.
    try {
        db.set_config(clave, texto_de_config(config));
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo guardar"),
                  QStringLiteral("No se pudo guardar: ") + texto_del_error(e), dialogo);
        return false;
    }
    return true;
}

// The password mode changes only what is drawn; text() still returns the real characters, which
// config_actual relies on.
QLineEdit *campo(QWidget *padre, const QString &texto, bool oculto = false)
{
    auto *e = new QLineEdit(texto, padre);
    if (oculto)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

// ---- Mail ------------------------------------------------------------------------------------

DialogoCorreo::DialogoCorreo(QWidget *padre, Database &db)
    : DialogoBase(padre, QStringLiteral("Configuración de correo"), QStringLiteral("✉")), db_(db)
{
    setMinimumWidth(760);
    QStringList ilegibles;
    // Only the password is requested for decryption, so a non-empty `ilegibles` later on can only
    // mean that the password was unreadable.
    const Registro c = leer_config_segura(db_, QStringLiteral("config_correo"),
                                          {QStringLiteral("contrasena")}, &ilegibles);

    auto *columnas = new QHBoxLayout;
    auto *izquierda = new QVBoxLayout;
    izquierda->addWidget(etiqueta(
        QStringLiteral("Si usas Gmail: servidor smtp.gmail.com, puerto 587 y una «contraseña de "
                       "aplicación» en lugar de tu contraseña de siempre. Los pasos están a la "
                       "derecha."),
        true));
    izquierda->addSpacing(12);
    auto *rejilla = new QGridLayout;
    const QString h = texto_de(c, "host").trimmed();
    // The default server is offered only when the object has no "host" key. A host that was stored
    // empty stays empty.
    host = campo(cuerpo, h.isEmpty() && !c.contains("host") ? QString(SMTP_GMAIL) : h);
    puerto = new QSpinBox(cuerpo);
    puerto->setRange(1, 65535);
    const qint64 p = entero_de(c, "puerto", 0);
    // The range is checked on the 64-bit value before narrowing it to int. A stored 70000
    // therefore gives 587, while the spin box by itself would clamp it to 65535.
    puerto->setValue(p >= 1 && p <= 65535 ? int(p) : 587);
    usuario = campo(cuerpo, texto_de(c, "usuario"));
    contrasena = campo(cuerpo, texto_de(c, "contrasena"), true);
    remitente = campo(cuerpo, texto_de(c, "remitente"));
    int fila = 0;
    // `fila` is captured by reference and advances after the widget is placed, so label and field
    // share a row and the next call starts on the following one.
    const auto agregar = [&](const QString &titulo, QWidget *w) {
        rejilla->addWidget(etiqueta(titulo), fila, 0);
        rejilla->addWidget(w, fila++, 1);
    };
    agregar(QStringLiteral("Servidor SMTP *"), host);
    agregar(QStringLiteral("Puerto *"), puerto);
    agregar(QStringLiteral("Usuario (correo) *"), usuario);
    agregar(QStringLiteral("Contraseña *"), contrasena);
    // The warning takes a row of its own right below the password, and exists only when the stored
    // one could not be read.
    if (!ilegibles.isEmpty()) {
        aviso_ilegible = etiqueta(aviso_contrasena_ilegible(), true);
        aviso_ilegible->setObjectName(QStringLiteral("aviso"));
        rejilla->addWidget(aviso_ilegible, fila++, 1);
    }
    agregar(QStringLiteral("Nombre de remitente"), remitente);
    rejilla->setColumnStretch(1, 1);
    izquierda->addLayout(rejilla);
    usar_tls = new QCheckBox(QStringLiteral("Usar TLS (recomendado)"), cuerpo);
    usar_tls->setChecked(bandera_de(c, "usar_tls", true));
    izquierda->addWidget(usar_tls);
    izquierda->addStretch(1);

    auto *grupo = new QGroupBox(QStringLiteral("Cómo sacar la contraseña de aplicación (Gmail)"),
                                cuerpo);
    auto *derecha = new QVBoxLayout(grupo);
    // The number is substituted first and the step's text last, so a percent sign inside a step is
    // not mistaken for a placeholder.
    for (size_t i = 0; i < PASOS_GMAIL.size(); ++i)
        derecha->addWidget(
            texto_con_rol(QStringLiteral("%1.  %2").arg(i + 1).arg(PASOS_GMAIL[i]),
                          QStringLiteral("ayuda"), grupo));
    auto *abrir = boton_de_dialogo(QStringLiteral("Abrir la página de Google"),
                                   QStringLiteral("#f59e0b"), QStringLiteral("white"), 34, grupo);
    connect(abrir, &QPushButton::clicked, this, [] { abrir_pagina(QString(URL_APPPASSWORDS)); });
    derecha->addWidget(abrir);
    derecha->addWidget(texto_con_rol(
        QStringLiteral("¿Usas otro proveedor (Outlook, Yahoo…)? Busca «contraseña de aplicación» "
                       "en su ayuda: el procedimiento es parecido."),
        QStringLiteral("ayuda"), grupo));
    derecha->addStretch(1);

    columnas->addLayout(izquierda, 1);
    columnas->addWidget(grupo, 1);
    v->addLayout(columnas);
    botonera(true);
    setStyleSheet(hoja_de(padre));
}

// Starts from an empty object, so saving replaces the stored configuration with exactly these six
// keys. A new setting has to be added here as well as in the constructor, or it is lost on the
// next save.
Registro DialogoCorreo::config_actual() const
{
    Registro c = Registro::object();
    c["host"] = host->text().trimmed().toStdString();
    c["puerto"] = puerto->value();
    c["usuario"] = usuario->text().trimmed().toStdString();
    c["remitente"] = remitente->text().trimmed().toStdString();
    // Unlike the other texts, the password is not trimmed, since a space can be part of it.
    c["contrasena"] = contrasena->text().toStdString();
    c["usar_tls"] = usar_tls->isChecked();
    return c;
}

// config_actual has already trimmed the server and user, so blanks alone count as missing. The
// port needs no check because the spin box keeps it between 1 and 65535, and the sender name may
// stay empty.
bool DialogoCorreo::_validar(const Registro &config)
{
    if (texto_de(config, "host").isEmpty() || texto_de(config, "usuario").isEmpty() ||
        texto_de(config, "contrasena").isEmpty()) {
        showerror(QStringLiteral("Faltan datos"),
                  QStringLiteral("Servidor, usuario y contraseña son obligatorios."), this);
        return false;
    }
    return true;
}

void DialogoCorreo::probar()
{
    // Nothing is stored here: the values can be tested and corrected repeatedly before saving.
    const Registro c = config_actual();
    if (!_validar(c))
        return;
    const auto [ok, mensaje] = correo::probar_conexion(c);
    if (ok)
        showinfo(QStringLiteral("Conexión correcta"),
                 QStringLiteral("El servidor aceptó las credenciales."), this);
    else
        showerror(QStringLiteral("No se pudo conectar"),
                  mensaje + QStringLiteral("\n\nRevisa el servidor, el puerto y la contraseña de "
                                           "aplicación."),
                  this);
}

void DialogoCorreo::guardar()
{
    const Registro c = config_actual();
    // The order of the conditions matters: incomplete data never reaches guardar_config. Either
    // failure has already shown its message, and the dialog stays open with what was typed.
    if (!_validar(c) || !guardar_config(this, db_, QStringLiteral("config_correo"), c))
        return;
    // Set before accept(), so that whoever reacts to the dialog closing already sees the result.
    guardado = true;
    accept();
}

// ---- Invoicing -------------------------------------------------------------------------------

DialogoFacturacion::DialogoFacturacion(QWidget *padre, Database &db)
    : DialogoBase(padre, QStringLiteral("Facturación (CFDI)"), QStringLiteral("🧾")), db_(db)
{
    setMinimumWidth(620);
    QStringList ilegibles;
    const Registro c = leer_config_segura(db_, QStringLiteral("config_facturacion"),
                                          {QStringLiteral("contrasena")}, &ilegibles);
    v->addWidget(etiqueta(
        QStringLiteral("Credenciales de tu cuenta en Facturama, el PAC que timbra las facturas. "
                       "Si todavía no tienes cuenta, crea una gratis en su modo de pruebas: no "
                       "cuesta nada y no timbra facturas reales."),
        true));
    v->addSpacing(12);
    auto *rejilla = new QGridLayout;
    usuario = campo(cuerpo, texto_de(c, "usuario"));
    contrasena = campo(cuerpo, texto_de(c, "contrasena"), true);
    int fila = 0;
    rejilla->addWidget(etiqueta(QStringLiteral("Usuario (correo de Facturama) *")), fila, 0);
    rejilla->addWidget(usuario, fila++, 1);
    rejilla->addWidget(
        etiqueta(QStringLiteral(
                     "El correo con el que te registraste en Facturama, NO tu correo personal."),
                 true),
        fila++, 1);
    rejilla->addWidget(etiqueta(QStringLiteral("Contraseña *")), fila, 0);
    rejilla->addWidget(contrasena, fila++, 1);
    if (!ilegibles.isEmpty()) {
        aviso_ilegible = etiqueta(aviso_contrasena_ilegible(), true);
        aviso_ilegible->setObjectName(QStringLiteral("aviso"));
        rejilla->addWidget(aviso_ilegible, fila++, 1);
    }
    rejilla->setColumnStretch(1, 1);
    v->addLayout(rejilla);
    sandbox = new QCheckBox(QStringLiteral("Modo de pruebas (no timbra facturas reales)"),
                            cuerpo);
    // Test mode is the default handed to the lookup, so real invoicing has to be chosen
    // explicitly.
    sandbox->setChecked(bandera_de(c, "sandbox", true));
    v->addWidget(sandbox);
    v->addWidget(etiqueta(
        QStringLiteral("Nadie debería estrenar la facturación con un CFDI de verdad: deja el "
                       "modo de pruebas encendido hasta que hayas timbrado una de prueba y la "
                       "hayas revisado."),
        true));
    auto *fila_abrir = new QHBoxLayout;
    // The button shows the host taken from the same constant it opens, so label and destination
    // cannot drift apart.
    auto *abrir = boton_de_dialogo(QStringLiteral("Abrir ") + QUrl(QString(URL_FACTURAMA_SANDBOX)).host(),
                                   QString(FONDO_ALT), QString(TEXTO_BOTON_NEUTRO), 34, cuerpo);
    connect(abrir, &QPushButton::clicked, this,
            [] { abrir_pagina(QString(URL_FACTURAMA_SANDBOX)); });
    fila_abrir->addWidget(abrir);
    fila_abrir->addStretch(1);
    v->addLayout(fila_abrir);
    botonera(true);
    setStyleSheet(hoja_de(padre));
}

// These three keys are the whole stored object; as with mail, the user is trimmed and the password
// is kept as typed.
Registro DialogoFacturacion::config_actual() const
{
    Registro c = Registro::object();
    c["usuario"] = usuario->text().trimmed().toStdString();
    c["contrasena"] = contrasena->text().toStdString();
    c["sandbox"] = sandbox->isChecked();
    return c;
}

bool DialogoFacturacion::_validar(const Registro &config)
{
    if (texto_de(config, "usuario").isEmpty() || texto_de(config, "contrasena").isEmpty()) {
        showerror(QStringLiteral("Faltan datos"),
                  QStringLiteral("El usuario y la contraseña de Facturama son obligatorios."),
                  this);
        return false;
    }
    return true;
}

void DialogoFacturacion::probar()
{
    const Registro c = config_actual();
    if (!_validar(c))
        return;
    // The mode goes along with the credentials, so the test follows the checkbox as it stands now,
    // even if that choice has not been saved.
    const auto [ok, mensaje] = cfdi::probar_credenciales(
        texto_de(c, "usuario"), texto_de(c, "contrasena"), bandera_de(c, "sandbox", true));
    if (ok)
        showinfo(QStringLiteral("Conexión correcta"),
                 QStringLiteral("Facturama aceptó las credenciales."), this);
    else
        showerror(QStringLiteral("No se pudo conectar"), mensaje, this);
}

void DialogoFacturacion::guardar()
{
    const Registro c = config_actual();
    // Same sequence as for mail: validate, encrypt and store, and only then mark as saved and
    // close.
    if (!_validar(c) || !guardar_config(this, db_, QStringLiteral("config_facturacion"), c))
        return;
    guardado = true;
    accept();
}

} // namespace integraciones_qt
