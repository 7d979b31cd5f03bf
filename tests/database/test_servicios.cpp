// Services with a price of one and volume prices: validation of the ranges, the price for a
// quantity, editing with and without ranges, deactivation.
#include "comun/comun_precios.h"

namespace {
// Gives the braced pairs their type. A start or a price may be a number, text or a null QVariant,
// so the tests can pass what a form could send before it is checked.
QList<RangoDado> rangos(std::initializer_list<RangoDado> r)
{
    return QList<RangoDado>(r);
}
} // namespace

TEST(RangosDeVolumen, ValidaYOrdena)
{
    // Given out of order and returned ascending by start. The falling-price check has to follow
    // the sorted order: in the order given, 1.0 would come after 0.8 and look like a rise. The
    // expected list has its own parentheses because the preprocessor splits macro arguments at
    // commas inside braces.
    EXPECT_EQ(Database::_rangos_de_volumen(1.5, rangos({{100, 0.8}, {50, 1.0}})),
              (RangosDeVolumen{{50, 1.0}, {100, 0.8}}));
    // Read from text, price kept to four decimals, an equal price accepted.
    EXPECT_EQ(Database::_rangos_de_volumen(
                  1.5, rangos({{QStringLiteral("20"), QStringLiteral("1.23456")}, {30.0, 1.2346}})),
              (RangosDeVolumen{{20, 1.2346}, {30, 1.2346}}));
    // The first range is compared with the price of one, and only a higher price is refused, so
    // 1.5 against 1.5 passes.
    EXPECT_EQ(Database::_rangos_de_volumen(1.5, rangos({{50, 1.5}})), (RangosDeVolumen{{50, 1.5}}));
    // Having no ranges is valid and gives an empty list, not a refusal.
    EXPECT_TRUE(Database::_rangos_de_volumen(1.5, {}).isEmpty());
}

TEST(RangosDeVolumen, Rechazos)
{
    // Shared by two cases below: 1 is under the lowest start, and 2.5 is not whole.
    const QString desde = QStringLiteral(
        "Un rango empieza desde 2 o más, en números enteros: de 1 es el precio del servicio.");
    // The price of one is 1.5 in each case. 0.00001 is positive as given but becomes 0 at four
    // decimals, so the check for zero has to come after the rounding. In the last case 1.2 is
    // below 1.5 but above the 1.0 of the range before it, so a range is measured against its
    // predecessor and not just against the price of one.
    const std::pair<QList<RangoDado>, QString> casos[] = {
        {rangos({{QStringLiteral("muchas"), 1.0}}),
         QStringLiteral("Cada rango lleva desde cuántas y a qué precio.")},
        {rangos({{50, QVariant()}}),
         QStringLiteral("Cada rango lleva desde cuántas y a qué precio.")},
        {rangos({{1, 1.0}}), desde},
        {rangos({{2.5, 1.0}}), desde},
        {rangos({{50, 0.0}}), QStringLiteral("El precio de un rango debe ser mayor a cero.")},
        {rangos({{50, -1.0}}), QStringLiteral("El precio de un rango debe ser mayor a cero.")},
        {rangos({{50, 0.00001}}), QStringLiteral("El precio de un rango debe ser mayor a cero.")},
        {rangos({{50, 1.0}, {50, 0.9}}), QStringLiteral("Hay dos rangos que empiezan en 50.")},
        {rangos({{50, 2.0}}), QStringLiteral("De 50 en adelante ($2.00) no puede costar más que "
                                             "antes ($1.50): el precio por volumen "
                                             "baja con la cantidad.")},
        {rangos({{50, 1.0}, {100, 1.2}}),
         QStringLiteral("De 100 en adelante ($1.20) no puede costar más que antes ($1.00): el "
                        "precio por volumen "
                        "baja con la cantidad.")},
    };
    for (const auto &[r, sentencia] : casos)
        EXPECT_RECHAZO(sentencia, Database::_rangos_de_volumen(1.5, r));
}

// Adds nothing to ConPrecios, which brings db and contar; the separate name groups these tests.
class Servicios : public ConPrecios
{
};

TEST_F(Servicios, PrecioPorCantidad)
{
    // The blanks around the name must be gone from the stored row.
    const qint64 copias =
        db->agregar_servicio(QStringLiteral("  Copia B/N "), 1.5, false, rangos({{50, 1.0}}));
    const auto fila = db->obtener_servicio(copias);
    // Stops the test here when there is no row, because the next lines dereference it.
    ASSERT_TRUE(fila);
    EXPECT_EQ(fila->texto("nombre"), QStringLiteral("Copia B/N"));
    EXPECT_EQ(fila->entero("activo"), 1);
    // 49 is the last quantity at the price of one and 50 the first of the range. 150 shows that
    // the last range has no upper end, and a missing quantity is priced as one.
    const std::pair<std::optional<double>, double> casos[] = {
        {49, 1.5}, {50, 1.0}, {150, 1.0}, {1, 1.5}, {std::nullopt, 1.5}};
    for (const auto &[cantidad, precio] : casos)
        EXPECT_DOUBLE_EQ(db->precio_de_servicio(copias, cantidad), precio);
    EXPECT_RECHAZO("Ese servicio ya no existe.", db->precio_de_servicio(9999, 3));

    // Deactivated, it keeps its ranges and its price is still known.
    db->eliminar_servicio(copias);
    // Deactivating clears a flag and keeps the row: a lookup by id still finds the service, while
    // the list leaves it out.
    EXPECT_EQ(db->obtener_servicio(copias)->entero("activo"), 0);
    EXPECT_TRUE(db->listar_servicios().isEmpty());
    EXPECT_EQ(db->precios_por_volumen(copias), (RangosDeVolumen{{50, 1.0}}));
    EXPECT_DOUBLE_EQ(db->precio_de_servicio(copias, 60), 1.0);
}

