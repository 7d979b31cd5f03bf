// The line pricer: best single promotion, weekdays and dates, the customer's discount, package
// lines, and how many statements it runs.
#include "comun/comun_precios.h"
#include "nucleo/numeros.h"

#include <sqlite3.h>

namespace {

// Checks what a sale line costs under promotions and a customer discount, and which label comes
// with the result. Small builders describe promotions relative to today, and the table pairs them
// with a line and its expected outcome. The parameterised test stores those promotions in list
// order, builds the line as a record and compares the unrounded subtotal and the label. Other
// tests call the day check and the per-promotion formula directly, on rows built in memory. One
// more counts SQLite statements through a trace callback, whose shared counter must be zeroed
// before each measured stretch.
enum class Prod { A, B, Ninguno };
enum class Dias { Todos, Hoy, Otro };

// A promotion as the table writes it, free of database ids and absolute dates. The test body
// resolves producto to a real id, dias to a weekday number and the offsets to dates, so the rows
// stay valid whatever day the suite runs.
struct Promo
{
    QString tipo;
    Prod producto = Prod::Ninguno;
    std::optional<double> porcentaje;
    std::optional<double> precio_especial;
    Dias dias = Dias::Todos;
    QString alcance = QStringLiteral("TODOS");
    QString categoria;
    std::optional<int> inicio; // days from today
    std::optional<int> fin;
    int activo = 1;
};

// One row of the table. Rows are filled by position, so a new field belongs at the end with a
// default; inserted earlier, it would shift the values of the existing rows.
struct Caso
{
    const char *nombre;
    QList<Promo> promos;
    // Ninguno makes the line a service: the day promotion leaves it alone and only the customer's
    // percentage applies. With 15% for the day and 12.5% for the customer, 3 x 2 costs 5.25, not
    // 5.10.
    Prod linea;
    QString categoria; // QString() = the line carries no category
    double cantidad;
    double precio;
    // Kept unrounded: 0.333 x 15.5 is expected as the full product, so a pricer that rounded to
    // cents would fail that row.
    double esperado;
    // Empty when nothing lowered or changed the price. One piece under a 2x1 still costs 10, so no
    // label is expected even though the promotion matches.
    std::optional<QString> etiqueta;
    // Customer percentage. It competes with a percentage promotion instead of stacking: 5 x 20
    // with 20% on both sides gives 80, not 64, and the tie keeps the product's label. It does
    // apply on top of a changed price: 3 x 8 = 24, less 10%, is 21.60.
    double descuento = 0.0;
    // The price already belongs to a package, so neither promotions nor the customer discount
    // touch it: 4 x 7.5 stays 30 despite a 2x1, a 50% day promotion and a 10% customer.
    bool de_paquete = false;
};

Promo de_producto(const QString &tipo, Prod p, std::optional<double> porcentaje = std::nullopt)
{
    Promo r;
    r.tipo = tipo;
    r.producto = p;
    r.porcentaje = porcentaje;
    return r;
}

// Replaces the unit price before the other discounts are weighed, and does so even when it is
// dearer: 12 in place of 10 makes three pieces cost 36. A 50% day promotion then works from the
// new price, so 3 x 8 becomes 12.
Promo cambio_de_precio(Prod p, double precio)
{
    Promo r = de_producto(QStringLiteral("PRECIO_ESPECIAL"), p);
    r.precio_especial = precio;
    return r;
}

// The product argument matters with the PRODUCTO scope, and the category with CATEGORIA; the
// default scope needs neither.
Promo del_dia(double porcentaje, const QString &alcance = QStringLiteral("TODOS"),
              const QString &categoria = QString(), Prod p = Prod::Ninguno)
{
    Promo r;
    r.tipo = QStringLiteral("PORCENTAJE_DIA");
    r.porcentaje = porcentaje;
    r.alcance = alcance;
    r.categoria = categoria;
    r.producto = p;
    return r;
}

// Carries no product, so it competes among the day promotions. On an equal price there, the one
// stored first wins: a category 2x1 and a 50% day promotion both give 10 for two pieces, and the
// label follows their order in the list.
Promo de_categoria(const QString &tipo, const QString &categoria)
{
    Promo r;
    r.tipo = tipo;
    r.alcance = QStringLiteral("CATEGORIA");
    r.categoria = categoria;
    return r;
}

// Takes the promotion by value and returns the altered copy, so a table row can adjust one field
// inside its initialiser.
template <typename F> Promo con(Promo p, F cambio)
{
    cambio(p);
    return p;
}

// These constants must stay above the table: namespace-scope objects in one source file are
// initialised in order of definition, and the rows copy these strings.
const QString CUADERNOS = QStringLiteral("Cuadernos");
const QString P2X1 = QStringLiteral("2X1");
const QString P3X2 = QStringLiteral("3X2");
const QString PPROD = QStringLiteral("PORCENTAJE_PRODUCTO");

// clang-format off
const Caso CASOS[] = {
    {"dos_por_uno_cinco_piezas", {de_producto(P2X1, Prod::A)}, Prod::A, CUADERNOS, 5, 10, 30,
     QStringLiteral("Promoción 2x1")},
    {"tres_por_dos_siete_piezas", {de_producto(P3X2, Prod::A)}, Prod::A, CUADERNOS, 7, 10, 50,
     QStringLiteral("Promoción 3x2")},
    {"dos_por_uno_una_pieza_no_es_menor", {de_producto(P2X1, Prod::A)}, Prod::A, CUADERNOS, 1, 10, 10,
     std::nullopt},
    {"dos_por_uno_en_kilos_fraccionarios", {de_producto(P2X1, Prod::A)}, Prod::A, CUADERNOS, 2.5, 100, 150,
     QStringLiteral("Promoción 2x1")},
    {"tres_por_dos_en_kilos_fraccionarios", {de_producto(P3X2, Prod::A)}, Prod::A, CUADERNOS, 4.5, 100, 350,
     QStringLiteral("Promoción 3x2")},
    {"cambio_de_precio_mas_barato", {cambio_de_precio(Prod::A, 8)}, Prod::A, CUADERNOS, 3, 10, 24,
     QStringLiteral("Precio especial")},
    {"cambio_de_precio_y_descuento_de_cliente", {cambio_de_precio(Prod::A, 8)}, Prod::A, CUADERNOS, 3, 10,
     21.60, QStringLiteral("Descuento cliente (10%)"), 10},
    {"cambio_de_precio_mas_caro", {cambio_de_precio(Prod::A, 12)}, Prod::A, CUADERNOS, 3, 10, 36,
     QStringLiteral("Precio especial")},
    {"cliente_sobre_el_precio_mas_caro", {cambio_de_precio(Prod::A, 12)}, Prod::A, CUADERNOS, 3, 10, 32.4,
     QStringLiteral("Descuento cliente (10%)"), 10},
    {"dia_sobre_el_precio_cambiado", {cambio_de_precio(Prod::A, 8), del_dia(50)}, Prod::A, CUADERNOS, 3, 10, 12,
     QStringLiteral("Promoción del día (50%)")},
    {"empate_producto_y_cliente_gana_producto", {de_producto(PPROD, Prod::A, 20)}, Prod::A, CUADERNOS, 5, 20, 80,
     QStringLiteral("Promoción producto (20%)"), 20},
    {"dia_de_25_gana_a_producto_de_20", {de_producto(PPROD, Prod::A, 20), del_dia(25)}, Prod::A, CUADERNOS, 5,
     20, 75, QStringLiteral("Promoción del día (25%)")},
    {"empate_producto_y_dia_gana_producto", {de_producto(P2X1, Prod::A), del_dia(50)}, Prod::A, CUADERNOS, 2, 10,
     10, QStringLiteral("Promoción 2x1")},
    {"empate_entre_dias_gana_la_primera_categoria",
     {de_categoria(P2X1, CUADERNOS), del_dia(50)}, Prod::A, CUADERNOS, 2, 10, 10, QStringLiteral("Promoción 2x1")},
    {"empate_entre_dias_gana_la_primera_porcentaje",
     {del_dia(50), de_categoria(P2X1, CUADERNOS)}, Prod::A, CUADERNOS, 2, 10, 10,
     QStringLiteral("Promoción del día (50%)")},
    {"categoria_exacta", {de_categoria(P2X1, CUADERNOS)}, Prod::A, CUADERNOS, 2, 10, 10,
     QStringLiteral("Promoción 2x1")},
    {"categoria_distinta_en_minusculas", {de_categoria(P2X1, CUADERNOS)}, Prod::A, QStringLiteral("cuadernos"), 2,
     10, 20, std::nullopt},
    {"dos_cuadernos_distintos_no_se_juntan", {de_categoria(P2X1, CUADERNOS)}, Prod::B, CUADERNOS, 1, 10, 10,
     std::nullopt},
    {"renglon_sin_categoria", {de_categoria(P2X1, CUADERNOS), del_dia(10, QStringLiteral("CATEGORIA"), CUADERNOS)},
     Prod::A, QString(), 2, 10, 20, std::nullopt},
    {"descuento_del_dia_por_categoria", {del_dia(15, QStringLiteral("CATEGORIA"), CUADERNOS)}, Prod::A, CUADERNOS,
     4, 10, 34, QStringLiteral("Promoción del día (15%)")},
    {"alcance_producto_en_otro_producto", {del_dia(30, QStringLiteral("PRODUCTO"), QString(), Prod::B)}, Prod::A,
     CUADERNOS, 2, 10, 20, std::nullopt},
    {"alcance_producto_en_su_producto", {del_dia(30, QStringLiteral("PRODUCTO"), QString(), Prod::B)}, Prod::B,
     CUADERNOS, 2, 10, 14, QStringLiteral("Promoción del día (30%)")},
    {"servicio_solo_descuento_de_cliente", {del_dia(15)}, Prod::Ninguno, QString(), 3, 2, 5.25,
     QStringLiteral("Descuento cliente (12.5%)"), 12.5},
    {"servicio_sin_cliente_no_lo_toca_el_dia", {del_dia(15)}, Prod::Ninguno, QString(), 3, 2, 6, std::nullopt},
    {"paquete_ignora_promocion_y_cliente", {de_producto(P2X1, Prod::A), del_dia(50)}, Prod::A, CUADERNOS, 4, 7.5,
     30, std::nullopt, 10, true},
    {"corre_el_dia_de_hoy", {con(de_producto(P2X1, Prod::A), [](Promo &p) { p.dias = Dias::Hoy; })}, Prod::A,
     CUADERNOS, 4, 10, 20, QStringLiteral("Promoción 2x1")},
    {"otro_dia_no_corre", {con(de_producto(P2X1, Prod::A), [](Promo &p) { p.dias = Dias::Otro; })}, Prod::A,
     CUADERNOS, 4, 10, 40, std::nullopt},
    {"descuento_del_dia_de_hoy", {con(del_dia(10), [](Promo &p) { p.dias = Dias::Hoy; })}, Prod::A, CUADERNOS, 4,
     10, 36, QStringLiteral("Promoción del día (10%)")},
    {"descuento_de_otro_dia", {con(del_dia(10), [](Promo &p) { p.dias = Dias::Otro; })}, Prod::A, CUADERNOS, 4, 10,
     40, std::nullopt},
    {"vencida_ayer_aun_activa_no_corre", {con(de_producto(P2X1, Prod::A), [](Promo &p) { p.fin = -1; })}, Prod::A,
     CUADERNOS, 4, 10, 40, std::nullopt},
    {"vence_hoy_todavia_corre", {con(de_producto(P2X1, Prod::A), [](Promo &p) { p.fin = 0; })}, Prod::A,
     CUADERNOS, 4, 10, 20, QStringLiteral("Promoción 2x1")},
    {"empieza_manana_no_corre", {con(del_dia(10), [](Promo &p) { p.inicio = 1; })}, Prod::A, CUADERNOS, 4, 10, 40,
     std::nullopt},
    {"inactiva_no_cuenta", {con(de_producto(P2X1, Prod::A), [](Promo &p) { p.activo = 0; })}, Prod::A, CUADERNOS, 4,
     10, 40, std::nullopt},
    {"solo_la_primera_de_producto",
     {de_producto(P2X1, Prod::A), de_producto(PPROD, Prod::A, 50)}, Prod::A, CUADERNOS, 3, 10, 20,
     QStringLiteral("Promoción 2x1")},
    {"la_primera_de_producto_que_corre_hoy",
     {con(de_producto(P2X1, Prod::A), [](Promo &p) { p.dias = Dias::Otro; }), de_producto(PPROD, Prod::A, 50)},
     Prod::A, CUADERNOS, 3, 10, 15, QStringLiteral("Promoción producto (50%)")},
    {"el_importe_no_se_redondea", {}, Prod::A, CUADERNOS, 0.333, 15.5, 0.333 * 15.5, std::nullopt},
};
// clang-format on

// Failures name the case instead of dumping its bytes.
void PrintTo(const Caso &c, std::ostream *os)
{
    *os << c.nombre;
}

class TablaDePrecios : public ConPrecios, public ::testing::WithParamInterface<Caso>
{
};

} // namespace

