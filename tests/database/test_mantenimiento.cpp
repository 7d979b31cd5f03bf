/*
 * Checks the upkeep of the database file: counting and erasing the history, compacting, copying to
 * another file and purging old audit records. Most tests fill a small shop through tienda, run one
 * operation and compare rows, stock, counters and the audit log with what was there before. The
 * operations that fail on purpose must leave the data, the stock and the open transactions as they
 * found them. Rows are inserted by direct SQL, so the tests commit them before the operation under
 * test when it needs to start outside a transaction.
 */
#include "comun/comun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <thread>

namespace {

// A small shop with a history: products and variants, sales, a return, payments, a closed
// shift, a prior debt, movements, and the logs of the devices. Rows are written directly.
class ConHistorial : public ConBaseDatos
{
protected:
    // Does not commit: tienda does so near its end, and tests that add rows afterwards commit them
    // themselves.
    void sql(const QString &s, const QVariantList &p = {}) { db->conn->ejecutar(s, p); }

    qint64 producto(const QString &nombre, const QString &unidad = "pieza")
    {
        sql("INSERT INTO productos (nombre, unidad_venta) VALUES (?, ?)", {nombre, unidad});
        // Read right after the insert, since the next insert on this connection changes it.
        return db->conn->ultimo_id();
    }
    // With controla at 0 the variant does not count stock, and the erase must leave its stock
    // alone.
    qint64 variante(qint64 producto_id, const QVariant &codigo, const QVariant &stock,
                    int controla = 1, const QString &color = QString())
    {
        sql("INSERT INTO variantes (producto_id, codigo, stock, controla_stock, color) "
            "VALUES (?, ?, ?, ?, ?)",
            {producto_id, codigo, stock, controla, color});
        return db->conn->ultimo_id();
    }
    // Takes pairs of variant and quantity. The amounts are fixed and do not add up from the lines,
    // as the tests only look at quantities and row counts.
    qint64 venta(const QList<QPair<qint64, QVariant>> &lineas)
    {
        sql("INSERT INTO ventas (fecha, total, costo_total, metodo_pago) "
            "VALUES ('2026-02-01 10:00:00', 100, 50, 'Efectivo')");
        // Kept before the lines are inserted, because each of them changes ultimo_id.
        const qint64 id = db->conn->ultimo_id();
        for (const auto &[v, cantidad] : lineas)
            sql("INSERT INTO venta_detalle (venta_id, variante_id, nombre_producto, cantidad, "
                "precio_unitario, costo_unitario, subtotal) VALUES (?, ?, 'x', ?, 10, 5, 10)",
                {id, v, cantidad});
        return id;
    }
    void devolucion(qint64 venta_id, qint64 variante_id, const QVariant &cantidad)
    {
        sql("INSERT INTO devoluciones (venta_id, fecha, monto_total) "
            "VALUES (?, '2026-02-02 10:00:00', 20)",
            {venta_id});
        // ultimo_id is evaluated before this insert runs, so it still gives the return just
        // created above.
        sql("INSERT INTO devolucion_detalle (devolucion_id, variante_id, nombre_producto, "
            "cantidad, "
            "precio_unitario, subtotal) VALUES (?, ?, 'x', ?, 10, 20)",
            {db->conn->ultimo_id(), variante_id, cantidad});
    }
    void turno(bool abierto)
    {
        // An open shift is one whose closing date is null; that is what makes the erase refuse.
        sql("INSERT INTO turnos_caja (empleado_usuario, fecha_apertura, monto_apertura, "
            "fecha_cierre) VALUES ('ana', '2026-02-01 08:00:00', 500, ?)",
            {abierto ? QVariant() : QVariant(QStringLiteral("2026-02-01 20:00:00"))});
    }
    // Gives the value as stored, since stock may be whole or, for goods sold by measure,
    // fractional.
    QVariant stock(qint64 variante_id)
    {
        return db->conn->escalar("SELECT stock FROM variantes WHERE id = ?", {variante_id});
    }
    qint64 contar(const char *sql_)
    {
        return db->conn->escalar(QString::fromUtf8(sql_)).toLongLong();
    }
    // Hash of the bytes of the main database file. It tells whether a refused erase wrote to that
    // file, which row counts alone would not show.
    QByteArray huella()
    {
        QFile f(ruta);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

    // The example of the erase: a counted variant with stock 5, sold 10 and returned 2; a
    // variant that does not count stock; and one more history row in most tables.
    void tienda()
    {
        const qint64 cuaderno = producto("Cuaderno");
        contada = variante(cuaderno, "750100", 5);
        const qint64 servicio = producto("Copias");
        // 30 copies are sold below against a stock of 0; adding them back would show at once as
        // 30.
        sin_control = variante(servicio, "COPIA", 0, 0);
        // In a new file the sales get numbers 1 and 2. The terminal charge and the device logs
        // below name sale 2 directly, so the order of these two calls matters.
        const qint64 v1 = venta({{contada, 6}, {sin_control, 30}});
        venta({{contada, 4}});
        devolucion(v1, contada, 2);
        // The number is given explicitly because the debt and the device logs refer to customer 1.
        sql("INSERT INTO clientes (id, nombre, telefono) VALUES (1, 'Ana', '4770000000')");
        // The first sale is tied to the customer only now, when the customer exists, and becomes
        // one paid in instalments so that the payment below fits it.
        sql("UPDATE ventas SET cliente_id = 1, metodo_pago = 'Abonos' WHERE id = ?", {v1});
        sql("INSERT INTO abonos (venta_id, fecha, monto) VALUES (?, '2026-02-03 10:00:00', 20)",
            {v1});
        sql("INSERT INTO deudas_iniciales (cliente_id, monto_original, saldo_pendiente, fecha, "
            "nota, "
            "capturada_en) VALUES (1, 50, 50, '2026-01-01', 'cuaderno', '2026-01-05 10:00:00')");
        sql("INSERT INTO abonos_deuda_inicial (deuda_id, fecha, monto) VALUES (1, '2026-01-06', "
            "10)");
        sql("INSERT INTO movimientos_caja (fecha, tipo, monto) VALUES ('2026-02-01 12:00:00', "
            "'SALIDA', 30)");
        sql("INSERT INTO movimientos_inventario (fecha, variante_id, nombre_producto, tipo, "
            "cantidad) "
            "VALUES ('2026-02-01 12:00:00', ?, 'Cuaderno', 'ENTRADA', 3)",
            {contada});
        sql("INSERT INTO recargas (fecha, nombre_compania, numero_telefono, monto) "
            "VALUES ('2026-02-01 12:00:00', 'Telcel', '4771112233', 50)");
        sql("INSERT INTO cobros_terminal (venta_id, fecha, estado, proveedor, monto) "
            "VALUES (2, '2026-02-01 10:00:00', 'aprobado', 'stripe', 40)");
        turno(false);
        // The device logs, with the numbers of sales and debts they hold.
        sql("INSERT INTO movil_operaciones (uuid, tipo, resultado, entidad_id, procesada) VALUES "
            "('m-venta', 'venta', 'aplicada', 2, '2026-02-01 10:00:00'),"
            "('m-cliente', 'cliente_nuevo', 'aplicada', 1, '2026-02-01 10:00:00')");
        sql("INSERT INTO sync_operaciones (uuid, tipo, fecha_aplicada, resultado, entidad_id) "
            "VALUES "
            "('s-deuda', 'deuda_nueva', '2026-01-05 10:00:00', 'aplicada', 1),"
            "('s-corr', 'deuda_modificada', '2026-01-06 10:00:00', 'aplicada', 1),"
            "('s-caja', 'venta_terminal', '2026-02-01 10:00:00', 'aplicada', 2),"
            "('s-cliente', 'cliente_nuevo', '2026-01-01 10:00:00', 'aplicada', 1)");
        db->conn->commit();
        // Two older audit records, so that the erase has something to remove from the table where
        // it also leaves its own record.
        db->registrar_auditoria("ana", "ELIMINAR_CLIENTE", "cliente", 9, "antes");
        db->registrar_auditoria("ana", "EDITAR_PRODUCTO", "producto", 1, "antes");
    }

    // Set by tienda; 0 in the tests that do not call it.
    qint64 contada = 0;
    qint64 sin_control = 0;
};

TEST_F(ConHistorial, ElConteoSigueElOrdenDeLasTablasDelHistorial)
{
    EXPECT_EQ(Database::TABLAS_HISTORIAL.size(), 16);
    tienda();
    const Registro conteo = db->contar_historial();
    // The keys are gathered in the order they come and compared as a list, so the count must
    // follow TABLAS_HISTORIAL and not merely hold the same names.
    QStringList claves;
    for (const auto &[clave, n] : conteo.items())
        claves.append(QString::fromStdString(clave));
    EXPECT_EQ(claves, Database::TABLAS_HISTORIAL);
    EXPECT_EQ(conteo["ventas"], 2);
    EXPECT_EQ(conteo["venta_detalle"], 3);
    EXPECT_EQ(conteo["devolucion_detalle"], 1);
    EXPECT_EQ(conteo["auditoria"], 2);
    // A table without rows still appears, with 0.
    EXPECT_EQ(conteo["cfdis"], 0);
    EXPECT_FALSE(db->conn->en_transaccion());
}

TEST_F(ConHistorial, ConUnTurnoAbiertoNoSeBorraNadaYElArchivoQuedaIgual)
{
    tienda();
    // tienda already leaves a closed shift, so the refusal can only come from this open one.
    turno(true);
    db->conn->commit();
    // Taken after the commit; rows still pending would change the file later and spoil the
    // comparison.
    const QByteArray antes = huella();
    const Registro conteo = db->contar_historial();
    try {
        db->borrar_historial(true, "ana");
        // Reached only if the erase did not throw; without it the test would pass with no refusal
        // at all.
        FAIL() << "se esperaba el rechazo";
    } catch (const ErrorValidacion &e) {
        EXPECT_EQ(e.mensaje(),
                  "Hay un turno de caja abierto. Ciérralo antes de borrar el historial.");
    }
    EXPECT_FALSE(db->conn->en_transaccion());
    EXPECT_EQ(huella(), antes);
    EXPECT_EQ(db->contar_historial(), conteo);
    EXPECT_EQ(stock(contada), QVariant(qlonglong(5)));
}

TEST_F(ConHistorial, BorrarConRestauracionDevuelveLoVendidoYEmpiezaDeUno)
{
    tienda();
    const Registro informe = db->borrar_historial(true, "ana");

    // 5 + 10 sold − 2 returned; the variant that does not count stock stays as it was.
    EXPECT_EQ(stock(contada), QVariant(qlonglong(13)));
    EXPECT_EQ(stock(sin_control), QVariant(qlonglong(0)));
    ASSERT_EQ(informe["stock_restaurado"].size(), 1u);
    const Registro &r = informe["stock_restaurado"][0];
    EXPECT_EQ(r["producto"], "Cuaderno");
    EXPECT_EQ(r["codigo"], "750100");
    EXPECT_EQ(r["antes"], 5);
    EXPECT_EQ(r["despues"], 13);

    // Two sales, three sale lines, two audit records and one row in each of ten other tables: 2 +
    // 3 + 2 + 10 = 17.
    EXPECT_EQ(informe["borradas"], 17);
    EXPECT_EQ(informe["conteo"]["ventas"], 2);
    // The 16 counts every table of the history, including the empty ones. The same text must
    // appear in the report and in the audit record.
    const QString detalle = QStringLiteral(
        "Se borró el historial de operaciones: 17 registro(s) en 16 tablas (ventas: 2, abonos: 1, "
        "turnos de caja: 1, registros de auditoría: 2). Se devolvió al stock lo vendido en 1 "
        "variante(s).");
    EXPECT_EQ(QString::fromStdString(informe["detalle"].get<std::string>()), detalle);

    // Only the audit table keeps a row, the one about the erase itself, so it has to be written
    // after that table is emptied.
    for (const QString &t : Database::TABLAS_HISTORIAL) {
        const qint64 filas = db->conn->escalar("SELECT COUNT(*) FROM " + t).toLongLong();
        EXPECT_EQ(filas, t == "auditoria" ? 1 : 0) << t.toStdString();
    }
    const Filas auditoria = db->listar_auditoria();
    ASSERT_EQ(auditoria.size(), 1);
    // Number 1 although two records existed before: the counter is reset before the new record is
    // written.
    EXPECT_EQ(auditoria[0].entero("id"), 1);
    EXPECT_EQ(auditoria[0].texto("accion"), "BORRAR_HISTORIAL");
    EXPECT_EQ(auditoria[0].texto("entidad"), "sistema");
    EXPECT_TRUE(auditoria[0].es_nulo("entidad_id"));
    EXPECT_EQ(auditoria[0].texto("empleado_usuario"), "ana");
    EXPECT_EQ(auditoria[0].texto("detalle"), detalle);

    // Catalogues and people stay; every counter starts again from 1.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM productos"), 2);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM clientes"), 1);
    // There were two sales before, so without the reset of the counter this one would be number 3.
    venta({{contada, 1}});
    EXPECT_EQ(contar("SELECT MAX(id) FROM ventas"), 1);
    turno(false);
    EXPECT_EQ(contar("SELECT MAX(id) FROM turnos_caja"), 1);
    // Takes number 1 again, the one the log 's-deuda' held before the erase; the last check of
    // this test depends on it.
    sql("INSERT INTO deudas_iniciales (cliente_id, monto_original, saldo_pendiente, fecha, nota, "
        "capturada_en) VALUES (1, 5, 5, '2026-03-01', 'otra', '2026-03-01 10:00:00')");
    EXPECT_EQ(contar("SELECT MAX(id) FROM deudas_iniciales"), 1);
    db->conn->commit();

    // The device logs keep their rows, without the old sale and debt numbers.
    const struct
    {
        const char *sql;
        // True for customers: they survive the erase, so their number still names the same person.
        // Sale and debt numbers are given out again from 1 and would point to something else.
        bool con_numero;
    } logs[] = {
        {"SELECT entidad_id FROM movil_operaciones WHERE uuid = 'm-venta'", false},
        {"SELECT entidad_id FROM movil_operaciones WHERE uuid = 'm-cliente'", true},
        {"SELECT entidad_id FROM sync_operaciones WHERE uuid = 's-deuda'", false},
        {"SELECT entidad_id FROM sync_operaciones WHERE uuid = 's-corr'", false},
        {"SELECT entidad_id FROM sync_operaciones WHERE uuid = 's-caja'", false},
        {"SELECT entidad_id FROM sync_operaciones WHERE uuid = 's-cliente'", true},
    };
    for (const auto &l : logs) {
        const auto fila = db->conn->uno(QString::fromUtf8(l.sql));
        // Tells a log row that was deleted apart from one that only lost its number.
        ASSERT_TRUE(fila) << l.sql;
        EXPECT_EQ(!fila->es_nulo("entidad_id"), l.con_numero) << l.sql;
    }
    EXPECT_EQ(db->movil_operacion("m-venta")->texto("resultado"), "aplicada");
    // The new debt 1 is not the one the old capture made.
    EXPECT_EQ(db->sync_deuda_de_la_captura("s-deuda"), std::nullopt);
}

TEST_F(ConHistorial, BorrarSinRestauracionNoTocaElStock)
{
    tienda();
    // Called without a user, which the audit record must store as null.
    const Registro informe = db->borrar_historial(false);
    EXPECT_EQ(stock(contada), QVariant(qlonglong(5)));
    EXPECT_TRUE(informe["stock_restaurado"].empty());
    const QString detalle = QString::fromStdString(informe["detalle"].get<std::string>());
    // The closing words take the place of the sentence about restored stock.
    EXPECT_TRUE(detalle.endsWith("). El stock no se modificó.")) << detalle.toStdString();
    EXPECT_TRUE(db->listar_auditoria()[0].es_nulo("empleado_usuario"));
}

TEST_F(ConHistorial, LaRestauracionVaPorNombreYCodigoNuncaBajoCeroYEnLaUnidadDelProducto)
{
    const qint64 zapato = producto("Zapato");
    // B is created before A, and the one without a code last, so the expected order can only come
    // from sorting by name and code.
    const qint64 z_b = variante(zapato, "B", 1, 1, "Rojo");
    const qint64 z_a = variante(zapato, "A", 1, 1, "Azul");
    // Its null code appears in the report as an empty text and sorts before A.
    const qint64 z_nulo = variante(zapato, QVariant(), 1, 1, "Verde");
    const qint64 listón = producto("Listón", "metro");
    const qint64 m = variante(listón, "M", 2.3);
    const qint64 goma = producto("Goma");
    const qint64 g = variante(goma, "G", 3);
    const qint64 igual = variante(goma, "G2", 7, 1, "Blanca");
    // The variant sold by the metre appears in two lines that must be added up: 1.5 + 0.25 = 1.75,
    // and 2.3 + 1.75 = 4.05.
    const qint64 v =
        venta({{z_b, 1}, {z_a, 2}, {z_nulo, 1}, {m, 1.5}, {m, 0.25}, {g, 2}, {igual, 4}});
    devolucion(v, g, 10);    // more returned than sold: 3 − 8 stops at 0
    devolucion(v, igual, 4); // sold and returned alike: no adjustment
    db->conn->commit();

    // Called without arguments, it restores the stock.
    const Registro informe = db->borrar_historial();
    QStringList orden;
    for (const Registro &r : informe["stock_restaurado"])
        orden.append(QString::fromStdString(r["producto"].get<std::string>() + ":" +
                                            r["codigo"].get<std::string>()));
    // "G2" is absent: a variant whose stock does not change is not reported.
    EXPECT_EQ(orden, (QStringList{"Goma:G", "Listón:M", "Zapato:", "Zapato:A", "Zapato:B"}));
    EXPECT_EQ(stock(g), QVariant(qlonglong(0)));
    EXPECT_EQ(stock(igual), QVariant(qlonglong(7)));
    EXPECT_DOUBLE_EQ(stock(m).toDouble(), 4.05);
    EXPECT_EQ(stock(m).toDouble(), 4.05); // rounded to the centimetre, not 4.050000000000001
    EXPECT_EQ(stock(z_a), QVariant(qlonglong(3)));
}

TEST_F(ConHistorial, UnFalloAMitadDelBorradoDejaTodoComoEstaba)
{
    tienda();
    // Something the erase cannot get past, after it already restored stock and emptied tables.
    db->conn->ejecutar_script("CREATE TRIGGER no_borrar BEFORE DELETE ON movimientos_inventario "
                              "BEGIN SELECT RAISE(ABORT, 'no se puede'); END");
    const Registro conteo = db->contar_historial();
    EXPECT_THROW(db->borrar_historial(true, "ana"), ErrorBaseDatos);
    EXPECT_FALSE(db->conn->en_transaccion());
    EXPECT_EQ(db->contar_historial(), conteo);
    EXPECT_EQ(stock(contada), QVariant(qlonglong(5)));
    // The two mobile logs, one of a sale and one of a customer, have their numbers back, so
    // clearing them was undone with the rest.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM movil_operaciones WHERE entidad_id IS NOT NULL"), 2);
    // The counter still stands at the second sale: its reset belongs to the same transaction.
    EXPECT_EQ(contar("SELECT seq FROM sqlite_sequence WHERE name = 'ventas'"), 2);
}

TEST_F(ConHistorial, CompactarDevuelveElEspacioYDejaSuRegistro)
{
    {
        // One transaction for the 3000 rows, with a single commit. Their texts alone take 3000 ×
        // 200 = 600 000 bytes, over 146 pages of SQLite's default 4096 bytes, enough for the free
        // pages asked for below.
        UnidadDeTrabajo u(*db);
        for (int i = 0; i < 3000; ++i)
            u.cur().ejecutar("INSERT INTO movimientos_caja (fecha, tipo, monto, concepto) "
                             "VALUES ('2026-01-01', 'ENTRADA', 1, ?)",
                             {QString(200, QLatin1Char('x'))});
        u.commit();
    }
    // Deleting leaves the pages free inside the file without shrinking it. The commit must follow,
    // because VACUUM cannot run inside a transaction.
    sql("DELETE FROM movimientos_caja");
    db->conn->commit();
    const qint64 antes = QFileInfo(ruta).size();
    ASSERT_GT(contar("PRAGMA freelist_count"), 100);
    db->optimizar_bd("ana");
    // The filler made up most of the file, so giving its pages back leaves less than half.
    EXPECT_LT(QFileInfo(ruta).size(), antes / 2);
    EXPECT_EQ(contar("PRAGMA freelist_count"), 0);
    const Filas a = db->listar_auditoria();
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].texto("accion"), "OPTIMIZAR_BD");
    EXPECT_EQ(a[0].texto("entidad"), "sistema");
    EXPECT_TRUE(a[0].es_nulo("entidad_id"));
    EXPECT_EQ(a[0].texto("detalle"), "Se optimizó (VACUUM) la base de datos.");
    EXPECT_EQ(a[0].texto("empleado_usuario"), "ana");
}

