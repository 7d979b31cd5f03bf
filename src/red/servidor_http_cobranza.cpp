/*
 * Answers the shop's paired devices over HTTP on the local network. encender binds the port and
 * starts a thread with its own database connection; there each request passes pre_enrutar, which
 * answers GETs and refusals itself and lets accepted POSTs go on to atender_bandeja or
 * atender_post. Deliveries are either applied on arrival or held in a single slot until someone
 * takes them. What the threads share lives in Estado: the mode and the held delivery under
 * mutexes, the counters as atomics. The kept key, the open shift and the seen tokens belong to the
 * server thread.
 */
#include "red/servidor_http_cobranza.h"

#include "database/cambios_publicados.h"
#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/registro.h"
#include "nucleo/rutas.h"
#include "red/archivo_cobranza.h"
#include "red/caja_remota.h"
#include "red/foto_cobranza.h"
#include "red/http_lan.h"
#include "red/importar_bandeja.h"
#include "red/inventario_remoto.h"
#include "red/movil.h"
#include "red/servidor_http_lan.h"
#include "red/sincronizacion.h"

#include <httplib.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace servidor_cobranza {

using nlohmann::json;

namespace {

const QString NO_EXISTE = QStringLiteral("No existe esa dirección.");
const QString SIN_TAMANO =
    QStringLiteral("La petición llegó sin decir su tamaño (Content-Length). Actualiza la app.");
const QString DEMASIADO_GRANDE = QStringLiteral("Lo que mandaste es demasiado grande.");
const QString NO_SE_ENTIENDE = QStringLiteral("Lo que llegó no se entiende.");
// Starts in lower case because it is put in place of %1 in a family's `fallo` text, after the
// colon.
const QString DATO_DE_OTRO_TIPO =
    QStringLiteral("uno de los datos que llegaron no es de la clase que se esperaba.");
const QString YA_LLEGO =
    QStringLiteral("Esa petición ya había llegado antes y no se aplicó otra vez.");
// 86,400 seconds. token_repetido drops a token only when it is older than this, so one aged
// exactly a day still counts as seen.
constexpr qint64 SEGUNDOS_DE_MEMORIA_DE_TOKENS = 24 * 3600;
const QString BANDEJA_SIN_TAMANO = QStringLiteral(
    "La entrega llegó sin decir su tamaño (Content-Length). Actualiza la app del teléfono.");
const QString BANDEJA_NO_ES_ARCHIVO = QStringLiteral("Lo que llegó no es un archivo de la app.");
const QString ENTREGA_EN_ESPERA = QStringLiteral(
    "La tienda todavía no termina de revisar la entrega anterior. Espera a que la acepten.");

enum class Familia { Caja, Inventario };

// What differs between register and inventory requests, so that pre_enrutar and atender_post can
// treat both with the same code. `fallo` must keep its %1, which receives the cause.
struct ValoresDeFamilia
{
    QString sin_clave;
    std::size_t limite;
    QString fallo;
    QString tipo_respuesta;
};

// The two tables are built on first use and live until the program ends, so the returned reference
// can be kept.
const ValoresDeFamilia &valores(Familia f)
{
    static const ValoresDeFamilia caja{
        QStringLiteral("La vinculación ya se cerró en el servidor."), MAX_BYTES_CAJA,
        QStringLiteral("El servidor no pudo con eso: %1"), QStringLiteral("caja_respuesta")};
    static const ValoresDeFamilia inventario{
        QStringLiteral("La vinculación ya se cerró en la computadora."), MAX_BYTES_INVENTARIO,
        QStringLiteral("La tienda no pudo con eso: %1"), QStringLiteral("inventario_respuesta")};
    return f == Familia::Caja ? caja : inventario;
}

using http_lan::largo_declarado;
using http_lan::responder;
using http_lan::responder_error;

QString texto_del_fallo(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

// Everything the server thread needs, held by shared_ptr. The thread keeps its own copy of that
// pointer, so this state remains even if the ServidorCobranza is destroyed while the thread is
// still finishing.
struct ServidorCobranza::Estado
{
    QString ruta_db;
    Opciones opciones;

    // Guards `modo`, which set_modo may change from another thread while requests are being
    // judged.
    mutable std::mutex m_modo;
    QString modo;

    // Grows by one for each delivery applied and for each sale, entry, correction or new article
    // whose handler returned without throwing. Reads and refusals leave it as it was.
    std::atomic<long long> cambios{0};
    std::atomic<long long> entregas_aplicadas{0};
    std::atomic<bool> corriendo{false};
    std::atomic<int> puerto{0};

    http_lan::Bitacora bitacora;

    // The collections delivery waiting to be accepted.
    mutable std::mutex m_entrega;
    std::optional<Registro> entrega;

    // Only on the server thread, which `id_hilo` names while it serves.
    std::atomic<std::thread::id> id_hilo;
    // Points at the Database that lives inside the server thread's function. Null means that
    // nothing is being served yet or any more, and the handlers answer accordingly.
    Database *db_hilo = nullptr;
    // Set by pre_enrutar and used by atender_post for the same request, so the key that was found
    // in force is the one that opens the body.
    QString clave_en_curso;
    // The stored pairing key and the open shift, which every register request reads and the shop
    // changes a few times a day: kept while no commit could have changed them, so a request does
    // not wait for the file's lock while the counter commits sale after sale.
    std::unique_ptr<VigiaDeTurnosYAjustes> vigia;
    std::optional<QString> clave_guardada;
    // Two levels of optional, with different meanings: the outer one empty means the shift has not
    // been read since the last change; the inner one empty means it was read and no shift is open.
    // Merging them would query the database again on each request while the shop has no open
    // shift.
    std::optional<std::optional<Fila>> turno_guardado;
    std::map<std::string, qint64> tokens_vistos;

    std::shared_ptr<http_lan::ServidorHttpLan> http;
    std::thread hilo;
    std::shared_ptr<std::atomic<bool>> hilo_terminado;

    QString modo_actual() const
    {
        std::lock_guard<std::mutex> l(m_modo);
        return modo;
    }

    void anotar(const QString &texto) { bitacora.anotar(texto); }

    // The caller's getter wins over the stored key. If it throws, the key comes back empty, which
    // pre_enrutar answers with 409 and abrir_entrega with a refusal.
    QString clave_de_la_sesion(Database &db)
    {
        if (opciones.clave_getter) {
            try {
                return opciones.clave_getter();
            } catch (...) {
                return {};
            }
        }
        // Off the server thread the kept copy must not be touched, so the key is read from the
        // database directly.
        if (!en_el_hilo(db))
            return clave_de_vinculacion(db);
        al_dia();
        if (!clave_guardada)
            clave_guardada = clave_de_vinculacion(db);
        return *clave_guardada;
    }

    std::optional<Fila> turno_abierto(Database &db)
    {
        if (!en_el_hilo(db))
            return db.turno_abierto();
        al_dia();
        if (!turno_guardado)
            turno_guardado = db.turno_abierto();
        return *turno_guardado;
    }

    // The thread is asked first: only the server thread touches `vigia`.
    bool en_el_hilo(const Database &db) const
    {
        return std::this_thread::get_id() == id_hilo.load() && &db == db_hilo && vigia;
    }

    // Forgets the kept values when the file may hold others; they are read again after the mark.
    void al_dia()
    {
        if (vigia->sigue_igual())
            return;
        clave_guardada.reset();
        turno_guardado.reset();
        // The mark comes before the values are read again. A commit that lands between the two
        // makes the next check fail and costs one more read; marking after the read would hide
        // that commit and leave an old value in use.
        vigia->marcar();
    }

    // A missing getter or one that throws gives an empty name, so the operation goes on without an
    // employee's name instead of failing.
    QString empleado() const
    {
        if (!opciones.empleado_getter)
            return {};
        try {
            return opciones.empleado_getter();
        } catch (...) {
            return {};
        }
    }

    // The server thread's connection on that thread, else a one-use one that `propia` closes.
    struct ConexionDelHilo
    {
        Database *db = nullptr;
        std::unique_ptr<Database> propia;
    };
    // The returned object must live as long as its `db` is used: off the server thread `propia`
    // owns the connection, and it closes when the object goes away.
    ConexionDelHilo db_del_hilo()
    {
        ConexionDelHilo c;
        if (db_hilo && std::this_thread::get_id() == id_hilo.load()) {
            c.db = db_hilo;
        } else {
            c.propia = std::make_unique<Database>(ruta_db);
            c.db = c.propia.get();
        }
        return c;
    }

    // Brings its own leading space, so the log sentences read well with or without an owner.
    QString de_quien() const
    {
        return opciones.dueno.isEmpty() ? QString() : QStringLiteral(" de ") + opciones.dueno;
    }

    // The tray data of a delivery sealed with the pairing key in force.
    json abrir_entrega(Database &db, const json &sobre)
    {
        const QString clave = clave_de_la_sesion(db);
        if (clave.isEmpty())
            throw ErrorValidacion(QStringLiteral("La tienda no tiene clave de vinculación."));
        return sincronizacion::_desenvolver(sobre, sincronizacion::TIPO_BANDEJA, clave, true);
    }

    bool pre_enrutar(ServidorCobranza::Estado &e, const httplib::Request &req,
                     httplib::Response &res);
    // The body read with a request: its route's limit, nothing for a route refused unread.
    std::size_t cuerpo_a_leer(const std::string &metodo, const std::string &objetivo) const
    {
        if (metodo != "POST")
            return 0;
        const QString ruta = QString::fromStdString(objetivo);
        const QString modo_ahora = modo_actual();
        if (ruta == QLatin1String("/bandeja"))
            return MODOS_CON_COBRANZA.contains(modo_ahora) ? MAX_BYTES_BANDEJA : 0;
        if (RUTAS_CAJA.contains(ruta))
            return MODOS_CON_CAJA.contains(modo_ahora) ? MAX_BYTES_CAJA : 0;
        if (RUTAS_INVENTARIO.contains(ruta))
            return MODOS_CON_INVENTARIO.contains(modo_ahora) ? MAX_BYTES_INVENTARIO : 0;
        // A path that matches none of the above gets no body at all, so a POST route added to
        // pre_enrutar needs its limit here too.
        return 0;
    }
    Registro foto();
    Registro aplicar(const Registro &sobre);
    bool dejar(const Registro &sobre);
    void atender_foto(httplib::Response &res);
    void atender_bandeja(const httplib::Request &req, httplib::Response &res);
    void atender_post(ServidorCobranza &yo, const httplib::Request &req, httplib::Response &res);
    bool token_repetido(const std::string &token);
};

ServidorCobranza::ServidorCobranza(Database &db, Opciones opciones)
    : estado_(std::make_shared<Estado>())
{
    // Only the path is kept, not the connection: the server thread opens its own Database from it.
    estado_->ruta_db = db.ruta_abierta();
    // The mode is copied before the options are moved; in the other order it would be read from a
    // moved-from object.
    estado_->modo = opciones.modo.isEmpty() ? MODO_COBRANZA : opciones.modo;
    estado_->opciones = std::move(opciones);
}

// apagar joins or detaches the thread; a std::thread destroyed while still joinable terminates the
// program.
ServidorCobranza::~ServidorCobranza()
{
    apagar();
}

bool ServidorCobranza::encendido() const
{
    return estado_->corriendo.load();
}

int ServidorCobranza::puerto() const
{
    return estado_->puerto.load();
}

QString ServidorCobranza::modo() const
{
    return estado_->modo_actual();
}

// Takes effect without a restart, because the mode is read anew for each request. An empty text
// means collections, as in the constructor.
void ServidorCobranza::set_modo(const QString &modo)
{
    std::lock_guard<std::mutex> l(estado_->m_modo);
    estado_->modo = modo.isEmpty() ? MODO_COBRANZA : modo;
}

QString ServidorCobranza::dueno() const
{
    return estado_->opciones.dueno;
}

long long ServidorCobranza::cambios() const
{
    return estado_->cambios.load();
}

// Until encender has stored the bound port, `puerto()` is 0 and the configured one is shown
// instead.
QString ServidorCobranza::direccion() const
{
    return QStringLiteral("%1:%2").arg(ip_de_la_red()).arg(puerto() ? puerto()
                                                                   : estado_->opciones.puerto_mostrador);
}

QString ServidorCobranza::nombre_negocio(const QString &ruta_db)
{
    Database db(ruta_db);
    return db.get_config(QStringLiteral("nombre_quelmora"), QStringLiteral("Mi Tienda"));
}

void ServidorCobranza::anotar(const QString &texto)
{
    estado_->anotar(texto);
}

QStringList ServidorCobranza::historial() const
{
    return estado_->bitacora.historial();
}

QStringList ServidorCobranza::recoger_bitacora()
{
    return estado_->bitacora.recoger();
}

// Does nothing when already running. The port is bound on the caller's thread, and only then are
// the port and the running flag stored and the thread started, so the address is known as soon as
// this returns.
void ServidorCobranza::encender()
{
    Estado &e = *estado_;
    if (e.corriendo.load())
        return;
    // A plain pointer, because Estado holds the server and the server holds these handlers: a
    // shared_ptr here would form a cycle that is never freed. The thread's `propio` keeps the
    // state alive while it serves.
    Estado *estado = estado_.get();
    auto http = std::make_shared<http_lan::ServidorHttpLan>(
        [estado](const std::string &metodo, const std::string &objetivo) {
            return estado->cuerpo_a_leer(metodo, objetivo);
        });
    // One request per connection, so a device that stays idle after its answer does not keep a
    // connection open.
    http->set_keep_alive_max_count(1);
    // This is the ceiling of the tray. The register and inventory limits are applied by
    // cuerpo_a_leer and pre_enrutar.
    http->set_payload_max_length(MAX_BYTES_BANDEJA);
    http->set_logger(nullptr);
    ServidorCobranza *yo = this;
    http->set_pre_routing_handler([estado](const httplib::Request &req, httplib::Response &res) {
        return estado->pre_enrutar(*estado, req, res) ? httplib::Server::HandlerResponse::Handled
                                                      : httplib::Server::HandlerResponse::Unhandled;
    });
    // Runs only for POSTs that pre_enrutar returned false for, so the path, the mode and the
    // declared length have already been accepted here.
    http->Post(".*", [estado, yo](const httplib::Request &req, httplib::Response &res) {
        if (req.target == "/bandeja")
            estado->atender_bandeja(req, res);
        else
            estado->atender_post(*yo, req, res);
    });

    // Address reuse for a quick restart, never port sharing with a second copy of the program.
    const int puerto = http_lan::enlazar(*http, e.opciones.anfitrion, e.opciones.puerto_mostrador, true);
    e.puerto = puerto;
    e.http = http;
    e.corriendo = true;
    // Shared with the thread, so a detached one can still set it after apagar has dropped its own
    // reference.
    auto terminado = std::make_shared<std::atomic<bool>>(false);
    e.hilo_terminado = terminado;
    auto propio = estado_;
    e.hilo = std::thread([propio, http, terminado] {
        // Linux takes at most 15 characters for a thread name and rejects longer ones; this has
        // 14.
        pthread_setname_np(pthread_self(), "cobranza-mostr");
        try {
            Database db(propio->ruta_db);
            // Made before the thread's id and connection are set, since en_el_hilo needs all three
            // to allow the kept values.
            propio->vigia = std::make_unique<VigiaDeTurnosYAjustes>(db);
            propio->id_hilo = std::this_thread::get_id();
            propio->db_hilo = &db;
            // Always entered, even when a stop came first: it closes the bound socket.
            http->servir("cobranza-red");
            // Cleared while `db` still exists, as `db_hilo` points at it and the watcher was built
            // on it.
            propio->db_hilo = nullptr;
            propio->id_hilo = std::thread::id();
            propio->vigia.reset();
        } catch (const std::exception &ex) {
            propio->db_hilo = nullptr;
            propio->id_hilo = std::thread::id();
            propio->vigia.reset();
            propio->anotar(QStringLiteral("El servidor se detuvo: %1").arg(QString::fromUtf8(ex.what())));
        }
        // The last step, after a normal end or a caught exception: once it is true, the join in
        // apagar has practically nothing to wait for.
        terminado->store(true);
    });
}

// Stops the server, waiting at most about two seconds in steps of 5 ms. A thread that finished in
// time is joined; one still busy is detached, so closing never hangs on a long request. A second
// call finds no server and no joinable thread and returns at once, which lets the destructor call
// it after an explicit stop.
void ServidorCobranza::apagar()
{
    Estado &e = *estado_;
    e.corriendo = false;
    if (!e.http && !e.hilo.joinable())
        return;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The loop may not have started yet: keep asking it to stop until the thread is done.
    while (e.hilo_terminado && !e.hilo_terminado->load()
           && std::chrono::steady_clock::now() < limite) {
        if (e.http)
            e.http->detener();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (e.hilo.joinable()) {
        if (e.hilo_terminado && e.hilo_terminado->load())
            e.hilo.join();
        else
            e.hilo.detach(); // it holds its own references to what it uses
    }
    e.http.reset();
    e.hilo_terminado.reset();
}

// Drops the expired tokens first and then looks for this one, so the map holds about a day of
// changes. It does not record the token: atender_post does that once the change has succeeded. A
// token stored at second 1000 is still found at 87,400 and is gone at 87,401.
bool ServidorCobranza::Estado::token_repetido(const std::string &token)
{
    const qint64 ahora = QDateTime::currentSecsSinceEpoch();
    for (auto it = tokens_vistos.begin(); it != tokens_vistos.end();) {
        if (ahora - it->second > SEGUNDOS_DE_MEMORIA_DE_TOKENS)
            it = tokens_vistos.erase(it);
        else
            ++it;
    }
    return tokens_vistos.count(token) > 0;
}

// Returns true when `res` already holds the answer and false to let the POST handler go on. Checks
// run from the path and mode to the key and then the length, and the first that fails decides the
// status. Paths are compared with the whole request target, so one with a query string matches no
// route.
bool ServidorCobranza::Estado::pre_enrutar(Estado &e, const httplib::Request &req,
                                           httplib::Response &res)
{
    const QString objetivo = QString::fromStdString(req.target);
    const QString modo_ahora = e.modo_actual();
    if (req.method == "GET") {
        if (objetivo == QLatin1String("/quien")) {
            Registro r = Registro::object();
            r["tipo"] = a_std(RESPUESTA);
            r["version"] = VERSION_PROTOCOLO;
            QString negocio = QStringLiteral("Mi Tienda");
            // A failed read only leaves the default name: a device looking for the shop still gets
            // its answer.
            try {
                if (e.db_hilo)
                    negocio = e.db_hilo->get_config(QStringLiteral("nombre_quelmora"),
                                                    QStringLiteral("Mi Tienda"));
            } catch (...) {
            }
            r["negocio"] = a_std(negocio);
            r["dueno"] = a_std(e.opciones.dueno);
            r["modo"] = a_std(modo_ahora);
            responder(res, 200, r);
        } else if (objetivo == QLatin1String("/foto") && MODOS_CON_COBRANZA.contains(modo_ahora)) {
            e.atender_foto(res);
        } else {
            responder_error(res, 404, NO_EXISTE);
        }
        return true;
    }
    if (req.method != "POST") {
        responder_error(res, 404, NO_EXISTE);
        return true;
    }
    if (objetivo == QLatin1String("/bandeja") && MODOS_CON_COBRANZA.contains(modo_ahora)) {
        const auto largo = largo_declarado(req);
        if (!largo) {
            responder_error(res, 400, BANDEJA_SIN_TAMANO);
            return true;
        }
        // A length equal to the limit passes; only a larger one is refused.
        if (*largo > MAX_BYTES_BANDEJA) {
            responder_error(res, 413, QStringLiteral("El archivo es demasiado grande."));
            return true;
        }
        return false;
    }
    Familia familia;
    // A known route in the wrong mode also gets 404, but with its own sentence, so the user learns
    // that the pairing is of another kind.
    if (RUTAS_CAJA.contains(objetivo)) {
        if (!MODOS_CON_CAJA.contains(modo_ahora)) {
            responder_error(res, 404, QStringLiteral("Esta vinculación no es de caja."));
            return true;
        }
        familia = Familia::Caja;
    } else if (RUTAS_INVENTARIO.contains(objetivo)) {
        if (!MODOS_CON_INVENTARIO.contains(modo_ahora)) {
            responder_error(res, 404, QStringLiteral("Esta vinculación no es de inventario."));
            return true;
        }
        familia = Familia::Inventario;
    } else {
        responder_error(res, 404, NO_EXISTE);
        return true;
    }
    const ValoresDeFamilia &v = valores(familia);
    // The key is asked for on each request, so a renewed one holds from the next request on.
    // Without a connection it stays empty and ends in the 409 below.
    try {
        e.clave_en_curso = e.db_hilo ? e.clave_de_la_sesion(*e.db_hilo) : QString();
    } catch (const std::exception &ex) {
        responder_error(res, 500, v.fallo.arg(texto_del_fallo(ex)));
        return true;
    }
    if (e.clave_en_curso.isEmpty()) {
        responder_error(res, 409, v.sin_clave);
        return true;
    }
    const auto largo = largo_declarado(req);
    if (!largo) {
        responder_error(res, 400, SIN_TAMANO);
        return true;
    }
    if (*largo > v.limite) {
        responder_error(res, 413, DEMASIADO_GRANDE);
        return true;
    }
    return false;
}

// Opens the sealed request, runs its route and seals the reply with the same derived key. Text
// that is not a document gives 400 and an envelope the key does not open gives 403. A refusal by a
// shop rule is different: it travels sealed, with status 200 and "ok" false. Unexpected failures
// give 500.
void ServidorCobranza::Estado::atender_post(ServidorCobranza &yo, const httplib::Request &req,
                                            httplib::Response &res)
{
    const QString ruta = QString::fromStdString(req.target);
    // pre_enrutar let only the two families through, so what is not a register route is an
    // inventory one.
    const Familia familia = RUTAS_CAJA.contains(ruta) ? Familia::Caja : Familia::Inventario;
    const ValoresDeFamilia &v = valores(familia);
    if (!db_hilo) {
        responder_error(res, 500, v.fallo.arg(QStringLiteral("no hay base de datos")));
        return;
    }
    auto leido = sincronizacion::leer_documento<json>(req.body.data(), req.body.data() + req.body.size());
    if (!leido) {
        responder_error(res, 400, NO_SE_ENTIENDE);
        return;
    }
    const json sobre = std::move(*leido);
    QString llave;
    json peticion;
    try {
        llave = sincronizacion::llave_de_sesion(clave_en_curso);
        peticion = sincronizacion::abrir_con_llave(sobre, llave);
    } catch (const sincronizacion::ErrorDemasiadoHondo &) {
        responder_error(res, 400, NO_SE_ENTIENDE);
        return;
    } catch (const ErrorValidacion &ex) {
        responder_error(res, 403, ex.mensaje());
        return;
    }
    json respuesta;
    try {
        // The three excluded routes only read, so repeating them does no harm. Register routes are
        // not tracked here; a repeated sale is told by the "repetida" flag in the reply of
        // caja_remota::vender.
        const bool cambia_inventario = familia == Familia::Inventario
                                       && ruta != QLatin1String("/inventario/tienda")
                                       && ruta != QLatin1String("/inventario/buscar")
                                       && ruta != QLatin1String("/inventario/existencias");
        // The sealed text itself is the token: the same envelope sent twice carries the same one,
        // and the second is refused before it reaches the stock.
        const std::string token = sobre["carga"].get<std::string>();
        if (cambia_inventario && token_repetido(token))
            throw ErrorValidacion(YA_LLEGO);
        respuesta = familia == Familia::Caja ? yo.atender_caja(*db_hilo, ruta, peticion)
                                             : yo.atender_inventario(*db_hilo, ruta, peticion);
        // Recorded only after the handler returned. If it threw, the token stays unknown and the
        // device may send the same envelope again.
        if (cambia_inventario)
            tokens_vistos[token] = QDateTime::currentSecsSinceEpoch();
    } catch (const ErrorValidacion &ex) {
        respuesta = json{{"ok", false}, {"error", a_std(ex.mensaje())}};
    } catch (const json::exception &) {
        // A member of a kind no route reads: the device hears it in Spanish, not in the
        // library's words.
        responder_error(res, 500, v.fallo.arg(DATO_DE_OTRO_TIPO));
        return;
    } catch (const std::exception &ex) {
        responder_error(res, 500, v.fallo.arg(texto_del_fallo(ex)));
        return;
    }
    // Sealing the reply can fail too, and then the device gets a plain 500 in place of the sealed
    // answer.
    try {
        responder(res, 200, sincronizacion::envolver_con_llave(v.tipo_respuesta, respuesta, llave));
    } catch (const std::exception &ex) {
        responder_error(res, 500, v.fallo.arg(texto_del_fallo(ex)));
    }
}

// Seals the photo with the caller's password when there is a getter, else with the stored pairing
// key. Whatever the getter throws reaches the caller; atender_foto turns it into a 500.
Registro ServidorCobranza::Estado::foto()
{
    auto c = db_del_hilo();
    const QString password = opciones.password_getter ? opciones.password_getter()
                                                      : clave_de_vinculacion(*c.db);
    return sincronizacion::generar_foto(*c.db, password);
}

Registro ServidorCobranza::Estado::aplicar(const Registro &sobre)
{
    auto c = db_del_hilo();
    Database &db = *c.db;
    // Opened before anything is written: a tray of another shop, of an unpaired phone or in
    // clear leaves no copy and applies nothing.
    const json datos = abrir_entrega(db, sobre);

    // Stays empty when the copy cannot be written. That failure is only logged, because the
    // delivery can still be applied, and the reply then carries an empty "copia".
    QString copia;
    try {
        const QString carpeta = opciones.carpeta_entregas.isEmpty()
                                    ? QDir(rutas::COBRANZA_DIR()).filePath(QStringLiteral("entregas"))
                                    : opciones.carpeta_entregas;
        copia = sincronizacion::guardar_entrega_recibida(sobre, carpeta);
    } catch (const std::exception &ex) {
        anotar(QStringLiteral("No se pudo guardar la copia de la entrega: %1")
                   .arg(QString::fromUtf8(ex.what())));
    }

    const Registro reporte = sincronizacion::importar_bandeja(db, datos, empleado());
    // Counted only after the import returned, so a delivery that throws leaves both counters
    // alone.
    entregas_aplicadas.fetch_add(1);
    cambios.fetch_add(1);

    QString aparato = texto_json_de(datos, "aparato").value_or(QString()).trimmed();
    if (aparato.isEmpty())
        aparato = QStringLiteral("el teléfono");
    anotar(QStringLiteral("%1 entregó por WiFi: %2").arg(aparato, sincronizacion::resumen_corto(reporte)));
    // These lines always travel in the reply, while the log gets them only if
    // hubo_algo_que_revisar says so. A report whose only news is a customer already in the shop
    // can therefore have lines here and none in the log, depending on what por_revisar counts.
    const QStringList revisar = sincronizacion::lo_que_hay_que_revisar(reporte);
    if (sincronizacion::hubo_algo_que_revisar(reporte))
        for (const QString &linea : revisar)
            anotar(QStringLiteral("   ") + linea);

    // The acknowledgements of this tray's identifiers, each once, in the order they came.
    QStringList uuids;
    if (datos.contains("operaciones") && datos["operaciones"].is_array())
        for (const json &op : datos["operaciones"])
            if (const std::optional<QString> uuid = texto_json_de(op, "uuid"))
                if (!uuids.contains(*uuid))
                    uuids.append(*uuid);
    // The records are indexed by identifier because the reply follows the tray's order, not the
    // query's. With A, B and C in the tray and records for C and A, the reply acknowledges A and
    // then C; B gets nothing, as the shop has no record of it.
    std::map<QString, Fila> registradas;
    for (const Fila &f : db.sync_operaciones_procesadas(uuids))
        registradas.emplace(f.texto(QStringLiteral("uuid")), f);
    Registro procesadas = Registro::array();
    for (const QString &uuid : uuids) {
        const auto f = registradas.find(uuid);
        if (f != registradas.end())
            procesadas.push_back(sincronizacion::acuse_de_la_operacion(f->second));
    }

    Registro resultado = Registro::object();
    resultado["estado"] = "aplicada";
    resultado["resumen"] = a_std(sincronizacion::resumen_corto(reporte));
    Registro lineas = Registro::array();
    for (const QString &linea : revisar)
        lineas.push_back(a_std(linea));
    resultado["revisar"] = std::move(lineas);
    resultado["procesadas"] = std::move(procesadas);
    resultado["copia"] = a_std(copia);
    return resultado;
}

// Holds one delivery at a time and returns false, changing nothing, while another waits. The inner
// block releases the mutex before the log is written.
bool ServidorCobranza::Estado::dejar(const Registro &sobre)
{
    {
        std::lock_guard<std::mutex> l(m_entrega);
        if (entrega)
            return false;
        entrega = sobre;
    }
    anotar(QStringLiteral("Llegó una entrega del teléfono; falta aceptarla."));
    return true;
}

void ServidorCobranza::Estado::atender_foto(httplib::Response &res)
{
    Registro sobre;
    try {
        sobre = foto();
    } catch (const std::exception &ex) {
        responder_error(res, 500, QStringLiteral("No se pudo generar la foto: ") + texto_del_fallo(ex));
        return;
    }
    anotar(QStringLiteral("Le entregó la información al teléfono%1.").arg(de_quien()));
    responder(res, 200, sobre);
}

// Follows one of two paths. With `aplicar_al_recibir` the tray is applied now and answered with
// 200 and its result; otherwise it is checked, held for the shop to accept and answered with 202.
// A second tray that arrives meanwhile gets 409.
void ServidorCobranza::Estado::atender_bandeja(const httplib::Request &req, httplib::Response &res)
{
    // Kept in the order it came, for its copy.
    auto leido = sincronizacion::leer_documento<Registro>(req.body.data(),
                                                          req.body.data() + req.body.size());
    if (!leido) {
        responder_error(res, 400, BANDEJA_NO_ES_ARCHIVO);
        return;
    }
    const Registro sobre = std::move(*leido);
    const QString no_pudo = QStringLiteral("La tienda no pudo aplicar la entrega: ");
    if (opciones.aplicar_al_recibir) {
        try {
            responder(res, 200, aplicar(sobre));
        } catch (const ErrorValidacion &ex) {
            responder_error(res, 403, ex.mensaje());
        } catch (const std::exception &ex) {
            responder_error(res, 500, no_pudo + texto_del_fallo(ex));
        }
        return;
    }
    {
        // An early refusal that spares opening the envelope. The mutex is released right after, so
        // this alone does not reserve the slot.
        std::lock_guard<std::mutex> l(m_entrega);
        if (entrega) {
            responder_error(res, 409, ENTREGA_EN_ESPERA);
            return;
        }
    }
    // Checked before it is held, as before it is applied: only a tray that opens waits.
    try {
        auto c = db_del_hilo();
        abrir_entrega(*c.db, sobre);
    } catch (const ErrorValidacion &ex) {
        responder_error(res, 403, ex.mensaje());
        return;
    } catch (const std::exception &ex) {
        responder_error(res, 500, no_pudo + texto_del_fallo(ex));
        return;
    }
    anotar(QStringLiteral("Llegó la cobranza del teléfono%1.").arg(de_quien()));
    // The slot is tested again under the mutex, since dejar_entrega may have filled it from
    // another thread while the envelope was being opened.
    if (!dejar(sobre)) {
        responder_error(res, 409, ENTREGA_EN_ESPERA);
        return;
    }
    Registro r = Registro::object();
    r["estado"] = "recibida";
    r["mensaje"] = "La tienda la tiene que aceptar.";
    responder(res, 202, r);
}

Registro ServidorCobranza::generar_foto()
{
    return estado_->foto();
}

// Off the server thread this works on a connection of its own, opened for the call and closed at
// its end.
Registro ServidorCobranza::aplicar_entrega(const Registro &sobre)
{
    return estado_->aplicar(sobre);
}

long long ServidorCobranza::entregas_aplicadas() const
{
    return estado_->entregas_aplicadas.load();
}

bool ServidorCobranza::hay_entrega_pendiente() const
{
    std::lock_guard<std::mutex> l(estado_->m_entrega);
    return estado_->entrega.has_value();
}

bool ServidorCobranza::dejar_entrega(const Registro &sobre)
{
    return estado_->dejar(sobre);
}

// The swap empties the slot under the mutex, so each held delivery is handed out once and the next
// tray can be held. With nothing waiting the result is empty.
std::optional<Registro> ServidorCobranza::tomar_entrega()
{
    std::lock_guard<std::mutex> l(estado_->m_entrega);
    std::optional<Registro> sobre;
    sobre.swap(estado_->entrega);
    return sobre;
}

QString ServidorCobranza::carpeta_entregas() const
{
    return estado_->opciones.carpeta_entregas;
}

// Runs one register route and returns the plain reply, which atender_post seals. An unknown route
// throws ErrorValidacion, as the shop rules do.
json ServidorCobranza::atender_caja(Database &db, const QString &ruta, const json &peticion)
{
    const QString usuario = estado_->empleado();
    json respuesta;
    if (ruta == QLatin1String("/caja/tienda")) {
        respuesta = caja_remota::datos_de_la_tienda(db);
    } else if (ruta == QLatin1String("/caja/catalogo")) {
        respuesta = caja_remota::catalogo(db);
    } else if (ruta == QLatin1String("/caja/buscar")) {
        respuesta = caja_remota::buscar(db, movil::_texto_de(peticion, "texto"));
    } else if (ruta == QLatin1String("/caja/estado")) {
        // Passes through the kept shift, so a register that asks often does not read the database
        // each time.
        respuesta = caja_remota::estado(estado_->turno_abierto(db));
    } else if (ruta == QLatin1String("/caja/vender")) {
        // The server's own name for its device wins; else the name the register was paired with.
        QString terminal = estado_->opciones.dueno.trimmed();
        if (terminal.isEmpty() && peticion.contains("terminal"))
            terminal = movil::_cortar(movil::_texto(peticion["terminal"]), 60);
        respuesta = caja_remota::vender(db, peticion, terminal, usuario);
        estado_->cambios.fetch_add(1);
        // A sale sent again is answered with its earlier result and is not logged a second time.
        if (!bandera_de(respuesta, "repetida"))
            anotar(QStringLiteral("Venta cobrada en la terminal%1 (folio #%2).")
                       .arg(terminal.isEmpty() ? QString() : QStringLiteral(" ") + terminal)
                       .arg(respuesta["venta_id"].get<qint64>()));
    } else {
        throw ErrorValidacion(QStringLiteral("Esa dirección no existe."));
    }
    // Only fills the gap: an "ok" already set by the register module is respected.
    if (!respuesta.contains("ok"))
        respuesta["ok"] = true;
    return respuesta;
}

json ServidorCobranza::atender_inventario(Database &db, const QString &ruta, const json &peticion)
{
    const QString usuario = estado_->empleado();
    // Here the device's own name comes first, cut to 80, and the server's owner name is the
    // fallback; /caja/vender does it the other way round.
    QString tablet = movil::_cortar(movil::_texto_de(peticion, "telefono"), 80);
    if (tablet.isEmpty())
        tablet = estado_->opciones.dueno;
    const QString de = tablet.isEmpty() ? QString() : QStringLiteral(" de ") + tablet;
    json respuesta;
    if (ruta == QLatin1String("/inventario/tienda")) {
        respuesta = inventario_remoto::datos_de_la_tienda(db);
    } else if (ruta == QLatin1String("/inventario/buscar")) {
        // An absent member is passed on as null, so the inventory module decides what a missing
        // code or variant means.
        respuesta = inventario_remoto::buscar(db, miembro_o_nulo(peticion, "codigo"),
                                              miembro_o_nulo(peticion, "variante_id"));
    } else if (ruta == QLatin1String("/inventario/existencias")) {
        respuesta = inventario_remoto::existencias(db, movil::_texto_de(peticion, "texto"));
    } else if (ruta == QLatin1String("/inventario/entrada")) {
        respuesta = inventario_remoto::registrar_entrada(
            db, miembro_o_nulo(peticion, "codigo"), miembro_o_nulo(peticion, "cantidad"), usuario,
            tablet, miembro_o_nulo(peticion, "variante_id"), miembro_o_nulo(peticion, "empaques"));
        // Reached only if the entry did not throw, so a refused one neither counts as a change nor
        // appears in the log. The correction and the new article keep the same order.
        estado_->cambios.fetch_add(1);
        anotar(
            QStringLiteral("Entrada desde la tablet%1: %2").arg(de, texto_de(respuesta, "texto")));
    } else if (ruta == QLatin1String("/inventario/actualizar")) {
        respuesta = inventario_remoto::actualizar(db, peticion, usuario, tablet);
        estado_->cambios.fetch_add(1);
        anotar(QStringLiteral("Corrección desde la tablet%1: %2")
                   .arg(de, texto_de(respuesta, "texto")));
    } else if (ruta == QLatin1String("/inventario/alta")) {
        respuesta = inventario_remoto::dar_de_alta(db, peticion, usuario, tablet);
        estado_->cambios.fetch_add(1);
        anotar(QStringLiteral("Alta desde la tablet%1: %2").arg(de, texto_de(respuesta, "texto")));
    } else {
        throw ErrorValidacion(QStringLiteral("Esa dirección no existe."));
    }
    respuesta["ok"] = true;
    return respuesta;
}

} // namespace servidor_cobranza
