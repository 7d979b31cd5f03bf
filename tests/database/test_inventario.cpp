/*
 * Exercises the recording of stock movements: what is refused, the stock and expiry date left on
 * the variant, and the movement row written. Two tests bring in a second connection to the same
 * file, one holding the write lock until the entry fails, the other committing a sale while the
 * entry waits. Each test starts from the three variants made in SetUp. The last one fills the
 * movement table with fixed times to check the listing's order and day bounds.
 */
#include "comun/comun_movimientos.h"
#include "comun/espera_del_candado.h"

#include <QDate>
#include <QDateTime>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <thread>

using namespace std::chrono;

namespace {

// Runs f and returns the message of its validation error, or a fixed text when nothing is thrown,
// so that a missing refusal shows up as a mismatch. Other exceptions are not caught here and fail
// the test.
QString refusal(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ErrorValidacion &e) {
        return e.mensaje();
    }
    return QStringLiteral("(sin error)");
}

} // namespace

class MovimientosDeInventario : public ConTiendaMovimientos
{
protected:
    // The base set-up runs first because the helpers below write to the shop it prepares. The
    // tests rely on these stocks: 5 notebooks with size and colour, 10 metres of ribbon with
    // neither, and one variant whose stock is not tracked.
    void SetUp() override
    {
        ConTiendaMovimientos::SetUp();
        cuaderno = producto("Cuaderno", 20, 35);
        Variante v;
        v.stock = 5;
        v.talla = "A4";
        v.color = "Azul";
        v_cuaderno = variante(cuaderno, v);
        liston = producto("Listón", 4, 8, "metro");
        v_liston = variante(liston, 10);
        Variante libre;
        libre.controla = 0;
        libre.alerta = 0;
        v_libre = variante(producto("Engrapado", 0, 1), libre);
    }

    qint64 cuaderno = 0, liston = 0;
    qint64 v_cuaderno = 0, v_liston = 0, v_libre = 0;
};

TEST_F(MovimientosDeInventario, RechazosEnOrdenSinEscribirNada)
{
    struct Caso
    {
        // A pointer lets one table mix the fixture's ids with a local id that matches no variant.
        qint64 *variante;
        const char *tipo;
        std::optional<double> cantidad;
        QVariant caducidad;
        QString mensaje;
    };
    qint64 inexistente = 999;
    const Caso casos[] = {
        {&v_cuaderno, "traspaso", 1, {}, "Tipo de movimiento inválido."},
        // The kind is tested before the quantity.
        {&v_cuaderno, "", 0, {}, "Tipo de movimiento inválido."},
        {&v_cuaderno, "ENTRADA", 0, {}, "La cantidad debe ser mayor a cero."},
        {&v_cuaderno, "SALIDA", -1, {}, "La cantidad debe ser mayor a cero."},
        {&v_cuaderno, "ENTRADA", std::nullopt, {}, "La cantidad debe ser mayor a cero."},
        {&v_cuaderno,
         "ENTRADA",
         std::numeric_limits<double>::quiet_NaN(),
         {},
         "La cantidad debe ser mayor a cero."},
        // A wrong date is refused even for an exit, and before the variant is looked up.
        {&inexistente, "SALIDA", 1, "05/10/2026", "La fecha de caducidad no es válida: 05/10/2026"},
        {&v_cuaderno, "ENTRADA", 1, "2026-02-30", "La fecha de caducidad no es válida: 2026-02-30"},
        {&inexistente, "ENTRADA", 1, {}, "El producto no existe."},
        {&v_libre,
         "ENTRADA",
         3,
         {},
         "'Engrapado' está marcado como «Omitir stock»: no se le lleva cuenta de piezas, así que "
         "no admite entradas ni salidas. Si quieres llevarle inventario, cámbiale el stock mínimo "
         "en Editar Producto."},
        {&v_cuaderno, "SALIDA", 5.001, {}, "Stock insuficiente. Disponible: 5, solicitado: 5.001"},
        {&v_cuaderno, "salida", 6, {}, "Stock insuficiente. Disponible: 5, solicitado: 6"},
    };
    // The cases share one shop, so the stock of 5 must survive each refusal for the later messages
    // to hold. An exit of 5.001 is compared unrounded: rounded to two decimals it would be 5.00
    // and pass.
    for (const Caso &c : casos) {
        EXPECT_EQ(refusal([&] {
                      db->registrar_movimiento_inventario(*c.variante, c.tipo, c.cantidad, "Conteo",
                                                          "ana", c.caducidad, true);
                  }),
                  c.mensaje)
            << c.tipo;
        // A transaction left open by a refusal would carry over into the next case.
        EXPECT_FALSE(db->conn->en_transaccion());
    }
    EXPECT_EQ(contar("movimientos_inventario"), 0);
    EXPECT_EQ(stock(v_cuaderno), 5);
    EXPECT_EQ(stock(v_libre), 0);
}

