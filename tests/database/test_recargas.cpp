/*
 * Records phone top-ups and service payments, and manages the two registers of types they depend
 * on. A type must exist before anything can be recorded against it, so the tests create one first
 * and pass its id on. Refusals are compared by their exact message, which also shows the order in
 * which the checks run. The two registers go through one shared scenario, with a table of
 * functions standing in for their separate methods.
 */
#include "comun/comun_ventas.h"

#include <functional>

using Recargas = ConTienda;

TEST_F(Recargas, NumeroMontoComisionYCompania)
{
    const qint64 telcel = db->agregar_tipo_recarga("Telcel", 5);
    // One table holds accepted and refused calls, told apart by whether a message is expected.
    struct Caso
    {
        QString telefono;
        std::optional<double> monto;
        std::optional<double> comision;
        qint64 compania;
        QString mensaje; // empty: recorded
    };
    const QString diez = "El número de teléfono debe tener exactamente 10 dígitos.";
    // The phone is trimmed at its ends only. "55 1234567" is ten characters long but has nine
    // digits, so the inner space makes it fail. A missing amount or commission is refused like a
    // bad one, not taken as zero, while a commission of 0 is accepted.
    const std::vector<Caso> casos = {
        {"  5512345678 ", 100, 5, telcel, {}},
        {"5512345678", 50, 0, telcel, {}},
        {"551234567", 100, 5, telcel, diez},
        {"55123456789", 100, 5, telcel, diez},
        {"55123a5678", 100, 5, telcel, diez},
        {"55 1234567", 100, 5, telcel, diez},
        {"", 100, 5, telcel, diez},
        {"5512345678", 0, 5, telcel, "El monto de la recarga debe ser mayor a cero."},
        {"5512345678", std::nullopt, 5, telcel, "El monto de la recarga debe ser mayor a cero."},
        {"5512345678", 100, -0.01, telcel, "La comisión no puede ser negativa."},
        {"5512345678", 100, std::nullopt, telcel, "La comisión no puede ser negativa."},
        {"5512345678", 100, 5, 999, "Esa compañía de recarga no existe."},
        // The phone is tested before the amount.
        {"123", -1, -1, 999, diez},
    };
    for (const Caso &c : casos) {
        try {
            const qint64 id =
                db->registrar_recarga(c.compania, c.telefono, c.monto, c.comision, "ana");
            // Catches a call that was recorded when a refusal was expected. The opposite mistake
            // is caught below, where a real message would be compared with an empty one.
            EXPECT_TRUE(c.mensaje.isEmpty()) << c.telefono.toStdString();
            const Fila r = *db->conn->uno("SELECT * FROM recargas WHERE id = ?", {id});
            // Both accepted cases end up with the same number, one of them after losing its
            // surrounding spaces.
            EXPECT_EQ(r.texto("numero_telefono"), "5512345678");
            EXPECT_EQ(r.texto("estado"), "REGISTRADA");
            EXPECT_EQ(r.texto("nombre_compania"), "Telcel");
            EXPECT_TRUE(r.es_nulo("folio_proveedor"));
            EXPECT_EQ(r.texto("empleado_usuario"), "ana");
        } catch (const ErrorValidacion &e) {
            EXPECT_EQ(e.mensaje(), c.mensaje) << c.telefono.toStdString();
        }
    }
    // Just the first two cases may leave a row.
    EXPECT_EQ(filas("recargas"), 2);
}

