// The checkout's rules over a real shop file: the Enter rule, how lines merge, packages at a
// special price, services by volume, "＋"/"－" and the cart's amounts.
#include "caja/caja_comun.h"
#include "comun/comun.h"
#include "database/funciones.h"

#include <cmath>

// Drives the checkout's free functions on a cart held in memory, with articles, packages and
// services created in a test database. Most tests create stock, add lines, and then check
// quantities, prices and the notices that refuse a change. Packages go in two steps, a plan made
// against the current cart and then its application. Adding and removing return the index of the
// line concerned, which the tests use to see whether lines merged.
class ReglasDeCaja : public ConBaseDatos
{
protected:
    // One article of one variant; a stock of -1 does not count stock. Returns the variant id.
    qint64 articulo(const QString &nombre, double precio, double stock,
                    const QString &codigo = QString(), const QString &unidad = QStringLiteral("pieza"))
    {
        Registro v = Registro::object();
        // A negative stock is stored as 0 with counting switched off, so the -1 itself never
        // reaches the database.
        v["stock"] = stock < 0 ? 0.0 : stock;
        v["stock_minimo"] = 0.0;
        v["controla_stock"] = stock < 0 ? 0 : 1;
        if (!codigo.isEmpty())
            v["codigo"] = codigo.toStdString();
        const qint64 p = db->agregar_producto_con_variantes(
            nombre, QString(), QStringLiteral("Escritura"), 0.0, precio, QString(), {v}, QString(),
            std::nullopt, QString(), QString(), unidad);
        // The article was created with one variant, so the first in the list is the one just made.
        return db->listar_variantes_producto(p).first().entero(QStringLiteral("id"));
    }
    // Reads the row again on each call, so the stock is current. The id must exist, since the
    // result is dereferenced unchecked.
    Fila var(qint64 id) { return *db->obtener_variante(id); }
    // Looks the package up in the full listing; an unknown id gives an empty row.
    Fila paquete(qint64 id)
    {
        for (const Fila &p : db->listar_paquetes())
            if (p.entero(QStringLiteral("id")) == id)
                return p;
        return Fila();
    }
};

