/*
 * Exercises the stored records of phone operations and of synchronised ones against a live SQLite
 * connection. The first tests write through the database methods and read back the row, the audit
 * entries and whether a transaction stays open. The later ones look up operations by identifier,
 * where a query counter hooked to the connection shows how a long list is split. The last fixture
 * inserts debts and log rows with chosen moments, because the debt number reported for a capture
 * depends on how those moments compare.
 */
#include "comun/comun.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace {

using Registros = ConBaseDatos;

// Counts the queries over the operation log that reach SQLite, with their number of identifiers.
struct Contador
{
    // SQLite keeps one trace callback per connection and gives it this object's address, so the
    // object must stay in place and two counters must not overlap on one connection.
    explicit Contador(Conexion &c) : handle(c.handle())
    {
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, &Contador::anotar, this);
    }
    // A zero mask with a null callback ends the tracing. The connection must still be open here,
    // and without this step SQLite would go on calling with a dangling pointer.
    ~Contador() { sqlite3_trace_v2(handle, 0, nullptr, nullptr); }
    // For SQLITE_TRACE_STMT, SQLite passes the prepared statement as the third argument when it
    // starts to run.
    static int anotar(unsigned, void *ctx, void *p, void *)
    {
        auto *yo = static_cast<Contador *>(ctx);
        auto *s = static_cast<sqlite3_stmt *>(p);
        // The match includes the alias "s", so the inserts of these tests and the plain COUNT(*)
        // do not count. A lookup written with another alias would go unseen.
        if (QString::fromUtf8(sqlite3_sql(s)).contains(QLatin1String("FROM sync_operaciones s")))
            yo->grupos.append(sqlite3_bind_parameter_count(s));
        return 0;
    }
    sqlite3 *handle;
    // One entry per matching query, in the order they ran: 1200 identifiers give 500, 500, 200.
    QList<int> grupos;
};

qint64 filas_de(Database &db, const char *sql)
{
    return db.conn->escalar(QString::fromUtf8(sql)).toLongLong();
}

TEST_F(Registros, UnaOperacionDelTelefonoSeLeeConTodasSusColumnas)
{
    EXPECT_FALSE(db->movil_operacion("nunca-llego"));
    db->anotar_movil_operacion("u-1", "cliente_nuevo", "aplicada", "clientes", 12, "", "Caja 2");
    const auto fila = db->movil_operacion("u-1");
    ASSERT_TRUE(fila);
    EXPECT_EQ(fila->columnas(), (QStringList{"uuid", "tipo", "resultado", "entidad_id", "mensaje",
                                             "telefono", "procesada"}));
    EXPECT_EQ(fila->texto("tipo"), "cliente_nuevo");
    EXPECT_EQ(fila->texto("resultado"), "aplicada");
    EXPECT_EQ(fila->entero("entidad_id"), 12);
    EXPECT_TRUE(fila->es_nulo("mensaje")); // an empty message is stored as null
    EXPECT_EQ(fila->texto("telefono"), "Caja 2");
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                    .match(fila->texto("procesada"))
                    .hasMatch());
    // The row is readable and no transaction is open, so the call confirmed its own work.
    EXPECT_FALSE(db->conn->en_transaccion());

    // The entity and its number may both be missing; the number is then read back as null.
    db->anotar_movil_operacion("u-2", "venta", "con_aviso", {}, std::nullopt, "Stock justo");
    EXPECT_EQ(db->movil_operacion("u-2")->texto("mensaje"), "Stock justo");
    EXPECT_TRUE(db->movil_operacion("u-2")->es_nulo("entidad_id"));
}

