#pragma once
// The operations a shop phone sends in its tray: customers registered or corrected, articles
// created, received or corrected, and sales charged on the phone. Each handler runs inside the
// tray's one transaction and refuses with ErrorValidacion.

#include "red/movil.h"

#include <QList>

namespace movil {

inline const QStringList CAMPOS_CLIENTE{QStringLiteral("nombre"), QStringLiteral("telefono"),
                                        QStringLiteral("correo"), QStringLiteral("direccion")};
inline const QStringList CAMPOS_ARTICULO{
    QStringLiteral("nombre"),       QStringLiteral("marca"),        QStringLiteral("categoria"),
    QStringLiteral("precio_venta"), QStringLiteral("stock_minimo"), QStringLiteral("por_empaque"),
    QStringLiteral("talla"),        QStringLiteral("color"),        QStringLiteral("caduca")};

Hecho _cliente_nuevo(Database &db, const json &op, const QString &usuario, const QString &telefono);
Hecho _cliente_modificado(Database &db, const json &op, const QString &usuario,
                          const QString &telefono);
Hecho _producto_nuevo(Database &db, const json &op, const QString &usuario,
                      const QString &telefono);
Hecho _producto_entrada(Database &db, const json &op, const QString &usuario,
                        const QString &telefono);
Hecho _producto_modificado(Database &db, const json &op, const QString &usuario,
                           const QString &telefono);
Hecho _venta(Database &db, const json &op, const QString &usuario, const QString &telefono);

// Pieces of the sale.
std::optional<qint64> _ligar_cliente(Database &db, const json &ref, QStringList &avisos);
Registro _renglon_de_venta(Database &db, const json &r, QStringList &avisos);
double _cantidad_vendida(const json &valor, const QString &unidad, const QString &nombre);
QStringList _aviso_de_existencias(Database &db, const QList<Registro> &carrito);
double _dinero(const json &valor, const QString &que);
QDateTime _momento(const QString &texto);

// Fills the handler table with the six operations.
void _poner_aplicadores(std::map<QString, Aplicador> &tabla);

} // namespace movil
