#pragma once
// The shop's snapshot for the collections app: who owes what and what they paid, the customers,
// the settled accounts, the debt corrections, the stock, and the acknowledgements of every tray
// operation the shop has recorded. The app treats it as read-only and replaces it whole; it never
// carries costs, card numbers or tax data.

#include "nucleo/registro.h"

#include <QString>
#include <QStringList>

class Database;

namespace sincronizacion {

inline constexpr int HISTORIAL_POR_CLIENTE = 10;
inline constexpr int CORRECCIONES_POR_CLIENTE = 10;
inline const QStringList OPERACIONES_QUE_ACEPTA{
    QStringLiteral("abono"),          QStringLiteral("abono_deuda"),
    QStringLiteral("cliente_nuevo"),  QStringLiteral("deuda_nueva"),
    QStringLiteral("cliente_modificado"), QStringLiteral("deuda_modificada")};

// The snapshot data, in clear and in memory (to count what it holds).
Registro contenido_foto(Database &db);
// The snapshot sealed with `password`; a snapshot never leaves the shop in clear, so an empty
// password is refused.
Registro generar_foto(Database &db, const QString &password);
// Writes the sealed snapshot to `ruta` (UTF-8, indent 1) whole or not at all, and returns it.
Registro escribir_foto(Database &db, const QString &ruta, const QString &password);

} // namespace sincronizacion
