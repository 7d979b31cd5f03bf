/*
 * Tests how products, variants, categories and searches behave by calling the database class and
 * then reading back rows, audit entries and the transaction state. The fixtures build on
 * ConCatalogo, which supplies the open `db`, the `ruta` through which a second Database reaches
 * the same data, and helpers that create articles and the history naming them. Rule violations
 * come back as ErrorValidacion and are compared by sentence, while uniqueness failures come from
 * the database as ErrorBaseDatos and are caught separately. A write made straight on `db->conn`
 * leaves a transaction open, so tests commit or roll back before relying on the next call. Tests
 * of phone operations swap `db->conn` for a wrapper and must put the real connection back before
 * they check the result.
 */
#include "comun/comun_catalogo.h"
#include "comun/conexion_diferida.h"
#include "comun/espera_del_candado.h"

#include <future>
#include <sqlite3.h>
#include <thread>

namespace {

// Runs `f` and gives the sentence of the validation error it raised ("" when it raised none).
template <typename F> QString frase_de(F &&f)
{
    // Validation errors are the only ones caught. A database error passes through and fails the
    // test, so a uniqueness failure cannot be taken for a refusal.
    try {
        f();
    } catch (const ErrorValidacion &e) {
        return e.mensaje();
    }
    return QString();
}

// Collects one text column in the order of the rows and keeps duplicates, so comparing the list
// checks content, count and order at once. The default column is the one variant searches return;
// product searches need "nombre" instead.
QStringList nombres(const Filas &filas, const char *columna = "nombre_producto")
{
    QStringList r;
    for (const Fila &f : filas)
        r << f.texto(QString::fromLatin1(columna));
    return r;
}

Registro variante(std::initializer_list<std::pair<const char *, Registro>> campos)
{
    // Starting from object() makes variante({}) a record without fields, which the tests use for a
    // variant with neither talla nor color. A field left out stays absent, so the store's own
    // defaults are exercised.
    Registro r = Registro::object();
    for (const auto &[k, v] : campos)
        r[k] = v;
    return r;
}

// A connection whose commit does nothing, as the phone operations put in place of `conn` so
// that the whole operation commits once.
class ConexionDeOperacion : public Conexion
{
public:
    // Built on the core of the real connection, so writes made through this object belong to the
    // same transaction that `real` reports and can roll back.
    explicit ConexionDeOperacion(const Conexion &real) : Conexion(nucleo_de(real)) {}
    // Methods that commit at their end leave their writes pending here, until the holder of the
    // real connection commits or rolls back.
    void commit() override {}
};

} // namespace

// Adds nothing to ConCatalogo. It gives these tests a suite of their own, apart from
// BusquedaRapida, which needs extra helpers.
class Catalogo : public ConCatalogo
{
};

TEST_F(Catalogo, ProductoConVariantesGuardaLosDatosNormalizados)
{
    // The three variants cover the three stock modes: counted with alert, not counted at all, and
    // counted without alert. Texts carry stray spaces, and the date comes without separators, to
    // show what is normalized before storing.
    const qint64 p = db->agregar_producto_con_variantes(
        "  Cuaderno profesional  ", "Scribe", "Cuadernos y libretas", 18.5, 32, "Papelera",
        {variante({{"color", " Azul "},
                   {"codigo", "7501"},
                   {"stock", 4},
                   {"stock_minimo", 2},
                   {"caducidad", "20261005"}}),
         variante({{"color", "Rojo"},
                   {"codigo", ""},
                   {"controla_stock", 0},
                   {"stock", 12},
                   {"stock_minimo", 3},
                   {"precio_venta", 35.0}}),
         variante({{"color", "Verde"}, {"alerta_stock", false}, {"stock", 1.5}})},
        "Papelería", std::nullopt, "", " 14111514 ", "kilo", 0.0);

    const auto prod = db->obtener_producto(p);
    ASSERT_TRUE(prod);
    EXPECT_EQ(prod->texto("nombre"), "Cuaderno profesional");
    EXPECT_EQ(prod->texto("unidad_venta"), "kilo");
    // A package size of 0.0 is stored as NULL, the same as having none. The empty key below
    // follows the same rule, while the padded one is only trimmed.
    EXPECT_TRUE(prod->es_nulo("por_empaque"));
    EXPECT_TRUE(prod->es_nulo("clave_prod_serv"));
    EXPECT_EQ(prod->texto("clave_unidad"), "14111514");
    EXPECT_EQ(prod->entero("activo"), 1);
    EXPECT_EQ(prod->entero("es_ejemplo"), 0);

    const Filas vs = db->listar_variantes_producto(p);
    ASSERT_EQ(vs.size(), 3);
    EXPECT_EQ(nombres(vs, "color"), (QStringList{"Azul", "Rojo", "Verde"}));
    EXPECT_EQ(vs[0].texto("codigo"), "7501");
    // The compact form "20261005" is accepted and stored in ISO form.
    EXPECT_EQ(vs[0].texto("caducidad"), "2026-10-05");
    EXPECT_EQ(vs[0].entero("alerta_stock"), 1);
    // Without stock control nothing is counted, whatever was passed.
    EXPECT_TRUE(vs[1].es_nulo("codigo"));
    EXPECT_EQ(vs[1].numero("stock"), 0);
    EXPECT_EQ(vs[1].numero("stock_minimo"), 0);
    // The alert was not passed for this variant, yet it is stored as off because it depends on the
    // stock being counted.
    EXPECT_EQ(vs[1].entero("alerta_stock"), 0);
    EXPECT_EQ(vs[1].numero("precio_venta"), 35.0);
    // Counted without alert keeps its stock; a missing minimum counts as 0.
    EXPECT_EQ(vs[2].numero("stock"), 1.5);
    EXPECT_EQ(vs[2].numero("stock_minimo"), 0);
    EXPECT_EQ(vs[2].entero("controla_stock"), 1);
    EXPECT_EQ(vs[2].entero("alerta_stock"), 0);
    // NULL means the variant has no price of its own and is sold at its product's price.
    EXPECT_TRUE(vs[2].es_nulo("precio_venta"));
    // Creating a product leaves no audit entry, unlike editing or deleting one.
    EXPECT_EQ(contar("auditoria"), 0);
    // The method must have committed by itself. An open transaction here would hold the write lock
    // against other connections.
    EXPECT_FALSE(db->conn->en_transaccion());
}

TEST_F(Catalogo, ProductoConVariantesRechazaSinDejarNada)
{
    // A valid variant placed before a bad one shows that the whole call is refused, not just the
    // part that fails.
    const Registro buena = variante({{"color", "Azul"}});
    struct Caso
    {
        QString nombre;
        double costo, venta;
        QList<Registro> variantes;
        QString frase;
    };
    // One rule is broken per case. Pairs are compared after trimming, so "Azul" and " Azul " clash
    // although their codes differ. A variant without fields and one with talla "" and color of two
    // spaces also clash, since both amount to having no pair.
    const QList<Caso> casos = {
        {"   ", 1, 2, {buena}, "El nombre del producto es obligatorio."},
        {"Lápiz", -1, 2, {buena}, "Los precios no pueden ser negativos."},
        {"Lápiz", 1, -0.01, {buena}, "Los precios no pueden ser negativos."},
        {"Lápiz", 1, 2, {}, "Agrega al menos una talla/color."},
        {"Lápiz", 1, 2, {variante({{"stock", -1}})}, "El stock no puede ser negativo."},
        {"Lápiz", 1, 2, {variante({{"stock_minimo", -2}})}, "El stock no puede ser negativo."},
        {"Lápiz",
         1,
         2,
         {buena, variante({{"color", " Azul "}, {"codigo", "X"}})},
         "Hay dos tallas/colores repetidos en la lista."},
        {"Lápiz",
         1,
         2,
         {variante({}), variante({{"talla", ""}, {"color", "  "}})},
         "Hay dos tallas/colores repetidos en la lista."},
        {"Lápiz",
         1,
         2,
         {buena, variante({{"color", "Rojo"}, {"caducidad", "05/10/2026"}})},
         "La fecha de caducidad no es válida: 05/10/2026"},
    };
    for (const Caso &c : casos) {
        EXPECT_EQ(frase_de([&] {
                      db->agregar_producto_con_variantes(c.nombre, "", "Escritura", c.costo,
                                                         c.venta, "", c.variantes);
                  }),
                  c.frase);
        // The cases share one database, so the counts are checked after each refusal. A row left
        // by one case would otherwise be blamed on a later one.
        EXPECT_EQ(contar("productos"), 0) << c.frase.toStdString();
        EXPECT_EQ(contar("variantes"), 0);
        EXPECT_FALSE(db->conn->en_transaccion());
    }
}

