// The inventory's first page: what the search copy and the statement answer must both be the
// first rows of the whole search once the low ones are put first by the screens' own rule
// (catalogo_comun::esta_bajo_de_stock), whatever the page's size, and say whether there is more.
#include "comun/comun_catalogo.h"
#include "database/buscador_variantes.h"
#include "tienda/catalogo_comun.h"

#include <algorithm>

namespace {

class PaginaDeInventario : public ConCatalogo
{
protected:
    void SetUp() override
    {
        ConCatalogo::SetUp();
        struct Caso
        {
            const char *nombre;
            double stock, minimo;
            bool controla, alerta;
        };
        // Every way a row is or is not low, under names whose order the case folding decides.
        const Caso casos[] = {
            {"Zeta", 1, 2, true, true},          // under the minimum
            {"alfa", 5, 5, true, true},          // at the minimum
            {"Beta", 0, 2, true, false},         // alerts off
            {"Gama", 0, 0, false, false},        // not counted
            {"Delta", 2.5, 3, true, true},       // pieces by the metre, under
            {"Épsilon", 0, 0, true, true},       // a minimum of 0 and nothing left
            {"épsilon chico", 7, 2, true, true}, // well above
            {"Omega", 6, 5, true, true},
            {"CUADERNO", 0, 1, true, true},
            {"cuaderno rayado", 3, 1, true, true},
            {"Goma", 0, 2, false, true},
            {"Lápiz", 1, 1, true, true},
        };
        for (const Caso &c : casos) {
            Registro v = Registro::object();
            v["stock"] = c.stock;
            v["stock_minimo"] = c.minimo;
            v["controla_stock"] = c.controla;
            v["alerta_stock"] = c.alerta;
            articulo(QString::fromUtf8(c.nombre), v);
        }
        // One inactive variant, which no page lists.
        const qint64 baja = articulo(QStringLiteral("Zafiro"), [] {
            Registro v = Registro::object();
            v["stock"] = 0;
            return v;
        }());
        db->conn->ejecutar("UPDATE variantes SET activo = 0 WHERE id = ?", {baja});
        db->conn->commit();
    }

    // The first `limite` rows of the whole search with the low ones first, each group in the
    // search's order; and whether the search found more.
    std::pair<QList<qint64>, bool> esperada(const QString &texto, int limite)
    {
        Filas todas = db->buscar_variantes(texto);
        std::stable_partition(todas.begin(), todas.end(),
                              [](const Fila &f) { return catalogo_comun::esta_bajo_de_stock(f); });
        return {ids(todas.mid(0, limite)), todas.size() > limite};
    }

    static QList<qint64> ids(const Filas &filas)
    {
        QList<qint64> r;
        for (const Fila &f : filas)
            r << f.entero(QStringLiteral("id"));
        return r;
    }

    // What the statement answers: inside a transaction the copy is not used.
    Database::PaginaDeVariantes por_sentencia(const QString &texto, int limite)
    {
        db->conn->ejecutar_script("BEGIN");
        Database::PaginaDeVariantes p = db->pagina_de_inventario(texto, limite);
        db->conn->rollback();
        return p;
    }
};

} // namespace

TEST_F(PaginaDeInventario, LaCopiaYLaSentenciaDanLasPrimerasDeLaBusquedaConLasBajasPrimero)
{
    db->preparar_busqueda();
    ASSERT_TRUE(db->_buscador_variantes->esperar_al_dia(*db->conn, 10000));
    for (const char *texto : {"", "a", "cuaderno", "épsilon", "zzz"}) {
        for (int limite : {1, 3, 5, 8, 100}) {
            const QString t = QString::fromUtf8(texto);
            const auto [ids_esperados, hay_mas] = esperada(t, limite);
            const std::string ctx = std::string("«") + texto + "» de " + std::to_string(limite);
            const Database::PaginaDeVariantes copia = db->pagina_de_inventario(t, limite);
            EXPECT_EQ(ids(copia.filas), ids_esperados) << "copia " << ctx;
            EXPECT_EQ(copia.hay_mas, hay_mas) << "copia " << ctx;
            const Database::PaginaDeVariantes sentencia = por_sentencia(t, limite);
            EXPECT_EQ(ids(sentencia.filas), ids_esperados) << "sentencia " << ctx;
            EXPECT_EQ(sentencia.hay_mas, hay_mas) << "sentencia " << ctx;
            // The rows are the search's own, every column.
            for (qsizetype i = 0; i < std::min(copia.filas.size(), sentencia.filas.size()); ++i)
                EXPECT_EQ(copia.filas[i].a_mapa(), sentencia.filas[i].a_mapa()) << ctx;
        }
    }
    // The whole catalogue on one page of 100: every active variant, low ones first.
    const Database::PaginaDeVariantes todo = db->pagina_de_inventario(QString(), 100);
    EXPECT_EQ(todo.filas.size(), 12);
    EXPECT_FALSE(todo.hay_mas);
    QStringList bajas;
    for (const Fila &f : todo.filas)
        if (catalogo_comun::esta_bajo_de_stock(f))
            bajas << f.texto(QStringLiteral("nombre_producto"));
    EXPECT_EQ(bajas, (QStringList{"alfa", "CUADERNO", "Delta", "Lápiz", "Zeta", "Épsilon"}));
}
