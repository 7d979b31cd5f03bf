// The phone's tray operations on a real shop file: customers, articles, stock received and
// sales, each applied once, refused whole or recorded with its warnings.
#include "comun/comun_ventas.h"
#include "red/movil.h"

using nlohmann::json;

// Each test starts with one active employee, a cable by the metre (10 m at 8.50, no package size)
// and a pencil by the piece (7 at 5.00, 12 to a box, code 7501). Neither variant has a price of
// its own, so both sell at the product's price until a test sets one.
class OperacionesMovil : public ConTienda
{
protected:
    void SetUp() override
    {
        ConTienda::SetUp();
        empleado(QStringLiteral("ana"), QStringLiteral("Ana López"));
        cable = producto(QStringLiteral("Cable dúplex"), 8.5, 3, QStringLiteral("Eléctrico"), QStringLiteral("metro"));
        v_cable = variante(cable, 10);
        lapiz = producto(QStringLiteral("Lápiz"), 5, 2, QStringLiteral("Escritura"));
        v_lapiz = variante(lapiz, 7);
        db->conn->ejecutar("UPDATE productos SET por_empaque = 12 WHERE id = ?", {lapiz});
        db->conn->ejecutar("UPDATE variantes SET codigo = '7501' WHERE id = ?", {v_lapiz});
        db->conn->commit();
    }
    // Wraps the operations in the envelope a phone sends. User and phone can be replaced, also
    // with null, to test who signs and how the device is named.
    json bandeja(const json &ops, const json &usuario = "ana", const json &telefono = "Moto G")
    {
        return movil::aplicar_bandeja(*db, {{"telefono", telefono}, {"usuario", usuario}, {"operaciones", ops}});
    }
    // Sends a tray with one operation and returns a copy of its result, since the full answer is a
    // temporary that ends with this line.
    json una(const json &op) { return bandeja(json::array({op}))["procesadas"][0]; }
    double stock(qint64 v) { return db->conn->escalar("SELECT stock FROM variantes WHERE id = ?", {v}).toDouble(); }
    QVariant valor(const char *sql, const QVariantList &p = {}) { return db->conn->escalar(QString::fromUtf8(sql), p); }
    // Builds a cash sale. In extra, "cliente" and "creada" go on the operation itself and the
    // other keys into its data, where they replace what is there: {"metodo_pago": "Abonos"} takes
    // the place of "Efectivo".
    static json venta(const std::string &uuid, const json &renglones, const json &extra = json::object())
    {
        json datos = {{"metodo_pago", "Efectivo"}, {"renglones", renglones}};
        json op = {{"uuid", uuid}, {"tipo", "venta"}, {"datos", datos}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            (it.key() == "cliente" || it.key() == "creada" ? op : op["datos"])[it.key()] = it.value();
        return op;
    }
    qint64 cable = 0, v_cable = 0, lapiz = 0, v_lapiz = 0;
};

TEST_F(OperacionesMovil, BandejaMixtaSeAplicaUnaSolaVez)
{
    // A sale needs an open shift; without one it would wait instead of being applied.
    db->abrir_turno(QStringLiteral("ana"), 0.0);
    // The order matters: the sale names the customer and the folder by the uuids of operations
    // earlier in this tray, so those must be applied first for the references to resolve.
    const json ops = json::array({
        {{"uuid", "cli-000001"}, {"tipo", "cliente_nuevo"},
         {"datos", {{"nombre", " Rosa Díaz "}, {"telefono", "55-1234-9876"}, {"correo", ""}}}},
        {{"uuid", "ent-000001"}, {"tipo", "producto_entrada"}, {"producto", {{"id", v_lapiz}}},
         {"datos", {{"empaques", 2}, {"motivo", "Pedido de enero"}}}},
        {{"uuid", "art-000001"}, {"tipo", "producto_nuevo"},
         {"datos", {{"nombre", "Folder"}, {"precio_venta", "3.5"}, {"stock", 20}, {"stock_minimo", 2}}}},
        venta("ven-000001",
              {{{"tipo", "producto"}, {"nombre", "Lápiz"}, {"precio", 4.5}, {"cantidad", 3}, {"producto", {{"id", v_lapiz}}}},
               {{"tipo", "producto"}, {"nombre", "Cable"}, {"precio", 8.5}, {"cantidad", 1.25}, {"producto", {{"id", v_cable}}}},
               {{"tipo", "producto"}, {"nombre", "Folder"}, {"precio", 3.5}, {"cantidad", 2}, {"producto", {{"uuid", "art-000001"}}}},
               {{"tipo", "servicio"}, {"nombre", "Copia"}, {"precio", 1.5}, {"cantidad", 3}}},
              {{"cliente", {{"uuid", "cli-000001"}}}, {"total", 36.0}, {"recibido", 50}, {"folio", "T-17"},
               {"creada", "2026-01-05 10:30:00"}}),
    });
    const json r = bandeja(ops);
    const json &p = r["procesadas"];
    ASSERT_EQ(p.size(), 4u);
    for (const json &a : p)
        EXPECT_EQ(a["resultado"], "aplicada") << a.dump();
    EXPECT_EQ(r["resumen"], "4 aplicadas");
    // Two boxes of 12 add 24 pieces, and the text reports both figures.
    EXPECT_EQ(p[1]["texto"], "sumó 24 pz (2 cajas de 12 pz) a Lápiz");
    // The folder came without a code and receives the first internal one. Its price arrived as
    // text and is accepted.
    EXPECT_EQ(p[2]["texto"], "dio de alta el artículo Folder (código INT-0001, lo puso la computadora, 20 pz en existencia)");

    // 13.5 + 10.625 → 10.63 + 7 + 4.5 = 35.63, charged in whole pesos: 36.
    const qint64 id_venta = p[3]["id"].get<qint64>();
    EXPECT_EQ(valor("SELECT total FROM ventas WHERE id = ?", {id_venta}).toDouble(), 36.0);
    EXPECT_EQ(valor("SELECT recibido FROM ventas WHERE id = ?", {id_venta}).toDouble(), 50.0);
    // The customer's uuid has been turned into the id that the first operation received.
    EXPECT_EQ(valor("SELECT cliente_id FROM ventas WHERE id = ?", {id_venta}).toLongLong(), p[0]["id"].get<qint64>());
    // The name was sent with spaces around it and is stored trimmed.
    EXPECT_EQ(valor("SELECT cliente FROM ventas WHERE id = ?", {id_venta}).toString(), "Rosa Díaz");
    EXPECT_EQ(valor("SELECT empleado_usuario FROM ventas WHERE id = ?", {id_venta}).toString(), "ana");
    // Received stock and sold stock both count: 7 + 24 - 3 = 28 pencils, and 10 - 1.25 = 8.75 m of
    // cable.
    EXPECT_EQ(stock(v_lapiz), 7 + 24 - 3);
    EXPECT_EQ(stock(v_cable), 8.75);
    EXPECT_EQ(p[3]["texto"], "cobró $36.00 (efectivo) a Rosa Díaz; venta #" + std::to_string(id_venta)
                                 + ", comprobante T-17 del 05/01/2026 10:30");
    // The phone's total of 36 equals the rounded total, so there is no warning, although the lines
    // add up to 35.63.
    EXPECT_EQ(p[3]["mensaje"], "");
    // Each of the four applied operations leaves one audit row.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM auditoria WHERE accion = 'APP_MOVIL'").toInt(), 4);
    EXPECT_EQ(valor("SELECT detalle FROM auditoria WHERE accion = 'APP_MOVIL' AND entidad = 'clientes'").toString(),
              "Desde el teléfono de Moto G: dio de alta al cliente Rosa Díaz");

    // Row counts taken before the same tray is sent again; the repeat must leave them as they are.
    const qint64 ventas = filas("ventas"), movimientos = filas("movimientos_inventario"), clientes = filas("clientes");
    const json otra = bandeja(ops);
    EXPECT_EQ(otra["resumen"], "nada nuevo");
    EXPECT_FALSE(movil::hubo_cambios(otra));
    // A repeated operation still returns the id it received the first time, so a phone that missed
    // the first answer can learn it from the second.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(otra["procesadas"][i]["repetida"], true);
        EXPECT_EQ(otra["procesadas"][i]["id"], p[i]["id"]);
    }
    EXPECT_EQ(filas("ventas"), ventas);
    EXPECT_EQ(filas("movimientos_inventario"), movimientos);
    EXPECT_EQ(filas("clientes"), clientes);
    EXPECT_EQ(stock(v_lapiz), 28);
}