TEST_F(Registros, ElDetalleEscribeUnaFilaDeAuditoriaEnLaMismaTransaccion)
{
    // A null QString and an empty one are different values in Qt, so both are tried: neither may
    // write an audit row.
    const struct
    {
        const char *uuid;
        QString detalle;
        qint64 auditorias;
    } casos[] = {
        {"con-detalle", QStringLiteral("Venta #5 desde el teléfono"), 1},
        {"sin-detalle", QString(), 0},
        {"detalle-vacio", QStringLiteral(""), 0},
    };
    for (const auto &c : casos) {
        // Audit rows pile up across the cases, so each case is measured by the difference it
        // makes.
        const qint64 antes = db->contar_auditoria();
        db->anotar_movil_operacion(c.uuid, "venta", "aplicada", "ventas", 5, "", "Tel", c.detalle,
                                   "ana");
        EXPECT_EQ(db->contar_auditoria() - antes, c.auditorias) << c.uuid;
    }
    // Of the three cases just "con-detalle" left a row, which is why a[0] must be it.
    const Filas a = db->listar_auditoria();
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].texto("accion"), "APP_MOVIL");
    EXPECT_EQ(a[0].texto("entidad"), "ventas");
    EXPECT_EQ(a[0].entero("entidad_id"), 5);
    EXPECT_EQ(a[0].texto("detalle"), "Venta #5 desde el teléfono");
    EXPECT_EQ(a[0].texto("empleado_usuario"), "ana");
}

TEST_F(Registros, UnIdentificadorRepetidoFallaPorUnicidadSinTocarElPrimero)
{
    db->anotar_movil_operacion("u-1", "venta", "aplicada", "ventas", 3, "", "Tel", "primera");
    try {
        db->anotar_movil_operacion("u-1", "venta", "rechazada", "ventas", 4, "", "Tel", "segunda");
        // Reached when the repeated identifier raises no error; FAIL also leaves the test.
        FAIL() << "se esperaba el error de unicidad";
    } catch (const ErrorBaseDatos &e) {
        EXPECT_TRUE(e.es_unicidad());
    }
    // The failed call must also close its transaction, or its leftovers would mix with the next
    // write. The audit count of 1 below is "primera"; "segunda" left nothing.
    EXPECT_FALSE(db->conn->en_transaccion());
    EXPECT_EQ(db->movil_operacion("u-1")->texto("resultado"), "aplicada");
    EXPECT_EQ(db->contar_auditoria(), 1);
}

namespace {
// The connection a phone operation puts in place: commits wait for the operation's end.
class ConexionDeOperacion : public Conexion
{
public:
    // Shares the core of the real connection, so what is written through this object can be
    // confirmed or undone through the real one.
    explicit ConexionDeOperacion(const Conexion &real) : Conexion(nucleo_de(real)) {}
    // Does nothing, so the commits inside the database methods leave the transaction open. If one
    // got through, the later rollback would have nothing to undo.
    void commit() override {}
};
} // namespace

TEST_F(Registros, UnaOperacionDelTelefonoQueFallaNoDejaNiRegistroNiAuditoria)
{
    // Keeps the real connection at hand while db->conn is replaced; the rollback and the final
    // commit go through it.
    auto real = db->conn;
    db->conn = std::make_shared<ConexionDeOperacion>(*real);
    db->set_config("efecto_de_la_operacion", "1");
    db->anotar_movil_operacion("u-9", "venta", "aplicada", "ventas", 1, "", "Tel", "Venta #1",
                               "ana");
    EXPECT_TRUE(real->en_transaccion()); // nothing confirmed yet
    // The operation fails after logging: everything goes.
    real->rollback();
    // The real connection goes back before the checks, so they read what the database holds after
    // the rollback.
    db->conn = real;
    EXPECT_FALSE(db->movil_operacion("u-9"));
    EXPECT_EQ(db->contar_auditoria(), 0);
    // "no" is the fallback for a missing key, so getting it shows that the setting was undone too.
    EXPECT_EQ(db->get_config("efecto_de_la_operacion", "no"), "no");

    // And when it succeeds, the one final commit confirms both together.
    db->conn = std::make_shared<ConexionDeOperacion>(*real);
    db->anotar_movil_operacion("u-10", "venta", "aplicada", "ventas", 2, "", "Tel", "Venta #2",
                               "ana");
    db->conn = real;
    real->commit();
    EXPECT_TRUE(db->movil_operacion("u-10"));
    // One and not two: the audit row of "u-9" went with the rollback.
    EXPECT_EQ(db->contar_auditoria(), 1);
}

