/*
 * Follows the money in the cash drawer through a shift: opening amount, sales, payments on
 * account, services, top-ups and manual movements add up to an expected amount, which closing
 * compares with what was counted. The helpers create sales and payments under one employee, partly
 * through the database class and partly by SQL, and a shift must be open before the money it
 * should count. Shortfalls are then followed into the audit log and into the summaries by closing
 * day. The refusal tests also check that a rejected operation leaves rows, the open shift and
 * transactions as they were.
 */
#include "comun/comun_ventas.h"

#include <functional>

namespace {

class Caja : public ConTienda
{
protected:
    // The base set-up runs first because it provides the db that the lines below use. The ids it
    // fills in are shared by the helpers and the tests.
    void SetUp() override
    {
        ConTienda::SetUp();
        cuaderno = producto("Cuaderno", 10.0, 6.0);
        v_cuaderno = variante(cuaderno, 1000);
        rosa = cliente("Rosa Méndez Ruiz");
        luz = db->agregar_tipo_pago_servicio("Luz", 10);
        telcel = db->agregar_tipo_recarga("Telcel", 5);
    }

    // Sells as many notebooks at 10 pesos as make up the wanted total: 120 pesos are 12 pieces.
    // For a credit sale, recibido is the down payment, and the customer has to be given.
    qint64 vender(double pesos, const QString &metodo, std::optional<double> recibido,
                  std::optional<qint64> cliente_id = std::nullopt)
    {
        return db->registrar_venta({renglon(v_cuaderno, cuaderno, "Cuaderno", pesos / 10, 10)},
                                   metodo, "", recibido, "ana", 0, cliente_id);
    }

    // A payment on account as the credit screens write it (their own operations live elsewhere).
    void abono_venta(qint64 venta_id, double monto, const QString &metodo,
                     const QString &fecha = ahora_texto())
    {
        // The payment row carries the method, which is what later separates the cash that entered
        // the drawer from cards and transfers.
        db->conn->ejecutar("INSERT INTO abonos (venta_id, fecha, monto, empleado_usuario, "
                           "metodo_pago) VALUES (?, ?, ?, 'ana', ?)",
                           {venta_id, fecha, monto, metodo});
        // The payment also raises the sale's recibido, so that column no longer shows the down
        // payment alone; the cut has to take the later payments off again. Adding the same amount
        // to recibido and cambio leaves their difference unchanged.
        db->conn->ejecutar("UPDATE ventas SET saldo_pendiente = saldo_pendiente - ?, "
                           "recibido = recibido + ?, cambio = cambio + ? WHERE id = ?",
                           {monto, monto, monto, venta_id});
        db->conn->commit();
    }

    // Payments on an initial debt live in a table of their own and belong to no sale, so the cut
    // has to add them to the payments made on sales.
    void abono_deuda(qint64 deuda_id, double monto, const QString &metodo)
    {
        db->conn->ejecutar("INSERT INTO abonos_deuda_inicial (deuda_id, fecha, monto, metodo_pago, "
                           "empleado_usuario) VALUES (?, ?, ?, ?, 'ana')",
                           {deuda_id, ahora_texto(), monto, metodo});
        db->conn->commit();
    }

    // The log keeps growing through a test, so callers compare this count before and after an
    // operation.
    qint64 auditorias_de_faltante()
    {
        return db->conn->escalar("SELECT COUNT(*) FROM auditoria WHERE accion = 'FALTANTE_CAJA'")
            .toLongLong();
    }

    qint64 cuaderno = 0, v_cuaderno = 0, rosa = 0, luz = 0, telcel = 0;
};

} // namespace

