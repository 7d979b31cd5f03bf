#pragma once
// The phone server on port 45463: the shop's phones ask who it is, download the snapshot and
// send their trays, every body but /quien an envelope under the phone pairing key. One request
// at a time on its own thread "movil-mostrador", which opens its own Database on the shop's file.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

class Database;

namespace servidor_movil {

inline constexpr int PUERTO = 45463;
inline constexpr int VERSION_PROTOCOLO = 1;
inline const QString APP = QStringLiteral("velostra-movil");
inline const QString RESPUESTA = QStringLiteral("velostra_movil");
inline const QString NEGOCIO_POR_OMISION = QStringLiteral("Mi Velostra");
inline const QString CONFIG_CLAVE = QStringLiteral("clave_vinculacion_movil");
inline const QString RUTA_FOTO = QStringLiteral("/movil/foto");
inline const QString RUTA_BANDEJA = QStringLiteral("/movil/bandeja");
inline const QString TIPO_PEDIDO = QStringLiteral("movil_pedido");
inline const QString TIPO_BANDEJA = QStringLiteral("movil_bandeja");
inline const QString TIPO_FOTO = QStringLiteral("movil_foto");
inline const QString TIPO_ACUSE = QStringLiteral("movil_acuse");
inline constexpr std::size_t MAX_BYTES_PEDIDO = 65536;
inline constexpr std::size_t MAX_BYTES_BANDEJA = 5242880;
inline constexpr int MAXIMO_PENDIENTES = 1000;
inline constexpr int MAXIMO_HISTORIAL = 200;

// The phone key, made and stored (protected) on first use; a renewal unpairs every phone.
QString clave_de_vinculacion(Database &db);
QString renovar_clave_de_vinculacion(Database &db);
// The phone code of the QR: compact ASCII-only JSON {app, v, ip, puerto, negocio, clave[, dueno]
// [, usuario]}; `ip` empty takes the LAN address, `puerto` 0 takes 45463.
QString texto_de_vinculacion(const QString &negocio, const QString &clave,
                             const QString &ip = QString(), int puerto = 0,
                             const QString &dueno = QString(), const QString &usuario = QString());

class ServidorMovil
{
public:
    using RutaDelLogo = std::function<std::optional<QString>(Database &)>;
    // `anfitrion`: where to listen; the shop listens on every interface, the tests on 127.0.0.1.
    ServidorMovil(Database &db, int puerto = PUERTO, RutaDelLogo ruta_del_logo = {},
                  const QString &anfitrion = QStringLiteral("0.0.0.0"));
    ~ServidorMovil();
    ServidorMovil(const ServidorMovil &) = delete;
    ServidorMovil &operator=(const ServidorMovil &) = delete;

    // Binds the port at once (throws std::runtime_error with the system's text when it cannot,
    // and nothing stays) and serves on its own thread; nothing when it already runs.
    void encender();
    // Stops serving, waiting at most 3 s for the thread; harmless at any time.
    void apagar();
    bool encendido() const;
    int puerto() const;
    long long cambios() const;
    QString direccion() const;
    // The business name through a one-use connection of the calling thread.
    QString nombre_negocio() const;

    void anotar(const QString &texto);
    QStringList historial() const;
    QStringList recoger_bitacora();

    // The core of a POST without HTTP: the status and the answer for a parsed body.
    std::pair<int, nlohmann::json> atender(const QString &ruta, const nlohmann::json &sobre);

    struct Estado;

private:
    std::shared_ptr<Estado> estado_;
};

} // namespace servidor_movil
