/*
 * Requests arrive on the server's threads, and a handler records the request, checks its
 * credential, gives any failure scripted for its kind, and only then validates the input and
 * changes the state under `m_`. Order creation, PaymentIntent creation and the send to a reader do
 * that work in an inner lambda, so that a second queue of failures can replace a successful answer
 * once the lock is free. Time moves by queries: an order or a PaymentIntent advances along its
 * plan when the client asks for the order or for the reader, not by the clock. The test drives it
 * from its own thread by queueing plans and failures beforehand, and reads back the recorded
 * requests and counts.
 */
#pragma once
// Stand-ins of the two card-terminal providers on 127.0.0.1: Mercado Pago's orders API at the
// root and Stripe's REST API under /v1, on one port the OS picks. They check what the real ones
// check (the credential, the headers, Mercado Pago's body members in their order, Stripe's
// decoded form fields in their order), replay a repeated idempotency key as the providers do,
// and follow a script: the states each new charge goes through on each query, and failures
// (an error body, a body that is not JSON, a dropped connection, silence, a 5xx, a 2xx that
// cannot be read, a body that repeats the credential) on the next requests of a kind, either
// instead of acting or after having acted (the order or PaymentIntent made, the reader
// holding it) as a gateway that loses the answer would.

#include "caja/http_terminal.h"
#include "comun/servidor_prueba.h"
#include "nucleo/registro.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The methods that touch the maps and queues take `m_` themselves. The credentials, plans and
// lists are plain public members that the test writes with no lock, so set them while no request
// is running.
class TerminalesDePrueba
{
public:
    using Campos = std::vector<std::pair<std::string, std::string>>;

    // A copy of one request as it arrived, independent of cpp-httplib's own objects, so a test can
    // look at it long after the answer was sent.
    struct Vista
    {
        // `consulta` is the raw text after the '?', still encoded; `campos` holds the decoded
        // pairs.
        std::string metodo, ruta, consulta, cuerpo;
        httplib::Headers cabeceras;
        Campos campos; // decoded form fields (Stripe) or query fields, in order
        std::chrono::steady_clock::time_point llegada;
        // Gives an empty string both for a header that is missing and for one sent empty; `tiene`
        // tells the two apart. cpp-httplib compares header names without regard to case.
        std::string cabecera(const char *nombre) const
        {
            auto it = cabeceras.find(nombre);
            return it == cabeceras.end() ? std::string() : it->second;
        }
        bool tiene(const char *nombre) const { return cabeceras.count(nombre) > 0; }
    };

    // The same values serve both queues: `fallar` answers with one instead of acting,
    // `fallar_tras_actuar` puts it in place of the answer of a request already carried out.
    enum class Falla {
        cuerpo_error, // a refusal with its JSON error (4xx)
        no_json,      // 502 with an HTML page
        corte,        // the status line, then the connection drops inside the body
        silencio,     // no answer before the client's time-out
        error_500,    // 500 with the service's JSON error
        json_cortado, // 2xx whose JSON ends halfway (the HTTP message itself is whole)
        texto_2xx,    // 2xx with a body that is not JSON
        eco,          // 401 whose error message repeats the credential as it was sent
        eco_sin_mensaje, // 500 whose JSON error has no message but holds the credential
        eco_en_respuesta, // after acting only: the normal answer with the credential in a member
    };

    // Kinds of request a failure can be put on.
    inline static const std::string CREAR = "crear";         // order / PaymentIntent
    inline static const std::string ENVIAR = "enviar";       // PaymentIntent to the reader
    inline static const std::string CONSULTAR = "consultar"; // order / reader
    inline static const std::string CANCELAR = "cancelar";
    inline static const std::string LISTAR = "listar";
    // Kept apart from CONSULTAR so that a test can break the query of the reader while the query
    // of the PaymentIntent still answers, or the other way round.
    inline static const std::string CONSULTAR_PI = "consultar_pi"; // Stripe PaymentIntent

    // The handlers compare with these strings, the echo failures send them back and `secretos_en`
    // searches for them, so the client under test must be given the same values.
    std::string token_mp = "APP_USR-1234-prueba-token";
    std::string key_stripe = "sk_test_51PruebaSecreta";
    // Mercado Pago: the statuses each new order shows on its 1st, 2nd, … query (the last repeats).
    std::deque<std::vector<std::string>> planes_mp;
    // Stripe: the reader's `action` on each query after a PaymentIntent was sent (null: none).
    std::deque<std::vector<Registro>> planes_stripe;
    // The list handlers return these as the test filled them. Locations and readers also grow when
    // one is created, and the new id comes from the size: with one reader already in the list, the
    // next is tmr_2.
    Registro terminales_mp = Registro::array();
    Registro locations = Registro::array();
    Registro readers = Registro::array();
    // Every query waits this long before answering.
    std::atomic<int> retraso_consulta_ms{0};
    // Counts order and reader queries together, before the delay and the credential check, so a
    // query still waiting or later refused is already included. Queries of a PaymentIntent are not
    // counted.
    std::atomic<int> consultas{0};

