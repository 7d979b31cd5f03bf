#pragma once
// The remote register's client: the pairing pasted from the shop server's code, the enveloped
// requests to its /caja/ routes, a copy of the catalogue for searching without network, and the
// queue of sales already charged here that the shop server has not confirmed yet.
//
// Everything the register keeps lies in its own folder, in three JSON files, each written to a
// ".tmp" beside it, forced to disk and renamed over the old one.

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
    using ErrorDeCaja::ErrorDeCaja;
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
};
// One POST of `cuerpo` (JSON) to `url`, waiting at most `espera` seconds for the connection and
// for each part of the answer. Never throws.
using AbrirUrl =
    std::function<RespuestaHttp(const std::string &url, const std::string &cuerpo, double espera)>;
RespuestaHttp abrir_url_por_omision(const std::string &url, const std::string &cuerpo,
                                    double espera);

struct ResultadoVenta
{
    bool entregada = false;
    bool pendiente = false;
    QString uuid;
    json venta_id; // the shop server's number, as it gave it (null when not delivered)
    bool repetida = false;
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
    json buscar(const QString &texto);
    json refrescar_catalogo();
    json catalogo_guardado() const;
    json buscar_en_la_foto(const QString &texto) const;
    ResultadoVenta vender(const json &venta);
    // (delivered, refused); never SinRed nor Rechazada. When it stopped at an unreachable
    // request and `sin_red` is given, that is where the reason goes.
    std::pair<int, int> entregar_pendientes(QString *sin_red = nullptr);

    json _pedir(const QString &ruta, const json &datos = json::object());

private:
    mutable std::mutex candado_;
    std::shared_ptr<const Vinculacion> vinculacion_;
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
