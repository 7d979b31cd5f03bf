/*
 * Drives the shared catalogue helpers through tables of inputs and expected outputs: stock texts
 * and alerts, categories, typed prices, expiry texts, purchase entry and the shopping list. The
 * stock rules run twice per case, once on a database row and once on a JSON record built from the
 * same values, so the two readings must agree. The category tests need the database of their
 * fixture, and what one call saves there can change what the next returns. The remaining tests
 * pass values straight in and keep no state between them.
 */
#include "comun/comun_catalogo.h"
#include "tienda/catalogo_comun.h"

using namespace catalogo_comun;

namespace {

// The same variant as a database row and as a record; a member left out is missing in both.
struct Variante
{
    // A default QVariant is a null that is present in the row; only FALTA makes the column
    // disappear. Initialising with fewer than four values therefore yields nulls, not missing
    // columns.
    QVariant controla, alerta, minimo, stock;
};

// Names and values are appended in the same pass, so position i in one list always belongs to
// position i in the other, even when a column is skipped.
Fila como_fila(const Variante &v)
{
    QStringList columnas;
    QList<QVariant> valores;
    const std::pair<const char *, QVariant> campos[] = {{"controla_stock", v.controla},
                                                        {"alerta_stock", v.alerta},
                                                        {"stock_minimo", v.minimo},
                                                        {"stock", v.stock}};
    for (const auto &[k, x] : campos) {
        // The type is compared because isNull() is also true for a default QVariant, which has to
        // stay in the row as a null.
        if (x.metaType() == QMetaType::fromType<std::nullptr_t>())
            continue; // left out
        columnas << QString::fromLatin1(k);
        valores << x;
    }
    return Fila(std::make_shared<const QStringList>(columnas), valores);
}

Registro como_registro(const Variante &v)
{
    // Starts from an explicit empty object so that a variant with all four members missing still
    // gives an object and not a JSON null.
    Registro r = Registro::object();
    const std::pair<const char *, QVariant> campos[] = {{"controla_stock", v.controla},
                                                        {"alerta_stock", v.alerta},
                                                        {"stock_minimo", v.minimo},
                                                        {"stock", v.stock}};
    for (const auto &[k, x] : campos)
        if (x.metaType() != QMetaType::fromType<std::nullptr_t>())
            r[k] = json_de_variant(x);
    return r;
}

// Marks a column as absent. It holds a nullptr, a type that none of the real stock values use, so
// it cannot be confused with a value or with a null.
const QVariant FALTA = QVariant::fromValue(nullptr);

} // namespace

TEST(ReglasDeStock, TextosYAlertaDeCadaModo)
{
    struct Caso
    {
        Variante v;
        QString elegido, stock, minimo;
        bool bajo;
    };
    // The stock control flag wins over the rest: with 0 there, neither the alert flag nor the
    // minimum matters. With both flags on, stock equal to the minimum is already low (5 against 5)
    // and one more is not (6 against 5). A minimum of 0 is read as 1, so an empty shelf still
    // raises the alert. Whole numbers lose their decimals: 3.0 shows as 3.
    const QList<Caso> casos = {
        {{0, 0, 0, 0}, "Omitir stock", "—", "No se descuenta", false},
        {{1, 0, 5, 0}, "Omitir alertas", "0", "Omitir alertas", false},
        {{1, 1, 5, 5}, "5", "5", "5", true},
        {{1, 1, 5, 6}, "5", "6", "5", false},
        {{1, 1, 0, 0}, "1", "0", "1", true},
        {{1, 1, 10, 46.5}, "10", "46.5", "10", false},
        {{1, 1, 2.5, 4.25}, "2.5", "4.25", "2.5", false},
        {{1, 1, 3.0, 12.0}, "3", "12", "3", false},
        // Missing or null flags and minimum read as 1.
        {{FALTA, FALTA, FALTA, 1}, "1", "1", "1", true},
        {{QVariant(), QVariant(), QVariant(), 2}, "1", "2", "1", false},
        {{0, FALTA, 3, 7}, "Omitir stock", "—", "No se descuenta", false},
    };
    for (const Caso &c : casos) {
        const Fila f = como_fila(c.v);
        const Registro r = como_registro(c.v);
        // The record's JSON is printed with a failure, since the table rows have no name of their
        // own.
        const std::string ctx = r.dump();
        EXPECT_EQ(elegido_de_stock(f), c.elegido) << ctx;
        EXPECT_EQ(elegido_de_stock(r), c.elegido) << ctx;
        EXPECT_EQ(texto_de_stock(f), c.stock) << ctx;
        EXPECT_EQ(texto_de_stock(r), c.stock) << ctx;
        EXPECT_EQ(texto_de_minimo(f), c.minimo) << ctx;
        EXPECT_EQ(texto_de_minimo(r), c.minimo) << ctx;
        EXPECT_EQ(esta_bajo_de_stock(f), c.bajo) << ctx;
        EXPECT_EQ(esta_bajo_de_stock(r), c.bajo) << ctx;
    }
}

