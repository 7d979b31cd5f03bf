/*
 * Sells at a remote register and hands the sales to the shop's server, with a queue on disk
 * between the two. The pairing gives the server's address and the key; `_pedir` wraps a request
 * with a session key derived from it, posts it, opens the answer, and sorts failures into `SinRed`
 * (no usable answer) and `Rechazada` (a refusal). A sale is queued before it is sent and leaves
 * the queue once confirmed, so `vender` and `entregar_pendientes` can send the same one again
 * under the same uuid. Searching and pricing can fall back on the catalogue copy kept in the
 * register's folder. The queue has its own lock, and the terminal's lock guards the pairing and
 * the promotions; neither is held during a request.
 */
#include "red/cliente_caja.h"

#include "database/funciones.h"
#include "database/precio_de_linea.h"
#include "nucleo/curl_unico.h"
#include "nucleo/errores.h"
#include "nucleo/fallas_de_conexion.h"
#include "nucleo/registro.h"
#include "red/sincronizacion.h"
#include "tienda/seguridad.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

namespace cliente_caja {

namespace {

std::string utf8(const QString &s) { return s.toStdString(); }

// The port of a code or of the stored pairing: absent, null or 0 is the default; anything that is
// not a whole number in range is nothing.
std::optional<int> puerto_de(const json &datos)
{
    if (es_nulo_en(datos, "puerto"))
        return PUERTO_POR_OMISION;
    const std::optional<qint64> valor = entero_json_de(datos, "puerto");
    if (!valor)
        return std::nullopt;
    if (*valor == 0)
        return PUERTO_POR_OMISION;
    // The range is checked on the 64-bit value, before narrowing: 4294967297 would turn into port
    // 1 if it were cast first. Zero has already become the default above, so -1 and 70000 give
    // nothing while 65535 passes.
    if (*valor < 1 || *valor > 65535)
        return std::nullopt;
    return int(*valor);
}

// libcurl calls this for each piece of the body it receives, `tam * n` bytes with no terminating
// zero. The return must be that same count: a different one makes libcurl abort the transfer as a
// write error.
size_t acumular(char *datos, size_t tam, size_t n, void *destino)
{
    static_cast<std::string *>(destino)->append(datos, tam * n);
    return tam * n;
}

} // namespace

// ---- pairing ----------------------------------------------------------------------------------

// The members of a pairing code (and of the pairing kept on disk) are texts only: a number where
// the key goes is a code made by something else, refused rather than read as a key "5".
Vinculacion Vinculacion::del_codigo(const QString &texto_del_codigo)
{
    // With exceptions turned off, malformed text comes back as a discarded value, so plain garbage
    // and valid JSON that is not an object get the same sentence.
    const json datos = json::parse(utf8(texto_del_codigo), nullptr, false);
    if (datos.is_discarded() || !datos.is_object())
        throw ErrorValidacion(QStringLiteral("Ese código no es de vinculación."));
    const QString ip = texto_json_de(datos, "ip").value_or(QString()).trimmed();
    const QString clave = texto_json_de(datos, "clave").value_or(QString()).trimmed();
    if (ip.isEmpty() || clave.isEmpty())
        throw ErrorValidacion(QStringLiteral(
            "El código no trae la dirección del servidor o la clave. Vuelve a generarlo allá."));
    // A code without a mode counts as "cobranza", which the next check refuses: a register's code
    // has to say "caja" or "ambos".
    QString modo = texto_json_de(datos, "modo").value_or(QString());
    if (modo.isEmpty())
        modo = QStringLiteral("cobranza");
    if (modo != QLatin1String("caja") && modo != QLatin1String("ambos"))
        throw ErrorValidacion(QStringLiteral(
            "Ese código es para la app del teléfono, no para una terminal de caja. En el "
            "servidor, genera el código eligiendo «Terminal de caja»."));
    const auto puerto = puerto_de(datos);
    if (!puerto)
        throw ErrorValidacion(QStringLiteral(
            "El puerto del código no es un número válido. Vuelve a generarlo allá."));
    Vinculacion v;
    v.ip = ip;
    v.puerto = *puerto;
    v.clave = clave;
    v.negocio = texto_json_de(datos, "negocio").value_or(QString());
    // The code names this member "dueno", but `a_dict` and `de_dict` use "nombre", so a pasted
    // code and the stored file are not interchangeable.
    v.nombre = texto_json_de(datos, "dueno").value_or(QString());
    return v;
}

json Vinculacion::a_dict() const
{
    // These member names are the ones `de_dict` reads back; renaming one here loses that value at
    // the next start.
    return json{{"ip", utf8(ip)},
                {"puerto", puerto},
                {"clave", utf8(clave)},
                {"negocio", utf8(negocio)},
                {"nombre", utf8(nombre)}};
}

std::optional<Vinculacion> Vinculacion::de_dict(const json &datos)
{
    // Bad data gives nothing instead of an exception, so a register whose file is absent or
    // damaged starts unpaired. Unlike `del_codigo`, an empty key is accepted here.
    if (!datos.is_object())
        return std::nullopt;
    Vinculacion v;
    v.ip = texto_json_de(datos, "ip").value_or(QString());
    if (v.ip.isEmpty())
        return std::nullopt;
    const auto puerto = puerto_de(datos);
    if (!puerto)
        return std::nullopt;
    v.puerto = *puerto;
    v.clave = texto_json_de(datos, "clave").value_or(QString());
    v.negocio = texto_json_de(datos, "negocio").value_or(QString());
    v.nombre = texto_json_de(datos, "nombre").value_or(QString());
    return v;
}

QString Vinculacion::url(const QString &ruta) const
{
    // `ruta` brings its own leading slash: port 45455 and "/caja/estado" end as
    // ":45455/caja/estado".
    return QStringLiteral("http://%1:%2%3").arg(ip).arg(puerto).arg(ruta);
}

// ---- files ------------------------------------------------------------------------------------

QString _ahora()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString nuevo_uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Until the rename, the old file stays untouched, and a failure before that removes the temporary
// one. The temporary name is fixed per path, so two writers of the same path must not overlap;
// `Cola` ensures that for its file by holding its lock.
void _escribir_json(const QString &ruta, const json &datos)
{
    const QFileInfo info(ruta);
    if (!QDir().mkpath(info.absolutePath()))
        throw ErrorDeArchivo(
            QStringLiteral("No se pudo crear la carpeta %1.").arg(info.absolutePath()));
    // Bytes that are not valid UTF-8 are written as the replacement character; the default handler
    // would throw and the file would not be written.
    const std::string contenido = datos.dump(1, ' ', false, json::error_handler_t::replace);
    const QByteArray temporal = QFile::encodeName(ruta + QStringLiteral(".tmp"));
    const QByteArray destino = QFile::encodeName(ruta);
    // Reads `errno` at the moment it is called, so the error has to be built before `close` and
    // `unlink`, which may overwrite it.
    auto fallo = [&](const char *que) {
        const QString motivo = QString::fromLocal8Bit(std::strerror(errno));
        return ErrorDeArchivo(
            QStringLiteral("No se pudo %1 %2: %3").arg(QString::fromUtf8(que), ruta, motivo));
    };
    // Mode 0600 keeps a newly created file to its owner. O_TRUNC discards what an interrupted
    // earlier write may have left under the temporary name.
    const int fd = ::open(temporal.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw fallo("escribir");
    size_t escrito = 0;
    // `write` may take fewer bytes than asked. With 10000 bytes and 4096 taken, the next round
    // starts at 4096 and asks for 5904. An interruption by a signal (EINTR) wrote nothing and is
    // simply tried again.
    while (escrito < contenido.size()) {
        const ssize_t n = ::write(fd, contenido.data() + escrito, contenido.size() - escrito);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const auto e = fallo("escribir");
            ::close(fd);
            ::unlink(temporal.constData());
            throw e;
        }
        escrito += size_t(n);
    }
    // The contents must be on disk before the rename: otherwise a power cut could leave the final
    // name pointing at a file that is empty or half written.
    if (::fsync(fd) != 0) {
        const auto e = fallo("guardar en disco");
        ::close(fd);
        ::unlink(temporal.constData());
        throw e;
    }
    if (::close(fd) != 0) {
        const auto e = fallo("cerrar");
        ::unlink(temporal.constData());
        throw e;
    }
    // Within one file system `rename` swaps the file in a single step, which is why the temporary
    // one lies beside its target. A reader sees the old contents or the new, not a mixture.
    if (::rename(temporal.constData(), destino.constData()) != 0) {
        const auto e = fallo("reemplazar");
        ::unlink(temporal.constData());
        throw e;
    }
    // The rename itself reaches the disk with the folder.
    const int carpeta = ::open(QFile::encodeName(info.absolutePath()).constData(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Done as best effort: the new file is already in place, so failing to open or flush the
    // folder is not reported.
    if (carpeta >= 0) {
        ::fsync(carpeta);
        ::close(carpeta);
    }
}

json _leer_json(const QString &ruta, const json &por_omision)
{
    // Absent, unreadable and malformed files all give `por_omision`, so the caller cannot tell
    // them apart. `Cola` reads its file by itself because it must distinguish an absent queue from
    // a damaged one.
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return por_omision;
    const QByteArray bytes = f.readAll();
    const json datos = json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr,
                                   false);
    return datos.is_discarded() ? por_omision : datos;
}

QString _motivo_del_error(const std::string &cuerpo)
{
    // A body that is not JSON, such as an HTML error page, gives an empty text, and `_pedir` then
    // falls back on a sentence with the status.
    const json datos = json::parse(cuerpo, nullptr, false);
    if (datos.is_discarded())
        return {};
    return texto_de(datos, "error");
}

// ---- queue ------------------------------------------------------------------------------------

namespace {

// One entry that is not an object disqualifies the whole list, since the queue later sets members
// by name in its entries, which throws on a number or a text. An empty list qualifies.
bool es_lista_de_ventas(const json &datos)
{
    if (!datos.is_array())
        return false;
    for (const auto &v : datos)
        if (!v.is_object())
            return false;
    return true;
}

} // namespace

Cola::Cola(QString ruta) : ruta_(std::move(ruta))
{
    // No file means an empty queue. A file that exists must either load as a list of sales or be
    // moved out of the way before a new one can be written.
    QFile f(ruta_);
    if (!f.exists())
        return;
    bool legible = false;
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        f.close();
        const json datos = json::parse(bytes.constData(), bytes.constData() + bytes.size(),
                                       nullptr, false);
        if (!datos.is_discarded() && es_lista_de_ventas(datos)) {
            ventas_ = datos;
            legible = true;
        }
    }
    if (legible)
        return;
    // It may hold sales already charged: it is kept aside, never overwritten.
    const QString sello = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Two files set aside within the same second would share a name, so the later one gets "-2",
    // then "-3", until a free name is found.
    QString aparte = ruta_ + QStringLiteral(".danado-%1").arg(sello);
    for (int i = 2; QFile::exists(aparte); ++i)
        aparte = ruta_ + QStringLiteral(".danado-%1-%2").arg(sello).arg(i);
    if (QFile::rename(ruta_, aparte))
        apartado_ = aparte;
    else
        bloqueada_ = true;
}

int Cola::size() const
{
    std::lock_guard bloqueo(candado_);
    return int(ventas_.size());
}

json Cola::ventas() const
{
    std::lock_guard bloqueo(candado_);
    // Handing out a copy lets `entregar_pendientes` walk the sales while entries are removed or
    // added.
    return ventas_;
}

json Cola::atoradas() const
{
    std::lock_guard bloqueo(candado_);
    json lista = json::array();
    // The `error` member is set by `anotar_error` after a refusal, so a sale that merely found no
    // network is not listed here.
    for (const auto &v : ventas_)
        if (!texto_de(v, "error").isEmpty())
            lista.push_back(v);
    return lista;
}

QString Cola::apartado() const
{
    std::lock_guard bloqueo(candado_);
    return apartado_;
}

void Cola::escribir()
{
    // Call it with `candado_` held. It does not lock by itself because the mutex is not recursive,
    // and its callers already hold it.
    if (bloqueada_)
        throw ErrorDeArchivo(QStringLiteral(
            "La lista de ventas pendientes (%1) no se puede leer ni apartar; no se escribe una "
            "nueva encima para no perder ventas. Avisa al encargado.")
                                 .arg(ruta_));
    _escribir_json(ruta_, ventas_);
}

void Cola::guardar(const json &venta)
{
    const QString uuid = texto_de(venta, "uuid");
    if (uuid.isEmpty())
        throw ErrorValidacion(QStringLiteral("Una venta sin uuid no puede entrar a la cola."));
    std::lock_guard bloqueo(candado_);
    json nuevas = ventas_;
    bool reemplazada = false;
    // A sale with a uuid already in the queue takes the place of the former one and keeps its
    // turn, so saving it twice does not make two sales.
    for (auto &v : nuevas)
        if (texto_de(v, "uuid") == uuid) {
            v = venta;
            reemplazada = true;
            break;
        }
    if (!reemplazada)
        nuevas.push_back(venta);
    // The list in memory changes only with the file: a sale that could not be written is not
    // in the queue.
    std::swap(ventas_, nuevas);
    // `escribir` writes `ventas_`, so the new list has to be swapped in first. If the write
    // throws, the second swap brings the old list back and the caller gets the error.
    try {
        escribir();
    } catch (...) {
        std::swap(ventas_, nuevas);
        throw;
    }
}

void Cola::quitar(const QString &uuid)
{
    std::lock_guard bloqueo(candado_);
    json quedan = json::array();
    for (const auto &v : ventas_)
        if (texto_de(v, "uuid") != uuid)
            quedan.push_back(v);
    // Equal sizes mean that the uuid was not in the queue, and the file is left as it is.
    if (quedan.size() == ventas_.size())
        return;
    std::swap(ventas_, quedan);
    try {
        escribir();
    } catch (...) {
        std::swap(ventas_, quedan);
        throw;
    }
}

void Cola::anotar_error(const QString &uuid, const QString &motivo)
{
    std::lock_guard bloqueo(candado_);
    json nuevas = ventas_;
    for (auto &v : nuevas)
        if (texto_de(v, "uuid") == uuid) {
            // `intentos` counts refusals noted here; attempts that ended in `SinRed` do not reach
            // this method. The sale stays in the queue and goes out again on the next pass.
            const qint64 intentos = entero_de(v, "intentos");
            v["error"] = utf8(motivo);
            v["intentos"] = intentos + 1;
            v["ultimo_intento"] = utf8(_ahora());
            break;
        }
    std::swap(ventas_, nuevas);
    try {
        escribir();
    } catch (...) {
        std::swap(ventas_, nuevas);
        throw;
    }
}

// ---- HTTP ---------------------------------------------------------------------------------------

RespuestaHttp abrir_url_por_omision(const std::string &url, const std::string &cuerpo,
                                    double espera, double espera_total)
{
    // `contestada` starts false and turns true at the very end, so an early return reads as a
    // request without an answer.
    RespuestaHttp r;
    CurlUnico curl(curl_easy_init());
    if (!curl) {
        r.motivo = fallas_de_conexion::motivo(CURLE_FAILED_INIT);
        return r;
    }
    CURL *c = curl.get();
    const long ms = long(espera * 1000);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // The request goes straight to the paired server: schemes other than http are refused,
    // redirects are not followed, and the "*" below bypasses a proxy set in the environment.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its time-outs, which a program with several threads
    // needs.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, ms);
    // Each part of the answer within the time-out: nothing at all for that long ends the wait.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // libcurl takes whole seconds here: 5000 ms gives 5, but 500 ms would give 0, which turns the
    // check off, hence the minimum of 1.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, ms / 1000));
    // The speed check only notices a silent server once the average of the last seconds has
    // fallen, which doubles the wait; a request the customer waits for has a deadline instead.
    if (espera_total > 0)
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(espera_total * 1000));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, acumular);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.cuerpo);
    curl_slist *lista = curl_slist_append(nullptr, "Content-Type: application/json");
    // An empty "Expect:" removes the header libcurl may add to larger bodies, with which it would
    // wait for the server's "100 Continue" before sending them.
    lista = curl_slist_append(lista, "Expect:");
    // libcurl keeps a pointer to the list, not a copy, so its owner must live until the request
    // has finished.
    ListaCurl cabeceras(lista);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, lista);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(cuerpo.size()));
    // The body is not copied either: `cuerpo` has to outlive `curl_easy_perform`. Its size is
    // given explicitly above, so libcurl does not look for a terminating zero.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, cuerpo.data());
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        r.motivo = fallas_de_conexion::motivo(c, rc);
        r.sin_respuesta = fallas_de_conexion::es_espera_agotada(rc);
        // Part of the body may have arrived before the failure; it is dropped so that half an
        // answer is not taken for a whole one.
        r.cuerpo.clear();
        return r;
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.estado);
    // A status of 400 or above also counts as answered; `_pedir` is what turns it into a refusal.
    r.contestada = true;
    return r;
}