TEST_P(TablaDePrecios, PrecioDelRenglon)
{
    const Caso &c = GetParam();
    const qint64 a = producto(QStringLiteral("Cuaderno rayado"), CUADERNOS, 10);
    variante(a);
    const qint64 b = producto(QStringLiteral("Cuaderno cuadriculado"), CUADERNOS, 10);
    variante(b);
    // Ninguno yields no id, both for promotions not tied to a product and for service lines.
    auto id_de = [&](Prod p) -> std::optional<qint64> {
        if (p == Prod::A)
            return a;
        if (p == Prod::B)
            return b;
        return std::nullopt;
    };
    // Stored in list order because the outcome depends on it. With a 2x1 before a 50% promotion on
    // the same product, three pieces cost 20: the first that runs today is used, although the
    // second would give 15.
    for (const Promo &p : c.promos) {
        FilaPromocion f;
        f.tipo = p.tipo;
        f.producto_id = id_de(p.producto);
        f.porcentaje = p.porcentaje;
        f.precio_especial = p.precio_especial;
        if (p.dias == Dias::Hoy)
            f.dias_semana = QString::number(hoy());
        else if (p.dias == Dias::Otro)
            f.dias_semana = QString::number(otro_dia());
        f.alcance = p.alcance;
        f.alcance_categoria = p.categoria;
        // Tests whether an offset is present, not whether it is nonzero: an end offset of 0 still
        // stores today's date, which the case expiring today relies on.
        if (p.inicio)
            f.fecha_inicio = fecha(*p.inicio);
        if (p.fin)
            f.fecha_fin = fecha(*p.fin);
        f.activo = p.activo;
        promocion(f);
    }

    Registro linea = Registro::object();
    const auto producto_id = id_de(c.linea);
    // A service line carries the key with an explicit null; a later test covers the key being
    // absent altogether.
    linea["producto_id"] = producto_id ? Registro(*producto_id) : Registro(nullptr);
    // A null category leaves the key out, and category promotions must then not match. The match
    // is also exact: "cuadernos" does not get the promotion for "Cuadernos".
    if (!c.categoria.isNull())
        linea["categoria"] = a_std(c.categoria);
    linea["cantidad"] = c.cantidad;
    linea["precio_unitario"] = c.precio;
    if (c.de_paquete)
        linea["precio_de_paquete"] = true;

    const SubtotalDeLinea r = db->subtotal_de_renglon(linea, c.descuento);
    // Compares within a few units in the last place, tight enough to catch rounding inside the
    // pricer. The next check confirms that both values also land on the same cents.
    EXPECT_DOUBLE_EQ(r.subtotal, c.esperado);
    EXPECT_EQ(redondear2(r.subtotal), redondear2(c.esperado));
    EXPECT_EQ(r.etiqueta, c.etiqueta);
}