TEST_F(OperacionesMovil, VentaSinTurnoEsperaYLuegoEntra)
{
    const json op = venta("ven-espera1", {{{"tipo", "servicio"}, {"nombre", "Copia"}, {"precio", 2}, {"cantidad", 5}}});
    json a = una(op);
    EXPECT_EQ(a["resultado"], "en_espera");
    EXPECT_EQ(a["mensaje"], movil::MENSAJE_SIN_TURNO.toStdString());
    // A waiting sale leaves no record. That is what lets the same uuid be applied once the shift
    // is open; a recorded one would come back as repeated.
    EXPECT_EQ(filas("movil_operaciones"), 0);
    const qint64 turno = db->abrir_turno(QStringLiteral("ana"), 0.0);
    a = una(op);
    EXPECT_EQ(a["resultado"], "aplicada");
    // Five copies at 2 each make 10.
    EXPECT_EQ(valor("SELECT total FROM ventas WHERE id = ?", {a["id"].get<qint64>()}).toDouble(), 10.0);
    EXPECT_EQ(valor("SELECT terminal FROM ventas WHERE id = ?", {a["id"].get<qint64>()}).toString(), "Teléfono de Moto G");
    Q_UNUSED(turno);
}

TEST_F(OperacionesMovil, VentasRechazadasNoDejanNada)
{
    db->abrir_turno(QStringLiteral("ana"), 0.0);
    // A valid line without a quantity, used where the fault lies elsewhere, so that the expected
    // sentence can come from nothing else.
    const json bueno = {{"tipo", "servicio"}, {"nombre", "Copia"}, {"precio", 2}};
    struct Caso
    {
        json op;
        std::string frase;
    };
    int n = 0;
    // Each case needs its own uuid: rech-100000, rech-100001 and so on. With a shared one, the
    // second case would be answered with the result recorded for the first.
    auto id = [&] { return "rech-" + std::to_string(100000 + n++); };
    // A quantity sent as text counts as missing. Pencils must be whole, while a metre may be
    // split, but 0.001 m comes to nothing and is refused as zero. In that case a valid line comes
    // first, which shows that one bad line refuses the whole sale.
    const std::vector<Caso> casos = {
        {venta(id(), {bueno}, {{"metodo_pago", "Abonos"}}), "Desde el teléfono no se cobra con «Abonos»."},
        {venta(id(), json::array()), "La venta llegó sin nada que cobrar."},
        {venta(id(), {"copia"}), "Un renglón de la venta llegó incompleto."},
        {venta(id(), {{{"tipo", "regalo"}, {"precio", 1}}}), "Un renglón de la venta no se entiende («regalo»)."},
        {venta(id(), {{{"tipo", "servicio"}, {"nombre", "engargolado"}}}), "Falta el precio de «engargolado»."},
        {venta(id(), {{{"tipo", "servicio"}, {"nombre", "engargolado"}, {"precio", -1}}}),
         "El precio de «engargolado» no puede ser negativo."},
        {venta(id(), {{{"tipo", "producto"}, {"nombre", "Lápiz"}, {"precio", 5}, {"cantidad", "2"}, {"producto", {{"id", v_lapiz}}}}}),
         "Falta la cantidad de «Lápiz»."},
        {venta(id(), {{{"tipo", "producto"}, {"nombre", "Lápiz"}, {"precio", 5}, {"cantidad", 1.5}, {"producto", {{"id", v_lapiz}}}}}),
         "La cantidad de «Lápiz» debe ser un número entero."},
        {venta(id(), {bueno, {{"tipo", "producto"}, {"nombre", "Cable"}, {"precio", 5}, {"cantidad", 0.001}, {"producto", {{"id", v_cable}}}}}),
         "La cantidad de «Cable» debe ser mayor a cero."},
        {{{"uuid", id()}, {"tipo", "venta"}}, "La operación llegó sin sus datos."},
    };
    for (const Caso &c : casos) {
        const json a = una(c.op);
        EXPECT_EQ(a["resultado"], "rechazada") << c.frase;
        EXPECT_EQ(a["mensaje"], c.frase);
    }
    EXPECT_EQ(filas("ventas"), 0);
    EXPECT_EQ(stock(v_lapiz), 7);
    // Unlike a waiting sale, a refused one is recorded under its uuid: ten cases, ten rows.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM movil_operaciones WHERE resultado = 'rechazada'").toInt(), int(casos.size()));
}