// ---- client -----------------------------------------------------------------------------------

Terminal::Terminal(QString carpeta_, std::optional<Vinculacion> vinculacion, AbrirUrl abrir_url)
    : carpeta(std::move(carpeta_))
    , cola(QDir(carpeta).filePath(ARCHIVO_COLA))
    , abrir_url_(abrir_url ? std::move(abrir_url) : AbrirUrl(abrir_url_por_omision))
{
    // A pairing handed in is used as given, with its key in clear, and is not written to disk. The
    // stored one has its key ciphered, so it is deciphered after loading.
    if (!vinculacion) {
        json guardada =
            _leer_json(QDir(carpeta).filePath(ARCHIVO_VINCULACION), json(nullptr));
        vinculacion = Vinculacion::de_dict(guardada);
        if (vinculacion)
            vinculacion->clave = seguridad::descifrar_texto(vinculacion->clave);
    }
    // The pairing object is constant and is replaced whole, never edited, so a request that holds
    // the former one can finish with it while `vincular` installs another.
    if (vinculacion)
        vinculacion_ = std::make_shared<const Vinculacion>(*vinculacion);
    // With the stored catalogue's promotions, `cotizar` can price before the server has been
    // reached.
    recordar_promociones(catalogo_guardado());
}

std::optional<Vinculacion> Terminal::vinculacion() const
{
    std::lock_guard bloqueo(candado_);
    if (!vinculacion_)
        return std::nullopt;
    return *vinculacion_;
}

