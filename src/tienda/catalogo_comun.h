#pragma once
// The catalogue rules that need no window, shared by the inventory screen, the product form,
// the promotions screen and the tablet and phone servers: the stock modes and their texts, the
// low-stock test, and the list of product categories.

#include "database/fila.h"
#include "nucleo/registro.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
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
// The stock as the inventory shows it: with its unit, as the cart shows quantities ("3 pz",
// "12.50 m"), or "—" when the variant does not count it. Reads `unidad_venta` too.
QString stock_con_unidad(const Fila &variante);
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

// ---- Prices typed in the product form ----------------------------------------------------

// A price as typed, read by the shop's one money rule (`leer_dinero`).
double leer_precio(const QString &texto, const QString &campo);

// ---- Inventory list ----------------------------------------------------------------------

// The inventory's loaded order: low-stock rows first, then the others, each group by the
// product name in lower case; equal rows keep their order.
Filas bajo_de_stock_primero(Filas filas);
// The inventory's page while it is sorted by expiry: the rows with an expiry date first, then
// the others, each group in the order given, at most `limite` rows; so that every dated row of a
// search is on screen however long the search is.
Filas con_caducidad_primero(const Filas &filas, int limite);

// ---- Expiry dates ------------------------------------------------------------------------

inline const QString FORMATO_EN_PANTALLA = QStringLiteral("dd/MM/yyyy");
inline const QString ROJO_CADUCADO = QStringLiteral("#c62828");
inline const QString NARANJA_POR_CADUCAR = QStringLiteral("#e65100");

// DD/MM/YYYY of the first 10 characters; empty for none; a text that is not a date unchanged.
QString texto_de_fecha(const QVariant &fecha);
// Whole days from `hoy` (today's local date when invalid) to the date; nothing without a date.
std::optional<int> dias_para_caducar(const QVariant &fecha, QDate hoy = QDate());
// "caduca en 3 días", "caducó ayer", …; empty for nothing.
QString texto_de_plazo(std::optional<int> dias);
// ROJO_CADUCADO when past, NARANJA_POR_CADUCAR from today to `dias_aviso` days ahead, else empty.
QString color_de_caducidad(const QVariant &fecha, int dias_aviso, QDate hoy = QDate());

// ---- Purchases and shopping lists ----------------------------------------------------------

// Sale units per package of a product: its `por_empaque` when above 1; a package of one, none,
// 0 or a text that is not a number means it is bought loose.
std::optional<double> empaque_de(const QVariant &por_empaque);
// The cost a capture proposes, per sale unit: the effective cost when non-zero, else the
// variant's own cost when non-zero, else 0.
double costo_efectivo(const Fila &variante);

// One capture of quantity and cost, by package (`por_empaque` above 1) or by unit.
struct Captura
{
    double cantidad_en_unidades = 0; // what enters the stock, in sale units
    double costo_por_unidad = 0;     // by package: the package cost ÷ its units, to 4 decimals
    double subtotal = 0;             // what was paid: quantity × the cost typed, to the cent
    std::optional<double> empaques;  // the packages typed, when by package
};
Captura capturar(double cantidad, double costo, std::optional<double> por_empaque,
                 const QString &unidad);

// "200 pz (2 de 100 pz)" for a line by package, "4.250 kg" for one by unit.
QString cantidad_comprada(const Registro &renglon);

// Adds a shopping-list item: a variant already on the list grows by the new quantity and takes
// a non-zero new cost; otherwise it is appended.
void sumar_item(QList<Registro> &items, const Registro &nuevo);
// The sum of (estimated cost or 0) × quantity.
double total_estimado(const QList<Registro> &items);
// How many items have no estimated cost (none or 0).
int renglones_sin_costo(const QList<Registro> &items);

} // namespace catalogo_comun
