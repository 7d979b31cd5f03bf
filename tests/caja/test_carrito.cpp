// The cart line and the held sale as the counter builds them, and how the pricer reads them.
#include "caja/carrito.h"
#include "comun/comun_precios.h"
#include "nucleo/numeros.h"

#include <cmath>

TEST(MetodosDePago, Orden)
{
    EXPECT_EQ(METODOS_PAGO_CONTADO, (QStringList{"Efectivo", "Tarjeta", "Transferencia"}));
    // Comparing whole lists fixes the order too. The first three entries must stay the same as
    // METODOS_PAGO_CONTADO, with the two extra ones after them.
    EXPECT_EQ(METODOS_PAGO,
              (QStringList{"Efectivo", "Tarjeta", "Transferencia", "Abonos", "Apartado"}));
    EXPECT_EQ(CLIENTE_MOSTRADOR, QStringLiteral("Cliente Mostrador"));
}

class Carritos : public ConPrecios
{
protected:
    // The variant as the counter reads it: every column plus the product's fields.
    Fila variante_con_producto(qint64 variante_id)
    {
        // COALESCE takes the variant's own price or cost and falls back to the product's when it
        // is NULL. Since v.* already brings columns named precio_venta and precio_costo, the
        // results need their own _efectivo names. The query result is dereferenced unchecked, so
        // the id has to belong to an existing variant whose product exists.
        return *db->conn->uno(
            "SELECT v.*, p.nombre AS nombre_producto, p.categoria, p.unidad_venta, p.por_empaque, "
            "COALESCE(v.precio_venta, p.precio_venta) AS precio_venta_efectivo, "
            "COALESCE(v.precio_costo, p.precio_costo) AS precio_costo_efectivo "
            "FROM variantes v JOIN productos p ON p.id = v.producto_id WHERE v.id = ?",
            {variante_id});
    }
};

TEST_F(Carritos, RenglonDeVariante)
{
    const qint64 p = producto(QStringLiteral("Cuaderno"), QStringLiteral("Cuadernos"), 25, 12);
    // The variant sets its own price, 27.5, which has to win over the product's 25, while the cost
    // expected below is the product's 12.
    const qint64 v = variante(p, QStringLiteral("7501"), 27.5, 1, 4, 1, QStringLiteral("Azul"));
    const Registro r = renglon_del_carrito(variante_con_producto(v), 1);
    EXPECT_EQ(entero_de(r, "variante_id"), v);
    EXPECT_EQ(entero_de(r, "producto_id"), p);
    EXPECT_EQ(texto_de(r, "nombre"), QStringLiteral("Cuaderno"));
    EXPECT_EQ(texto_de(r, "variante_desc"), QStringLiteral("Azul"));
    EXPECT_EQ(texto_de(r, "unidad"), QStringLiteral("pieza"));
    EXPECT_DOUBLE_EQ(numero_de(r, "precio_unitario"), 27.5);
    EXPECT_DOUBLE_EQ(numero_de(r, "costo_unitario"), 12);
    EXPECT_EQ(texto_de(r, "categoria"), QStringLiteral("Cuadernos"));
    EXPECT_DOUBLE_EQ(numero_de(r, "stock_disponible"), 4);
    // An ordinary line lacks these two keys altogether instead of holding them as false, so code
    // can tell the kinds of line apart by the presence of the key.
    EXPECT_FALSE(r.contains("precio_de_paquete"));
    EXPECT_FALSE(r.contains("es_servicio"));
    // The keys in the order the recorder and the lists know them.
    QStringList claves;
    for (auto it = r.begin(); it != r.end(); ++it)
        claves << de_std(it.key());
    // The expected order is not alphabetical, so this also holds Registro to keeping its keys as
    // they were inserted. A key added to the line, dropped or moved makes the comparison fail.
    EXPECT_EQ(claves, (QStringList{"variante_id", "producto_id", "nombre", "variante_desc",
                                   "cantidad", "unidad", "precio_unitario", "costo_unitario",
                                   "categoria", "stock_disponible"}));
}

