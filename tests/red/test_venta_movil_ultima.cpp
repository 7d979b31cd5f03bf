// The counter and a phone sale take the last unit of an article at the same moment, each on its
// own connection, while a third connection holds the write lock for a little longer each round:
// the phone's stock warning must describe the stock its sale found, so the phone warns exactly
// when the counter's sale got there first.
#include "comun/comun_ventas.h"
#include "nucleo/errores.h"
#include "red/movil.h"

#include <barrier>
#include <thread>

using nlohmann::json;

class UltimaUnidad : public ConTienda
{
};

TEST_F(UltimaUnidad, ElTelefonoAvisaSiempreQueElMostradorSeLaLlevoAntes)
{
    const qint64 v = variante(producto(QStringLiteral("Cuaderno"), 25.0, 12.0), 0);
    empleado(QStringLiteral("ana"), QStringLiteral("Ana López"));
    db->abrir_turno(QStringLiteral("ana"), 0.0);

    constexpr int RONDAS = 120;
    std::vector<char> mostrador_vendio(RONDAS, 0), telefono_aviso(RONDAS, 0), telefono_vendio(RONDAS, 0);
    std::barrier inicio(3), fin(3);
    const QString archivo = ruta;

    std::thread mostrador([&] {
        Database propia(archivo);
        for (int r = 0; r < RONDAS; ++r) {
            inicio.arrive_and_wait();
            try {
                propia.registrar_venta({Registro{{"variante_id", v}, {"nombre", "Cuaderno"}, {"cantidad", 1},
                                                 {"precio_unitario", 25.0}, {"costo_unitario", 12.0}}},
                                       QStringLiteral("Efectivo"), QStringLiteral("Público general"), 25.0,
                                       QStringLiteral("ana"));
                mostrador_vendio[r] = 1;
            } catch (const ErrorValidacion &) {
            }
            fin.arrive_and_wait();
        }
    });
    std::thread telefono([&] {
        Database propia(archivo);
        for (int r = 0; r < RONDAS; ++r) {
            inicio.arrive_and_wait();
            const json op = {{"uuid", "ultima-unidad-" + std::to_string(r)},
                             {"tipo", "venta"},
                             {"creada", "2026-12-27 09:00:00"},
                             {"datos",
                              {{"metodo_pago", "Efectivo"},
                               {"total", 25},
                               {"recibido", 25},
                               {"renglones",
                                json::array({{{"tipo", "producto"}, {"nombre", "Cuaderno"}, {"precio", 25},
                                              {"cantidad", 1}, {"producto", {{"id", v}}}}})}}}};
            const json respuesta =
                movil::aplicar_bandeja(propia, json{{"telefono", "Caja 2"}, {"usuario", "ana"}, {"operaciones", {op}}});
            const json &acuse = respuesta["procesadas"][0];
            const std::string resultado = acuse.value("resultado", "");
            telefono_vendio[r] = resultado == "aplicada" || resultado == "con_aviso";
            telefono_aviso[r] = acuse.value("mensaje", "").find("Conviene contarlo") != std::string::npos;
            fin.arrive_and_wait();
        }
    });

    for (int r = 0; r < RONDAS; ++r) {
        db->registrar_movimiento_inventario(v, QStringLiteral("ENTRADA"), 1.0, QStringLiteral("Ronda"),
                                            QStringLiteral("ana"));
        // The lock is held while both start, a little longer each round.
        db->conn->ejecutar_script(QStringLiteral("BEGIN IMMEDIATE"));
        inicio.arrive_and_wait();
        std::this_thread::sleep_for(std::chrono::microseconds((r % 8) * 700));
        db->conn->ejecutar_script(QStringLiteral("COMMIT"));
        fin.arrive_and_wait();
        ASSERT_EQ(db->conn->escalar("SELECT stock FROM variantes WHERE id = ?", {v}).toDouble(), 0.0) << r;
    }
    mostrador.join();
    telefono.join();

    for (int r = 0; r < RONDAS; ++r) {
        EXPECT_TRUE(telefono_vendio[r]) << r; // a phone sale is never refused for stock
        EXPECT_EQ(bool(telefono_aviso[r]), bool(mostrador_vendio[r])) << "ronda " << r;
    }
}
