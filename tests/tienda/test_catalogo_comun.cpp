#include "tienda/catalogo_comun.h"
#include "comun/comun_catalogo.h"

using namespace catalogo_comun;

namespace {

// The same variant as a database row and as a record; a member left out is missing in both.
struct Variante
{
    QVariant controla, alerta, minimo, stock;
};

Fila como_fila(const Variante &v)
{
    QStringList columnas;
    QList<QVariant> valores;
    const std::pair<const char *, QVariant> campos[] = {{"controla_stock", v.controla},
                                                        {"alerta_stock", v.alerta},
                                                        {"stock_minimo", v.minimo},
                                                        {"stock", v.stock}};
    for (const auto &[k, x] : campos) {
        if (x.metaType() == QMetaType::fromType<std::nullptr_t>())
            continue; // left out
        columnas << QString::fromLatin1(k);
        valores << x;
    }
    return Fila(std::make_shared<const QStringList>(columnas), valores);
}

Registro como_registro(const Variante &v)
{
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
    db->agregar_categoria_propia("Cómputo");
    articulo("Mouse", Registro::object(), 100, "cómputo");
    articulo("Caja", Registro::object(), 5, "OTROS");
    articulo("Vela", Registro::object(), 5, "  velas  ");
    articulo("Anillo", Registro::object(), 5, "Joyería");
    articulo("Sin categoría", Registro::object(), 5, "   ");
    articulo("Pluma", Registro::object(), 5, "escritura");
    const qint64 baja = articulo("Vieja", Registro::object(), 5, "Antigüedades");
    db->eliminar_producto(producto_de(baja));

    QStringList esperado = OPCIONES_CATEGORIA;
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
    db->conn->ejecutar_script("PRAGMA foreign_keys = OFF; ALTER TABLE productos RENAME TO otra");
    QStringList esperado = OPCIONES_CATEGORIA;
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
    EXPECT_EQ(db->listar_categorias_propias(), (QStringList{"Cómputo", "Joyería"}));

    try {
        categoria_de_la_tienda(*db, QString(31, QChar('x')));
        FAIL() << "se esperaba el rechazo por largo";
    } catch (const ErrorValidacion &e) {
        EXPECT_EQ(e.mensaje(),
                  "El nombre de la categoría es demasiado largo (máximo 30 caracteres).");
    }
    EXPECT_EQ(db->listar_categorias_propias(), (QStringList{"Cómputo", "Joyería"}));
}
