#pragma once
// The shop server on port 45455: remote registers (/caja/…) and the inventory tablet
// (/inventario/…), every body an envelope under the shop's pairing key; in the collections modes
// also the collections app (GET /foto, POST /bandeja), whose documents carry the file envelope.
// One request at a time on its own thread "cobranza-mostrador", which opens its own Database on
// the shop's file.

#include "red/servidor_cobranza.h"

#include "nucleo/registro.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

class Database;

namespace servidor_cobranza {

inline constexpr std::size_t MAX_BYTES_CAJA = 1048576;
inline constexpr std::size_t MAX_BYTES_INVENTARIO = 65536;
inline constexpr std::size_t MAX_BYTES_BANDEJA = 5242880;
inline const QString RESPUESTA = QStringLiteral("cobranza_tienda");
inline const QStringList RUTAS_CAJA{QStringLiteral("/caja/tienda"), QStringLiteral("/caja/catalogo"),
                                    QStringLiteral("/caja/buscar"), QStringLiteral("/caja/estado"),
                                    QStringLiteral("/caja/vender")};
inline const QStringList RUTAS_INVENTARIO{
    QStringLiteral("/inventario/tienda"),      QStringLiteral("/inventario/buscar"),
    QStringLiteral("/inventario/existencias"), QStringLiteral("/inventario/entrada"),
    QStringLiteral("/inventario/actualizar"),  QStringLiteral("/inventario/alta")};

class ServidorCobranza
{
public:
    struct Opciones
    {
        int puerto_mostrador = PUERTO_MOSTRADOR;
        QString dueno;
        QString modo; // empty: "cobranza"
        std::function<QString()> clave_getter;    // none: the stored shop key
        std::function<QString()> empleado_getter; // none: nobody signs
        // The password of the collections snapshot; none: the stored shop key.
        std::function<QString()> password_getter;
        // A collections tray is imported as it arrives; else it waits in the slot for someone
        // to accept it.
        bool aplicar_al_recibir = false;
        // Where copies of received trays go; empty: "entregas" under the program's "cobranza".
        QString carpeta_entregas;
        // Where to listen; the shop listens on every interface, the tests on 127.0.0.1.
        QString anfitrion = QStringLiteral("0.0.0.0");
    };

    ServidorCobranza(Database &db, Opciones opciones);
    explicit ServidorCobranza(Database &db) : ServidorCobranza(db, Opciones{}) {}
    ~ServidorCobranza();
    ServidorCobranza(const ServidorCobranza &) = delete;
    ServidorCobranza &operator=(const ServidorCobranza &) = delete;

    // Binds the port at once (throws std::runtime_error with the system's text when it cannot,
    // and nothing changes) and starts serving on the server's own thread.
    void encender();
    // Stops serving, waiting at most 2 s for the thread; harmless at any time.
    void apagar();
    bool encendido() const;
    // The port bound (the one asked for, or the one the system gave for 0).
    int puerto() const;

    QString modo() const;
    void set_modo(const QString &modo);
    QString dueno() const;
    long long cambios() const;
    QString direccion() const;

    static QString nombre_negocio(const QString &ruta_db);

    void anotar(const QString &texto);
    QStringList historial() const;
    QStringList recoger_bitacora();

    // One route on a decrypted request, with the given connection (the server thread's own).
    nlohmann::json atender_caja(Database &db, const QString &ruta, const nlohmann::json &peticion);
    nlohmann::json atender_inventario(Database &db, const QString &ruta,
                                      const nlohmann::json &peticion);

    // The collections exchange. The snapshot and a delivery use the server thread's connection
    // on that thread, a one-use connection on any other.
    Registro generar_foto();
    // Opens the tray with the pairing key in force (a tray in clear is refused), keeps a copy,
    // imports it signed by the logged-in user and answers {estado, resumen, revisar, procesadas,
    // copia}. A tray that does not open throws ErrorValidacion and leaves nothing behind.
    Registro aplicar_entrega(const Registro &sobre);
    long long entregas_aplicadas() const;
    // The slot of one delivery waiting to be accepted. `dejar_entrega` gives false, and leaves
    // the slot as it was, when a delivery is already waiting.
    bool hay_entrega_pendiente() const;
    bool dejar_entrega(const Registro &sobre);
    std::optional<Registro> tomar_entrega();
    QString carpeta_entregas() const;

    struct Estado;

private:
    std::shared_ptr<Estado> estado_;
};

} // namespace servidor_cobranza
