#include "red/servidores_lan.h"

namespace servidores_lan {

std::unique_ptr<ServidorLan> crear_servidor_telefonos(Database &, std::function<QString()>)
{
    return nullptr;
}

std::unique_ptr<ServidorLan> crear_servidor_movil(Database &)
{
    return nullptr;
}

} // namespace servidores_lan