TEST_F(OperacionesMovil, VentaConAvisos)
{
    db->abrir_turno(QStringLiteral("ana"), 0.0);
    // Lines for the same article are added up before they are compared with the stock: 5 + 4 = 9
    // pencils against 7. The eraser has no quantity and counts as one, so the lines make 25 + 20 +
    // 3 = 48 against the 40 the phone charged.
    const json a = una(venta("ven-aviso1",
                             {{{"tipo", "producto"}, {"nombre", "Lápiz"}, {"precio", 5}, {"cantidad", 5}, {"producto", {{"id", v_lapiz}}}},
                              {{"tipo", "producto"}, {"nombre", "Lápiz"}, {"precio", 5}, {"cantidad", 4}, {"producto", {{"id", v_lapiz}}}},
                              {{"tipo", "producto"}, {"nombre", "Goma"}, {"precio", 3}, {"producto", {{"uuid", "nunca-llego"}}}}},
                             {{"cliente", {{"id", 999}}}, {"total", 40}, {"recibido", 10}}));
    EXPECT_EQ(a["resultado"], "con_aviso");
    // The four warnings are joined into one message: customer, unknown article, stock, then total.
    EXPECT_EQ(a["mensaje"],
              "El cliente ya no está en la computadora: la venta se guardó sin ligarla. "
              "El artículo todavía no llega a la computadora. Se cobró sin descontarlo del inventario. "
              "De Lápiz se vendieron 9 pz y en la computadora había 7 pz: la existencia quedó en 0. Conviene contarlo. "
              "El teléfono cobró $40.00 y los renglones suman $48.00: se guardó lo de los renglones.");
    // The stock stops at 0 instead of going to -2.
    EXPECT_EQ(stock(v_lapiz), 0);
    const qint64 v = a["id"].get<qint64>();
    EXPECT_EQ(valor("SELECT total FROM ventas WHERE id = ?", {v}).toDouble(), 48.0);
    EXPECT_EQ(valor("SELECT recibido FROM ventas WHERE id = ?", {v}).toDouble(), 48.0); // never below the total
    // The unknown customer does not block the sale, which is saved under the name for counter
    // sales.
    EXPECT_EQ(valor("SELECT cliente FROM ventas WHERE id = ?", {v}).toString(), "Cliente Mostrador");
}

