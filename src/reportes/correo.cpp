/*
 * Sends a mail, with or without a PDF attached, through an SMTP server using libcurl, and can also
 * test the login without sending anything. Both public operations create a fresh handle, let
 * preparar check the settings and set up the connection, run the exchange and turn the outcome
 * into a Respuesta. During the exchange vigilar listens to the conversation and records the login
 * and the last refusal, from which causa words the failure. Problems found before connecting are
 * thrown as QString and caught in the same public function. The only state shared between calls is
 * the test CA path, guarded by a mutex.
 */
#include "reportes/correo.h"

#include "nucleo/fallas_de_conexion.h"

#include <QDateTime>
#include <QMutex>
#include <QUuid>
#include <curl/curl.h>
#include <cstring>
#include <memory>

namespace correo {

namespace {

QMutex candado_ca;
QString &ca_de_prueba()
{
    static QString ruta;
    return ruta;
}

// Seconds, used both as the limit for connecting and as the longest silence allowed afterwards, so
// a slow exchange that keeps moving can last longer than this.
constexpr long ESPERA_ENVIO = 20;
constexpr long ESPERA_PRUEBA = 15;

// Owns everything libcurl needs for one exchange and frees it on each way out, exceptions
// included. libcurl keeps pointers to the lists and the mime tree rather than copies, so they must
// live until the transfer has ended.
struct Curl
{
    CURL *h = curl_easy_init();
    curl_slist *cabeceras = nullptr;
    curl_slist *destinos = nullptr;
    curl_mime *mime = nullptr;
    ~Curl()
    {
        if (mime)
            curl_mime_free(mime);
        curl_slist_free_all(cabeceras);
        curl_slist_free_all(destinos);
        if (h)
            curl_easy_cleanup(h);
    }
};

// What the exchange showed: whether a login was sent and accepted, and the server's last
// refusal, whose own words tell why it did not take a message. Only what the server said is kept: what
// was sent (the login among it) never is.
struct Vigia
{
    bool pidio_login = false;
    bool login_aceptado = false;
    QByteArray rechazo;  // the last whole reply of 400 or more, its lines joined by blanks
    QByteArray en_curso; // the lines of a reply that goes on ("250-…")
};

// Longest refusal kept, in bytes, so a talkative server cannot flood the message shown.
constexpr qsizetype LARGO_RESPUESTA = 300;

// Called by libcurl for each piece of the conversation. Returning 0 is what libcurl expects from
// this callback.
int vigilar(CURL *, curl_infotype tipo, char *datos, size_t largo, void *puntero)
{
    auto *v = static_cast<Vigia *>(puntero);
    if (tipo == CURLINFO_HEADER_OUT && largo >= 5 && std::strncmp(datos, "AUTH ", 5) == 0)
        v->pidio_login = true;
    if (tipo != CURLINFO_HEADER_IN)
        return 0;
    // 235 is the SMTP reply for a successful login; it counts only once an AUTH command has been
    // seen going out.
    if (v->pidio_login && largo >= 3 && std::strncmp(datos, "235", 3) == 0)
        v->login_aceptado = true;
    const QByteArray linea = QByteArray(datos, qsizetype(largo)).trimmed();
    if (linea.size() < 3)
        return 0;
    if (!v->en_curso.isEmpty())
        v->en_curso += ' ';
    // Replaces the separator after the code with a blank. "550-No such user" followed by "550
    // Check the name" is stored as "550 No such user 550 Check the name".
    v->en_curso += linea.size() > 3 ? linea.left(3) + ' ' + linea.mid(4) : linea;
    // A dash after the code means more lines follow, so the reply is judged only when its last
    // line arrives.
    if (linea.size() > 3 && linea[3] == '-')
        return 0;
    // The goodbye that follows a refusal must not hide it.
    if (v->en_curso.left(3).toInt() >= 400)
        v->rechazo = v->en_curso.left(LARGO_RESPUESTA);
    v->en_curso.clear();
    return 0;
}

struct Lectura
{
    QByteArray datos;
    qsizetype pos = 0;
};

// Feeds the prepared message to libcurl in blocks of at most tam * n bytes. Once pos reaches the
// end it returns 0, which libcurl takes as the end of the message.
size_t leer(char *buffer, size_t tam, size_t n, void *puntero)
{
    auto *l = static_cast<Lectura *>(puntero);
    const qsizetype cuanto = std::min<qsizetype>(qsizetype(tam * n), l->datos.size() - l->pos);
    std::memcpy(buffer, l->datos.constData() + l->pos, size_t(cuanto));
    l->pos += cuanto;
    return size_t(cuanto);
}

// Why the exchange failed. A server that refused (a reply of 400 or more) is quoted in its own
// words: "Weird server reply" or "Failed sending data" would hide what it said.
QString causa(CURL *h, CURLcode codigo, const Vigia &vigia)
{
    const QString motivo = fallas_de_conexion::motivo(h, codigo);
    const QString dijo = QString::fromUtf8(vigia.rechazo).trimmed();
    if (dijo.isEmpty())
        return motivo;
    // For a denied login or failed encryption the general reason is still useful, so the server's
    // words are added to it; for other codes they replace it.
    if (codigo == CURLE_LOGIN_DENIED || codigo == CURLE_USE_SSL_FAILED)
        return QStringLiteral("%1 (el servidor dijo: «%2»)").arg(motivo, dijo);
    const auto destino = fallas_de_conexion::destino_de(h);
    const QString servidor = destino.servidor.isEmpty()
                                 ? QStringLiteral("el servidor de correo")
                                 : QStringLiteral("el servidor %1").arg(destino.servidor);
    return QStringLiteral("%1 no lo aceptó y dijo: «%2»").arg(servidor, dijo);
}

// The connection part shared by the test and the send. Throws the reason as text.
void preparar(Curl &c, const Registro &config, long espera, Vigia &vigia)
{
    if (!c.h)
        throw QStringLiteral("no se pudo iniciar el cliente de correo");
    for (const char *clave : {"host", "puerto", "usuario", "contrasena"})
        if (!config.is_object() || !config.contains(clave))
            throw QStringLiteral("falta el dato «%1» en la configuración de correo")
                .arg(QString::fromUtf8(clave));
    const QString host = limpiar_cabecera(texto_de(config, "host")).trimmed();
    // A port that cannot be read as a whole number becomes 0 and is turned down by the range check
    // below.
    const qint64 puerto = entero_del_valor(config.at("puerto")).value_or(0);
    // The host is pasted into a URL, where a slash would start a path and an at sign would turn
    // what precedes it into a user name.
    if (host.isEmpty() || host.contains(QLatin1Char('/')) || host.contains(QLatin1Char('@')))
        throw QStringLiteral("el servidor de correo no es válido");
    if (puerto <= 0 || puerto > 65535)
        throw QStringLiteral("el puerto del servidor de correo no es válido");
    // Encryption is on unless the settings say otherwise.
    const bool tls = config.contains("usar_tls") ? bandera_de(config, "usar_tls", true) : true;

    const QByteArray url = QStringLiteral("smtp://%1:%2").arg(host).arg(puerto).toUtf8();
    curl_easy_setopt(c.h, CURLOPT_URL, url.constData());
    curl_easy_setopt(c.h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c.h, CURLOPT_CONNECTTIMEOUT, espera);
    // A time-out for each blocking step: no byte for that long ends the exchange.
    curl_easy_setopt(c.h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c.h, CURLOPT_LOW_SPEED_TIME, espera);
    curl_easy_setopt(c.h, CURLOPT_SERVER_RESPONSE_TIMEOUT, espera);
    // The URL uses plain smtp, so encryption begins with STARTTLS after the greeting.
    // CURLUSESSL_ALL makes the exchange fail if the server cannot do it, instead of going on
    // unencrypted.
    curl_easy_setopt(c.h, CURLOPT_USE_SSL, tls ? long(CURLUSESSL_ALL) : long(CURLUSESSL_NONE));
    curl_easy_setopt(c.h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c.h, CURLOPT_SSL_VERIFYHOST, 2L);
    {
        // The lock covers the reading and the use of the path, as _ca_de_prueba may change it from
        // another thread. libcurl copies string options, so the local byte arrays here and below
        // may go once set.
        QMutexLocker cerrado(&candado_ca);
        if (!ca_de_prueba().isEmpty()) {
            const QByteArray ca = ca_de_prueba().toLocal8Bit();
            curl_easy_setopt(c.h, CURLOPT_CAINFO, ca.constData());
        }
    }
    const QByteArray usuario = texto_de(config, "usuario").toUtf8();
    const QByteArray clave = texto_de(config, "contrasena").toUtf8();
    curl_easy_setopt(c.h, CURLOPT_USERNAME, usuario.constData());
    curl_easy_setopt(c.h, CURLOPT_PASSWORD, clave.constData());
    curl_easy_setopt(c.h, CURLOPT_DEBUGFUNCTION, vigilar);
    curl_easy_setopt(c.h, CURLOPT_DEBUGDATA, &vigia);
    curl_easy_setopt(c.h, CURLOPT_VERBOSE, 1L); // only to feed vigilar; nothing is printed
}

// Reduces an address to what can stand between angle brackets. It does not check that the result
// is an address; enviar_correo does that for the recipient.
QByteArray direccion(const QString &correo)
{
    QString d = limpiar_cabecera(correo).trimmed();
    d.remove(QLatin1Char('<'));
    d.remove(QLatin1Char('>'));
    d.remove(QLatin1Char(','));
    return d.toUtf8();
}

// Cuts the base64 text into lines of 76 characters, the MIME limit, which hold 57 bytes of data
// each.
QByteArray base64_en_lineas(const QByteArray &datos)
{
    const QByteArray b = datos.toBase64();
    QByteArray r;
    for (qsizetype i = 0; i < b.size(); i += 76)
        r += b.mid(i, 76) + "\r\n";
    return r;
}

} // namespace

// Makes a value fit for one header line: line breaks turn into blanks, so text after one cannot
// become a header of its own, while double quotes and other control characters are dropped.
// "a\r\nb" gives "a", two blanks and "b".
QString limpiar_cabecera(const QString &valor)
{
    QString r;
    r.reserve(valor.size());
    for (QChar c : valor) {
        // Tested before the category, because CR, LF and U+0085 are control characters too and
        // would otherwise vanish, joining the words around them.
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0x2028)
            || c == QChar(0x2029) || c == QChar(0x85))
            r += QLatin1Char(' ');
        else if (c != QLatin1Char('"') && c.category() != QChar::Other_Control)
            r += c;
    }
    return r;
}