TEST_F(Carritos, SinDescripcionNiCategoriaNiControlDeStock)
{
    // The unit is saved with capitals and blanks around it on purpose; the line must carry it
    // trimmed and in lower case, as "metro".
    const qint64 p = producto(QStringLiteral("Listón"), QString(), 8, 3, QStringLiteral(" Metro "));
    const qint64 v = variante(p, QString(), {}, 1, 0, 0);
    const Registro r = renglon_del_carrito(variante_con_producto(v), 1.5);
    EXPECT_EQ(texto_de(r, "variante_desc"), QStringLiteral(""));
    // A missing category stays in the line as a JSON null, whereas a missing description becomes
    // an empty text.
    EXPECT_TRUE(r["categoria"].is_null());
    EXPECT_EQ(texto_de(r, "unidad"), QStringLiteral("metro"));
    // Without stock control the line does not show the stored 0 but infinity, so no quantity
    // compared with it can exceed the stock.
    EXPECT_TRUE(std::isinf(numero_de(r, "stock_disponible")));
}

TEST_F(Carritos, LaCantidadSeRedondeaASuUnidad)
{
    struct C
    {
        const char *unidad;
        double cantidad, esperada;
    };
    // Pieces and boxes go to whole numbers, metres and litres to two decimals, kilos to three.
    // Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and 0.125 gives 0.12. 2.675
    // gives 2.67 because the nearest double lies slightly below the half.
    const C casos[] = {
        {"pieza", 2.5, 2},         {"pieza", 3.5, 4},        {"metro", 2.675, 2.67},
        {"metro", 0.1 + 0.2, 0.3}, {"kilo", 0.1 + 0.2, 0.3}, {"kilo", 1.2344, 1.234},
        {"litro", 0.125, 0.12},    {"caja", 1.7, 2},
    };
    for (const C &c : casos) {
        SCOPED_TRACE(std::string(c.unidad) + " " + std::to_string(c.cantidad));
        const qint64 p = producto(QStringLiteral("Art"), QStringLiteral("Varios"), 10, 0,
                                  QString::fromLatin1(c.unidad));
        const Registro r = renglon_del_carrito(variante_con_producto(variante(p)), c.cantidad);
        // The comparison is exact on purpose. EXPECT_DOUBLE_EQ tolerates a few units in the last
        // place and would accept 0.1 + 0.2 unrounded as 0.3.
        EXPECT_EQ(numero_de(r, "cantidad"), c.esperada);
    }
}

TEST_F(Carritos, RenglonDePaqueteASuPrecio)
{
    // A package of 90 whose articles cost 120 enters at 0.75 of each price, rounded to cents.
    const qint64 p = producto(QStringLiteral("Colores"), QStringLiteral("Arte"), 10.99, 5);
    const qint64 v = variante(p);
    // The promotion runs on the package's own product, so the checks below show that the package
    // line passes it by, not that there was none to apply.
    promocion({QStringLiteral("2X1"), p});
    const Registro r =
        renglon_de_paquete(variante_con_producto(v), 4, 90.0 / 120.0, QStringLiteral("Lista 1"));
    // 10.99 × 0.75 is 8.2425, which goes to 8.24. The factor touches only the price: the cost
    // stays at the full 5.
    EXPECT_DOUBLE_EQ(numero_de(r, "precio_unitario"), 8.24);
    EXPECT_DOUBLE_EQ(numero_de(r, "costo_unitario"), 5);
    EXPECT_TRUE(bandera_de(r, "precio_de_paquete"));
    EXPECT_EQ(texto_de(r, "paquete"), QStringLiteral("Lista 1"));
    // The pricer charges it quantity × unit price, whatever runs on its product.
    const SubtotalDeLinea s = db->subtotal_de_renglon(r, 10);
    EXPECT_DOUBLE_EQ(s.subtotal, 4 * 8.24);
    EXPECT_FALSE(s.etiqueta);
    // The same article loose gets the 2x1.
    const SubtotalDeLinea suelto =
        db->subtotal_de_renglon(renglon_del_carrito(variante_con_producto(v), 4));
    // Of four pieces two are paid, at the full 10.99 each and not at the package price.
    EXPECT_DOUBLE_EQ(suelto.subtotal, 2 * 10.99);
    EXPECT_EQ(suelto.etiqueta, QStringLiteral("Promoción 2x1"));
}

