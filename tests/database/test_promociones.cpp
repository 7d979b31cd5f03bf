// The register of promotions: weekday texts, creation rules and their refusals, the sweep of
// expired ones, the lists and deletion, each with its audit row.
#include "comun/comun_precios.h"
#include "comun/espera_del_candado.h"

#include <QElapsedTimer>

// Day numbers run from 0 to 6, and the text has one fixed form whatever the caller's order.
// Repeated days collapse and the rest are sorted, so {4, 4, 5} gives "4,5" and {6, 0, 3} gives
// "0,3,6".
TEST(DiasDePromocion, DiasATexto)
{
    EXPECT_EQ(Database::dias_a_texto(QList<int>{4, 4, 5}), QStringLiteral("4,5"));
    EXPECT_EQ(Database::dias_a_texto(QList<int>{6, 0, 3}), QStringLiteral("0,3,6"));
    // Fractions are cut off before duplicates are removed: 2.7 becomes 2, meets the other 2, and a
    // single "2" remains.
    EXPECT_EQ(Database::dias_a_texto(QList<double>{2.7, 2}), QStringLiteral("2"));
    // No days gives a null text rather than merely an empty one, which is why isNull() is tested
    // instead of isEmpty().
    EXPECT_TRUE(Database::dias_a_texto(QList<int>{}).isNull());
    // A single day outside 0 to 6 spoils the whole list: {1, 9} is refused although 1 is valid,
    // instead of being stored as "1".
    for (const QList<double> &malos : {QList<double>{7}, QList<double>{-1}, QList<double>{1, 9}})
        EXPECT_RECHAZO("Día de la semana inválido.", Database::dias_a_texto(malos));
}

// Reading is more tolerant than writing: dias_a_texto refuses a bad day, while dias_de_texto skips
// it and keeps the rest.
TEST(DiasDePromocion, DiasDeTexto)
{
    EXPECT_TRUE(Database::dias_de_texto(QString()).isEmpty());
    EXPECT_TRUE(Database::dias_de_texto(QStringLiteral("")).isEmpty());
    EXPECT_EQ(Database::dias_de_texto(QStringLiteral("0, 2,x,5")), (QList<int>{0, 2, 5}));
    // Reading trims spaces but does not sort: " 3 ,1" stays 3, 1. The ascending order comes from
    // dias_a_texto, so callers can't count on it for text written some other way.
    EXPECT_EQ(Database::dias_de_texto(QStringLiteral(" 3 ,1")), (QList<int>{3, 1}));
    // Three pieces are dropped for different reasons: -1 is out of range, the gap between the
    // commas is empty, and 4.5 is not a whole number. That leaves 2.
    EXPECT_EQ(Database::dias_de_texto(QStringLiteral("-1,2,,4.5")), (QList<int>{2}));
}

// Day 0 is Monday and day 6 is Sunday, so "4" reads as Friday. A null text, an empty one and a
// full list of seven all mean every day, and the last two names are joined with "y" instead of a
// comma.
TEST(DiasDePromocion, TextoDeDias)
{
    const std::pair<QString, QString> casos[] = {
        {QStringLiteral("5,6"), QStringLiteral("sábado y domingo")},
        {QStringLiteral("0,1,2,3,4,5,6"), QStringLiteral("todos los días")},
        {QString(), QStringLiteral("todos los días")},
        {QStringLiteral(""), QStringLiteral("todos los días")},
        {QStringLiteral("4"), QStringLiteral("viernes")},
        {QStringLiteral("0,1,2"), QStringLiteral("lunes, martes y miércoles")},
    };
    for (const auto &[dias, texto] : casos)
        EXPECT_EQ(Database::texto_de_dias(dias), texto) << dias.toStdString();
}

// The scope picks which of the two names is used. A product scope without a product name falls
// back to a generic phrase instead of printing empty quotes.
TEST(DiasDePromocion, TextoDelAlcance)
{
    EXPECT_EQ(Database::texto_alcance_promocion_dia("CATEGORIA", "Cuadernos", QString()),
              QStringLiteral("categoría 'Cuadernos'"));
    EXPECT_EQ(Database::texto_alcance_promocion_dia("PRODUCTO", QString(), "Lápiz"),
              QStringLiteral("'Lápiz'"));
    EXPECT_EQ(Database::texto_alcance_promocion_dia("PRODUCTO", QString(), QString()),
              QStringLiteral("un producto"));
    EXPECT_EQ(Database::texto_alcance_promocion_dia("TODOS", QString(), QString()),
              QStringLiteral("todos los productos"));
    EXPECT_EQ(DIAS_SEMANA.size(), 7);
    // The table has the same numbering as the stored days, Monday at 0, but its names are
    // capitalised, whereas texto_de_dias writes them in lower case.
    EXPECT_EQ(DIAS_SEMANA[2], QStringLiteral("Miércoles"));
}

