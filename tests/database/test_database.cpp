#include "comun/comun.h"
#include "comun/conexion_diferida.h"
#include "database/cambios_publicados.h"
#include "database/espera_breve.h"

#include <QDateTime>
#include <chrono>
#include <thread>

using namespace std::chrono;

TEST_F(ConBaseDatos, AjustesDevuelvenElValorOElOmisionDelLector)
{
    EXPECT_EQ(db->get_config("nunca", "x"), "x");
    EXPECT_EQ(db->get_config("nunca"), "");
    db->set_config("vacio", "");
    EXPECT_EQ(db->get_config("vacio", "x"), "");
    db->set_config("k", "1");
    db->set_config("k", "2");
    EXPECT_EQ(db->get_config("k"), "2");
    EXPECT_EQ(db->conn->escalar("SELECT COUNT(*) FROM config WHERE clave = 'k'").toLongLong(), 1);
    EXPECT_FALSE(db->conn->en_transaccion());
}

TEST_F(ConBaseDatos, AjustesDelTicketSobreLosPredeterminados)
{
    EXPECT_EQ(db->get_ticket_config(), TICKET_CONFIG_DEFAULT());
    db->set_config("ticket_config", R"({"fuente_tamano": 26, "propia": "x"})");
    Registro c = db->get_ticket_config();
    EXPECT_EQ(c["fuente_tamano"], 26);
    EXPECT_EQ(c["propia"], "x");
    EXPECT_EQ(c["fuente_familia"], "Courier New");
    for (const char *malo : {"{", "[1, 2]", "\"texto\""}) {
        db->set_config("ticket_config", malo);
        EXPECT_EQ(db->get_ticket_config(), TICKET_CONFIG_DEFAULT()) << malo;
    }
    Registro nuevo = TICKET_CONFIG_DEFAULT();
    nuevo["negrita"] = true;
    db->set_ticket_config(nuevo);
    EXPECT_EQ(db->get_ticket_config(), nuevo);
    // Each call hands back its own copy.
    Registro a = db->get_ticket_config();
    a["negrita"] = false;
    EXPECT_EQ(db->get_ticket_config()["negrita"], true);
}

TEST_F(ConBaseDatos, NotasSiempreSonTres)
{
    struct Caso { const char *guardado; QStringList esperado; };
    const Caso casos[] = {
        {"", {"", "", ""}},
        {"no es json", {"", "", ""}},
        {"{\"a\": 1}", {"", "", ""}},
        {"[\"uno\"]", {"uno", "", ""}},
        {"[\"a\", \"b\", \"c\", \"d\", \"e\"]", {"a", "b", "c"}},
    };
    for (const Caso &c : casos) {
        db->set_config("notas_personalizadas", c.guardado);
        EXPECT_EQ(db->get_notas_personalizadas(), c.esperado) << c.guardado;
    }
    db->set_notas_personalizadas({"Llamar a Lupita", "Pedir hojas", "", "cuarta"});
    EXPECT_EQ(db->get_config("notas_personalizadas"), "[\"Llamar a Lupita\", \"Pedir hojas\", \"\"]");
    EXPECT_EQ(db->get_notas_personalizadas(), (QStringList{"Llamar a Lupita", "Pedir hojas", ""}));
}

TEST_F(ConBaseDatos, UnaFallaDeshaceElCambioYSuAuditoria)
{
    // A change and its audit row land together: if the audit write fails, neither stays.
    db->conn->ejecutar_script("CREATE TRIGGER sin_auditoria BEFORE INSERT ON auditoria "
                              "WHEN NEW.accion = 'FALLA' BEGIN SELECT RAISE(ABORT, 'no'); END");
    EXPECT_THROW(
        {
            UnidadDeTrabajo u(*db);
            u.cur().ejecutar("INSERT INTO config (clave, valor) VALUES ('cambio', '1')");
            db->_registrar_auditoria(u.cur(), "ana", "FALLA", "sistema", std::nullopt, "x");
            u.commit();
        },
        ErrorBaseDatos);
    EXPECT_FALSE(db->conn->en_transaccion());
    EXPECT_EQ(db->get_config("cambio", "ninguno"), "ninguno");
    EXPECT_EQ(db->contar_auditoria(), 0);
}

