// The write group: store operations that join it commit together or not at all, and the write
// lock it takes first makes a payment from another connection wait.
#include "comun/comun_cuentas.h"

#include <QScopeGuard>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

class Agrupada : public ConCredito
{
protected:
    void SetUp() override
    {
        ConCredito::SetUp();
        ana = cuentas_prueba::cliente(*db, "Ana Ruiz");
        venta = cuentas_prueba::venta_a_credito(*db, ana, 400.00, 100.00); // owes 300
        deuda = cuentas_prueba::deuda(*db, ana, 80.00, "2025-12-01");
    }
    qint64 marcas()
    {
        return db->conn->escalar("SELECT COUNT(*) FROM sync_operaciones").toLongLong();
    }
    qint64 ana = 0, venta = 0, deuda = 0;
};

TEST_F(Agrupada, LoQueSeUneEntraJuntoAlConfirmar)
{
    {
        EscrituraAgrupada g(*db);
        EXPECT_EQ(db->registrar_abono(venta, 120.25, "dueña", "Efectivo"), 179.75);
        db->registrar_abono_deuda_inicial(deuda, 30.10, "Efectivo", "dueña");
        db->sync_marcar_operacion("u1", "abono", "", "aplicada", "x", std::nullopt);
        // Nothing is on the file until the group commits: another connection sees the old state.
        auto otra = otra_conexion();
        EXPECT_EQ(otra->conn->escalar("SELECT COUNT(*) FROM sync_operaciones").toLongLong(), 0);
        g.commit();
    }
    EXPECT_FALSE(db->conn->en_transaccion());
    EXPECT_EQ(saldo_venta(venta), 179.75);
    EXPECT_EQ(saldo_deuda(deuda), 49.90);
    EXPECT_EQ(marcas(), 1);
}

TEST_F(Agrupada, SinConfirmarNoQuedaNada)
{
    {
        EscrituraAgrupada g(*db);
        db->registrar_abono(venta, 120.25, "dueña", "Efectivo");
        db->sync_marcar_operacion("u1", "abono", "", "aplicada", "x", std::nullopt);
    }
    EXPECT_EQ(saldo_venta(venta), 300.0);
    EXPECT_EQ(marcas(), 0);
    EXPECT_EQ(contar("abonos"), 0);
}

TEST_F(Agrupada, UnRechazoDentroDeshaceTodoElGrupo)
{
    EscrituraAgrupada g(*db);
    db->registrar_abono(venta, 50.0, "dueña", "Efectivo");
    EXPECT_FALSE(
        rechazo([&] { db->registrar_abono(venta, 999.0, "dueña", "Efectivo"); }).isEmpty());
    // What was written after the rollback is not committed either.
    db->sync_marcar_operacion("u1", "abono", "", "aplicada", "x", std::nullopt);
    EXPECT_THROW(g.commit(), ErrorBaseDatos);
    EXPECT_EQ(saldo_venta(venta), 300.0);
    EXPECT_EQ(marcas(), 0);
    // The connection is the store's own again.
    db->registrar_abono(venta, 10.0, "dueña", "Efectivo");
    EXPECT_EQ(saldo_venta(venta), 290.0);
}

TEST_F(Agrupada, ConfirmaLoQueHabiaAbiertoYNoSeAnida)
{
    db->conn->ejecutar("UPDATE clientes SET direccion = 'Otra' WHERE id = ?", {ana});
    {
        EscrituraAgrupada g(*db);
        EXPECT_THROW({ EscrituraAgrupada otro(*db); }, std::logic_error);
    }
    EXPECT_EQ(otra_conexion()->obtener_cliente(ana)->texto("direccion"), "Otra");
}

// The group's lock is taken before the balance is read: a payment at the counter on the same
// sale waits, and then finds what the group left.
TEST_F(Agrupada, UnAbonoDesdeOtraConexionEspera)
{
    std::atomic<bool> empezo{false}, termino{false};
    QString rechazo_mostrador;
    std::thread mostrador;
    // A failure inside the group still lets the other connection finish and be waited for.
    const auto esperar = qScopeGuard([&] {
        if (mostrador.joinable())
            mostrador.join();
    });
    {
        EscrituraAgrupada g(*db);
        const double saldo =
            db->conn->escalar("SELECT saldo_pendiente FROM ventas WHERE id = ?", {venta})
                .toDouble();
        mostrador = std::thread([&] {
            auto caja = otra_conexion();
            empezo = true;
            rechazo_mostrador =
                rechazo([&] { caja->registrar_abono(venta, 300.0, "caja1", "Efectivo"); });
            termino = true;
        });
        while (!empezo)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(termino) << "the counter's payment did not wait for the group";
        db->registrar_abono(venta, saldo, "dueña", "Efectivo");
        db->sync_marcar_operacion("u1", "abono", "", "aplicada", "x", std::nullopt);
        g.commit();
    }
    mostrador.join();
    EXPECT_FALSE(rechazo_mostrador.isEmpty());
    EXPECT_EQ(saldo_venta(venta), 0.0);
    EXPECT_EQ(
        db->conn->escalar("SELECT SUM(monto) FROM abonos WHERE venta_id = ?", {venta}).toDouble(),
        300.0);
}

} // namespace