TEST_F(Recargas, PagoDeServicioValidaEnOrden)
{
    const qint64 agua = db->agregar_tipo_pago_servicio("Agua");
    struct Caso
    {
        std::optional<double> monto;
        std::optional<double> comision;
        qint64 tipo;
        QString mensaje;
    };
    // Each case breaks the rule it names and sometimes later ones too. The first fails on amount,
    // commission and type but reports the amount; the third fails on commission and type and
    // reports the commission. The order is therefore amount, commission, type.
    const Caso casos[] = {
        {0, -1, 999, "El monto del recibo debe ser mayor a cero."},
        {std::nullopt, 0, agua, "El monto del recibo debe ser mayor a cero."},
        {100, -1, 999, "La comisión no puede ser negativa."},
        {100, 0, 999, "Ese tipo de servicio no existe."},
    };
    for (const Caso &c : casos) {
        try {
            db->registrar_pago_servicio(c.tipo, "R", c.monto, c.comision);
            ADD_FAILURE() << c.mensaje.toStdString();
        } catch (const ErrorValidacion &e) {
            EXPECT_EQ(e.mensaje(), c.mensaje);
        }
    }
    // Checked before the first valid payment, so it covers every refusal above.
    EXPECT_EQ(filas("pagos_servicio"), 0);
    const qint64 id = db->registrar_pago_servicio(agua, "  123-ABC  ", 350.5, 12, "ana");
    const Fila p = *db->conn->uno("SELECT * FROM pagos_servicio WHERE id = ?", {id});
    EXPECT_EQ(p.texto("referencia"), "123-ABC");
    EXPECT_EQ(p.texto("nombre_tipo"), "Agua");
    EXPECT_DOUBLE_EQ(p.numero("monto"), 350.5);
    EXPECT_DOUBLE_EQ(p.numero("comision"), 12);
    const qint64 sin_ref = db->registrar_pago_servicio(agua, QString(), 10);
    // A null reference is stored as empty text. The fallback "nulo" would appear if the column
    // were NULL, so the two cases can't be confused.
    EXPECT_EQ(db->conn->uno("SELECT referencia FROM pagos_servicio WHERE id = ?", {sin_ref})
                  ->texto("referencia", "nulo"),
              "");
}

// Both registers of types behave alike; each case runs on both.
TEST_F(Recargas, RegistrosDeTipos)
{
    // Puts both registers behind the same set of calls, together with the texts in which they
    // differ. A new rule for types needs one check in the loop to cover both.
    struct Familia
    {
        const char *tabla;
        std::function<qint64(const QString &, std::optional<double>)> agregar;
        std::function<void(qint64, const QString &, std::optional<double>)> editar;
        std::function<void(qint64)> eliminar;
        std::function<Filas()> listar;
        std::function<std::optional<Fila>(qint64)> obtener;
        std::function<qint64(qint64)> registrar;
        std::function<Filas(std::optional<qint64>)> registros;
        QString falta_nombre;
        QString accion;
        QString entidad;
        QString detalle; // %1: name
    };
    // The functions that record fill in a valid amount and commission, so the scenario need supply
    // nothing but the type.
    const std::vector<Familia> familias = {
        {"tipos_pago_servicio",
         [&](const QString &n, std::optional<double> c) {
             return db->agregar_tipo_pago_servicio(n, c);
         },
         [&](qint64 id, const QString &n, std::optional<double> c) {
             db->editar_tipo_pago_servicio(id, n, c);
         },
         [&](qint64 id) { db->eliminar_tipo_pago_servicio(id, "ana"); },
         [&] { return db->listar_tipos_pago_servicio(); },
         [&](qint64 id) { return db->obtener_tipo_pago_servicio(id); },
         [&](qint64 tipo) { return db->registrar_pago_servicio(tipo, "R", 100, 0); },
         [&](std::optional<qint64> tipo) { return db->listar_pagos_servicio({}, {}, tipo); },
         "El nombre del tipo de servicio es obligatorio.", "ELIMINAR_TIPO_PAGO_SERVICIO",
         "tipo_pago_servicio", "Eliminó el tipo de servicio '%1'"},
        {"tipos_recarga",
         [&](const QString &n, std::optional<double> c) { return db->agregar_tipo_recarga(n, c); },
         [&](qint64 id, const QString &n, std::optional<double> c) {
             db->editar_tipo_recarga(id, n, c);
         },
         [&](qint64 id) { db->eliminar_tipo_recarga(id, "ana"); },
         [&] { return db->listar_tipos_recarga(); },
         [&](qint64 id) { return db->obtener_tipo_recarga(id); },
         [&](qint64 tipo) { return db->registrar_recarga(tipo, "5512345678", 100, 0); },
         [&](std::optional<qint64> tipo) { return db->listar_recargas({}, {}, tipo); },
         "El nombre de la compañía es obligatorio.", "ELIMINAR_TIPO_RECARGA", "tipo_recarga",
         "Eliminó la compañía de recarga '%1'"},
    };
    for (const Familia &f : familias) {
        SCOPED_TRACE(f.tabla);
        // Added out of order and with surrounding spaces, so the list below checks both sorting
        // and trimming.
        const qint64 zeta = f.agregar("  Zeta ", 2.5);
        const qint64 agua = f.agregar("agua", 0);
        const qint64 luz = f.agregar("Luz", 3);
        // Ordered by character code: capitals before lower case.
        QStringList nombres;
        for (const Fila &t : f.listar())
            nombres << t.texto("nombre");
        EXPECT_EQ(nombres, (QStringList{"Luz", "Zeta", "agua"}));
        EXPECT_DOUBLE_EQ(f.obtener(zeta)->numero("comision_default"), 2.5);

        for (const QString &blanco : {QString(), QString("   ")}) {
            try {
                f.agregar(blanco, 0);
                ADD_FAILURE() << "nombre vacío";
            } catch (const ErrorValidacion &e) {
                EXPECT_EQ(e.mensaje(), f.falta_nombre);
            }
        }
        // A missing commission gets the same message as a negative one, even when the name is
        // valid.
        for (std::optional<double> mala : {std::optional<double>(-0.01), std::optional<double>()}) {
            try {
                f.editar(luz, "Luz", mala);
                ADD_FAILURE() << "comisión negativa";
            } catch (const ErrorValidacion &e) {
                EXPECT_EQ(e.mensaje(), "La comisión no puede ser negativa.");
            }
        }
        f.editar(luz, "  Luz CFE ", 4);
        EXPECT_EQ(f.obtener(luz)->texto("nombre"), "Luz CFE");
        // Editing an id that does not exist does nothing and raises no error.
        EXPECT_NO_THROW(f.editar(4242, "Nadie", 0));

        // Recorded before the type is withdrawn, to show afterwards that its older records can
        // still be listed.
        const qint64 viejo = f.registrar(agua);
        f.eliminar(agua);
        // An unknown id changes no type but still leaves an audit row, the second of the two
        // checked at the end.
        f.eliminar(4242);
        EXPECT_EQ(f.listar().size(), 2);
        EXPECT_EQ(f.obtener(agua)->entero("activo"), 0);
        // A removed type keeps its records and still takes new ones.
        EXPECT_GT(f.registrar(agua), viejo);
        EXPECT_EQ(f.registros(agua).size(), 2);
        f.registrar(luz);
        // A filter of 0 means all types, just like no filter: two records for "agua" plus one for
        // "Luz CFE" make three.
        EXPECT_EQ(f.registros(0).size(), 3);
        EXPECT_EQ(f.registros(std::nullopt).size(), 3);
        EXPECT_EQ(f.registros(luz).size(), 1);

        // Both families run on the same store, so the action is what separates their audit rows.
        // Ordering by id puts the real removal first and the unknown id second.
        const Filas a =
            db->conn->consultar("SELECT * FROM auditoria WHERE accion = ? ORDER BY id", {f.accion});
        ASSERT_EQ(a.size(), 2);
        EXPECT_EQ(a[0].texto("entidad"), f.entidad);
        EXPECT_EQ(a[0].entero("entidad_id"), agua);
        EXPECT_EQ(a[0].texto("empleado_usuario"), "ana");
        // The detail uses the type's name when there is one, and "id 4242" in its place when there
        // is not.
        EXPECT_EQ(a[0].texto("detalle"), f.detalle.arg("agua"));
        EXPECT_EQ(a[1].texto("detalle"), f.detalle.arg("id 4242"));
    }
}