// The wait for another connection's lock looks again soon after a short wait, sparingly after a
// long one, and gives up exactly when its budget is spent.
TEST(EsperaDelCandado, PausasCortasAlPrincipioYNuncaMasAllaDelPresupuesto)
{
    using espera_breve::pausa;
    const struct
    {
        microseconds esperado;
        microseconds pausa;
    } casos[] = {
        {microseconds(0), microseconds(50)},        // the lock met for the first time
        {milliseconds(1), microseconds(50)},
        {milliseconds(10), microseconds(500)},      // a commit under way: well under a millisecond
        {milliseconds(100), milliseconds(5)},
        {milliseconds(400), milliseconds(20)},      // a long transaction: at most 20 ms
        {milliseconds(3000), milliseconds(20)},
        {milliseconds(4990), milliseconds(10)},     // what is left of the budget, no more
        {milliseconds(5000), microseconds(0)},      // spent: give up
        {milliseconds(7000), microseconds(0)},
    };
    for (const auto &c : casos)
        EXPECT_EQ(pausa(c.esperado, milliseconds(5000)), c.pausa) << c.esperado.count() << " µs";
    EXPECT_EQ(pausa(microseconds(19990), milliseconds(20)), microseconds(10));
}

TEST_F(ConBaseDatos, EscrituraInmediataEsperaElBloqueoYFalla)
{
    Database otra(ruta);
    otra.conn->ejecutar_script("BEGIN IMMEDIATE");
    const auto inicio = steady_clock::now();
    try {
        auto w = db->_escritura_inmediata();
        w.cur().ejecutar("INSERT INTO config (clave, valor) VALUES ('x', '1')");
        w.commit();
        FAIL() << "debió fallar por el bloqueo";
    } catch (const ErrorBaseDatos &e) {
        EXPECT_TRUE(e.es_bloqueo()) << e.what();
    }
    const auto espera = duration_cast<milliseconds>(steady_clock::now() - inicio).count();
    // At least the busy time-out; the end is the failure itself, however late a busy machine
    // delivers it.
    EXPECT_GE(espera, 4500);
    otra.conn->rollback();
    EXPECT_FALSE(db->conn->en_transaccion());
    EXPECT_EQ(db->get_config("x", "nada"), "nada");
}

TEST_F(ConBaseDatos, EscrituraInmediataCierraLoPendienteYDeshaceSiFalla)
{
    db->conn->ejecutar("INSERT INTO config (clave, valor) VALUES ('previo', '1')");
    ASSERT_TRUE(db->conn->en_transaccion());
    EXPECT_THROW(
        {
            auto w = db->_escritura_inmediata();
            w.cur().ejecutar("INSERT INTO config (clave, valor) VALUES ('dentro', '1')");
            throw ErrorValidacion("regla rota");
        },
        ErrorValidacion);
    EXPECT_FALSE(db->conn->en_transaccion());
    EXPECT_EQ(db->get_config("previo"), "1");      // committed before the lock was taken
    EXPECT_EQ(db->get_config("dentro", "no"), "no"); // rolled back with the failure
}

TEST_F(ConBaseDatos, ListadoDeAuditoria)
{
    auto insertar = [&](const char *fecha, const char *usuario, const char *accion, const char *detalle) {
        db->conn->ejecutar("INSERT INTO auditoria (fecha, empleado_usuario, accion, entidad, detalle) "
                           "VALUES (?, ?, ?, 'x', ?)",
                           {fecha, usuario, accion, detalle});
    };
    insertar("2026-03-01 08:00:00", "ana", "AGREGAR_CLIENTE", "Se agregó a Lupe");
    insertar("2026-03-02 09:00:00", "beto", "EDITAR_PRODUCTO", "Precio de Lápiz");
    insertar("2026-03-02 23:59:59", "ana", "EDITAR_PRODUCTO", "Precio de Goma");
    insertar("2026-03-03 00:00:00", "ana", "AGREGAR_CLIENTE", "Se agregó a Paco");
    db->conn->commit();

    EXPECT_EQ(db->listar_auditoria().size(), 4);
    const Filas dia = db->listar_auditoria("2026-03-02", "2026-03-02");
    ASSERT_EQ(dia.size(), 2);
    EXPECT_EQ(dia[0].texto("detalle"), "Precio de Goma"); // newest first
    EXPECT_EQ(db->listar_auditoria({}, {}, "  ").size(), 4);
    EXPECT_EQ(db->listar_auditoria({}, {}, " beto ").size(), 1);
    EXPECT_EQ(db->listar_auditoria({}, {}, "agregar_").size(), 2);
    EXPECT_EQ(db->listar_auditoria({}, {}, "PACO").size(), 1);
    EXPECT_EQ(db->listar_auditoria({}, {}, {}, 3).size(), 3);
    EXPECT_EQ(dia[0].columnas(), (QStringList{"id", "fecha", "empleado_usuario", "accion", "entidad",
                                              "entidad_id", "detalle"}));
}

