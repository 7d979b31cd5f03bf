#pragma once
// Accounts receivable without windows: the open accounts of every customer (credit sales with a
// balance and debts from before the system), grouped one row per customer, the preview of a
// payment spread over them, and the receipt of a payment to the total.
//
// A `cuenta` record: clave ("venta:12" / "deuda:3"), tipo, id, fecha, cliente_id (or null),
// cliente, total, pagado, saldo, origen, nota (debts only) and etiqueta ("V1", "D2"...).
// A `grupo` record: clave ("id:7" / "nombre:ana"), cliente_id, cliente, telefono, direccion,
// telefono_pais, cuentas (oldest first), total, pagado, saldo.

#include "nucleo/registro.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <utility>

class Database;

namespace cuentas {

inline const QStringList METODOS_ABONO = {QStringLiteral("Efectivo"), QStringLiteral("Tarjeta"),
                                          QStringLiteral("Transferencia")};
inline const QString ORIGEN_DEUDA = QStringLiteral("Deuda anterior");
inline const QString LAS_VENTAS_NO_SE_MODIFICAN =
    QStringLiteral("Las ventas se corrigen con devolución o cancelación.");

// Money on these screens: "$1,234.50"; the sign follows the "$" ("$-5.00"); nothing is "$0.00".
QString _pesos(std::optional<double> valor);

// Every open account: the credit sales first, then the prior debts.
QList<Registro> cuentas_por_cobrar(Database &db);
// The open accounts grouped by customer, sorted by name.
QList<Registro> cuentas_por_cliente(Database &db);
// The same grouping over accounts already read; `activos` are the active customers' rows.
QList<Registro> agrupar_cuentas(const QList<Registro> &cuentas, const QList<Registro> &activos);

// "D1, V1, D2".
QString etiquetas_de(const Registro &grupo);
// "D2 · refrigerador", "V1 · Ticket #000012", or the label alone.
QString _nombre_de_la_cuenta(const Registro &cuenta);

// The lines of how `monto` spreads over the accounts, or the refusal's sentence.
std::pair<QStringList, std::optional<QString>> desglose_del_abono(const QList<Registro> &cuentas,
                                                                  const QVariant &monto);

// Who collected: the employee's full name, else the user name; empty without a user.
QString nombre_de_quien_cobra(Database &db, const QString &usuario);

Registro armar_comprobante(const Registro &grupo, const QList<Registro> &partes,
                           const QString &metodo_pago, const QString &cobro,
                           std::optional<double> queda);
QString texto_del_comprobante(const Registro &comprobante);

// The balance reminder's address for a group, or nothing when its phone has no digit.
std::optional<QString> enlace_de_recordatorio(const Registro &grupo, const QString &negocio);

// Prior-debt corrections: what was paid so far against a new total, and whether that total is
// allowed ("Ya abonó $200.00 · quedaría debiendo $250.00").
std::pair<QString, bool> texto_de_lo_abonado(std::optional<double> abonado, double monto);
// The date text to send for a debt moved to `dia` ("yyyy-MM-dd"): the stored text when the day
// is the same; else the new day with the stored time of day, when it had one.
QString fecha_para_la_deuda(const QString &guardada, const QString &dia);

} // namespace cuentas