TEST_F(OperacionesMovil, ClientesRepetidosYCorreccionConConflictos)
{
    const qint64 rosa = db->agregar_cliente(QStringLiteral("Rosa Díaz"), QStringLiteral("5512349876"),
                                            QString(), QStringLiteral("Calle 7"));
    const qint64 baja = db->agregar_cliente(QStringLiteral("Beto"), QStringLiteral("5500000001"));
    db->conn->ejecutar("UPDATE clientes SET activo = 0 WHERE id = ?", {baja});
    db->conn->commit();

    // The name matches without regard to capitals or accents, even though the phone differs. The
    // existing customer's id is returned and no second one is created.
    json a = una({{"uuid", "cli-rep-01"}, {"tipo", "cliente_nuevo"}, {"datos", {{"nombre", "rosa diaz"}, {"telefono", "5599999999"}}}});
    EXPECT_EQ(a["resultado"], "con_aviso");
    EXPECT_EQ(a["id"], rosa);
    EXPECT_EQ(a["mensaje"], "Ya estaba en la computadora como «Rosa Díaz» (5512349876): se usó esa ficha.");
    // Here the phone matches and the name does not. The match is a deactivated customer, who has
    // to be reactivated on the computer.
    a = una({{"uuid", "cli-rep-02"}, {"tipo", "cliente_nuevo"}, {"datos", {{"nombre", "Otro"}, {"telefono", "5500000001"}}}});
    EXPECT_EQ(a["mensaje"], "«Beto» está dado de baja en la computadora: hay que reactivarlo allá.");
    a = una({{"uuid", "cli-rep-03"}, {"tipo", "cliente_nuevo"}, {"datos", {{"nombre", "Sin Tel"}, {"telefono", "123"}}}});
    EXPECT_EQ(a["resultado"], "rechazada");
    // No audit row for any of the three, not even for the one that found an existing customer,
    // because nothing in the shop changed.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM auditoria WHERE accion = 'APP_MOVIL'").toInt(), 0);

    // The address changed on the computer since the phone saw it; the name did not.
    a = una({{"uuid", "cli-mod-01"}, {"tipo", "cliente_modificado"}, {"cliente", {{"id", rosa}}},
             {"antes", {{"nombre", "Rosa Díaz"}, {"direccion", "Calle 5"}}},
             {"datos", {{"nombre", "Rosa Díaz Paz"}, {"direccion", "Calle 9"}, {"correo", "rosa@example.com"}}}});
    // Each field is compared with what the phone had seen. The name still matched "antes", so the
    // new one is saved; the address was "Calle 5" there but "Calle 7" on the computer, so the
    // computer's stays. The mail has no earlier value and is saved.
    EXPECT_EQ(a["resultado"], "con_aviso");
    EXPECT_EQ(a["mensaje"], "En la computadora cambiaron la dirección mientras tanto; se quedó lo de la computadora.");
    EXPECT_EQ(a["texto"], "corrigió al cliente Rosa Díaz Paz");
    const auto c = db->obtener_cliente(rosa);
    EXPECT_EQ(c->texto("nombre"), "Rosa Díaz Paz");
    EXPECT_EQ(c->texto("direccion"), "Calle 7");
    EXPECT_EQ(c->texto("correo"), "rosa@example.com");
    // A deactivated customer is treated as gone when a correction arrives.
    a = una({{"uuid", "cli-mod-02"}, {"tipo", "cliente_modificado"}, {"cliente", {{"id", baja}}}, {"datos", json::object()}});
    EXPECT_EQ(a["mensaje"], "Ese cliente ya no está en la computadora.");
}

