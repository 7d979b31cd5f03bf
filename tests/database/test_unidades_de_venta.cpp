// The store keeps only the four units of sale: a key it does not know is refused on every path
// that writes a product (the form's operations, the tablet, the phone), and nothing is written.
#include "comun/comun_ventas.h"
#include "database/constantes_catalogo.h"
#include "nucleo/errores.h"
#include "nucleo/unidades.h"
#include "red/inventario_remoto.h"
#include "red/movil.h"

using nlohmann::json;

namespace {

// Starts each test with an employee, "ana", and one product sold by the metre with a single
// variant. The helpers turn a refusal into text, fingerprint the tables and send one operation the
// way the phone does.
class UnidadesDeVenta : public ConTienda
{
protected:
    void SetUp() override
    {
        // The base goes first, because the lines below already use db.
        ConTienda::SetUp();
        empleado(QStringLiteral("ana"), QStringLiteral("Ana López"));
        // The last argument is the unit. This is the product that the refused edits aim at, so it
        // needs a known unit that a wrong write would visibly change.
        liston = db->agregar_producto_con_variantes(
            QStringLiteral("Listón"), QString(), QStringLiteral("Arte y manualidades"), 2, 5,
            QString(), {variante_nueva("L-1", 10)}, QString(), std::nullopt, QString(), QString(),
            QStringLiteral("metro"));
        v_liston = db->variante_por_codigo(QStringLiteral("L-1"))->entero(QStringLiteral("id"));
    }

    // Builds the JSON object that describes one variant, with no size or colour, so that only code
    // and stock differ between calls.
    static Registro variante_nueva(const char *codigo, double stock)
    {
        Registro v = Registro::object();
        v["talla"] = nullptr;
        v["color"] = "";
        v["codigo"] = codigo;
        v["stock"] = stock;
        v["stock_minimo"] = 0;
        return v;
    }

    // Returns the message instead of asserting, so the caller can compare it and add its own
    // context. Only ErrorValidacion is caught: any other exception escapes and fails the test. An
    // accepted call returns a text that matches no refusal, so it fails the comparison too.
    QString refusal(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const ErrorValidacion &e) {
            return e.mensaje();
        }
        return QStringLiteral("(aceptado)");
    }

    // Everything a refused write could have touched.
    QString huella()
    {
        // Joins the counts of products, variants and audit rows with each product's name and unit
        // and each variant's stock; Listón adds "Listón:metro". IFNULL matters because joining a
        // NULL gives NULL, and group_concat skips NULLs, so a product without a unit would vanish
        // from the text. With no products or variants at all group_concat gives NULL and so does
        // the whole expression; SetUp's product prevents that.
        return db->conn
            ->escalar("SELECT (SELECT COUNT(*) FROM productos) || '/' || (SELECT COUNT(*) FROM "
                      "variantes) || '/' || (SELECT group_concat(nombre || ':' || "
                      "IFNULL(unidad_venta, '-'), ',') FROM productos) || '/' || (SELECT "
                      "group_concat(stock, ',') FROM variantes) || '/' || (SELECT COUNT(*) FROM "
                      "auditoria)")
            .toString();
    }

    // Wraps one new product in a batch of a single operation and returns that operation's result.
    // Callers pass a different uuid each time.
    json del_telefono(const QString &uuid, const json &datos)
    {
        // json::array keeps the operations a list, since nlohmann::json turns braces holding key
        // and value pairs into an object.
        const json r = movil::aplicar_bandeja(
            *db, {{"telefono", "Moto G"},
                  {"usuario", "ana"},
                  {"operaciones", json::array({{{"uuid", a_std(uuid)},
                                                {"tipo", "producto_nuevo"},
                                                {"datos", datos}}})}});
        return r["procesadas"][0];
    }

    qint64 liston = 0, v_liston = 0;
};