bool Terminal::vinculada() const
{
    std::lock_guard bloqueo(candado_);
    return bool(vinculacion_);
}

Vinculacion Terminal::vincular(const QString &texto_del_codigo)
{
    // The code is checked first, the file is written next and memory changes last: a failure along
    // the way leaves the register with the pairing it had.
    Vinculacion v = Vinculacion::del_codigo(texto_del_codigo);
    // `a_dict` carries the key in clear; it must be replaced by the ciphered one before the file
    // is written.
    json guardada = v.a_dict();
    // Throws when the key cannot be protected: nothing is written then.
    guardada["clave"] = utf8(seguridad::cifrar_texto(v.clave));
    _escribir_json(QDir(carpeta).filePath(ARCHIVO_VINCULACION), guardada);
    std::lock_guard bloqueo(candado_);
    vinculacion_ = std::make_shared<const Vinculacion>(v);
    return v;
}

json Terminal::_pedir(const QString &ruta, const json &datos, double espera_total)
{
    std::shared_ptr<const Vinculacion> v;
    {
        // The lock covers just the copy of the pointer, so a slow request does not hold up other
        // users of the terminal.
        std::lock_guard bloqueo(candado_);
        v = vinculacion_;
    }
    if (!v)
        throw Rechazada(QStringLiteral(
            "Esta computadora todavía no está vinculada con el servidor. Escanea el código."));
    QString llave;
    std::string cuerpo;
    try {
        // The same session key wraps the request and opens the answer, so both must use the
        // pairing copied above.
        llave = sincronizacion::llave_de_sesion(v->clave);
        cuerpo = json(sincronizacion::envolver_con_llave(QStringLiteral("caja_peticion"),
                                                         datos.is_null() ? json::object() : datos,
                                                         llave))
                     .dump(-1, ' ', false, json::error_handler_t::replace);
    } catch (const ErrorValidacion &e) {
        // The request could not be prepared, so nothing has been sent.
        throw Rechazada(e.mensaje());
    }
    const RespuestaHttp r = abrir_url_(utf8(v->url(ruta)), cuerpo, ESPERA_SEGUNDOS, espera_total);
    auto sin_red = [](const QString &motivo, bool no_contesta = false) {
        return SinRed(QStringLiteral("No se pudo hablar con el servidor: %1").arg(motivo),
                      no_contesta);
    };
    if (!r.contestada)
        throw sin_red(r.motivo, r.sin_respuesta);
    // Server errors count as refusals too: a 500 without an `error` text gives "El servidor
    // rechazó la petición (500)." `entregar_pendientes` therefore goes on to the next sale after
    // one.
    if (r.estado >= 400) {
        const QString motivo = _motivo_del_error(r.cuerpo);
        if (!motivo.isEmpty())
            throw Rechazada(motivo);
        throw Rechazada(QStringLiteral("El servidor rechazó la petición (%1).").arg(r.estado));
    }
    const json sobre = json::parse(r.cuerpo, nullptr, false);
    // An unreadable body does not tell whether the sale was recorded, so it counts as `SinRed`:
    // the sale stays queued and is sent again with its uuid.
    if (sobre.is_discarded())
        throw sin_red(QStringLiteral("la respuesta no se pudo leer"));
    json respuesta;
    try {
        respuesta = sincronizacion::abrir_con_llave(sobre, llave);
    } catch (const ErrorValidacion &e) {
        throw Rechazada(e.mensaje());
    }
    if (respuesta.is_object()) {
        const auto ok = respuesta.find("ok");
        // A refusal inside a well-formed answer needs a literal `false`. An answer without `ok`,
        // such as a list, or with an `ok` that is not a boolean, passes through to the caller.
        if (ok != respuesta.end() && ok->is_boolean() && !ok->get<bool>()) {
            const QString motivo = texto_de(respuesta, "error");
            throw Rechazada(motivo.isEmpty() ? QStringLiteral("El servidor rechazó la venta.")
                                             : motivo);
        }
    }
    return respuesta;
}