TEST(ReglasDeStock, CadaOpcionDelMenuIdaYVuelta)
{
    ASSERT_EQ(OPCIONES_STOCK_MINIMO.size(), 10);
    for (const QString &opcion : OPCIONES_STOCK_MINIMO) {
        // Going from the option to flags and back must land on the same text. For the two texts
        // the stored minimum is 0, so only the flags can tell them apart: 0,0 for no stock control
        // and 1,0 for no alerts.
        const auto [controla, alerta] = banderas_de_stock(opcion);
        Registro r = Registro::object();
        r["controla_stock"] = controla;
        r["alerta_stock"] = alerta;
        r["stock_minimo"] = opcion.toInt(); // 0 for the two texts
        EXPECT_EQ(elegido_de_stock(r), opcion);
    }
    EXPECT_EQ(banderas_de_stock("Omitir stock"), std::make_pair(0, 0));
    EXPECT_EQ(banderas_de_stock("Omitir alertas"), std::make_pair(1, 0));
    EXPECT_EQ(banderas_de_stock("12"), std::make_pair(1, 1));
    EXPECT_FALSE(pide_medida("Escritura"));
    EXPECT_TRUE(pide_color("Otros"));
}

class Categorias : public ConCatalogo
{
};

TEST_F(Categorias, IntegradasPropiasYEnUsoUnaVezCadaUna)
{
    // The own category and the product's spelling differ in case, and the list must show the own
    // one, once. The same goes for products in OTROS and escritura, which match built-in options.
    db->agregar_categoria_propia("Cómputo");
    articulo("Mouse", Registro::object(), 100, "cómputo");
    articulo("Caja", Registro::object(), 5, "OTROS");
    articulo("Vela", Registro::object(), 5, "  velas  ");
    articulo("Anillo", Registro::object(), 5, "Joyería");
    articulo("Sin categoría", Registro::object(), 5, "   ");
    articulo("Pluma", Registro::object(), 5, "escritura");
    const qint64 baja = articulo("Vieja", Registro::object(), 5, "Antigüedades");
    // The product of this variant is deleted, so its category must not be offered although it was
    // used once.
    db->eliminar_producto(producto_de(baja));

    QStringList esperado = OPCIONES_CATEGORIA;
    // The final option is taken off here and added back after the own and used categories, because
    // the catch-all has to close the list.
    esperado.removeLast();
    // In use, by the engine's case-free order: "  velas  " (blanks first), cómputo, escritura,
    // Joyería, OTROS.
    esperado << "Cómputo"
             << "velas"
             << "Joyería"
             << "Otros";
    EXPECT_EQ(categorias_disponibles(*db), esperado);
}

TEST_F(Categorias, SiFallaLaLecturaDeLasEnUsoQuedanLasDemas)
{
    db->agregar_categoria_propia("Cómputo");
    articulo("Anillo", Registro::object(), 5, "Joyería");
    // Renaming the table makes the query over products fail while the own categories can still be
    // read. Joyería, known only through a product, drops out of the list and no error reaches the
    // caller.
    db->conn->ejecutar_script("PRAGMA foreign_keys = OFF; ALTER TABLE productos RENAME TO otra");
    QStringList esperado = OPCIONES_CATEGORIA;
    // Inserting at size minus one puts the own category just before the final option.
    esperado.insert(esperado.size() - 1, "Cómputo");
    EXPECT_EQ(categorias_disponibles(*db), esperado);
}