TEST_F(ReglasDeCaja, LaReglaDelEnter)
{
    // 7501 is also the beginning of the next article's code, 75010, so a search by containment
    // would find both.
    const qint64 exacto = articulo(QStringLiteral("Lápiz HB"), 8, 10, QStringLiteral("7501"));
    articulo(QStringLiteral("Goma"), 5, 10, QStringLiteral("75010"));
    const qint64 lapiz = articulo(QStringLiteral("Lápiz rojo"), 9, 10);
    const qint64 p = db->agregar_paquete(QStringLiteral("Lista 1°"), {{lapiz, 2}}, QStringLiteral("P-100"));
    using caja_comun::Accion;
    struct Caso
    {
        const char *texto;
        bool hay_filas;
        Accion accion;
        // 0 means the case does not check which row was chosen.
        qint64 id;
    };
    const Caso casos[] = {
        {" 7501 ", true, Accion::Variante, exacto}, // exact code, not the first row that contains it
        {"P-100", false, Accion::Paquete, p},
        {"lápiz", true, Accion::PrimeraFila, 0},    // words take the first row
        {"7502", true, Accion::Desconocido, 0},     // digits nobody has add nothing
        {"750", true, Accion::Desconocido, 0},
        {"nadita", false, Accion::Nada, 0},
        {"", false, Accion::Nada, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        // An exact code decides first. Otherwise text made of digits is taken as a code nobody
        // has, even with rows on screen, so a misread barcode cannot add the first row; words take
        // that row if there is one, and do nothing if not.
        const caja_comun::DecisionEnter d =
            caja_comun::decidir_enter(*db, QString::fromUtf8(c.texto), c.hay_filas);
        EXPECT_EQ(d.accion, c.accion);
        if (c.id) {
            ASSERT_TRUE(d.fila);
            EXPECT_EQ(d.fila->entero(QStringLiteral("id")), c.id);
        }
    }
}

TEST_F(ReglasDeCaja, DosPesadasDeUnaVarianteQuedanEnUnRenglon)
{
    const qint64 jamon = articulo(QStringLiteral("Estambre"), 120, 5, QString(), QStringLiteral("kilo"));
    Carrito c;
    caja_comun::sumar_variante(c, var(jamon), 0.1);
    // 0.1 + 0.2 is not exactly 0.3 in doubles, which is why the quantity is compared with
    // EXPECT_DOUBLE_EQ.
    caja_comun::sumar_variante(c, var(jamon), 0.2);
    ASSERT_EQ(c.size(), 1);
    EXPECT_DOUBLE_EQ(numero_de(c[0], "cantidad"), 0.3);
    // More than the stock is refused, counting what the cart already holds.
    const auto aviso = caja_comun::revisar_stock_suficiente(c, var(jamon), 4.8);
    ASSERT_TRUE(aviso);
    // The notice names the whole stock, 5.000, and not the 4.7 still free. With 0.3 in the cart,
    // 4.8 more would make 5.1 and is refused, while 4.7 reaches exactly 5.0 and is allowed.
    EXPECT_EQ(aviso->texto, QStringLiteral("Solo hay 5.000 kg disponibles."));
    EXPECT_FALSE(caja_comun::revisar_stock_suficiente(c, var(jamon), 4.7));
}

TEST_F(ReglasDeCaja, PaqueteConPrecioEspecialBajaCadaPrecioEnProporcion)
{
    // Normal price 120 (2 × 30 + 60), special price 90: every line at 0.75 of its price.
    const qint64 cuaderno = articulo(QStringLiteral("Cuaderno"), 30, 10);
    const qint64 mochila = articulo(QStringLiteral("Mochila"), 60, 10);
    const qint64 id = db->agregar_paquete(QStringLiteral("Lista 3°"), {{cuaderno, 2}, {mochila, 1}},
                                          QString(), 90.0);
    Carrito c;
    caja_comun::sumar_variante(c, var(cuaderno), 1); // a loose line first
    // Planning only works out the factor and what is missing; the cart changes when the plan is
    // applied.
    const caja_comun::PlanPaquete plan = caja_comun::planear_paquete(*db, c, paquete(id));
    ASSERT_TRUE(plan.factor);
    EXPECT_DOUBLE_EQ(*plan.factor, 0.75);
    EXPECT_TRUE(plan.faltan.isEmpty());
    caja_comun::aplicar_paquete(c, plan);
    ASSERT_EQ(c.size(), 3); // the package lines never merge into the loose one
    // 30 × 0.75 is 22.5 and 60 × 0.75 is 45, so two notebooks and one backpack add up to 2 × 22.5
    // + 45 = 90, the special price.
    EXPECT_DOUBLE_EQ(numero_de(c[1], "precio_unitario"), 22.5);
    EXPECT_DOUBLE_EQ(numero_de(c[2], "precio_unitario"), 45.0);
    EXPECT_EQ(texto_de(c[1], "paquete"), QStringLiteral("Lista 3°"));
    EXPECT_EQ(caja_comun::totales(*db, c).total, 30.0 + 90.0);
    // "＋" on a package line is refused; a new scan enters loose, into the loose line.
    const auto aviso = caja_comun::mas_uno(*db, c, 1);
    ASSERT_TRUE(aviso);
    EXPECT_EQ(aviso->titulo, QStringLiteral("Es parte de un paquete"));
    // Index 0 is the loose line: the same variant also stands in a package line, but joining that
    // one would sell the extra piece at the reduced price.
    EXPECT_EQ(caja_comun::sumar_variante(c, var(cuaderno), 1), 0);
    EXPECT_DOUBLE_EQ(numero_de(c[0], "cantidad"), 2);
    // "－" on it is allowed and keeps its price.
    EXPECT_EQ(caja_comun::menos_uno(*db, c, 1), 1);
    EXPECT_DOUBLE_EQ(numero_de(c[1], "cantidad"), 1);
    EXPECT_DOUBLE_EQ(numero_de(c[1], "precio_unitario"), 22.5);
}

// With no special price there is no factor, so the package's two pieces join the loose one at the
// normal price: one line of 3.
TEST_F(ReglasDeCaja, PaqueteSinPrecioEspecialEntraComoSiSeEscaneara)
{
    const qint64 cuaderno = articulo(QStringLiteral("Cuaderno"), 30, 10);
    const qint64 id = db->agregar_paquete(QStringLiteral("Lista"), {{cuaderno, 2}});
    Carrito c;
    caja_comun::sumar_variante(c, var(cuaderno), 1);
    const auto plan = caja_comun::planear_paquete(*db, c, paquete(id));
    EXPECT_FALSE(plan.factor);
    caja_comun::aplicar_paquete(c, plan);
    ASSERT_EQ(c.size(), 1);
    EXPECT_DOUBLE_EQ(numero_de(c[0], "cantidad"), 3);
}

// An article enters only if its full quantity is available: 2 notebooks with 1 in stock leaves the
// article out, instead of entering one.
TEST_F(ReglasDeCaja, PaqueteQueNoAlcanza)
{
    const qint64 cuaderno = articulo(QStringLiteral("Cuaderno"), 30, 1);
    const qint64 regla = articulo(QStringLiteral("Regla"), 10, 0);
    const qint64 todo = db->agregar_paquete(QStringLiteral("Lista"), {{cuaderno, 2}, {regla, 1}});
    Carrito c;
    const auto plan = caja_comun::planear_paquete(*db, c, paquete(todo));
    EXPECT_TRUE(plan.entran.isEmpty());
    EXPECT_EQ(caja_comun::aviso_nada_alcanza(plan).texto,
              QStringLiteral("Ningún artículo del paquete «Lista» se puede vender:\n\n"
                             "• Cuaderno: lleva 2 pz y hay 1 pz\n• Regla: lleva 1 pz y hay 0 pz"));

    // Stock in the cart counts against the package; an article no longer sold is missing.
    const qint64 lapiz = articulo(QStringLiteral("Lápiz"), 8, 5);
    const qint64 parcial = db->agregar_paquete(QStringLiteral("Otra"), {{lapiz, 1}, {cuaderno, 1}});
    // Takes the only notebook, so the package finds 0 left although the database still says 1.
    caja_comun::sumar_variante(c, var(cuaderno), 1);
    // Removed after the package was made, so the package still lists an article that can no longer
    // be sold.
    db->eliminar_variante(lapiz);
    const auto plan2 = caja_comun::planear_paquete(*db, c, paquete(parcial));
    EXPECT_TRUE(plan2.entran.isEmpty());
    // The reasons come in the order of the package's articles.
    EXPECT_EQ(plan2.faltan, (QStringList{QStringLiteral("Lápiz: ya no se vende"),
                                         QStringLiteral("Cuaderno: lleva 1 pz y hay 0 pz")}));
}

TEST_F(ReglasDeCaja, ServiciosPorVolumenSeJuntanPorNombre)
{
    const qint64 copias = db->agregar_servicio(QStringLiteral("Copia"), 1.5, false,
                                               QList<RangoDado>{{50, 1.0}});
    const Fila s = *db->obtener_servicio(copias);
    Carrito c;
    EXPECT_EQ(caja_comun::sumar_servicio(*db, c, s, 40), 0);
    EXPECT_DOUBLE_EQ(numero_de(c[0], "precio_unitario"), 1.5);
    // 40 + 10 reaches the step of 50 and the whole line is priced again: 50 × 1.0 = 50, not 40 ×
    // 1.5 + 10 × 1.0 = 70.
    caja_comun::sumar_servicio(*db, c, s, 10);
    ASSERT_EQ(c.size(), 1);
    EXPECT_DOUBLE_EQ(numero_de(c[0], "cantidad"), 50);
    EXPECT_DOUBLE_EQ(numero_de(c[0], "precio_unitario"), 1.0); // every copy at the lower price
    EXPECT_EQ(caja_comun::totales(*db, c).total, 50.0);
    // "－" below the step prices the line up again; a removed service keeps its last price.
    caja_comun::menos_uno(*db, c, 0);
    EXPECT_DOUBLE_EQ(numero_de(c[0], "precio_unitario"), 1.5);
    db->conn->ejecutar(QStringLiteral("DELETE FROM servicio_precios"));
    db->conn->ejecutar(QStringLiteral("DELETE FROM servicios WHERE id = ?"), {copias});
    db->conn->commit();
    // The line goes from 49 back to 50, which would have cost 1.0 each, but the service and its
    // steps are gone, so the line keeps 1.5 and the change is still accepted.
    EXPECT_FALSE(caja_comun::mas_uno(*db, c, 0));
    EXPECT_DOUBLE_EQ(numero_de(c[0], "precio_unitario"), 1.5);
    EXPECT_DOUBLE_EQ(numero_de(c[0], "cantidad"), 50);
}

TEST_F(ReglasDeCaja, MasRespetaElStockConocido)
{
    const qint64 v = articulo(QStringLiteral("Pegamento"), 12.5, 2);
    Carrito c;
    caja_comun::sumar_variante(c, var(v), 1);
    EXPECT_FALSE(caja_comun::mas_uno(*db, c, 0));
    // The cart already holds both pieces in stock, so a third is refused and the quantity stays at
    // 2.
    const auto aviso = caja_comun::mas_uno(*db, c, 0);
    ASSERT_TRUE(aviso);
    EXPECT_EQ(aviso->texto, QStringLiteral("Solo hay 2 pz disponibles de 'Pegamento'."));
    EXPECT_EQ(caja_comun::menos_uno(*db, c, 0), 0);
    // -1 says the line is gone: taking one from a quantity of 1 removes it instead of leaving a
    // line at zero.
    EXPECT_EQ(caja_comun::menos_uno(*db, c, 0), -1);
    EXPECT_TRUE(c.isEmpty());
}

// 10.25 + 0.25 is exactly 10.5 in doubles, so this is a true half. Rounding to even would give 10,
// and so would rounding each line before adding; `suma` keeps the unrounded amount.
TEST_F(ReglasDeCaja, ElTotalVaAPesosEnterosConMitadesHaciaArriba)
{
    Carrito c;
    caja_comun::sumar_variante(c, var(articulo(QStringLiteral("A"), 10.25, -1)), 1);
    caja_comun::sumar_variante(c, var(articulo(QStringLiteral("B"), 0.25, -1)), 1);
    const caja_comun::Totales t = caja_comun::totales(*db, c);
    EXPECT_DOUBLE_EQ(t.suma, 10.5);
    EXPECT_DOUBLE_EQ(t.total, 11.0);
}

// Empty parts leave no separator or label behind: address and town are joined by a comma, the
// other parts by a dot, and the telephone is trimmed. With nothing set the line is empty.
TEST_F(ReglasDeCaja, LineaDeSucursal)
{
    struct Caso
    {
        const char *sucursal, *direccion, *localidad, *telefono, *linea;
    };
    const Caso casos[] = {
        {"", "", "", " 5512345678 ", "Tel: 5512345678"},
        {"Centro", "Juárez 4", "", "", "Sucursal Centro  ·  Juárez 4"},
        {"", "Juárez 4", "Toluca", "55", "Juárez 4, Toluca  ·  Tel: 55"},
        {"", "", "", "", ""},
    };
    for (const Caso &c : casos) {
        // Each case writes the four keys, empty ones included, so no value from the case before
        // remains.
        db->set_config(QStringLiteral("sucursal_quelmora"), QString::fromUtf8(c.sucursal));
        db->set_config(QStringLiteral("direccion_quelmora"), QString::fromUtf8(c.direccion));
        db->set_config(QStringLiteral("localidad_quelmora"), QString::fromUtf8(c.localidad));
        db->set_config(QStringLiteral("telefono_quelmora"), QString::fromUtf8(c.telefono));
        EXPECT_EQ(caja_comun::linea_sucursal(*db), QString::fromUtf8(c.linea));
    }
}
