#pragma once
// What the inventory tablet asks of the shop: the shop's data, an article's card, the word
// search, stock received, corrections and new articles. The validators and the internal-code
// maker are shared with the phone operations.

#include "database/fila.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

class Database;

namespace inventario_remoto {

using nlohmann::json;

inline const QString MOTIVO_ENTRADA = QStringLiteral("Entrada desde la tablet");
inline const QString SISTEMA = QStringLiteral("ganzula");
inline const QString PREFIJO_INTERNO = QStringLiteral("INT-");
inline constexpr int LIMITE_EXISTENCIAS = 80;

json datos_de_la_tienda(Database &db);
json buscar(Database &db, const json &codigo, const json &variante_id);
json existencias(Database &db, const QString &texto, int limite = LIMITE_EXISTENCIAS);
json registrar_entrada(Database &db, const json &codigo, const json &cantidad,
                       const QString &empleado_usuario, const QString &tablet,
                       const json &variante_id = json(), const json &empaques = json());
json actualizar(Database &db, const json &datos, const QString &empleado_usuario,
                const QString &tablet);
json dar_de_alta(Database &db, const json &datos, const QString &empleado_usuario,
                 const QString &tablet);
QString codigo_interno_libre(Database &db);

double _cantidad_valida(const json &valor, const QString &unidad, bool permitir_cero = false);
std::optional<double> _empaque_valido(const json &valor, const QString &unidad);
double _precio_valido(const json &valor, const QString &cual);
std::optional<double> _por_empaque(const Fila &variante);
QString _texto_variante(const Fila &variante);
QString _unidad(const Fila &variante);
std::optional<Fila> _variante(Database &db, const json &codigo, const json &variante_id);

} // namespace inventario_remoto