TEST_F(Categorias, FormaDeLaTiendaDeUnaCategoriaEscrita)
{
    db->agregar_categoria_propia("Cómputo");
    articulo("Vela", Registro::object(), 5, "Velas aromáticas");
    struct Caso
    {
        QString escrita, forma;
    };
    // Blank text falls back to Otros, and matching ignores case, accents and outer spaces. The
    // order of the last two rows matters: Joyería matches nothing and is saved as a new own
    // category, which is what JOYERIA then finds.
    const QList<Caso> casos = {
        {"   ", "Otros"},
        {QString(), "Otros"},
        {"dulces Y botanas", "Dulces y botanas"},
        {" COMPUTO ", "Cómputo"},
        {"otros", "Otros"},
        {"velas aromaticas", "Velas aromáticas"},
        {"  Joyería  ", "Joyería"},
        {"JOYERIA", "Joyería"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(categoria_de_la_tienda(*db, c.escrita), c.forma) << c.escrita.toStdString();
    // Only Joyería was added. Matching a built-in option or a category that a product uses does
    // not save it as an own one.
    EXPECT_EQ(db->listar_categorias_propias(), (QStringList{"Cómputo", "Joyería"}));

    try {
        // 31 characters is one over the limit. The list is compared again afterwards to prove that
        // nothing was saved before the refusal.
        categoria_de_la_tienda(*db, QString(31, QChar('x')));
        FAIL() << "se esperaba el rechazo por largo";
    } catch (const ErrorValidacion &e) {
        EXPECT_EQ(e.mensaje(),
                  "El nombre de la categoría es demasiado largo (máximo 30 caracteres).");
    }
    EXPECT_EQ(db->listar_categorias_propias(), (QStringList{"Cómputo", "Joyería"}));
}

// ---- Typed prices, expiry texts and the purchase capture -------------------------------------

TEST(LeerPrecio, MilesConComaYCentavosConPunto)
{
    struct Caso
    {
        QString texto;
        std::optional<double> esperado; // nothing: refused
    };
    // A comma is accepted only with a digit before it and exactly three digits after it, so 1,234
    // is one thousand two hundred thirty-four, while 12,5 is refused and not taken as 12.5. Blank
    // text counts as zero.
    const QList<Caso> casos = {
        {"", 0.0},
        {"  ", 0.0},
        {"12.50", 12.5},
        {"1,234.50", 1234.5},
        {"1,234", 1234.0},
        {"12,345,678.9", 12345678.9},
        {" 7 ", 7.0},
        {"12,5", std::nullopt},
        {"1,23", std::nullopt},
        {"1,2345", std::nullopt},
        {",5", std::nullopt},
        {"abc", std::nullopt},
        {"12.5.1", std::nullopt},
    };
    for (const Caso &c : casos) {
        if (c.esperado) {
            EXPECT_EQ(catalogo_comun::leer_precio(c.texto, "Precio de venta"), *c.esperado)
                << c.texto.toStdString();
            continue;
        }
        // A refused text has to throw. ADD_FAILURE records a text that was read by mistake and
        // lets the remaining rows run.
        try {
            catalogo_comun::leer_precio(c.texto, "Precio de venta");
            ADD_FAILURE() << c.texto.toStdString() << " was read";
        } catch (const ErrorValidacion &e) {
            EXPECT_TRUE(e.mensaje().startsWith("«Precio de venta»")) << e.mensaje().toStdString();
        }
    }
    // Compares the whole sentence, where the table only checks that messages open with the field's
    // label.
    try {
        catalogo_comun::leer_precio("12,5", "Precio de costo");
    } catch (const ErrorValidacion &e) {
        EXPECT_EQ(e.mensaje(), "«Precio de costo» no se entiende: la coma separa los miles. "
                               "Escribe los centavos con punto, por ejemplo 12.50.");
    }
}

TEST(TextosDeCaducidad, FechaPlazoYColor)
{
    // Today is passed in, so the results do not depend on the clock of the machine.
    const QDate hoy(2026, 10, 10);
    struct Caso
    {
        QVariant fecha;
        QString fecha_texto, plazo, color;
    };
    // With a warning window of 7 days, the 17th is still orange and the 18th has no colour. The
    // day itself is orange and red starts the day after. A time behind the date is ignored, and
    // text that is no date is shown as it stands, with no term or colour.
    const QList<Caso> casos = {
        {QVariant(), "", "", ""},
        {"2026-10-08", "08/10/2026", "caducó hace 2 días", catalogo_comun::ROJO_CADUCADO},
        {"2026-10-09", "09/10/2026", "caducó ayer", catalogo_comun::ROJO_CADUCADO},
        {"2026-10-10", "10/10/2026", "caduca hoy", catalogo_comun::NARANJA_POR_CADUCAR},
        {"2026-10-11 08:00:00", "11/10/2026", "caduca mañana", catalogo_comun::NARANJA_POR_CADUCAR},
        {"2026-10-17", "17/10/2026", "caduca en 7 días", catalogo_comun::NARANJA_POR_CADUCAR},
        {"2026-10-18", "18/10/2026", "caduca en 8 días", ""},
        {"pronto", "pronto", "", ""},
    };
    for (const Caso &c : casos) {
        EXPECT_EQ(catalogo_comun::texto_de_fecha(c.fecha), c.fecha_texto);
        EXPECT_EQ(catalogo_comun::texto_de_plazo(catalogo_comun::dias_para_caducar(c.fecha, hoy)),
                  c.plazo);
        EXPECT_EQ(catalogo_comun::color_de_caducidad(c.fecha, 7, hoy), c.color)
            << c.fecha.toString().toStdString();
    }
}

TEST(CapturaDeCompra, PorEmpaqueYPorUnidad)
{
    using catalogo_comun::capturar;
    // 2 boxes of 100 at $180: 200 pieces at $1.80, $360.00 paid.
    auto c = capturar(2, 180, 100, "pieza");
    EXPECT_EQ(c.cantidad_en_unidades, 200);
    EXPECT_EQ(c.costo_por_unidad, 1.8);
    EXPECT_EQ(c.subtotal, 360.0);
    EXPECT_EQ(c.empaques, 2.0);
    // One box of 144 at $100: the unit cost keeps 4 decimals, what was paid stays $100.00.
    c = capturar(1, 100, 144, "pieza");
    EXPECT_EQ(c.cantidad_en_unidades, 144);
    EXPECT_EQ(c.costo_por_unidad, 0.6944);
    // The subtotal comes from 1 × 100 and not from the rounded unit cost: 144 × 0.6944 is 99.9936,
    // which would lose a cent.
    EXPECT_EQ(c.subtotal, 100.0);
    // By unit, to the unit's decimals: 2.5 kg at $40 is $100.00; pieces stay whole.
    c = capturar(2.5, 40, std::nullopt, "kilo");
    EXPECT_EQ(c.cantidad_en_unidades, 2.5);
    EXPECT_EQ(c.subtotal, 100.0);
    EXPECT_FALSE(c.empaques);
    EXPECT_EQ(capturar(1.25, 10, std::nullopt, "metro").cantidad_en_unidades, 1.25);
    // A package of one is no package.
    EXPECT_FALSE(catalogo_comun::empaque_de(1));
    // Null and text that is not a number also mean no package, without throwing.
    EXPECT_FALSE(catalogo_comun::empaque_de(QVariant()));
    EXPECT_FALSE(catalogo_comun::empaque_de("doce"));
    EXPECT_EQ(catalogo_comun::empaque_de(12), 12.0);

    Registro r = Registro::object();
    r["cantidad"] = 200;
    r["unidad"] = "pieza";
    r["empaques"] = 2.0;
    r["por_empaque"] = 100;
    EXPECT_EQ(catalogo_comun::cantidad_comprada(r), "200 pz (2 de 100 pz)");
    // A null package count drops the bracketed part even though the package size is still in the
    // record. Kilos are written with three decimals.
    r["empaques"] = nullptr;
    r["unidad"] = "kilo";
    r["cantidad"] = 4.25;
    EXPECT_EQ(catalogo_comun::cantidad_comprada(r), "4.250 kg");
}

TEST(ListaDeCompra, SumarItemYEstimado)
{
    auto item = [](qint64 id, double cantidad, double costo) {
        Registro r = Registro::object();
        r["variante_id"] = id;
        r["cantidad"] = cantidad;
        r["costo_estimado"] = costo;
        return r;
    };
    QList<Registro> items;
    catalogo_comun::sumar_item(items, item(1, 2, 5));
    catalogo_comun::sumar_item(items, item(2, 0.5, 0));
    // The same variant is merged into its existing line: 2 + 3 gives 5 units.
    catalogo_comun::sumar_item(items, item(1, 3, 0)); // a zero cost keeps the 5
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(numero_de(items[0], "cantidad"), 5);
    EXPECT_EQ(numero_de(items[0], "costo_estimado"), 5);
    catalogo_comun::sumar_item(items, item(1, 1, 6)); // a later cost replaces it
    EXPECT_EQ(numero_de(items[0], "costo_estimado"), 6);
    // Variant 1 now has 2 + 3 + 1 = 6 units at 6, which makes 36. Variant 2 has no cost, so it
    // adds nothing here and is the one line counted as lacking a cost.
    EXPECT_EQ(catalogo_comun::total_estimado(items), 36);
    EXPECT_EQ(catalogo_comun::renglones_sin_costo(items), 1);
}