TEST_F(UnidadesDeVenta, UnaClaveQueNoConoceNoSeGuardaPorNingunCamino)
{
    // Numbers the rounds, so each has its own code and uuid (N-1, N-2, N-3) and a repeated one
    // cannot be the cause of a refusal.
    int n = 0;
    // "metro " with its trailing blank is refused although "metro" is known: keys are compared
    // exactly, without trimming.
    for (const char *clave : {"m", "metro ", ""}) {
        const QString u = QString::fromUtf8(clave);
        // One expected sentence for every path, so form, tablet and phone must word the refusal
        // alike.
        const QString frase = unidades::sin_unidad_valida(u);
        const std::string ctx = std::string("«") + clave + "»";
        // Taken before the first attempt and compared after the last, so a write on any path of
        // this round shows up.
        const QString antes = huella();
        const QString codigo = QStringLiteral("N-%1").arg(++n);

        // The product form's operations.
        EXPECT_EQ(refusal([&] {
                      db->agregar_producto_con_variantes(
                          QStringLiteral("Cinta"), QString(), QStringLiteral("Otros"), 1, 2,
                          QString(), {variante_nueva(qPrintable(codigo), 3)}, QString(),
                          std::nullopt, QString(), QString(), u);
                  }),
                  frase)
            << ctx;
        EXPECT_EQ(refusal([&] {
                      db->agregar_producto(QStringLiteral("Cinta"), QString(),
                                           QStringLiteral("Otros"), 1, 2, QString(), QString(),
                                           std::nullopt, false, QString(), QString(), u);
                  }),
                  frase)
            << ctx;
        // Aims at a product that already has a valid unit; a refused edit must neither clear nor
        // replace it.
        EXPECT_EQ(refusal([&] {
                      db->editar_producto(liston, QStringLiteral("Listón"), QString(),
                                          QStringLiteral("Otros"), 2, 5, QString(), QString(),
                                          QStringLiteral("ana"), std::nullopt, QString(),
                                          QString(), u);
                  }),
                  frase)
            << ctx;
        EdicionDeProducto e;
        e.producto_id = liston;
        e.variante_id = v_liston;
        e.nombre = QStringLiteral("Listón");
        e.categoria = QStringLiteral("Otros");
        e.precio_costo = 2;
        e.precio_venta = 5;
        e.unidad_venta = u;
        // A valid stock change travels with the bad unit. If it were applied before the unit was
        // checked, the stock of 10 would become 11.25 and the fingerprint would differ.
        e.cambio_de_stock = 1.25;
        EXPECT_EQ(refusal([&] { db->editar_producto_con_variante(e, QStringLiteral("ana")); }),
                  frase)
            << ctx;

        // The tablet.
        EXPECT_EQ(refusal([&] {
                      // The tablet's entry point takes JSON but throws the same exception type, so
                      // the same helper can read its refusal.
                      inventario_remoto::dar_de_alta(*db,
                                                     json{{"nombre", "Cinta"},
                                                          {"codigo", a_std(codigo)},
                                                          {"unidad", clave},
                                                          {"precio", 2},
                                                          {"stock", 3},
                                                          {"minimo", 0}},
                                                     "ana", "Tablet");
                  }),
                  frase)
            << ctx;

        // The phone.
        const json r = del_telefono(QStringLiteral("alta-numero-%1").arg(n),
                                    {{"nombre", "Cinta"},
                                     {"codigo", a_std(codigo)},
                                     {"unidad", clave},
                                     {"precio_venta", 2},
                                     {"stock", 3}});
        // The phone's path does not throw: the refusal comes back as the result of the operation,
        // so it is read from the JSON.
        EXPECT_EQ(r["resultado"], "rechazada") << ctx << r.dump();
        EXPECT_EQ(r["mensaje"], a_std(frase)) << ctx << r.dump();

        // Audit rows are counted too, so a refused attempt leaves no trace there either.
        EXPECT_EQ(huella(), antes) << ctx;
    }
    EXPECT_EQ(db->obtener_producto(liston)->texto(QStringLiteral("unidad_venta")), "metro");
}

TEST_F(UnidadesDeVenta, LasClavesQueConoceLlegan)
{
    // A metre article from the phone keeps its metres: 1.25 stays 1.25.
    json r = del_telefono(QStringLiteral("alta-metro"), {{"nombre", "Cordón"},
                                                      {"codigo", "C-1"},
                                                      {"unidad", "metro"},
                                                      {"precio_venta", 3},
                                                      {"stock", 1.25}});
    // Stops with the full answer printed, before the lookup below relies on the product being
    // there.
    ASSERT_EQ(r["resultado"], "aplicada") << r.dump();
    auto v = db->variante_por_codigo(QStringLiteral("C-1"));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->texto(QStringLiteral("unidad_venta")), "metro");
    // 1.25 is exact in binary, so plain equality is enough.
    EXPECT_EQ(v->numero(QStringLiteral("stock")), 1.25);

    // An app or tablet that sends no unit sells by the piece, as before.
    r = del_telefono(QStringLiteral("alta-sin-unidad"),
                     {{"nombre", "Goma"}, {"codigo", "G-1"}, {"precio_venta", 3}, {"stock", 2}});
    ASSERT_EQ(r["resultado"], "aplicada") << r.dump();
    EXPECT_EQ(db->variante_por_codigo(QStringLiteral("G-1"))->texto(QStringLiteral("unidad_venta")),
              "pieza");
    // The tablet's new product leaves out the "unidad" key, which is different from sending an
    // unknown one: absence takes the default, a wrong key is refused.
    inventario_remoto::dar_de_alta(
        *db, json{{"nombre", "Regla"}, {"codigo", "R-1"}, {"precio", 9}, {"stock", 1}, {"minimo", 0}},
        "ana", "Tablet");
    EXPECT_EQ(db->variante_por_codigo(QStringLiteral("R-1"))->texto(QStringLiteral("unidad_venta")),
              "pieza");

    // A product stored without a unit (an older file) is still corrected from the tablet.
    const qint64 viejo = producto(QStringLiteral("Viejo"), 4);
    const qint64 v_viejo = variante(viejo, 2);
    // The correction carries no unit either. It must not be refused for the one the product lacks,
    // and afterwards the product reads as "pieza".
    const json c = inventario_remoto::actualizar(
        *db, json{{"variante_id", v_viejo}, {"nombre", "Viejo"}, {"precio", 6}, {"costo", 1}, {"minimo", 0}},
        "ana", "Tablet");
    EXPECT_EQ(c["texto"], "Viejo: datos corregidos.");
    EXPECT_EQ(db->obtener_producto(viejo)->texto(QStringLiteral("unidad_venta")), "pieza");
}

} // namespace
