#pragma once
// The shop server's switches and pairing: the remote-register switch, the server's mode, its
// pairing key and the register pairing code.

#include <QString>
#include <QStringList>

class Database;

namespace servidor_cobranza {

inline constexpr int PUERTO_MOSTRADOR = 45455;
inline constexpr int VERSION_PROTOCOLO = 1;

inline const QString MODO_COBRANZA = QStringLiteral("cobranza");
inline const QString MODO_INVENTARIO = QStringLiteral("inventario");
inline const QString MODO_CAJA = QStringLiteral("caja");
inline const QString MODO_AMBOS = QStringLiteral("ambos");
inline const QString MODO_TODO = QStringLiteral("todo");
inline const QString MODO_INVENTARIO_Y_CAJA = QStringLiteral("inventario_caja");
inline const QStringList MODOS_CON_INVENTARIO{MODO_INVENTARIO, MODO_AMBOS, MODO_TODO,
                                              MODO_INVENTARIO_Y_CAJA};
inline const QStringList MODOS_CON_CAJA{MODO_CAJA, MODO_TODO, MODO_INVENTARIO_Y_CAJA};
inline const QStringList MODOS_CON_COBRANZA{MODO_COBRANZA, MODO_AMBOS, MODO_TODO};

inline const QString CONFIG_TERMINALES = QStringLiteral("terminales_de_caja");
inline const QString CONFIG_CLAVE_VINCULACION = QStringLiteral("clave_vinculacion_telefonos");

bool terminales_activas(Database &db);
void activar_terminales(Database &db, bool activas = true);
// "inventario_caja" with the switch on, else "inventario".
QString modo_de(Database &db);

// A new pairing key: 24 random bytes in URL-safe Base64 without "=" (32 characters).
QString clave_de_sesion();
// The server's key, made and stored (protected) on first use, under the write lock so two
// callers at once get one key. Throws when it cannot be protected (nothing stored).
QString clave_de_vinculacion(Database &db);
QString renovar_clave_de_vinculacion(Database &db);

// The register pairing code: compact ASCII-only JSON {v, ip, puerto, negocio, clave[, dueno]
// [, modo]}; `ip` empty takes the LAN address, `puerto` 0 takes 45455.
QString texto_de_vinculacion(const QString &negocio, const QString &clave,
                             const QString &ip = QString(), int puerto = 0,
                             const QString &dueno = QString(),
                             const QString &modo = MODO_COBRANZA);

QString ip_de_la_red();

} // namespace servidor_cobranza