TEST_F(Caja, ElCorteEsperaSoloElEfectivoDelTurno)
{
    // Before the shift: never counted.
    db->conn->ejecutar("INSERT INTO ventas (fecha, total, costo_total, metodo_pago) "
                       "VALUES ('2000-01-01 00:00:00', 999, 0, 'Efectivo')");
    db->conn->commit();

    const qint64 turno = db->abrir_turno("ana", 500);
    // The customer hands over 200 for a sale of 120; the cut must count the 120, since the change
    // leaves the drawer again.
    const qint64 contado = vender(120, "Efectivo", 200.0);
    vender(80, "Tarjeta", 80.0);
    vender(40, "Transferencia", 40.0);
    const qint64 apartado =
        vender(300, "Apartado", 100.0, rosa); // the 100 down stays in the drawer
    // Of these two payments on the same sale, the 50 in cash enters the drawer and the 20 by card
    // does not, yet both raise the sale's recibido to 170.
    abono_venta(apartado, 50, "Efectivo");
    abono_venta(apartado, 20, "Tarjeta");
    const qint64 deuda = deuda_inicial(rosa, 200);
    abono_deuda(deuda, 25, "Efectivo");
    abono_deuda(deuda, 10, "Transferencia");
    db->registrar_movimiento_caja("ENTRADA", 40, "Cambio del banco", "ana");
    db->registrar_movimiento_caja("SALIDA", 30, "Garrafón", "ana");
    // A return of the cash sale takes 20 out; one of the credit sale only lowers what is owed.
    db->registrar_devolucion(contado, {devolver(v_cuaderno, "Cuaderno", 2, 10)}, "roto", "ana");
    db->registrar_devolucion(apartado, {devolver(v_cuaderno, "Cuaderno", 5, 10)}, "roto", "ana");
    db->registrar_pago_servicio(luz, "REF-1", 200, 10, "ana");
    db->registrar_recarga(telcel, "5512345678", 100, 5, "ana");
    // A failed top-up is written straight into the table to show that its 300 plus 3 of commission
    // stays out: the total below remains 105, from the successful one.
    db->conn->ejecutar("INSERT INTO recargas (fecha, tipo_recarga_id, nombre_compania, "
                       "numero_telefono, monto, comision, estado) "
                       "VALUES (?, ?, 'Telcel', '5500000000', 300, 3, 'FALLIDA')",
                       {ahora_texto(), telcel});
    db->conn->commit();

    // Calculating the cut does not close the shift, so it can be consulted first and the same
    // shift closed further down.
    const Registro corte = db->calcular_corte_caja(turno);
    EXPECT_EQ(corte["turno_id"], turno);
    EXPECT_EQ(corte["empleado_usuario"], "ana");
    EXPECT_DOUBLE_EQ(corte["monto_apertura"].get<double>(), 500);
    EXPECT_DOUBLE_EQ(corte["ventas_efectivo"].get<double>(), 120);
    // 50 paid in cash on the credit sale plus 25 on the initial debt; the card and transfer
    // payments are left out.
    EXPECT_DOUBLE_EQ(corte["abonos_efectivo"].get<double>(), 75);
    EXPECT_DOUBLE_EQ(corte["entradas_caja"].get<double>(), 40);
    // 30 taken out by hand plus the 20 returned on the cash sale. The 50 returned on the credit
    // sale takes no cash out of the drawer.
    EXPECT_DOUBLE_EQ(corte["salidas_caja"].get<double>(), 50);
    // The total includes the commission, 200 + 10, so the commission reported next to it must not
    // be added again to the expected amount.
    EXPECT_DOUBLE_EQ(corte["pagos_servicio_total"].get<double>(), 210);
    EXPECT_DOUBLE_EQ(corte["pagos_servicio_comision"].get<double>(), 10);
    EXPECT_DOUBLE_EQ(corte["recargas_total"].get<double>(), 105);
    EXPECT_DOUBLE_EQ(corte["recargas_comision"].get<double>(), 5);
    // Kept from the credit sale: 170 received in all, less the 70 paid later = its 100 down.
    EXPECT_DOUBLE_EQ(corte["anticipos_efectivo"].get<double>(), 100);
    // 500 + 120 + 40 − 50 + 210 + 105 + 75 + 100
    EXPECT_DOUBLE_EQ(corte["monto_esperado"].get<double>(), 1100);
    EXPECT_GE(corte["fecha_hasta"].get<std::string>(), corte["fecha_apertura"].get<std::string>());

    // Ten pesos missing: the shortfall is audited under whoever opened the shift.
    const Registro cierre = db->cerrar_turno(turno, 1090, "  faltó  ");
    // The difference is counted less expected, 1090 − 1100, so a shortfall is negative.
    EXPECT_DOUBLE_EQ(cierre["diferencia"].get<double>(), -10);
    EXPECT_DOUBLE_EQ(cierre["monto_contado"].get<double>(), 1090);
    const Fila a = *db->conn->uno("SELECT * FROM auditoria WHERE accion = 'FALTANTE_CAJA'");
    EXPECT_EQ(a.texto("empleado_usuario"), "ana");
    EXPECT_EQ(a.texto("entidad"), "turnos_caja");
    EXPECT_EQ(a.entero("entidad_id"), turno);
    EXPECT_EQ(a.texto("detalle"),
              "Faltante de $10.00 al cerrar el turno (esperado $1,100.00, contado $1,090.00)");
    const Fila t = db->listar_turnos_caja().front();
    // The closing time stored on the shift is the end of the period used for the cut, so the saved
    // amounts and the saved dates describe the same span.
    EXPECT_EQ(t.texto("fecha_cierre"), QString::fromStdString(cierre["fecha_hasta"]));
    EXPECT_DOUBLE_EQ(t.numero("monto_esperado"), 1100);
    EXPECT_DOUBLE_EQ(t.numero("monto_contado"), 1090);
    EXPECT_EQ(t.texto("notas_cierre"), "faltó");
    EXPECT_FALSE(db->turno_abierto());
}

