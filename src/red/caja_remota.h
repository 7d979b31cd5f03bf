#pragma once
// What the shop's computer answers its remote registers: business data, catalogue, live search,
// the shift's state, and the sale, priced and recorded here once per identifier.

#include "database/fila.h"
#include "nucleo/registro.h"

#include <QString>
#include <nlohmann/json.hpp>

class Database;

namespace caja_remota {

using nlohmann::json;

inline const QString TIPO_VENTA = QStringLiteral("venta_terminal");
inline constexpr int MAXIMO_DEL_CATALOGO = 20000;
inline constexpr int MAXIMO_DE_LA_BUSQUEDA = 30;

json datos_de_la_tienda(Database &db);
json catalogo(Database &db);
json buscar(Database &db, const QString &texto);
json estado(Database &db);
// The same from the open shift as already read (none: no shift open).
json estado(const std::optional<Fila> &turno);
// {ok, venta_id, repetida, total}; a broken rule throws ErrorValidacion with its sentence.
json vender(Database &db, const json &datos, const QString &terminal,
            const QString &empleado_usuario);

json _articulo(const Fila &fila);
// The active promotions as the line pricer reads them, for the register to price as the shop does.
json _promociones(Database &db);
Registro _renglon_del_carrito(Database &db, const json &crudo);
std::optional<qint64> _ya_aplicada(Database &db, const QString &uuid);
QString _fecha();

} // namespace caja_remota