// Gives each test a product that can carry promotions and another that creation must refuse. Both
// belong to the category "Cuadernos".
class Promociones : public ConPrecios
{
protected:
    void SetUp() override
    {
        // Overriding SetUp hides the base one, so it has to be called by hand before anything is
        // added to the store.
        ConPrecios::SetUp();
        cuaderno = producto(QStringLiteral("Cuaderno"), QStringLiteral("Cuadernos"), 10);
        variante(cuaderno);
        // This product has a real id, yet the creation tests expect it to be refused as if it did
        // not exist. The final 0 is what sets it apart from an ordinary product.
        baja = producto(QStringLiteral("Descontinuado"), QStringLiteral("Cuadernos"), 10, 0,
                        "pieza", 0);
    }
    // Fits only tests in which no promotion has been created successfully, since it expects both
    // tables to be completely empty. It also relies on SetUp leaving no audit rows.
    void sin_escrituras()
    {
        EXPECT_EQ(contar("promociones"), 0);
        EXPECT_EQ(contar("auditoria"), 0);
    }
    // The row is taken by value, so the caller's copy keeps its own days and can serve as the base
    // for several promotions.
    static FilaPromocion con_dias(FilaPromocion f, const QString &dias)
    {
        f.dias_semana = dias;
        return f;
    }
    qint64 cuaderno = 0;
    qint64 baja = 0;
};

// None of these calls may write, so they can share one store, and a single check at the end covers
// all of them.
TEST_F(Promociones, RechazosAlCrearPromocionDeProducto)
{
    // The accepted percentages are spelled out inside the message. A change to that set alters
    // this text, and the test for day discounts repeats it.
    const QString pct = QStringLiteral("El porcentaje debe ser 10, 15, 20, 25, 30, 40, 50, 60.");
    // This kind is valid for day discounts but not here. The next check shows that kinds are
    // case-sensitive: "2x1" is refused where "2X1" is accepted.
    EXPECT_RECHAZO("Tipo de promoción inválido.",
                   db->agregar_promocion_producto(cuaderno, "PORCENTAJE_DIA"));
    EXPECT_RECHAZO("Tipo de promoción inválido.", db->agregar_promocion_producto(cuaderno, "2x1"));
    EXPECT_RECHAZO("Escribe el precio nuevo.",
                   db->agregar_promocion_producto(cuaderno, "PRECIO_ESPECIAL"));
    // The four empty arguments skip percentage, duration, user and days to reach the price. Text
    // that is not a number counts as no price at all, while a numeric 0.0 gets its own message
    // below.
    EXPECT_RECHAZO("Escribe el precio nuevo.",
                   db->agregar_promocion_producto(cuaderno, "PRECIO_ESPECIAL", {}, {}, {}, {},
                                                  QStringLiteral("ocho")));
    EXPECT_RECHAZO(
        "El precio nuevo tiene que ser mayor que cero.",
        db->agregar_promocion_producto(cuaderno, "PRECIO_ESPECIAL", {}, {}, {}, {}, 0.0));
    EXPECT_RECHAZO(pct, db->agregar_promocion_producto(cuaderno, "PORCENTAJE_PRODUCTO"));
    // The percentage must match an allowed value exactly. 12.5 lies between 10 and 15 and is
    // neither rounded nor accepted.
    EXPECT_RECHAZO(pct, db->agregar_promocion_producto(cuaderno, "PORCENTAJE_PRODUCTO", 12.5));
    EXPECT_RECHAZO("Duración de promoción inválida.",
                   db->agregar_promocion_producto(cuaderno, "2X1", {}, 5));
    EXPECT_RECHAZO("Día de la semana inválido.",
                   db->agregar_promocion_producto(cuaderno, "2X1", {}, {}, {}, QList<int>{1, 7}));
    // A withdrawn product and an id that was never used give the same message.
    EXPECT_RECHAZO("El producto seleccionado no existe.",
                   db->agregar_promocion_producto(baja, "2X1"));
    EXPECT_RECHAZO("El producto seleccionado no existe.",
                   db->agregar_promocion_producto(9999, "2X1"));
    sin_escrituras();
}