TEST_F(ConBaseDatos, PurgaDeAuditoria)
{
    EXPECT_EQ(db->eliminar_auditoria_antigua(30, "ana"), 0);
    EXPECT_EQ(db->contar_auditoria(), 0);

    const QString viejo = QDateTime::currentDateTime().addDays(-40).toString("yyyy-MM-dd HH:mm:ss");
    for (int i = 0; i < 3; ++i)
        db->conn->ejecutar("INSERT INTO auditoria (fecha, accion) VALUES (?, 'X')", {viejo});
    db->registrar_auditoria("ana", "RECIENTE", "sistema", 7, "hoy");
    EXPECT_EQ(db->eliminar_auditoria_antigua(30, "ana"), 3);
    const Filas quedan = db->listar_auditoria();
    ASSERT_EQ(quedan.size(), 2);
    EXPECT_EQ(quedan[0].texto("accion"), "ELIMINAR_AUDITORIA_ANTIGUA");
    EXPECT_EQ(quedan[0].texto("entidad"), "sistema");
    EXPECT_TRUE(quedan[0].es_nulo("entidad_id"));
    EXPECT_EQ(quedan[0].texto("empleado_usuario"), "ana");
    EXPECT_EQ(quedan[0].texto("detalle"),
              "Se eliminaron 3 registro(s) de auditoría con más de 30 días de antigüedad.");
    EXPECT_EQ(quedan[1].entero("entidad_id"), 7);
}

TEST_F(ConBaseDatos, LaConexionReemplazableAgrupaVariasEscrituras)
{
    auto real = db->conn;
    auto envoltura = std::make_shared<ConexionDiferida>(*real);
    db->conn = envoltura;
    {
        auto w = db->_escritura_inmediata(); // works: nothing written yet
        w.cur().ejecutar("INSERT INTO config (clave, valor) VALUES ('a', '1')");
        w.commit();
    }
    db->set_config("b", "2");
    EXPECT_TRUE(real->en_transaccion()); // nothing committed yet
    // Once something was written, the scope cannot open its own transaction.
    EXPECT_THROW(db->_escritura_inmediata(), ErrorBaseDatos);
    db->conn = real;
    real->commit();
    EXPECT_FALSE(envoltura->revertida);
    EXPECT_EQ(db->get_config("a"), "1");
    EXPECT_EQ(db->get_config("b"), "2");
}

TEST_F(ConBaseDatos, LecturaFijaVeElArchivoComoEstabaAlEmpezar)
{
    db->set_config("a", "1");
    Database otra(ruta);
    // The writer does not wait: its refusal is the proof that the reads hold the file.
    otra.conn->ejecutar_script("PRAGMA busy_timeout = 0");
    {
        LecturaFija lectura(*db);
        EXPECT_EQ(db->get_config("a"), "1");
        try {
            otra.set_config("a", "2");
            ADD_FAILURE() << "otra conexión cambió lo que la lectura estaba leyendo";
        } catch (const ErrorBaseDatos &e) {
            EXPECT_TRUE(e.es_bloqueo()) << e.what();
        }
        EXPECT_EQ(db->get_config("a"), "1");
    }
    EXPECT_FALSE(db->conn->en_transaccion());
    otra.set_config("a", "2");
    EXPECT_EQ(db->get_config("a"), "2");
}

TEST_F(ConBaseDatos, LecturaFijaDentroDeUnaTransaccionLaDejaAbierta)
{
    db->conn->ejecutar("INSERT INTO config (clave, valor) VALUES ('previo', '1')");
    ASSERT_TRUE(db->conn->en_transaccion());
    {
        LecturaFija lectura(*db);
        EXPECT_EQ(db->get_config("previo"), "1");
    }
    EXPECT_TRUE(db->conn->en_transaccion());
    db->conn->commit();
    EXPECT_EQ(db->get_config("previo"), "1");
}

TEST_F(ConBaseDatos, VariosAjustesVanJuntosONinguno)
{
    db->set_configs({{"sal", "s1"}, {"verificador", "v1"}});
    EXPECT_EQ(db->get_config("sal"), "s1");
    EXPECT_EQ(db->get_config("verificador"), "v1");
    // A failure on the second one leaves the first as it was.
    Database otra(ruta);
    otra.conn->ejecutar_script(
        "CREATE TRIGGER sin_verificador BEFORE UPDATE ON config "
        "WHEN NEW.clave = 'verificador' BEGIN SELECT RAISE(ABORT, 'no'); END");
    EXPECT_THROW(db->set_configs({{"sal", "s2"}, {"verificador", "v2"}}), ErrorBaseDatos);
    EXPECT_FALSE(db->conn->en_transaccion());
    EXPECT_EQ(db->get_config("sal"), "s1");
    EXPECT_EQ(db->get_config("verificador"), "v1");
}

TEST_F(ConBaseDatos, ElArchivoAbiertoSeDiceSinTocarLaConexion)
{
    EXPECT_TRUE(db->abierta());
    EXPECT_EQ(db->ruta_abierta(), ruta);
    const quint32 antes = db->cabecera_del_archivo().contador;
    db->set_config("x", "1");
    EXPECT_GT(db->cabecera_del_archivo().contador, antes);
    db->close();
    EXPECT_FALSE(db->abierta());
}
