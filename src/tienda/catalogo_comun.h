#pragma once
// The catalogue rules that need no window, shared by the inventory screen, the product form,
// the promotions screen and the tablet and phone servers: the stock modes and their texts, the
// low-stock test, and the list of product categories.

#include "database/fila.h"
#include "nucleo/registro.h"

#include <QString>
#include <QStringList>
#include <utility>

class Database;

namespace catalogo_comun {

inline const QString TEXTO_OMITIR_ALERTAS = QStringLiteral("Omitir alertas");
inline const QString TEXTO_OMITIR_STOCK = QStringLiteral("Omitir stock");
// The stock-mode dropdown, in this order.
inline const QStringList OPCIONES_STOCK_MINIMO = {
    QStringLiteral("1"),  QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
    QStringLiteral("5"),  QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
    TEXTO_OMITIR_ALERTAS, TEXTO_OMITIR_STOCK};
// The built-in categories; "Otros" is always the last one offered.
inline const QStringList OPCIONES_CATEGORIA = {QStringLiteral("Cuadernos y libretas"),
                                               QStringLiteral("Hojas y papel"),
                                               QStringLiteral("Escritura"),
                                               QStringLiteral("Arte y manualidades"),
                                               QStringLiteral("Geometría y medición"),
                                               QStringLiteral("Pegamentos y cintas"),
                                               QStringLiteral("Oficina y archivo"),
                                               QStringLiteral("Mochilas y estuches"),
                                               QStringLiteral("Forros y envolturas"),
                                               QStringLiteral("Regalos y fiestas"),
                                               QStringLiteral("Tecnología e impresión"),
                                               QStringLiteral("Dulces y botanas"),
                                               QStringLiteral("Otros")};
// Last entries of the product form's dropdowns: actions, not values.
inline const QString TEXTO_NUEVA_CATEGORIA = QStringLiteral("── Nueva categoría… ──");
inline const QString TEXTO_NUEVO_PROVEEDOR = QStringLiteral("── Nuevo proveedor… ──");

// The size field is never asked; the colour is always offered (optional).
bool pide_medida(const QString &categoria);
bool pide_color(const QString &categoria);

// (controla_stock, alerta_stock) of a dropdown text.
std::pair<int, int> banderas_de_stock(const QString &elegido);

// The variant functions read `controla_stock`, `alerta_stock`, `stock_minimo` and `stock` from a
// database row or a record; a missing or null flag or minimum reads as 1.
QString elegido_de_stock(const Fila &variante);
QString elegido_de_stock(const Registro &variante);
QString texto_de_stock(const Fila &variante);
QString texto_de_stock(const Registro &variante);
QString texto_de_minimo(const Fila &variante);
QString texto_de_minimo(const Registro &variante);
bool esta_bajo_de_stock(const Fila &variante);
bool esta_bajo_de_stock(const Registro &variante);

// Built-ins (without "Otros"), then the shop's own categories, then those in use by active
// products, each name once by its accent- and case-free key, and "Otros" last.
QStringList categorias_disponibles(Database &db);
// The shop's written form of a typed category; a new one is registered among the own ones.
// A name longer than 30 characters is refused with the store's sentence.
QString categoria_de_la_tienda(Database &db, const QString &nombre);

} // namespace catalogo_comun
