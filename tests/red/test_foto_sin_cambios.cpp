// The phone's unchanged snapshot answered "sin cambios", and never after a change: made by this
// process's connections, by another thread's, or by another program on the same file.
#include "comun/comun_ventas.h"
#include "comun/secretos_prueba.h"
#include "dispositivo.h"
#include "red/servidor_movil.h"

#include <QProcess>
#include <thread>

using nlohmann::json;
using servidor_movil::ServidorMovil;

class FotoSinCambios : public ConTienda
{
protected:
    void SetUp() override
    {
        ConTienda::SetUp();
        cuaderno = variante(producto(QStringLiteral("Cuaderno"), 25.0, 12.0), 10);
        empleado(QStringLiteral("ana"), QStringLiteral("Ana López"));
        clave = servidor_movil::clave_de_vinculacion(*db);
        servidor = std::make_unique<ServidorMovil>(*db, 0, ServidorMovil::RutaDelLogo{},
                                                   QStringLiteral("127.0.0.1"));
        servidor->encender();
    }
    void TearDown() override
    {
        servidor.reset();
        ConTienda::TearDown();
    }
    json pedir(const std::string &huella)
    {
        const RespuestaHttp r = Dispositivo(servidor->puerto(), clave)
                                    .enviar("/movil/foto", huella.empty() ? json::object() : json{{"huella", huella}});
        EXPECT_EQ(r.estado, 200);
        return r.cuerpo;
    }

    CarpetaDeSecretos secretos;
    QString clave;
    qint64 cuaderno = 0;
    std::unique_ptr<ServidorMovil> servidor;
};

TEST_F(FotoSinCambios, SinCambiosSoloMientrasNadaCambio)
{
    std::string huella = pedir("")["huella"].get<std::string>();
    // Each change is made one way or another; each is followed by the phone's sync.
    const std::vector<std::function<void(int)>> cambios = {
        [&](int) {
            db->registrar_movimiento_inventario(cuaderno, QStringLiteral("ENTRADA"), 1.0,
                                                QStringLiteral("Compra"), QStringLiteral("ana"));
        },
        [&](int i) {
            std::thread([&, i] {
                Database otra(ruta);
                otra.set_config(QStringLiteral("nombre_quelmora"), QStringLiteral("Papelería %1").arg(i));
            }).join();
        },
        [&](int i) {
            const int salida = QProcess::execute(
                QStringLiteral("sqlite3"),
                {ruta, QStringLiteral("UPDATE productos SET nombre = 'Cuaderno %1'").arg(i)});
            ASSERT_EQ(salida, 0);
        },
    };
    for (int i = 0; i < 30; ++i) {
        const json igual = pedir(huella);
        EXPECT_EQ(igual, json({{"sin_cambios", true}, {"huella", huella}})) << i;
        cambios[size_t(i) % cambios.size()](i);
        const json otra = pedir(huella);
        ASSERT_FALSE(otra.contains("sin_cambios")) << "ronda " << i;
        ASSERT_NE(otra["huella"], huella) << i;
        huella = otra["huella"].get<std::string>();
    }
    // A phone that holds another snapshot gets the whole one.
    EXPECT_TRUE(pedir("otra huella").contains("productos"));
}
