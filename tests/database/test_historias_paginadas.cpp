// The histories the review pages show a page of: newest first, at most the page asked for,
// searched and bounded by day in the store, so that a row older than the page is still found;
// and the top bar's counts, which must equal the lengths of the lists they stand for.
#include "comun/comun_ventas.h"

#include <QFile>
#include <functional>

namespace {

class Historias : public ConTienda
{
public:
    void SetUp() override
    {
        ConTienda::SetUp();
        empleado("ana", "Ana López Ruiz");
        lapiz_p = producto("Lápiz HB", 12.5, 4.0);
        lapiz = variante(lapiz_p, 1000);
    }
    void TearDown() override { ConTienda::TearDown(); }
    // Starts again on an empty file.
    void de_nuevo()
    {
        TearDown();
        QFile::remove(ruta);
        SetUp();
    }
    Registro un_lapiz() const { return renglon(lapiz, lapiz_p, "Lápiz HB", 1, 12.5, 4.0); }
    qint64 lapiz_p = 0;
    qint64 lapiz = 0;
};

using Escribir = std::function<void(Historias &, Database &, const QString &texto)>;
using Listar = std::function<Filas(Database &, const QString &desde, const QString &hasta,
                                   const QString &texto, int limite)>;

struct CasoDeHistoria
{
    const char *nombre;
    Escribir escribir; // one row that carries `texto` where the search looks
    Listar listar;
    const char *columna;
};

const CasoDeHistoria HISTORIAS[] = {
    {"ventas",
     [](Historias &h, Database &db, const QString &texto) {
         db.registrar_venta({h.un_lapiz()}, "Efectivo", texto, 20.0, "ana");
     },
     [](Database &db, const QString &d, const QString &h, const QString &t, int l) {
         return db.historial_ventas(d, h, t, l);
     },
     "cliente"},
    {"caja",
     [](Historias &, Database &db, const QString &texto) {
         db.registrar_movimiento_caja("ENTRADA", 10.0, texto, "ana");
     },
     [](Database &db, const QString &d, const QString &h, const QString &t, int l) {
         return db.listar_movimientos_caja(d, h, t, l);
     },
     "concepto"},
    {"inventario",
     [](Historias &h, Database &db, const QString &texto) {
         db.registrar_movimiento_inventario(h.lapiz, "ENTRADA", 1, texto, "ana");
     },
     [](Database &db, const QString &d, const QString &h, const QString &t, int l) {
         return db.listar_movimientos_inventario(d, h, t, l);
     },
     "motivo"},
};

} // namespace

TEST_F(Historias, LaPaginaTraeLoMasNuevoYLaBusquedaAlcanzaLoViejo)
{
    const QString hoy = QDate::currentDate().toString(Qt::ISODate);
    const QString ayer = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    const QString manana = QDate::currentDate().addDays(1).toString(Qt::ISODate);
    for (const CasoDeHistoria &caso : HISTORIAS) {
        SCOPED_TRACE(caso.nombre);
        // Each history on a shop of its own.
        de_nuevo();
        const QString columna = QString::fromLatin1(caso.columna);
        caso.escribir(*this, *db, "María Ñandú 100% luz");
        for (int i = 1; i <= 3; ++i)
            caso.escribir(*this, *db, QStringLiteral("otro %1").arg(i));

        // The page holds the newest rows, newest first; the oldest is beyond it.
        const Filas pagina = caso.listar(*db, "", "", "", 3);
        ASSERT_EQ(pagina.size(), 3);
        EXPECT_EQ(pagina[0].texto(columna), "otro 3");
        EXPECT_EQ(pagina[2].texto(columna), "otro 1");
        EXPECT_EQ(caso.listar(*db, "", "", "", -1).size(), 4);

        // The search reaches it, in any letter case, accents included; wildcards are letters.
        const struct
        {
            const char *buscado;
            int cuantas;
        } busquedas[] = {{"luz", 1}, {"  MARÍA ", 1}, {"ñANDÚ", 1}, {"100%", 1},
                         {"0_ l", 0}, {"%", 1},        {"OTRO", 3},  {"nadie", 0}};
        for (const auto &b : busquedas) {
            const Filas halladas = caso.listar(*db, "", "", QString::fromUtf8(b.buscado), 3);
            EXPECT_EQ(halladas.size(), b.cuantas) << b.buscado;
        }
        const Filas vieja = caso.listar(*db, "", "", "ñandú", 3);
        ASSERT_EQ(vieja.size(), 1);
        EXPECT_EQ(vieja[0].texto(columna), "María Ñandú 100% luz");

        // Day bounds, both included: every row is of today.
        EXPECT_EQ(caso.listar(*db, hoy, hoy, "luz", 3).size(), 1);
        EXPECT_EQ(caso.listar(*db, hoy, "", "", -1).size(), 4);
        EXPECT_EQ(caso.listar(*db, "", hoy + " 00:00:00", "", -1).size(), 4);
        EXPECT_EQ(caso.listar(*db, manana, "", "", -1).size(), 0);
        EXPECT_EQ(caso.listar(*db, "", ayer, "", -1).size(), 0);
        EXPECT_EQ(caso.listar(*db, hoy, ayer, "", -1).size(), 0);
    }
}

