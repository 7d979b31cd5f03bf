#pragma once
// The sample shop loaded on a first run: a small stationery catalogue with its suppliers,
// customers, copy and print services with volume prices, and school-list packages. Each list is a
// JSON array of records keyed as the loader reads them; Database::cargar_bd_ejemplo writes them.

#include "nucleo/registro.h"

#include <QString>
#include <QVariant>

namespace datos_ejemplo {

// {nombre, contacto, telefono, correo, direccion, notas}
const Registro &PROVEEDORES_EJEMPLO();
// {nombre, descripcion, categoria, tipo_producto, precio_costo, precio_venta, proveedor_nombre,
//  unidad_venta, por_empaque, variantes: [{talla, color, codigo, stock, stock_minimo}]}
const Registro &PRODUCTOS_EJEMPLO();
// {nombre, telefono, correo, direccion, descuento}
const Registro &CLIENTES_EJEMPLO();
// {nombre, costo[, volumen: [[desde, precio], …]]}
const Registro &SERVICIOS_EJEMPLO();
// {nombre, codigo, precio_especial (null: the sum of its articles), articulos: [[codigo,
// cantidad]]}
const Registro &PAQUETES_EJEMPLO();

// One product record with its single variant. `unidad` empty means "pieza"; `por_empaque` and
// `color` null (QVariant()) when not given.
Registro _producto(const QString &nombre, const QString &descripcion, const QString &categoria,
                   const QString &tipo, double costo, double venta, const QString &proveedor,
                   const QString &codigo, double stock, double minimo,
                   const QString &unidad = QString(), const QVariant &por_empaque = QVariant(),
                   const QVariant &color = QVariant());

// Code of sample item `n`: "20", `n` in ten digits, then the EAN-13 check digit. Prefix 20 is the
// range left for codes assigned inside a store, so no real product's barcode collides.
QString _codigo(qint64 n);

} // namespace datos_ejemplo