TEST_F(Catalogo, CodigoRepetidoEsLaFallaDeUnicidadYNoDejaProducto)
{
    // Takes code 111, which the second attempt below will run into.
    articulo("Goma", variante({{"codigo", "111"}}));
    try {
        // The two colors differ, so the check for repeated pairs lets the list through. The
        // repeated code 222 is found by the database instead, when the second variant is inserted.
        db->agregar_producto_con_variantes("Lápiz", "", "Escritura", 1, 2, "",
                                           {variante({{"color", "Azul"}, {"codigo", "222"}}),
                                            variante({{"color", "Rojo"}, {"codigo", "222"}})});
        // Without this line the test would pass silently if no exception were raised.
        FAIL() << "se esperaba la falla de unicidad";
    } catch (const ErrorBaseDatos &e) {
        EXPECT_TRUE(e.es_unicidad());
    }
    try {
        // Here the clash is with a row stored earlier, not with another entry of the same list.
        db->agregar_producto_con_variantes("Regla", "", "Escritura", 1, 2, "",
                                           {variante({{"codigo", "111"}})});
        FAIL() << "se esperaba la falla de unicidad";
    } catch (const ErrorBaseDatos &e) {
        EXPECT_TRUE(e.es_unicidad());
    }
    // Goma is the only product left: the product rows of both failed calls were undone together
    // with their variants.
    EXPECT_EQ(contar("productos"), 1);
    EXPECT_EQ(contar("variantes"), 1);
    EXPECT_FALSE(db->conn->en_transaccion());
}

TEST_F(Catalogo, AgregarProductoSinVariantes)
{
    // Name and cost are both wrong here, and the sentence is about the price, so prices are
    // checked before the name.
    EXPECT_EQ(frase_de([&] { db->agregar_producto("", "", "", -1, 0, ""); }),
              "Los precios no pueden ser negativos.");
    // Zero is an accepted price, so this call gets as far as the name, where a lone space counts
    // as empty.
    EXPECT_EQ(frase_de([&] { db->agregar_producto(" ", "", "", 0, 0, ""); }),
              "El nombre del producto es obligatorio.");
    // The `true` marks the product as an example, which is read back below as es_ejemplo 1.
    const qint64 p = db->agregar_producto(" Tijeras ", "Barrilito", "Oficina y archivo", 12, 25, "",
                                          "", std::nullopt, true, "", "", "metro", 100.0);
    const auto f = db->obtener_producto(p);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->texto("nombre"), "Tijeras");
    EXPECT_EQ(f->entero("es_ejemplo"), 1);
    EXPECT_EQ(f->texto("unidad_venta"), "metro");
    EXPECT_EQ(f->numero("por_empaque"), 100.0);
    EXPECT_FALSE(db->producto_tiene_variantes(p));
    EXPECT_FALSE(db->producto_tiene_variantes(p, false));
    const qint64 v = db->agregar_variante(p, "", "Negro", "T1", 3, 1);
    EXPECT_TRUE(db->producto_tiene_variantes(p));
    // Nothing in the history names this variant, so its row is deleted rather than deactivated and
    // the product is back to having none.
    db->eliminar_variante(v);
    EXPECT_FALSE(db->producto_tiene_variantes(p, false));
}

TEST_F(Catalogo, EditarProductoAuditaConLosImportes)
{
    const qint64 p = producto_de(articulo("Cuaderno"));
    EXPECT_EQ(frase_de([&] { db->editar_producto(p, "", "", "", -5, 10, ""); }),
              "Los precios no pueden ser negativos.");
    EXPECT_EQ(frase_de([&] { db->editar_producto(p, "  ", "", "", 5, 10, ""); }),
              "El nombre del producto es obligatorio.");
    // p + 99 is a number no product has. The sentence is the same one a deleted product gets.
    EXPECT_EQ(frase_de([&] { db->editar_producto(p + 99, "Otro", "", "", 5, 10, "", "", "ana"); }),
              "El producto seleccionado no existe.");
    // Refused edits must not appear in the audit, including the one that named an employee.
    EXPECT_EQ(contar("auditoria"), 0);

    db->editar_producto(p, " Cuaderno Scribe ", "Scribe", "Cuadernos y libretas", 1234.5, 2000,
                        "Papelera", "Escolar", "ana", std::nullopt, "", "", "litro", 0.0);
    const auto f = db->obtener_producto(p);
    EXPECT_EQ(f->texto("nombre"), "Cuaderno Scribe");
    EXPECT_EQ(f->texto("tipo_producto"), "Escolar");
    EXPECT_EQ(f->texto("unidad_venta"), "litro");
    // Editing rewrites the data fields but does not touch whether the product is active.
    EXPECT_EQ(f->entero("activo"), 1);
    const Filas a = db->listar_auditoria();
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].texto("accion"), "EDITAR_PRODUCTO");
    EXPECT_EQ(a[0].texto("entidad"), "producto");
    EXPECT_EQ(a[0].entero("entidad_id"), p);
    EXPECT_EQ(a[0].texto("empleado_usuario"), "ana");
    // The detail uses the new, trimmed name and writes amounts with a thousands comma and two
    // decimals, so 1234.5 becomes $1,234.50.
    EXPECT_EQ(a[0].texto("detalle"), "Editó 'Cuaderno Scribe' (costo $1,234.50, venta $2,000.00)");
}

