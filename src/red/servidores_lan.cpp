#include "red/servidores_lan.h"

#include "red/servidor_http_cobranza.h"

namespace servidores_lan {

namespace {

class ServidorTelefonos : public ServidorLan
{
public:
    ServidorTelefonos(Database &db, servidor_cobranza::ServidorCobranza::Opciones opciones)
        : servidor_(db, std::move(opciones))
    {}
    bool encender() override
    {
        try {
            servidor_.encender();
            return true;
        } catch (const std::exception &) {
            // A busy port: the window goes on without this server and the registers dialog
            // says the connection is not up.
            return false;
        }
    }
    void apagar() override { servidor_.apagar(); }
    long long cambios() const override { return servidor_.cambios(); }
    servidor_cobranza::ServidorCobranza *cobranza() override { return &servidor_; }

private:
    servidor_cobranza::ServidorCobranza servidor_;
};

} // namespace

std::unique_ptr<ServidorLan> crear_servidor_telefonos(Database &db,
                                                      std::function<QString()> empleado_getter)
{
    servidor_cobranza::ServidorCobranza::Opciones opciones;
    opciones.modo = servidor_cobranza::modo_de(db);
    // The server thread signs with this name; a copy taken now, since the getter reads the
    // window's state, which belongs to the interface thread. The window is built anew for
    // each login, and with it its server.
    const QString usuario = empleado_getter ? empleado_getter() : QString();
    opciones.empleado_getter = [usuario] { return usuario; };
    return std::make_unique<ServidorTelefonos>(db, std::move(opciones));
}

std::unique_ptr<ServidorLan> crear_servidor_movil(Database &)
{
    return nullptr;
}

} // namespace servidores_lan
