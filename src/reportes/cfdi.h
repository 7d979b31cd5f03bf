#pragma once
// Electronic invoices (CFDI 4.0) stamped by the certification provider (Facturama) over its REST
// API: the builder of the invoice's JSON and the provider's three calls. The calls block, never
// throw and report a failure through their result. Nothing is kept between calls.
//
// Shelf prices include VAT: each line's amount is split into its base (amount ÷ 1.16, to the
// cent) and its VAT (the rest), so the invoice adds up to exactly what the customer paid. Each
// concept states Quantity × UnitPrice = Subtotal (the list price without VAT), what the line was
// charged below that as its Discount, and Subtotal − Discount as the base of its VAT.

#include "nucleo/registro.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace cfdi {

inline constexpr QLatin1StringView URL_SANDBOX{"https://apisandbox.facturama.mx"};
inline constexpr QLatin1StringView URL_PRODUCCION{"https://api.facturama.mx"};
inline constexpr double IVA_TASA = 0.16;
inline constexpr QLatin1StringView RFC_PUBLICO_GENERAL{"XAXX010101000"};
inline constexpr QLatin1StringView CLAVE_PROD_SERV_GENERICA{"01010101"};
inline constexpr QLatin1StringView CLAVE_UNIDAD_GENERICA{"H87"};

// An amount with exactly two decimals, rounded from its exact value with ties to the even cent.
QString _dos_decimales(double x);

// The SAT payment form and method of a sale paid this way: cash "01", transfer "03", card "04",
// all "PUE"; a credit sale ("Abonos", "Apartado") is "PPD" with form "99"; anything else "01" PUE.
std::pair<QString, QString> forma_y_metodo_de_pago(const QString &metodo_pago_venta);

// emisor: codigo_postal, and optionally regimen_fiscal, clave_prod_serv, clave_unidad.
// receptor: rfc, nombre, uso_cfdi, regimen_fiscal, codigo_postal.
// items: descripcion, cantidad, precio_unitario, subtotal (VAT included), optionally
// clave_prod_serv, clave_unidad, unidad, numero_identificacion.
Registro construir_cfdi(const Registro &emisor, const Registro &receptor,
                        const QList<Registro> &items, const QString &forma_pago = "01",
                        const QString &metodo_pago = "PUE",
                        const std::optional<QString> &serie = std::nullopt,
                        const std::optional<QString> &folio = std::nullopt);

// What the invoice adds up to: the sum of its concepts' totals (the whole-peso rounding of the
// sale's total does not reach the invoice).
double total_del_cfdi(const Registro &cfdi);

// The JSON text sent to the provider: keys in order, non-ASCII written as \u escapes.
QByteArray texto_del_cfdi(const Registro &cfdi);

struct ResultadoTimbrado
{
    bool ok = false;
    // The provider's answer on success; on failure {"error": message}.
    Registro respuesta;
    // The request went out and its answer was lost (time-out, dropped connection): the invoice
    // may have been stamped all the same.
    bool incierto = false;
};

ResultadoTimbrado timbrar_cfdi(const Registro &cfdi, const QString &usuario,
                               const QString &password, bool sandbox = true);
// (true, the file's bytes) or (false, a readable message as UTF-8).
std::pair<bool, QByteArray> descargar_representacion(const QString &cfdi_id, const QString &formato,
                                                     const QString &usuario,
                                                     const QString &password, bool sandbox = true,
                                                     const QString &tipo = "issued");
std::pair<bool, QString> probar_credenciales(const QString &usuario, const QString &password,
                                             bool sandbox = true);

QString _url_base(bool sandbox);
QString _header_auth(const QString &usuario, const QString &password);
QString _mensaje_error_http(long estado, const QByteArray &cuerpo);

// Tests only: a base address (a stand-in on 127.0.0.1, plain HTTP allowed) that replaces both of
// the provider's, and a shorter time-out in milliseconds; empty and 0 for the real service.
QString &_base_de_prueba();
int &_espera_de_prueba_ms();

} // namespace cfdi
