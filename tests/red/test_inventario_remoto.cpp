// The inventory tablet's operations on a real shop file, and a replayed request on the wire.
#include "comun/secretos_prueba.h"
#include "comun/comun_ventas.h"
#include "dispositivo.h"
#include "nucleo/errores.h"
#include "red/inventario_remoto.h"
#include "red/servidor_cobranza.h"
#include "red/servidor_http_cobranza.h"

#include <QFile>

using namespace inventario_remoto;
using nlohmann::json;

// Each test starts with a cable sold by the metre, 10 m in stock and no package size, and a pencil
// sold by the piece, none in stock, 100 to a package and with code 7501. The two cover both kinds
// of unit.
class Tablet : public ConTienda
{
protected:
    void SetUp() override
    {
        ConTienda::SetUp();
        cable = producto(QStringLiteral("Cable dúplex"), 8, 15, QStringLiteral("Eléctrico"), QStringLiteral("metro"));
        v_cable = variante(cable, 10);
        lapiz = producto(QStringLiteral("Lápiz Mirado"), 2, 5, QStringLiteral("Escritura"));
        v_lapiz = variante(lapiz, 0);
        db->conn->ejecutar("UPDATE productos SET por_empaque = 100 WHERE id = ?", {lapiz});
        db->conn->ejecutar("UPDATE variantes SET codigo = '7501' WHERE id = ?", {v_lapiz});
        db->conn->commit();
    }
    double stock(qint64 v) { return db->conn->escalar("SELECT stock FROM variantes WHERE id = ?", {v}).toDouble(); }
    // Turns a refusal into its sentence so it can be compared. An accepted call gives
    // "(aceptado)", which matches no expected sentence, and an exception of another type escapes
    // and fails the test.
    QString refusal(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const ErrorValidacion &e) {
            return e.mensaje();
        }
        return QStringLiteral("(aceptado)");
    }
    qint64 cable = 0, v_cable = 0, lapiz = 0, v_lapiz = 0;
};

TEST_F(Tablet, EntradasEnSuUnidadYPorEmpaque)
{
    // The cable has no code, so a null goes in its place and the variant id finds it. The comma is
    // read as a decimal point: 10 + 1.5 = 11.5.
    auto r = registrar_entrada(*db, json(), "1,5", "", "Tablet bodega", json(v_cable));
    EXPECT_EQ(stock(v_cable), 11.5);
    EXPECT_EQ(r["texto"], "Cable dúplex: +1.50 m, quedan 11.50 m");
    // No quantity is sent, just packages: 2 of 100 add 200 pieces to a stock of 0.
    r = registrar_entrada(*db, "7501", json(), "", "", json(), 2);
    EXPECT_EQ(stock(v_lapiz), 200);
    EXPECT_EQ(r["texto"], "Lápiz Mirado: +200 pz (2 de 100 pz), quedan 200 pz");
    // The lowest id is the cable's entry, the first one made. Its reason was sent empty, so one is
    // written from the device's name.
    const auto motivo = db->conn->escalar("SELECT motivo FROM movimientos_inventario ORDER BY id LIMIT 1");
    EXPECT_EQ(motivo.toString(), "Entrada desde la tablet de Tablet bodega");

    // A null json stands for a field the tablet did not send.
    struct Caso
    {
        json codigo, cantidad, variante, empaques;
        QString frase;
    };
    // Pieces must be whole, whether given directly or through packages. "inf" is refused as text,
    // although number parsers often accept it. 0.0004 m is above zero but too small to count, so
    // it gets its own sentence instead of the one for zero.
    const std::vector<Caso> casos = {
        {"7501", 2.5, json(), json(), "Las piezas van enteras: 2.5 no es un número de piezas."},
        {"7501", json(), json(), 1.5, "Las piezas van enteras: 1.5 no es un número de piezas."},
        {"7501", "doce", json(), json(), "La cantidad tiene que ser un número."},
        {"7501", "inf", json(), json(), "La cantidad tiene que ser un número."},
        {"7501", 0, json(), json(), "La cantidad tiene que ser mayor que cero."},
        {json(), 0.0004, v_cable, json(), "Esa cantidad es demasiado chica para contarse en metros."},
        {"999", 1, json(), json(), "Ese código no está en la tienda: hay que darlo de alta antes de sumarle existencia."},
        {json(), 1, 4242, json(), "Ese artículo ya no está en la tienda."},
        {json(), 1, v_cable, 2, "Cable dúplex no tiene dicho de cuánto viene su empaque: súmalo en metros."},
    };
    for (const auto &c : casos)
        EXPECT_EQ(refusal([&] { registrar_entrada(*db, c.codigo, c.cantidad, "", "", c.variante, c.empaques); }), c.frase)
            << c.cantidad.dump();
    // None of the refused entries moved the stock: it is still the 200 from the packages.
    EXPECT_EQ(stock(v_lapiz), 200);
}

