// Amounts and quantities that are no finite number (infinities, NaN, "inf", a decimal comma, a
// doubled sign) reach every public operation that takes one: each is refused with its own
// sentence, the same for every such value, and the shop's file is left byte for byte as it was.
#include "comun/comun_ventas.h"

#include <QFile>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// Feeds values that are no usable number to the store's public operations and checks that each
// attempt ends in ErrorValidacion with an exact sentence. The fixture first writes the valid
// records that the calls need. One test then walks two tables of operations, one taking plain
// doubles and one taking record members, and sends their entries through a single checking lambda.
// The bytes of the file are read before the first attempt and again after the last, so those
// tables can hold only calls that are refused. A second test tries a cart of two lines, an absent
// price and a price written as text.
const double INF = std::numeric_limits<double>::infinity();

// Keeps the ids of one valid record of each kind, so that a table entry can fail for its bad
// number and not for a missing product, customer, shift or debt.
class EntradasInvalidas : public ConTienda
{
protected:
    void SetUp() override
    {
        ConTienda::SetUp();
        cuaderno = producto("Cuaderno", 10.0, 6.0);
        v_cuaderno = variante(cuaderno, 50);
        rosa = cliente("Rosa Méndez Ruiz");
        luz = db->agregar_tipo_pago_servicio("Luz", 10);
        telcel = db->agregar_tipo_recarga("Telcel", 5);
        // Written straight through the connection, so the commit has to be made here by hand: an
        // open transaction would make the later check that none is left open fail. The id is read
        // before any other insert can replace it.
        db->conn->ejecutar("INSERT INTO proveedores (nombre) VALUES ('Papelera')");
        db->conn->commit();
        proveedor = db->conn->ultimo_id();
        turno = db->abrir_turno("ana", 500.0);
        // Sells 3 units at 10 with nothing received, so `rosa` owes for a sale that payments and
        // returns can name. It also takes the stock from 50 to 47, the figure that the first test
        // expects at its end.
        credito = db->registrar_venta({renglon(v_cuaderno, cuaderno, "Cuaderno", 3, 10)}, "Apartado",
                                      "", 0.0, "ana", 0, rosa);
        deuda = db->registrar_deuda_inicial(rosa, 100.0, "", "libreta");
    }

    // Reads the whole file from disk, not through the connection, so only what has really been
    // written counts. EXPECT is used because ASSERT cannot stand in a function that returns a
    // value.
    QByteArray archivo() const
    {
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    // A cart line, purchase line or variant record with one member replaced by `valor`.
    Registro con(Registro r, const char *clave, const Registro &valor)
    {
        // `r` is a copy, so the caller's record stays as it was and one valid line can serve for
        // many bad values.
        r[clave] = valor;
        return r;
    }
    Registro linea_de_compra() const
    {
        return Registro{{"variante_id", v_cuaderno}, {"nombre", "Cuaderno"},
                        {"cantidad", 5},            {"costo_unitario", 6.0}};
    }

    // Row ids filled in by SetUp; `credito` is the id of the credit sale and `deuda` that of the
    // earlier debt, not amounts.
    qint64 cuaderno = 0, v_cuaderno = 0, rosa = 0, luz = 0, telcel = 0, proveedor = 0, turno = 0,
           credito = 0, deuda = 0;
};

} // namespace