TEST_F(Catalogo, AgregarVarianteRevisaEnOrden)
{
    const qint64 v1 = articulo("Cuaderno", variante({{"color", "Azul"}}));
    const qint64 p = producto_de(v1);
    const qint64 inactivo = db->agregar_producto("Viejo", "", "", 0, 0, "");
    // Deactivated with a direct statement because eliminar_producto would delete a product that
    // nothing names, and the case needs an inactive row that still exists.
    db->conn->ejecutar("UPDATE productos SET activo = 0 WHERE id = ?", {inactivo});
    // Closes the transaction the update opened, so the check after the loop sees only what
    // agregar_variante leaves behind.
    db->conn->commit();

    struct Caso
    {
        qint64 producto;
        QString color;
        std::optional<double> stock, minimo;
        bool controla;
        QString frase;
    };
    // With stock control on, a missing stock or minimum is refused with the same sentence as a
    // negative one. An inactive product is treated like one that does not exist, and the pair is
    // compared after trimming.
    const QList<Caso> casos = {
        {p, "Rojo", std::nullopt, 1, true, "El stock no puede ser negativo."},
        {p, "Rojo", -1, 1, true, "El stock no puede ser negativo."},
        {p, "Rojo", 1, std::nullopt, true, "El stock mínimo no puede ser negativo."},
        {p, "Rojo", 1, -1, true, "El stock mínimo no puede ser negativo."},
        {p + 50, "Rojo", 1, 1, true, "El producto seleccionado no existe."},
        {inactivo, "Rojo", 1, 1, true, "El producto seleccionado no existe."},
        {p, " Azul ", 1, 1, true, "Ya existe una variante con esa talla/color para este producto."},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(frase_de([&] {
                      db->agregar_variante(c.producto, "", c.color, "", c.stock, c.minimo,
                                           std::nullopt, std::nullopt, false, c.controla);
                  }),
                  c.frase);
    // Just the variant created with the article remains, so none of the refused calls inserted a
    // row.
    EXPECT_EQ(contar("variantes"), 1);
    EXPECT_FALSE(db->conn->en_transaccion());

    // Without stock control a missing stock is not a refusal: it becomes 0.
    const qint64 v2 = db->agregar_variante(p, "", "Rojo", "  ", std::nullopt, std::nullopt, 30.0,
                                           std::nullopt, false, false, true);
    const auto f = db->obtener_variante(v2);
    // A code made only of spaces is stored as NULL, so several variants without code do not clash
    // with each other.
    EXPECT_TRUE(f->es_nulo("codigo"));
    EXPECT_EQ(f->numero("stock"), 0);
    EXPECT_EQ(f->entero("alerta_stock"), 0);
    // Each effective price is resolved on its own. The sale price is the variant's 30, while the
    // cost, which was left out, falls back to the product's 10.
    EXPECT_EQ(f->numero("precio_venta_efectivo"), 30.0);
    EXPECT_EQ(f->numero("precio_costo_efectivo"), 10.0);
}

TEST_F(Catalogo, ParesDeVariantesContraActivasEInactivas)
{
    const qint64 p =
        producto_de(articulo("Hoja", variante({{"talla", "Carta"}, {"color", "Blanco"}})));
    // A variant with neither talla nor color, stored with NULL in both columns.
    const qint64 sin_par = db->agregar_variante(p, "", "", "", 1, 1);
    // Null counts as equal to null for the store's own test...
    EXPECT_EQ(frase_de([&] { db->agregar_variante(p, "  ", "", "", 1, 1); }),
              "Ya existe una variante con esa talla/color para este producto.");
    // ...but once the first one is deactivated the database does not object to nulls,
    db->conn->ejecutar("UPDATE variantes SET activo = 0 WHERE id = ?", {sin_par});
    // Committed so that the next call starts without an open transaction and finds the row already
    // inactive.
    db->conn->commit();
    // SQLite treats NULLs in a unique index as different from one another, so the inactive row
    // with two NULLs does not block a new one.
    EXPECT_NO_THROW(db->agregar_variante(p, "", "", "", 1, 1));
    // while a pair of two values is still held by the inactive variant's unique index.
    const qint64 carta =
        db->conn->escalar("SELECT id FROM variantes WHERE talla = 'Carta'").toLongLong();
    db->conn->ejecutar("UPDATE variantes SET activo = 0 WHERE id = ?", {carta});
    db->conn->commit();
    try {
        // The store's own check looks at active variants and finds none with this pair, so the
        // refusal arrives as a database error and not as a sentence for the user.
        db->agregar_variante(p, "Carta", "Blanco", "", 1, 1);
        FAIL() << "se esperaba la falla de unicidad";
    } catch (const ErrorBaseDatos &e) {
        EXPECT_TRUE(e.es_unicidad());
    }
    EXPECT_FALSE(db->conn->en_transaccion());
}

TEST_F(Catalogo, EditarVarianteReescribeYAudita)
{
    // The variant's own prices, 40 and 25, differ from the product's 32 and 18, so the effective
    // prices later show which of the two was used.
    const qint64 v = articulo(
        "Cuaderno",
        variante(
            {{"color", "Azul"}, {"codigo", "750"}, {"precio_venta", 40}, {"precio_costo", 25}}),
        32, "Cuadernos y libretas", 18);
    // Holds the color and the code that the failing edits of `v` try to take.
    const qint64 otra = db->agregar_variante(producto_de(v), "", "Rojo", "751", 1, 1);

    EXPECT_EQ(frase_de([&] { db->editar_variante(v + 99, "", "Azul", "", 1, 1); }),
              "Esa variante ya no existe.");
    EXPECT_EQ(frase_de([&] { db->editar_variante(v, "", "Rojo", "", 1, 1); }),
              "Ya existe una variante con esa talla/color para este producto.");
    EXPECT_EQ(frase_de([&] { db->editar_variante(v, "", "Azul", "", -1, 1); }),
              "El stock no puede ser negativo.");
    try {
        // The pair is unchanged and valid, so this edit passes the checks and fails only in the
        // database, on the code that `otra` holds.
        db->editar_variante(v, "", "Azul", "751", 4, 1, std::nullopt, std::nullopt, "ana");
        FAIL() << "se esperaba la falla de unicidad";
    } catch (const ErrorBaseDatos &e) {
        EXPECT_TRUE(e.es_unicidad());
    }
    // The failed edit left the old code in place and no audit entry, although it named an
    // employee.
    EXPECT_EQ(db->obtener_variante(v)->texto("codigo"), "750");
    EXPECT_EQ(contar("auditoria"), 0);

    // Own prices left out: the variant takes its product's prices again.
    db->editar_variante(v, "", " Azul marino ", "750", 4, 3, std::nullopt, std::nullopt, "ana");
    auto f = db->obtener_variante(v);
    EXPECT_EQ(f->texto("color"), "Azul marino");
    EXPECT_TRUE(f->es_nulo("precio_venta"));
    // Both effective prices now come from the product, because the edit stored no prices for the
    // variant.
    EXPECT_EQ(f->numero("precio_venta_efectivo"), 32.0);
    EXPECT_EQ(f->numero("precio_costo_efectivo"), 18.0);
    EXPECT_EQ(f->texto("nombre_producto"), "Cuaderno");
    EXPECT_EQ(f->texto("categoria"), "Cuadernos y libretas");

    // The last two arguments turn stock control off and ask for the alert. Control wins: the 2.5
    // is stored as 0 and the alert as off.
    db->editar_variante(otra, "", "", "", 2.5, 1, 12.0, std::nullopt, "luis", false, true);
    f = db->obtener_variante(otra);
    EXPECT_TRUE(f->es_nulo("color"));
    EXPECT_TRUE(f->es_nulo("codigo"));
    EXPECT_EQ(f->numero("stock"), 0);
    EXPECT_EQ(f->entero("controla_stock"), 0);
    EXPECT_EQ(f->entero("alerta_stock"), 0);
    EXPECT_EQ(f->numero("precio_venta_efectivo"), 12.0);

    const Filas a = db->listar_auditoria();
    // The list has the newest entry first, so a[0] is the edit of `otra` and a[1] the earlier edit
    // of `v`.
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a[1].texto("accion"), "EDITAR_VARIANTE");
    EXPECT_EQ(a[1].texto("entidad"), "variante");
    EXPECT_EQ(a[1].entero("entidad_id"), v);
    // The pair appears in brackets only when there is one. The edit of `otra` has neither pair nor
    // code, so its detail drops the brackets and says "sin código".
    EXPECT_EQ(a[1].texto("detalle"), "Editó 'Cuaderno' (Azul marino): código 750, stock 4");
    EXPECT_EQ(a[0].texto("detalle"), "Editó 'Cuaderno': código sin código, stock 0");
}