    // The server starts serving inside this initialiser. Handlers may run from then on because
    // `servidor_` is the last member declared, so the mutex and the maps they use are already
    // built.
    TerminalesDePrueba()
        : servidor_([this](httplib::Server &s) { rutas(s); })
    {
    }
    // This body runs before any member is destroyed, so a handler sleeping in `silencio` sees the
    // flag within about 10 ms and leaves. Without it, the join in the destructor of `servidor_`
    // could wait the full half minute.
    ~TerminalesDePrueba() { terminando_ = true; }

    // The address ends at the port, with no slash, and is the same for both providers.
    EnlacePrueba enlace(int espera_ms = 3000) const
    {
        return EnlacePrueba{servidor_.url(""), espera_ms};
    }

    // Failures queue by kind, not by provider or path: one put on CREAR goes to whichever comes
    // first of an order, a PaymentIntent, a location or a reader registration. A request with a
    // wrong credential is refused before the queue is looked at and uses nothing up.
    void fallar(const std::string &tipo, Falla falla, int veces = 1)
    {
        std::lock_guard<std::mutex> l(m_);
        for (int i = 0; i < veces; ++i)
            fallas_[tipo].push_back(falla);
    }
    // The next request of `tipo` is carried out, and then its answer is this failure.
    void fallar_tras_actuar(const std::string &tipo, Falla falla)
    {
        // Only order creation, PaymentIntent creation and the send to a reader look at this queue,
        // and only when their status is 2xx. A refused request leaves the failure waiting for a
        // later one, and a failure put on any other kind stays unused.
        std::lock_guard<std::mutex> l(m_);
        tras_actuar_[tipo].push_back(falla);
    }
    // The customer pays on the Stripe reader what it is showing.
    void pagar_en_lector(const std::string &reader)
    {
        std::lock_guard<std::mutex> l(m_);
        auto pi = lector_.find(reader);
        if (pi == lector_.end())
            return;
        // `lector_` gets only ids that were found in `intentos_`, so this finds an existing entry
        // and does not create one.
        Intento &i = intentos_[pi->second];
        i.datos["status"] = "succeeded";
        // A plan of one step shows on the next reader query whatever the count so far: after 3
        // queries the index is min(3, 0) = 0.
        i.plan = {Registro{{"type", "process_payment_intent"}, {"status", "succeeded"}}};
    }
    // Which of the credentials, in any form they travel in, `bytes` hold (none, one hopes).
    std::vector<std::string> secretos_en(const QByteArray &bytes) const
    {
        // Bearer carries the token as it is, but Basic carries "key:" in base64, so the Stripe key
        // is searched in both forms. Leaving out the trailing '=' makes the match work whether or
        // not the text kept its padding.
        const QByteArray key = QByteArray::fromStdString(key_stripe);
        std::vector<std::string> hallados;
        for (const QByteArray &secreto : {QByteArray::fromStdString(token_mp), key,
                                          (key + ':').toBase64(QByteArray::OmitTrailingEquals)})
            if (bytes.contains(secreto))
                hallados.push_back(secreto.toStdString());
        return hallados;
    }
    // The PaymentIntent `id` changed on the provider's side (dropped from the dashboard, say).
    void poner_estado_pi(const std::string &id, const std::string &estado)
    {
        std::lock_guard<std::mutex> l(m_);
        // `id` must be one already created: `operator[]` would otherwise add an entry with nothing
        // but a status, and new ids are numbered from the size of this map. The plan is left
        // alone, so a later reader query that shows "succeeded" still changes the status.
        intentos_[id].datos["status"] = estado;
    }
    // Times the PaymentIntent `id` was sent to a reader and taken.
    int envios_pi(const std::string &id) const
    {
        std::lock_guard<std::mutex> l(m_);
        auto it = intentos_.find(id);
        // A send counts even when its answer was then replaced by a scripted failure, since the
        // reader did take it. Zero means either never taken or no such PaymentIntent.
        return it == intentos_.end() ? 0 : it->second.envios;
    }
    // The status of a PaymentIntent ("" when there is none).
    std::string estado_pi(const std::string &id) const
    {
        std::lock_guard<std::mutex> l(m_);
        auto it = intentos_.find(id);
        return it == intentos_.end() ? std::string() : it->second.datos.value("status", "");
    }

