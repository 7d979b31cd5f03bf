#pragma once
// The remote register's client: the pairing pasted from the shop server's code, the enveloped
// requests to its /caja/ routes, a copy of the catalogue for searching without network, and the
// queue of sales already charged here that the shop server has not confirmed yet.
//
// Everything the register keeps lies in its own folder, in three JSON files, each written to a
// ".tmp" beside it, forced to disk and renamed over the old one.

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace cliente_caja {

using nlohmann::json;

inline constexpr double ESPERA_SEGUNDOS = 5.0;
inline constexpr int PUERTO_POR_OMISION = 45455;
inline const QString ARCHIVO_VINCULACION = QStringLiteral("terminal.json");
inline const QString ARCHIVO_CATALOGO = QStringLiteral("catalogo.json");
inline const QString ARCHIVO_COLA = QStringLiteral("ventas_pendientes.json");

// A failure that carries its Spanish sentence.
class ErrorDeCaja : public std::runtime_error
{
public:
    explicit ErrorDeCaja(const QString &mensaje)
        : std::runtime_error(mensaje.toStdString()), mensaje_(mensaje)
    {}
    QString mensaje() const { return mensaje_; }

private:
    QString mensaje_;
};

// The shop server could not be reached, or its answer could not be read. Says nothing about
// whether a sale arrived.
class SinRed : public ErrorDeCaja
{
public:
    explicit SinRed(const QString &mensaje, bool no_contesta = false)
        : ErrorDeCaja(mensaje), no_contesta_(no_contesta)
    {}
    // It took the request and did not answer within the time-out: the shop's program is hung
    // or too busy, rather than switched off or out of the network.
    bool no_contesta() const { return no_contesta_; }

private:
    bool no_contesta_ = false;
};

// The shop server answered and said no; the text is the reason for the cashier.
class Rechazada : public ErrorDeCaja
{
public:
    using ErrorDeCaja::ErrorDeCaja;
};

// A file of the register could not be written (the previous one stays whole).
class ErrorDeArchivo : public ErrorDeCaja
{
public:
    using ErrorDeCaja::ErrorDeCaja;
};

struct Vinculacion
{
    QString ip;
    int puerto = PUERTO_POR_OMISION;
    QString clave;
    QString negocio;
    QString nombre;

    // From a pasted code; throws ErrorValidacion with the sentence for the cashier.
    static Vinculacion del_codigo(const QString &texto);
    // The object kept in "terminal.json" (`clave` as given: the caller protects it).
    json a_dict() const;
    static std::optional<Vinculacion> de_dict(const json &datos);
    QString url(const QString &ruta) const;
};

// What one HTTP request gave back.
struct RespuestaHttp
{
    bool contestada = false; // a status came back with the whole body
    QString motivo;          // when not: why
    long estado = 0;
    std::string cuerpo;
    bool sin_respuesta = false; // when not: because the wait ran out
};
// One POST of `cuerpo` (JSON) to `url`, waiting at most `espera` seconds for the connection and
// for each part of the answer, and, when `espera_total` is above 0, at most that long for the
// whole request. Never throws.
using AbrirUrl = std::function<RespuestaHttp(const std::string &url, const std::string &cuerpo,
                                             double espera, double espera_total)>;
RespuestaHttp abrir_url_por_omision(const std::string &url, const std::string &cuerpo,
                                    double espera, double espera_total);

struct ResultadoVenta
{
    bool entregada = false;
    bool pendiente = false;
    QString uuid;
    json venta_id; // the shop server's number, as it gave it (null when not delivered)
    bool repetida = false;
    std::optional<double> total; // the total the shop server recorded, when it said
    std::optional<SinRed> sin_red; // when queued: why it could not be delivered
};

// One line as the register charges it: what the shop's pricer needs to price it.
struct LineaACobrar
{
    std::optional<qint64> producto_id;
    QString categoria; // null: the product has none
    double cantidad = 0;
    double precio = 0;
};

// What the register charges for a ticket: each line priced by the shop's own rule with the
// promotions its catalogue carried, the total in whole pesos as the shop records it.
struct Cobro
{
    QList<double> importes; // per line, unrounded (as the shop prices them)
    double total = 0.0;
};

// The sales charged here and not yet confirmed, oldest first. Every operation and the rewrite of
// the file that follows it run under the queue's lock.
class Cola
{
public:
    explicit Cola(QString ruta);

    int size() const;
    json ventas() const;   // a copy
    json atoradas() const; // the sales whose `error` is not empty
    void guardar(const json &venta);
    void quitar(const QString &uuid);
    void anotar_error(const QString &uuid, const QString &motivo);

    QString ruta() const { return ruta_; }
    // When the file found at start could not be read as a list of sales, the dated name it was
    // moved to (empty otherwise). While it could not be moved, `guardar` refuses every sale.
    QString apartado() const;

private:
    void escribir();

    QString ruta_;
    mutable std::mutex candado_;
    json ventas_ = json::array();
    QString apartado_;
    bool bloqueada_ = false; // an unreadable queue stands where a new one would go
};

class Terminal
{
public:
    explicit Terminal(QString carpeta, std::optional<Vinculacion> vinculacion = std::nullopt,
                      AbrirUrl abrir_url = {});

    const QString carpeta;
    Cola cola;

    // A copy of the pairing held now (nothing when unpaired).
    std::optional<Vinculacion> vinculacion() const;
    bool vinculada() const;
    Vinculacion vincular(const QString &texto_del_codigo);

    json estado();
    json datos_de_la_tienda();
    // When the shop server could not be reached the stored copy answers, and `sin_red`, when
    // given, says why.
    json buscar(const QString &texto, std::optional<SinRed> *sin_red = nullptr);
    json refrescar_catalogo();
    json catalogo_guardado() const;
    json buscar_en_la_foto(const QString &texto) const;
    ResultadoVenta vender(const json &venta);
    // (delivered, refused); never SinRed nor Rechazada. When it stopped at an unreachable
    // request and `sin_red` is given, that is where the reason goes.
    std::pair<int, int> entregar_pendientes(std::optional<SinRed> *sin_red = nullptr);

    // The promotions of the last catalogue or search the shop sent (of the stored copy at first).
    json promociones() const;
    // The ticket priced with those promotions, today by this computer's clock.
    Cobro cotizar(const QList<LineaACobrar> &lineas) const;

    // `espera_total` above 0 bounds the whole request (see AbrirUrl).
    json _pedir(const QString &ruta, const json &datos = json::object(),
                double espera_total = ESPERA_SEGUNDOS);

private:
    void recordar_promociones(const json &respuesta);

    mutable std::mutex candado_;
    std::shared_ptr<const Vinculacion> vinculacion_;
    json promociones_ = json::array();
    AbrirUrl abrir_url_;
};

QString _ahora();
QString nuevo_uuid();
// Whole file through "<ruta>.tmp", flushed to disk and renamed; throws ErrorDeArchivo.
void _escribir_json(const QString &ruta, const json &datos);
json _leer_json(const QString &ruta, const json &por_omision);
// The `error` text of an error answer's JSON body (empty when there is none).
QString _motivo_del_error(const std::string &cuerpo);

} // namespace cliente_caja
