#pragma once
// The import of a collections tray: each operation the collectors did in the street (payments,
// new customers, notebook debts, contact and debt corrections) applied once with the shop's own
// rules and recorded by the identifier the app gave it, so the same tray twice never charges
// twice; and the summaries the shop server logs and returns to the app.

#include "database/database.h"
#include "nucleo/registro.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace sincronizacion {

// The import report (a Registro object with origen, generado and the lists of the import report).
Registro importar_bandeja(Database &db, const nlohmann::json &datos,
                          const QString &empleado_usuario);
// An acknowledgement {uuid, resultado[, entidad_id]} of one row of
// db.sync_operaciones_procesadas().
Registro acuse_de_la_operacion(const Fila &fila);
bool hubo_algo_que_revisar(const Registro &reporte);
QStringList lo_que_hay_que_revisar(const Registro &reporte, int tope = 6);
QString resumen_corto(const Registro &reporte);
QString resumen_texto(const Registro &reporte);
std::optional<Registro> ya_se_importo_completo(Database &db, const nlohmann::json &datos);
QString texto_ya_importado(const Registro &info);

} // namespace sincronizacion
