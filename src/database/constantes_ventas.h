#pragma once
// Constants and small records shared by the sale recorder, the returns and the cash count.

#include "database/fila.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>

// Methods that leave a balance on a registered customer: only these change the sale's rules.
inline const QStringList METODOS_PAGO_SALDO_PENDIENTE{QStringLiteral("Abonos"),
                                                      QStringLiteral("Apartado")};

// A cash count matches within half a cent; a difference below minus this is a shortfall.
inline constexpr double TOLERANCIA_DESCUADRE_CAJA = 0.005;

// A sale read back: its row (nothing when the number does not exist) and its lines in the order
// they were written.
struct VentaConDetalle
{
    std::optional<Fila> venta;
    Filas detalle;
};

// Quantities per variant of one sale; the empty key gathers every line without a variant
// (services).
using CantidadesPorVariante = std::map<std::optional<qint64>, double>;

// One line of a return as the store computes it: the sale line it comes from and its refund.
struct RenglonDeDevolucion
{
    qint64 renglon_id = 0; // the `venta_detalle` line returned
    std::optional<qint64> variante_id;
    QString nombre;
    QString desc;
    double cantidad = 0.0;
    double reembolso = 0.0;
};

// What a return gives back: its lines in the order asked, the refund, the part that comes off a
// credit sale's balance and the part that leaves the drawer.
struct CalculoDevolucion
{
    QList<RenglonDeDevolucion> lineas;
    double reembolso = 0.0;
    double al_saldo = 0.0;
    double en_efectivo = 0.0;
    double saldo_antes = 0.0; // the sale's balance before this return
};