TEST_F(Historias, LosContadoresSonLosLargosDeLasListas)
{
    // Stock: at the minimum, below it, without alert, of an inactive product, and plenty.
    variante(producto("Goma", 5.0), 5);  // the default minimum is 5: counts
    variante(producto("Regla", 9.0), 1); // counts
    const qint64 sin_alerta = variante(producto("Cinta", 8.0), 0);
    db->conn->ejecutar("UPDATE variantes SET alerta_stock = 0 WHERE id = ?", {sin_alerta});
    const qint64 apagado = producto("Compás", 30.0);
    variante(apagado, 0);
    db->conn->ejecutar("UPDATE productos SET activo = 0 WHERE id = ?", {apagado});
    db->conn->commit();
    EXPECT_EQ(db->contar_stock_bajo(), 2);
    EXPECT_EQ(db->contar_stock_bajo(), db->productos_stock_bajo().size());

    const auto cuentas = [this] {
        return qint64(db->listar_ventas_con_saldo_pendiente().size() +
                      db->listar_deudas_iniciales(std::nullopt, true).size());
    };
    EXPECT_EQ(db->contar_cuentas_por_cobrar(), 0);
    const qint64 rosa = cliente("Rosa Méndez", 10000.0);
    const qint64 luis = cliente("Luis Mora", 10000.0);
    // A credit sale of 125.00 with 25.00 down owes 100.00; another one is paid off.
    const qint64 debe = db->registrar_venta({renglon(lapiz, lapiz_p, "Lápiz HB", 10, 12.5, 4.0)},
                                            "Abonos", "Rosa Méndez", 25.0, "ana", 0, rosa);
    const qint64 pagada =
        db->registrar_venta({renglon(lapiz, lapiz_p, "Lápiz HB", 2, 12.5, 4.0)}, "Abonos",
                            "Luis Mora", 5.0, "ana", 0, luis);
    EXPECT_DOUBLE_EQ(db->registrar_abono(pagada, 20.0, "ana"), 0.0);
    // Prior debts: one pending, one paid off.
    db->registrar_deuda_inicial(rosa, 300.0, QString(), "Cuaderno de fiado");
    const qint64 saldada = db->registrar_deuda_inicial(luis, 80.0, QString(), "Colores");
    db->registrar_abono_deuda_inicial(saldada, 80.0);
    EXPECT_EQ(db->contar_cuentas_por_cobrar(), 2);
    EXPECT_EQ(db->contar_cuentas_por_cobrar(), cuentas());
    // Paid down to the cent, the sale is no longer counted.
    EXPECT_DOUBLE_EQ(db->registrar_abono(debe, 100.0, "ana"), 0.0);
    EXPECT_EQ(db->contar_cuentas_por_cobrar(), 1);
    EXPECT_EQ(db->contar_cuentas_por_cobrar(), cuentas());
}