TEST_F(Registros, MarcarDosVecesElMismoIdentificadorDejaLaSegunda)
{
    EXPECT_FALSE(db->sync_operacion("s-1"));
    db->sync_marcar_operacion("s-1", "abono", "2026-03-01 10:00:00", "rechazada", "Sin saldo");
    // The second mark replaces the whole row, date and detail included, instead of failing as a
    // repeated phone operation does.
    db->sync_marcar_operacion("s-1", "abono", "2026-03-01 10:05:00", "aplicada", "", 44);
    EXPECT_EQ(filas_de(*db, "SELECT COUNT(*) FROM sync_operaciones"), 1);
    const auto fila = db->sync_operacion("s-1");
    ASSERT_TRUE(fila);
    EXPECT_EQ(fila->columnas(), (QStringList{"uuid", "tipo", "fecha_operacion", "fecha_aplicada",
                                             "resultado", "detalle", "entidad_id"}));
    EXPECT_EQ(fila->texto("fecha_operacion"), "2026-03-01 10:05:00");
    EXPECT_EQ(fila->texto("resultado"), "aplicada");
    EXPECT_TRUE(fila->es_nulo("detalle")); // empty detail stored as null
    EXPECT_EQ(fila->entero("entidad_id"), 44);
    // The caller gives no applied date; 19 is the length of "2026-03-01 10:05:00".
    EXPECT_EQ(fila->texto("fecha_aplicada").size(), 19);
    EXPECT_FALSE(db->conn->en_transaccion());
}

TEST_F(Registros, LasOperacionesProcesadasSePreguntanDeQuinientasEnQuinientas)
{
    QStringList uuids;
    {
        // Groups the 1200 inserts in one unit of work, confirmed once at the end.
        UnidadDeTrabajo u(*db);
        for (int i = 0; i < 1200; ++i) {
            // Padded to four digits, so 7 becomes "op-0007", the identifier asked for below. The
            // entity number is the same i.
            uuids.append(QStringLiteral("op-%1").arg(i, 4, 10, QLatin1Char('0')));
            u.cur().ejecutar(
                "INSERT INTO sync_operaciones (uuid, tipo, fecha_aplicada, resultado, "
                "entidad_id) VALUES (?, 'abono', '2026-01-01 00:00:00', 'aplicada', ?)",
                {uuids.last(), i});
        }
        u.commit();
    }
    // Asked in reverse, to see that each group keeps the order asked for.
    QStringList al_reves(uuids.rbegin(), uuids.rend());
    {
        Contador contador(*db->conn);
        const Filas filas = db->sync_operaciones_procesadas(al_reves);
        EXPECT_EQ(contador.grupos, (QList<int>{500, 500, 200}));
        ASSERT_EQ(filas.size(), 1200);
        EXPECT_EQ(filas.first().columnas(), (QStringList{"uuid", "resultado", "entidad_id"}));
        for (int i = 0; i < filas.size(); ++i)
            ASSERT_EQ(filas[i].texto("uuid"), al_reves[i]);
        // The first identifier asked for is the last inserted, "op-1199", whose entity number is
        // 1199.
        EXPECT_EQ(filas.first().entero("entidad_id"), 1199);
    }
    {
        Contador contador(*db->conn);
        // Nulls, the number 8, the empty text and repeats are dropped before the query. That
        // leaves "op-0007" and "no-existe": two parameters, one row found.
        const Filas filas = db->sync_operaciones_procesadas(QVariantList{
            "op-0007", "op-0007", QVariant(), QVariant(8), "", "op-0007", "no-existe"});
        EXPECT_EQ(contador.grupos, (QList<int>{2}));
        ASSERT_EQ(filas.size(), 1);
        EXPECT_EQ(filas[0].texto("uuid"), "op-0007");
    }
    {
        Contador contador(*db->conn);
        // With nothing usable to ask, no query runs at all.
        EXPECT_TRUE(db->sync_operaciones_procesadas(QStringList{}).isEmpty());
        EXPECT_TRUE(db->sync_operaciones_procesadas(QStringList{"", QString()}).isEmpty());
        EXPECT_TRUE(contador.grupos.isEmpty());
    }
    EXPECT_EQ(db->sync_operaciones_procesadas().size(), 1200);
}

