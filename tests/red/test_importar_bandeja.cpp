// The collections tray import over a shop built through its own operations: each operation
// applied once, to the cent; its refusals, acknowledgements, summaries and audit row.
#include "comun/comun_credito.h"
#include "red/importar_bandeja.h"

using namespace sincronizacion;
using nlohmann::json;

namespace {

class Acuses : public ConCredito
{
};

TEST_F(Acuses, LlevanElNumeroSoloMientrasSigaSiendoSuyo)
{
    const qint64 ana = cliente(QStringLiteral("Ana Ruiz"));
    const qint64 viva = deuda(ana, 120.0, QStringLiteral("2026-01-05"));
    const qint64 quitada = deuda(ana, 80.0, QStringLiteral("2026-01-06"));
    db->sync_marcar_operacion("d-viva", "deuda_nueva", "2026-02-01", "aplicada", "viva", viva);
    db->sync_marcar_operacion("d-quitada", "deuda_nueva", "2026-02-01", "aplicada", "x", quitada);
    db->sync_marcar_operacion("c-nuevo", "cliente_nuevo", "2026-02-01", "aplicada", "c", ana);
    db->sync_marcar_operacion("pago", "abono", "2026-02-01", "parcial", "p", std::nullopt);
    db->sync_marcar_operacion("malo", "abono", "", "invalida", "", std::nullopt);
    db->eliminar_deuda_inicial(quitada, "dueña", "Se capturó dos veces");

    QHash<QString, json> acuses;
    for (const Fila &f : db->sync_operaciones_procesadas()) {
        const json a = acuse_de_la_operacion(f);
        acuses.insert(de_std(a["uuid"].get<std::string>()), a);
    }
    ASSERT_EQ(acuses.size(), 5);
    EXPECT_EQ(acuses["d-viva"], (json{{"uuid", "d-viva"}, {"resultado", "aplicada"},
                                      {"entidad_id", viva}}));
    EXPECT_EQ(acuses["d-quitada"], (json{{"uuid", "d-quitada"}, {"resultado", "aplicada"}}));
    EXPECT_EQ(acuses["c-nuevo"], (json{{"uuid", "c-nuevo"}, {"resultado", "aplicada"},
                                       {"entidad_id", ana}}));
    EXPECT_EQ(acuses["pago"], (json{{"uuid", "pago"}, {"resultado", "parcial"}}));
    EXPECT_EQ(acuses["malo"], (json{{"uuid", "malo"}, {"resultado", "invalida"}}));
    // The number is a JSON integer, in the order uuid, resultado, entidad_id.
    const Registro r = acuse_de_la_operacion(db->sync_operaciones_procesadas(QStringList{"d-viva"})[0]);
    EXPECT_EQ(r.dump(), "{\"uuid\":\"d-viva\",\"resultado\":\"aplicada\",\"entidad_id\":" +
                            std::to_string(viva) + "}");
}

} // namespace