TEST_F(Catalogo, EliminarProductoConservaLoQueLaHistoriaNombra)
{
    // A row in one of these tables that names a variant counts as history, and the product must
    // then be kept as inactive instead of deleted.
    const QStringList tablas = {"venta_detalle",  "movimientos_inventario", "devolucion_detalle",
                                "compra_detalle", "paquete_detalle",        "lista_compra_detalle"};
    for (const QString &tabla : tablas) {
        const qint64 v = articulo("Con " + tabla, variante({{"color", "Azul"}}));
        // A second variant that nothing names shows that the decision is taken for the product as
        // a whole.
        const qint64 limpia = db->agregar_variante(producto_de(v), "", "Rojo", "", 1, 1);
        nombrar_en(tabla, v);
        db->eliminar_producto(producto_de(v), "ana");
        // The row can still be read by number, which past sales and purchases rely on to show what
        // they refer to.
        EXPECT_EQ(db->obtener_producto(producto_de(v))->entero("activo"), 0) << tabla.toStdString();
        // Every variant goes with its product, even the one without history.
        EXPECT_EQ(db->obtener_variante(v)->entero("activo"), 0);
        EXPECT_EQ(db->obtener_variante(limpia)->entero("activo"), 0);
    }

    // A promotion, even a switched-off one, keeps the product too.
    const qint64 v = articulo("Con promoción");
    // The promotion names the product itself and not one of its variants, so it needs a case apart
    // from the loop.
    db->conn->ejecutar("INSERT INTO promociones (tipo, producto_id, activo) VALUES ('2X1', ?, 0)",
                       {producto_de(v)});
    db->conn->commit();
    db->eliminar_producto(producto_de(v));
    EXPECT_EQ(db->obtener_producto(producto_de(v))->entero("activo"), 0);

    // Nothing names it: product and variants go for good.
    const qint64 libre = articulo("Sin historia");
    // Taken before deleting, because the product number could not be looked up through the variant
    // afterwards.
    const qint64 p = producto_de(libre);
    db->agregar_variante(p, "", "Verde", "", 1, 1);
    db->eliminar_producto(p, "luis");
    EXPECT_FALSE(db->obtener_producto(p));
    EXPECT_FALSE(db->obtener_variante(libre));
    // The count covers active and inactive rows alike, so it also rules out a variant that was
    // merely deactivated.
    EXPECT_EQ(
        db->conn->escalar("SELECT COUNT(*) FROM variantes WHERE producto_id = ?", {p}).toLongLong(),
        0);

    const Filas a = db->listar_auditoria("", "", "ELIMINAR_PRODUCTO");
    // Six from the loop, one for the promotion and one for the product deleted outright make
    // eight. Deactivating and deleting are audited under the same action.
    ASSERT_EQ(a.size(), tablas.size() + 2);
    EXPECT_EQ(a[0].texto("detalle"), "Eliminó 'Sin historia'");
    EXPECT_EQ(a[0].entero("entidad_id"), p);
    EXPECT_EQ(a[0].texto("empleado_usuario"), "luis");

    // A product that is gone gets the ordinary refusal instead of an audit entry for nothing.
    EXPECT_EQ(frase_de([&] { db->eliminar_producto(p); }), "El producto seleccionado no existe.");
}

TEST_F(Catalogo, EliminarVarianteDesactivaOBorra)
{
    const qint64 conocida = articulo("Lápiz", variante({{"color", "Rojo"}}));
    const qint64 p = producto_de(conocida);
    // Has both a talla and a code, to show later which of them the audit detail prefers.
    const qint64 en_paquete = db->agregar_variante(p, "HB", "", "LP-2", 1, 1);
    const qint64 libre = db->agregar_variante(p, "", "", "", 1, 1);
    nombrar_en("venta_detalle", conocida);
    nombrar_en("paquete_detalle", en_paquete);

    db->eliminar_variante(conocida, "ana");
    db->eliminar_variante(en_paquete, "ana");
    db->eliminar_variante(libre, "ana");
    EXPECT_EQ(db->obtener_variante(conocida)->entero("activo"), 0);
    // A package article is history too: deactivated, not deleted.
    EXPECT_EQ(db->obtener_variante(en_paquete)->entero("activo"), 0);
    EXPECT_FALSE(db->obtener_variante(libre));
    // Losing all its variants does not deactivate the product.
    EXPECT_EQ(db->obtener_producto(p)->entero("activo"), 1);

    const Filas a = db->listar_auditoria();
    ASSERT_EQ(a.size(), 3);
    // The variant is described by its pair if it has one, else by its code, else as "sin código".
    // That is why the one with code LP-2 appears as HB.
    EXPECT_EQ(a[2].texto("detalle"), "Eliminó variante (Rojo) de 'Lápiz'");
    EXPECT_EQ(a[1].texto("detalle"), "Eliminó variante (HB) de 'Lápiz'");
    EXPECT_EQ(a[0].texto("detalle"), "Eliminó variante (sin código) de 'Lápiz'");
    EXPECT_EQ(a[0].texto("accion"), "ELIMINAR_VARIANTE");
    EXPECT_EQ(a[0].entero("entidad_id"), libre);

    // The remaining form of the description: a code but no pair.
    const qint64 solo_codigo = db->agregar_variante(p, "", "", "LP-9", 1, 1);
    db->eliminar_variante(solo_codigo);
    EXPECT_EQ(db->listar_auditoria()[0].texto("detalle"),
              "Eliminó variante (código LP-9) de 'Lápiz'");

    // This variant was deleted, not deactivated, so there is no row left to act on.
    EXPECT_EQ(frase_de([&] { db->eliminar_variante(libre); }), "Esa variante ya no existe.");
}

TEST_F(Catalogo, CodigosDeVariantesDesactivadas)
{
    const qint64 v = articulo("Pegamento", variante({{"codigo", "PEG-1"}}));
    // Stops the test if the code is not found, since the next line dereferences the result.
    ASSERT_TRUE(db->variante_por_codigo("PEG-1"));
    EXPECT_EQ(db->variante_por_codigo("PEG-1")->numero("precio_venta_efectivo"), 20.0);
    // Lookup by code needs the exact text: letter case counts and a prefix is not enough.
    // Searching by fragment belongs to buscar_variantes.
    EXPECT_FALSE(db->variante_por_codigo("peg-1"));
    EXPECT_FALSE(db->variante_por_codigo("PEG"));
    EXPECT_FALSE(db->variante_por_codigo(""));

    // Gives the variant a history, so that deleting it deactivates it and its code stays in the
    // table.
    nombrar_en("venta_detalle", v);
    db->eliminar_variante(v);
    EXPECT_FALSE(db->variante_por_codigo("PEG-1"));
    const auto cualquiera = db->variante_por_codigo_cualquiera("PEG-1");
    ASSERT_TRUE(cualquiera);
    EXPECT_EQ(cualquiera->entero("id"), v);
    // This lookup returns the variant without the product's columns, so callers cannot read the
    // name from it.
    EXPECT_FALSE(cualquiera->contiene("nombre_producto"));
    // A deactivated variant keeps its code: no other variant may take it.
    EXPECT_THROW(articulo("Pegamento nuevo", variante({{"codigo", "PEG-1"}})), ErrorBaseDatos);

    // An active variant of a deactivated product is not sold either.
    const qint64 w = articulo("Cinta", variante({{"codigo", "CIN"}}));
    db->conn->ejecutar("UPDATE productos SET activo = 0 WHERE id = ?", {producto_de(w)});
    db->conn->commit();
    EXPECT_FALSE(db->variante_por_codigo("CIN"));
    // Lookup by number ignores whether the product is active, unlike the lookup by code used to
    // sell.
    EXPECT_TRUE(db->obtener_variante(w));
}

TEST_F(Catalogo, ListaDeStockBajo)
{
    struct Caso
    {
        const char *nombre;
        double stock, minimo;
        bool controla, alerta;
        bool listada;
    };
    // Listed when stock is counted, the alert is on and the stock is at or below the minimum: 5 of
    // 5 is listed, 6 of 5 is not. The uncounted article stays out although its 0 equals its
    // minimum.
    const Caso casos[] = {
        {"En el mínimo", 5, 5, true, true, true}, {"Debajo", 0.5, 3, true, true, true},
        {"Arriba", 6, 5, true, true, false},      {"Sin alerta", 0, 5, true, false, false},
        {"Sin stock", 0, 0, false, false, false},
    };
    for (const Caso &c : casos)
        articulo(c.nombre, variante({{"stock", c.stock},
                                     {"stock_minimo", c.minimo},
                                     {"controla_stock", c.controla},
                                     {"alerta_stock", c.alerta}}));
    // Stock 0 under a minimum of 4 would qualify, so only its deactivation can keep it out of the
    // list. The sale recorded next keeps it from being deleted.
    const qint64 baja = articulo("Dada de baja", variante({{"stock", 0}, {"stock_minimo", 4}}));
    nombrar_en("venta_detalle", baja);
    db->eliminar_variante(baja);

    const Filas bajos = db->productos_stock_bajo();
    // Ordered by product name: these two were created the other way round.
    EXPECT_EQ(nombres(bajos), (QStringList{"Debajo", "En el mínimo"}));
    EXPECT_EQ(bajos[0].texto("unidad_venta"), "pieza");
    EXPECT_TRUE(bajos[0].contiene("stock_minimo"));
    // Rows of this list carry no prices, so a caller that needs them must read the variant.
    EXPECT_FALSE(bajos[0].contiene("precio_venta_efectivo"));
}

