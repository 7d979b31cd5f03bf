#pragma once
// Sales whose stamping this program could not write down: the provider stamped the invoice (or
// may have, when its answer was lost) and the row that says so could not be saved. Without that
// row nothing in the shop file stops a second real invoice for the sale, so the program keeps the
// note itself for as long as it runs and the invoice dialog asks before sending again.
#include <QString>
#include <optional>

namespace timbres_sin_registro {

// `que` tells what happened, in a sentence the dialog shows when asked again.
void anotar(qint64 venta_id, const QString &que);
std::optional<QString> de_la_venta(qint64 venta_id);
// Tests only.
void olvidar_todo();

} // namespace timbres_sin_registro