TEST_F(EntradasInvalidas, NingunaOperacionGuardaUnNumeroQueNoLoEs)
{
    // One operation with its number left open: a name for the failure message, the exact sentence
    // expected, and the call that receives the number.
    struct Operacion
    {
        const char *nombre;
        const char *frase;
        std::function<void(double)> con_numero;
    };
    // In each entry the other arguments hold ordinary values, so the refusal has to be about `x`.
    // The commission entries, for example, keep a valid amount of 50. The opening of a shift uses
    // "luis" because "ana" already has one open.
    const std::vector<Operacion> con_numero = {
        {"entrada de caja", "El monto debe ser mayor a cero.", [&](double x) { db->registrar_movimiento_caja("ENTRADA", x, "c"); }},
        {"salida de caja", "El monto debe ser mayor a cero.", [&](double x) { db->registrar_movimiento_caja("SALIDA", x, "c"); }},
        {"apertura de turno", "El monto de apertura no puede ser negativo.", [&](double x) { db->abrir_turno("luis", x); }},
        {"cierre de turno", "El monto contado no puede ser negativo.", [&](double x) { db->cerrar_turno(turno, x); }},
        {"monto de recarga", "El monto de la recarga debe ser mayor a cero.", [&](double x) { db->registrar_recarga(telcel, "5512345678", x, 0.0); }},
        {"comisión de recarga", "La comisión no puede ser negativa.",
         [&](double x) { db->registrar_recarga(telcel, "5512345678", 50.0, x); }},
        {"monto de recibo", "El monto del recibo debe ser mayor a cero.", [&](double x) { db->registrar_pago_servicio(luz, "1", x, 0.0); }},
        {"comisión de recibo", "La comisión no puede ser negativa.", [&](double x) { db->registrar_pago_servicio(luz, "1", 50.0, x); }},
        {"comisión de tipo de recarga", "La comisión no puede ser negativa.", [&](double x) { db->agregar_tipo_recarga("Movi", x); }},
        {"recibido en efectivo", "El monto recibido debe ser un número.",
         [&](double x) {
             // The cart is sound, one unit at 10 with 47 in stock, which leaves the received
             // amount as the only thing to refuse.
             db->registrar_venta({renglon(v_cuaderno, cuaderno, "Cuaderno", 1, 10)}, "Efectivo", "",
                                 x);
         }},
        {"enganche a crédito", "El monto recibido debe ser un número.",
         [&](double x) {
             // The same argument is a down payment here, and the sentence expected is the one for
             // cash, so both ways of paying must share one wording.
             db->registrar_venta({renglon(v_cuaderno, cuaderno, "Cuaderno", 1, 10)}, "Abonos", "",
                                 x, "ana", 0, rosa);
         }},
        {"abono a una venta", "El monto del abono debe ser mayor a cero.", [&](double x) { db->registrar_abono(credito, x); }},
        {"abono a una deuda", "El monto del abono debe ser mayor a cero.", [&](double x) { db->registrar_abono_deuda_inicial(deuda, x); }},
        {"deuda anterior", "El monto de la deuda debe ser mayor a cero.", [&](double x) { db->registrar_deuda_inicial(rosa, x, "", "nota"); }},
        {"stock de variante nueva", "El stock no puede ser negativo.",
         [&](double x) { db->agregar_variante(cuaderno, "B5", "", "", x, 0.0); }},
        {"stock al editar", "El stock no puede ser negativo.", [&](double x) { db->editar_variante(v_cuaderno, "", "", "", x, 0.0); }},
        {"mínimo al editar", "El stock mínimo no puede ser negativo.", [&](double x) { db->editar_variante(v_cuaderno, "", "", "", 5, x); }},
        {"precio propio de variante", "Los precios deben ser números.",
         [&](double x) { db->agregar_variante(cuaderno, "A4", "", "", 1.0, 0.0, x); }},
        {"precio de producto", "Los precios no pueden ser negativos.",
         [&](double x) { db->agregar_producto("Lápiz", "", "", 1.0, x, ""); }},
        {"costo de producto", "Los precios no pueden ser negativos.", [&](double x) { db->agregar_producto("Lápiz", "", "", x, 2.0, ""); }},
        {"límite de crédito", "El límite de crédito no puede ser negativo.",
         [&](double x) {
             db->agregar_cliente("Luna", "5587654321", "", "", 0, false, "", false, "", "", "", "",
                                 x);
         }},
        {"ajuste de inventario", "La cantidad debe ser mayor a cero.",
         [&](double x) { db->registrar_movimiento_inventario(v_cuaderno, "ENTRADA", x, "conteo"); }},
    };

    // Members of records, as registers and phones send them: texts that are no number and
    // numbers that are no finite amount.
    const std::vector<Registro> malos = {"inf",   "-inf", "nan", "Infinity", "12,50",
                                         "+-5",   "doce", "1e309", INF,      -INF,
                                         std::nan("")};
    // Like Operacion, but the open value is a Registro, because a record member can arrive as text
    // as well as a number.
    struct ConRegistro
    {
        const char *nombre;
        const char *frase;
        std::function<void(const Registro &)> con_valor;
    };
    // Each entry starts from a valid line and replaces a single member. The sentences about a line
    // carry its name, 'Cuaderno', so the name given to the line must match the one in the
    // sentence.
    const std::vector<ConRegistro> con_registro = {
        {"precio de un renglón", "El precio de 'Cuaderno' no es un número válido.",
         [&](const Registro &m) {
             db->registrar_venta(
                 {con(renglon(v_cuaderno, cuaderno, "Cuaderno", 1, 10), "precio_unitario", m)},
                 "Efectivo", "", 100.0);
         }},
        {"precio de un renglón del teléfono", "El precio de 'Cuaderno' no es un número válido.",
         [&](const Registro &m) {
             // Same bad price as the entry before, with the two last flags set: the sentence must
             // not change with them.
             db->registrar_venta(
                 {con(renglon(v_cuaderno, cuaderno, "Cuaderno", 1, 10), "precio_unitario", m)},
                 "Efectivo", "", 100.0, "ana", 0, {}, true, true);
         }},
        {"costo de un renglón", "El costo de 'Cuaderno' no es un número válido.",
         [&](const Registro &m) {
             db->registrar_venta(
                 {con(renglon(v_cuaderno, cuaderno, "Cuaderno", 1, 10), "costo_unitario", m)},
                 "Efectivo", "", 100.0);
         }},
        {"cantidad de un renglón", "La cantidad de 'Cuaderno' debe ser mayor a cero.",
         [&](const Registro &m) {
             db->registrar_venta(
                 {con(renglon(v_cuaderno, cuaderno, "Cuaderno", 1, 10), "cantidad", m)},
                 "Efectivo", "", 100.0);
         }},
        {"cantidad comprada", "La cantidad de 'Cuaderno' debe ser mayor a cero.",
         [&](const Registro &m) {
             db->registrar_compra(proveedor, {con(linea_de_compra(), "cantidad", m)});
         }},
        {"costo comprado", "El costo de 'Cuaderno' debe ser un número.",
         [&](const Registro &m) {
             db->registrar_compra(proveedor, {con(linea_de_compra(), "costo_unitario", m)});
         }},
        {"cantidad devuelta", "La cantidad a devolver debe ser mayor a cero.",
         [&](const Registro &m) {
             // The sale had 3 units and the valid return would be of 1, so only the replaced
             // quantity can be refused.
             db->registrar_devolucion(credito,
                                      {con(devolver(v_cuaderno, "Cuaderno", 1, 10), "cantidad", m)},
                                      "x");
         }},
        {"stock de producto nuevo", "El stock no puede ser negativo.",
         [&](const Registro &m) {
             db->agregar_producto_con_variantes("Lápiz", "", "", 1, 2, "",
                                                {Registro{{"stock", m}}});
         }},
        {"abono al total", "El monto del abono no es un número.",
         [&](const Registro &m) {
             // Where the conversion gives a null QVariant, NaN is passed in its place. The call
             // then still receives a value that is no number, not the absence of a value.
             db->abonar_al_total({Registro::array({"deuda", deuda})},
                                 variant_de_json(m).isNull() ? QVariant(std::nan(""))
                                                             : variant_de_json(m));
         }},
        {"precio de paquete", "El precio del paquete tiene que ser un número.",
         [&](const Registro &m) {
             db->agregar_paquete("Lista", {{v_cuaderno, 2}}, QString(), variant_de_json(m));
         }},
    };

    // Taken after SetUp has written its records and before the first attempt, so any later
    // difference comes from an operation that should have been refused.
    const QByteArray antes = archivo();
    // Runs one attempt and tells three outcomes apart: no exception and an exception of another
    // kind both fail, and an ErrorValidacion passes only with the exact sentence. Handlers are
    // tried in order, so the specific one stands before std::exception.
    const auto rechaza = [&](const std::string &caso, const char *frase,
                             const std::function<void()> &accion) {
        SCOPED_TRACE(caso);
        try {
            accion();
            ADD_FAILURE() << "se aceptó";
        } catch (const ErrorValidacion &e) {
            EXPECT_EQ(e.mensaje(), QString::fromUtf8(frase));
        } catch (const std::exception &e) {
            ADD_FAILURE() << "no es un rechazo con su frase: " << e.what();
        }
        // A refusal that left its transaction open could hide changes that are not yet in the
        // file, and the next attempt would run inside it.
        EXPECT_FALSE(db->conn->en_transaccion());
    };
    // The 22 operations with 3 values make 66 attempts. Positive infinity is above any lower
    // limit, and every ordering comparison with NaN is false, so a test such as `x < 0` alone
    // would stop neither.
    for (const Operacion &o : con_numero)
        for (double x : {INF, -INF, std::nan("")})
            rechaza(std::string(o.nombre) + " con " + std::to_string(x), o.frase,
                    [&] { o.con_numero(x); });
    // Ten operations with 11 values make 110 attempts. "1e309" looks like a number but is beyond
    // the largest double, about 1.8e308, so it belongs with the infinities.
    for (const ConRegistro &o : con_registro)
        for (const Registro &m : malos)
            rechaza(std::string(o.nombre) + " con " + m.dump(), o.frase, [&] { o.con_valor(m); });
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not the contents
    // of two files.
    EXPECT_TRUE(archivo() == antes) << "el archivo cambió";
    // 50 units less the 3 of the credit sale; no refused sale, purchase, return or adjustment has
    // moved the stock.
    EXPECT_EQ(stock(v_cuaderno), 47);
}