TEST_F(Caja, ToleranciaDeMedioCentavoAlCerrar)
{
    struct Caso
    {
        double contado;
        bool auditado;
        const char *detalle;
    };
    // A shortfall has to exceed half a cent to be audited: 949.996 against 950 lacks 0.004 and
    // passes, while 949.99 lacks a whole cent and is recorded.
    const Caso casos[] = {
        {949.996, false, nullptr},
        {949.99, true, "Faltante de $0.01 al cerrar el turno (esperado $950.00, contado $949.99)"},
        {950.0, false, nullptr},
        {1300.0, false, nullptr}, // surpluses are never shortfalls
    };
    for (const Caso &c : casos) {
        // The rounds share one database, and the expected 950 holds in each only while the sales
        // and payments of earlier rounds stay out of the new shift.
        envejecer_historial();
        const qint64 antes = auditorias_de_faltante();
        const qint64 turno = db->abrir_turno("ana", 500);
        vender(120, "Efectivo", 120.0);
        vender(80, "Tarjeta", 80.0);
        // "Abonos" is treated as a credit sale just like "Apartado": its 100 down counts as cash
        // in the drawer, and the 50 paid later is added apart. The card sale above contributes
        // nothing.
        const qint64 credito = vender(300, "Abonos", 100.0, rosa);
        abono_venta(credito, 50, "Efectivo");
        db->registrar_movimiento_caja("SALIDA", 30, "Papel", "ana");
        db->registrar_pago_servicio(luz, "", 200, 10, "ana");

        const Registro r = db->cerrar_turno(turno, c.contado);
        // 500 + 120 + 100 down + 50 − 30 + 210
        EXPECT_DOUBLE_EQ(r["monto_esperado"].get<double>(), 950) << c.contado;
        // The difference is kept unrounded even within the tolerance: the first case reports
        // −0.004, not zero.
        EXPECT_DOUBLE_EQ(r["diferencia"].get<double>(), c.contado - 950) << c.contado;
        EXPECT_EQ(auditorias_de_faltante() - antes, c.auditado ? 1 : 0) << c.contado;
        if (c.detalle) {
            EXPECT_EQ(db->listar_auditoria().front().texto("detalle"), c.detalle);
        }
    }
    // The summary applies the same tolerance as the audit, so of the four closed shifts one counts
    // as a shortfall.
    EXPECT_EQ(db->resumen_faltantes_caja()["faltantes_num"], 1);
}