TEST_F(Servicios, SeGuardanAscendentes)
{
    const qint64 id = db->agregar_servicio(QStringLiteral("Impresión"), 3, false,
                                           rangos({{100, 2.0}, {20, 2.5}}));
    const RangosDeVolumen r = db->precios_por_volumen(id);
    EXPECT_EQ(r, (RangosDeVolumen{{20, 2.5}, {100, 2.0}}));
    // The starts were given as whole numbers, yet SQLite must report the stored value as real.
    EXPECT_EQ(db->conn->escalar("SELECT typeof(desde) FROM servicio_precios LIMIT 1").toString(),
              QStringLiteral("real"));
}

TEST_F(Servicios, RechazosNoEscribenNada)
{
    // A name made of blanks counts as missing, so it has to be trimmed before the check.
    EXPECT_RECHAZO("El nombre del servicio es obligatorio.", db->agregar_servicio("   ", 1.0));
    EXPECT_RECHAZO("El precio del servicio debe ser mayor a cero.",
                   db->agregar_servicio("Engargolado", 0.0));
    EXPECT_RECHAZO("El precio del servicio debe ser mayor a cero.",
                   db->agregar_servicio("Engargolado", std::nullopt));
    // Name and price are valid here and only the ranges fail. The service row must not stay behind
    // without them, which the two counts below confirm.
    EXPECT_RECHAZO("Hay dos rangos que empiezan en 10.",
                   db->agregar_servicio("Engargolado", 30.0, false, rangos({{10, 25}, {10, 20}})));
    EXPECT_EQ(contar("servicios"), 0);
    EXPECT_EQ(contar("servicio_precios"), 0);
}

TEST_F(Servicios, EditarConYSinRangos)
{
    const qint64 id =
        db->agregar_servicio(QStringLiteral("Copia color"), 1.5, false, rangos({{50, 1.0}}));
    // Without a list the stored ranges must still hold under the new price of one.
    EXPECT_RECHAZO("De 50 en adelante ($1.00) no puede costar más que antes ($0.90): el precio por "
                   "volumen baja "
                   "con la cantidad.",
                   db->editar_servicio(id, "Copia color", 0.9));
    // The refused edit left the old price of one in place.
    EXPECT_DOUBLE_EQ(db->obtener_servicio(id)->numero("costo"), 1.5);

    // 1.2 is still above the 1.0 of the stored range, so the edit passes. Leaving the list out
    // keeps the ranges, unlike passing an empty one.
    db->editar_servicio(id, "Copia a color", 1.2);
    EXPECT_EQ(db->obtener_servicio(id)->texto("nombre"), QStringLiteral("Copia a color"));
    EXPECT_EQ(db->precios_por_volumen(id), (RangosDeVolumen{{50, 1.0}}));

    // An empty list removes the ranges.
    db->editar_servicio(id, "Copia a color", 0.9, QList<RangoDado>{});
    EXPECT_DOUBLE_EQ(db->obtener_servicio(id)->numero("costo"), 0.9);
    EXPECT_TRUE(db->precios_por_volumen(id).isEmpty());

    // A list replaces the whole set and is sorted again; 0.7 is checked against 0.9, and 0.5
    // against 0.7.
    db->editar_servicio(id, "Copia a color", 0.9, rangos({{200, 0.5}, {100, 0.7}}));
    EXPECT_EQ(db->precios_por_volumen(id), (RangosDeVolumen{{100, 0.7}, {200, 0.5}}));
}

TEST_F(Servicios, EditarUnoQueNoExiste)
{
    const qint64 id = db->agregar_servicio(QStringLiteral("Enmicado"), 15);
    // Without ranges, an edit that matches no row is no error and must not touch the other
    // service.
    EXPECT_NO_THROW(db->editar_servicio(id + 10, "Otro", 5.0));
    EXPECT_EQ(db->obtener_servicio(id)->texto("nombre"), QStringLiteral("Enmicado"));
    // With ranges the database refuses them and the whole unit is undone.
    EXPECT_THROW(db->editar_servicio(id + 10, "Otro", 5.0, rangos({{10, 4.0}})), ErrorBaseDatos);
    // A transaction left open would take in whatever this connection writes next.
    EXPECT_FALSE(db->conn->en_transaccion());
    EXPECT_EQ(contar("servicio_precios"), 0);
}

TEST_F(Servicios, ListarYBuscar)
{
    db->agregar_servicio(QStringLiteral("impresión"), 3);
    db->agregar_servicio(QStringLiteral("Copia"), 1);
    const qint64 baja = db->agregar_servicio(QStringLiteral("Anillado"), 20);
    // A repeated name is allowed. The third argument marks the row in es_ejemplo, which the sum at
    // the end counts.
    db->agregar_servicio(QStringLiteral("Copia"), 2, true);
    db->eliminar_servicio(baja);
    QStringList nombres;
    for (const Fila &f : db->listar_servicios())
        nombres << f.texto("nombre");
    EXPECT_EQ(nombres, (QStringList{"Copia", "Copia", "impresión"}));
    // The search text is trimmed and its case ignored, so " COP " finds both rows named Copia.
    EXPECT_EQ(db->buscar_servicios(QStringLiteral(" COP ")).size(), 2);
    // A null text filters nothing and gives the three active services; the deactivated one stays
    // hidden, even when searched by name.
    EXPECT_EQ(db->buscar_servicios(QString()).size(), 3);
    EXPECT_TRUE(db->buscar_servicios(QStringLiteral("anill")).isEmpty());
    EXPECT_EQ(db->conn->escalar("SELECT SUM(es_ejemplo) FROM servicios").toInt(), 1);
}