// The sentences a cart line's unreadable price and cost get, naming the line.
TEST_F(EntradasInvalidas, UnPrecioIlegibleNoSeVendeGratis)
{
    for (const char *clave : {"precio_unitario", "costo_unitario"}) {
        try {
            // The first line is valid and the second is not, so the sentence has to name 'Cuaderno
            // rojo' and not simply the first line of the cart.
            db->registrar_venta({renglon(v_cuaderno, cuaderno, "Cuaderno", 1, 10),
                                 con(renglon(v_cuaderno, cuaderno, "Cuaderno rojo", 2, 10), clave,
                                     "12,50")},
                                "Efectivo", "", 100.0);
            ADD_FAILURE() << clave;
        } catch (const ErrorValidacion &e) {
            // `clave` is a plain C pointer, so it is turned into a QString to compare the text and
            // not the addresses.
            EXPECT_EQ(e.mensaje(), QString::fromLatin1(clave) == "precio_unitario"
                                       ? QStringLiteral("El precio de 'Cuaderno rojo' no es un "
                                                        "número válido.")
                                       : QStringLiteral("El costo de 'Cuaderno rojo' no es un "
                                                        "número válido."));
        }
    }
    // A price that is absent still takes its documented default (a free line), and one written
    // as a number in text is read.
    Registro sin_precio = renglon(v_cuaderno, cuaderno, "Cuaderno", 1, 10);
    // Removes the member altogether; an absent price and an unreadable one take different paths.
    sin_precio.erase("precio_unitario");
    // With a total of 0 a received amount of 0.0 is enough for the sale to be accepted.
    const qint64 gratis = db->registrar_venta({sin_precio}, "Efectivo", "", 0.0);
    EXPECT_EQ(db->obtener_venta(gratis).venta->numero("total"), 0.0);
    const qint64 en_texto = db->registrar_venta(
        {con(renglon(v_cuaderno, cuaderno, "Cuaderno", 1, 10), "precio_unitario", "12.50")},
        "Efectivo", "", 20.0);
    // The text "12.50" with a decimal point is read, and the total comes out as 13: the sale total
    // is rounded to a whole amount. The 20 received covers it.
    EXPECT_EQ(db->obtener_venta(en_texto).venta->numero("total"), 13.0);
}
