#pragma once
// The phone's copy of the shop: one snapshot with the articles, counter services, customers,
// categories, payment methods and the receipt's header and footer, and its fingerprint. No cost,
// balance, credit, tax or employee data travels in it.

#include "database/fila.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class Database;

namespace movil {

using nlohmann::json;

inline constexpr int VERSION = 1;
inline const QString SISTEMA = QStringLiteral("velostra");
inline const QString NEGOCIO_POR_OMISION = QStringLiteral("Mi Velostra");
inline const QString CLIENTE_SIN_FICHA = QStringLiteral("Cliente Mostrador");
inline const QStringList OPERACIONES_QUE_ACEPTA{
    QStringLiteral("cliente_nuevo"),     QStringLiteral("cliente_modificado"),
    QStringLiteral("venta"),             QStringLiteral("producto_nuevo"),
    QStringLiteral("producto_entrada"),  QStringLiteral("producto_modificado")};
inline const QStringList METODOS_DE_PAGO{QStringLiteral("Efectivo"), QStringLiteral("Tarjeta"),
                                         QStringLiteral("Transferencia")};
inline const QStringList TIPOS_DE_RENGLON{QStringLiteral("producto"), QStringLiteral("servicio")};
inline constexpr int LADO_LOGO = 256;
inline constexpr int MAXIMO_DE_ARTICULOS = 20000;

// The snapshot for the calling thread's store. A null `hoy` is today's local date; `ruta_logo`
// is the business logo's file, none when there is no logo.
json generar_foto(Database &db, const QDate &hoy = QDate(),
                  const std::optional<QString> &ruta_logo = std::nullopt);

// Lower-case hexadecimal SHA-256 of the canonical JSON of `datos`.
QString huella(const json &datos);
// Keys sorted, no whitespace, non-ASCII written as itself (the envelope's own form).
std::string _canonico(const json &datos);

json _articulo(const Fila &v);
json _servicio(Database &db, const Fila &s);
json _escalones(Database &db, qint64 servicio_id);
json _cliente(const Fila &c);
json _comprobante(Database &db, const std::optional<QString> &ruta_logo);
// The logo fitted into LADO_LOGO × LADO_LOGO as PNG in standard Base64; empty on any failure.
// Kept for one (path, modification time) so that a file is read once per version.
QString _logo_en_base64(const std::optional<QString> &ruta);
bool _con_caducidades(Database &db);

} // namespace movil
