/*
 * Runs the shop's LAN server for phones: it says which business it is, gives out a snapshot of the
 * data and applies the outboxes that phones send. A request first passes `pre_enrutar`, which
 * settles it from its headers or lets its body through; the POST handler then parses the body and
 * `atender` does the work. `atender` opens the envelope with a session key derived from the stored
 * pairing key and seals its successful answers with that same key. `Estado` is what the caller's
 * side and the server thread share, and each side uses its own Database on the same file.
 * `encender` binds the port and starts the thread; `apagar` stops it and also runs from the
 * destructor.
 */
#include "red/servidor_movil.h"

#include "database/cambios_publicados.h"
#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/registro.h"
#include "tienda/seguridad.h"
#include "red/foto_movil.h"
#include "red/archivo_cobranza.h"
#include "red/http_lan.h"
#include "red/servidor_http_lan.h"
#include "red/movil.h"
#include "red/servidor_cobranza.h"
#include "red/sincronizacion.h"

#include <QDateTime>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <pthread.h>
#include <set>
#include <thread>

namespace servidor_movil {

using nlohmann::json;

namespace {

const QString NO_EXISTE = QStringLiteral("No existe esa dirección.");
const QString SIN_TAMANO = QStringLiteral("La petición llegó sin decir su tamaño. Actualiza la app.");
const QString DEMASIADO_GRANDE = QStringLiteral("Lo que mandaste es demasiado grande.");
const QString NO_SE_ENTIENDE = QStringLiteral("Lo que llegó no se entiende.");
const QString FALLO = QStringLiteral("La computadora no pudo con eso: %1");

json error(const QString &texto) { return json{{"error", a_std(texto)}}; }

} // namespace

// Returns the stored pairing key, creating one the first time. A stored value that decrypts to
// empty counts as no key, so it is replaced too.
QString clave_de_vinculacion(Database &db)
{
    // Every device request asks for the key: reading one that exists takes no write lock, so a
    // request never waits behind the counter's sales.
    const QString leida = seguridad::descifrar_texto(db.get_config(CONFIG_CLAVE));
    if (!leida.isEmpty())
        return leida;
    EscrituraInmediata escritura(db);
    // Read again now that the write lock is held: another connection may have stored a key since
    // the first read. Without this, the later of two simultaneous first requests would overwrite
    // the key the earlier one had already returned.
    const QString guardada = seguridad::descifrar_texto(db.get_config(CONFIG_CLAVE));
    if (!guardada.isEmpty()) {
        escritura.commit();
        return guardada;
    }
    const QString nueva = servidor_cobranza::clave_de_sesion();
    db.set_config(CONFIG_CLAVE, seguridad::cifrar_texto(nueva));
    escritura.commit();
    return nueva;
}

// Replaces the key without looking at the stored one. `atender` reads the key on each request, so
// from the next one on, envelopes sealed with the old key no longer match and the devices have to
// be linked again.
QString renovar_clave_de_vinculacion(Database &db)
{
    const QString nueva = servidor_cobranza::clave_de_sesion();
    db.set_config(CONFIG_CLAVE, seguridad::cifrar_texto(nueva));
    return nueva;
}

// Builds the pairing text as one line of JSON. An empty `ip` becomes this computer's LAN address,
// and a `puerto` of zero or less becomes `PUERTO`.
QString texto_de_vinculacion(const QString &negocio, const QString &clave, const QString &ip,
                             int puerto, const QString &dueno, const QString &usuario)
{
    Registro codigo = Registro::object();
    codigo["app"] = a_std(APP);
    codigo["v"] = VERSION_PROTOCOLO;
    codigo["ip"] = a_std(ip.isEmpty() ? servidor_cobranza::ip_de_la_red() : ip);
    codigo["puerto"] = puerto > 0 ? puerto : PUERTO;
    codigo["negocio"] = a_std(negocio);
    codigo["clave"] = a_std(clave);
    // Left out when empty, not sent as "", so a reader must treat both this field and `usuario` as
    // optional.
    if (!dueno.isEmpty())
        codigo["dueno"] = a_std(dueno);
    if (!usuario.isEmpty())
        codigo["usuario"] = a_std(usuario);
    return QString::fromStdString(codigo.dump(-1, ' ', true));
}

namespace {

// What a snapshot was made from, as far as anything in it can change: the file's commit counter
// and schema, the day (it carries today's date) and the logo file. Nothing for a file in WAL mode,
// whose counter does not move with each commit.
struct MarcaDeFoto
{
    CabeceraDeArchivo archivo;
    QDate dia;
    // Empty when there is no logo; otherwise its path, modification time and size joined by "|".
    QString logo;
    // Compares all the members, so a field added here counts in the comparison without further
    // changes.
    bool operator==(const MarcaDeFoto &) const = default;
};

// An empty result means that changes cannot be detected, and `atender` then builds the snapshot
// afresh.
std::optional<MarcaDeFoto> marca_de_la_foto(Database &db, const std::optional<QString> &logo)
{
    MarcaDeFoto m;
    m.archivo = db.cabecera_del_archivo();
    if (m.archivo.wal || m.archivo.contador == 0)
        return std::nullopt;
    m.dia = QDate::currentDate();
    if (logo) {
        const QFileInfo info(*logo);
        // For example "/x/logo.png|1700000000000|5120", or "/x/logo.png|-1|-1" while the file is
        // missing. Replacing, deleting or restoring the logo therefore changes the mark even when
        // the database has not moved.
        m.logo = QStringLiteral("%1|%2|%3")
                     .arg(*logo)
                     .arg(info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1)
                     .arg(info.exists() ? info.size() : -1);
    }
    return m;
}

} // namespace

// Held through a shared_ptr that the server thread copies, so these fields last until both the
// ServidorMovil and the thread have let go of them.
struct ServidorMovil::Estado
{
    // The path is kept, not the Database: each thread that needs one opens its own connection.
    QString ruta_db;
    QString anfitrion;
    int puerto_pedido = PUERTO;
    RutaDelLogo ruta_del_logo;