// The case name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Casos, TablaDePrecios, ::testing::ValuesIn(CASOS),
                         [](const ::testing::TestParamInfo<Caso> &info) {
                             return std::string(info.param.nombre);
                         });

class Precios : public ConPrecios
{
};

TEST_F(Precios, RenglonSinProductoNiCategoriaEnElRegistro)
{
    // A line built without the optional keys is priced like a service line.
    promocion({QStringLiteral("PORCENTAJE_DIA"), std::nullopt, 50.0});
    // With the 50% promotion stored for every day, an 11.0 result shows it was not applied;
    // otherwise the line would cost 5.5.
    Registro linea = Registro::object();
    linea["cantidad"] = 2;
    linea["precio_unitario"] = 5.5;
    const auto r = db->subtotal_de_renglon(linea);
    EXPECT_DOUBLE_EQ(r.subtotal, 11.0);
    EXPECT_FALSE(r.etiqueta);
}

TEST_F(Precios, CalcularSubtotalLineaDirecto)
{
    const qint64 a = producto(QStringLiteral("Regla"), QStringLiteral("Geometría"), 12);
    // Filled by position: type, product, percentage, special price, weekdays, scope, category. Two
    // at 12 make 24, and 20% off leaves 19.2.
    promocion({QStringLiteral("PORCENTAJE_DIA"), std::nullopt, 20.0, std::nullopt, QString(),
               QStringLiteral("CATEGORIA"), QStringLiteral("Geometría")});
    const auto r = db->calcular_subtotal_linea(a, QStringLiteral("Geometría"), 2, 12);
    EXPECT_DOUBLE_EQ(r.subtotal, 19.2);
    EXPECT_EQ(r.etiqueta, QStringLiteral("Promoción del día (20%)"));
}