TEST_F(Promociones, UnaPromocionDeProductoPorDia)
{
    // Every day, then anything: refused; Monday and Tuesday coexist; Monday+Wednesday clashes.
    db->agregar_promocion_producto(cuaderno, "2X1");
    // The existing 2X1 has no days and so covers all seven, Monday included. Since one side has no
    // list, the message does not mention particular days.
    EXPECT_RECHAZO("Ese producto ya tiene una promoción activa.",
                   db->agregar_promocion_producto(cuaderno, "3X2", {}, {}, {}, QList<int>{0}));

    const qint64 otro = producto(QStringLiteral("Lápiz"), QStringLiteral("Escritura"), 5);
    db->agregar_promocion_producto(otro, "2X1", {}, {}, {}, QList<int>{0});
    db->agregar_promocion_producto(otro, "PORCENTAJE_PRODUCTO", 20, {}, {}, QList<int>{1});
    // Both sides have day lists here. {0, 2} shares Monday with the 2X1, and one shared day is
    // enough to refuse it; Wednesday alone would have been free.
    EXPECT_RECHAZO("Ese producto ya tiene una promoción activa esos días.",
                   db->agregar_promocion_producto(otro, "3X2", {}, {}, {}, QList<int>{0, 2}));
    // A new promotion without days covers the whole week, so it meets both the Monday and the
    // Tuesday one.
    EXPECT_RECHAZO("Ese producto ya tiene una promoción activa.",
                   db->agregar_promocion_producto(otro, "3X2"));
    // One promotion for the first product and two for the second. The refused calls added neither
    // a row nor an audit entry.
    EXPECT_EQ(contar("promociones"), 3);
    EXPECT_EQ(auditoria("AGREGAR_PROMOCION").size(), 3);
}

// A product's own promotion is compared with others of its sort, not with a day discount that
// happens to point at the same product, even when both run every day.
TEST_F(Promociones, UnDescuentoDelDiaNoChocaConLaDeProducto)
{
    const qint64 del_dia = db->agregar_promocion_dia(10, {}, "PRODUCTO", QString(), "ana", {}, cuaderno);
    // Declared outside the macro because ASSERT_NO_THROW runs its statement in a block of its own,
    // and the id is needed afterwards.
    qint64 de_producto = 0;
    ASSERT_NO_THROW(de_producto = db->agregar_promocion_producto(cuaderno, "2X1"));
    // Both stand, switched on: the product's own was not stored off to dodge the clash.
    for (const qint64 id : {del_dia, de_producto})
        EXPECT_EQ(db->conn->escalar("SELECT activo FROM promociones WHERE id = ?", {id}).toInt(), 1) << id;
    EXPECT_EQ(db->conn->escalar("SELECT tipo FROM promociones WHERE id = ?", {de_producto}).toString(), "2X1");
}

// The old row ended yesterday but is still switched on, and as an every-day promotion it would
// block the new one. Creation succeeds because expired rows are switched off before the
// comparison.
TEST_F(Promociones, LaVencidaSeApagaAntesDeComparar)
{
    FilaPromocion vieja{QStringLiteral("2X1"), cuaderno};
    vieja.fecha_fin = fecha(-1);
    const qint64 id_vieja = promocion(vieja);
    qint64 nueva = 0;
    ASSERT_NO_THROW(nueva = db->agregar_promocion_producto(cuaderno, "3X2"));
    EXPECT_EQ(db->conn->escalar("SELECT activo FROM promociones WHERE id = ?", {id_vieja}).toInt(),
              0);
    EXPECT_EQ(db->conn->escalar("SELECT activo FROM promociones WHERE id = ?", {nueva}).toInt(), 1);
}