TEST_F(Catalogo, BuscarVariantesComoElLikeDeLaBase)
{
    db->conn->ejecutar("INSERT INTO proveedores (nombre) VALUES ('Papelera del Centro')");
    // Read right after the insert, since another insert on this connection would replace the
    // number.
    const qint64 prov = db->conn->ultimo_id();
    db->conn->commit();
    const qint64 p1 = db->agregar_producto_con_variantes(
        "cuaderno rayado", "Norma", "Cuadernos y libretas", 10, 20, "",
        {variante({{"color", "Rojo"}, {"codigo", "A-100"}}), variante({{"color", "Azul"}})},
        "Escolar", prov);
    articulo("CUADERNO cuadriculado", variante({{"codigo", "B-200"}}), 20, "Cuadernos y libretas");
    articulo("Lápiz", variante({{"color", "Amarillo"}}), 5, "Escritura");
    // Its code begins with CUAD while its name does not, which separates a search in all fields
    // from one by name.
    articulo("Bolígrafo", variante({{"talla", "Mediano"}, {"codigo", "CUAD-9"}}), 8, "Oficina");
    const qint64 baja = articulo("Cuaderno viejo");
    nombrar_en("venta_detalle", baja);
    db->eliminar_variante(baja);

    struct Caso
    {
        QString texto, campo;
        QStringList esperados;
    };
    // The text is trimmed, and a blank one returns all the active variants, one row each, so
    // "cuaderno rayado" appears twice. Letter case is ignored but accents are not: "lapiz" does
    // not find "Lápiz". With "nombre", codes, tallas, colors and categories are left out, so
    // "cuad" no longer finds Bolígrafo and "escrit" finds nothing.
    const QList<Caso> casos = {
        {"",
         "todo",
         {"Bolígrafo", "CUADERNO cuadriculado", "cuaderno rayado", "cuaderno rayado", "Lápiz"}},
        {"   ",
         "todo",
         {"Bolígrafo", "CUADERNO cuadriculado", "cuaderno rayado", "cuaderno rayado", "Lápiz"}},
        {" cuad ",
         "todo",
         {"Bolígrafo", "CUADERNO cuadriculado", "cuaderno rayado", "cuaderno rayado"}},
        {"cuad", "nombre", {"CUADERNO cuadriculado", "cuaderno rayado", "cuaderno rayado"}},
        {"lapiz", "todo", {}},
        {"Lápiz", "todo", {"Lápiz"}},
        {"b-2", "todo", {"CUADERNO cuadriculado"}},
        {"escrit", "todo", {"Lápiz"}},
        {"escrit", "nombre", {}},
        {"median", "todo", {"Bolígrafo"}},
        {"azul", "todo", {"cuaderno rayado"}},
        // The search box's wildcards are the shop's own characters.
        {"cu_d", "todo", {}},
        {"cuad%", "todo", {}},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(nombres(db->buscar_variantes(c.texto, true, std::nullopt, c.campo)), c.esperados)
            << c.texto.toStdString() << " / " << c.campo.toStdString();

    // Within one product: by talla, then color (nulls first).
    const Filas rayado = db->buscar_variantes("rayado");
    // Rojo was added first, so this order comes from the sort and not from the order of insertion.
    EXPECT_EQ(nombres(rayado, "color"), (QStringList{"Azul", "Rojo"}));
    const Fila &f = rayado[1];
    // The columns callers may read from a search row. Dropping one from the query would surface
    // only here or where it is used.
    for (const char *campo :
         {"id", "producto_id", "codigo", "stock", "stock_minimo", "controla_stock", "alerta_stock",
          "caducidad", "nombre_producto", "categoria", "unidad_venta", "por_empaque",
          "precio_venta_efectivo", "precio_costo_efectivo", "descripcion", "tipo_producto",
          "proveedor", "proveedor_id"})
        EXPECT_TRUE(f.contiene(campo)) << campo;
    EXPECT_EQ(f.texto("descripcion"), "Norma");
    EXPECT_EQ(f.texto("tipo_producto"), "Escolar");
    EXPECT_EQ(f.entero("producto_id"), p1);

    // A blank text can be combined with a supplier, which then does all the filtering.
    EXPECT_EQ(nombres(db->buscar_variantes("", true, prov)),
              (QStringList{"cuaderno rayado", "cuaderno rayado"}));
    // With `false` the deactivated variant is found as well. The default search on the next line
    // leaves it out.
    EXPECT_EQ(nombres(db->buscar_variantes("viejo", false)), (QStringList{"Cuaderno viejo"}));
    EXPECT_TRUE(db->buscar_variantes("viejo").isEmpty());
}

TEST_F(Catalogo, BuscarProductos)
{
    db->conn->ejecutar("INSERT INTO proveedores (nombre) VALUES ('Distribuidora')");
    const qint64 prov = db->conn->ultimo_id();
    db->conn->commit();
    db->agregar_producto("Regla 30 cm", "", "Geometría y medición", 1, 2, "", "", prov);
    db->agregar_producto("compás", "", "Geometría y medición", 1, 2, "");
    const qint64 baja = db->agregar_producto("Escuadra", "", "Geometría y medición", 1, 2, "");
    // Deactivated directly, because deleting a product that nothing names would remove its row.
    db->conn->ejecutar("UPDATE productos SET activo = 0 WHERE id = ?", {baja});
    db->conn->commit();

    // Names are sorted without regard to letter case. A plain byte order would put the capital R
    // before the small c.
    EXPECT_EQ(nombres(db->buscar_productos(), "nombre"), (QStringList{"compás", "Regla 30 cm"}));
    // The text is found in the category. The next search, limited to the name, does not find it.
    EXPECT_EQ(nombres(db->buscar_productos("GEOMETR"), "nombre"),
              (QStringList{"compás", "Regla 30 cm"}));
    EXPECT_TRUE(db->buscar_productos("geometr", true, "nombre").isEmpty());
    EXPECT_EQ(nombres(db->buscar_productos("", false), "nombre"),
              (QStringList{"compás", "Escuadra", "Regla 30 cm"}));
    EXPECT_EQ(nombres(db->buscar_productos("", true, "todo", prov), "nombre"),
              (QStringList{"Regla 30 cm"}));
}

TEST(DescripcionDeVariante, UneLoQueNoEstaVacio)
{
    EXPECT_EQ(Database::_formatear_variante_desc("Carta", "Blanco"), "Carta / Blanco");
    EXPECT_EQ(Database::_formatear_variante_desc("", "Blanco"), "Blanco");
    EXPECT_EQ(Database::_formatear_variante_desc("Carta", QString()), "Carta");
    // A text made of spaces counts as empty, and with nothing to join the result is a null string
    // and not just an empty one.
    EXPECT_TRUE(Database::_formatear_variante_desc(QString(), "  ").isNull());
}

TEST_F(Catalogo, CategoriasPropiasLeidasDeLosAjustes)
{
    struct Caso
    {
        const char *guardado;
        QStringList lista;
    };
    // Text that is not JSON, or is JSON but not an array, reads as an empty list. In an array,
    // entries that are not text or are blank are skipped and the others keep their order.
    const Caso casos[] = {
        {"", {}},
        {"no es json", {}},
        {"{\"a\": \"Joyería\"}", {}},
        {"[\"Joyería\", 3, null, \"  \", \"Cómputo\"]", {"Joyería", "Cómputo"}},
    };
    for (const Caso &c : casos) {
        db->set_config(Database::CLAVE_CONFIG_CATEGORIAS, c.guardado);
        EXPECT_EQ(db->listar_categorias_propias(), c.lista) << c.guardado;
    }
    // After unreadable text the next addition writes a list holding only the new one.
    db->set_config(Database::CLAVE_CONFIG_CATEGORIAS, "[roto");
    // The trimmed name is returned, so the caller can select the category exactly as it was
    // stored.
    EXPECT_EQ(db->agregar_categoria_propia("  Papelería fina "), "Papelería fina");
    // The key is written out here, so changing the constant's value, which would orphan lists
    // already saved, fails the test. Accented letters are stored as they are, not as escapes.
    EXPECT_EQ(db->get_config("categorias_producto_propias"), "[\"Papelería fina\"]");
    db->agregar_categoria_propia("Cómputo");
    EXPECT_EQ(db->get_config("categorias_producto_propias"), "[\"Papelería fina\", \"Cómputo\"]");
    EXPECT_EQ(db->listar_categorias_propias(), (QStringList{"Papelería fina", "Cómputo"}));
}

TEST_F(Catalogo, AgregarCategoriaPropiaRechaza)
{
    // The built-in categories are passed in by the caller and are never part of the stored list,
    // as the final check shows.
    const QStringList integradas = {"Joyería", "Escritura"};
    db->agregar_categoria_propia("Cómputo", integradas);
    // The backpack takes two UTF-16 units, so this name would be refused if the limit of 30 were
    // applied to QString::size().
    const QString treinta =
        QString(29, QChar(u'ñ')) + QStringLiteral("🎒"); // 30 characters, 31 units
    struct Caso
    {
        QString nombre;
        QString frase;
    };
    // Names are compared without regard to accents, letter case or outer spaces, against both the
    // built-in list and the stored one. The sentence quotes the spelling already registered, not
    // the one typed.
    const QList<Caso> casos = {
        {"   ", "Escribe el nombre de la categoría."},
        {QString(31, QChar('a')),
         "El nombre de la categoría es demasiado largo (máximo 30 caracteres)."},
        {" joyeria ", "La categoría «Joyería» ya existe."},
        {"COMPUTO", "La categoría «Cómputo» ya existe."},
        {treinta, ""},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(frase_de([&] { db->agregar_categoria_propia(c.nombre, integradas); }), c.frase)
            << c.nombre.toStdString();
    EXPECT_EQ(db->listar_categorias_propias(), (QStringList{"Cómputo", treinta}));
}

TEST_F(Catalogo, DosCategoriasALaVezQuedanAmbas)
{
    // Another device registers its category while we add ours: our read waits for its write
    // instead of reading the old list and writing over it.
    const bool espero = con_otra_caja_escribiendo(
        *db, ruta,
        [](Database &tablet) {
            tablet.conn->ejecutar("INSERT OR REPLACE INTO config (clave, valor) VALUES (?, ?)",
                                  {Database::CLAVE_CONFIG_CATEGORIAS, QStringLiteral("[\"Tablet\"]")});
        },
        [&] { db->agregar_categoria_propia("Escritorio"); });
    // Confirms that the call really met the other connection's lock. Without this, the list below
    // could come out right with the two writes simply running one after the other.
    EXPECT_TRUE(espero);
    // "Tablet" comes first because our category was appended to the list the other device had just
    // committed.
    EXPECT_EQ(db->listar_categorias_propias(), (QStringList{"Tablet", "Escritorio"}));
}

TEST_F(Catalogo, DentroDeUnaOperacionDelTelefono)
{
    // A phone operation writes first and commits once at its end; the checks that take the
    // write lock must work inside it and leave the commit to it.
    const qint64 v = articulo("Cuaderno", variante({{"color", "Azul"}}));
    // Kept aside so that the transaction can be inspected and ended, and the connection put back
    // afterwards.
    auto real = db->conn;
    db->conn = std::make_shared<ConexionDeOperacion>(*real);
    db->editar_producto(producto_de(v), "Cuaderno Scribe", "", "", 10, 22, "");
    db->editar_variante(v, "", "Azul", "CS-1", 3, 1);
    db->agregar_categoria_propia("Cómputo");
    db->agregar_variante(producto_de(v), "", "Rojo", "", 1, 1);
    // None of the four calls ended the transaction, neither by committing through some other path
    // nor by rolling back.
    EXPECT_TRUE(real->en_transaccion());
    // Put back before the rollback, so that the reads below go through an ordinary connection.
    db->conn = real;
    // One rollback must undo everything. Anything that survives it would mean a method had
    // committed on its own.
    real->rollback();
    EXPECT_EQ(db->obtener_variante(v)->texto("nombre_producto"), "Cuaderno");
    EXPECT_TRUE(db->obtener_variante(v)->es_nulo("codigo"));
    EXPECT_TRUE(db->listar_categorias_propias().isEmpty());
    EXPECT_EQ(contar("variantes"), 1);
    EXPECT_EQ(contar("auditoria"), 0);
}

// Checks buscar_variantes against itself. With no transaction open it answers from a copy in
// memory; inside one it runs the SQL statement, which serves as the reference. Any difference in
// rows, order or values is a failure.
class BusquedaRapida : public ConCatalogo
{
protected:
    // The same search as the statement answers it inside an open transaction.
    Filas por_sentencia(const QString &texto, bool solo_activos = true,
                        std::optional<qint64> proveedor = std::nullopt,
                        const QString &campo = "todo")
    {
        // The transaction exists only to make the search take the path of the statement.
        db->conn->ejecutar_script("BEGIN");
        Filas r = db->buscar_variantes(texto, solo_activos, proveedor, campo);
        // Ends the transaction without changes. If it stayed open, later searches would also use
        // the statement and the comparison would prove nothing.
        db->conn->rollback();
        return r;
    }

    // Asks both ways and compares the results, first the numbers in order and then all the columns
    // row by row.
    void igual_que_la_sentencia(const QString &texto, bool solo_activos = true,
                                std::optional<qint64> proveedor = std::nullopt,
                                const QString &campo = "todo")
    {
        const Filas rapida = db->buscar_variantes(texto, solo_activos, proveedor, campo);
        const Filas sentencia = por_sentencia(texto, solo_activos, proveedor, campo);
        // Must stop here on a mismatch, because the loop below indexes both lists with the size of
        // the first.
        ASSERT_EQ(ids_de(rapida), ids_de(sentencia))
            << "«" << texto.toStdString() << "» " << campo.toStdString() << " activos "
            << solo_activos << " proveedor " << proveedor.value_or(0);
        for (qsizetype i = 0; i < rapida.size(); ++i)
            ASSERT_EQ(rapida[i].a_mapa(), sentencia[i].a_mapa()) << texto.toStdString();
    }
};

TEST_F(BusquedaRapida, ContestaComoLaSentenciaConCualquierTexto)
{
    db->conn->ejecutar("INSERT INTO proveedores (nombre) VALUES ('Papelera')");
    const qint64 prov = db->conn->ultimo_id();
    db->conn->commit();
    // Mixes letter case, accents, a character outside the basic plane and the LIKE wildcards,
    // where a comparison written in C++ can differ from SQLite's. The name hides the helper
    // `nombres` within this test.
    const QStringList nombres = {"abc",
                                 "ABC",
                                 "Abc",
                                 "Árbol",
                                 "árbol",
                                 "arbol",
                                 "Straße",
                                 "Mochila 🎒 roja",
                                 "50% de descuento",
                                 "a_b",
                                 "Z",
                                 "z",
                                 "",
                                 "cuaderno",
                                 "Cuaderno",
                                 "CUADERNO"};
    int n = 0;
    for (const QString &nombre : nombres) {
        // The remainders of `n` spread categories and suppliers: multiples of three get "Cómputo",
        // and odd numbers get the supplier. The empty name enters as "x", because the store would
        // refuse it.
        const qint64 p = db->agregar_producto(nombre.isEmpty() ? "x" : nombre, "",
                                              n % 3 ? "Escritura" : "Cómputo", 1, 2, "", "",
                                              n % 2 ? std::optional<qint64>(prov) : std::nullopt);
        if (nombre.isEmpty()) {
            // A name the store would refuse, as an older file may hold it.
            db->conn->ejecutar("UPDATE productos SET nombre = '' WHERE id = ?", {p});
            db->conn->commit();
        }
        // The variants combine these by remainder. With n = 5 the first has talla "Carta", no
        // color and code "C5_%", and the second has "carta" and "Ámbar". The two tallas of a
        // product always differ, so the pair check accepts both.
        const QString tallas[] = {QString(), "Carta", "carta", "Oficio"};
        const QString colores[] = {"Azul", QString(), "azul", "Ámbar"};
        db->agregar_variante(p, tallas[n % 4], colores[n % 4],
                             QStringLiteral("C%1_%2").arg(n).arg(n % 2 ? "%" : "x"), 1, 1);
        db->agregar_variante(p, tallas[(n + 1) % 4], colores[(n + 2) % 4], "", 1, 1);
        ++n;
    }
    // Rows equal in name, talla and color: the variant's number decides.
    for (int i = 0; i < 2; ++i)
        db->agregar_variante(db->agregar_producto("ABC", "", "", 1, 2, ""), "", "Azul", "", 1, 1);
    // Empty texts where the store would write NULL, and deactivated rows.
    db->conn->ejecutar("UPDATE variantes SET talla = '' WHERE id % 5 = 0 AND talla IS NULL");
    // The divisors 5, 7 and 6 leave mixtures: active variants of inactive products, inactive
    // variants of active ones, and rows where both are off.
    db->conn->ejecutar("UPDATE variantes SET activo = 0 WHERE id % 7 = 0");
    db->conn->ejecutar("UPDATE productos SET activo = 0 WHERE id % 6 = 0");
    // Needed before comparing, since with a transaction still open both searches would run the
    // statement.
    db->conn->commit();

    // Covers letters whose case lies outside ASCII, wildcards alone and inside words, a backslash,
    // text spanning a space, and text found only in a code, a talla, a color or a category.
    const QStringList textos = {"",    " ",   "a",        "A",    "abc",   "árb",  "ÁRB",
                                "arb", "ß",   "SS",       "🎒",    "%",     "_",    "%%",
                                "a_c", "a%c", "_b",       "b_",   "50%",   "\\",   "c1",
                                "_%_", "o a", "carta",    "ofi",  "ámbar", "AZUL", "cómputo",
                                "x",   "zz",  "  cuad  ", "C1_%", "c1_%"};
    // Each of the 33 texts runs with both fields, with and without inactive rows, and with and
    // without a supplier, which makes 264 comparisons.
    for (const QString &t : textos)
        for (const char *campo : {"todo", "nombre"})
            for (bool activos : {true, false})
                for (std::optional<qint64> p :
                     {std::optional<qint64>(), std::optional<qint64>(prov)})
                    igual_que_la_sentencia(t, activos, p, campo);
}

TEST_F(BusquedaRapida, VeCadaCambioVengaDeDondeVenga)
{
    const qint64 v = articulo("Cuaderno", variante({{"codigo", "A1"}, {"stock", 5}}));
    const qint64 w = articulo("Lápiz", variante({{"codigo", "B1"}}));
    // Searching before any change gives the copy contents that the following steps then make out
    // of date.
    igual_que_la_sentencia("");

    // A sale at this counter: only the stock moves.
    db->conn->ejecutar("UPDATE variantes SET stock = stock - 2 WHERE id = ?", {v});
    db->conn->commit();
    // 5 − 2 = 3. The change was made with a plain statement and not through a method of the store,
    // and still has to be seen.
    EXPECT_EQ(db->buscar_variantes("cuad").value(0).numero("stock"), 3);
    // Edits that move the searched texts and the order.
    db->editar_variante(v, "", "Verde", "NUEVO-9", 3, 1);
    EXPECT_EQ(ids_de(db->buscar_variantes("nuevo-9")), QList<qint64>{v});
    // The old code must stop matching, not just the new one start to.
    EXPECT_TRUE(db->buscar_variantes("A1").isEmpty());
    db->editar_producto(producto_de(w), "Acuarela", "", "Arte", 1, 2, "");
    // The rename from "Lápiz" to "Acuarela" moves `w` ahead of "Cuaderno", so the order has to be
    // updated along with the text.
    EXPECT_EQ(ids_de(db->buscar_variantes("")), (QList<qint64>{w, v}));
    igual_que_la_sentencia("");
    // New and removed rows.
    const qint64 x = articulo("Borrador");
    // "Borrador" belongs between the other two, so a new row must be placed in order and not added
    // at the end.
    EXPECT_EQ(ids_de(db->buscar_variantes("")), (QList<qint64>{w, x, v}));
    db->eliminar_producto(producto_de(x));
    EXPECT_EQ(ids_de(db->buscar_variantes("")), (QList<qint64>{w, v}));
    // Deactivating only the product hides its variants.
    db->conn->ejecutar("UPDATE productos SET activo = 0 WHERE id = ?", {producto_de(w)});
    db->conn->commit();
    EXPECT_EQ(ids_de(db->buscar_variantes("")), QList<qint64>{v});
    // With inactive rows included, the hidden variant is still there and must match the statement.
    igual_que_la_sentencia("", false);

    // Another connection (a phone, the tablet) commits a change.
    {
        // SQLite reports row changes only to the hook of the connection that makes them, so this
        // change has to be noticed in another way.
        Database tablet(ruta);
        tablet.conn->ejecutar("UPDATE productos SET nombre = 'Cuaderno de la tablet' WHERE id = ?",
                              {producto_de(v)});
        tablet.conn->commit();
    }
    EXPECT_EQ(db->buscar_variantes("tablet").size(), 1);

    // Inside an open transaction the search sees its changes, and after a rollback not any more.
    db->conn->ejecutar("UPDATE variantes SET codigo = 'PENDIENTE' WHERE id = ?", {v});
    EXPECT_EQ(db->buscar_variantes("pendiente").size(), 1);
    db->conn->rollback();
    // The pending code must not have reached the copy, or it would still be found after the
    // rollback.
    EXPECT_TRUE(db->buscar_variantes("pendiente").isEmpty());
    EXPECT_EQ(db->buscar_variantes("nuevo").size(), 1);

    // A hook put in place of ours leaves the copy unsure of what changed: it reads it all again.
    sqlite3_update_hook(db->conn->handle(), nullptr, nullptr);
    // A connection has a single update hook, and registering a null one removed the store's own.
    // SQLite therefore reports this change to nobody.
    db->conn->ejecutar("UPDATE variantes SET color = 'Morado' WHERE id = ?", {v});
    db->conn->commit();
    EXPECT_EQ(db->buscar_variantes("morado").size(), 1);
    igual_que_la_sentencia("");
}

// Inside a phone operation another device registers the same category first: the store gives
// back that spelling without a refusal, so the phone's transaction is not undone.
TEST_F(Catalogo, CategoriaRegistradaPorOtroDispositivoNoDeshaceLaOperacion)
{
    auto real = db->conn;
    auto envoltura = std::make_shared<ConexionDiferida>(*real);
    // From here the store works through the wrapper, as in a phone operation, and `revertida`
    // tells whether something tried to undo it.
    db->conn = envoltura;
    {
        // A second connection registers the category on its own. The inner scope closes it before
        // the operation goes on.
        Database otro(ruta);
        otro.agregar_categoria_propia("Manualidades");
    }
    // Unlike agregar_categoria_propia, which refuses a known name, this returns the registered
    // spelling, so "manualidades" with spaces gives "Manualidades".
    EXPECT_EQ(db->registrar_categoria_propia(" manualidades ", {"Joyería"}), "Manualidades");
    // A built-in category is also returned in its own spelling, and it is not added to the stored
    // list, as the last check shows.
    EXPECT_EQ(db->registrar_categoria_propia("joyeria", {"Joyería"}), "Joyería");
    EXPECT_FALSE(envoltura->revertida);
    EXPECT_EQ(db->registrar_categoria_propia("Cómputo", {"Joyería"}), "Cómputo");
    EXPECT_FALSE(envoltura->revertida);
    db->conn = real;
    // The operation's single commit, made on the real connection once it is back in place.
    real->commit();
    EXPECT_EQ(db->listar_categorias_propias(), (QStringList{"Manualidades", "Cómputo"}));
}

TEST_F(Catalogo, ComodinesDeLaBusquedaSeBuscanTalCual)
{
    // The articles come in near-equal pairs that only a wildcard would confuse: read as a pattern,
    // "100%" would also match "1000", and "a_a" would also match "aXa".
    articulo("Etiqueta 100% algodón");
    articulo("Etiqueta 1000 algodón");
    articulo("nota_adhesiva");
    articulo("notaXadhesiva");
    articulo("Ruta C:\\temp");
    struct Caso
    {
        QString texto;
        QStringList esperados;
    };
    // A lone "%" or "_" finds just the names that contain that character, instead of everything.
    // The backslash is looked for literally too.
    const QList<Caso> casos = {
        {"100%", {"Etiqueta 100% algodón"}},
        {"0% a", {"Etiqueta 100% algodón"}},
        {"%", {"Etiqueta 100% algodón"}},
        {"a_a", {"nota_adhesiva"}},
        {"_", {"nota_adhesiva"}},
        {"C:\\t", {"Ruta C:\\temp"}},
    };
    // Both ways of answering: the in-memory copy (no transaction open) and the statement itself
    // (inside a transaction, where the copy is not used).
    for (bool en_transaccion : {false, true}) {
        // The inserted setting is irrelevant; the write only serves to open a transaction.
        if (en_transaccion)
            db->conn->ejecutar("INSERT INTO config (clave, valor) VALUES ('x_prueba', '1')");
        // Makes sure the intended path is the one being tested, since both give the same rows when
        // they work.
        ASSERT_EQ(db->conn->en_transaccion(), en_transaccion);
        for (const Caso &c : casos) {
            EXPECT_EQ(nombres(db->buscar_variantes(c.texto)), c.esperados)
                << c.texto.toStdString() << (en_transaccion ? " (sql)" : " (copia)");
            EXPECT_EQ(nombres(db->buscar_productos(c.texto), "nombre"), c.esperados)
                << c.texto.toStdString();
        }
    }
    // Discards the test setting and closes the transaction opened in the second round.
    db->conn->rollback();
}

namespace {

// Builds an edit from what is stored, the way a form is filled when it opens, so a test alters
// just the fields it is about. The stock is not copied: an edit carries a difference in
// `cambio_de_stock`, which is left for the test to set.
EdicionDeProducto edicion_de(Database &db, qint64 variante_id)
{
    // Both lookups are dereferenced without a check, so the variant must exist.
    const Fila v = *db.obtener_variante(variante_id);
    const Fila p = *db.obtener_producto(v.entero("producto_id"));
    EdicionDeProducto e;
    e.producto_id = p.entero("id");
    e.nombre = p.texto("nombre");
    e.descripcion = p.texto("descripcion");
    e.categoria = p.texto("categoria");
    e.precio_costo = p.numero("precio_costo");
    e.precio_venta = p.numero("precio_venta");
    e.unidad_venta = p.texto("unidad_venta");
    e.variante_id = variante_id;
    e.color = v.texto("color");
    e.codigo = v.texto("codigo");
    e.stock_minimo = v.numero("stock_minimo");
    return e;
}

} // namespace

TEST_F(Catalogo, EditarProductoConVarianteEsUnaSolaUnidad)
{
    const qint64 v = articulo("Cartulina", variante({{"codigo", "C-1"}, {"color", "Rosa"}}));
    articulo("Papel crepé", variante({{"codigo", "C-2"}}));
    EdicionDeProducto e = edicion_de(*db, v);
    e.nombre = "Cartulina grande";
    e.precio_venta = 25;
    // The new name and price are valid, so the failure comes from the variant's part of the edit
    // and has to take the product's part back with it.
    e.codigo = "C-2"; // another variant's code
    EXPECT_THROW(db->editar_producto_con_variante(e, "ana"), ErrorBaseDatos);
    // Neither the product nor the audit moved.
    EXPECT_EQ(db->obtener_producto(producto_de(v))->texto("nombre"), "Cartulina");
    // 20 is the price the article was created with, not the 25 of the failed edit.
    EXPECT_EQ(db->obtener_producto(producto_de(v))->numero("precio_venta"), 20.0);
    EXPECT_EQ(contar("auditoria"), 0);
    EXPECT_FALSE(db->conn->en_transaccion());

    // The variant's own code is no clash with itself, and its spaces are trimmed before storing.
    e.codigo = " C-1 ";
    e.caducidad = QVariant(QStringLiteral("2026-12-01"));
    db->editar_producto_con_variante(e, "ana");
    const Fila guardada = *db->obtener_variante(v);
    EXPECT_EQ(guardada.texto("nombre_producto"), "Cartulina grande");
    EXPECT_EQ(guardada.texto("codigo"), "C-1");
    EXPECT_EQ(guardada.texto("caducidad"), "2026-12-01");
    // No stock change was given, so the stock stays at the 10 it was created with.
    EXPECT_EQ(guardada.numero("stock"), 10.0);
    // The successful edit adds two audit entries. The failed one before it added none.
    EXPECT_EQ(contar("auditoria"), 2);
}

// Another register holds the write lock and sells 3 of the 10 while the edit (+5) waits for it:
// the edit reads the stock after that sale is committed, 10 − 3 + 5 = 12.
TEST_F(Catalogo, LaEdicionEsperaLaVentaDeOtraCajaYSumaSobreLoQueDejo)
{
    const qint64 v = articulo("Cuaderno", variante({{"stock", 10}}));
    EdicionDeProducto e = edicion_de(*db, v);
    // The edit says how much to add, not the resulting stock. Storing the 15 the form would show
    // would erase the other register's sale.
    e.cambio_de_stock = 5.0;
    const qint64 p = producto_de(v);
    const bool espero = con_otra_caja_escribiendo(
        *db, ruta,
        [&](Database &otra) {
            otra.registrar_venta({Registro{{"variante_id", v}, {"producto_id", p}, {"nombre", "Cuaderno"},
                                           {"cantidad", 3}, {"precio_unitario", 20.0}}},
                                 "Efectivo", "", 60.0, "ana");
        },
        [&] { db->editar_producto_con_variante(e, "ana"); });
    // Shows that the edit really waited for the lock. Otherwise 12 could also come from the two
    // running in turn.
    EXPECT_TRUE(espero);
    EXPECT_EQ(db->obtener_variante(v)->numero("stock"), 12.0);
}

TEST_F(Catalogo, EditarProductoMueveElStockPorDiferenciaSobreLoGuardado)
{
    // These quantities have exact binary forms, so the sums below carry no rounding and the
    // minimum can be compared for equality.
    const qint64 v = articulo("Listón", variante({{"stock", 4.125}, {"stock_minimo", 2.5}}));
    // Sold by weight, so that fractions of stock make sense. The update has no condition because
    // this is the only product in the test.
    db->conn->ejecutar("UPDATE productos SET unidad_venta = 'kilo'");
    db->conn->commit();
    const EdicionDeProducto leida = edicion_de(*db, v); // what the form read: 4.125

    // A second connection sells 1.5 kg while the form is open.
    {
        // The inner scope closes the second connection before the edits begin. 4.125 − 1.5 leaves
        // 2.625.
        Database otra(ruta);
        otra.conn->ejecutar("UPDATE variantes SET stock = stock - 1.5 WHERE id = ?", {v});
        otra.conn->commit();
    }
    struct Caso
    {
        std::optional<double> cambio;
        double esperado;
    };
    // Nothing typed: the sale stays (2.625). Typed 5.125 over the 4.125 shown: +1 → 3.625.
    // A decrease below what remains leaves 0.
    double actual = 2.625;
    // The cases run on the same variant, each continuing from the stock the previous one left:
    // 2.625 stays, then 2.625 + 1 = 3.625, then 3.625 − 10 is held at 0.
    for (const Caso &c : {Caso{std::nullopt, 2.625}, Caso{1.0, 3.625}, Caso{-10.0, 0.0}}) {
        // Starts again from what the form first read, now out of date. The old 4.125 must have no
        // influence on the result.
        EdicionDeProducto e = leida;
        e.cambio_de_stock = c.cambio;
        db->editar_producto_con_variante(e);
        actual = db->obtener_variante(v)->numero("stock");
        EXPECT_DOUBLE_EQ(actual, c.esperado);
        // The minimum the form kept is stored as it was, never reset to 1.
        EXPECT_EQ(db->obtener_variante(v)->numero("stock_minimo"), 2.5);
    }
}
