// The collections tray import and its summaries.
#include "red/importar_bandeja.h"

namespace sincronizacion {

Registro acuse_de_la_operacion(const Fila &fila)
{
    Registro acuse = Registro::object();
    acuse["uuid"] = a_std(fila.texto(QStringLiteral("uuid")));
    acuse["resultado"] = a_std(fila.texto(QStringLiteral("resultado")));
    if (!fila.es_nulo(QStringLiteral("entidad_id")))
        acuse["entidad_id"] = fila.entero(QStringLiteral("entidad_id"));
    return acuse;
}

} // namespace sincronizacion