TEST_F(Promociones, FilaYDetalleDePromocionDeProducto)
{
    struct C
    {
        QString tipo;
        std::optional<double> porcentaje;
        std::optional<int> duracion;
        std::optional<QList<int>> dias;
        QVariant precio;
        QString detalle;
    };
    // Worked out once so that the stored end date and the audit text are compared with the same
    // day.
    const QString vence = fecha(7);
    // All four rows are for one product and stay active together, so their days must not overlap:
    // Monday and Tuesday, Wednesday, Thursday, Friday. A new case needs a free day or it will be
    // refused. The price case also passes a percentage of 50, which must be dropped, and gives its
    // price as text, "1234.5", which the detail shows as $1,234.50.
    const C casos[] = {
        {"2X1",
         {},
         7,
         QList<int>{1, 0, 1},
         {},
         QStringLiteral("Promoción 2X1 en 'Cuaderno', vence %1, lunes y martes").arg(vence)},
        {"PORCENTAJE_PRODUCTO",
         20,
         {},
         QList<int>{2},
         {},
         QStringLiteral("Promoción 20% en 'Cuaderno', miércoles")},
        {"PRECIO_ESPECIAL", 50, 7, QList<int>{3}, QStringLiteral("1234.5"),
         QStringLiteral("Promoción precio $1,234.50 en 'Cuaderno', vence %1, jueves").arg(vence)},
        {"3X2", {}, {}, QList<int>{4}, 9.0, QStringLiteral("Promoción 3X2 en 'Cuaderno', viernes")},
    };
    for (const C &c : casos) {
        SCOPED_TRACE(c.tipo.toStdString());
        const qint64 id = db->agregar_promocion_producto(cuaderno, c.tipo, c.porcentaje, c.duracion,
                                                         "ana", c.dias, c.precio);
        const auto f = db->conn->uno("SELECT * FROM promociones WHERE id = ?", {id});
        ASSERT_TRUE(f);
        EXPECT_EQ(f->texto("nombre_producto"), QStringLiteral("Cuaderno"));
        EXPECT_EQ(f->entero("producto_id"), cuaderno);
        EXPECT_EQ(f->texto("alcance"), QStringLiteral("TODOS"));
        EXPECT_EQ(f->entero("activo"), 1);
        // Only the percentage kind keeps a percentage, only the price change a price.
        EXPECT_EQ(f->es_nulo("porcentaje"), c.tipo != "PORCENTAJE_PRODUCTO");
        EXPECT_EQ(f->es_nulo("precio_especial"), c.tipo != "PRECIO_ESPECIAL");
        // Without a duration there is no end date. QString() compares equal to an empty text, so
        // this accepts either form.
        EXPECT_EQ(f->texto("fecha_fin"), c.duracion ? vence : QString());
        const auto a = db->conn->uno(
            "SELECT * FROM auditoria WHERE entidad_id = ? AND accion = 'AGREGAR_PROMOCION'", {id});
        ASSERT_TRUE(a);
        EXPECT_EQ(a->texto("detalle"), c.detalle);
        EXPECT_EQ(a->texto("entidad"), QStringLiteral("promocion"));
        EXPECT_EQ(a->texto("empleado_usuario"), QStringLiteral("ana"));
    }
    // The lowest id belongs to the 2X1 case, created with {1, 0, 1}. The stored "0,1" shows that
    // days are sorted and stripped of repeats on the way in.
    EXPECT_EQ(
        db->conn->escalar("SELECT dias_semana FROM promociones ORDER BY id LIMIT 1").toString(),
        QStringLiteral("0,1"));
    // The price arrived as text but must be stored as a number with its cents intact.
    EXPECT_DOUBLE_EQ(
        db->conn->escalar("SELECT precio_especial FROM promociones WHERE tipo = 'PRECIO_ESPECIAL'")
            .toDouble(),
        1234.5);
}