TEST_F(MovimientosDeInventario, EntradaYSalidaCambianElStockYDejanSuRenglon)
{
    // The row's time must fall between two readings of the clock; the texts compare in time order.
    const QString antes = ahora_texto();
    const qint64 id =
        db->registrar_movimiento_inventario(v_cuaderno, "  salida ", 5, "  Se mojaron  ", "ana");
    EXPECT_EQ(stock(v_cuaderno), 0); // an exit of the whole stock leaves 0
    const Filas filas = db->listar_movimientos_inventario();
    ASSERT_EQ(filas.size(), 1);
    const Fila &m = filas.first();
    EXPECT_EQ(m.entero("id"), id);
    EXPECT_EQ(m.entero("variante_id"), v_cuaderno);
    EXPECT_EQ(m.texto("nombre_producto"), "Cuaderno");
    EXPECT_EQ(m.texto("variante_desc"), "A4 / Azul");
    EXPECT_EQ(m.texto("tipo"), "SALIDA");
    EXPECT_EQ(m["cantidad"], QVariant(qlonglong(5)));
    EXPECT_EQ(m.texto("motivo"), "Se mojaron");
    EXPECT_EQ(m.texto("empleado_usuario"), "ana");
    EXPECT_GE(m.texto("fecha"), antes);
    EXPECT_LE(m.texto("fecha"), ahora_texto());
    EXPECT_FALSE(db->conn->en_transaccion());

    // Metres keep two decimals in the stock; the movement keeps the quantity as passed.
    db->registrar_movimiento_inventario(v_liston, "ENTRADA", 1.2345, "Alta manual de inventario");
    // 10 + 1.2345 = 11.2345, stored as 11.23.
    EXPECT_EQ(stock(v_liston).toDouble(), 11.23);
    const Fila ultimo = db->listar_movimientos_inventario().first();
    EXPECT_EQ(ultimo["cantidad"].toDouble(), 1.2345);
    // The ribbon has no size or colour and no user was passed: both columns stay null, not empty.
    EXPECT_TRUE(ultimo.es_nulo("variante_desc"));
    EXPECT_TRUE(ultimo.es_nulo("empleado_usuario"));
    // No audit row: the movement table is the record.
    EXPECT_EQ(contar("auditoria"), 0);
}

TEST_F(MovimientosDeInventario, CaducidadAlRecibirUnaEntrada)
{
    struct Caso
    {
        const char *nombre;
        double stock;
        // Expiry stored before the movement; llega is the date that comes with it and queda the
        // one expected afterwards.
        QVariant guardada;
        const char *tipo;
        QVariant llega;
        bool se_pidio;
        QVariant queda;
    };
    const QVariant nada;
    // The stock before the movement decides: an entry of 1 onto 0 replaces the date, although 1
    // piece is there afterwards. In the week form, week 42 of 2026 starts on Monday 12 October, so
    // day 3 is Wednesday the 14th.
    const Caso casos[] = {
        // Goods left: the earlier date is the one to watch.
        {"quedaba, llega posterior", 4, "2026-11-01", "ENTRADA", "2026-12-15", true, "2026-11-01"},
        {"quedaba, llega anterior", 4, "2026-11-01", "ENTRADA", "2026-10-20", true, "2026-10-20"},
        {"quedaba sin fecha", 4, nada, "ENTRADA", "2026-12-15", true, "2026-12-15"},
        // Nothing left: the delivery's date replaces it, or clears it when it brings none.
        {"vacío, llega con fecha", 0, "2026-11-01", "ENTRADA", "2026-12-15", true, "2026-12-15"},
        {"vacío, llega sin fecha", 0, "2026-11-01", "ENTRADA", nada, true, nada},
        {"quedaba, llega sin fecha", 4, "2026-11-01", "ENTRADA", nada, true, "2026-11-01"},
        // Without the date field shown, or for an exit, the date is not touched.
        {"no se pidió", 0, "2026-11-01", "ENTRADA", "2026-12-15", false, "2026-11-01"},
        {"salida", 4, "2026-11-01", "SALIDA", "2026-10-20", true, "2026-11-01"},
        // The forms of a date that are read.
        {"fecha y hora", 0, nada, "ENTRADA", "2026-10-05 18:30:00", true, "2026-10-05"},
        {"compacta", 0, nada, "ENTRADA", " 20261005 ", true, "2026-10-05"},
        {"semana", 0, nada, "ENTRADA", "2026-W42-3", true, "2026-10-14"},
        {"QDate", 0, nada, "ENTRADA", QDate(2026, 10, 5), true, "2026-10-05"},
        {"QDateTime", 0, nada, "ENTRADA", QDateTime(QDate(2026, 10, 5), QTime(23, 0)), true,
         "2026-10-05"},
        {"texto vacío", 0, "2026-11-01", "ENTRADA", "", true, nada},
    };
    for (const Caso &c : casos) {
        Variante v;
        v.stock = c.stock;
        v.caducidad = c.guardada;
        // Each case gets a variant of its own on the same product; the case name serves as size to
        // tell them apart.
        const qint64 id = variante(cuaderno, [&] {
            Variante x = v;
            x.talla = QString::fromUtf8(c.nombre);
            return x;
        }());
        db->registrar_movimiento_inventario(id, c.tipo, 1, "Llegó", "ana", c.llega, c.se_pidio);
        EXPECT_EQ(caducidad(id), c.queda) << c.nombre;
        // The date rules must not disturb the count: 4 becomes 5 on an entry and 3 on an exit.
        EXPECT_EQ(stock(id).toDouble(), c.stock + (QString(c.tipo) == "ENTRADA" ? 1 : -1))
            << c.nombre;
    }
}

