#pragma once
// The appearance choices: the stored keys of the table-header colour, the zebra rows and the
// font, turned into colours and families. The appearance dialog offers these entries in order.

#include <QList>
#include <QString>
#include <utility>

struct OpcionEncabezado
{
    QString clave;
    QString nombre;
    QString fondo; // empty for "azul": the system colour current when applied
    QString texto;
};

struct OpcionZebra
{
    QString clave;
    QString nombre;
    QString color;
};

struct OpcionFuente
{
    QString clave;
    QString nombre;
    QString familia;
};

const QList<OpcionEncabezado> &COLORES_ENCABEZADO();
const QList<OpcionZebra> &ESTILOS_ZEBRA();
const QList<OpcionFuente> &FUENTES();

inline constexpr QLatin1StringView COLOR_CAJA_DE_FABRICA{"#ffb74d"};

// (background, text) of a header key; "azul" takes PRIMARIO() at the time of the call; an
// unknown key gives the grey-blue pair ("#e3e7ef", "#222222").
std::pair<QString, QString> color_encabezado(const QString &clave);
// Zebra colour of a key; an unknown key gives "#f2f4f8".
QString color_zebra(const QString &clave);
// Font family of a key; an unknown key gives "Segoe UI".
QString familia_de(const QString &clave);