// Follows the same plan as the product version: every call must fail before writing, and one check
// at the end covers them all.
TEST_F(Promociones, RechazosAlCrearPromocionDelDia)
{
    const QString pct = QStringLiteral("El porcentaje debe ser 10, 15, 20, 25, 30, 40, 50, 60.");
    EXPECT_RECHAZO("Alcance de descuento inválido.", db->agregar_promocion_dia(10, {}, "TODAS"));
    EXPECT_RECHAZO("Tipo de promoción inválido.",
                   db->agregar_promocion_dia(10, {}, "TODOS", {}, {}, {}, {}, {}, "X"));
    // The ninth argument is the kind. A 2X1 or 3X2 created here needs a category: the whole shop
    // is refused, and so is a single product in the next check. For one product,
    // agregar_promocion_producto is the way in.
    EXPECT_RECHAZO("Un 2x1 va sobre una categoría o sobre un producto, no sobre todo el negocio.",
                   db->agregar_promocion_dia({}, {}, "TODOS", {}, {}, {}, {}, {}, "2X1"));
    EXPECT_RECHAZO("Un 3x2 va sobre una categoría o sobre un producto, no sobre todo el negocio.",
                   db->agregar_promocion_dia({}, {}, "PRODUCTO", {}, {}, {}, cuaderno, {}, "3X2"));
    EXPECT_RECHAZO(pct, db->agregar_promocion_dia(35));
    EXPECT_RECHAZO(pct, db->agregar_promocion_dia({}));
    EXPECT_RECHAZO("Duración de promoción inválida.",
                   db->agregar_promocion_dia(10, {}, "TODOS", {}, {}, {}, {}, 10));
    // The single day and the list of days arrive as separate arguments, and each has its own range
    // check.
    EXPECT_RECHAZO("Día de la semana inválido.", db->agregar_promocion_dia(10, 7));
    EXPECT_RECHAZO("Día de la semana inválido.",
                   db->agregar_promocion_dia(10, {}, "TODOS", {}, {}, QList<int>{8}));
    EXPECT_RECHAZO("Elige una categoría para este descuento.",
                   db->agregar_promocion_dia(10, {}, "CATEGORIA"));
    // A category made of spaces counts as missing.
    EXPECT_RECHAZO("Elige una categoría para este descuento.",
                   db->agregar_promocion_dia(10, {}, "CATEGORIA", "  "));
    EXPECT_RECHAZO("Elige un producto para este descuento.",
                   db->agregar_promocion_dia(10, {}, "PRODUCTO"));
    // A withdrawn product is refused here just as it is for a product promotion.
    EXPECT_RECHAZO("El producto seleccionado no existe.",
                   db->agregar_promocion_dia(10, {}, "PRODUCTO", {}, {}, {}, baja));
    sin_escrituras();
}

TEST_F(Promociones, FilaYDetalleDePromocionDelDia)
{
    // The members down to tipo are the arguments passed to the call; the others are what the rows
    // must then contain.
    struct C
    {
        std::optional<double> porcentaje;
        std::optional<int> dia;
        QString alcance, categoria;
        std::optional<QList<int>> dias;
        std::optional<qint64> producto;
        std::optional<int> duracion;
        QString tipo;
        // what is stored and written
        QString dias_guardados, categoria_guardada;
        bool con_producto;
        QString detalle;
    };
    const C casos[] = {
        {15,
         {},
         "TODOS",
         "Cuadernos",
         {},
         cuaderno,
         {},
         "PORCENTAJE_DIA",
         QString(),
         QString(),
         false,
         "Descuento 15% (todos los días) en todos los productos"},
        {{},
         4,
         "CATEGORIA",
         "Cuadernos",
         {},
         cuaderno,
         30,
         "2X1",
         "4",
         "Cuadernos",
         false,
         "Descuento 2x1 (viernes) en categoría 'Cuadernos', vence " + fecha(30)},
        {10,
         4,
         "PRODUCTO",
         "Cuadernos",
         QList<int>{1, 0},
         cuaderno,
         {},
         "PORCENTAJE_DIA",
         "0,1",
         QString(),
         true,
         "Descuento 10% (lunes y martes) en 'Cuaderno'"},
        // An empty list of days wins over the single old day: every day.
        {50,
         2,
         "TODOS",
         QString(),
         QList<int>{},
         {},
         3,
         "PORCENTAJE_DIA",
         QString(),
         QString(),
         false,
         "Descuento 50% (todos los días) en todos los productos, vence " + fecha(3)},
    };
    for (const C &c : casos) {
        SCOPED_TRACE(c.detalle.toStdString());
        const qint64 id = db->agregar_promocion_dia(c.porcentaje, c.dia, c.alcance, c.categoria,
                                                    "luis", c.dias, c.producto, c.duracion, c.tipo);
        const auto f = db->conn->uno("SELECT * FROM promociones WHERE id = ?", {id});
        ASSERT_TRUE(f);
        EXPECT_EQ(f->texto("tipo"), c.tipo);
        EXPECT_EQ(f->texto("alcance"), c.alcance);
        // A single day also ends up here as a list of one: the category case passes day 4 without
        // a list and gets "4".
        EXPECT_EQ(f->texto("dias_semana"), c.dias_guardados);
        EXPECT_EQ(f->texto("alcance_categoria"), c.categoria_guardada);
        EXPECT_EQ(f->es_nulo("producto_id"), !c.con_producto);
        EXPECT_EQ(f->texto("nombre_producto"),
                  c.con_producto ? QStringLiteral("Cuaderno") : QString());
        EXPECT_EQ(f->es_nulo("porcentaje"), c.tipo != "PORCENTAJE_DIA");
        // The single day is stored only when no list of days was given.
        EXPECT_EQ(f->es_nulo("dia_semana"), !c.dia || c.dias.has_value());
        // Looking up by id alone is enough because these creations are the only source of audit
        // rows in this test.
        const auto a = db->conn->uno("SELECT detalle FROM auditoria WHERE entidad_id = ?", {id});
        ASSERT_TRUE(a);
        EXPECT_EQ(a->texto("detalle"), c.detalle);
    }
}

