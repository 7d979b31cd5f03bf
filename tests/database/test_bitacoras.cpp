/*
 * Tests the two logs the database layer keeps about sales: charge attempts on a card terminal and
 * invoices (cfdis). The fixture stores one sale, and the tests write log rows that point to it, or
 * to no sale yet, then read them back by id, by sale or by date range. Lists are compared as ids
 * in order, so sorting is checked along with content. Where a test needs chosen dates it writes
 * SQL on the connection and commits by hand.
 */
#include "comun/comun_movimientos.h"

#include <functional>

namespace {

// Keeps the order and any duplicates of the rows, so comparing the result with a literal list also
// checks the sorting.
QList<qint64> ids(const Filas &filas)
{
    QList<qint64> r;
    for (const Fila &f : filas)
        r << f.entero("id");
    return r;
}

} // namespace

class Bitacoras : public ConTiendaMovimientos
{
protected:
    void SetUp() override
    {
        ConTiendaMovimientos::SetUp();
        venta_id = venta("2026-05-10 10:00:00", 250, 120, "Tarjeta");
    }
    qint64 venta_id = 0;
};

TEST_F(Bitacoras, CobroPendienteQueSeApruebaYLuegoSeLigaASuVenta)
{
    // Taken before the insert, so the stored date can only be equal or later. Comparing as text
    // works because year-first, fixed-width dates sort like the times they name.
    const QString antes = ahora_texto();
    const qint64 id =
        db->registrar_cobro_terminal("pendiente", "mercadopago", 250, std::nullopt, "ORD-1",
                                     "PAX-9", R"({"status": "created"})", QString(), "ana");
    auto c = db->obtener_cobro_terminal(id);
    ASSERT_TRUE(c);
    // The charge is logged before any sale exists, so the missing sale has to be NULL rather than
    // 0.
    EXPECT_TRUE(c->es_nulo("venta_id"));
    EXPECT_TRUE(c->es_nulo("error"));
    EXPECT_EQ(c->texto("order_id"), "ORD-1");
    EXPECT_EQ(c->texto("terminal_id"), "PAX-9");
    EXPECT_DOUBLE_EQ(c->numero("monto"), 250);
    EXPECT_GE(c->texto("fecha"), antes);
    EXPECT_FALSE(db->conn->en_transaccion());

    // The wait ends: approved with the provider's final answer.
    db->actualizar_cobro_terminal(id, "aprobado", std::nullopt,
                                  QString(R"({"status": "processed"})"));
    // The sale is stored: only the state and the sale are given; the answer stays.
    db->actualizar_cobro_terminal(id, "aprobado", venta_id);
    c = db->obtener_cobro_terminal(id);
    EXPECT_EQ(c->texto("estado"), "aprobado");
    EXPECT_EQ(c->entero("venta_id"), venta_id);
    EXPECT_EQ(c->texto("respuesta_raw"), R"({"status": "processed"})");
    EXPECT_TRUE(c->es_nulo("error"));

    // An error given is stored; an empty answer given replaces the stored one.
    db->actualizar_cobro_terminal(id, "error", std::nullopt, QString(""), QString("Sin señal"));
    c = db->obtener_cobro_terminal(id);
    EXPECT_EQ(c->texto("error"), "Sin señal");
    EXPECT_EQ(c->texto("respuesta_raw"), "");
    // The last update passed no sale, and that keeps the link: nullopt means "leave as it is" and
    // cannot unlink a charge.
    EXPECT_EQ(c->entero("venta_id"), venta_id);

    EXPECT_FALSE(db->obtener_cobro_terminal(999));
}