json Terminal::estado() { return _pedir(QStringLiteral("/caja/estado")); }

json Terminal::datos_de_la_tienda() { return _pedir(QStringLiteral("/caja/tienda")); }

json Terminal::buscar(const QString &texto_buscado, std::optional<SinRed> *sin_red)
{
    // Only `SinRed` falls back on the stored copy; a `Rechazada`, such as that of an unpaired
    // register, reaches the caller. `sin_red` is left alone on success, so pass it empty to tell
    // the two cases apart.
    try {
        const json r = _pedir(QStringLiteral("/caja/buscar"), json{{"texto", utf8(texto_buscado)}});
        recordar_promociones(r);
        const auto it = r.find("articulos");
        return it != r.end() && it->is_array() ? *it : json::array();
    } catch (const SinRed &e) {
        if (sin_red)
            *sin_red = e;
        return buscar_en_la_foto(texto_buscado);
    }
}

json Terminal::refrescar_catalogo()
{
    // The whole catalogue may take longer than a sale over a slow network: only each part of
    // it has to arrive within the time-out.
    const json r = _pedir(QStringLiteral("/caja/catalogo"), json::object(), 0);
    // The answer is stored as it came, and `catalogo_guardado` mends its shape when reading. If
    // the write throws, the promotions in memory stay as they were.
    _escribir_json(QDir(carpeta).filePath(ARCHIVO_CATALOGO), r);
    recordar_promociones(r);
    return r;
}