// A customer with debts, and collection operations applied at fixed moments.
class Capturas : public ConBaseDatos
{
protected:
    // The base goes first because the insert needs its db.
    void SetUp() override
    {
        ConBaseDatos::SetUp();
        db->conn->ejecutar(
            "INSERT INTO clientes (id, nombre, telefono) VALUES (1, 'Ana', '4770000000')");
    }
    // Adds a debt of 100 for customer 1, wholly unpaid; capturada is the moment weighed against
    // the operation's applied date.
    void deuda(qint64 id, const char *capturada)
    {
        db->conn->ejecutar("INSERT INTO deudas_iniciales (id, cliente_id, monto_original, "
                           "saldo_pendiente, fecha, nota, capturada_en) "
                           "VALUES (?, 1, 100, 100, '2026-01-01', 'cuaderno', ?)",
                           {id, QString::fromUtf8(capturada)});
        db->conn->commit();
    }
    // The arguments follow the order of the cases, not of the columns: aplicada is bound before
    // resultado.
    void operacion(const char *uuid, const char *tipo, const char *resultado, qint64 entidad,
                   const char *aplicada)
    {
        db->conn->ejecutar("INSERT INTO sync_operaciones (uuid, tipo, fecha_aplicada, resultado, "
                           "entidad_id) VALUES (?, ?, ?, ?, ?)",
                           {QString::fromUtf8(uuid), QString::fromUtf8(tipo),
                            QString::fromUtf8(aplicada), QString::fromUtf8(resultado), entidad});
        db->conn->commit();
    }
    // Tells apart two empty answers: "sin fila" when the operation is not in the log, and a null
    // number when it is there but its debt is not given.
    QVariant procesada(const char *uuid)
    {
        const Filas f = db->sync_operaciones_procesadas(QStringList{QString::fromUtf8(uuid)});
        return f.isEmpty() ? QVariant(QStringLiteral("sin fila")) : f[0]["entidad_id"];
    }
};

// An applied capture gives its debt number while that debt exists and was not captured later than
// the operation. "viva" has 09:00 on both sides and gives 1; "reusada" was applied on the 5th but
// debt 2 dates from the 10th, so the number now belongs to another capture.
TEST_F(Capturas, LaDeudaSoloSeDaMientrasSigaSiendoLaCapturada)
{
    deuda(1, "2026-02-01 09:00:00"); // captured by "viva"
    deuda(2, "2026-02-10 12:00:00"); // captured after "reusada" was applied
    operacion("viva", "deuda_nueva", "aplicada", 1, "2026-02-01 09:00:00");
    operacion("borrada", "deuda_nueva", "aplicada", 3, "2026-02-01 09:00:00"); // debt 3 gone
    operacion("reusada", "deuda_nueva", "aplicada", 2, "2026-02-05 10:00:00");
    operacion("rechazada", "deuda_nueva", "rechazada", 1, "2026-02-02 10:00:00");
    operacion("abono", "abono_deuda", "aplicada", 77, "2026-01-01 00:00:00");

    // The two lookups differ on purpose: the log gives back the stored number for rejected or
    // other operations, while the capture lookup gives nothing for them.
    const struct
    {
        const char *uuid;
        QVariant procesada;
        std::optional<qint64> captura;
    } casos[] = {
        {"viva", QVariant(qlonglong(1)), 1},
        {"borrada", QVariant(), std::nullopt},
        {"reusada", QVariant(), std::nullopt},
        {"rechazada", QVariant(qlonglong(1)), std::nullopt}, // only applied captures count
        {"abono", QVariant(qlonglong(77)), std::nullopt},    // other kinds: the stored number
        {"no-existe", QVariant(QStringLiteral("sin fila")), std::nullopt},
    };
    for (const auto &c : casos) {
        EXPECT_EQ(procesada(c.uuid), c.procesada) << c.uuid;
        EXPECT_EQ(db->sync_deuda_de_la_captura(QString::fromUtf8(c.uuid)), c.captura) << c.uuid;
    }
    EXPECT_EQ(db->sync_deuda_de_la_captura(QString()), std::nullopt);
    EXPECT_EQ(db->sync_deuda_de_la_captura(""), std::nullopt);

    // The same rule holds for the whole log.
    QHash<QString, QVariant> todas;
    for (const Fila &f : db->sync_operaciones_procesadas())
        todas.insert(f.texto("uuid"), f["entidad_id"]);
    // All five rows are listed, even those whose number is withheld. This count matters because
    // value() also returns an invalid QVariant for a missing key, so the last two checks alone
    // would not notice a lost row.
    EXPECT_EQ(todas.size(), 5);
    EXPECT_EQ(todas.value("viva"), QVariant(qlonglong(1)));
    EXPECT_FALSE(todas.value("reusada").isValid());
    EXPECT_FALSE(todas.value("borrada").isValid());
}

} // namespace