TEST_F(MovimientosDeInventario, ConElBloqueoTomadoEsperaYFallaSinEscribir)
{
    Database otra(ruta);
    // BEGIN IMMEDIATE takes the write lock at once, without changing a row, so the entry below
    // finds it held until the rollback.
    otra.conn->ejecutar_script("BEGIN IMMEDIATE");
    const auto inicio = steady_clock::now();
    try {
        db->registrar_movimiento_inventario(v_cuaderno, "ENTRADA", 3, "Conteo", "ana");
        FAIL() << "debió fallar por el bloqueo";
    } catch (const ErrorBaseDatos &e) {
        EXPECT_TRUE(e.es_bloqueo()) << e.what();
    }
    const auto espera = duration_cast<milliseconds>(steady_clock::now() - inicio).count();
    // At least the busy time-out; the end is the failure itself, however late a busy machine
    // delivers it.
    EXPECT_GE(espera, 4500);
    EXPECT_FALSE(db->conn->en_transaccion());
    otra.conn->rollback();
    EXPECT_EQ(contar("movimientos_inventario"), 0);
    EXPECT_EQ(stock(v_cuaderno), 5);
}

TEST_F(MovimientosDeInventario, LeeElStockBajoElBloqueoYNoPisaUnaVentaDeOtraConexion)
{
    // Another connection takes the write lock, sells 3 and commits once the entry waits for it.
    // The entry adds to the lowered stock: 5 − 3 + 4 = 6.
    const bool espero = con_otra_caja_escribiendo(
        *db, ruta,
        [&](Database &otra) {
            otra.conn->ejecutar("UPDATE variantes SET stock = stock - 3 WHERE id = ?", {v_cuaderno});
        },
        [&] { db->registrar_movimiento_inventario(v_cuaderno, "ENTRADA", 4, "Llegó mercancía"); });
    // Without a real wait the two writes would simply run one after the other, and the 6 would
    // prove nothing.
    EXPECT_TRUE(espero);
    // A stock read before the lock was granted would give 5 + 4 = 9 and undo the sale.
    EXPECT_EQ(stock(v_cuaderno), 6);
}

TEST_F(MovimientosDeInventario, ListaPorDiaDelMasNuevoAlMasViejo)
{
    const qint64 a = movimiento_inventario("2026-04-01 09:00:00", v_cuaderno, "ENTRADA", 1);
    const qint64 b = movimiento_inventario("2026-04-02 10:00:00", v_cuaderno, "SALIDA", 1);
    // Same second as the row before it: the later id must be listed first.
    const qint64 c = movimiento_inventario("2026-04-02 10:00:00", v_cuaderno, "ENTRADA", 2);
    const qint64 d = movimiento_inventario("2026-04-03 23:59:59", v_cuaderno, "ENTRADA", 3);
    auto ids = [](const Filas &filas) {
        QList<qint64> r;
        for (const Fila &f : filas)
            r << f.entero("id");
        return r;
    };
    EXPECT_EQ(ids(db->listar_movimientos_inventario()), (QList<qint64>{d, c, b, a}));
    // The upper bound covers its whole day: the row of 23:59:59 is included.
    EXPECT_EQ(ids(db->listar_movimientos_inventario("2026-04-02", "2026-04-03")),
              (QList<qint64>{d, c, b}));
    // A null bound leaves that side open.
    EXPECT_EQ(ids(db->listar_movimientos_inventario(QString(), "2026-04-01")), (QList<qint64>{a}));
    EXPECT_EQ(ids(db->listar_movimientos_inventario("2026-04-03 08:00", QString())),
              (QList<qint64>{d}));
}