TEST_F(ConHistorial, UnaCompactacionFallidaNoDejaRegistro)
{
    // The two flags keep the threads in step: tomado says that the other connection holds the
    // write lock, and soltar tells it to let go.
    std::atomic<bool> tomado{false};
    std::atomic<bool> soltar{false};
    std::thread otra_conexion([&] {
        Database otra(ruta);
        // BEGIN IMMEDIATE takes the write lock at once instead of at the first write.
        otra.conn->ejecutar_script("BEGIN IMMEDIATE");
        otra.conn->ejecutar("INSERT INTO config (clave, valor) VALUES ('de_la_otra', '1')");
        tomado = true;
        while (!soltar)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        otra.conn->rollback();
    });
    // Without this wait the compaction could run before the lock is taken, and succeed.
    while (!tomado)
        std::this_thread::yield();
    // Shortens the wait for the lock to 100 milliseconds so that the failure comes soon.
    db->conn->ejecutar_script("PRAGMA busy_timeout = 100");
    // An EXPECT and not an ASSERT: leaving the test here would destroy a thread not yet joined,
    // which ends the program.
    EXPECT_THROW(db->optimizar_bd("ana"), ErrorBaseDatos);
    // Goes before the join; the other thread loops until it sees this.
    soltar = true;
    otra_conexion.join();
    EXPECT_EQ(db->contar_auditoria(), 0);
    EXPECT_FALSE(db->conn->en_transaccion());
}

