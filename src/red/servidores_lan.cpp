#include "red/servidores_lan.h"

#include "database/utilidades.h"
#include "red/servidor_http_cobranza.h"
#include "red/servidor_movil.h"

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

class ServidorTelefonosMovil : public ServidorLan
{
public:
    explicit ServidorTelefonosMovil(Database &db)
        : servidor_(db, servidor_movil::PUERTO,
                    [](Database &d) { return utilidades::ruta_del_logo(d); })
    {}
    bool encender() override
    {
        try {
            servidor_.encender();
            return true;
        } catch (const std::exception &) {
            // A busy port: the server stays off and the phone page offers to start it again.
            return false;
        }
    }
    void apagar() override { servidor_.apagar(); }
    long long cambios() const override { return servidor_.cambios(); }
    servidor_movil::ServidorMovil *movil() override { return &servidor_; }

private:
    servidor_movil::ServidorMovil servidor_;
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

std::unique_ptr<ServidorLan> crear_servidor_movil(Database &db)
{
    return std::make_unique<ServidorTelefonosMovil>(db);
}

} // namespace servidores_lan
