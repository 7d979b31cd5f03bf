// The phone's snapshot on a real shop file: what it carries, what it leaves out, its logo and
// a fingerprint that Python's own canonical dump agrees with.
#include "comun/comun_ventas.h"
#include "python_referencia.h"
#include "red/foto_movil.h"

#include <QImage>
#include <QThread>
#include <set>

using nlohmann::json;

// Two articles that differ wherever a rule needs it: the cable is sold by the metre, with
// fractional stock and its product's price, while the pencil has a code, an expiry date, a pack
// size and its own price.
class FotoMovil : public ConTienda
{
protected:
    void SetUp() override
    {
        // Called by hand and first, since the helpers below work on the shop it sets up.
        ConTienda::SetUp();
        cable = producto(QStringLiteral("Cable dúplex"), 8.5, 3, QStringLiteral("Eléctrico"), QStringLiteral("metro"));
        v_cable = variante(cable, 12.5);
        lapiz = producto(QStringLiteral("Lápiz"), 5, 2, QStringLiteral("Escritura"));
        v_lapiz = variante(lapiz, 7);
        db->conn->ejecutar("UPDATE productos SET por_empaque = 12 WHERE id = ?", {lapiz});
        // The variant's own 6 now hides the product's 5, so a test can tell which of the two
        // travels.
        db->conn->ejecutar("UPDATE variantes SET codigo = '7501', precio_venta = 6, caducidad = '2027-03-01' "
                           "WHERE id = ?", {v_lapiz});
        db->conn->commit();
    }
    // The day is a fixed default and not today's date, because it is part of the content and of
    // the fingerprint.
    json foto(const QDate &hoy = QDate(2026, 12, 26), const std::optional<QString> &logo = std::nullopt)
    {
        return movil::generar_foto(*db, hoy, logo);
    }
    // Returns a reference into the list, so the snapshot must be held in a variable for as long as
    // the result is used.
    static const json &por_id(const json &lista, qint64 id)
    {
        for (const json &e : lista)
            if (e["id"] == id)
                return e;
        // Not found gives a null that lives for the whole run, so callers can ask is_null()
        // instead of risking a dangling reference.
        static const json nada;
        return nada;
    }
    qint64 cable = 0, v_cable = 0, lapiz = 0, v_lapiz = 0;
};

TEST_F(FotoMovil, LlevaLosArticulosSinCostos)
{
    // Each way of being inactive gets a row: a product whose variant is still active, a variant of
    // an active product, and a customer. None may appear in the counts below.
    const qint64 ido = producto(QStringLiteral("Borrador viejo"), 3);
    variante(ido, 1);
    db->conn->ejecutar("UPDATE productos SET activo = 0 WHERE id = ?", {ido});
    const qint64 v_apagada = variante(lapiz, 2, true, QStringLiteral("Rojo"));
    db->conn->ejecutar("UPDATE variantes SET activo = 0 WHERE id = ?", {v_apagada});
    const qint64 baja = cliente(QStringLiteral("Cliente dado de baja"));
    const qint64 ana = cliente(QStringLiteral("Ana"));
    db->conn->ejecutar("UPDATE clientes SET activo = 0 WHERE id = ?", {baja});
    db->conn->commit();

    const json f = foto();
    EXPECT_EQ(f["version"], 1);
    EXPECT_EQ(f["sistema"], "velostra");
    EXPECT_EQ(f["negocio"], "Mi Velostra");
    EXPECT_EQ(f["hoy"], "2026-12-26");
    EXPECT_EQ(f["operaciones_que_acepta"],
              json({"cliente_nuevo", "cliente_modificado", "venta", "producto_nuevo",
                    "producto_entrada", "producto_modificado"}));
    EXPECT_EQ(f["metodos_pago"], json({"Efectivo", "Tarjeta", "Transferencia"}));
    EXPECT_EQ(f["unidades"][2], json({{"clave", "kilo"}, {"nombre", "Kilo"}, {"corto", "kg"}, {"decimales", 3}}));
    ASSERT_EQ(f["productos"].size(), 2u);
    EXPECT_EQ(f["productos_de_mas"], 0);
    EXPECT_EQ(f["productos"][0]["nombre"], "Cable dúplex"); // name order
    // Articles are looked up by the variant's id, not the product's: one entry stands for one
    // variant.
    const json &c = por_id(f["productos"], v_cable);
    EXPECT_EQ(c["codigo"], "");
    EXPECT_TRUE(c["por_empaque"].is_null());
    EXPECT_EQ(c["unidad"], "metro");
    // Compared as text, because json holds 7 and 7.0 equal while their text differs, and a
    // fingerprint made from text depends on that.
    EXPECT_EQ(c["stock"].dump(), "12.5");
    EXPECT_EQ(c["precio"], 8.5);
    const json &l = por_id(f["productos"], v_lapiz);
    EXPECT_EQ(l["stock"].dump(), "7.0");
    EXPECT_EQ(l["codigo"], "7501");
    EXPECT_EQ(l["precio"], 6.0);
    EXPECT_EQ(l["por_empaque"], 12.0);
    EXPECT_EQ(l["caduca"], "2027-03-01"); // carried with expiry tracking off
    EXPECT_EQ(f["caducidades"], false);
    // With expiry tracking off, the days of notice are 0 whatever the shop has set.
    EXPECT_EQ(f["dias_aviso_caducidad"], 0);
    ASSERT_EQ(f["clientes"].size(), 1u);
    EXPECT_EQ(f["clientes"][0], json({{"id", ana}, {"nombre", "Ana"}, {"telefono", "5512345678"},
                                      {"correo", ""}, {"direccion", ""}}));
    const std::string texto = f.dump();
    // Searches names and values alike, so the test's own data must not contain these words.
    for (const char *prohibido : {"costo", "saldo", "limite_credito", "rfc", "empleado"})
        EXPECT_EQ(texto.find(prohibido), std::string::npos) << prohibido;
}

