#pragma once
// Names and small records of line pricing, promotions, services and packages.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <optional>
#include <utility>

// Weekday names; the index is the weekday number that promotions store (0 = Monday).
inline const QStringList DIAS_SEMANA{
    QStringLiteral("Lunes"),   QStringLiteral("Martes"),  QStringLiteral("Miércoles"),
    QStringLiteral("Jueves"),  QStringLiteral("Viernes"), QStringLiteral("Sábado"),
    QStringLiteral("Domingo"),
};

// What one cart line costs and the rule that won; no label when the list price stands or the
// line is priced by a package. The amount is not rounded: only the sale total is.
struct SubtotalDeLinea
{
    double subtotal = 0.0;
    std::optional<QString> etiqueta;
};

// A service's volume prices: from `first` units on, every unit of the line at `second`.
using RangoDeVolumen = std::pair<qint64, double>;
using RangosDeVolumen = QList<RangoDeVolumen>;
// A range as a form or a caller hands it over, before it is read and checked.
using RangoDado = std::pair<QVariant, QVariant>;

// One article of a package as handed to the store: the variant and its quantity.
using ArticuloPaquete = std::pair<qint64, QVariant>;