void Terminal::recordar_promociones(const json &respuesta)
{
    // A shop that sends none (an older program) prices without them; the shop's total then
    // tells the difference when the sale is recorded.
    if (!respuesta.is_object())
        return;
    const auto it = respuesta.find("promociones");
    if (it == respuesta.end() || !it->is_array())
        return;
    std::lock_guard bloqueo(candado_);
    // The list is replaced whole: an empty one ends the promotions, while an answer without the
    // member leaves the former ones in force.
    promociones_ = *it;
}

json Terminal::promociones() const
{
    std::lock_guard bloqueo(candado_);
    return promociones_;
}

Cobro Terminal::cotizar(const QList<LineaACobrar> &lineas) const
{
    Filas promos;
    // `promociones()` gives one copy taken under the lock, so the whole ticket is priced with the
    // same promotions even if a search replaces them meanwhile.
    for (const auto &p : promociones()) {
        if (!p.is_object())
            continue;
        Fila f;
        for (const auto &[clave, valor] : p.items())
            f.poner(QString::fromStdString(clave), variant_de_json(Registro(valor)));
        promos << f;
    }
    // The time is taken once for the ticket, so a promotion that starts or ends at this moment
    // cannot apply to some lines and not to others.
    const QDateTime ahora = QDateTime::currentDateTime();
    Cobro cobro;
    double suma = 0.0;
    for (const LineaACobrar &l : lineas) {
        const double importe =
            precio_de_linea(promos, l.producto_id, l.categoria, l.cantidad, l.precio, 0.0, ahora)
                .subtotal;
        cobro.importes << importe;
        suma += importe;
    }
    // Rounding is done once, on the sum. Two lines of 10.40 add up to 20.80; rounding each to the
    // nearest peso first would have given 20.
    cobro.total = redondear_moneda(suma);
    return cobro;
}

