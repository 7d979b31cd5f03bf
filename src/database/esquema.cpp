// The tables and indexes of the shop's file, created where missing on every opening.
#include "database/database.h"

void Database::_crear_tablas()
{
    conn->ejecutar_script(QStringLiteral(R"SQL(
CREATE TABLE IF NOT EXISTS config (
    clave TEXT PRIMARY KEY,
    valor TEXT
);
CREATE TABLE IF NOT EXISTS auditoria (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    fecha TEXT NOT NULL,
    empleado_usuario TEXT,
    accion TEXT NOT NULL,
    entidad TEXT,
    entidad_id INTEGER,
    detalle TEXT
);
CREATE INDEX IF NOT EXISTS idx_auditoria_fecha ON auditoria (fecha);
)SQL"));
}
