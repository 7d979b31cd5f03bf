#pragma once
// What the main window needs of the two LAN servers (the register and tablet server on port
// 45455, the phone server on port 45463): start, stop and their change counters. The servers
// themselves run their own threads and connections; the window only reads the counters.
//
// The phone server is not part of this build yet: its constructor gives nothing, so the window
// runs without it (`encender_movil` answers false and stopping it does nothing).

#include <QString>
#include <functional>
#include <memory>

class Database;
namespace servidor_cobranza {
class ServidorCobranza;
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
};

namespace servidores_lan {

inline constexpr int PUERTO_MOSTRADOR = 45455;
inline constexpr int PUERTO_MOVIL = 45463;

// The server for remote registers and the inventory tablet (not started), in the mode the
// registers switch gives, signing with the employee logged in at the window.
std::unique_ptr<ServidorLan> crear_servidor_telefonos(Database &db,
                                                      std::function<QString()> empleado_getter);
// The phone app's server (not started), or nothing.
std::unique_ptr<ServidorLan> crear_servidor_movil(Database &db);

} // namespace servidores_lan