QByteArray codificar_cabecera(const QString &texto)
{
    const QByteArray utf8 = texto.toUtf8();
    bool ascii = true;
    for (char ch : utf8)
        if (uchar(ch) < 0x20 || uchar(ch) > 0x7e)
            ascii = false;
    if (ascii)
        return utf8;
    // Encoded words of at most 75 characters, cut between characters (never inside one).
    QByteArray r;
    const QList<uint> puntos = texto.toUcs4();
    QByteArray trozo;
    auto cerrar = [&] {
        if (trozo.isEmpty())
            return;
        if (!r.isEmpty())
            r += ' ';
        r += "=?UTF-8?B?" + trozo.toBase64() + "?=";
        trozo.clear();
    };
    for (uint p : puntos) {
        const char32_t cp = char32_t(p);
        const QByteArray uno = QString::fromUcs4(&cp, 1).toUtf8();
        // 45 bytes make 60 base64 characters, and with the 12 of the wrapping the word has 72,
        // within the limit of 75. A character takes at most 4 bytes, so it fits whole in a new
        // piece.
        if (trozo.size() + uno.size() > 45)
            cerrar();
        trozo += uno;
    }
    cerrar();
    return r;
}

// Sets the CA file for connections prepared from now on; an empty path goes back to libcurl's
// default certificates.
void _ca_de_prueba(const QString &ruta_pem)
{
    QMutexLocker cerrado(&candado_ca);
    ca_de_prueba() = ruta_pem;
}

