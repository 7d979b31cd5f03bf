#include "database/conexion.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {
struct ConConexion : ::testing::Test
{
    void SetUp() override { c = std::make_unique<Conexion>(dir.filePath("c.db")); }
    QTemporaryDir dir;
    std::unique_ptr<Conexion> c;
};
} // namespace

TEST_F(ConConexion, ConservaElTipoGuardadoPorSqlite)
{
    c->ejecutar_script("CREATE TABLE t (n INTEGER, x REAL, s TEXT)");
    c->ejecutar("INSERT INTO t VALUES (?, ?, ?)", {47.5, 3, QString()});
    c->ejecutar("INSERT INTO t VALUES (?, ?, ?)", {qlonglong(2), 1.0, QString("")});
    c->commit();
    const Filas f = c->consultar("SELECT * FROM t ORDER BY rowid");
    ASSERT_EQ(f.size(), 2);
    EXPECT_EQ(f[0]["n"].typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(f[0].numero("n"), 47.5);
    EXPECT_EQ(f[0]["x"].typeId(), QMetaType::Double); // REAL affinity turns 3 into 3.0
    EXPECT_TRUE(f[0].es_nulo("s"));
    EXPECT_EQ(f[1]["n"].typeId(), QMetaType::LongLong);
    EXPECT_FALSE(f[1].es_nulo("s"));
    EXPECT_EQ(f[1].texto("s", "x"), "");
    const Registro r = f[0].a_registro();
    EXPECT_EQ(r.dump(), R"({"n":47.5,"x":3.0,"s":null})");
}

TEST_F(ConConexion, ParametrosConNombreYSinInyeccion)
{
    c->ejecutar_script("CREATE TABLE t (a TEXT, b INTEGER)");
    const QString malicioso = "x'); DROP TABLE t; --";
    c->ejecutar("INSERT INTO t (a, b) VALUES (:a, :b)", QVariantMap{{"a", malicioso}, {"b", 7}});
    auto f = c->uno("SELECT a, b FROM t WHERE b = ?", {7});
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->texto("a"), malicioso);
    EXPECT_FALSE(c->uno("SELECT * FROM t WHERE b = 8").has_value());
}

TEST_F(ConConexion, LaEscrituraAbreUnaTransaccionYElCommitLaCierra)
{
    c->ejecutar_script("CREATE TABLE t (a INTEGER)");
    EXPECT_FALSE(c->en_transaccion());
    c->consultar("SELECT * FROM t");
    EXPECT_FALSE(c->en_transaccion());
    c->ejecutar("INSERT INTO t VALUES (1)");
    EXPECT_TRUE(c->en_transaccion());
    c->rollback();
    EXPECT_FALSE(c->en_transaccion());
    EXPECT_EQ(c->escalar("SELECT COUNT(*) FROM t").toLongLong(), 0);
}

TEST_F(ConConexion, ClasificaLosErroresDeRestriccion)
{
    c->ejecutar_script("PRAGMA foreign_keys = ON;"
                       "CREATE TABLE p (id INTEGER PRIMARY KEY, u TEXT UNIQUE);"
                       "CREATE TABLE h (p_id INTEGER REFERENCES p(id));");
    c->ejecutar("INSERT INTO p (id, u) VALUES (1, 'a')");
    try {
        c->ejecutar("INSERT INTO p (id, u) VALUES (2, 'a')");
        FAIL();
    } catch (const ErrorBaseDatos &e) {
        EXPECT_TRUE(e.es_unicidad());
        EXPECT_FALSE(e.es_llave_foranea());
    }
    try {
        c->ejecutar("INSERT INTO h VALUES (9)");
        FAIL();
    } catch (const ErrorBaseDatos &e) {
        EXPECT_TRUE(e.es_llave_foranea());
        EXPECT_FALSE(e.es_unicidad());
    }
    try {
        c->consultar("SELECT * FROM no_existe");
        FAIL();
    } catch (const ErrorBaseDatos &e) {
        EXPECT_FALSE(e.es_bloqueo());
    }
}

TEST_F(ConConexion, OtroHiloNoPuedeUsarla)
{
    bool rechazada = false;
    std::thread otro([&] {
        try {
            c->consultar("SELECT 1");
        } catch (const ErrorBaseDatos &) {
            rechazada = true;
        }
    });
    otro.join();
    EXPECT_TRUE(rechazada);
    EXPECT_EQ(c->escalar("SELECT 1").toLongLong(), 1);
}