TEST_F(Caja, AbrirYCerrarRechazan)
{
    struct Caso
    {
        std::function<void()> accion;
        QString mensaje;
    };
    // An opening amount of zero is valid. This shift stays open through the table below, which
    // needs it for the second opening and for the refused closings.
    const qint64 turno = db->abrir_turno("ana", 0);
    // The order of the checks shows here: with a shift already open, a blank employee or a bad
    // amount is still reported as such, so the arguments are examined before the open shift. A
    // missing amount is refused with the same message as a negative one.
    const std::vector<Caso> casos = {
        {[&] { db->abrir_turno("   ", 100); },
         "Se requiere un empleado con sesión iniciada para abrir un turno."},
        {[&] { db->abrir_turno("ana", std::nullopt); },
         "El monto de apertura no puede ser negativo."},
        {[&] { db->abrir_turno("ana", -1); }, "El monto de apertura no puede ser negativo."},
        {[&] { db->abrir_turno("luis", 100); }, "Ya hay un turno de caja abierto."},
        {[&] { db->cerrar_turno(turno, -0.01); }, "El monto contado no puede ser negativo."},
        {[&] { db->cerrar_turno(turno, std::nullopt); }, "El monto contado no puede ser negativo."},
        {[&] { db->cerrar_turno(777, 10); }, "Ese turno no existe."},
        {[&] { db->calcular_corte_caja(777); }, "Ese turno no existe."},
    };
    for (const Caso &c : casos) {
        try {
            c.accion();
            ADD_FAILURE() << c.mensaje.toStdString() << ": no se rechazó";
        } catch (const ErrorValidacion &e) {
            EXPECT_EQ(e.mensaje(), c.mensaje);
        }
    }
    // No refused opening left a row behind, and no refused closing ended the shift that was open.
    EXPECT_EQ(filas("turnos_caja"), 1);
    EXPECT_EQ(db->turno_abierto()->entero("id"), turno);

    // Counting zero is allowed, unlike a missing amount. The second attempt must be refused, or it
    // could overwrite the result of a shift already settled.
    db->cerrar_turno(turno, 0);
    try {
        db->cerrar_turno(turno, 0);
        ADD_FAILURE() << "cerró dos veces";
    } catch (const ErrorValidacion &e) {
        EXPECT_EQ(e.mensaje(), "Ese turno ya está cerrado.");
    }
    EXPECT_FALSE(db->conn->en_transaccion());
    // Once the shift is closed another employee can open one, so the limit is on open shifts and
    // not on shifts as such.
    EXPECT_GT(db->abrir_turno("luis", 100), turno);
}

TEST_F(Caja, FaltantesPorDiaDeCierre)
{
    struct Turno
    {
        const char *apertura;
        const char *cierre;
        double diferencia;
    };
    // The first shift opens on January 31 and closes after midnight, which is what tells the
    // closing day from the opening day. The others bring in a surplus, a lack within the tolerance
    // and a plain shortfall.
    const Turno turnos[] = {
        {"2026-01-31 20:00:00", "2026-02-01 01:00:00", -20.0},
        {"2026-02-01 08:00:00", "2026-02-01 20:00:00", 50.0},
        {"2026-02-02 08:00:00", "2026-02-02 20:00:00", -0.004},
        {"2026-02-03 08:00:00", "2026-02-03 20:00:00", -5.5},
    };
    for (const Turno &t : turnos)
        db->conn->ejecutar("INSERT INTO turnos_caja (empleado_usuario, fecha_apertura, "
                           "monto_apertura, fecha_cierre, monto_esperado, monto_contado, "
                           "diferencia) VALUES ('ana', ?, 0, ?, 100, ?, ?)",
                           {t.apertura, t.cierre, 100 + t.diferencia, t.diferencia});
    db->conn->commit();

    struct Periodo
    {
        QString desde, hasta;
        double monto;
        qint64 num;
    };
    // The night shift's 20 belongs to February 1 and January 31 shows nothing. The surplus of 50
    // on that same day does not offset it. A null bound leaves that side open: with neither, 20 +
    // 5.5 gives 25.5 from two shifts; from February 2 on, 5.5 from one.
    const Periodo periodos[] = {
        {"2026-02-01", "2026-02-01", 20.0, 1},
        {"2026-01-31", "2026-01-31", 0.0, 0},
        {"2026-02-02", "2026-02-02", 0.0, 0},
        {{}, {}, 25.5, 2},
        {"2026-02-02", {}, 5.5, 1},
    };
    for (const Periodo &p : periodos) {
        const Registro r = db->resumen_faltantes_caja(p.desde, p.hasta);
        EXPECT_DOUBLE_EQ(r["faltantes_monto"].get<double>(), p.monto) << p.desde.toStdString();
        EXPECT_EQ(r["faltantes_num"], p.num) << p.desde.toStdString();
    }
    // Just the two real shortfalls are listed, starting with the latest closing.
    const Filas lista = db->listar_faltantes_caja();
    ASSERT_EQ(lista.size(), 2);
    EXPECT_EQ(lista[0].texto("fecha_cierre"), "2026-02-03 20:00:00");

    // The argument caps the number of shifts, taken from the newest, and shifts without a
    // shortfall are included.
    const Filas ultimos = db->listar_turnos_caja(2);
    ASSERT_EQ(ultimos.size(), 2);
    EXPECT_EQ(ultimos[0].texto("fecha_apertura"), "2026-02-03 08:00:00");
    EXPECT_EQ(ultimos[1].texto("fecha_apertura"), "2026-02-02 08:00:00");
}

