#pragma once
// The six things a cashier may be allowed; administrators are never limited by them. The order
// below is the order of the saved JSON, of the permissions dialog and of the audit detail.

#include "nucleo/registro.h"

#include <array>

struct PermisoCajero
{
    const char *clave;
    bool por_omision;
    const char *etiqueta;
};

inline constexpr std::array<PermisoCajero, 6> PERMISOS_CAJERO{{
    {"agregar_producto", false, "Agregar productos nuevos al inventario"},
    {"editar_precios", false, "Editar precios de costo/venta de productos"},
    {"eliminar_producto", false, "Eliminar productos del inventario"},
    {"ver_reportes", false, "Ver la pestaña Reportes / Balance"},
    {"gestionar_promociones", true, "Crear y eliminar promociones"},
    {"eliminar_clientes", true, "Eliminar clientes"},
}};

// The defaults as a `permisos` record: {flag: true/false} in the order above.
Registro PERMISOS_CAJERO_DEFAULT();
// The labels, flag by flag in the same order.
const std::array<std::pair<QString, QString>, 6> &PERMISOS_CAJERO_ETIQUETAS();

// A JSON value read as a yes/no flag: true, a non-zero number or a non-empty text, list or
// object is yes; anything else is no.
bool es_verdadero_json(const Registro &valor);