TEST_F(ConHistorial, LaCopiaAUnArchivoEsCompletaYReemplazaLaAnterior)
{
    tienda();
    const QString destino = carpeta.filePath("exportada.db");
    // Leaves at the target a file that is not a database, so the copy has to replace it and cannot
    // open it and write over its tables.
    QFile viejo(destino);
    ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
    viejo.write("esto no es una base de datos");
    viejo.close();

    db->respaldar_a(destino);
    {
        // Opened in a block of its own so that it is closed, along with any companion file SQLite
        // keeps for it, before the folder is listed.
        Conexion copia(destino);
        EXPECT_EQ(copia.escalar("PRAGMA integrity_check").toString(), "ok");
        EXPECT_EQ(copia.escalar("SELECT COUNT(*) FROM venta_detalle").toLongLong(), 3);
        // Leaves out the tables SQLite creates for itself, such as sqlite_sequence.
        EXPECT_EQ(copia
                      .escalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND "
                               "name NOT LIKE 'sqlite_%'")
                      .toLongLong(),
                  36);
    }
    // Nothing left beside it but the copy.
    QStringList junto = QDir(carpeta.path()).entryList(QDir::Files | QDir::Hidden);
    // The fixture's own database lives in the same folder. Hidden files are listed as well, so a
    // temporary copy left behind would show.
    junto.removeAll("prueba.db");
    EXPECT_EQ(junto, QStringList{"exportada.db"});
}