json Terminal::catalogo_guardado() const
{
    const json vacio{{"articulos", json::array()}, {"fecha", ""}};
    const json guardado = _leer_json(QDir(carpeta).filePath(ARCHIVO_CATALOGO), json(nullptr));
    // Whatever the file holds, the result has an `articulos` array and a `fecha` text, so callers
    // can index both without checking.
    if (!guardado.is_object() || guardado.empty())
        return vacio;
    json copia = guardado;
    if (!copia.contains("articulos") || !copia["articulos"].is_array())
        copia["articulos"] = json::array();
    if (!copia.contains("fecha") || !copia["fecha"].is_string())
        copia["fecha"] = "";
    return copia;
}

json Terminal::buscar_en_la_foto(const QString &texto_buscado) const
{
    const QString buscado = texto_buscado.trimmed().toLower();
    json hallados = json::array();
    // An empty text is contained in every other, so without this check a blank search would return
    // the whole catalogue.
    if (buscado.isEmpty())
        return hallados;
    const json copia = catalogo_guardado();
    for (const auto &a : copia["articulos"]) {
        for (const char *campo : {"nombre", "codigo", "categoria", "descripcion"}) {
            // Matches part of a word regardless of case: "PAN" finds "Empanada".
            if (texto_de(a, campo).toLower().contains(buscado)) {
                hallados.push_back(a);
                // One matching field is enough; going on would list an article twice when both its
                // name and its category match.
                break;
            }
        }
    }
    return hallados;
}

