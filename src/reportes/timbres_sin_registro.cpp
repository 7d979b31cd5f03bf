/*
 * Keeps one note per sale id in memory, behind a mutex shared by all three functions. A second
 * note for the same sale replaces the first.
 */
#include "reportes/timbres_sin_registro.h"

#include <QHash>
#include <mutex>

namespace timbres_sin_registro {

namespace {
std::mutex candado;
QHash<qint64, QString> &notas()
{
    static QHash<qint64, QString> n;
    return n;
}
} // namespace

void anotar(qint64 venta_id, const QString &que)
{
    std::lock_guard<std::mutex> g(candado);
    notas().insert(venta_id, que);
}

std::optional<QString> de_la_venta(qint64 venta_id)
{
    std::lock_guard<std::mutex> g(candado);
    const auto it = notas().constFind(venta_id);
    if (it == notas().constEnd())
        return std::nullopt;
    // The text is copied out while the lock is still held.
    return *it;
}

void olvidar_todo()
{
    std::lock_guard<std::mutex> g(candado);
    notas().clear();
}

} // namespace timbres_sin_registro