TEST_F(FotoMovil, ServiciosConSusEscalones)
{
    // The price steps are given with 100 before 10 and must come out in ascending order.
    const qint64 copia = db->agregar_servicio(QStringLiteral("Copia"), 2.0, false,
                                              QList<RangoDado>{{100, 1.0}, {10, 1.5}});
    const qint64 engargolado = db->agregar_servicio(QStringLiteral("engargolado"), 35.0);
    const qint64 apagado = db->agregar_servicio(QStringLiteral("Enmicado"), 10.0);
    db->eliminar_servicio(apagado);
    const json f = foto();
    const json &s = por_id(f["servicios"], copia);
    ASSERT_TRUE(s.contains("precios"));
    EXPECT_EQ(s["precios"], json({{{"desde", 10}, {"precio", 1.5}}, {{"desde", 100}, {"precio", 1.0}}}));
    // Without steps the member is absent, not an empty list.
    EXPECT_FALSE(por_id(f["servicios"], engargolado).contains("precios"));
    EXPECT_TRUE(por_id(f["servicios"], apagado).is_null());
}

TEST_F(FotoMovil, CaducidadesYAvisos)
{
    struct Caso
    {
        QString dias;
        int esperado;
    };
    // 30 is taken as it is. 400 and a text that is not a number both give 7, so a value out of
    // range is replaced by the default and not cut down to a maximum.
    for (const Caso &caso : {Caso{QStringLiteral("30"), 30}, Caso{QStringLiteral("400"), 7},
                             Caso{QStringLiteral("muchos"), 7}}) {
        db->configurar_caducidades(true);
        db->set_config(QStringLiteral("caducidad_dias_aviso"), caso.dias);
        const json f = foto();
        EXPECT_EQ(f["caducidades"], true);
        EXPECT_EQ(f["dias_aviso_caducidad"], caso.esperado) << caso.dias.toStdString();
    }
}

TEST_F(FotoMovil, ComprobanteYLogo)
{
    // Starts from the current settings and changes only the extra fields, so the rest of the
    // ticket stays as it was.
    Registro config = db->get_ticket_config();
    // Four fields for four outcomes: a plain text, a label and value joined as "RFC:
    // XAXX010101000", a blank one that is dropped, and a second text that keeps its place after
    // the first at the end.
    config["campos_extra"] = Registro::array(
        {{{"texto", "Tel. 555 123"}, {"posicion", "arriba"}},
         {{"etiqueta", "RFC"}, {"valor", "XAXX010101000"}, {"posicion", "final"}},
         {{"texto", "   "}, {"posicion", "arriba"}},
         {{"texto", "Gracias por su compra"}, {"posicion", "final"}}});
    db->set_ticket_config(config);

    const QString grande = carpeta.filePath(QStringLiteral("logo.png"));
    QImage(1000, 500, QImage::Format_RGB32).save(grande);
    const QString chico = carpeta.filePath(QStringLiteral("chico.png"));
    QImage(100, 80, QImage::Format_ARGB32).save(chico);

    json c = foto(QDate(2026, 12, 26), grande)["comprobante"];
    EXPECT_EQ(c["arriba"], json({"Tel. 555 123"}));
    EXPECT_EQ(c["final"], json({"RFC: XAXX010101000", "Gracias por su compra"}));
    QImage leida = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(c["logo"])), "PNG");
    // The longer side is brought to 256 and the shape is kept: 1000 × 500 becomes 256 × 128. The
    // source has no alpha channel, yet the result must.
    EXPECT_EQ(leida.size(), QSize(256, 128));
    EXPECT_TRUE(leida.hasAlphaChannel());
    leida = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(
                                 foto(QDate(2026, 12, 26), chico)["comprobante"]["logo"])), "PNG");
    // A logo that already fits keeps its size; it is not enlarged.
    EXPECT_EQ(leida.size(), QSize(100, 80));

    // A file that is not an image, a missing file and none at all give the empty text.
    const QString roto = carpeta.filePath(QStringLiteral("roto.png"));
    QFile f(roto);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no soy una imagen");
    f.close();
    for (const std::optional<QString> &ruta :
         {std::optional<QString>(roto), std::optional<QString>(carpeta.filePath("no_hay.png")),
          std::optional<QString>()})
        EXPECT_EQ(foto(QDate(2026, 12, 26), ruta)["comprobante"]["logo"], "");

    // The same file changed is read again.
    QThread::msleep(20);
    QImage(60, 60, QImage::Format_RGB32).save(grande);
    {
        // The inner block closes the file before the snapshot reads it. It is opened because
        // setFileTime works only on an open file.
        QFile cambiado(grande);
        ASSERT_TRUE(cambiado.open(QIODevice::ReadWrite));
        // Puts the modification time well past the first write, so the change shows even where
        // file times are coarse.
        cambiado.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    }
    leida = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(
                                 foto(QDate(2026, 12, 26), grande)["comprobante"]["logo"])), "PNG");
    EXPECT_EQ(leida.size(), QSize(60, 60));

    // The image is still good, so the empty text comes from the setting alone.
    config["mostrar_logo"] = false;
    db->set_ticket_config(config);
    EXPECT_EQ(foto(QDate(2026, 12, 26), grande)["comprobante"]["logo"], "");
}