// The audit text depends on the promotion deleted: a day percentage shows its value and days, a
// product promotion its product, and a category one its kind without the category's name.
TEST_F(Promociones, EliminarEscribeQueSeQuito)
{
    const qint64 dia = db->agregar_promocion_dia(15, {}, "TODOS", {}, {}, QList<int>{5, 6});
    const qint64 prod = db->agregar_promocion_producto(cuaderno, "2X1");
    const qint64 cat =
        db->agregar_promocion_dia({}, {}, "CATEGORIA", "Cuadernos", {}, {}, {}, {}, "3X2");
    // The name stored in this row differs from the product's current one. The expected text uses
    // the stored name, so it must come from the promotion itself. The row is also switched off,
    // which does not prevent deletion.
    FilaPromocion apagada{QStringLiteral("2X1"), cuaderno};
    apagada.activo = 0;
    apagada.nombre_producto = QStringLiteral("Cuaderno viejo");
    const qint64 vieja = promocion(apagada);
    const std::pair<qint64, QString> casos[] = {
        {dia, QStringLiteral("Quitó descuento 15% (sábado y domingo)")},
        {prod, QStringLiteral("Quitó promoción de 'Cuaderno'")},
        {cat, QStringLiteral("Quitó promoción 3x2 en la categoría")},
        {vieja, QStringLiteral("Quitó promoción de 'Cuaderno viejo'")},
    };
    for (const auto &[id, detalle] : casos) {
        db->eliminar_promocion(id, "ana");
        // Deletion removes the row itself, unlike expiry, which just switches it off. The audit
        // text therefore has to be built from data read before the row goes.
        EXPECT_FALSE(db->conn->uno("SELECT id FROM promociones WHERE id = ?", {id}));
        const Filas a = auditoria("ELIMINAR_PROMOCION");
        ASSERT_FALSE(a.isEmpty());
        EXPECT_EQ(a.last().texto("detalle"), detalle);
        EXPECT_EQ(a.last().entero("entidad_id"), id);
    }
    EXPECT_EQ(contar("promociones"), 0);
}

// An unknown id is not an error. The request is still recorded, with the id in place of a
// description, and other promotions are untouched.
TEST_F(Promociones, EliminarUnaQueNoExisteSoloDejaAuditoria)
{
    db->agregar_promocion_producto(cuaderno, "2X1");
    db->eliminar_promocion(999, "ana");
    EXPECT_EQ(contar("promociones"), 1);
    const Filas a = auditoria("ELIMINAR_PROMOCION");
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].texto("detalle"), QStringLiteral("Quitó promoción (id 999)"));
    EXPECT_EQ(a[0].entero("entidad_id"), 999);
}

// The rows are added in a different order from the expected one, so sorting by id would fail.
// Several overlap on the same product, which the promocion() helper allows and
// agregar_promocion_producto would refuse.
TEST_F(Promociones, ListasBarrenLasVencidasYOrdenan)
{
    FilaPromocion f{QStringLiteral("PORCENTAJE_DIA"), {}, 10.0};
    const qint64 dia_hoy = promocion(con_dias(f, QString::number(hoy())));
    const qint64 dia_otro = promocion(con_dias(f, QString::number(otro_dia())));
    FilaPromocion v{QStringLiteral("2X1"), cuaderno};
    v.fecha_fin = fecha(-1);
    const qint64 vencida = promocion(v);
    // The same variable is reused with an end date of today, which still counts as valid, next to
    // the row that ended yesterday.
    v.fecha_fin = fecha(0);
    const qint64 vence_hoy = promocion(v);
    FilaPromocion futura{QStringLiteral("3X2"), cuaderno};
    futura.fecha_inicio = fecha(2);
    const qint64 empieza = promocion(futura);
    FilaPromocion apagada{QStringLiteral("2X1"), cuaderno};
    apagada.activo = 0;
    // The id is not kept because this row must not appear in either list.
    promocion(apagada);

    auto ids = [](const Filas &filas) {
        QList<qint64> r;
        for (const Fila &x : filas)
            r << x.entero("id");
        return r;
    };
    // The 2X1 and the 3X2 come before both day discounts although they were added later.
    // Promotions for another weekday or with a future start are listed too, since this list is not
    // limited to today.
    EXPECT_EQ(ids(db->listar_promociones()),
              (QList<qint64>{vence_hoy, empieza, dia_hoy, dia_otro}));
    // Nobody asked for a sweep; the listing above did it.
    EXPECT_EQ(db->conn->escalar("SELECT activo FROM promociones WHERE id = ?", {vencida}).toInt(),
              0);
    // The list for today also drops the promotion that starts in two days and the one for another
    // weekday.
    EXPECT_EQ(ids(db->promociones_activas_hoy()), (QList<qint64>{vence_hoy, dia_hoy}));
    // The lists have already swept, so an explicit sweep finds nothing left to switch off.
    EXPECT_EQ(db->desactivar_promociones_vencidas(), 0);
}

