/*
 * Builds each sample list once, on the first call of its function, and hands every later caller
 * the same constant object. Small helpers turn literals into records, and two functions outside
 * the anonymous namespace make a product record and an item's numeric code. The lists are tied
 * together by values: products carry their supplier's name, taken from shared constants, and
 * packages carry article codes worked out from row positions in the product table. Moving a row in
 * that table therefore changes product codes and what the packages refer to.
 */
#include "database/datos_ejemplo.h"

#include "nucleo/unidades.h"

#include <cmath>

namespace datos_ejemplo {

namespace {

Registro texto(const QString &t)
{
    return a_std(t);
}

Registro opcional_json(const QVariant &v)
{
    return json_de_variant(v);
}

// A whole quantity stays an integer in the record, as the database keeps it.
Registro cantidad(double x, bool entera)
{
    // The floor test protects fractions: cantidad(60.0, true) gives the integer 60, while
    // cantidad(2.5, true) falls through and stays 2.5 instead of being cut to 2.
    if (entera && std::floor(x) == x)
        return static_cast<qint64>(x);
    return x;
}

// Takes plain C strings, so a missing value is passed as an empty string and its key is still
// written, as with the correo of the last supplier.
Registro proveedor(const char *nombre, const char *contacto, const char *telefono,
                   const char *correo, const char *direccion, const char *notas)
{
    Registro r = Registro::object();
    r["nombre"] = nombre;
    r["contacto"] = contacto;
    r["telefono"] = telefono;
    r["correo"] = correo;
    r["direccion"] = direccion;
    r["notas"] = notas;
    return r;
}

// The discount is stored as an integer and written even when it is 0, so each customer record has
// the same five keys.
Registro cliente(const char *nombre, const char *telefono, const char *correo,
                 const char *direccion, int descuento)
{
    Registro r = Registro::object();
    r["nombre"] = nombre;
    r["telefono"] = telefono;
    r["correo"] = correo;
    r["direccion"] = direccion;
    r["descuento"] = descuento;
    return r;
}

// Services without volume prices simply omit the third argument; its default is a null record,
// which the test below turns into an absent key.
Registro servicio(const char *nombre, double costo, Registro volumen = Registro())
{
    Registro r = Registro::object();
    r["nombre"] = nombre;
    r["costo"] = costo;
    // The key is left out rather than stored as null, so a reader has to test for its presence.
    // Engargolado, for example, ends up with nombre and costo only.
    if (!volumen.is_null())
        r["volumen"] = std::move(volumen);
    return r;
}

// One step of a volume price, as a two-element array. The steps of a service are listed with desde
// rising and the price falling: black and white copies cost 1.50, then [50, 1.00] and [200, 0.70].
Registro rango(int desde, double precio)
{
    return Registro::array({desde, precio});
}

// The special price arrives as a record so that one parameter can take both a number, such as
// 280.00, and nullptr, which is stored as JSON null.
Registro paquete(const char *nombre, const QString &codigo, Registro precio_especial,
                 Registro articulos)
{
    Registro r = Registro::object();
    r["nombre"] = nombre;
    r["codigo"] = a_std(codigo);
    r["precio_especial"] = std::move(precio_especial);
    r["articulos"] = std::move(articulos);
    return r;
}

// Refers to a product by its code, recomputed here from the row number, so it matches only if
// _producto was given the code of that same number. articulo(GOMA, 2) becomes ["2000000000206",
// 2]: item 20 weighs 2 + 2 = 4, which leaves check digit 6.
Registro articulo(qint64 item, double cantidad_)
{
    return Registro::array({a_std(_codigo(item)), cantidad(cantidad_, true)});
}

// Suppliers, by the number of products each one supplies: 23, 15, 5, 2 and 2.
const char *const PAPELERA = "Distribuidora Papelera del Bajío";
// The supplier names serve twice, as nombre in the supplier list and as proveedor_nombre in the
// product rows. One constant for both keeps the spellings identical, accents included.
const char *const ARTE = "Arte y Color Mayoreo";
const char *const OFICINA = "Suministros de Oficina Rivera";
const char *const COMPUTO = "CompuInsumos del Centro";
const char *const DULCES = "Dulcería La Piñata Mayoreo";

// Item numbers of the articles that the packages name.
enum Item : qint64 {
    // Each value is the position, counted from 1, of a row in the table of PRODUCTOS_EJEMPLO: GOMA
    // is 20 because its row is the twentieth. Nothing ties the two at compile time, so inserting,
    // removing or moving a row means renumbering the entries after it, or packages will point at
    // other articles.
    CUADERNO_RAYA = 1,
    CUADERNO_CUADRO = 2,
    CARTULINA_BLANCA = 7,
    PLUMA_AZUL = 13,
    PLUMA_ROJA = 15,
    LAPIZ = 16,
    COLORES = 17,
    MARCATEXTOS = 19,
    GOMA = 20,
    SACAPUNTAS = 21,
    FOAMI_ROJO = 22,
    FOAMI_VERDE = 23,
    PINTURA_AZUL = 24,
    DIAMANTINA = 25,
    JUEGO_GEOMETRIA = 27,
    REGLA = 28,
    LAPIZ_ADHESIVO = 30,
    PEGAMENTO_BLANCO = 31,
    SILICON = 33,
    FOLDER = 34,
};

} // namespace

// Works on the text of the number, since the check digit depends on the position of each digit.
// Products use 1 upwards and packages 901 to 903, so the two series stay apart while the table has
// fewer than 901 rows.
QString _codigo(qint64 n)
{
    // The padding fills up to ten digits but does not shorten, so n has to lie between 0 and
    // 9,999,999,999 for this text to have the twelve digits that the weights below expect.
    const QString doce =
        QStringLiteral("20") + QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0'));
    int suma = 0;
    // Digits at even indexes weigh 1 and those at odd indexes weigh 3. For n = 1 the text is
    // 200000000001, the sum is 2×1 + 1×3 = 5, and the check digit is 5.
    for (int i = 0; i < doce.size(); ++i)
        suma += doce[i].digitValue() * (i % 2 == 0 ? 1 : 3);
    // The outer remainder handles a sum that is already a multiple of ten. For n = 19 the sum is 2
    // + 1 + 27 = 30, so 10 - 0 gives 10, which must become the single digit 0.
    const int control = (10 - suma % 10) % 10;
    return doce + QString::number(control);
}

// The unit is settled first because it decides whether the stock may be stored as an integer. The
// record is then built in two layers: code, colour and stock belong to the variant, while names,
// prices and unit belong to the product.
Registro _producto(const QString &nombre, const QString &descripcion, const QString &categoria,
                   const QString &tipo, double costo, double venta, const QString &proveedor_,
                   const QString &codigo, double stock, double minimo, const QString &unidad,
                   const QVariant &por_empaque, const QVariant &color)
{
    // Resolved once into u, so the whole-unit test and the stored unidad_venta use the same value
    // even when the caller gave none.
    const QString u = unidad.isEmpty() ? QString(unidades::PIEZA) : unidad;
    const bool entera = unidades::es_entera(u);
    Registro variante = Registro::object();
    // The sample products have no size, but the key is present with null so that the variant has
    // its full set of keys.
    variante["talla"] = nullptr;
    variante["color"] = opcional_json(color);
    variante["codigo"] = a_std(codigo);
    variante["stock"] = cantidad(stock, entera);
    // The minimum passes true whatever the unit is, so a whole minimum becomes an integer even for
    // a product sold by a unit that is not counted in whole pieces.
    variante["stock_minimo"] = cantidad(minimo, true);

    Registro r = Registro::object();
    r["nombre"] = texto(nombre);
    r["descripcion"] = texto(descripcion);
    r["categoria"] = texto(categoria);
    r["tipo_producto"] = texto(tipo);
    r["precio_costo"] = costo;
    r["precio_venta"] = venta;
    r["proveedor_nombre"] = texto(proveedor_);
    r["unidad_venta"] = texto(u);
    r["por_empaque"] = opcional_json(por_empaque);
    // The variant is moved into a one-element array and is not usable after this line, so anything
    // else it needs has to be set above.
    r["variantes"] = Registro::array({std::move(variante)});
    return r;
}

const Registro &PROVEEDORES_EJEMPLO()
{
    // A local static is built on the first call, under the language's guarantee that concurrent
    // first calls build it only once, and the returned reference stays valid until the program
    // ends.
    static const Registro lista = Registro::array({
        proveedor(
            PAPELERA, "Laura Méndez Ortiz", "4771234567", "ventas@papeleradelbajio.com.mx",
            "Blvd. Adolfo López Mateos 1520, León, Guanajuato",
            "Mayorista de papelería escolar; toma pedidos por teléfono y entrega los martes."),
        proveedor(ARTE, "Jorge Salinas Ríos", "3331458820", "pedidos@arteycolormayoreo.mx",
                  "Av. Revolución 845, Guadalajara, Jalisco",
                  "Material de arte, manualidades y fiestas; pedidos por correo con tres días de "
                  "anticipación."),
        proveedor(OFICINA, "Patricia Rivera Gómez", "5556781234", "contacto@oficinarivera.com.mx",
                  "Av. Insurgentes Sur 2301, Ciudad de México, CDMX",
                  "Artículos de oficina y archivo; pedido mínimo de $1,500, entrega en 48 horas."),
        proveedor(COMPUTO, "Ricardo Nava Torres", "4429876543", "ventas@compuinsumos.mx",
                  "Av. Constituyentes 410, Querétaro, Querétaro",
                  "Consumibles de cómputo e impresión; pedidos por WhatsApp."),
        proveedor(DULCES, "Rosa Elena Castillo Pérez", "4611122334", "",
                  "Calle Hidalgo 77, Celaya, Guanajuato",
                  "Dulces y botanas a granel; el vendedor pasa cada quince días a levantar el "
                  "pedido."),
    });
    return lista;
}

const Registro &PRODUCTOS_EJEMPLO()
{
    // The lambda is called on the spot, which lets a constant list be filled by a loop and still
    // be built only once.
    static const Registro lista = [] {
        // Rows are filled by position, so the order of these members is the order of the columns
        // in the table. A new member belongs in the same place in every row.
        struct Fila
        {
            const char *nombre, *descripcion, *categoria, *tipo;
            double costo, venta;
            const char *proveedor;
            double stock, minimo;
            const char *unidad;
            int por_empaque; // 0: none
            // A null pointer here or in unidad means the value is not given; the loop turns it
            // into an empty QString for the unit and a null QVariant for the colour.
            const char *color;
        };
        // Category names are held in constants so that rows of one category carry exactly the same
        // text.
        const char *const CUADERNOS = "Cuadernos y libretas";
        const char *const HOJAS = "Hojas y papel";
        const char *const ESCRITURA = "Escritura";
        const char *const MANUALIDADES = "Arte y manualidades";
        const char *const GEOMETRIA = "Geometría y medición";
        const char *const PEGAMENTOS = "Pegamentos y cintas";
        // The trailing underscore keeps this category apart from the supplier constant OFICINA,
        // which would otherwise be hidden inside the lambda and replace the supplier in the rows
        // that name it. DULCES_ has it for the same reason.
        const char *const OFICINA_ = "Oficina y archivo";
        const char *const MOCHILAS = "Mochilas y estuches";
        const char *const FORROS = "Forros y envolturas";
        const char *const REGALOS = "Regalos y fiestas";
        const char *const TECNOLOGIA = "Tecnología e impresión";
        const char *const DULCES_ = "Dulces y botanas";
        // Prices of the articles of the packages are set so that the lists add up exactly to
        // $302.00, $366.00 and $74.00 at list price.
        // clang-format off
        const Fila filas[] = {
            {"Cuaderno profesional raya 100 hojas", "Cosido", CUADERNOS, "Cuaderno", 26.00, 42.00, PAPELERA, 60, 15, nullptr, 10, nullptr},
            {"Cuaderno profesional cuadro chico 100 hojas", "Cosido", CUADERNOS, "Cuaderno", 28.00, 45.00, PAPELERA, 4, 10, nullptr, 10, nullptr},
            {"Cuaderno forma francesa raya 100 hojas", "Cosido", CUADERNOS, "Cuaderno", 18.00, 32.00, PAPELERA, 40, 10, nullptr, 10, nullptr},
            {"Libreta de taquigrafía 80 hojas", "Espiral", CUADERNOS, "Libreta", 12.00, 22.00, PAPELERA, 30, 8, nullptr, 12, nullptr},
            {"Hoja blanca tamaño carta", "Bond", HOJAS, "Hoja", 0.20, 0.50, PAPELERA, 1500, 500, nullptr, 500, nullptr},
            {"Papel bond carta, paquete de 500 hojas", "Paquete", HOJAS, "Papel", 85.00, 130.00, OFICINA, 12, 3, nullptr, 10, nullptr},
            {"Cartulina", "Pliego", HOJAS, "Pliego", 4.50, 9.00, ARTE, 50, 20, nullptr, 100, "Blanca"},
            {"Cartulina", "Pliego", HOJAS, "Pliego", 4.50, 9.00, ARTE, 45, 20, nullptr, 100, "Rosa"},
            {"Cartulina", "Pliego", HOJAS, "Pliego", 4.50, 9.00, ARTE, 40, 20, nullptr, 100, "Azul cielo"},
            {"Cartulina", "Pliego", HOJAS, "Pliego", 4.50, 9.00, ARTE, 40, 20, nullptr, 100, "Amarilla"},
            {"Papel crepé", "Pliego", HOJAS, "Pliego", 3.50, 7.00, ARTE, 60, 15, nullptr, 50, "Rojo"},
            {"Papel china", "Pliego", HOJAS, "Pliego", 1.50, 3.00, ARTE, 80, 20, nullptr, 100, "Verde"},
            {"Pluma punto mediano", "Desechable", ESCRITURA, "Pluma", 3.50, 8.00, PAPELERA, 120, 30, nullptr, 12, "Azul"},
            {"Pluma punto mediano", "Desechable", ESCRITURA, "Pluma", 3.50, 8.00, PAPELERA, 100, 30, nullptr, 12, "Negra"},
            {"Pluma punto mediano", "Desechable", ESCRITURA, "Pluma", 3.50, 8.00, PAPELERA, 80, 20, nullptr, 12, "Roja"},
            {"Lápiz del número 2", "Madera", ESCRITURA, "Lápiz", 2.50, 6.00, PAPELERA, 150, 40, nullptr, 12, nullptr},
            {"Colores largos, caja de 12", "Caja", ESCRITURA, "Colores", 32.00, 58.00, PAPELERA, 25, 6, nullptr, 12, nullptr},
            {"Marcador permanente", "Punta cincel", ESCRITURA, "Marcador", 9.00, 18.00, PAPELERA, 36, 10, nullptr, 12, "Negro"},
            {"Marcatextos", "Punta cincel", ESCRITURA, "Marcatextos", 8.00, 16.00, PAPELERA, 48, 12, nullptr, 12, "Amarillo"},
            {"Goma blanca", "Migajón", ESCRITURA, "Goma", 2.50, 6.00, PAPELERA, 80, 20, nullptr, 20, nullptr},
            {"Sacapuntas de metal", "Metálico", ESCRITURA, "Sacapuntas", 5.00, 12.00, PAPELERA, 50, 12, nullptr, 24, nullptr},
            {"Foami tamaño carta", "Hoja", MANUALIDADES, "Foami", 3.00, 6.00, ARTE, 60, 15, nullptr, 10, "Rojo"},
            {"Foami tamaño carta", "Hoja", MANUALIDADES, "Foami", 3.00, 6.00, ARTE, 60, 15, nullptr, 10, "Verde"},
            {"Pintura acrílica 20 ml", "Frasco", MANUALIDADES, "Pintura", 10.00, 20.00, ARTE, 24, 6, nullptr, 12, "Azul"},
            {"Diamantina 10 g", "Sobre", MANUALIDADES, "Diamantina", 7.00, 15.00, ARTE, 30, 8, nullptr, 12, "Dorada"},
            {"Plastilina en barra", "Barra", MANUALIDADES, "Plastilina", 4.00, 9.00, ARTE, 40, 10, nullptr, 20, nullptr},
            {"Juego de geometría escolar", "Estuche", GEOMETRIA, "Geometría", 25.00, 45.00, PAPELERA, 15, 4, nullptr, 0, nullptr},
            {"Regla de 30 cm", "Plástico", GEOMETRIA, "Regla", 5.00, 12.00, PAPELERA, 40, 10, nullptr, 25, nullptr},
            {"Compás escolar", "Metálico", GEOMETRIA, "Compás", 22.00, 38.00, PAPELERA, 12, 4, nullptr, 0, nullptr},
            {"Lápiz adhesivo 20 g", "Barra", PEGAMENTOS, "Pegamento", 11.00, 20.00, PAPELERA, 40, 10, nullptr, 12, nullptr},
            {"Pegamento blanco 110 g", "Frasco", PEGAMENTOS, "Pegamento", 13.00, 25.00, PAPELERA, 30, 8, nullptr, 24, nullptr},
            {"Cinta adhesiva transparente 18 mm", "Rollo", PEGAMENTOS, "Cinta", 8.00, 15.00, PAPELERA, 36, 10, nullptr, 10, nullptr},
            {"Silicón en barra delgada", "Barra", PEGAMENTOS, "Silicón", 1.20, 3.00, ARTE, 100, 25, nullptr, 50, nullptr},
            {"Folder tamaño carta", "Cartulina", OFICINA_, "Folder", 2.20, 5.00, OFICINA, 100, 25, nullptr, 100, "Crema"},
            {"Sobre manila tamaño carta", "Manila", OFICINA_, "Sobre", 2.00, 4.50, OFICINA, 80, 20, nullptr, 50, nullptr},
            {"Clips estándar, caja de 100", "Caja", OFICINA_, "Clips", 9.00, 18.00, OFICINA, 20, 5, nullptr, 10, nullptr},
            {"Engrapadora de escritorio", "Metálica", OFICINA_, "Engrapadora", 65.00, 110.00, OFICINA, 8, 2, nullptr, 0, nullptr},
            {"Estuche escolar de tela", "Tela", MOCHILAS, "Estuche", 35.00, 65.00, PAPELERA, 10, 3, nullptr, 0, "Azul marino"},
            {"Mochila escolar", "Tela", MOCHILAS, "Mochila", 180.00, 280.00, PAPELERA, 6, 2, nullptr, 0, "Negra"},
            {"Plástico para forrar", "Rollo", FORROS, "Plástico", 6.00, 12.00, PAPELERA, 45.0, 10, "metro", 0, "Transparente"},
            {"Papel para envolver regalo", "Pliego", FORROS, "Papel", 3.00, 7.00, ARTE, 50, 12, nullptr, 25, nullptr},
            {"Bolsa de regalo mediana", "Mediana", REGALOS, "Bolsa", 10.00, 22.00, ARTE, 30, 8, nullptr, 12, nullptr},
            {"Moño para regalo", "Listón", REGALOS, "Moño", 2.50, 6.00, ARTE, 40, 10, nullptr, 24, "Rojo"},
            {"Memoria USB 32 GB", "USB 3.0", TECNOLOGIA, "Memoria", 95.00, 160.00, COMPUTO, 10, 3, nullptr, 0, nullptr},
            {"Papel fotográfico carta, 20 hojas", "Brillante", TECNOLOGIA, "Papel", 45.00, 80.00, COMPUTO, 12, 3, nullptr, 0, nullptr},
            {"Paleta de caramelo", "Caramelo", DULCES_, "Dulce", 1.50, 3.00, DULCES, 200, 50, nullptr, 100, nullptr},
            {"Chicle", "Menta", DULCES_, "Dulce", 0.60, 1.50, DULCES, 300, 50, nullptr, 100, nullptr},
        };
        // clang-format on
        Registro r = Registro::array();
        qint64 n = 0;
        for (const Fila &f : filas) {
            // Incremented before use, so the first row gets number 1, as the Item values require.
            ++n;
            // The literals are decoded as UTF-8, which keeps the accented letters intact. The
            // conditionals translate the table's markers into what _producto treats as not given:
            // a row with 0 for por_empaque, such as Compás escolar, passes a null QVariant, not
            // the number 0.
            r.push_back(_producto(QString::fromUtf8(f.nombre), QString::fromUtf8(f.descripcion),
                                  QString::fromUtf8(f.categoria), QString::fromUtf8(f.tipo),
                                  f.costo, f.venta, QString::fromUtf8(f.proveedor), _codigo(n),
                                  f.stock, f.minimo,
                                  f.unidad ? QString::fromUtf8(f.unidad) : QString(),
                                  f.por_empaque ? QVariant(f.por_empaque) : QVariant(),
                                  f.color ? QVariant(QString::fromUtf8(f.color)) : QVariant()));
        }
        return r;
    }();
    return lista;
}

const Registro &CLIENTES_EJEMPLO()
{
    // Two of the customers have an empty correo and a discount of 0, while the others have both
    // values filled in, so the sample covers both cases.
    static const Registro lista = Registro::array({
        cliente("María Guadalupe Hernández López", "4772345678", "",
                "Calle Morelos 214, Col. Centro, León, Guanajuato", 0),
        cliente("José Luis Ramírez Soto", "4773456789", "",
                "Av. Juárez 58, Col. San Juan de Dios, León, Guanajuato", 0),
        cliente("Escuela Primaria Benito Juárez", "4774567890",
                "direccion@primariabenitojuarez.edu.mx",
                "Calle Aldama 1005, Col. Obregón, León, Guanajuato", 8),
        cliente("Despacho Contable Morales y Asociados", "4775678901",
                "contacto@moralesasociados.com.mx",
                "Blvd. Campestre 330, Local 4, Col. Jardines del Moral, León, Guanajuato", 5),
        cliente("Jardín de Niños Rayito de Sol", "4776789012", "rayitodesol.jardin@gmail.com",
                "Calle Pípila 77, Col. Las Hilamas, León, Guanajuato", 5),
    });
    return lista;
}

const Registro &SERVICIOS_EJEMPLO()
{
    // The base cost is the price without any volume step, and the steps come on top as pairs.
    // Impresión a color, for instance, has 6.00 and the single step [20, 5.00].
    static const Registro lista = Registro::array({
        servicio("Copia carta blanco y negro", 1.50,
                 Registro::array({rango(50, 1.00), rango(200, 0.70)})),
        servicio("Copia carta a color", 5.00, Registro::array({rango(20, 4.00), rango(100, 3.00)})),
        servicio("Impresión blanco y negro", 2.00, Registro::array({rango(50, 1.50)})),
        servicio("Impresión a color", 6.00, Registro::array({rango(20, 5.00)})),
        servicio("Engargolado", 30.00),
        servicio("Enmicado tamaño carta", 15.00),
        servicio("Escaneo por hoja", 5.00),
    });
    return lista;
}

const Registro &PAQUETES_EJEMPLO()
{
    // The first two packages are priced below their articles: the first adds up to 126 + 24 + 58 +
    // 12 + 12 + 12 + 40 + 18 = 302.00 and sells at 280.00, the second adds up to 366.00 and sells
    // at 340.00. The third passes nullptr and so has no price of its own. Changing an article's
    // price or quantity changes these sums.
    static const Registro lista = Registro::array({
        paquete(
            "Lista de 1° de primaria", _codigo(901), 280.00,
            Registro::array({articulo(CUADERNO_RAYA, 3), articulo(LAPIZ, 4), articulo(COLORES, 1),
                             articulo(GOMA, 2), articulo(SACAPUNTAS, 1), articulo(REGLA, 1),
                             articulo(LAPIZ_ADHESIVO, 2), articulo(CARTULINA_BLANCA, 2)})),
        paquete(
            "Lista de 3° de primaria", _codigo(902), 340.00,
            Registro::array({articulo(CUADERNO_CUADRO, 3), articulo(CUADERNO_RAYA, 2),
                             articulo(PLUMA_AZUL, 2), articulo(PLUMA_ROJA, 1), articulo(LAPIZ, 2),
                             articulo(JUEGO_GEOMETRIA, 1), articulo(MARCATEXTOS, 1),
                             articulo(PEGAMENTO_BLANCO, 1), articulo(FOLDER, 5)})),
        paquete("Kit de manualidades", _codigo(903), nullptr,
                Registro::array({articulo(FOAMI_ROJO, 2), articulo(FOAMI_VERDE, 2),
                                 articulo(DIAMANTINA, 1), articulo(SILICON, 5),
                                 articulo(PINTURA_AZUL, 1)})),
    });
    return lista;
}

} // namespace datos_ejemplo