namespace {
// Walks the connection's list of prepared statements, starting from null to get the first.
// Statements kept for reuse are counted until they are finalised, so a growing count reveals
// repeated preparation.
int contar_sentencias(sqlite3 *db)
{
    int n = 0;
    for (sqlite3_stmt *s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        ++n;
    return n;
}

// Shared by both traced stretches and never reset by the callback.
int pasos = 0;
// With the STMT mask, SQLite calls this when a prepared statement starts running, not once per
// row, so the counter measures executions.
int al_correr(unsigned, void *, void *, void *)
{
    ++pasos;
    return 0;
}
} // namespace

TEST_F(Precios, PreparaUnaVezYNoConsultaPorPromocion)
{
    QList<qint64> productos;
    // Each product gets its own 2x1, so the ten lines cannot share one promotion result.
    for (int i = 0; i < 10; ++i) {
        productos << producto(QStringLiteral("Art %1").arg(i), CUADERNOS, 10);
        promocion({QStringLiteral("2X1"), productos.last()});
    }
    // Spreads twenty day promotions over weekday numbers 0 to 6, so two or three are in force
    // whatever today is. A query per promotion would push the count above one per line.
    for (int i = 0; i < 20; ++i)
        promocion({QStringLiteral("PORCENTAJE_DIA"), std::nullopt, 10.0, std::nullopt,
                   QString::number(i % 7)});

    // Warm-up call: it lets the pricer prepare its statement before the baseline is taken. Without
    // it, the first preparation would show up as growth in the final comparison.
    db->calcular_subtotal_linea(productos[0], CUADERNOS, 3, 10);
    sqlite3 *h = db->conn->handle();
    const int preparadas = contar_sentencias(h);

    pasos = 0;
    sqlite3_trace_v2(h, SQLITE_TRACE_STMT, al_correr, nullptr);
    for (qint64 p : productos)
        db->calcular_subtotal_linea(p, CUADERNOS, 3, 10);
    // A zero mask turns tracing off, so later work on the connection does not reach the counter.
    sqlite3_trace_v2(h, 0, nullptr, nullptr);

    // One statement per line (its product's promotions and the day promotions), prepared once.
    EXPECT_EQ(pasos, productos.size());
    EXPECT_EQ(contar_sentencias(h), preparadas);

    // A line without product asks nothing of the database.
    pasos = 0;
    sqlite3_trace_v2(h, SQLITE_TRACE_STMT, al_correr, nullptr);
    // Passes a 10% customer discount too, showing that applying it needs no query either.
    db->calcular_subtotal_linea(std::nullopt, QString(), 3, 10, 10);
    sqlite3_trace_v2(h, 0, nullptr, nullptr);
    EXPECT_EQ(pasos, 0);
}

namespace {
// Builds a row in memory, without a database. Values are matched to columns by position, so both
// lists must have the same order and length.
Fila fila_de(const QStringList &columnas, const QList<QVariant> &valores)
{
    return Fila(std::make_shared<QStringList>(columnas), valores);
}
// Fixed month so the weekdays are known: 3 October 2026 is a Saturday, the 5th a Monday and the
// 8th a Thursday. Noon keeps the moment well away from either edge of the day.
QDateTime el_dia(int d)
{
    return QDateTime(QDate(2026, 10, d), QTime(12, 0));
}
} // namespace

// Both date limits are inclusive, and weekdays count from Monday as 0. When weekdays and dates are
// both given, both must hold: with day 3 and the range 1 to 8 October, Thursday the 8th runs, but
// Wednesday the 7th does not, although it is inside the range.
TEST(CorreHoy, DiasYFechas)
{
    const QStringList cols{QStringLiteral("dias_semana"), QStringLiteral("fecha_inicio"),
                           QStringLiteral("fecha_fin")};
    struct C
    {
        QString dias, inicio, fin;
        int dia;
        bool corre;
    };
    const C casos[] = {
        {QStringLiteral("5,6"), {}, {}, 3, true},  // sábado
        {QStringLiteral("5,6"), {}, {}, 4, true},  // domingo
        {QStringLiteral("5,6"), {}, {}, 5, false}, // lunes
        {QStringLiteral("0"), {}, {}, 5, true},    // el lunes es 0
        {QStringLiteral(""), {}, {}, 7, true},     // vacío = todos los días
        {{}, {}, QStringLiteral("2026-10-08"), 8, true},
        {{}, {}, QStringLiteral("2026-10-08"), 9, false},
        {{}, QStringLiteral("2026-10-05"), {}, 4, false},
        {{}, QStringLiteral("2026-10-05"), {}, 5, true},
        {QStringLiteral("3"), QStringLiteral("2026-10-01"), QStringLiteral("2026-10-08"), 8, true},
        {QStringLiteral("3"), QStringLiteral("2026-10-01"), QStringLiteral("2026-10-08"), 7, false},
    };
    for (const C &c : casos) {
        SCOPED_TRACE(
            QStringLiteral("%1|%2|%3 el %4").arg(c.dias, c.inicio, c.fin).arg(c.dia).toStdString());
        // A null string becomes a null value, standing for an unset column; other strings pass
        // through as text.
        const Fila f = fila_de(cols, {c.dias.isNull() ? QVariant() : QVariant(c.dias),
                                      c.inicio.isNull() ? QVariant() : QVariant(c.inicio),
                                      c.fin.isNull() ? QVariant() : QVariant(c.fin)});
        EXPECT_EQ(Database::_corre_hoy(f, el_dia(c.dia)), c.corre);
    }
    // A row without those columns is not restricted by them.
    EXPECT_TRUE(Database::_corre_hoy(fila_de({QStringLiteral("tipo")}, {QStringLiteral("2X1")}),
                                     el_dia(5)));
}

// Exercises the formula on its own at a unit price of 10. Whole groups are counted and one unit
// per group is free, fractions included: 2.9 under 3x2 completes no group and costs 29, while 6
// completes two and costs 40.
TEST(SubtotalDePromocion, DivisionEnteraConFracciones)
{
    const QStringList cols{QStringLiteral("tipo"), QStringLiteral("porcentaje")};
    struct C
    {
        const char *tipo;
        double porcentaje, cantidad, esperado;
        const char *etiqueta;
    };
    // The label comes back even when nothing was saved, as with 0.5 under 2x1. Table rows expect
    // no label in that situation, so dropping it is up to the pricer that calls this formula.
    const C casos[] = {
        {"2X1", 0, 2, 10, "Promoción 2x1"},          {"2X1", 0, 3, 20, "Promoción 2x1"},
        {"2X1", 0, 0.5, 5, "Promoción 2x1"},         {"3X2", 0, 3, 20, "Promoción 3x2"},
        {"3X2", 0, 2.9, 29, "Promoción 3x2"},        {"3X2", 0, 6, 40, "Promoción 3x2"},
        {"PORCENTAJE_DIA", 15, 2, 17, "Base (15%)"},
    };
    for (const C &c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + " " + std::to_string(c.cantidad));
        // The base text is used by the percentage type, which appends its figure to give "Base
        // (15%)"; the 2x1 and 3x2 types return their own fixed labels.
        const auto r = Database::_subtotal_de_promocion(
            fila_de(cols, {QString::fromLatin1(c.tipo), c.porcentaje}), c.cantidad, 10,
            QStringLiteral("Base"));
        EXPECT_DOUBLE_EQ(r.subtotal, c.esperado);
        EXPECT_EQ(r.etiqueta, QString::fromUtf8(c.etiqueta));
    }
}