// The end date is inclusive. The promotion still runs at 23:59 on day 7 and stops at 00:01 on day
// 8. The moment is passed to _corre_hoy, so the test need not wait for the clock.
TEST_F(Promociones, UnaDuracionDeSieteDiasCorreHastaElSeptimo)
{
    const qint64 id = db->agregar_promocion_producto(cuaderno, "2X1", {}, 7);
    const auto f = db->conn->uno("SELECT * FROM promociones WHERE id = ?", {id});
    ASSERT_TRUE(f);
    EXPECT_EQ(f->texto("fecha_fin"), fecha(7));
    const QDate hoy_fecha = QDate::currentDate();
    EXPECT_TRUE(Database::_corre_hoy(*f, QDateTime(hoy_fecha, QTime(9, 0))));
    EXPECT_TRUE(Database::_corre_hoy(*f, QDateTime(hoy_fecha.addDays(7), QTime(23, 59))));
    EXPECT_FALSE(Database::_corre_hoy(*f, QDateTime(hoy_fecha.addDays(8), QTime(0, 1))));
}

TEST_F(Promociones, ListarSinVencidasNoPideElCandado)
{
    // Another connection (the tablet's server) holds the write lock.
    db->conn->ejecutar_script("PRAGMA busy_timeout = 200");
    db->agregar_promocion_producto(cuaderno, "2X1");
    Conexion otra(ruta);
    // BEGIN IMMEDIATE takes SQLite's single write lock without changing anything. Other
    // connections can still read, so a listing that writes nothing has no reason to wait.
    otra.ejecutar_script("BEGIN IMMEDIATE");
    {
        EsperaDelCandado nunca(*db->conn, false);
        EXPECT_EQ(db->listar_promociones().size(), 1);
        EXPECT_EQ(db->promociones_activas_hoy().size(), 1);
        EXPECT_FALSE(nunca.esperando());
    }
    // A connection has one busy handler at a time, and setting busy_timeout installs SQLite's own.
    // The blocked call further down then gives up after 200 ms.
    db->conn->ejecutar_script("PRAGMA busy_timeout = 200");

    // With one to switch off the sweep must write, and waits for the lock.
    otra.rollback();
    FilaPromocion v{QStringLiteral("3X2"), cuaderno};
    v.fecha_fin = fecha(-3);
    promocion(v);
    // The lock is taken again only after the expired row is in, because adding that row needs the
    // lock as well.
    otra.ejecutar_script("BEGIN IMMEDIATE");
    try {
        db->listar_promociones();
        ADD_FAILURE() << "el barrido no esperó el candado";
    } catch (const ErrorBaseDatos &e) {
        EXPECT_TRUE(e.es_bloqueo());
    }
    // A sweep that fails on the lock must not leave a transaction open, or later work on this
    // connection would fall inside it.
    EXPECT_FALSE(db->conn->en_transaccion());
    otra.rollback();
    // Once the lock is free the same call succeeds: the 3X2 that ended three days ago is switched
    // off and the 2X1 remains.
    EXPECT_EQ(db->listar_promociones().size(), 1);
}

// Creation must fail with a lock error while another connection holds the write lock, and leave
// nothing behind. The short timeout keeps the wait brief.
TEST_F(Promociones, LaComparacionTomaElCandadoAntesDeLeer)
{
    db->conn->ejecutar_script("PRAGMA busy_timeout = 100");
    Conexion otra(ruta);
    otra.ejecutar_script("BEGIN IMMEDIATE");
    try {
        db->agregar_promocion_producto(cuaderno, "2X1");
        ADD_FAILURE() << "se creó sin el candado";
    } catch (const ErrorBaseDatos &e) {
        EXPECT_TRUE(e.es_bloqueo());
    }
    EXPECT_FALSE(db->conn->en_transaccion());
    otra.rollback();
    sin_escrituras();
}