TEST_F(OperacionesMovil, ArticulosNuevosEntradasYCorrecciones)
{
    // The code already belongs to the pencil, so that variant is returned with a warning and the
    // 99 pieces sent are not added.
    json a = una({{"uuid", "art-rep-01"}, {"tipo", "producto_nuevo"}, {"datos", {{"nombre", "Lápiz otro"}, {"codigo", "7501"}, {"stock", 99}}}});
    EXPECT_EQ(a["resultado"], "con_aviso");
    EXPECT_EQ(a["id"], v_lapiz);
    EXPECT_EQ(stock(v_lapiz), 7);
    a = una({{"uuid", "art-mal-01"}, {"tipo", "producto_nuevo"}, {"datos", {{"nombre", "Tornillo"}, {"stock", 2.5}}}});
    EXPECT_EQ(a["resultado"], "rechazada");
    // This entry depends on the article just refused. Since the refusal was recorded, the message
    // can say that the article failed, not that it has yet to arrive.
    a = una({{"uuid", "ent-mal-01"}, {"tipo", "producto_entrada"}, {"producto", {{"uuid", "art-mal-01"}}}, {"datos", {{"cantidad", 1}}}});
    EXPECT_EQ(a["mensaje"], "El artículo no se pudo registrar, y esto dependía de eso.");
    // Zero boxes count as none sent, so the loose quantity applies: 10 + 3.5 = 13.5 m.
    a = una({{"uuid", "ent-cab-01"}, {"tipo", "producto_entrada"}, {"producto", {{"id", v_cable}}}, {"datos", {{"cantidad", 3.5}, {"empaques", 0}}}});
    EXPECT_EQ(a["texto"], "sumó 3.50 m a Cable dúplex");
    EXPECT_EQ(stock(v_cable), 13.5);
    // Without a reason in the data, one is written that names the phone.
    EXPECT_EQ(valor("SELECT motivo FROM movimientos_inventario ORDER BY id DESC LIMIT 1").toString(),
              "Entrada desde Velostra Móvil (Moto G)");
    // The cable has no box size, so two boxes cannot be turned into metres and are refused.
    a = una({{"uuid", "ent-caj-01"}, {"tipo", "producto_entrada"}, {"producto", {{"id", v_cable}}}, {"datos", {{"empaques", 2}}}});
    EXPECT_EQ(a["mensaje"], "Cable dúplex no tiene dicho de cuánto viene su caja: hay que sumarlo suelto.");

    // Price of a variant without its own price: the product's changes; cost 0 given.
    a = una({{"uuid", "mod-lap-01"}, {"tipo", "producto_modificado"}, {"producto", {{"id", v_lapiz}}},
             {"antes", {{"precio_venta", 5}}}, {"datos", {{"precio_venta", 12.5}, {"precio_costo", 0}, {"categoria", "Cómputo"}}}});
    EXPECT_EQ(a["resultado"], "aplicada") << a.dump();
    // A cost of 0 is a real value, not a missing one. Price and cost appear in the text; the
    // category changes too, as checked below, but is not mentioned.
    EXPECT_EQ(a["texto"], "corrigió el artículo Lápiz (precio $5.00 → $12.50, costo $0.00)");
    EXPECT_EQ(valor("SELECT precio_venta FROM productos WHERE id = ?", {lapiz}).toDouble(), 12.5);
    EXPECT_EQ(valor("SELECT precio_costo FROM productos WHERE id = ?", {lapiz}).toDouble(), 0.0);
    // The variant's own price stays null, so it keeps following the product's.
    EXPECT_TRUE(valor("SELECT precio_venta FROM variantes WHERE id = ?", {v_lapiz}).isNull());
    EXPECT_EQ(valor("SELECT categoria FROM productos WHERE id = ?", {lapiz}).toString(), "Cómputo");
    // A variant with its own price: only that price changes.
    db->conn->ejecutar("UPDATE variantes SET precio_venta = 9 WHERE id = ?", {v_cable});
    db->conn->commit();
    a = una({{"uuid", "mod-cab-01"}, {"tipo", "producto_modificado"}, {"producto", {{"id", v_cable}}}, {"datos", {{"precio_venta", 10}}}});
    // The variant's price goes from 9 to 10 and the product's stays at 8.50. No "antes" was sent,
    // so there is nothing to compare and the change goes in.
    EXPECT_EQ(valor("SELECT precio_venta FROM variantes WHERE id = ?", {v_cable}).toDouble(), 10.0);
    EXPECT_EQ(valor("SELECT precio_venta FROM productos WHERE id = ?", {cable}).toDouble(), 8.5);
}