    std::vector<Vista> vistas() const
    {
        // The copy is made under the lock, so the caller can go through it while handlers keep
        // adding requests.
        std::lock_guard<std::mutex> l(m_);
        return vistas_;
    }
    std::vector<Vista> vistas_de(const std::string &metodo, const std::string &prefijo) const
    {
        std::vector<Vista> r;
        // `vistas()` locks `m_` itself, and a std::mutex cannot be locked twice by one thread, so
        // this method must not hold it. The prefix is only the start of the path: "/v1/orders"
        // with POST also brings "/v1/orders/ORD01/cancel".
        for (const Vista &v : vistas())
            if (v.metodo == metodo && v.ruta.rfind(prefijo, 0) == 0)
                r.push_back(v);
        return r;
    }
    // Orders or PaymentIntents created (idempotent replays not counted).
    int creados() const
    {
        std::lock_guard<std::mutex> l(m_);
        return int(creados_.size());
    }

    // Undoes form encoding: "address%5Bline1%5D" becomes "address[line1]" and "Calle+1" becomes
    // "Calle 1". A '%' with fewer than two characters after it is kept as it is; otherwise two
    // hexadecimal digits are expected, and std::stoi throws when it can read no number there.
    static std::string decodificar(const std::string &s)
    {
        std::string r;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '+')
                r += ' ';
            else if (s[i] == '%' && i + 2 < s.size()) {
                r += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else
                r += s[i];
        }
        return r;
    }
    // Splits first and decodes afterwards, so an encoded '&' or '=' inside a value does not cut
    // it: "description=A%26B&amount=100" gives (description, A&B) and (amount, 100). A vector
    // keeps the order and any repeated names, which the order checks need and a map would lose.
    static Campos campos_de(const std::string &texto)
    {
        Campos c;
        size_t i = 0;
        while (i < texto.size()) {
            size_t fin = texto.find('&', i);
            if (fin == std::string::npos)
                fin = texto.size();
            const std::string par = texto.substr(i, fin - i);
            // Only the first '=' separates, so later ones belong to the value. With none,
            // `substr(0, npos)` takes the whole piece as the name and the value is empty; an empty
            // piece, as in "a=1&&b=2", is dropped.
            const size_t igual = par.find('=');
            if (!par.empty())
                c.emplace_back(decodificar(par.substr(0, igual)),
                               igual == std::string::npos ? std::string()
                                                          : decodificar(par.substr(igual + 1)));
            // After the last pair `fin` is the size of the text, so this goes past the end and
            // stops the loop.
            i = fin + 1;
        }
        return c;
    }
    static std::vector<std::string> claves(const Campos &c)
    {
        std::vector<std::string> k;
        for (const auto &p : c)
            k.push_back(p.first);
        return k;
    }