TEST_F(ConHistorial, UnaCopiaQueNoPuedeTomarSuNombreNoDejaNada)
{
    // The target is a folder with something inside: the finished copy cannot take its name.
    const QString destino = carpeta.filePath("carpeta.db");
    // The inner folder keeps the target from being empty, as an empty folder might be removed or
    // replaced.
    QDir().mkpath(destino + "/dentro");
    EXPECT_THROW(db->respaldar_a(destino), ErrorBaseDatos);
    // Only files are listed, so the target folder itself does not appear.
    QStringList junto = QDir(carpeta.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(junto, QStringList{"prueba.db"});
    // Here the failure comes from a parent folder that does not exist.
    EXPECT_THROW(db->respaldar_a(carpeta.filePath("no/existe/copia.db")), ErrorBaseDatos);
}

TEST_F(ConBaseDatos, LaPurgaDeAuditoriaPideAlMenosUnDia)
{
    // One record from the year 2000 and one from today: a valid purge must tell them apart.
    db->conn->ejecutar("INSERT INTO auditoria (fecha, accion) VALUES ('2000-01-01 00:00:00', 'X')");
    db->registrar_auditoria("ana", "Y", "sistema", std::nullopt, "hoy");
    // Counted back from now, zero or negative days would reach today's records too, so each is
    // refused before anything is deleted.
    for (int dias : {0, -1, -365}) {
        try {
            db->eliminar_auditoria_antigua(dias, "ana");
            FAIL() << dias;
        } catch (const ErrorValidacion &e) {
            EXPECT_EQ(e.mensaje(), "Escribe al menos 1 día: solo se pueden eliminar registros de "
                                   "auditoría con un día o más de antigüedad.");
        }
    }
    EXPECT_EQ(db->contar_auditoria(), 2);
    // One day is the smallest value accepted. It returns how many records were removed: only the
    // old one.
    EXPECT_EQ(db->eliminar_auditoria_antigua(1, "ana"), 1);
}

} // namespace