Respuesta probar_conexion(const Registro &config)
{
    const QString prefijo = QStringLiteral("No se pudo conectar: ");
    try {
        Curl c;
        Vigia vigia;
        preparar(c, config, ESPERA_PRUEBA, vigia);
        // Greeting, STARTTLS and login, and nothing more.
        curl_easy_setopt(c.h, CURLOPT_CONNECT_ONLY, 1L);
        const CURLcode r = curl_easy_perform(c.h);
        if (r != CURLE_OK)
            return {false, prefijo + causa(c.h, r, vigia)};
        // libcurl can finish without error when a server offers no login, so success alone would
        // not prove the password right.
        if (!vigia.login_aceptado)
            return {false, prefijo
                               + QStringLiteral("el servidor no pidió iniciar sesión, así que "
                                                "no se comprobaron el usuario ni la contraseña")};
        return {true, QStringLiteral("Conexión exitosa: las credenciales son válidas.")};
    } catch (const QString &e) {
        return {false, prefijo + e};
    } catch (const std::exception &e) {
        return {false, prefijo + QString::fromUtf8(e.what())};
    }
}

Respuesta enviar_correo(const Registro &config, const QString &destinatario, const QString &asunto,
                        const QString &cuerpo, const std::optional<QByteArray> &datos_adjunto,
                        const QString &nombre_adjunto)
{
    const QString prefijo = QStringLiteral("No se pudo enviar el correo: ");
    try {
        Curl c;
        Vigia vigia;
        preparar(c, config, ESPERA_ENVIO, vigia);
        const QByteArray usuario = direccion(texto_de(config, "usuario"));
        const QByteArray para = direccion(destinatario);
        if (para.isEmpty() || !para.contains('@'))
            throw QStringLiteral("el correo del destinatario no es válido");
        const QByteArray desde = "<" + usuario + ">";
        curl_easy_setopt(c.h, CURLOPT_MAIL_FROM, desde.constData());
        // curl_slist_append copies the string, so the temporary is enough.
        c.destinos = curl_slist_append(c.destinos, ("<" + para + ">").constData());
        curl_easy_setopt(c.h, CURLOPT_MAIL_RCPT, c.destinos);

        const QString remitente = limpiar_cabecera(texto_de(config, "remitente")).trimmed();
        QList<QByteArray> cabeceras{
            "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toUtf8(),
            "From: "
                + (remitente.isEmpty() ? usuario
                                       : codificar_cabecera(remitente) + " <" + usuario + ">"),
            "To: <" + para + ">",
            "Subject: " + codificar_cabecera(limpiar_cabecera(asunto).trimmed()),
            "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + "@"
                + (usuario.contains('@') ? usuario.mid(usuario.indexOf('@') + 1) : "velostra")
                + ">",
            "MIME-Version: 1.0"};
        // Declared outside the branch because libcurl reads from it during curl_easy_perform,
        // further down.
        Lectura lectura;
        // With an attachment libcurl builds the multipart body and adds its own content headers;
        // without one, the whole message is written here by hand.
        if (datos_adjunto) {
            for (const QByteArray &h : cabeceras)
                c.cabeceras = curl_slist_append(c.cabeceras, h.constData());
            curl_easy_setopt(c.h, CURLOPT_HTTPHEADER, c.cabeceras);
            c.mime = curl_mime_init(c.h);
            curl_mimepart *texto = curl_mime_addpart(c.mime);
            const QByteArray t = cuerpo.toUtf8();
            curl_mime_data(texto, t.constData(), size_t(t.size()));
            curl_mime_type(texto, "text/plain; charset=UTF-8");
            curl_mime_encoder(texto, "quoted-printable");
            curl_mimepart *pdf = curl_mime_addpart(c.mime);
            // The explicit size matters: a PDF may hold zero bytes, which would cut it short if it
            // were read as a C string.
            curl_mime_data(pdf, datos_adjunto->constData(), size_t(datos_adjunto->size()));
            curl_mime_type(pdf, "application/pdf");
            curl_mime_encoder(pdf, "base64");
            QString nombre = limpiar_cabecera(nombre_adjunto).trimmed();
            // Slashes of either kind become underscores so the name cannot be read as a path.
            nombre.replace(QLatin1Char('/'), QLatin1Char('_'));
            nombre.replace(QLatin1Char('\\'), QLatin1Char('_'));
            if (nombre.isEmpty())
                nombre = QStringLiteral("reporte.pdf");
            curl_mime_filename(pdf, nombre.toUtf8().constData());
            curl_easy_setopt(c.h, CURLOPT_MIMEPOST, c.mime);
        } else {
            cabeceras << "Content-Type: text/plain; charset=UTF-8"
                      << "Content-Transfer-Encoding: base64";
            for (const QByteArray &h : cabeceras)
                lectura.datos += h + "\r\n";
            // The blank line ends the headers; the body begins after it.
            lectura.datos += "\r\n" + base64_en_lineas(cuerpo.toUtf8());
            curl_easy_setopt(c.h, CURLOPT_READFUNCTION, leer);
            curl_easy_setopt(c.h, CURLOPT_READDATA, &lectura);
            // Makes libcurl send a mail from the read callback. The other branch needs no such
            // option, since setting the mime tree already does it.
            curl_easy_setopt(c.h, CURLOPT_UPLOAD, 1L);
        }
        const CURLcode r = curl_easy_perform(c.h);
        if (r != CURLE_OK)
            return {false, prefijo + causa(c.h, r, vigia)};
        return {true, QStringLiteral("Correo enviado correctamente.")};
    } catch (const QString &e) {
        return {false, prefijo + e};
    } catch (const std::exception &e) {
        return {false, prefijo + QString::fromUtf8(e.what())};
    }
}

} // namespace correo