TEST_F(Carritos, RenglonDeServicio)
{
    // The range lowers the price from 1.5 to 1.0 starting at 50 copies, so the 60 used below fall
    // inside it.
    const qint64 id =
        db->agregar_servicio(QStringLiteral("Copia"), 1.5, false, QList<RangoDado>{{50, 1.0}});
    // This promotion names no product. If it reached the service line, the 60.00 expected below
    // would come out as 30.00.
    promocion({QStringLiteral("PORCENTAJE_DIA"), std::nullopt, 50.0});
    const Fila servicio = *db->obtener_servicio(id);
    // The price for the quantity is worked out first and handed in, so both calls must be given
    // the same 60.
    const Registro r = renglon_de_servicio(servicio, 60, db->precio_de_servicio(id, 60));
    EXPECT_TRUE(r["variante_id"].is_null());
    EXPECT_TRUE(r["producto_id"].is_null());
    EXPECT_TRUE(r["categoria"].is_null());
    EXPECT_FALSE(r.contains("unidad"));
    EXPECT_FALSE(r.contains("variante_desc"));
    EXPECT_EQ(texto_de(r, "nombre"), QStringLiteral("Copia"));
    EXPECT_DOUBLE_EQ(numero_de(r, "precio_unitario"), 1.0);
    EXPECT_DOUBLE_EQ(numero_de(r, "costo_unitario"), 0.0);
    EXPECT_TRUE(bandera_de(r, "es_servicio"));
    EXPECT_EQ(entero_de(r, "servicio_id"), id);
    EXPECT_TRUE(std::isinf(numero_de(r, "stock_disponible")));
    // The line has no "unidad" key, and the reader of units answers with pieces in that case.
    EXPECT_EQ(unidad_de_renglon(r), QStringLiteral("pieza"));
    // No promotion reaches a service line; only the customer's discount.
    EXPECT_DOUBLE_EQ(db->subtotal_de_renglon(r).subtotal, 60.0);
    const SubtotalDeLinea con_cliente = db->subtotal_de_renglon(r, 10);
    // 60 copies at 1.0 less 10 percent leave 54.
    EXPECT_DOUBLE_EQ(con_cliente.subtotal, 54.0);
    EXPECT_EQ(con_cliente.etiqueta, QStringLiteral("Descuento cliente (10%)"));
}

TEST_F(Carritos, VentaEnEsperaGuardaLasLineasTalCual)
{
    const qint64 p = producto(QStringLiteral("Goma"), QStringLiteral("Escritura"), 4);
    Carrito carrito{renglon_del_carrito(variante_con_producto(variante(p)), 2)};
    // A key that the cart builder does not write shows that holding a sale copies the whole line
    // and not just a list of known fields.
    carrito[0]["extra"] = "se queda";
    // A fixed moment makes the stored text predictable, with its one-digit month, day, hour and
    // seconds padded by zeros.
    const QDateTime hora(QDate(2026, 10, 1), QTime(9, 30, 5));
    const Registro espera = venta_en_espera(carrito, hora);
    EXPECT_EQ(texto_de(espera, "hora"), QStringLiteral("2026-10-01 09:30:05"));
    EXPECT_EQ(espera.size(), 2u);
    const Carrito de_vuelta = carrito_de(espera);
    ASSERT_EQ(de_vuelta.size(), 1);
    // Whole lines are compared, so the extra key and every value have to survive the round trip.
    EXPECT_EQ(de_vuelta[0], carrito[0]);
    // A held record without any lines gives an empty cart instead of failing.
    EXPECT_TRUE(carrito_de(Registro::object()).isEmpty());
}