TEST_F(Caja, MovimientosDeCaja)
{
    struct Caso
    {
        QString tipo;
        std::optional<double> monto;
        QString guardado; // empty: refused with `mensaje`
        QString mensaje;
    };
    // The type is accepted in any letter case and with spaces around it, and is stored in
    // capitals. The amount must be above zero, so zero, a negative and a missing one get the same
    // refusal.
    const Caso casos[] = {
        {"entrada ", 100, "ENTRADA", {}},
        {" Salida", 30.5, "SALIDA", {}},
        {"retiro", 10, {}, "Tipo de movimiento inválido."},
        {"ENTRADA", 0, {}, "El monto debe ser mayor a cero."},
        {"SALIDA", -5, {}, "El monto debe ser mayor a cero."},
        {"SALIDA", std::nullopt, {}, "El monto debe ser mayor a cero."},
    };
    for (const Caso &c : casos) {
        // One block serves both outcomes. A movement that should have been refused fails on the
        // comparison with the empty guardado; one refused by mistake fails on isEmpty in the
        // catch.
        try {
            const qint64 id = db->registrar_movimiento_caja(c.tipo, c.monto, "  pago  ", "ana");
            const Fila f = *db->conn->uno("SELECT * FROM movimientos_caja WHERE id = ?", {id});
            EXPECT_EQ(f.texto("tipo"), c.guardado) << c.tipo.toStdString();
            EXPECT_EQ(f.texto("concepto"), "pago");
        } catch (const ErrorValidacion &e) {
            EXPECT_TRUE(c.guardado.isEmpty()) << c.tipo.toStdString();
            EXPECT_EQ(e.mensaje(), c.mensaje) << c.tipo.toStdString();
        }
    }
    EXPECT_EQ(filas("movimientos_caja"), 2);
    db->conn->ejecutar("INSERT INTO movimientos_caja (fecha, tipo, monto, concepto) "
                       "VALUES ('2026-05-10 12:00:00', 'ENTRADA', 7, 'viejo')");
    db->conn->commit();

    const Filas todos = db->listar_movimientos_caja();
    ASSERT_EQ(todos.size(), 3);
    EXPECT_EQ(todos[0].texto("tipo"), "SALIDA"); // same second: newest id first
    EXPECT_EQ(todos[2].texto("concepto"), "viejo");
    // Both ends of the period are whole days, so a movement at noon falls within a range that
    // starts and ends on its date.
    EXPECT_EQ(db->listar_movimientos_caja("2026-05-10", "2026-05-10").size(), 1);

    const Registro s = db->saldo_movimientos_caja();
    // The 100 and the 7 inserted by SQL make 107 in; less the 30.5 out, the balance is 76.5.
    EXPECT_DOUBLE_EQ(s["entradas"].get<double>(), 107);
    EXPECT_DOUBLE_EQ(s["salidas"].get<double>(), 30.5);
    EXPECT_DOUBLE_EQ(s["saldo"].get<double>(), 76.5);
    // A period without movements must give real zeros: a null, which SUM yields over no rows,
    // would make get<double> throw.
    const Registro vacio = db->saldo_movimientos_caja("1999-01-01", "1999-01-02");
    EXPECT_EQ(vacio["entradas"].get<double>(), 0.0);
    EXPECT_EQ(vacio["saldo"].get<double>(), 0.0);
}
