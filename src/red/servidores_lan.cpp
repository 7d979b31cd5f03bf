#include "red/servidores_lan.h"

#include "database/utilidades.h"
#include "red/servidor_http_cobranza.h"
#include "red/servidor_movil.h"

namespace servidores_lan {

namespace {

Escucha &donde_escuchan()
{
    static Escucha donde;
    return donde;
}

// One of our servers as the window sees it. A busy port leaves it off: the window goes on
// without it, and its screen (the registers dialog, the phone page) says so.
template <typename Servidor>
class Adaptador : public ServidorLan
{
public:
    template <typename... Argumentos>
    explicit Adaptador(Argumentos &&...argumentos)
        : servidor_(std::forward<Argumentos>(argumentos)...)
    {}
    bool encender() override
    {
        try {
            servidor_.encender();
            return true;
        } catch (const std::exception &) {
            return false;
        }
    }
    void apagar() override { servidor_.apagar(); }
    long long cambios() const override { return servidor_.cambios(); }

protected:
    Servidor servidor_;
};

class ServidorTelefonos : public Adaptador<servidor_cobranza::ServidorCobranza>
{
public:
    using Adaptador::Adaptador;
    servidor_cobranza::ServidorCobranza *cobranza() override { return &servidor_; }
};

class ServidorTelefonosMovil : public Adaptador<servidor_movil::ServidorMovil>
{
public:
    using Adaptador::Adaptador;
    servidor_movil::ServidorMovil *movil() override { return &servidor_; }
};

} // namespace

void escuchar_en(const Escucha &donde)
{
    donde_escuchan() = donde;
}

Escucha escucha()
{
    return donde_escuchan();
}

std::unique_ptr<ServidorLan> crear_servidor_telefonos(Database &db,
                                                      std::function<QString()> empleado_getter)
{
    servidor_cobranza::ServidorCobranza::Opciones opciones;
    opciones.modo = servidor_cobranza::modo_de(db);
    opciones.anfitrion = escucha().anfitrion;
    opciones.puerto_mostrador = escucha().puerto_mostrador;
    // The server thread signs with this name; a copy taken now, since the getter reads the
    // window's state, which belongs to the interface thread. The window is built anew for
    // each login, and with it its server.
    const QString usuario = empleado_getter ? empleado_getter() : QString();
    opciones.empleado_getter = [usuario] { return usuario; };
    opciones.aplicar_al_recibir = true;
    return std::make_unique<ServidorTelefonos>(db, std::move(opciones));
}

std::unique_ptr<ServidorLan> crear_servidor_movil(Database &db)
{
    return std::make_unique<ServidorTelefonosMovil>(
        db, escucha().puerto_movil, [](Database &d) { return utilidades::ruta_del_logo(d); },
        escucha().anfitrion);
}

} // namespace servidores_lan