TEST_F(Bitacoras, CobrosPorVentaYListadoConLimite)
{
    const qint64 otro = venta("2026-05-10 11:00:00", 80, 40, "Tarjeta");
    const qint64 a = db->registrar_cobro_terminal("rechazado", "stripe", 80, otro);
    const qint64 b = db->registrar_cobro_terminal("error", "stripe", 250, venta_id);
    const qint64 c = db->registrar_cobro_terminal("aprobado", "stripe", 250, venta_id);
    // Both attempts can fall within the same second, so newest first cannot rest on the date
    // alone.
    EXPECT_EQ(ids(db->cobros_terminal_por_venta(venta_id)), (QList<qint64>{c, b}));
    EXPECT_EQ(ids(db->cobros_terminal_por_venta(otro)), (QList<qint64>{a}));

    // 205 attempts: the first 203 dated the 10th of May, the two newest in June. Within May the
    // limit keeps the 200 highest ids: 203 down to 4.
    db->conn->ejecutar("DELETE FROM cobros_terminal");
    // Ids are given explicitly so the edges of the limit can be worked out. The earlier DELETE
    // frees the low ones, which the three attempts above may hold.
    db->conn->ejecutar(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 205) "
        "INSERT INTO cobros_terminal (id, fecha, estado, proveedor, monto) "
        "SELECT i, CASE WHEN i > 203 THEN '2026-06-01 09:00:00' ELSE '2026-05-10 09:00:00' END, "
        "'error', 'stripe', 1 FROM n");
    db->conn->commit();
    const Filas mayo = db->listar_cobros_terminal("2026-05-01", "2026-05-31");
    ASSERT_EQ(mayo.size(), 200);
    EXPECT_EQ(mayo.first().entero("id"), 203);
    EXPECT_EQ(mayo.last().entero("id"), 4);
    EXPECT_EQ(db->listar_cobros_terminal().first().entero("id"), 205);
    // A null end date leaves the range open, and a limit above the number of matches returns just
    // those two.
    EXPECT_EQ(ids(db->listar_cobros_terminal("2026-06-01", QString(), 5)),
              (QList<qint64>{205, 204}));
    // Both bounds are the same day and the rows are at 09:00, so the end date has to cover its
    // whole day.
    EXPECT_EQ(db->listar_cobros_terminal("2026-05-10", "2026-05-10", 3).size(), 3);
}

TEST_F(Bitacoras, ElLogNoValidaPeroLaTablaSi)
{
    // A sale number that does not exist and a missing state fail at the database, nothing kept.
    const std::function<void()> casos[] = {
        [&] { db->registrar_cobro_terminal("aprobado", "stripe", 10, 999); },
        [&] { db->registrar_cobro_terminal(QString(), "stripe", 10); },
        [&] { db->registrar_cfdi(999, "error", "XAXX010101000", "PUBLICO EN GENERAL", 10); },
        [&] { db->registrar_cfdi(venta_id, "error", QString(), "PUBLICO EN GENERAL", 10); },
    };
    for (const auto &f : casos) {
        EXPECT_THROW(f(), ErrorBaseDatos);
        // A failed write must also close its transaction, or the next case would start inside it.
        EXPECT_FALSE(db->conn->en_transaccion());
    }
    EXPECT_EQ(contar("cobros_terminal"), 0);
    EXPECT_EQ(contar("cfdis"), 0);
}

TEST_F(Bitacoras, FacturasDeUnaVenta)
{
    // A failed attempt and a stamped invoice can share one sale. The null strings passed here are
    // expected back as NULL, as the uuid check below shows.
    const qint64 fallida =
        db->registrar_cfdi(venta_id, "error", "LOPA800101AB1", "Ana López", 250, QString(),
                           QString(), QString(), QString(), QString(), "RFC no registrado", "ana");
    const qint64 timbrada =
        db->registrar_cfdi(venta_id, "timbrada", "LOPA800101AB2", "Ana López", 250, "6F1C-UUID",
                           "A", "17", "<cfdi/>", "JVBERi0=", QString(), "ana");
    // The stamped one, written last, comes first.
    const Filas filas = db->cfdis_por_venta(venta_id);
    EXPECT_EQ(ids(filas), (QList<qint64>{timbrada, fallida}));
    EXPECT_EQ(filas[0].texto("uuid"), "6F1C-UUID");
    EXPECT_EQ(filas[0].texto("folio"), "17");
    EXPECT_TRUE(filas[0].es_nulo("error"));
    EXPECT_EQ(filas[1].texto("error"), "RFC no registrado");
    EXPECT_TRUE(filas[1].es_nulo("uuid"));

    db->marcar_cfdi_cancelado(timbrada);
    EXPECT_EQ(db->obtener_cfdi(timbrada)->texto("estado"), "cancelada");
    // Cancelling goes by invoice id, so the other invoice of the same sale keeps its state.
    EXPECT_EQ(db->obtener_cfdi(fallida)->texto("estado"), "error");
    EXPECT_FALSE(db->obtener_cfdi(999));

    // The last second of the day tests the upper bound: as plain text '2026-04-30 23:59:59' sorts
    // after '2026-04-30', so a bare comparison would lose the row.
    db->conn->ejecutar("UPDATE cfdis SET fecha = '2026-04-30 23:59:59' WHERE id = ?", {fallida});
    db->conn->commit();
    EXPECT_EQ(ids(db->listar_cfdis("2026-04-30", "2026-04-30")), (QList<qint64>{fallida}));
    EXPECT_EQ(ids(db->listar_cfdis()), (QList<qint64>{timbrada, fallida}));
    EXPECT_EQ(ids(db->listar_cfdis(QString(), QString(), 1)), (QList<qint64>{timbrada}));
    EXPECT_FALSE(db->conn->en_transaccion());
}
