// Several readings of one refresh done at once, each on a connection of its own: every one sees
// the file as the caller's connection does, and a reading that cannot be done apart is done on
// the caller's connection instead of being lost.
#include "comun/comun.h"
#include "comun/escritura_en_espera.h"

#include "database/lectura_repartida.h"

#include <optional>
#include <sqlite3.h>

namespace {

class LeerALaVez : public ConBaseDatos
{
protected:
    void SetUp() override
    {
        ConBaseDatos::SetUp();
        db->agregar_cliente(QStringLiteral("Ana López"), QStringLiteral("5512345678"));
        db->agregar_cliente(QStringLiteral("Beto Ruiz"), QStringLiteral("5587654321"));
    }

    // Five readings of the customers; what each read and through which connection.
    struct Lecturas
    {
        qint64 clientes[5] = {};
        sqlite3 *conexion[5] = {};
    };
    Lecturas leer()
    {
        Lecturas l;
        std::vector<std::function<void(Database &)>> lecturas;
        for (int i = 0; i < 5; ++i)
            lecturas.push_back([&l, i](Database &d) {
                l.conexion[i] = d.conn->handle();
                l.clientes[i] = d.listar_clientes().size();
            });
        db->leer_a_la_vez(lecturas);
        return l;
    }
    int aparte(const Lecturas &l) const
    {
        int n = 0;
        for (sqlite3 *c : l.conexion)
            n += c != db->conn->handle();
        return n;
    }
};

} // namespace

TEST_F(LeerALaVez, CadaUnaEnSuConexionYTodasLoMismo)
{
    const long long antes = lectura_repartida::piezas_leidas_aparte();
    const Lecturas l = leer();
    EXPECT_EQ(aparte(l), 4);
    EXPECT_EQ(lectura_repartida::piezas_leidas_aparte(), antes + 4);
    for (const qint64 n : l.clientes)
        EXPECT_EQ(n, 2);
    // The connections lent were theirs: this one is still open and writes.
    db->agregar_cliente(QStringLiteral("Carla Díaz"), QStringLiteral("5511112222"));
    EXPECT_EQ(db->listar_clientes().size(), 3);
}

// A write waiting to commit keeps new readers out: every reading is done here, none waits for
// it (it waits for them), and all give the file as it was.
TEST_F(LeerALaVez, ConUnaEscrituraEsperandoTodasAqui)
{
    std::optional<LecturaFija> lectura(std::in_place, *db);
    db->conn->escalar("SELECT COUNT(*) FROM clientes");
    EscrituraEnEspera alta(ruta, [](Database &otra) {
        otra.agregar_cliente(QStringLiteral("Carla Díaz"), QStringLiteral("5511112222"));
    });
    ASSERT_TRUE(alta.esperando()) << alta.fallo().toStdString();
    const Lecturas l = leer();
    EXPECT_EQ(aparte(l), 0);
    for (const qint64 n : l.clientes)
        EXPECT_EQ(n, 2);
    EXPECT_FALSE(alta.hecha());
    lectura.reset();
    EXPECT_TRUE(alta.terminar()) << alta.fallo().toStdString();
    for (const qint64 n : leer().clientes)
        EXPECT_EQ(n, 3);
}

// Inside a write of our own, what it has not committed yet is only seen here.
TEST_F(LeerALaVez, DentroDeUnaEscrituraTodasAqui)
{
    EscrituraAgrupada grupo(*db);
    db->agregar_cliente(QStringLiteral("Carla Díaz"), QStringLiteral("5511112222"));
    const Lecturas l = leer();
    EXPECT_EQ(aparte(l), 0);
    for (const qint64 n : l.clientes)
        EXPECT_EQ(n, 3);
}

// A reading that fails apart is done again here; one that fails here is the caller's failure.
TEST_F(LeerALaVez, UnaQueFallaAparteSeRehaceAqui)
{
    sqlite3 *propia = db->conn->handle();
    int hechas = 0;
    db->leer_a_la_vez({[](Database &) {}, [&](Database &d) {
                           if (d.conn->handle() != propia)
                               throw ErrorBaseDatos(QStringLiteral("disco"), SQLITE_IOERR);
                           ++hechas;
                       }});
    EXPECT_EQ(hechas, 1);
    EXPECT_THROW(db->leer_a_la_vez({[](Database &) {
                     throw ErrorBaseDatos(QStringLiteral("disco"), SQLITE_IOERR);
                 }}),
                 ErrorBaseDatos);
    EXPECT_EQ(db->listar_clientes().size(), 2);
}