TEST_F(Tablet, AltaConCodigoInternoYCorreccionEnUnaSolaUnidad)
{
    // Internal codes count from the highest, in any letter case, skipping one already taken.
    const qint64 p = producto(QStringLiteral("Viejo"), 1, 1);
    const qint64 a = variante(p, 0);
    const qint64 b = variante(p, 0, true, QStringLiteral("B"));
    const qint64 c = variante(p, 0, true, QStringLiteral("C"));
    db->conn->ejecutar("UPDATE variantes SET codigo = 'INT-0007' WHERE id = ?", {a});
    db->conn->ejecutar("UPDATE variantes SET codigo = 'int-12' WHERE id = ?", {b});
    // With 7, 12 and 13 in use the next code is 14, padded to four digits. The inactive variant
    // still holds its 13, and the pencil's 7501 does not count because it lacks the prefix.
    db->conn->ejecutar("UPDATE variantes SET codigo = 'INT-0013', activo = 0 WHERE id = ?", {c});
    db->conn->commit();
    EXPECT_EQ(codigo_interno_libre(*db), "INT-0014");
    // No code is sent, so the free one just seen is assigned. The price arrives as text with a
    // comma and is rounded to cents: 12.346 becomes 12.35.
    const json alta = dar_de_alta(*db, json{{"nombre", "Resistol 850"}, {"precio", "12,346"}, {"stock", 6}, {"minimo", 2}}, "", "");
    EXPECT_EQ(alta["codigo"], "INT-0014");
    EXPECT_EQ(alta["codigo_automatico"], true);
    EXPECT_EQ(alta["texto"], "Resistol 850 dado de alta con 6 pz. Su código: INT-0014.");
    EXPECT_DOUBLE_EQ(db->obtener_variante(alta["variante_id"].get<qint64>())->numero("precio_venta_efectivo"), 12.35);
    // The holder of this code is inactive, yet the code cannot be given to another article.
    EXPECT_EQ(refusal([&] { dar_de_alta(*db, json{{"nombre", "Otro"}, {"codigo", "INT-0013"}, {"stock", 1}, {"minimo", 0}}, "", ""); }),
              "Ese código ya es de otro artículo.");

    // A correction without category keeps it (sent empty, it goes to "Otros"); a size sent empty
    // clears it, and a refused variant leaves the product as it was.
    const json corregido = actualizar(*db, json{{"variante_id", v_cable}, {"nombre", "Cable dúplex 2x14"}, {"precio", 16}, {"costo", 8}, {"minimo", 1}}, "", "Tablet");
    EXPECT_EQ(corregido["texto"], "Cable dúplex 2x14: datos corregidos.");
    EXPECT_EQ(db->obtener_variante(v_cable)->texto("categoria"), "Eléctrico");
    actualizar(*db, json{{"variante_id", v_cable}, {"categoria", ""}}, "", "Tablet");
    EXPECT_EQ(db->obtener_variante(v_cable)->texto("categoria"), "Otros");
    // Corrections change the article's data and leave its stock alone.
    EXPECT_EQ(stock(v_cable), 10);
    // Without its size this variant would equal the cable's first one, so clearing it is refused.
    // The new name sent in the same request belongs to the product and must not be saved either.
    const qint64 otra = variante(cable, 3, true, QStringLiteral("Rojo"));
    const QString antes = db->obtener_producto(cable)->texto("nombre");
    EXPECT_EQ(refusal([&] { actualizar(*db, json{{"variante_id", otra}, {"nombre", "Nombre nuevo"}, {"talla", ""}, {"minimo", 0}}, "", ""); }),
              "Ya existe una variante con esa talla/color para este producto.");
    EXPECT_EQ(db->obtener_producto(cable)->texto("nombre"), antes);
}

TEST_F(Tablet, LaMismaPeticionRepetidaEnLaRedNoSumaDosVeces)
{
    CarpetaDeSecretos secretos;
    servidor_cobranza::ServidorCobranza::Opciones o;
    // Port 0 lets the system pick a free one; servidor.puerto() then tells the device where to
    // connect.
    o.puerto_mostrador = 0;
    o.anfitrion = QStringLiteral("127.0.0.1");
    o.modo = servidor_cobranza::MODO_INVENTARIO;
    servidor_cobranza::ServidorCobranza servidor(*db, o);
    servidor.encender();
    const QString clave = servidor_cobranza::clave_de_vinculacion(*db);
    Dispositivo d(servidor.puerto(), clave);
    const auto llave = sincronizacion::llave_de_sesion(clave);
    // Wrapped once and posted twice, so both requests carry exactly the same bytes, as a repeat on
    // the network would.
    const std::string cuerpo = json(sincronizacion::envolver_con_llave(
                                        "x", json{{"codigo", "7501"}, {"cantidad", 5}, {"telefono", "Tab"}}, llave))
                                   .dump();
    const RespuestaHttp uno = d.post("/inventario/entrada", cuerpo);
    EXPECT_EQ(uno.cuerpo["ok"], true);
    const RespuestaHttp dos = d.post("/inventario/entrada", cuerpo);
    // The repeat is answered with a normal HTTP status and refused in the body. Stock, change
    // counter and history all show a single entry of 5.
    EXPECT_EQ(dos.estado, 200);
    EXPECT_EQ(dos.cuerpo["ok"], false);
    EXPECT_EQ(stock(v_lapiz), 5);
    EXPECT_EQ(servidor.cambios(), 1);
    EXPECT_EQ(servidor.historial(), QStringList{QStringLiteral("Entrada desde la tablet de Tab: Lápiz Mirado: +5 pz, quedan 5 pz")});
    // Looking is not changing: the same search may come again.
    const std::string busca = json(sincronizacion::envolver_con_llave("x", json{{"texto", "lapiz"}}, llave)).dump();
    // The search ignores accents and capitals: "lapiz" finds "Lápiz Mirado", and the cable is not
    // counted.
    EXPECT_EQ(d.post("/inventario/existencias", busca).cuerpo["total"], 1);
    EXPECT_EQ(d.post("/inventario/existencias", busca).cuerpo["total"], 1);
    servidor.apagar();
}