    // Counts outboxes that changed something, not the changes inside them: an outbox with five
    // applied sales adds 1.
    std::atomic<long long> cambios{0};
    std::atomic<bool> corriendo{false};
    std::atomic<int> puerto{0};

    http_lan::Bitacora bitacora{MAXIMO_PENDIENTES};

    // Only on the server thread.
    std::thread::id id_hilo;
    std::unique_ptr<Database> db_hilo;
    // The uuids already logged as waiting for an open shift, so a phone that keeps resending the
    // same sale produces one line and not one per attempt.
    std::set<QString> en_espera_anotadas;

    std::shared_ptr<http_lan::ServidorHttpLan> http;
    std::thread hilo;
    // Set by the thread as its last act. std::thread has no join with a time limit, so `apagar`
    // polls this flag instead.
    std::shared_ptr<std::atomic<bool>> hilo_terminado;

    void anotar(const QString &texto)
    {
        const QString linea =
            QDateTime::currentDateTime().toString(QStringLiteral("HH:mm")) + QStringLiteral("  ") + texto;
        // Collected only while the phone page is shown: the oldest pending lines go first.
        bitacora.anotar(linea);
    }

    // Turns the answer to an outbox into log lines, going by each entry's result: waiting, applied
    // (with or without a warning) or not applied.
    void anotar_acuse(const json &bandeja, const json &respuesta)
    {
        // The name comes from the phone, so it is cut to 80 characters before it goes into the
        // log.
        QString quien = movil::_cortar(movil::_texto_de(bandeja, "telefono"), 80);
        if (quien.isEmpty())
            quien = QStringLiteral("Un teléfono");
        for (const json &a : respuesta["procesadas"]) {
            if (bandera_de(a, "repetida"))
                continue;
            const QString resultado = texto_de(a, "resultado");
            const QString mensaje = texto_de(a, "mensaje");
            if (resultado == movil::EN_ESPERA) {
                const QString uuid = texto_de(a, "uuid");
                if (en_espera_anotadas.insert(uuid).second)
                    anotar(QStringLiteral("%1 tiene una venta esperando: no hay turno de caja abierto. "
                                          "Entra sola al abrirlo.")
                               .arg(quien));
            } else if (resultado == movil::APLICADA || resultado == movil::CON_AVISO) {
                const QString texto = texto_de(a, "texto");
                // Both values are given in one `arg` call, which substitutes them in a single
                // pass: a "%2" inside a phone's name stays as text. An entry without text reads,
                // for example, "Ana lo dejó como estaba."
                anotar(QStringLiteral("%1 %2.").arg(quien, texto.isEmpty() ? QStringLiteral("lo dejó como estaba") : texto));
                if (!mensaje.isEmpty())
                    anotar(QStringLiteral("   ⚠ ") + mensaje);
            } else {
                anotar(QStringLiteral("%1 mandó algo que no se aplicó: %2").arg(quien, mensaje));
            }
        }
    }