TEST_F(FotoMovil, TopeDeArticulos)
{
    // "Zz hoja" sorts after the other two names, so the cap must fall on one of its variants and
    // leave the cable and the pencil in.
    db->conn->ejecutar("INSERT INTO productos (nombre, precio_venta) VALUES ('Zz hoja', 1)");
    const qint64 hoja = db->conn->ultimo_id();
    // One recursive statement adds 19,999 variants, which with the two of the fixture make 20,001,
    // one over the cap.
    db->conn->ejecutar(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 19999) "
        "INSERT INTO variantes (producto_id, talla) SELECT ?, printf('%05d', i) FROM n", {hoja});
    db->conn->commit();
    const json f = foto(); // 20,001 active articles
    ASSERT_EQ(f["productos"].size(), 20000u);
    EXPECT_EQ(f["productos_de_mas"], 1);
    EXPECT_EQ(f["productos"][0]["nombre"], "Cable dúplex");
    EXPECT_EQ(f["productos"][1]["nombre"], "Lápiz");
}

TEST_F(FotoMovil, HuellaEstableYSensible)
{
    const qint64 ana = cliente(QStringLiteral("Ana"));
    const qint64 copia = db->agregar_servicio(QStringLiteral("Copia"), 2.0);
    const json base = foto();
    EXPECT_EQ(base["huella"].get<std::string>().size(), 64u);
    // Over a second, so that the generation time changes even if it is written to the second; the
    // fingerprint must not follow it.
    QThread::msleep(1100);
    const json otra = foto();
    EXPECT_EQ(otra["huella"], base["huella"]);
    EXPECT_NE(otra["generada"], base["generada"]);
    EXPECT_NE(foto(QDate(2026, 12, 27))["huella"], base["huella"]); // a new day

    // One change for each part of the content: a customer, a service, the shop's name and an
    // article's stock.
    const std::vector<std::function<void()>> cambios = {
        [&] { db->conn->ejecutar("UPDATE clientes SET direccion = 'Hidalgo 3' WHERE id = ?", {ana}); },
        [&] { db->editar_servicio(copia, QStringLiteral("Copia"), 2.5); },
        [&] { db->set_config(QStringLiteral("nombre_quelmora"), QStringLiteral("Papelería Sol")); },
        [&] { db->conn->ejecutar("UPDATE variantes SET stock = 8 WHERE id = ?", {v_lapiz}); },
    };
    // insert() reports false for a value already in the set, so each fingerprint is checked
    // against all the earlier ones and not only the last.
    std::set<std::string> vistas{base["huella"].get<std::string>()};
    for (const auto &cambio : cambios) {
        cambio();
        // The changes pile up: none is undone before the next.
        db->conn->commit();
        EXPECT_TRUE(vistas.insert(foto()["huella"].get<std::string>()).second);
    }
}

TEST_F(FotoMovil, HuellaComoLaCalculaPython)
{
    // An emoji outside the basic plane, quotation marks, a line separator and Japanese text:
    // characters that JSON writers may escape differently, which would change the fingerprint.
    db->conn->ejecutar("UPDATE productos SET nombre = 'Cuaderno 📓 «Tauro» \u2028 日本' WHERE id = ?", {lapiz});
    // A name whose bytes are not UTF-8 is replaced the same way at every read.
    db->conn->ejecutar("UPDATE productos SET descripcion = CAST(X'4D61726361FF' AS TEXT) WHERE id = ?", {cable});
    db->conn->commit();
    const json a = foto(), b = foto();
    EXPECT_EQ(a["huella"], b["huella"]);
    // dump() throws on text that is not valid UTF-8, so reaching Python at all needs the bad bytes
    // replaced when the snapshot was made.
    const auto r = preguntar_a_python(QStringLiteral(DATOS_PRUEBA "/fernet_referencia.py"),
                                      {{"accion", "huellas"}, {"textos", {a.dump()}}});
    if (!r)
        GTEST_SKIP() << "sin python3 con cryptography";
    EXPECT_EQ((*r)["huellas"][0], a["huella"]);
}