private:
    // `datos` is the body the client sent plus an id and a status, and is what the answers return.
    // `consultas` is the position in `plan`.
    struct Orden
    {
        Registro datos;
        std::vector<std::string> plan;
        int consultas = 0;
    };
    // Its plan advances with the queries of the reader that holds it, not with queries of the
    // PaymentIntent itself.
    struct Intento
    {
        Registro datos;
        std::vector<Registro> plan;
        int consultas = 0;
        int envios = 0; // times it reached a reader
        // Kept apart from `datos` because a repeated key must show the PaymentIntent as it was
        // created, still "requires_payment_method", even after it was paid.
        Registro primera_respuesta;
    };

    // Like the two error helpers below, it returns void, so that a handler can answer and leave in
    // one step with `return error_mp(...)`.
    static void json(httplib::Response &res, int estado, const Registro &j)
    {
        res.status = estado;
        res.set_content(j.dump(), "application/json");
    }
    static void error_mp(httplib::Response &res, int estado, const std::string &mensaje)
    {
        json(res, estado, {{"message", mensaje}, {"error", "bad_request"}, {"status", estado}});
    }
    static void error_stripe(httplib::Response &res, int estado, const std::string &mensaje)
    {
        json(res, estado, {{"error", {{"message", mensaje}, {"type", "invalid_request_error"}}}});
    }

    // Applies the next scripted failure of `tipo`, if any; true when the answer was given.
    bool falla(const std::string &tipo, httplib::Response &res, bool stripe)
    {
        // Call this without holding `m_`, because `siguiente` locks it.
        const std::optional<Falla> f = siguiente(fallas_, tipo);
        if (!f)
            return false;
        aplicar(*f, res, stripe);
        return true;
    }
    // After the request of `tipo` was carried out: its scripted failure replaces the answer.
    void tras_actuar(const std::string &tipo, httplib::Response &res, bool stripe)
    {
        // The callers reach this after their inner lambda has ended and released `m_`, which
        // `siguiente` takes again.
        const std::optional<Falla> f = siguiente(tras_actuar_, tipo);
        if (!f)
            return;
        if (*f == Falla::eco_en_respuesta) {
            // The normal answer is read back and gains one member, so the client gets a usable
            // reply with its id and status that also carries the credential. The HTTP status does
            // not change.
            Registro j = Registro::parse(res.body);
            j["eco"] = {{"authorization", autorizacion(stripe)}, {"clave", credencial(stripe)}};
            res.headers.clear();
            res.set_content(j.dump(), "application/json");
            return;
        }
        // The successful answer has to go first: `corte` sets a content provider and no body of
        // its own, so the whole reply would otherwise remain in the response, along with its
        // Content-Type.
        res.body.clear();
        res.headers.clear();
        aplicar(*f, res, stripe);
    }

    std::optional<Falla> siguiente(std::map<std::string, std::deque<Falla>> &colas,
                                   const std::string &tipo)
    {
        // The lock covers only the taking of the failure, which is returned by value. Applying it
        // happens outside, so a `silencio` that sleeps for seconds does not stop the other
        // handlers or the test's own calls.
        std::lock_guard<std::mutex> l(m_);
        auto &cola = colas[tipo];
        if (cola.empty())
            return std::nullopt;
        const Falla f = cola.front();
        cola.pop_front();
        return f;
    }

    std::string credencial(bool stripe) const { return stripe ? key_stripe : token_mp; }
    // Stripe takes the key as the user name of Basic with an empty password, hence the colon
    // before the encoding.
    std::string autorizacion(bool stripe) const
    {
        return stripe ? "Basic " + QByteArray::fromStdString(key_stripe + ":").toBase64().toStdString()
                      : "Bearer " + token_mp;
    }

    void aplicar(Falla f, httplib::Response &res, bool stripe)
    {
        switch (f) {
        case Falla::cuerpo_error:
            if (stripe)
                error_stripe(res, 402, "Your card was declined.");
            else
                error_mp(res, 400, "terminal ocupada");
            break;
        case Falla::no_json:
            res.status = 502;
            res.set_content("<html>Bad gateway</html>", "text/html");
            break;
        case Falla::corte:
            // The 200 here is the announced length of the body, not a status. Six bytes are
            // written and returning false makes cpp-httplib give up, so the client is left 194
            // bytes short.
            res.set_content_provider(200, "application/json",
                                     [](size_t, size_t, httplib::DataSink &sink) {
                                         sink.write("{\"id\":", 6);
                                         return false;
                                     });
            break;
        case Falla::silencio:
            // Nothing until the stand-in goes away (half a minute at most): only the client's
            // own time-out ends the wait, however slow the machine.
            for (int i = 0; i < 3000 && !terminando_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            json(res, 200, Registro::object());
            break;
        case Falla::error_500:
            if (stripe)
                json(res, 500, {{"error", {{"message", "An unknown error occurred"}, {"type", "api_error"}}}});
            else
                json(res, 500, {{"message", "internal_error"}, {"error", "internal_error"}, {"status", 500}});
            break;
        case Falla::json_cortado:
            // The status each provider gives on success, 201 for a Mercado Pago order and 200 for
            // Stripe, so only the body tells the client that something went wrong. The text stops
            // inside an open string that holds the credential, which a client quoting the
            // unreadable body would repeat.
            res.status = stripe ? 200 : 201;
            res.set_content("{\"id\":\"X1\",\"eco\":\"" + autorizacion(stripe), "application/json");
            break;
        case Falla::texto_2xx:
            res.status = stripe ? 200 : 201;
            res.set_content("OK " + autorizacion(stripe), "text/plain");
            break;
        case Falla::eco:
            if (stripe)
                error_stripe(res, 401, "Invalid API Key provided: " + key_stripe
                                           + " (Authorization: " + autorizacion(true) + ")");
            else
                json(res, 401, {{"message", "invalid token: Authorization: " + autorizacion(false)},
                                {"error", "unauthorized"}, {"status", 401}});
            break;
        // The credential sits in members other than the message, so it shows up if the client
        // falls back on the raw error when there is no message to show.
        case Falla::eco_sin_mensaje:
            if (stripe)
                json(res, 500, {{"error", {{"type", "api_error"}, {"header", autorizacion(true)},
                                           {"key", key_stripe}}}});
            else
                json(res, 500, {{"cause", {{{"code", "gateway"}, {"description", autorizacion(false)}}}},
                                {"status", 500}});
            break;
        // Reached only when this was queued with `fallar`, since `tras_actuar` deals with it
        // before calling here. Nothing was carried out, so the echo is the whole answer.
        case Falla::eco_en_respuesta:
            json(res, 200, {{"eco", autorizacion(stripe)}});
            break;
        }
    }

    // Handlers call this before any check, so refused and failed requests are recorded too.
    void anotar(const httplib::Request &req, bool formulario)
    {
        Vista v;
        v.metodo = req.method;
        v.ruta = req.path;
        const size_t q = req.target.find('?');
        v.consulta = q == std::string::npos ? std::string() : req.target.substr(q + 1);
        v.cuerpo = req.body;
        v.cabeceras = req.headers;
        // Stripe's POST fields come from the body. For a GET, and for Mercado Pago's JSON
        // requests, they come from the query and are empty when there is none.
        v.campos = campos_de(formulario && req.method != "GET" ? req.body : v.consulta);
        v.llegada = std::chrono::steady_clock::now();
        // Taken only now, once the copy is complete, so that parsing a request does not hold up
        // the others.
        std::lock_guard<std::mutex> l(m_);
        vistas_.push_back(std::move(v));
    }

    // On false the refusal is already written and the caller just returns. The Content-Type is
    // required on queries and on the bodiless cancel as well, and compared whole:
    // "application/json; charset=utf-8" would be refused.
    bool credencial_mp(const httplib::Request &req, httplib::Response &res)
    {
        if (req.get_header_value("Authorization") != "Bearer " + token_mp) {
            json(res, 401, {{"message", "invalid access token"}, {"error", "unauthorized"}, {"status", 401}});
            return false;
        }
        if (req.get_header_value("Content-Type") != "application/json") {
            error_mp(res, 400, "Content-Type inesperado");
            return false;
        }
        return true;
    }

    bool credencial_stripe(const httplib::Request &req, httplib::Response &res)
    {
        // Worked out on each request, so a key changed by the test applies from the next one.
        const std::string esperado =
            "Basic " + QByteArray::fromStdString(key_stripe + ":").toBase64().toStdString();
        if (req.get_header_value("Authorization") != esperado) {
            error_stripe(res, 401, "Invalid API Key provided: sk_test_****reta");
            return false;
        }
        const bool con_forma =
            req.get_header_value("Content-Type") == "application/x-www-form-urlencoded";
        // A GET must have neither a body nor a Content-Type. Any other method must declare the
        // form type exactly, even `cancel_action`, whose body has to be empty.
        if (req.method == "GET" ? (!req.body.empty() || req.has_header("Content-Type")) : !con_forma) {
            error_stripe(res, 400, "Content-Type o cuerpo inesperado");
            return false;
        }
        return true;
    }

    // True only for an object with exactly these members in this order, none missing or extra. It
    // relies on Registro iterating in the order of the text: sorted keys would put "config" before
    // "type" and refuse a correct body. The equal sizes keep `orden[i]` in range.
    static bool en_orden(const Registro &j, const std::vector<std::string> &orden)
    {
        if (!j.is_object() || j.size() != orden.size())
            return false;
        size_t i = 0;
        for (auto it = j.begin(); it != j.end(); ++it, ++i)
            if (it.key() != orden[i])
                return false;
        return true;
    }

    // Runs once, while `servidor_` is being built and before it listens. In the handlers' opening
    // conditions the credential comes before `falla`, and `falla` before the lock on `m_`, because
    // it takes that same mutex.
    void rutas(httplib::Server &s)
    {
        // ---- Mercado Pago
        s.Get("/terminals/v1/list", [this](const httplib::Request &req, httplib::Response &res) {
            anotar(req, false);
            if (!credencial_mp(req, res) || falla(LISTAR, res, false))
                return;
            std::lock_guard<std::mutex> l(m_);
            json(res, 200, {{"data", {{"terminals", terminales_mp}}},
                            {"paging", {{"total", terminales_mp.size()}, {"offset", 0}, {"limit", 50}}}});
        });
        s.Post("/v1/orders", [this](const httplib::Request &req, httplib::Response &res) {
            // The inner lambda gives its early returns a place to land: whichever one is taken,
            // the lock is released and the code after the lambda still runs, so the failure after
            // acting can be applied.
            [&] {
                anotar(req, false);
                if (!credencial_mp(req, res) || falla(CREAR, res, false))
                    return;
                const std::string clave = req.get_header_value("X-Idempotency-Key");
                if (clave.empty())
                    return error_mp(res, 400, "falta X-Idempotency-Key");
                Registro cuerpo;
                try {
                    cuerpo = Registro::parse(req.body);
                } catch (...) {
                    return error_mp(res, 400, "cuerpo ilegible");
                }
                // The outer object is checked first and `||` stops at the first mismatch, so the
                // inner lookups happen only once their parent is known to be an object with that
                // member.
                if (!en_orden(cuerpo, {"type", "external_reference", "expiration_time", "transactions",
                                       "config", "description"})
                    || !en_orden(cuerpo["config"], {"point"})
                    || !en_orden(cuerpo["config"]["point"], {"terminal_id", "print_on_terminal"})
                    || !en_orden(cuerpo["transactions"], {"payments"}))
                    return error_mp(res, 400, "miembros fuera de orden");
                std::lock_guard<std::mutex> l(m_);
                // A repeated key creates nothing and uses no plan. It returns the order as it
                // stands now, with the status its queries have reached, unlike the Stripe handler,
                // which returns the first answer. The new body is not compared with the old one.
                if (auto it = por_clave_.find(clave); it != por_clave_.end())
                    return json(res, 201, ordenes_[it->second].datos);
                const std::string id = "ORD0" + std::to_string(ordenes_.size() + 1);
                Orden o;
                o.datos = cuerpo;
                o.datos["id"] = id;
                o.datos["status"] = "created";
                // One plan is used up per new order, in the order queued. With none left, the
                // order is paid on its first query.
                if (!planes_mp.empty()) {
                    o.plan = planes_mp.front();
                    planes_mp.pop_front();
                } else {
                    o.plan = {"processed"};
                }
                ordenes_[id] = o;
                por_clave_[clave] = id;
                creados_.push_back(id);
                json(res, 201, o.datos);
            }();
            if (res.status >= 200 && res.status < 300)
                tras_actuar(CREAR, res, false);
        });
        s.Get(R"(/v1/orders/([^/]+))", [this](const httplib::Request &req, httplib::Response &res) {
            anotar(req, false);
            ++consultas;
            // The wait comes before `m_` is taken, so a slow query does not block other requests.
            if (const int r = retraso_consulta_ms.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(r));
            if (!credencial_mp(req, res) || falla(CONSULTAR, res, false))
                return;
            std::lock_guard<std::mutex> l(m_);
            auto it = ordenes_.find(req.matches[1]);
            if (it == ordenes_.end())
                return error_mp(res, 404, "order not found");
            Orden &o = it->second;
            // With the plan {"created", "at_terminal", "processed"} the first three queries show
            // those in turn, and the fourth stays on the last: min(3, 2) = 2. A canceled order no
            // longer follows its plan.
            if (o.datos["status"] != "canceled" && !o.plan.empty())
                o.datos["status"] = o.plan[std::min<size_t>(o.consultas, o.plan.size() - 1)];
            ++o.consultas;
            json(res, 200, o.datos);
        });
        s.Post(R"(/v1/orders/([^/]+)/cancel)", [this](const httplib::Request &req, httplib::Response &res) {
            anotar(req, false);
            if (!credencial_mp(req, res) || falla(CANCELAR, res, false))
                return;
            if (!req.body.empty())
                return error_mp(res, 400, "cuerpo inesperado");
            std::lock_guard<std::mutex> l(m_);
            auto it = ordenes_.find(req.matches[1]);
            if (it == ordenes_.end())
                return error_mp(res, 404, "order not found");
            // Looks at the status last shown, not at the plan: an order due to be "processed" can
            // still be canceled if no query has revealed it yet.
            if (it->second.datos["status"] == "processed")
                return error_mp(res, 409, "the order cannot be canceled");
            it->second.datos["status"] = "canceled";
            json(res, 200, it->second.datos);
        });

        // ---- Stripe
        s.Get("/v1/terminal/locations", [this](const httplib::Request &req, httplib::Response &res) {
            anotar(req, true);
            if (!credencial_stripe(req, res) || falla(LISTAR, res, true))
                return;
            std::lock_guard<std::mutex> l(m_);
            json(res, 200, {{"object", "list"}, {"data", locations}, {"has_more", false}});
        });
        s.Post("/v1/terminal/locations", [this](const httplib::Request &req, httplib::Response &res) {
            anotar(req, true);
            if (!credencial_stripe(req, res) || falla(CREAR, res, true))
                return;
            const Campos c = campos_de(req.body);
            // Besides checking the order, this exact match guarantees six fields, which the reads
            // of `c[0]` to `c[5]` below depend on.
            if (claves(c) != std::vector<std::string>{"display_name", "address[line1]", "address[city]",
                                                      "address[state]", "address[postal_code]",
                                                      "address[country]"})
                return error_stripe(res, 400, "campos fuera de orden");
            std::lock_guard<std::mutex> l(m_);
            Registro loc = {{"id", "tml_" + std::to_string(locations.size() + 1)},
                            {"object", "terminal.location"},
                            {"display_name", c[0].second},
                            {"address", {{"line1", c[1].second}, {"city", c[2].second},
                                         {"state", c[3].second}, {"postal_code", c[4].second},
                                         {"country", c[5].second}}}};
            locations.push_back(loc);
            json(res, 200, loc);
        });
        s.Get("/v1/terminal/readers", [this](const httplib::Request &req, httplib::Response &res) {
            anotar(req, true);
            if (!credencial_stripe(req, res) || falla(LISTAR, res, true))
                return;
            // With no query all readers are listed. Otherwise only the first field counts:
            // "location=tml_1" keeps the readers of that location, and any other name gives an
            // empty list.
            const Campos c = campos_de(req.target.find('?') == std::string::npos
                                           ? std::string()
                                           : req.target.substr(req.target.find('?') + 1));
            std::lock_guard<std::mutex> l(m_);
            Registro lista = Registro::array();
            for (const Registro &r : readers)
                if (c.empty() || (c[0].first == "location" && r["location"] == c[0].second))
                    lista.push_back(r);
            json(res, 200, {{"object", "list"}, {"data", lista}, {"has_more", false}});
        });
        s.Post("/v1/terminal/readers", [this](const httplib::Request &req, httplib::Response &res) {
            anotar(req, true);
            if (!credencial_stripe(req, res) || falla(CREAR, res, true))
                return;
            const Campos c = campos_de(req.body);
            if (claves(c) != std::vector<std::string>{"registration_code", "location", "label"})
                return error_stripe(res, 400, "campos fuera de orden");
            if (c[0].second != "simulated-wpe")
                return error_stripe(res, 400, "Invalid registration code");
            std::lock_guard<std::mutex> l(m_);
            // The action in this record stays null. What a reader is doing is kept in `lector_`
            // and shown by the query of that one reader.
            Registro r = {{"id", "tmr_" + std::to_string(readers.size() + 1)},
                          {"object", "terminal.reader"},
                          {"label", c[2].second},
                          {"location", c[1].second},
                          {"action", nullptr}};
            readers.push_back(r);
            json(res, 200, r);
        });
        s.Post("/v1/payment_intents", [this](const httplib::Request &req, httplib::Response &res) {
            [&] {
                anotar(req, true);
                if (!credencial_stripe(req, res) || falla(CREAR, res, true))
                    return;
                const Campos c = campos_de(req.body);
                // The amount must be digits only: "1250" passes, "12.50" and "-5" are refused. The
                // match of names comes first, so `c[0]` and `c[2]` exist when they are read.
                if (claves(c) != std::vector<std::string>{"amount", "currency", "payment_method_types[]",
                                                          "capture_method", "description"}
                    || c[2].second != "card_present"
                    || c[0].second.find_first_not_of("0123456789") != std::string::npos)
                    return error_stripe(res, 400, "campos fuera de orden o inválidos");
                // Optional here, unlike for Mercado Pago: without a key nothing is remembered, and
                // sending the same request twice makes two PaymentIntents.
                const std::string clave = req.get_header_value("Idempotency-Key");
                std::lock_guard<std::mutex> l(m_);
                // A repeated key gets the first answer again, as it was then.
                if (!clave.empty())
                    if (auto it = por_clave_.find(clave); it != por_clave_.end())
                        return json(res, 200, intentos_[it->second].primera_respuesta);
                const std::string id = "pi_" + std::to_string(intentos_.size() + 1);
                Intento i;
                i.datos = {{"id", id}, {"object", "payment_intent"}, {"amount", std::stoll(c[0].second)},
                           {"currency", c[1].second}, {"status", "requires_payment_method"}};
                // With no plan queued, the first query of the reader holding this PaymentIntent
                // shows it paid.
                if (!planes_stripe.empty()) {
                    i.plan = planes_stripe.front();
                    planes_stripe.pop_front();
                } else {
                    i.plan = {Registro{{"type", "process_payment_intent"}, {"status", "succeeded"}}};
                }
                // Copied before a send or a query can change the status.
                i.primera_respuesta = i.datos;
                intentos_[id] = i;
                if (!clave.empty())
                    por_clave_[clave] = id;
                creados_.push_back(id);
                json(res, 200, i.datos);
            }();
            if (res.status >= 200 && res.status < 300)
                tras_actuar(CREAR, res, true);
        });
        s.Post(R"(/v1/terminal/readers/([^/]+)/process_payment_intent)",
               [this](const httplib::Request &req, httplib::Response &res) {
                   [&] {
                       anotar(req, true);
                       if (!credencial_stripe(req, res) || falla(ENVIAR, res, true))
                           return;
                       const Campos c = campos_de(req.body);
                       std::lock_guard<std::mutex> l(m_);
                       // The field list is checked first, so `c[0]` exists when the second half
                       // looks it up; `count` does so without adding an entry for an unknown id.
                       if (claves(c) != std::vector<std::string>{"payment_intent"}
                           || !intentos_.count(c[0].second))
                           return error_stripe(res, 400, "No such payment_intent");
                       Intento &i = intentos_[c[0].second];
                       // The status does not change on being sent, so an unpaid PaymentIntent can
                       // be sent again and `envios` becomes 2. One that succeeded or was given
                       // another status is refused.
                       if (i.datos["status"] != "requires_payment_method")
                           return error_stripe(res, 400, "This PaymentIntent's status is "
                                                             + i.datos["status"].get<std::string>());
                       // Replaces whatever this reader was holding; the earlier PaymentIntent
                       // keeps its own status.
                       lector_[req.matches[1]] = c[0].second;
                       ++i.envios;
                       // A fixed first answer that does not come from the plan or use up a step:
                       // the plan starts at the first query.
                       json(res, 200, lector(req.matches[1], Registro{{"type", "process_payment_intent"},
                                                                      {"status", "in_progress"}}));
                   }();
                   if (res.status >= 200 && res.status < 300)
                       tras_actuar(ENVIAR, res, true);
               });
        s.Get(R"(/v1/payment_intents/([^/]+))", [this](const httplib::Request &req, httplib::Response &res) {
            anotar(req, true);
            if (!credencial_stripe(req, res) || falla(CONSULTAR_PI, res, true))
                return;
            std::lock_guard<std::mutex> l(m_);
            auto it = intentos_.find(req.matches[1]);
            if (it == intentos_.end())
                return error_stripe(res, 404, "No such payment_intent");
            // Reports without advancing anything. The status changes when a reader query shows
            // success, or through `pagar_en_lector` and `poner_estado_pi`.
            json(res, 200, it->second.datos);
        });
        s.Get(R"(/v1/terminal/readers/([^/]+))", [this](const httplib::Request &req, httplib::Response &res) {
            anotar(req, true);
            ++consultas;
            if (const int r = retraso_consulta_ms.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(r));
            if (!credencial_stripe(req, res) || falla(CONSULTAR, res, true))
                return;
            std::lock_guard<std::mutex> l(m_);
            auto pi = lector_.find(req.matches[1]);
            // Any reader id is accepted, listed in `readers` or not, and one that holds nothing
            // shows a null action.
            if (pi == lector_.end())
                return json(res, 200, lector(req.matches[1], nullptr));
            Intento &i = intentos_[pi->second];
            // With the plan {in_progress, succeeded} the first query shows the first step and
            // later ones the second: min(2, 1) = 1. An empty plan gives a null action. The count
            // belongs to the PaymentIntent, so sending it again does not restart its plan.
            Registro accion = i.plan.empty()
                                  ? Registro()
                                  : i.plan[std::min<size_t>(i.consultas, i.plan.size() - 1)];
            ++i.consultas;
            // The reader's action decides the PaymentIntent, as the real service does.
            if (accion.is_object() && accion.value("status", "") == "succeeded")
                i.datos["status"] = "succeeded";
            json(res, 200, lector(req.matches[1], accion));
        });
        s.Post(R"(/v1/terminal/readers/([^/]+)/cancel_action)",
               [this](const httplib::Request &req, httplib::Response &res) {
                   anotar(req, true);
                   if (!credencial_stripe(req, res) || falla(CANCELAR, res, true))
                       return;
                   if (!req.body.empty())
                       return error_stripe(res, 400, "cuerpo inesperado");
                   std::lock_guard<std::mutex> l(m_);
                   // Only the link is removed, and a reader that was idle gets the same answer.
                   // The PaymentIntent keeps its status and its place in the plan, so if unpaid it
                   // can be sent again and goes on from there.
                   lector_.erase(req.matches[1]);
                   json(res, 200, lector(req.matches[1], nullptr));
               });
    }

    static Registro lector(const std::string &id, const Registro &accion)
    {
        return {{"id", id}, {"object", "terminal.reader"}, {"label", "Caja"}, {"action", accion}};
    }

    // Mutable so that the const queries can lock it too. It is not recursive: code that holds it
    // must not call `falla`, `tras_actuar`, `anotar` or the public methods that lock.
    mutable std::mutex m_;
    std::vector<Vista> vistas_;
    std::map<std::string, std::deque<Falla>> fallas_, tras_actuar_;
    std::map<std::string, Orden> ordenes_;
    std::map<std::string, Intento> intentos_;
    // Idempotency key to order or PaymentIntent id. Both providers share the map, so a test must
    // not use one key for both.
    std::map<std::string, std::string> por_clave_;
    std::map<std::string, std::string> lector_; // reader → PaymentIntent it is processing
    std::vector<std::string> creados_;
    // Atomic because the destructor sets it on the test's thread while a handler reads it without
    // `m_`.
    std::atomic<bool> terminando_{false};
    ServidorDePrueba servidor_; // last: stops (and joins its thread) before the rest goes
};
