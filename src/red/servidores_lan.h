#pragma once
// What the main window needs of the two LAN servers (the register and tablet server on port
// 45455, the phone server on port 45463): start, stop and their change counters. The servers
// themselves run their own threads and connections; the window only reads the counters.

#include <QString>
#include <functional>
#include <memory>

class Database;
namespace servidor_cobranza {
class ServidorCobranza;
}
namespace servidor_movil {
class ServidorMovil;
}

class ServidorLan
{
public:
    virtual ~ServidorLan() = default;
    // Starts listening; false when the port is busy (the server stays off).
    virtual bool encender() = 0;
    // Stops it, waiting a bounded time for its thread; harmless when it is off.
    virtual void apagar() = 0;
    // Raised by one after every change the server made to the shop's data.
    virtual long long cambios() const = 0;
    // The shop server behind it, for the registers dialog; nothing for other servers.
    virtual servidor_cobranza::ServidorCobranza *cobranza() { return nullptr; }
    // The phone server behind it, for the phone page; nothing for other servers.
    virtual servidor_movil::ServidorMovil *movil() { return nullptr; }
};

namespace servidores_lan {

inline constexpr int PUERTO_MOSTRADOR = 45455;
inline constexpr int PUERTO_MOVIL = 45463;

// Where the window's servers listen: the shop's machine on every interface, at the ports the
// devices know. A test run keeps them on the loopback, on ports the system picks (0).
struct Escucha
{
    QString anfitrion = QStringLiteral("0.0.0.0");
    int puerto_mostrador = PUERTO_MOSTRADOR;
    int puerto_movil = PUERTO_MOVIL;
};
// For the whole process; set before the first window is built.
void escuchar_en(const Escucha &donde);
Escucha escucha();

// The server for remote registers and the inventory tablet (not started), in the mode the
// registers switch gives, signing with the employee logged in at the window.
std::unique_ptr<ServidorLan> crear_servidor_telefonos(Database &db,
                                                      std::function<QString()> empleado_getter);
// The phone app's server on port 45463 (not started).
// Both listen where `escucha()` says.
std::unique_ptr<ServidorLan> crear_servidor_movil(Database &db);

} // namespace servidores_lan
