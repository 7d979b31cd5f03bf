#pragma once
// The counter's shared records: the cart line (`renglon_del_carrito`), the cart (the list of
// them in sale order) and the held sale (`venta_en_espera`), with the payment methods. The
// checkout screen, the remote-register server and the phone sale build lines; the line pricer
// and the sale recorder read them.

#include "database/fila.h"
#include "nucleo/registro.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Methods paid in full at once.
inline const QStringList METODOS_PAGO_CONTADO{QStringLiteral("Efectivo"), QStringLiteral("Tarjeta"),
                                              QStringLiteral("Transferencia")};
// The payment dialog's list: the methods paid at once, then those that leave a balance
// ("Abonos", "Apartado", the store's METODOS_PAGO_SALDO_PENDIENTE), in that order.
inline const QStringList METODOS_PAGO{QStringLiteral("Efectivo"), QStringLiteral("Tarjeta"),
                                      QStringLiteral("Transferencia"), QStringLiteral("Abonos"),
                                      QStringLiteral("Apartado")};
// The walk-in customer: first entry of the customer box, name stored on sales without one.
inline const QString CLIENTE_MOSTRADOR = QStringLiteral("Cliente Mostrador");

using Carrito = QList<Registro>;

// A line of one variant (a `variante_con_producto` row or record): its ids, the product's name,
// the variant description, the quantity rounded to the product's unit, the effective prices,
// the category and the stock known now (infinite when the variant does not count stock).
Registro renglon_del_carrito(const Registro &variante, double cantidad);
Registro renglon_del_carrito(const Fila &variante, double cantidad);

// A line of a package sold at its special price: the article's line with its unit price times
// the package factor, rounded to cents, marked with the package's name.
Registro renglon_de_paquete(const Registro &articulo, double cantidad, double factor,
                            const QString &paquete);
Registro renglon_de_paquete(const Fila &articulo, double cantidad, double factor,
                            const QString &paquete);

// A service line: no variant, no product, no stock; `precio_unitario` is the price the caller
// looked up for the count (the service's price of one, or its volume price).
Registro renglon_de_servicio(const Registro &servicio, double cantidad, double precio_unitario);
Registro renglon_de_servicio(const Fila &servicio, double cantidad, double precio_unitario);

// The unit of a line; a line without one is sold by the piece.
QString unidad_de_renglon(const Registro &renglon);

// A held sale: the moment it was held (local time) and its cart, lines unchanged.
Registro venta_en_espera(const Carrito &carrito,
                         const QDateTime &hora = QDateTime::currentDateTime());
Carrito carrito_de(const Registro &espera);
