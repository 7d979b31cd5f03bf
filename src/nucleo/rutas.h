#pragma once
// The program folder and the fixed files and folders under it. Nothing here creates a folder:
// each writer creates its own just before it writes there.

#include <QString>

namespace rutas {
QString BASE_DIR();      // folder of the executable
QString DB_PATH();       // BASE_DIR/velostra.db
QString TICKETS_DIR();   // BASE_DIR/tickets
QString REPORTES_DIR();  // BASE_DIR/reportes
QString RESPALDOS_DIR(); // BASE_DIR/respaldos
QString FACTURAS_DIR();  // BASE_DIR/facturas
QString COBRANZA_DIR();  // BASE_DIR/cobranza
QString TERMINAL_DIR();  // BASE_DIR/terminal
} // namespace rutas
