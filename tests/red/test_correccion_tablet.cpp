// A tablet correction that leaves a member out keeps what the shop has for it: each member left
// out in turn, on an article whose variant has a price of its own and on one that follows its
// product.
#include "comun/comun_ventas.h"
#include "nucleo/errores.h"
#include "red/inventario_remoto.h"

using nlohmann::json;

class CorreccionDesdeLaTablet : public ConTienda
{
protected:
    // Everything the correction reads, as the shop has it now.
    json leido(qint64 variante)
    {
        const auto v = db->obtener_variante(variante);
        const auto p = db->obtener_producto(v->entero(QStringLiteral("producto_id")));
        return json{{"nombre", a_std(p->texto(QStringLiteral("nombre")))},
                    {"costo", v->numero(QStringLiteral("precio_costo_efectivo"))},
                    {"precio", v->numero(QStringLiteral("precio_venta_efectivo"))},
                    {"minimo", v->numero(QStringLiteral("stock_minimo"))},
                    {"categoria", a_std(p->texto(QStringLiteral("categoria")))},
                    {"talla", a_std(v->texto(QStringLiteral("talla")))},
                    {"color", a_std(v->texto(QStringLiteral("color")))},
                    {"marca", a_std(p->texto(QStringLiteral("descripcion")))},
                    {"por_empaque", p->numero(QStringLiteral("por_empaque"))},
                    {"controla_stock", v->entero(QStringLiteral("controla_stock")) != 0}};
    }
};

TEST_F(CorreccionDesdeLaTablet, CadaMiembroQueNoLlegaConservaSuValor)
{
    const qint64 sigue = variante(producto(QStringLiteral("Cuaderno"), 25.0, 12.0, QStringLiteral("Papelería")), 40);
    const qint64 propia = variante(producto(QStringLiteral("Pluma"), 9.0, 4.0, QStringLiteral("Papelería")), 40);
    db->conn->ejecutar("UPDATE variantes SET precio_venta = 11.5, precio_costo = 5.25 WHERE id = ?", {propia});
    db->conn->commit();

    // Two complete sets of values, different in every member.
    const json antes = {{"nombre", "Artículo A"}, {"costo", 10.0},      {"precio", 20.5},
                        {"minimo", 3},            {"categoria", "Arte"}, {"talla", "Carta"},
                        {"color", "Azul"},        {"marca", "Norma"},    {"por_empaque", 12},
                        {"controla_stock", true}};
    const json nuevo = {{"nombre", "Artículo B"},   {"costo", 13.0},         {"precio", 27.75},
                        {"minimo", 5},              {"categoria", "Oficina"}, {"talla", "Oficio"},
                        {"color", "Rojo"},          {"marca", "Scribe"},      {"por_empaque", 24},
                        {"controla_stock", false}};
    for (const qint64 v : {sigue, propia}) {
        for (auto miembro = antes.begin(); miembro != antes.end(); ++miembro) {
            json completa = antes;
            completa["variante_id"] = v;
            inventario_remoto::actualizar(*db, completa, QStringLiteral("ana"), QStringLiteral("Tablet"));
            const json guardado = leido(v);

            json parcial = nuevo;
            parcial["variante_id"] = v;
            parcial.erase(miembro.key());
            inventario_remoto::actualizar(*db, parcial, QStringLiteral("ana"), QStringLiteral("Tablet"));
            const json ahora = leido(v);
            for (auto campo = nuevo.begin(); campo != nuevo.end(); ++campo) {
                // The stock control left out keeps the minimum that came too; turned off, it
                // clears the minimum (the store's rule for an article without stock).
                if (campo.key() == "minimo" && !ahora["controla_stock"].get<bool>())
                    continue;
                const json esperado = campo.key() == miembro.key() ? guardado[campo.key()] : nuevo[campo.key()];
                EXPECT_EQ(ahora[campo.key()], esperado)
                    << "falta " << miembro.key() << ", campo " << campo.key() << ", variante " << v;
            }
        }
    }
    // The variant with its own price kept it as its own; the other still follows its product.
    EXPECT_FALSE(db->obtener_variante(propia)->es_nulo(QStringLiteral("precio_venta")));
    EXPECT_TRUE(db->obtener_variante(sigue)->es_nulo(QStringLiteral("precio_venta")));
}

TEST_F(CorreccionDesdeLaTablet, UnaCorreccionSoloConElNombreNoTocaNadaMas)
{
    const qint64 v = variante(producto(QStringLiteral("Cuaderno"), 25.0, 12.0, QStringLiteral("Papelería")), 40);
    const json antes = leido(v);
    inventario_remoto::actualizar(*db, json{{"variante_id", v}, {"nombre", "Cuaderno rayado"}},
                                  QStringLiteral("ana"), QString());
    json esperado = antes;
    esperado["nombre"] = "Cuaderno rayado";
    EXPECT_EQ(leido(v), esperado);
    // Sent empty, the name is still refused.
    EXPECT_THROW(inventario_remoto::actualizar(*db, json{{"variante_id", v}, {"nombre", "  "}},
                                               QStringLiteral("ana"), QString()),
                 ErrorValidacion);
}
