#include "database/datos_ejemplo.h"

#include "comun/comun.h"
#include "nucleo/numeros.h"

#include <QMap>
#include <QSet>

namespace {

using namespace datos_ejemplo;

QString t(const Registro &r, const char *clave)
{
    return texto_de(r, clave);
}

bool pasa_ean13(const QString &codigo)
{
    if (codigo.size() != 13)
        return false;
    int suma = 0;
    for (int i = 0; i < 13; ++i) {
        if (!codigo[i].isDigit())
            return false;
        suma += codigo[i].digitValue() * (i % 2 == 0 ? 1 : 3);
    }
    return suma % 10 == 0;
}

const Registro &producto_por_codigo(const QString &codigo)
{
    for (const Registro &p : PRODUCTOS_EJEMPLO())
        if (t(p["variantes"][0], "codigo") == codigo)
            return p;
    static const Registro nada;
    return nada;
}

TEST(DatosEjemplo, ElCodigoDeUnArticuloLlevaSuDigitoVerificador)
{
    const struct
    {
        qint64 n;
        const char *codigo;
    } casos[] = {
        {1, "2000000000015"},   {47, "2000000000473"},  {901, "2000000009018"},
        {902, "2000000009025"}, {903, "2000000009032"}, {10, "2000000000107"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(_codigo(c.n), c.codigo) << c.n;
    for (qint64 n = 1; n <= 1000; ++n)
        ASSERT_TRUE(pasa_ean13(_codigo(n))) << n;
}

TEST(DatosEjemplo, LosProveedoresYCuantosProductosSurtenCadaUno)
{
    const Registro &proveedores = PROVEEDORES_EJEMPLO();
    ASSERT_EQ(proveedores.size(), 5u);
    QMap<QString, int> surtidos;
    for (const Registro &p : PRODUCTOS_EJEMPLO())
        ++surtidos[t(p, "proveedor_nombre")];
    QList<int> cuantos;
    int sin_correo = 0;
    for (const Registro &p : proveedores) {
        cuantos.append(surtidos.value(t(p, "nombre")));
        EXPECT_TRUE(QRegularExpression("^\\d{10}$").match(t(p, "telefono")).hasMatch());
        EXPECT_GE(t(p, "contacto").split(' ').size(), 3) << t(p, "contacto").toStdString();
        EXPECT_FALSE(t(p, "direccion").isEmpty());
        EXPECT_FALSE(t(p, "notas").isEmpty());
        sin_correo += t(p, "correo").isEmpty();
        for (const char *clave : {"nombre", "contacto", "telefono", "correo", "direccion", "notas"})
            EXPECT_TRUE(p.contains(clave)) << clave;
    }
    EXPECT_EQ(cuantos, (QList<int>{23, 15, 5, 2, 2}));
    EXPECT_EQ(sin_correo, 1);
}

TEST(DatosEjemplo, ElCatalogoTieneLaFormaAcordada)
{
    const Registro &productos = PRODUCTOS_EJEMPLO();
    ASSERT_EQ(productos.size(), 47u);
    const QList<QPair<QString, int>> categorias = {
        {"Cuadernos y libretas", 4}, {"Hojas y papel", 8},          {"Escritura", 9},
        {"Arte y manualidades", 5},  {"Geometría y medición", 3},   {"Pegamentos y cintas", 4},
        {"Oficina y archivo", 4},    {"Mochilas y estuches", 2},    {"Forros y envolturas", 2},
        {"Regalos y fiestas", 2},    {"Tecnología e impresión", 2}, {"Dulces y botanas", 2},
    };
    QList<QPair<QString, int>> vistas;
    for (const Registro &p : productos) {
        const QString c = t(p, "categoria");
        if (vistas.isEmpty() || vistas.last().first != c)
            vistas.append({c, 0});
        ++vistas.last().second;
    }
    EXPECT_EQ(vistas, categorias);

    const QSet<QString> sin_empaque = {"Juego de geometría escolar",
                                       "Compás escolar",
                                       "Engrapadora de escritorio",
                                       "Estuche escolar de tela",
                                       "Mochila escolar",
                                       "Plástico para forrar",
                                       "Memoria USB 32 GB",
                                       "Papel fotográfico carta, 20 hojas"};
    const QSet<int> empaques = {10, 12, 20, 24, 25, 50, 100, 500};
    int con_color = 0;
    int bajo_minimo = 0;
    double costo_min = 1e9, costo_max = 0, venta_min = 1e9, venta_max = 0;
    double stock_min = 1e9, stock_max = 0, minimo_min = 1e9, minimo_max = 0;
    qint64 n = 0;
    for (const Registro &p : productos) {
        ++n;
        const std::string nombre = p["nombre"].get<std::string>();
        ASSERT_EQ(p["variantes"].size(), 1u) << nombre;
        const Registro &v = p["variantes"][0];
        EXPECT_TRUE(v["talla"].is_null());
        EXPECT_EQ(t(v, "codigo"), _codigo(n)) << nombre;
        EXPECT_GE(t(p, "descripcion").split(' ').size(), 1);
        EXPECT_LE(t(p, "descripcion").split(' ').size(), 2) << nombre;
        EXPECT_FALSE(t(p, "tipo_producto").contains(' ')) << nombre;
        if (sin_empaque.contains(t(p, "nombre")))
            EXPECT_TRUE(p["por_empaque"].is_null()) << nombre;
        else
            EXPECT_TRUE(empaques.contains(int(entero_de(p, "por_empaque")))) << nombre;
        con_color += !v["color"].is_null();
        const double costo = numero_de(p, "precio_costo"), venta = numero_de(p, "precio_venta");
        EXPECT_GE(venta / costo, 1.5) << nombre;
        EXPECT_LE(venta / costo, 2.7) << nombre;
        costo_min = std::min(costo_min, costo), costo_max = std::max(costo_max, costo);
        venta_min = std::min(venta_min, venta), venta_max = std::max(venta_max, venta);
        const double stock = numero_de(v, "stock"), minimo = numero_de(v, "stock_minimo");
        stock_min = std::min(stock_min, stock), stock_max = std::max(stock_max, stock);
        minimo_min = std::min(minimo_min, minimo), minimo_max = std::max(minimo_max, minimo);
        if (stock <= minimo) {
            ++bajo_minimo;
            EXPECT_EQ(nombre, "Cuaderno profesional cuadro chico 100 hojas");
        }
        EXPECT_EQ(t(p, "unidad_venta"), nombre == "Plástico para forrar" ? "metro" : "pieza");
    }
    EXPECT_EQ(con_color, 20);
    EXPECT_EQ(bajo_minimo, 1);
    EXPECT_EQ(costo_min, 0.20);
    EXPECT_EQ(costo_max, 180.00);
    EXPECT_EQ(venta_min, 0.50);
    EXPECT_EQ(venta_max, 280.00);
    EXPECT_EQ(stock_min, 4);
    EXPECT_EQ(stock_max, 1500);
    EXPECT_EQ(minimo_min, 2);
    EXPECT_EQ(minimo_max, 500);

    // The telling rows, exactly.
    const struct
    {
        qint64 item;
        const char *nombre;
        const char *color;
        double costo, venta, stock, minimo;
        int por_empaque; // 0: none
    } filas[] = {
        {2, "Cuaderno profesional cuadro chico 100 hojas", nullptr, 28.00, 45.00, 4, 10, 10},
        {5, "Hoja blanca tamaño carta", nullptr, 0.20, 0.50, 1500, 500, 500},
        {8, "Cartulina", "Rosa", 4.50, 9.00, 45, 20, 100},
        {40, "Plástico para forrar", "Transparente", 6.00, 12.00, 45.0, 10, 0},
    };
    for (const auto &f : filas) {
        const Registro &p = productos[size_t(f.item - 1)];
        const Registro &v = p["variantes"][0];
        EXPECT_EQ(t(p, "nombre"), f.nombre);
        EXPECT_EQ(t(v, "color"), f.color ? QString::fromUtf8(f.color) : QString());
        EXPECT_EQ(numero_de(p, "precio_costo"), f.costo);
        EXPECT_EQ(numero_de(p, "precio_venta"), f.venta);
        EXPECT_EQ(numero_de(v, "stock"), f.stock);
        EXPECT_EQ(numero_de(v, "stock_minimo"), f.minimo);
        EXPECT_EQ(entero_de(p, "por_empaque"), f.por_empaque);
    }
    EXPECT_TRUE(productos[39]["variantes"][0]["stock"].is_number_float()); // 45.0 metres
}

TEST(DatosEjemplo, LosPaquetesSumanExactoASusPreciosDeLista)
{
    const Registro &paquetes = PAQUETES_EJEMPLO();
    ASSERT_EQ(paquetes.size(), 3u);
    const struct
    {
        const char *nombre;
        const char *codigo;
        std::optional<double> especial;
        double suma;
        size_t articulos;
    } casos[] = {
        {"Lista de 1° de primaria", "2000000009018", 280.00, 302.00, 8},
        {"Lista de 3° de primaria", "2000000009025", 340.00, 366.00, 9},
        {"Kit de manualidades", "2000000009032", std::nullopt, 74.00, 5},
    };
    for (size_t i = 0; i < 3; ++i) {
        const Registro &p = paquetes[i];
        const auto &c = casos[i];
        EXPECT_EQ(t(p, "nombre"), c.nombre);
        EXPECT_EQ(t(p, "codigo"), c.codigo);
        if (c.especial)
            EXPECT_EQ(numero_de(p, "precio_especial"), *c.especial);
        else
            EXPECT_TRUE(p["precio_especial"].is_null());
        ASSERT_EQ(p["articulos"].size(), c.articulos);
        qint64 centavos = 0;
        for (const Registro &a : p["articulos"]) {
            const Registro &producto = producto_por_codigo(de_std(a[0].get<std::string>()));
            ASSERT_TRUE(producto.is_object()) << a[0];
            centavos += a_centavos(a[1].get<double>() * numero_de(producto, "precio_venta"));
        }
        EXPECT_EQ(centavos, a_centavos(c.suma)) << c.nombre;
    }
    // The articles are the ones each list names.
    auto nombres = [](const Registro &p) {
        QStringList r;
        for (const Registro &a : p["articulos"]) {
            const Registro &prod = producto_por_codigo(de_std(a[0].get<std::string>()));
            r.append(t(prod, "nombre") +
                     (prod["variantes"][0]["color"].is_null()
                          ? QString()
                          : " " + t(prod["variantes"][0], "color")) +
                     " x" + QString::number(a[1].get<int>()));
        }
        return r;
    };
    EXPECT_EQ(
        nombres(paquetes[0]),
        (QStringList{"Cuaderno profesional raya 100 hojas x3", "Lápiz del número 2 x4",
                     "Colores largos, caja de 12 x1", "Goma blanca x2", "Sacapuntas de metal x1",
                     "Regla de 30 cm x1", "Lápiz adhesivo 20 g x2", "Cartulina Blanca x2"}));
    EXPECT_EQ(nombres(paquetes[1]),
              (QStringList{"Cuaderno profesional cuadro chico 100 hojas x3",
                           "Cuaderno profesional raya 100 hojas x2", "Pluma punto mediano Azul x2",
                           "Pluma punto mediano Roja x1", "Lápiz del número 2 x2",
                           "Juego de geometría escolar x1", "Marcatextos Amarillo x1",
                           "Pegamento blanco 110 g x1", "Folder tamaño carta Crema x5"}));
    EXPECT_EQ(nombres(paquetes[2]),
              (QStringList{"Foami tamaño carta Rojo x2", "Foami tamaño carta Verde x2",
                           "Diamantina 10 g Dorada x1", "Silicón en barra delgada x5",
                           "Pintura acrílica 20 ml Azul x1"}));
}

TEST(DatosEjemplo, LosServiciosYSusPreciosPorVolumenSonValidos)
{
    const Registro &servicios = SERVICIOS_EJEMPLO();
    const QList<QPair<QString, double>> esperados = {
        {"Copia carta blanco y negro", 1.50},
        {"Copia carta a color", 5.00},
        {"Impresión blanco y negro", 2.00},
        {"Impresión a color", 6.00},
        {"Engargolado", 30.00},
        {"Enmicado tamaño carta", 15.00},
        {"Escaneo por hoja", 5.00},
    };
    ASSERT_EQ(servicios.size(), size_t(esperados.size()));
    size_t rangos = 0;
    for (size_t i = 0; i < servicios.size(); ++i) {
        const Registro &s = servicios[i];
        EXPECT_EQ(t(s, "nombre"), esperados[int(i)].first);
        EXPECT_EQ(numero_de(s, "costo"), esperados[int(i)].second);
        if (!s.contains("volumen"))
            continue;
        // Whole starts from 2, ascending, never dearer with more quantity.
        double anterior = numero_de(s, "costo");
        qint64 desde_anterior = 1;
        for (const Registro &r : s["volumen"]) {
            ++rangos;
            ASSERT_TRUE(r[0].is_number_integer());
            EXPECT_GT(r[0].get<qint64>(), desde_anterior);
            EXPECT_LE(r[1].get<double>(), anterior);
            EXPECT_GT(r[1].get<double>(), 0.0);
            desde_anterior = r[0].get<qint64>();
            anterior = r[1].get<double>();
        }
    }
    EXPECT_EQ(rangos, 6u);
}

TEST(DatosEjemplo, DosPersonasYTresInstituciones)
{
    const Registro &clientes = CLIENTES_EJEMPLO();
    ASSERT_EQ(clientes.size(), 5u);
    QList<int> descuentos_institucion;
    int personas = 0;
    for (const Registro &c : clientes) {
        EXPECT_TRUE(QRegularExpression("^\\d{10}$").match(t(c, "telefono")).hasMatch());
        EXPECT_FALSE(t(c, "direccion").isEmpty());
        if (t(c, "correo").isEmpty()) {
            ++personas;
            EXPECT_EQ(entero_de(c, "descuento"), 0);
            EXPECT_GE(t(c, "nombre").split(' ').size(), 3);
        } else {
            descuentos_institucion.append(int(entero_de(c, "descuento")));
        }
    }
    EXPECT_EQ(personas, 2);
    EXPECT_EQ(descuentos_institucion, (QList<int>{8, 5, 5}));
}

class Ejemplo : public ConBaseDatos
{
protected:
    qint64 n(const char *sql) { return db->conn->escalar(QString::fromUtf8(sql)).toLongLong(); }
    qint64 id_de(const char *codigo)
    {
        return db->conn
            ->escalar("SELECT producto_id FROM variantes WHERE codigo = ?",
                      {QString::fromUtf8(codigo)})
            .toLongLong();
    }
};

TEST_F(Ejemplo, LaCargaDejaElJuegoCompletoMarcadoComoEjemplo)
{
    db->cargar_bd_ejemplo();
    EXPECT_FALSE(db->conn->en_transaccion());
    const struct
    {
        const char *sql;
        qint64 esperado;
    } casos[] = {
        {"SELECT COUNT(*) FROM proveedores WHERE es_ejemplo = 1 AND activo = 1", 5},
        {"SELECT COUNT(*) FROM productos WHERE es_ejemplo = 1 AND activo = 1", 47},
        {"SELECT COUNT(*) FROM variantes WHERE es_ejemplo = 1 AND activo = 1", 47},
        {"SELECT COUNT(DISTINCT producto_id) FROM variantes", 47},
        {"SELECT COUNT(*) FROM clientes WHERE es_ejemplo = 1 AND activo = 1", 5},
        {"SELECT COUNT(*) FROM servicios WHERE es_ejemplo = 1 AND activo = 1", 7},
        {"SELECT COUNT(*) FROM servicio_precios", 6},
        {"SELECT COUNT(*) FROM paquetes WHERE es_ejemplo = 1 AND activo = 1", 3},
        {"SELECT COUNT(*) FROM paquete_detalle", 22},
        {"SELECT COUNT(*) FROM auditoria", 0},
        // Products point to their supplier; the free-text supplier stays empty.
        {"SELECT COUNT(*) FROM productos WHERE proveedor = '' AND proveedor_id IS NOT NULL", 47},
        // Variants sell at their product's prices and count their stock.
        {"SELECT COUNT(*) FROM variantes WHERE precio_venta IS NULL AND precio_costo IS NULL"
         " AND controla_stock = 1 AND alerta_stock = 1 AND talla IS NULL",
         47},
        {"SELECT COUNT(*) FROM clientes WHERE telefono_pais = 'MX' AND limite_credito = 0"
         " AND tiene_tarjeta = 0 AND numero_tarjeta IS NULL",
         5},
        {"SELECT COUNT(*) FROM variantes v JOIN productos p ON p.id = v.producto_id"
         " WHERE v.stock <= v.stock_minimo",
         1},
    };
    for (const auto &c : casos)
        EXPECT_EQ(n(c.sql), c.esperado) << c.sql;

    // The package totals come out exact from the stored prices.
    const Filas sumas = db->conn->consultar(
        "SELECT k.nombre, k.precio_especial, SUM(d.cantidad * p.precio_venta) AS suma"
        " FROM paquetes k JOIN paquete_detalle d ON d.paquete_id = k.id"
        " JOIN variantes v ON v.id = d.variante_id JOIN productos p ON p.id = v.producto_id"
        " GROUP BY k.id ORDER BY k.id");
    ASSERT_EQ(sumas.size(), 3);
    EXPECT_EQ(redondear2(sumas[0].numero("suma")), 302.00);
    EXPECT_EQ(redondear2(sumas[1].numero("suma")), 366.00);
    EXPECT_EQ(redondear2(sumas[2].numero("suma")), 74.00);
    EXPECT_TRUE(sumas[2].es_nulo("precio_especial"));

    const auto plastico = db->conn->uno(
        "SELECT p.unidad_venta, v.stock, p.por_empaque FROM variantes v JOIN productos p"
        " ON p.id = v.producto_id WHERE v.codigo = ?",
        {_codigo(40)});
    ASSERT_TRUE(plastico);
    EXPECT_EQ(plastico->texto("unidad_venta"), "metro");
    EXPECT_EQ(plastico->numero("stock"), 45.0);
    EXPECT_TRUE(plastico->es_nulo("por_empaque"));
    EXPECT_EQ(
        db->conn
            ->escalar("SELECT proveedor_id FROM productos WHERE id = ?", {id_de("2000000000442")})
            .toLongLong(),
        db->conn->escalar("SELECT id FROM proveedores WHERE nombre = 'CompuInsumos del Centro'")
            .toLongLong());
}

TEST_F(Ejemplo, UnCodigoYaTomadoDeshaceTodaLaCarga)
{
    db->conn->ejecutar("INSERT INTO productos (nombre) VALUES ('Mío')");
    db->conn->ejecutar("INSERT INTO variantes (producto_id, codigo) VALUES (1, ?)", {_codigo(30)});
    db->conn->commit();
    try {
        db->cargar_bd_ejemplo();
        FAIL() << "se esperaba el error de unicidad";
    } catch (const ErrorBaseDatos &e) {
        EXPECT_TRUE(e.es_unicidad());
    }
    EXPECT_FALSE(db->conn->en_transaccion());
    EXPECT_EQ(n("SELECT COUNT(*) FROM productos"), 1);
    EXPECT_EQ(n("SELECT COUNT(*) FROM proveedores"), 0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM clientes"), 0);

    // Loading twice fails the same way and leaves one set.
    db->conn->ejecutar("DELETE FROM variantes");
    db->conn->commit();
    db->cargar_bd_ejemplo();
    EXPECT_THROW(db->cargar_bd_ejemplo(), ErrorBaseDatos);
    EXPECT_EQ(n("SELECT COUNT(*) FROM proveedores"), 5);
}

TEST_F(Ejemplo, QuitarloRecienCargadoBorraCatalogoYDaDeBajaLoDemas)
{
    db->cargar_bd_ejemplo();
    const Registro conteo = db->eliminar_bd_ejemplo("admin");
    EXPECT_EQ(conteo.dump(),
              R"({"productos":47,"proveedores":5,"clientes":5,"servicios":7,"paquetes":3})");
    const struct
    {
        const char *sql;
        qint64 esperado;
    } casos[] = {
        {"SELECT COUNT(*) FROM productos", 0},
        {"SELECT COUNT(*) FROM variantes", 0},
        {"SELECT COUNT(*) FROM paquetes", 0},
        {"SELECT COUNT(*) FROM paquete_detalle", 0},
        {"SELECT COUNT(*) FROM clientes WHERE activo = 0", 5},
        {"SELECT COUNT(*) FROM servicios WHERE activo = 0", 7},
        {"SELECT COUNT(*) FROM servicio_precios", 6}, // a deactivated service keeps its ranges
        {"SELECT COUNT(*) FROM proveedores WHERE activo = 0", 5},
        {"SELECT COUNT(*) FROM auditoria WHERE accion = 'ELIMINAR_PAQUETE' AND entidad = 'paquete'",
         3},
        {"SELECT COUNT(*) FROM auditoria WHERE accion = 'ELIMINAR_PRODUCTO' AND entidad = "
         "'producto'",
         47},
        {"SELECT COUNT(*) FROM auditoria WHERE accion = 'ELIMINAR_CLIENTE' AND entidad = 'cliente'",
         5},
        {"SELECT COUNT(*) FROM auditoria WHERE accion = 'ELIMINAR_PROVEEDOR' AND entidad = "
         "'proveedor'",
         5},
        {"SELECT COUNT(*) FROM auditoria", 60},
        {"SELECT COUNT(*) FROM auditoria WHERE empleado_usuario = 'admin' AND entidad_id IS NOT "
         "NULL",
         60},
    };
    for (const auto &c : casos)
        EXPECT_EQ(n(c.sql), c.esperado) << c.sql;
    const QStringList detalles = {"Eliminó el paquete 'Kit de manualidades'", "Eliminó 'Chicle'",
                                  "Eliminó al cliente 'Jardín de Niños Rayito de Sol'",
                                  "Eliminó al proveedor 'Dulcería La Piñata Mayoreo'"};
    for (const QString &d : detalles)
        EXPECT_EQ(
            db->conn->escalar("SELECT COUNT(*) FROM auditoria WHERE detalle = ?", {d}).toLongLong(),
            1)
            << d.toStdString();

    // Nothing is left to remove.
    EXPECT_EQ(db->eliminar_bd_ejemplo().dump(),
              R"({"productos":0,"proveedores":0,"clientes":0,"servicios":0,"paquetes":0})");
}

TEST_F(Ejemplo, LoQueTieneHistoriaQuedaInactivoYLoPropioNoSeToca)
{
    db->cargar_bd_ejemplo();
    const qint64 vendido = id_de("2000000000015");   // lined notebook
    const qint64 promovido = id_de("2000000000473"); // chewing gum
    const qint64 ampliado = id_de("2000000000022");
    const qint64 en_lista = id_de("2000000000107"); // white card
    db->conn->ejecutar(
        "INSERT INTO ventas (fecha, total, costo_total) VALUES ('2026-01-10 10:00:00', 84, 52)");
    db->conn->ejecutar(
        "INSERT INTO venta_detalle (venta_id, variante_id, nombre_producto, cantidad, "
        "precio_unitario, costo_unitario, subtotal) "
        "SELECT 1, id, 'Cuaderno profesional raya 100 hojas', 2, 42, 26, 84 "
        "FROM variantes WHERE codigo = '2000000000015'");
    db->conn->ejecutar("INSERT INTO promociones (tipo, producto_id, activo) VALUES ('2X1', ?, 0)",
                       {promovido});
    db->conn->ejecutar("INSERT INTO listas_compra (nombre, fecha) VALUES ('Lunes', '2026-01-01')");
    db->conn->ejecutar(
        "INSERT INTO lista_compra_detalle (lista_id, variante_id, nombre_producto, "
        "cantidad) SELECT 1, id, 'Cartulina', 5 FROM variantes WHERE producto_id = ?",
        {en_lista});
    // The administrator's own product with a sample name, and a variant of theirs on a sample
    // product.
    db->conn->ejecutar("INSERT INTO productos (nombre) VALUES ('Chicle')");
    const qint64 propio = db->conn->ultimo_id();
    db->conn->ejecutar("INSERT INTO variantes (producto_id, codigo) VALUES (?, 'MIO-1')", {propio});
    db->conn->ejecutar(
        "INSERT INTO variantes (producto_id, color, codigo) VALUES (?, 'Verde', 'MIO-2')",
        {ampliado});
    db->conn->ejecutar(
        "INSERT INTO clientes (nombre, telefono) VALUES ('Cliente propio', '4779990000')");
    db->conn->commit();

    const Registro conteo = db->eliminar_bd_ejemplo("admin");
    EXPECT_EQ(conteo["productos"], 47);

    const struct
    {
        qint64 producto;
        qint64 productos_activos;
        qint64 variantes; // rows left, any state
    } casos[] = {
        {vendido, 0, 1},   // sold: kept inactive with its variant
        {promovido, 0, 1}, // named by a promotion
        {en_lista, 0, 1},  // named by a shopping list
        {ampliado, 0, 0},  // no history: goes with the variant the administrator added
        {propio, 1, 1},    // never touched
    };
    for (const auto &c : casos) {
        EXPECT_EQ(db->conn
                      ->escalar("SELECT COUNT(*) FROM productos WHERE id = ? AND activo = 1",
                                {c.producto})
                      .toLongLong(),
                  c.productos_activos)
            << c.producto;
        EXPECT_EQ(
            db->conn->escalar("SELECT COUNT(*) FROM variantes WHERE producto_id = ?", {c.producto})
                .toLongLong(),
            c.variantes)
            << c.producto;
    }
    EXPECT_EQ(db->conn
                  ->escalar("SELECT COUNT(*) FROM variantes WHERE producto_id = ? AND activo = 0",
                            {vendido})
                  .toLongLong(),
              1);
    EXPECT_EQ(n("SELECT COUNT(*) FROM venta_detalle v JOIN variantes x ON x.id = v.variante_id"),
              1);
    EXPECT_EQ(n("SELECT COUNT(*) FROM clientes WHERE activo = 1"), 1);
}

TEST_F(Ejemplo, UnaBajaQueFallaDetieneLaCorridaYLaSiguienteContinua)
{
    db->cargar_bd_ejemplo();
    // A table the removal knows nothing of names sample item 10: deleting that product is
    // refused by the database.
    db->conn->ejecutar("CREATE TABLE etiquetas (variante_id INTEGER REFERENCES variantes(id))");
    db->conn->ejecutar(
        "INSERT INTO etiquetas (variante_id) SELECT id FROM variantes WHERE codigo = ?",
        {_codigo(10)});
    db->conn->commit();
    try {
        db->eliminar_bd_ejemplo("admin");
        FAIL() << "se esperaba el error de llave foránea";
    } catch (const ErrorBaseDatos &e) {
        EXPECT_TRUE(e.es_llave_foranea());
    }
    EXPECT_FALSE(db->conn->en_transaccion());
    EXPECT_EQ(n("SELECT COUNT(*) FROM paquetes"), 0); // done before the failure
    EXPECT_EQ(n("SELECT COUNT(*) FROM productos WHERE es_ejemplo = 1"), 38); // 1 to 9 went
    EXPECT_EQ(n("SELECT COUNT(*) FROM clientes WHERE activo = 1"), 5);       // not reached

    db->conn->ejecutar("DELETE FROM etiquetas");
    db->conn->commit();
    EXPECT_EQ(db->eliminar_bd_ejemplo("admin").dump(),
              R"({"productos":38,"proveedores":5,"clientes":5,"servicios":7,"paquetes":0})");
}

} // namespace