TEST_F(Recargas, ListadosPorFechaYMasNuevoPrimero)
{
    const qint64 telcel = db->agregar_tipo_recarga("Telcel");
    const qint64 a = db->registrar_recarga(telcel, "5512345678", 50);
    const qint64 b = db->registrar_recarga(telcel, "5512345678", 60);
    const qint64 c = db->registrar_recarga(telcel, "5512345678", 70);
    // The dates are set by hand to the last second of April and the first of May, so an error of
    // one second at either edge of a day would move a row into the wrong list.
    db->conn->ejecutar("UPDATE recargas SET fecha = '2026-04-30 23:59:59' WHERE id = ?", {a});
    db->conn->ejecutar("UPDATE recargas SET fecha = '2026-05-01 00:00:00' WHERE id IN (?, ?)",
                       {b, c});
    // These updates bypass the store's own methods, so they have to be committed here.
    db->conn->commit();
    // The same date at both ends covers that whole day, and the top-up from one second earlier
    // stays out.
    const Filas mayo = db->listar_recargas("2026-05-01", "2026-05-01");
    ASSERT_EQ(mayo.size(), 2);
    // Both May rows have the same date and time, so the higher id decides which is newest.
    EXPECT_EQ(mayo[0].entero("id"), c);
    // Either end of the range can be left open. Up to 30 April there is one row, the one dated
    // 23:59:59, so the end date includes its last second.
    EXPECT_EQ(db->listar_recargas({}, "2026-04-30").size(), 1);
    EXPECT_EQ(db->listar_recargas().front().entero("id"), c);
}