TEST_F(Promociones, NadieCuelaOtraPromocionEntreLaRevisionYElAlta)
{
    // The tablet's connection tries to add a clashing promotion while the check runs.
    Conexion tableta(ruta);
    bool bloqueada = false;
    // The intruder is tied to the text of the query that reads the existing days. If that query is
    // reworded, entro() below fails, which means this text needs updating rather than that the
    // locking broke.
    Intruso intruso(db->conn->handle(), QStringLiteral("SELECT dias_semana FROM promociones"), [&] {
        try {
            tableta.ejecutar(
                "INSERT INTO promociones (tipo, producto_id, activo) VALUES ('3X2', ?, 1)",
                {cuaderno});
            tableta.commit();
        } catch (const ErrorBaseDatos &e) {
            // Stays false if the insert goes through or fails for some reason other than the lock,
            // so the test accepts nothing but a real block.
            bloqueada = e.es_bloqueo();
            tableta.rollback();
        }
    });
    db->agregar_promocion_producto(cuaderno, "2X1");
    EXPECT_TRUE(intruso.entro());
    EXPECT_TRUE(bloqueada);
    EXPECT_EQ(contar("promociones"), 1);
}

// A promotion and its audit row stand or fall together. When the audit row cannot be written,
// creating and deleting must both be undone.
TEST_F(Promociones, SinSuAuditoriaNoQuedaNada)
{
    const qint64 existente = db->agregar_promocion_producto(cuaderno, "2X1");
    // Comes after the first creation, so there is a complete promotion whose deletion can then be
    // attempted.
    auditoria_imposible();
    const qint64 otro = producto(QStringLiteral("Lápiz"), QStringLiteral("Escritura"), 5);
    EXPECT_THROW(db->agregar_promocion_producto(otro, "3X2"), ErrorBaseDatos);
    EXPECT_THROW(db->agregar_promocion_dia(10), ErrorBaseDatos);
    EXPECT_THROW(db->eliminar_promocion(existente), ErrorBaseDatos);
    EXPECT_FALSE(db->conn->en_transaccion());
    EXPECT_EQ(contar("promociones"), 1);
    // The one audit row belongs to the first creation; none of the three failed calls added
    // another.
    EXPECT_EQ(contar("auditoria"), 1);
}

// A list of days given beside the single day wins, and the next opening leaves the row alone.
TEST_F(Promociones, LaListaDeDiasDadaNoDejaUnDiaSueltoParaLaMigracion)
{
    struct Caso
    {
        std::optional<QList<int>> dias;
        QString guardado;
    };
    const Caso casos[] = {{QList<int>{}, QString()}, {QList<int>{1, 3}, QStringLiteral("1,3")}};
    for (const Caso &c : casos) {
        const qint64 id = db->agregar_promocion_dia(10, 4, "TODOS", {}, "ana", c.dias);
        // Taken before reopening, so that any audit row added by the opening itself would show up
        // in the comparison below.
        const qint64 auditorias = contar("auditoria");
        // The old object is destroyed before a new one opens the same file, which makes this a
        // true close and reopen.
        db.reset();
        db = std::make_unique<Database>(ruta);
        const Fila p = *db->conn->uno("SELECT * FROM promociones WHERE id = ?", {id});
        EXPECT_TRUE(p.es_nulo("dia_semana"));
        EXPECT_EQ(p.texto("dias_semana"), c.guardado);
        EXPECT_EQ(contar("auditoria"), auditorias);
    }
    // The single day alone is still a one-day promotion.
    const qint64 id = db->agregar_promocion_dia(10, 4);
    EXPECT_EQ(db->conn->escalar("SELECT dias_semana FROM promociones WHERE id = ?", {id}),
              QVariant(QStringLiteral("4")));
}

// The days come back as stored text, not as a list. An id without a row gives an empty text
// instead of an error.
TEST_F(Promociones, LosDiasDeUnaPromocionSeLeenDeLaTienda)
{
    const qint64 id =
        db->agregar_promocion_dia(10, {}, "TODOS", QString(), "ana", QList<int>{1, 3});
    EXPECT_EQ(db->dias_de_promocion(id), "1,3");
    EXPECT_EQ(db->dias_de_promocion(id + 100), "");
}