    // The server thread's own Database, opened with the first request that needs it.
    Database &db_propia()
    {
        // Call it only on the server thread, which also closes this connection when it finishes.
        if (!db_hilo)
            db_hilo = std::make_unique<Database>(ruta_db);
        return *db_hilo;
    }

    QString negocio(Database &db)
    {
        return db.get_config(QStringLiteral("nombre_quelmora"), NEGOCIO_POR_OMISION);
    }

    bool pre_enrutar(const httplib::Request &req, httplib::Response &res);

    // The last snapshot built and what it was made from.
    std::mutex m_foto;
    // The string is the snapshot's `huella`, not its content; a phone holding a different one gets
    // a full snapshot built again.
    std::optional<std::pair<MarcaDeFoto, std::string>> foto_hecha;
    // True only if the present mark exists and both it and the phone's `huella` equal the
    // remembered pair. The lock is needed because `atender` may run on threads other than the
    // server's.
    bool foto_vigente(const std::optional<MarcaDeFoto> &ahora, const std::string &huella)
    {
        std::lock_guard<std::mutex> l(m_foto);
        return ahora && foto_hecha && foto_hecha->first == *ahora && foto_hecha->second == huella;
    }
    void recordar_foto(const MarcaDeFoto &marca, const std::string &huella)
    {
        std::lock_guard<std::mutex> l(m_foto);
        foto_hecha.emplace(marca, huella);
    }
};

// Takes only the path from `db` and keeps no reference to it. Nothing listens until `encender`.
ServidorMovil::ServidorMovil(Database &db, int puerto, RutaDelLogo ruta_del_logo, const QString &anfitrion)
    : estado_(std::make_shared<Estado>())
{
    estado_->ruta_db = db.ruta_abierta();
    estado_->puerto_pedido = puerto;
    estado_->ruta_del_logo = std::move(ruta_del_logo);
    estado_->anfitrion = anfitrion;
}

ServidorMovil::~ServidorMovil() { apagar(); }

bool ServidorMovil::encendido() const { return estado_->corriendo.load(); }
int ServidorMovil::puerto() const
{
    // Zero until the first successful bind, and until then the requested port is reported.
    // Stopping does not clear it, so the last bound port is still given afterwards.
    const int p = estado_->puerto.load();
    return p ? p : estado_->puerto_pedido;
}
long long ServidorMovil::cambios() const { return estado_->cambios.load(); }
QString ServidorMovil::direccion() const
{
    return QStringLiteral("%1:%2").arg(servidor_cobranza::ip_de_la_red()).arg(puerto());
}
QString ServidorMovil::nombre_negocio() const
{
    // A connection just for this call, so it does not touch the one that belongs to the server
    // thread.
    Database db(estado_->ruta_db);
    return estado_->negocio(db);
}
void ServidorMovil::anotar(const QString &texto) { estado_->anotar(texto); }
QStringList ServidorMovil::historial() const
{
    return estado_->bitacora.historial();
}
QStringList ServidorMovil::recoger_bitacora()
{
    return estado_->bitacora.recoger();
}

// Answers one request as an HTTP status and a JSON body. The envelope is opened before the route
// is looked at, so nothing is read for a snapshot or applied from an outbox unless it opened with
// the current key.
std::pair<int, json> ServidorMovil::atender(const QString &ruta, const json &sobre)
{
    Estado &e = *estado_;
    std::unique_ptr<Database> de_un_uso;
    try {
        Database *db = nullptr;
        // The server thread reuses its open connection; any other caller gets one that closes when
        // this call returns.
        if (std::this_thread::get_id() == e.id_hilo) {
            db = &e.db_propia();
        } else {
            de_un_uso = std::make_unique<Database>(e.ruta_db);
            db = de_un_uso.get();
        }
        const QString llave =
            sincronizacion::llave_de_sesion(clave_de_vinculacion(*db), sincronizacion::TEXTOS_MOVIL);
        json datos;
        try {
            datos = sincronizacion::abrir_con_llave(sobre, llave, sincronizacion::TEXTOS_MOVIL);
        } catch (const sincronizacion::ErrorDemasiadoHondo &) {
            return {400, error(NO_SE_ENTIENDE)};
        } catch (const ErrorValidacion &ex) {
            return {403, error(ex.mensaje())};
        }
        if (ruta == RUTA_FOTO) {
            std::optional<QString> logo;
            try {
                if (e.ruta_del_logo)
                    logo = e.ruta_del_logo(*db);
            } catch (...) {
                // A failure while finding the logo costs the phone the logo, not the snapshot.
                logo.reset();
            }
            // Without a `huella` this is null, which skips the shortcut below and leads to a full
            // snapshot.
            const json pedida = datos.contains("huella") ? datos["huella"] : json();
            const auto sin_cambios = [&](const json &huella) {
                return std::pair<int, json>{
                    200, sincronizacion::envolver_con_llave(
                             TIPO_FOTO, json{{"sin_cambios", true}, {"huella", huella}}, llave)};
            };
            // Nothing committed to the file, the same day and the same logo: the snapshot the
            // phone holds is still the one it would get, so it is not built again to compare.
            const auto antes = marca_de_la_foto(*db, logo);
            if (pedida.is_string() && e.foto_vigente(antes, pedida.get<std::string>()))
                return sin_cambios(pedida);
            const json foto = movil::generar_foto(*db, QDate(), logo);
            // The mark is taken again after building: if it was 41 commits before and 42 after,
            // the snapshot may mix both states and is not remembered, though it is still sent.
            // What is remembered thus belongs to a mark that held through the whole build.
            if (antes && antes == marca_de_la_foto(*db, logo))
                e.recordar_foto(*antes, foto["huella"].get<std::string>());
            // The file may have changed in something the snapshot does not carry. The mark differs
            // then, but the `huella` is equal and the short answer is enough.
            if (pedida == foto["huella"])
                return sin_cambios(foto["huella"]);
            return {200, sincronizacion::envolver_con_llave(TIPO_FOTO, foto, llave)};
        }
        if (ruta == RUTA_BANDEJA) {
            json respuesta;
            try {
                respuesta = movil::aplicar_bandeja(*db, datos);
            } catch (const ErrorValidacion &ex) {
                // An outbox refused by validation is the sender's error, hence 400; the same
                // exception from elsewhere in this function reaches the outer catch and becomes
                // 500.
                return {400, error(ex.mensaje())};
            }
            e.anotar_acuse(datos, respuesta);
            if (movil::hubo_cambios(respuesta))
                e.cambios.fetch_add(1);
            return {200, sincronizacion::envolver_con_llave(TIPO_ACUSE, respuesta, llave)};
        }
        return {404, error(NO_EXISTE)};
    } catch (const ErrorValidacion &ex) {
        return {500, error(FALLO.arg(ex.mensaje()))};
    } catch (const std::exception &ex) {
        return {500, error(FALLO.arg(QString::fromUtf8(ex.what())))};
    }
}

// Decides from the method, path and declared size, before the body is read. True means the answer
// is already in `res`; false lets the library go on to the POST handler.
bool ServidorMovil::Estado::pre_enrutar(const httplib::Request &req, httplib::Response &res)
{
    const QString objetivo = QString::fromStdString(req.target);
    if (req.method == "GET") {
        // The one successful answer that goes out unsealed and asks for no key, so a phone can
        // find the computer before being linked.
        if (objetivo == QLatin1String("/quien")) {
            Registro r = Registro::object();
            r["tipo"] = a_std(RESPUESTA);
            r["version"] = VERSION_PROTOCOLO;
            try {
                r["negocio"] = a_std(negocio(db_propia()));
            } catch (const std::exception &ex) {
                http_lan::responder_error(res, 500, FALLO.arg(QString::fromUtf8(ex.what())));
                return true;
            }
            http_lan::responder(res, 200, r);
        } else {
            http_lan::responder_error(res, 404, NO_EXISTE);
        }
        return true;
    }
    if (req.method != "POST")
        return false;
    const auto largo = http_lan::largo_declarado(req);
    if (objetivo != RUTA_FOTO && objetivo != RUTA_BANDEJA) {
        // A small body is read and thrown away; a large one is not read at all.
        if (largo && *largo <= MAX_BYTES_PEDIDO)
            return false;
        http_lan::responder_error(res, 404, NO_EXISTE);
        return true;
    }
    if (!largo) {
        http_lan::responder_error(res, 400, SIN_TAMANO);
        return true;
    }
    // A body of exactly the limit passes; one byte more gets 413.
    if (*largo > (objetivo == RUTA_BANDEJA ? MAX_BYTES_BANDEJA : MAX_BYTES_PEDIDO)) {
        http_lan::responder_error(res, 413, DEMASIADO_GRANDE);
        return true;
    }
    return false;
}

// Does nothing if already running. The handlers are set before the port is bound, and the bind
// happens on the calling thread, so an exception from it reaches the caller with `corriendo` still
// false and no thread started.
void ServidorMovil::encender()
{
    Estado &e = *estado_;
    if (e.corriendo.load())
        return;
    // Only a POST carries a body: its route's limit; any other path has a small one read and
    // thrown away.
    auto http = std::make_shared<http_lan::ServidorHttpLan>(
        [](const std::string &metodo, const std::string &objetivo) -> std::size_t {
            if (metodo == "GET")
                return 0;
            return objetivo == a_std(RUTA_BANDEJA) ? MAX_BYTES_BANDEJA : MAX_BYTES_PEDIDO;
        });
    // One request per connection, so an idle phone does not keep one open.
    http->set_keep_alive_max_count(1);
    // The library has a single cap for the whole server; the limits by route are applied in
    // `pre_enrutar`.
    http->set_payload_max_length(MAX_BYTES_BANDEJA);
    http->set_logger(nullptr);
    Estado *estado = estado_.get();
    ServidorMovil *yo = this;
    http->set_pre_routing_handler([estado](const httplib::Request &req, httplib::Response &res) {
        return estado->pre_enrutar(req, res) ? httplib::Server::HandlerResponse::Handled
                                             : httplib::Server::HandlerResponse::Unhandled;
    });
    // Matches any path, and the check is repeated inside because `pre_enrutar` lets small bodies
    // for unknown paths through.
    http->Post(".*", [yo](const httplib::Request &req, httplib::Response &res) {
        const QString ruta = QString::fromStdString(req.target);
        if (ruta != RUTA_FOTO && ruta != RUTA_BANDEJA) {
            http_lan::responder_error(res, 404, NO_EXISTE);
            return;
        }
        auto sobre = sincronizacion::leer_documento<json>(req.body.data(), req.body.data() + req.body.size());
        if (!sobre) {
            http_lan::responder_error(res, 400, NO_SE_ENTIENDE);
            return;
        }
        const auto [estado_http, cuerpo] = yo->atender(ruta, *sobre);
        http_lan::responder(res, estado_http, cuerpo);
    });

    // Address reuse for a quick restart while the last phones' connections linger; never port
    // sharing, so a second copy of the program still fails to bind.
    e.puerto = http_lan::enlazar(*http, e.anfitrion, e.puerto_pedido, true);
    e.http = http;
    e.corriendo = true;
    // A new flag for each start, so a thread left over from an earlier one sets its own and cannot
    // make this one look finished.
    auto terminado = std::make_shared<std::atomic<bool>>(false);
    e.hilo_terminado = terminado;
    auto propio = estado_;
    std::promise<void> listo;
    auto arrancado = listo.get_future();
    e.hilo = std::thread([propio, http, terminado, &listo] {
        // Linux accepts at most 15 characters in a thread name, and this one has exactly 15; a
        // longer name would be rejected and not applied.
        pthread_setname_np(pthread_self(), "movil-mostrador");
        propio->id_hilo = std::this_thread::get_id();
        // Released only after `id_hilo` is written. `encender` waits for it, so once it returns
        // `atender` can tell the server thread from the others.
        listo.set_value();
        try {
            // Always entered, even when a stop came first: it closes the bound socket.
            http->servir("movil-red");
        } catch (const std::exception &ex) {
            propio->anotar(QStringLiteral("El servidor se detuvo: %1").arg(QString::fromUtf8(ex.what())));
        }
        // Closed here, on the thread that used it, and before the flag is raised, so whoever sees
        // the flag knows the connection is gone.
        propio->db_hilo.reset();
        terminado->store(true);
    });
    arrancado.wait();
}

// Can be repeated: with no server and no thread left it returns at once.
void ServidorMovil::apagar()
{
    Estado &e = *estado_;
    e.corriendo = false;
    if (!e.http && !e.hilo.joinable())
        return;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Asks again every 5 ms for up to 3 seconds, and stops waiting as soon as the thread raises
    // its flag. The steady clock keeps a change of the system time from stretching or cutting the
    // wait.
    while (e.hilo_terminado && !e.hilo_terminado->load() && std::chrono::steady_clock::now() < limite) {
        if (e.http)
            e.http->detener();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Destroying or reassigning a std::thread that is still joinable ends the whole program, so it
    // is joined or detached before this function returns.
    if (e.hilo.joinable()) {
        if (e.hilo_terminado && e.hilo_terminado->load())
            e.hilo.join();
        else
            e.hilo.detach(); // it holds its own references to what it uses
    }
    e.http.reset();
    e.hilo_terminado.reset();
}

} // namespace servidor_movil