namespace {

// The register's own name on a sale: the shop marks the sale with it, so its registers dialog
// tells this register's sales from the others'. A sale that already names one keeps it.
json con_nombre_de_la_caja(json venta, const std::optional<Vinculacion> &vinculacion)
{
    if (venta.is_object() && texto_de(venta, "terminal").isEmpty() && vinculacion &&
        !vinculacion->nombre.trimmed().isEmpty())
        venta["terminal"] = utf8(vinculacion->nombre.trimmed());
    return venta;
}

} // namespace

ResultadoVenta Terminal::vender(const json &venta_dada)
{
    // Anything but an object is replaced by an empty one, so the members below can be set by name.
    json venta = con_nombre_de_la_caja(venta_dada.is_object() ? venta_dada : json::object(),
                                       vinculacion());
    // The uuid is fixed before the sale is queued, so later sendings repeat it and the shop can
    // recognise a sale it already recorded. `fecha` likewise keeps the time of the charge, not
    // that of the delivery.
    if (texto_de(venta, "uuid").isEmpty())
        venta["uuid"] = utf8(nuevo_uuid());
    if (texto_de(venta, "fecha").isEmpty())
        venta["fecha"] = utf8(_ahora());
    const QString uuid = texto_de(venta, "uuid");
    // Queued (and on disk) before it leaves: a failure here reaches the caller, nothing is sent.
    cola.guardar(venta);

    ResultadoVenta resultado;
    resultado.uuid = uuid;
    json respuesta;
    try {
        respuesta = _pedir(QStringLiteral("/caja/vender"), venta);
    } catch (const SinRed &e) {
        // No network is not an error for the caller: the sale is on disk, and the result says it
        // is pending and why.
        resultado.pendiente = true;
        resultado.sin_red = e;
        return resultado;
    } catch (const Rechazada &e) {
        // The sale is queued already; a note that cannot be written does not change that.
        try {
            cola.anotar_error(uuid, e.mensaje());
        } catch (const ErrorDeArchivo &) {
        }
        // Rethrows the refusal, not the file error swallowed above. The sale remains queued, and
        // `atoradas` lists it if the note was written.
        throw;
    }
    // Confirmed. When the file cannot be rewritten the sale stays queued and the next pass sends
    // it again, which the shop answers with the same number.
    try {
        cola.quitar(uuid);
    } catch (const ErrorDeArchivo &) {
    }
    resultado.entregada = true;
    resultado.venta_id = miembro_o_nulo(respuesta, "venta_id");
    resultado.repetida = bandera_de(respuesta, "repetida");
    resultado.total = numero_json_de(respuesta, "total");
    return resultado;
}

