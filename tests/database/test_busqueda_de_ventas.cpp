// The tickets search: the newest sales whose customer, employee or payment method contains the
// typed text, in any letter case, found without walking the whole history when few sales (or
// none) have it. Every answer must be what a plain reading of all the sales gives.
#include "comun/comun_ventas.h"

#include <QDate>
#include <algorithm>
#include <sqlite3.h>

namespace {

class BusquedaDeVentas : public ConTienda
{
public:
    void SetUp() override
    {
        ConTienda::SetUp();
        empleado("ana", "Ana López Ruiz");
        empleado("beto", "Alberto Gómez");
        lapiz_p = producto("Lápiz HB", 12.5, 4.0);
        lapiz = variante(lapiz_p, 1000);
    }

    // Thirty sales through the counter, moved back over the last five days (a search is not a
    // money rule: only the dates change).
    void treinta_ventas()
    {
        const char *clientes[] = {"Ana María Pérez", "Ángel Ruiz",     "Evangelina Soto", "",
                                  "PÉREZ HERMANOS",  "Escuela 100% Luz", "Luis_Mora"};
        const char *metodos[] = {"Efectivo", "Efectivo", "Tarjeta", "Transferencia"};
        for (int i = 0; i < 30; ++i) {
            const qint64 id = db->registrar_venta(
                {renglon(lapiz, lapiz_p, "Lápiz HB", 1, 12.5, 4.0)}, metodos[i % 4],
                QString::fromUtf8(clientes[i % 7]), 20.0, i % 3 ? "ana" : "beto");
            db->conn->ejecutar("UPDATE ventas SET fecha = ? WHERE id = ?",
                               {QDateTime::currentDateTime()
                                    .addDays(-(i % 5))
                                    .toString("yyyy-MM-dd HH:mm:ss"),
                                id});
            db->conn->commit();
        }
        // One without a customer at all.
        db->conn->ejecutar("UPDATE ventas SET cliente = NULL WHERE id = 4");
        db->conn->commit();
    }

    // What a plain reading gives: every sale of the period, newest first, whose columns contain
    // the text once both are in lower case, at most `limite`.
    QList<qint64> esperadas(const QString &desde, const QString &hasta, const QString &texto,
                            int limite)
    {
        const QString buscado = texto.trimmed().toLower();
        QList<qint64> r;
        for (const Fila &f : db->conn->consultar(
                 "SELECT id, fecha, cliente, empleado_usuario, metodo_pago FROM ventas "
                 "ORDER BY fecha DESC, id DESC")) {
            const QString dia = f.texto("fecha").left(10);
            if ((!desde.isEmpty() && dia < desde) || (!hasta.isEmpty() && dia > hasta))
                continue;
            bool esta = false;
            for (const char *c : {"cliente", "empleado_usuario", "metodo_pago"})
                esta = esta || (!f.es_nulo(c) && f.texto(c).toLower().contains(buscado));
            if (esta && (limite < 0 || r.size() < limite))
                r << f.entero("id");
        }
        return r;
    }

    qint64 lapiz_p = 0;
    qint64 lapiz = 0;
};

// Counts the instructions SQLite runs on the connection while alive.
class Instrucciones
{
public:
    explicit Instrucciones(sqlite3 *db) : db_(db)
    {
        sqlite3_progress_handler(db_, 1, [](void *n) { return ++*static_cast<qint64 *>(n), 0; },
                                 &n_);
    }
    ~Instrucciones() { sqlite3_progress_handler(db_, 0, nullptr, nullptr); }
    qint64 cuantas() const { return n_; }

private:
    sqlite3 *db_;
    qint64 n_ = 0;
};

} // namespace

TEST_F(BusquedaDeVentas, LasMismasVentasQueUnaLecturaDeTodas)
{
    treinta_ventas();
    const QString hoy = QDate::currentDate().toString(Qt::ISODate);
    const QString antier = QDate::currentDate().addDays(-2).toString(Qt::ISODate);
    const QString ayer = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    // Few matches and many (the payment methods), none, accents and capitals on either side,
    // the wildcards of LIKE as plain letters, the employees' user names.
    const char *textos[] = {"zzz",   "ángel",  "ÁNGEL",  "angel", "pérez", "PÉREZ ", " perez",
                            "efec",  "EFECTIVO", "tarj", "ana",   "BETO",  "100%",   "_",
                            "s_m",   "%",      "ruiz",   "o"};
    const std::pair<QString, QString> periodos[] = {
        {"", ""}, {hoy, hoy}, {antier, ayer}, {"", antier}, {ayer, ""}, {hoy, antier}};
    for (const char *t : textos) {
        const QString texto = QString::fromUtf8(t);
        for (const auto &[desde, hasta] : periodos)
            // One sale a page makes twenty matches too many to look them up one by one, and
            // the search reads the sales newest first.
            for (const int limite : {1, 3, 500, -1}) {
                SCOPED_TRACE(QStringLiteral("«%1» %2 … %3, %4")
                                 .arg(texto, desde, hasta)
                                 .arg(limite)
                                 .toStdString());
                EXPECT_EQ(ids_de(db->historial_ventas(desde, hasta, texto, limite)),
                          esperadas(desde, hasta, texto, limite));
            }
    }
    EXPECT_EQ(db->historial_ventas("", "", "ÁNGEL", 500).size(), 5);
    EXPECT_TRUE(db->historial_ventas("", "", "Ángel Ruizz", 500).isEmpty());
}

TEST_F(BusquedaDeVentas, UnTextoQueNadieTieneNoRecorreLaHistoria)
{
    // Fifty thousand sales of eighty customers and one who came fifty times; the rows only
    // carry what the search reads.
    constexpr int VENTAS = 50000;
    db->conn->ejecutar(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO ventas (fecha, total, costo_total, metodo_pago, cliente, "
            "empleado_usuario) SELECT strftime('%Y-%m-%d %H:%M:%S', julianday('now', '-1 year') "
            "+ i / 140.0), 10, 4, CASE i % 3 WHEN 0 THEN 'Tarjeta' ELSE 'Efectivo' END, "
            "CASE WHEN i % 1000 = 0 THEN 'Rosa Méndez' ELSE 'Cliente ' || (i % 80) END, "
            "CASE i % 2 WHEN 0 THEN 'ana' ELSE 'beto' END FROM n")
            .arg(VENTAS));
    db->conn->commit();
    // The unbounded reading looks at every sale: several instructions for each.
    {
        Instrucciones todas(db->conn->handle());
        db->historial_ventas("", "", "zzz", -1);
        EXPECT_GT(todas.cuantas(), 5 * VENTAS);
    }
    // A page of a text no sale has, or that one customer has, costs fewer instructions than
    // there are sales, and finds what there is.
    for (const auto &[texto, cuantas] :
         {std::pair{"zzz", 0}, std::pair{"ÑÚ", 0}, std::pair{"rosa", 50}}) {
        SCOPED_TRACE(texto);
        Instrucciones pocas(db->conn->handle());
        EXPECT_EQ(db->historial_ventas("", "", QString::fromUtf8(texto), 500).size(), cuantas);
        EXPECT_LT(pocas.cuantas(), VENTAS);
    }
}
