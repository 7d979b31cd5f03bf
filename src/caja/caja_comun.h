#pragma once
// The checkout's rules without a window: what the Enter key adds, how variants, packages and
// services enter the cart, the "＋" and "－" of a line, the amounts the cart shows and the
// branch line. The screen asks these and shows what they answer.

#include "caja/carrito.h"
#include "database/constantes_precios.h"
#include "database/fila.h"

#include <QString>
#include <QStringList>
#include <optional>

class Database;

namespace caja_comun {

// Tolerance of the stock comparisons of the cart.
inline constexpr double TOLERANCIA_STOCK = 1e-9;
// Rows of the search shown at the counter.
inline constexpr int FILAS_DE_BUSQUEDA = 15;

// A refusal or notice for the cashier: a message box's title and text.
struct Aviso
{
    QString titulo;
    QString texto;
};

// The notice under the search box when nothing was found for the stripped text.
QString aviso_sin_resultados(const QString &texto);

// What Enter in the search box does with the stripped text.
enum class Accion { Nada, Variante, Paquete, PrimeraFila, Desconocido };
struct DecisionEnter
{
    Accion accion = Accion::Nada;
    std::optional<Fila> fila; // the variant or package found by its exact code
};
// An exact variant code first, then an exact package code; otherwise typed words take the first
// row shown, while a text of digits only (a scanned code nobody has) adds nothing.
DecisionEnter decidir_enter(Database &db, const QString &texto, bool hay_filas);

// "Cuaderno (A4 / Azul)" of a variant row, cart line or search row.
QString nombre_de(const Registro &renglon);

// The quantity of a variant in the whole cart, package lines included; 0 for no variant.
double cantidad_en_carrito(const Carrito &carrito, std::optional<qint64> variante_id);

// Before adding: the variant has no stock at all ("Sin stock").
std::optional<Aviso> revisar_sin_stock(const Fila &variante);
// Before adding `cantidad`: the cart would hold more than the variant's stock.
std::optional<Aviso> revisar_stock_suficiente(const Carrito &carrito, const Fila &variante,
                                             double cantidad);
// Adds `cantidad` of a variant: to its first line that is not a package line, or as a new line.
// Returns the cart position of the line that took it.
int sumar_variante(Carrito &carrito, const Fila &variante, double cantidad);

// A package judged against the cart: what enters, what is missing and the price factor.
struct PlanPaquete
{
    QString nombre;
    QList<std::pair<Fila, double>> entran; // article row, package quantity
    QStringList faltan;
    std::optional<double> factor;
};
PlanPaquete planear_paquete(Database &db, const Carrito &carrito, const Fila &paquete);
// The warning when nothing enters, and the question when some is missing.
Aviso aviso_nada_alcanza(const PlanPaquete &plan);
Aviso pregunta_faltan(const PlanPaquete &plan);
// Puts what enters into the cart: at a special price every article on a line of its own,
// otherwise as if each had been scanned.
void aplicar_paquete(Carrito &carrito, const PlanPaquete &plan);

// Re-prices a service line for its count; a service that no longer exists keeps its price.
void repreciar_servicio(Database &db, Registro &renglon);
// Adds `cantidad` of a service: to the service line of the same name, or a new line. Returns
// its cart position.
int sumar_servicio(Database &db, Carrito &carrito, const Fila &servicio, int cantidad);

// "＋" on a line: the refusal, or nothing after adding one unit of sale.
std::optional<Aviso> mas_uno(Database &db, Carrito &carrito, int posicion);
// "－" on a line: one unit less, the line leaves at zero. Returns the position to select
// afterwards, or -1 when the cart became empty.
int menos_uno(Database &db, Carrito &carrito, int posicion);

// What the cart is worth.
struct Totales
{
    double subtotal_lista = 0.0; // quantity × unit price, unrounded
    double suma = 0.0;           // the priced lines, unrounded
    double total = 0.0;          // the sum in whole pesos, halves up
    double ahorro = 0.0;         // list minus priced, never below zero
};
Totales totales(Database &db, const Carrito &carrito, double descuento = 0.0);
// The same with each line's amount and label as the pricer gives them, in the cart's order: what
// the cart table shows. A pricing failure is thrown, never replaced by list prices.
struct CarritoPreciado
{
    QList<SubtotalDeLinea> lineas;
    Totales totales;
};
CarritoPreciado preciar(Database &db, const Carrito &carrito, double descuento = 0.0);

// The branch strip: "Sucursal …  ·  address, locality  ·  Tel: …", only the parts present.
QString linea_sucursal(Database &db);

} // namespace caja_comun