std::pair<int, int> Terminal::entregar_pendientes(std::optional<SinRed> *sin_red)
{
    int entregadas = 0;
    int rechazadas = 0;
    // Walks a copy, so sales can be queued during the requests; those wait for the next pass. An
    // `ErrorDeArchivo` from noting or removing a sale does leave this method and ends the pass.
    for (const auto &venta : cola.ventas()) {
        const QString uuid = texto_de(venta, "uuid");
        json respuesta;
        try {
            // Sales queued before the register sent its name get it on the way.
            respuesta = _pedir(QStringLiteral("/caja/vender"), con_nombre_de_la_caja(venta, vinculacion()));
        } catch (const SinRed &e) {
            if (sin_red)
                *sin_red = e;
            // The remaining sales would probably fail the same way, with up to 5 seconds of
            // waiting for each: 20 of them could take 100 seconds.
            break;
        } catch (const Rechazada &e) {
            // A refused sale does not hold up those behind it; it keeps its place with the reason
            // noted.
            cola.anotar_error(uuid, e.mensaje());
            ++rechazadas;
            continue;
        }
        // An answer without a sale number is not taken as confirmation here: the sale stays queued
        // and counts neither as delivered nor as refused.
        if (respuesta.is_object() && respuesta.contains("venta_id") &&
            !respuesta["venta_id"].is_null()) {
            cola.quitar(uuid);
            ++entregadas;
        }
    }
    return {entregadas, rechazadas};
}

} // namespace cliente_caja