TEST_F(OperacionesMovil, SoloFirmaUnEmpleadoActivo)
{
    empleado(QStringLiteral("beto"), QStringLiteral("Beto"));
    db->conn->ejecutar("UPDATE empleados SET activo = 0 WHERE usuario = 'beto'");
    db->conn->commit();
    // Inactive, differently written and unknown users do not sign, and the user name must match in
    // its letter case. The expected null means that no employee is recorded.
    const std::vector<std::pair<json, QVariant>> casos = {
        {"ana", QStringLiteral("ana")}, {"beto", QVariant()}, {"ANA", QVariant()}, {"nadie", QVariant()}};
    int n = 0;
    for (const auto &[usuario, esperado] : casos) {
        // A new uuid each time, since a repeated one would not write the audit row that is read
        // below.
        const std::string uuid = "firma-" + std::to_string(100 + n++);
        bandeja(json::array({{{"uuid", uuid}, {"tipo", "producto_entrada"}, {"producto", {{"id", v_lapiz}}}, {"datos", {{"cantidad", 1}}}}}),
                usuario, json());
        // The newest audit row is the one this pass has just written.
        const QVariant firmado = valor("SELECT empleado_usuario FROM auditoria WHERE accion = 'APP_MOVIL' ORDER BY id DESC LIMIT 1");
        // Null and empty text compare as equal here. The row exists in all four cases: an unknown
        // signer does not stop the entry from being applied.
        EXPECT_EQ(firmado.isNull() ? QString() : firmado.toString(), esperado.toString()) << usuario.dump();
        // With no phone name sent, the detail says "un teléfono" instead of naming one.
        EXPECT_EQ(valor("SELECT detalle FROM auditoria WHERE accion = 'APP_MOVIL' ORDER BY id DESC LIMIT 1").toString(),
                  "Desde un teléfono: sumó 1 pz a Lápiz");
    }
}
